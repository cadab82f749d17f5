// velc --keys: key sets read from the command line, bound into the key tables of a program file
// by the tables' own rules, and the copy of the built vel run in tmux, where q leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keys/keys.h"
#include "tests/e2e/tmux_driver.h"
#include "tests/keys/listed_tables.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

namespace fs = std::filesystem;

// A program file in miniature: its usage text, then each table behind its identification text,
// with other bytes around them.
Bytes Program(const std::vector<uint8_t>& help = test::ListedHelpKeys,
              const std::vector<uint8_t>& pick = test::ListedPickKeys) {
  std::string image = std::string("\x7f" "ELF...Usage: vel [WORD]\n", 25) + '\0' + "code";
  image += std::string(1, '\x10') + "tphelp key array" + std::string(help.begin(), help.end()) + "data";
  image += std::string(1, '\x10') + "tppick key array" + std::string(pick.begin(), pick.end()) + "end";
  return Bytes(image.begin(), image.end());
}

std::vector<uint8_t> TableAfter(const Bytes& image, const std::string& id, size_t size) {
  const std::string text = std::string(1, '\x10') + id;
  const std::string s(image.begin(), image.end());
  const size_t at = s.find(text) + text.size();
  return std::vector<uint8_t>(image.begin() + static_cast<ptrdiff_t>(at),
                              image.begin() + static_cast<ptrdiff_t>(at + size));
}

uint8_t Command(const std::vector<uint8_t>& table, std::vector<uint8_t> typed) {
  uint8_t command = 0;
  uint16_t position = 0;
  return MatchKeys(table.data(), typed.data(), static_cast<uint8_t>(typed.size()), command, position) == FullMatch
             ? command
             : 0xFF;
}

TEST(KeySet, LessBindsItsKeysBehindTheDefaultsOfBothTables) {
  std::vector<KeySetBinding> set;
  std::string why;
  ASSERT_TRUE(ParseKeySet("less", set, why)) << why;
  Bytes image = Program();
  ASSERT_TRUE(PatchKeyTables(image, set, why)) << why;

  std::vector<uint8_t> help = test::ListedHelpKeys, pick = test::ListedPickKeys;
  const uint8_t helpAdded[] = {2, 'q', 8, 2, ' ', 5, 2, 'b', 4, 2, 'g', 11, 2, 'G', 12};
  const uint8_t pickAdded[] = {2, 'q', 8, 2, ' ', 5, 2, 'b', 4};
  std::copy(std::begin(helpAdded), std::end(helpAdded), help.begin() + 78);
  std::copy(std::begin(pickAdded), std::end(pickAdded), pick.begin() + 86);
  EXPECT_EQ(TableAfter(image, "tphelp key array", HelpKeysSize), help);
  EXPECT_EQ(TableAfter(image, "tppick key array", PickKeysSize), pick);
  // The other bytes of the program stay as they were.
  EXPECT_EQ(image.size(), Program().size());
  EXPECT_EQ(Bytes(image.end() - 3, image.end()), Bytes({'e', 'n', 'd'}));

  // The help window can still put its Back key into the lists' table while its list is open.
  uint8_t count = 0;
  uint16_t key1 = 0, key2 = 0;
  FindCommandKeys(help.data(), 10, count, key1, key2);
  EXPECT_TRUE(AddKeyBinding(pick.data(), PickKeysRoom, 17, count, key1, key2));
}

TEST(KeySet, BindingsOfTheUsersChoosing) {
  std::vector<KeySetBinding> set;
  std::string why;
  ASSERT_TRUE(ParseKeySet("help:ctrl-k b=first, list:F2=last,comma=leave,==none", set, why)) << why;
  Bytes image = Program();
  ASSERT_TRUE(PatchKeyTables(image, set, why)) << why;
  const std::vector<uint8_t> help = TableAfter(image, "tphelp key array", HelpKeysSize);
  const std::vector<uint8_t> pick = TableAfter(image, "tppick key array", PickKeysSize);
  // The second key is bound as the reader folds it: b after Ctrl-K is read as Ctrl-B.
  EXPECT_EQ(Command(help, {0x0B, 0x02}), 11);
  EXPECT_EQ(Command(pick, {0x0B, 0x02}), 0xFF);
  EXPECT_EQ(Command(pick, {0x00, 0x3C}), 12);
  EXPECT_EQ(Command(help, {0x00, 0x3C}), 0xFF);
  EXPECT_EQ(Command(help, {','}), 8);
  EXPECT_EQ(Command(pick, {','}), 8);
  // "none" on a key bound to nothing leaves a disabled entry, which changes no key.
  EXPECT_EQ(Command(help, {'='}), 0xFF);
  EXPECT_TRUE(KeyTableOk(help.data(), HelpKeysSize, HelpKeysSize - 1));
}

TEST(KeySet, SetsThatNameNoKeyOrCommand) {
  for (const char* set : {"", " , ", "q", "=leave", "q=quit", "list:x=back", "list:x=topics", "nokey=up",
                          "ctrl-1=up", "a b c=up", "help=up"}) {
    std::vector<KeySetBinding> out;
    std::string why;
    EXPECT_FALSE(ParseKeySet(set, out, why)) << set;
    EXPECT_FALSE(why.empty()) << set;
  }
}

// Each set breaks a rule of the tables or of the running program; the program's bytes stay as
// they were.
TEST(KeySet, RefusedWithTheProgramUnchanged) {
  struct {
    const char* set;
    const char* why;
  } cases[] = {
      {"ctrl-q=leave", "would start with the other"},       // a prefix of Ctrl-Q Ctrl-R
      {"help:a=up,b=up,c=up,d=up,e=up,f=up,g=up,h=up", "no room"},
      {"esc=none", "no key that leaves"},
      {"list:esc=none", "topic lists would have no key that leaves"},
      {"list:a=up,list:b=up,list:c=up,list:d=up", "Back key"},  // the room the viewer needs
  };
  for (const auto& c : cases) {
    std::vector<KeySetBinding> set;
    std::string why;
    ASSERT_TRUE(ParseKeySet(c.set, set, why)) << c.set << ": " << why;
    Bytes image = Program();
    EXPECT_FALSE(PatchKeyTables(image, set, why)) << c.set;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.set << ": " << why;
    EXPECT_EQ(image, Program()) << c.set;
  }
}

TEST(KeySet, ProgramsWhoseTablesCannotBeTrusted) {
  std::vector<KeySetBinding> set;
  std::string why;
  ASSERT_TRUE(ParseKeySet("less", set, why));
  std::vector<uint8_t> prefixed = test::ListedHelpKeys;  // Ctrl-Q alone before Ctrl-Q Ctrl-R
  prefixed[78] = 2, prefixed[79] = 0x11, prefixed[80] = 9;
  std::vector<uint8_t> unended = test::ListedPickKeys;
  unended[101] = 1;
  Bytes velc = Program();
  const std::string usage = "Usage: vel ";
  std::copy(usage.begin(), usage.end(), velc.begin() + 6);
  velc[6 + usage.size()] = 0;  // the text as velc itself holds it, ending after the blank
  Bytes twice = Program();
  const Bytes again = Program();
  twice.insert(twice.end(), again.begin(), again.end());
  Bytes cut = Program();
  cut.resize(cut.size() - 20);
  struct {
    Bytes image;
    const char* why;
  } cases[] = {
      {Program(prefixed), "help key table is damaged"},
      {Program(test::ListedHelpKeys, unended), "topic list key table is damaged"},
      {velc, "not vel"},
      {twice, "more than once"},
      {cut, "ends inside"},
  };
  for (auto& c : cases) {
    const Bytes before = c.image;
    EXPECT_FALSE(PatchKeyTables(c.image, set, why)) << c.why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(c.image, before) << c.why;
  }
}

TEST(KeyTableRules, TheDefaultsHoldAndBrokenTablesDoNot) {
  EXPECT_TRUE(KeyTableOk(test::ListedHelpKeys.data(), HelpKeysSize, HelpKeysSize - 1));
  EXPECT_TRUE(KeyTableOk(test::ListedPickKeys.data(), PickKeysSize, PickKeysRoom));
  struct {
    std::vector<uint8_t> entries;
    bool ok;
  } cases[] = {
      {{3, 0xFF, 0xFF, 0, 3, 0xFF, 0xFF, 0}, true},  // two disabled entries alike
      {{2, 'q', 8, 2, 'q', 9}, false},               // one sequence twice
      {{2, 0x11, 8, 3, 0x11, 0x12, 11}, false},      // a prefix
      {{5, 0, 0x48, 0, 0x50, 2}, true},              // two extended keys
      {{4, 'a', 'b', 'c', 2}, false},                // three keys
      {{3, 'a', 0, 2}, false},                       // an extended key cut off
      {{1, 2}, false},                               // no key
      {{6, 1, 2, 3, 4, 5, 2}, false},                // five key bytes
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> table = test::ZeroFilled(c.entries, 20);
    EXPECT_EQ(KeyTableOk(table.data(), 20, 19), c.ok) << testing::PrintToString(c.entries);
  }
  const std::vector<uint8_t> full = {5, 0, 1, 0, 2, 2, 5, 0, 3, 0, 4, 2};  // no end marker in the room
  EXPECT_FALSE(KeyTableOk(full.data(), 12, 12));
}

// A copy outside the installation is told where it looks for the installed help file.
TEST(KeySet, ACopyElsewhereIsToldWhereItFindsTheInstalledHelp) {
  const char* build = std::getenv("VEL_BUILD_DIR");
  if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
  e2e::Tmux t;  // for its temporary folder
  const std::string root = t.Dir;
  fs::create_directories(root + "/usr/bin");
  fs::create_directories(root + "/usr/share/vel");
  fs::create_directories(root + "/home/bin");
  fs::copy_file(std::string(build) + "/vel", root + "/usr/bin/vel");
  std::ofstream(root + "/usr/share/vel/VEL.HLP") << "installed";
  std::ostringstream out, err;
  ASSERT_EQ(RunVelc({"--keys", "less", root + "/usr/bin/vel", "-o", root + "/home/bin/vel"}, out, err), 0);
  const std::string link = "ln -s " + root + "/usr/share/vel/VEL.HLP " + root + "/home/share/vel/VEL.HLP";
  EXPECT_NE(err.str().find(link), std::string::npos) << err.str();
  fs::create_directories(root + "/home/share/vel");
  fs::create_symlink(root + "/usr/share/vel/VEL.HLP", root + "/home/share/vel/VEL.HLP");
  std::ostringstream again;
  ASSERT_EQ(RunVelc({"--keys", "less", root + "/usr/bin/vel", "-o", root + "/home/bin/vel"}, out, again), 0);
  EXPECT_EQ(again.str(), "");
}

// The built vel copied with the less-like keys, in a real tmux pane over the bundled help file.
TEST(KeySetEndToEnd, ALessLikeVelLeavesOnQ) {
  const char* build = std::getenv("VEL_BUILD_DIR");
  if (build == nullptr || !fs::exists(fs::path(build) / "vel") || !fs::exists(fs::path(build) / "VEL.HLP"))
    VEL_SKIP_WITHOUT("the built vel and VEL.HLP");
  if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
  e2e::Tmux t;
  const std::string vel = std::string(build) + "/vel", copy = t.Dir + "/bin/vel";
  fs::create_directories(t.Dir + "/bin");
  fs::copy_file(std::string(build) + "/VEL.HLP", t.Dir + "/bin/VEL.HLP");
  const std::string before = e2e::ReadFile(vel);
  std::ostringstream out, err;
  ASSERT_EQ(RunVelc({"--keys", "less", vel, "-o", copy}, out, err), 0) << err.str();
  EXPECT_EQ(e2e::ReadFile(vel), before);  // the program copied is untouched
  struct stat in = {}, made = {};
  ASSERT_EQ(stat(vel.c_str(), &in), 0);
  ASSERT_EQ(stat(copy.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, in.st_mode & 0777);
  EXPECT_EQ(RunVelc({"--keys", "less", copy, "-o", copy}, out, err), 1);  // never over itself

  // The page marks tell the page: PgDn alone on the first, PgUp alone on the last.
  auto marks = [&] {
    for (const std::string& row : t.Rows("k"))
      if (row.find("\u2558") != std::string::npos)
        return row.find("PgUp/PgDn") != std::string::npos ? std::string("middle")
               : row.find("PgDn") != std::string::npos   ? std::string("first")
               : row.find("PgUp") != std::string::npos   ? std::string("last")
                                                         : std::string("one");
    return std::string("none");
  };
  auto after = [&](const char* key, const std::string& want) {
    t.Keys("k", {key});
    return e2e::Tmux::WaitUntil([&] { return marks() == want; });
  };
  ASSERT_TRUE(t.Start("k", "printf 'the screen before'; " + e2e::Quote(copy) + " printf; exec sleep 1000"));
  ASSERT_TRUE(t.WaitUntil([&] { return marks() == "first"; })) << t.Capture("k", false);
  EXPECT_TRUE(after("Space", "middle")) << t.Capture("k", false);
  EXPECT_TRUE(after("G", "last")) << t.Capture("k", false);
  EXPECT_TRUE(after("b", "middle")) << t.Capture("k", false);
  EXPECT_TRUE(after("g", "first")) << t.Capture("k", false);
  t.Keys("k", {"q"});
  EXPECT_TRUE(t.WaitUntil([&] { return marks() == "none"; })) << t.Capture("k", false);
  EXPECT_EQ(t.Rows("k")[0].rfind("the screen before", 0), 0u);

  // The vel it was copied from keeps the design's keys: q does nothing there, Esc leaves.
  t.Run({"kill-session", "-t", "k"});
  ASSERT_TRUE(t.Start("k", e2e::Quote(vel) + " printf; exec sleep 1000"));
  ASSERT_TRUE(t.WaitUntil([&] { return marks() == "first"; })) << t.Capture("k", false);
  t.Keys("k", {"q", "Space"});
  // Read after them, PgDn shows the second page, and PgUp the first again.
  EXPECT_TRUE(after("PgDn", "middle")) << t.Capture("k", false);
  EXPECT_TRUE(after("PgUp", "first")) << t.Capture("k", false);
  EXPECT_TRUE(after("Escape", "none")) << t.Capture("k", false);
}

}  // namespace
}  // namespace vel::velc
