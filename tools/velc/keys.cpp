// velc --keys: a copy of the vel program whose stored key tables have more bindings. The tables
// are found behind their identification texts, checked, and bound with the key layer's own
// AddKeyBinding, so that a copy is refused for every reason the tables themselves would refuse a
// binding. The program given is only read.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "keys/keys.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

constexpr const char* KeysUsage =
    "usage: velc --keys SET [PROGRAM] -o FILE\n"
    "  SET      less, or bindings KEY=COMMAND separated by commas, each for both tables or\n"
    "           only the help window's (help:KEY=COMMAND) or the topic lists' (list:KEY=COMMAND)\n"
    "  KEY      a character, space, comma, tab, backspace, enter, esc, ctrl-A to ctrl-Z, up, down,\n"
    "           left, right, pgup, pgdn, home, end, ins, del, f1 to f12, alt-f1; two keys\n"
    "           as a sequence with a blank between them (\"ctrl-k b\")\n"
    "  COMMAND  up down page-up page-down left right leave choose first last, none (unbinds);\n"
    "           in the help window also back and topics\n"
    "  PROGRAM  the vel to copy (default: the vel beside velc)\n";

// The less-like set: q leaves, Space and b turn the page, g and G go to the first and last page.
// The topic lists' table keeps room for the key the help window binds while its list is open,
// which leaves room for three more keys there.
constexpr const char* LessSet = "q=leave,space=page-down,b=page-up,help:g=first,help:G=last";

struct NamedKey {
  const char* Name;
  uint16_t Code;
};
constexpr NamedKey NamedKeys[] = {
    {"space", 0x3920}, {"comma", 0x332C}, {"tab", 0x0F09},   {"backspace", 0x0E08}, {"enter", 0x1C0D}, {"esc", 0x011B},
    {"up", 0x4800},    {"down", 0x5000},  {"left", 0x4B00},      {"right", 0x4D00}, {"pgup", 0x4900},
    {"pgdn", 0x5100},  {"home", 0x4700},  {"end", 0x4F00},       {"ins", 0x5200},   {"del", 0x5300},
    {"f1", 0x3B00},    {"f2", 0x3C00},    {"f3", 0x3D00},        {"f4", 0x3E00},    {"f5", 0x3F00},
    {"f6", 0x4000},    {"f7", 0x4100},    {"f8", 0x4200},        {"f9", 0x4300},    {"f10", 0x4400},
    {"f11", 0x8500},   {"f12", 0x8600},   {"alt-f1", 0x6800},
};

enum Tables : uint8_t { InHelp = 1, InLists = 2 };

struct NamedCommand {
  const char* Name;
  uint8_t Command;
  uint8_t Where;
};
// The commands a set can name, with the tables they mean something in.
constexpr NamedCommand NamedCommands[] = {
    {"up", Command::XrefUp, InHelp | InLists},
    {"down", Command::XrefDown, InHelp | InLists},
    {"page-up", Command::PrevPage, InHelp | InLists},
    {"page-down", Command::NextPage, InHelp | InLists},
    {"left", Command::XrefLeft, InHelp | InLists},
    {"right", Command::XrefRight, InHelp | InLists},
    {"leave", Command::LeaveHelp, InHelp | InLists},
    {"choose", Command::FollowXref, InHelp | InLists},
    {"back", Command::BackTopic, InHelp},
    {"first", Command::FirstPage, InHelp | InLists},
    {"last", Command::LastPage, InHelp | InLists},
    {"topics", Command::TopicList, InHelp},
    {"none", Command::None, InHelp | InLists},
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One key by name; a single character stands for itself, in its case.
bool ParseKey(const std::string& name, uint16_t& code) {
  if (name.size() == 1 && static_cast<uint8_t>(name[0]) > 0x20 && static_cast<uint8_t>(name[0]) < 0x7F) {
    code = static_cast<uint8_t>(name[0]);
    return true;
  }
  const std::string n = Lower(name);
  if (n.size() == 6 && n.compare(0, 5, "ctrl-") == 0 && n[5] >= 'a' && n[5] <= 'z') {
    code = static_cast<uint16_t>(n[5] - 'a' + 1);
    return true;
  }
  for (const NamedKey& k : NamedKeys)
    if (n == k.Name) {
      code = k.Code;
      return true;
    }
  return false;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool Fail(std::string& why, const std::string& text) {
  why = text;
  return false;
}

// Where a table stands in the program: right behind its identification text, found exactly once.
bool FindTable(const Bytes& program, const char* id, uint16_t size, size_t& at, std::string& why) {
  const std::string text = std::string(1, '\x10') + id;
  const auto from = [&](Bytes::const_iterator start) {
    return std::search(start, program.end(), text.begin(), text.end());
  };
  const auto found = from(program.begin());
  if (found == program.end()) return Fail(why, std::string("no \"") + id + "\" in it: it is not vel");
  if (from(found + 1) != program.end())
    return Fail(why, std::string("\"") + id + "\" is in it more than once");
  at = static_cast<size_t>(found - program.begin()) + text.size();
  if (program.size() - at < size) return Fail(why, std::string("it ends inside the ") + id);
  return true;
}

// Some key of the keyboard leaves: the extended codes from 0xED on, which the lists' table binds
// too, come from no key.
bool Leaves(KeyArray table) {
  for (uint16_t pos = 0; table[pos] != 0; pos = static_cast<uint16_t>(pos + table[pos] + 1))
    if (table[pos + table[pos]] == Command::LeaveList && !(table[pos + 1] == 0 && table[pos + 2] >= 0xED)) return true;
  return false;
}

}  // namespace

bool ParseKeySet(const std::string& set, std::vector<KeySetBinding>& out, std::string& why) {
  out.clear();
  const std::string spec = Lower(Trim(set)) == "less" ? LessSet : set;
  if (Trim(spec).empty()) return Fail(why, "the key set is empty");
  size_t from = 0;
  for (;;) {
    size_t comma = spec.find(',', from);
    if (comma == std::string::npos) comma = spec.size();
    const std::string item = Trim(spec.substr(from, comma - from));
    from = comma + 1;
    if (!item.empty()) {
      KeySetBinding b;
      std::string rest = item;
      uint8_t where = InHelp | InLists;
      if (Lower(rest).compare(0, 5, "help:") == 0) where = InHelp, rest = rest.substr(5);
      else if (Lower(rest).compare(0, 5, "list:") == 0) where = InLists, rest = rest.substr(5);
      const size_t eq = rest.rfind('=');
      if (eq == std::string::npos || eq == 0) return Fail(why, "\"" + item + "\" is not KEY=COMMAND");
      const std::string keys = Trim(rest.substr(0, eq)), command = Lower(Trim(rest.substr(eq + 1)));
      const NamedCommand* named = nullptr;
      for (const NamedCommand& c : NamedCommands)
        if (command == c.Name) named = &c;
      if (named == nullptr) return Fail(why, "\"" + item + "\": no command \"" + command + "\"");
      if (where == InLists && !(named->Where & InLists))
        return Fail(why, "\"" + item + "\": the topic lists have no command \"" + command + "\"");
      b.Help = where & named->Where & InHelp;
      b.Lists = where & named->Where & InLists;
      b.Command = named->Command;
      const size_t blank = keys.find(' ');
      const std::string first = keys.substr(0, blank);
      const std::string second = blank == std::string::npos ? "" : Trim(keys.substr(blank));
      if (!ParseKey(first, b.Key1) || (!second.empty() && !ParseKey(second, b.Key2)) ||
          second.find(' ') != std::string::npos)
        return Fail(why, "\"" + item + "\": no key \"" + keys + "\"");
      b.KeyCount = second.empty() ? 1 : 2;
      // The reader folds the second key of a sequence to its control character, so that is the
      // byte it must be bound as.
      if (b.KeyCount == 2 && (b.Key2 & 0xFF) != 0)
        b.Key2 = static_cast<uint16_t>((b.Key2 & 0xFF00) | ControlKey(static_cast<uint8_t>(b.Key2)));
      b.Text = item;
      out.push_back(b);
    }
    if (from > spec.size()) break;
  }
  if (out.empty()) return Fail(why, "the key set is empty");
  return true;
}

bool PatchKeyTables(Bytes& program, const std::vector<KeySetBinding>& set, std::string& why) {
  // velc holds the tables too, for their rules; vel is the program that also says how it is used.
  // This text stands in velc as well, but there ends right after the blank.
  const std::string usage = "Usage: vel ";
  auto at = program.begin();
  while ((at = std::search(at, program.end(), usage.begin(), usage.end())) != program.end() &&
         (program.end() - at <= static_cast<ptrdiff_t>(usage.size()) || at[static_cast<ptrdiff_t>(usage.size())] == 0))
    ++at;
  if (at == program.end()) return Fail(why, "it is not vel");
  size_t helpAt = 0, pickAt = 0;
  if (!FindTable(program, "tphelp key array", HelpKeysSize, helpAt, why) ||
      !FindTable(program, "tppick key array", PickKeysSize, pickAt, why))
    return false;
  uint8_t help[HelpKeysSize], pick[PickKeysSize];
  std::memcpy(help, program.data() + helpAt, HelpKeysSize);
  std::memcpy(pick, program.data() + pickAt, PickKeysSize);
  // The help window makes no bindings of its own, so its last byte is the only end its table needs.
  constexpr uint16_t HelpKeysRoom = HelpKeysSize - 1;
  if (!KeyTableOk(help, HelpKeysSize, HelpKeysRoom)) return Fail(why, "its help key table is damaged");
  if (!KeyTableOk(pick, PickKeysSize, PickKeysRoom)) return Fail(why, "its topic list key table is damaged");

  auto bind = [&](uint8_t* table, uint16_t room, const KeySetBinding& b, const char* where) {
    uint8_t typed[4], n = 0, command = 0;
    for (uint16_t key : {b.Key1, b.Key2}) {
      if (n > 0 && b.KeyCount == 1) break;
      if ((key & 0xFF) == 0) typed[n++] = 0, typed[n++] = static_cast<uint8_t>(key >> 8);
      else typed[n++] = static_cast<uint8_t>(key);
    }
    uint16_t position = 0;
    const MatchResult match = MatchKeys(table, typed, n, command, position);
    if (match == NoMatch && b.Command == 0) return true;  // bound to nothing already
    if (match == PartialMatch)
      return Fail(why, "\"" + b.Text + "\": a sequence of the " + where +
                           " would start with the other (such as Ctrl-Q and Ctrl-Q R)");
    if (!AddKeyBinding(table, room, b.Command, b.KeyCount, b.Key1, b.Key2))
      return Fail(why, "\"" + b.Text + "\": the " + std::string(where) + " have no room left for it");
    return true;
  };
  for (const KeySetBinding& b : set) {
    if (b.Help && !bind(help, HelpKeysRoom, b, "help window's keys")) return false;
    if (b.Lists && !bind(pick, PickKeysRoom, b, "topic lists' keys")) return false;
  }

  // What the program needs of its tables while it runs: a way out of each loop, and room in the
  // lists' table for the help window's Back key while its topic list is open.
  if (!Leaves(help)) return Fail(why, "the help window would have no key that leaves");
  if (!Leaves(pick)) return Fail(why, "the topic lists would have no key that leaves");
  uint8_t count = 0;
  uint16_t key1 = 0, key2 = 0;
  FindCommandKeys(help, Command::BackTopic, count, key1, key2);
  uint8_t trial[PickKeysSize];
  std::memcpy(trial, pick, PickKeysSize);
  if (count > 0 && !AddKeyBinding(trial, PickKeysRoom, Command::ListBack, count, key1, key2))
    return Fail(why, "the topic lists' keys would have no room left for the help window's Back key, which "
                     "its topic list binds while it is open (three more single keys fit there)");

  std::memcpy(program.data() + helpAt, help, HelpKeysSize);
  std::memcpy(program.data() + pickAt, pick, PickKeysSize);
  return true;
}

namespace {

// The vel installed beside this velc, as `cmake --install` and the package put them.
std::string VelBesideVelc() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "vel";
  std::string path(self, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "vel";
}

int KeysError(std::ostream& err, const std::string& path, const std::string& text) {
  Diag d;
  d.File = path;
  d.Text = text;
  err << FormatDiag(d) << "\n";
  return 1;
}

int KeysUsageError(std::ostream& err, const std::string& text) {
  err << Printable("velc: " + text) << "\n" << KeysUsage;
  return 2;
}

}  // namespace

int RunKeySet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string set, program, output;
  bool hasSet = false, hasOutput = false;
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    out << KeysUsage << std::flush;
    return out ? 0 : 1;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--keys" || a == "-o") {
      if (i + 1 == args.size()) return KeysUsageError(err, a + " needs a value");
      if ((a == "-o" ? hasOutput : hasSet)) return KeysUsageError(err, a + " given twice");
      (a == "-o" ? output : set) = args[++i];
      (a == "-o" ? hasOutput : hasSet) = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return KeysUsageError(err, "unknown option " + a);
    } else if (!program.empty()) {
      return KeysUsageError(err, "--keys copies one program");
    } else {
      program = a;
    }
  }
  if (!hasOutput) return KeysUsageError(err, "no output file (-o FILE)");
  std::vector<KeySetBinding> bindings;
  std::string why;
  if (!ParseKeySet(set, bindings, why)) return KeysUsageError(err, why);
  if (program.empty()) program = VelBesideVelc();

  struct stat in = {}, was = {};
  if (::stat(program.c_str(), &in) != 0) return KeysError(err, program, "cannot read it: " + std::string(std::strerror(errno)));
  if (!S_ISREG(in.st_mode)) return KeysError(err, program, "cannot read it: not a regular file");
  if (::stat(output.c_str(), &was) == 0 && was.st_dev == in.st_dev && was.st_ino == in.st_ino)
    return KeysError(err, output, "cannot write it: it is the program being copied; name another file");
  std::ifstream file(program, std::ios::binary);
  Bytes image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return KeysError(err, program, "cannot read it");
  if (!PatchKeyTables(image, bindings, why)) return KeysError(err, program, why);
  // The copy runs as the program did: it has the program's mode before it takes the output's name.
  const auto fill = [&](int fd, std::string& failed) {
    if (::fchmod(fd, in.st_mode & 0777) != 0) {
      failed = std::strerror(errno);
      return false;
    }
    return WriteAll(fd, reinterpret_cast<const char*>(image.data()), image.size(), failed);
  };
  if (!WriteOutputFrom(output, fill, why)) return KeysError(err, output, "cannot write it: " + why);
  // A copy outside the installation does not find the installation's own help file, which vel
  // looks for from its program's folder: say where it would, and how to put it there.
  const auto beside = [](const std::string& path) {
    return (std::filesystem::path(path).parent_path() / std::string(InstalledDataDir(PathStyle::Host)) / "VEL.HLP")
        .lexically_normal()
        .string();
  };
  const std::string installed = beside(program), wanted = beside(output);
  struct stat st = {};
  if (::stat(installed.c_str(), &st) == 0 && ::stat(wanted.c_str(), &st) != 0)
    err << Printable("velc: note: the copy looks for the installed help file as " + wanted + "; to keep " +
                     installed + ": mkdir -p " + std::filesystem::path(wanted).parent_path().string() + " && ln -s " +
                     installed + " " + wanted)
        << "\n";
  return 0;
}

}  // namespace vel::velc
