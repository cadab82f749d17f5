// velc --man: finds man pages the way man does (MANPATH, else the manpath program), renders each
// with mandoc in a process of its own, on every core at once, and writes the help file that
// man_plan.cpp makes of them. No shell is involved: file names reach the formatter as arguments.
#include "tools/velc/man.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

extern char** environ;

namespace vel::velc {

RenderLimits PageLimits;

namespace {

constexpr const char* Formatter = "mandoc";
constexpr const char* ManUsage =
    "usage: velc --man [SECTIONS|PAGE|DIR...] [--exclude SECTIONS] [--width N] [--keep-going] [-o OUT]\n"
    "  SECTIONS      sections to take from the manual path, such as 2,3 (MANPATH, else manpath);\n"
    "                a section takes its subsections (3: 3type, 3pm); none named: every section\n"
    "  PAGE          a man page file, compressed or not; DIR: the pages in it and in its man* folders\n"
    "  --exclude S   leave out sections, such as 3pm,3perl\n"
    "  --width N     the help window's width, 20 to 255 (default 60); pages are set 4 narrower\n"
    "  --keep-going  exit 0 even when pages were skipped because they cannot be read or rendered\n"
    "  -o OUT        a library folder (default $XDG_DATA_HOME/vel, else ~/.local/share/vel),\n"
    "                or one help file, FILE.hlp, when every page fits one\n";

// A page file found: the path it was found by, the file it resolves to, the top of its manual
// tree (where .so requests are read from), the name it gives, the section of the file it
// resolves to, and its manual tree's place in the manual path.
struct Found {
  std::string Path, Real, Root, Name, Section;
  size_t Tree = 0;
};

bool IsSectionList(const std::string& a) {
  if (a.empty() || a.find('/') != std::string::npos) return false;
  size_t i = 0;
  while (i < a.size()) {
    if (a[i] < '1' || a[i] > '9') return false;
    for (++i; i < a.size() && a[i] != ','; ++i)
      if (!((a[i] >= 'a' && a[i] <= 'z') || (a[i] >= '0' && a[i] <= '9'))) return false;
    if (i < a.size() && ++i == a.size()) return false;  // a trailing comma
  }
  return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// A program on PATH, or empty.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  for (const std::string& dir : Split(path ? path : "", ':')) {
    const std::string full = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st {};
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

struct Run {
  int Status = -1;  // the exit status, -1 when it could not be started or was killed
  std::string Out, Err;
  std::string Over;  // the limit the run was stopped at, such as "it took more than 30 s"
};

// Starts a program with its arguments (no shell) in `dir` when given, its standard input, output
// and error on the descriptors given (no input: /dev/null), its address space and processor time
// capped by `limits` when given (the processor time so that a runaway formatter ends even if
// velc is killed). The process, or -1 with `why`.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& dir, int in,
            int out, int err, const RenderLimits* limits, std::string& why) {
  ProgramStart start;
  start.Args.push_back(program);
  start.Args.insert(start.Args.end(), args.begin(), args.end());
  start.In = in;
  start.Out = out;
  start.Err = err;
  start.Dir = dir;
  if (limits) {
    start.MemoryLimit = limits->Memory;
    start.CpuSeconds = static_cast<uint32_t>(std::chrono::ceil<std::chrono::seconds>(limits->Time).count() + 1);
  }
  return StartProgram(start, why);
}

int Wait(pid_t pid) { return WaitProgram(pid); }

// What a run keeps of its error output: its first message is all that is said.
constexpr size_t MaxErrKept = 64 * 1024;

// "16 MB", or "65536 bytes" for less than a megabyte.
std::string Megabytes(uint64_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

// Runs `program`, or `feed | program` when `feed` names a program too, and collects what the
// last one writes to its output and what both write to their error output. With limits, both
// are killed once the run takes longer than their time or its output grows past their cap.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& feed = "", const std::vector<std::string>& feedArgs = {},
               const RenderLimits* limits = nullptr) {
  Run r;
  int out[2], err[2], mid[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0 || (!feed.empty() && pipe2(mid, O_CLOEXEC) != 0)) {
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return r;
  }
  const pid_t first = feed.empty() ? 0 : Spawn(feed, feedArgs, dir, -1, mid[1], err[1], limits, r.Err);
  const pid_t last = first < 0 ? -1 : Spawn(program, args, dir, mid[0], out[1], err[1], limits, r.Err);
  for (int fd : {out[1], err[1], mid[0], mid[1]})
    if (fd >= 0) close(fd);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.Out, &r.Err};
  int open = last < 0 ? 0 : 2;
  const auto deadline = std::chrono::steady_clock::now() + (limits ? limits->Time : std::chrono::milliseconds(0));
  char buf[65536];
  while (open > 0 && r.Over.empty()) {
    int wait = -1;
    if (limits) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        const auto ms = limits->Time.count();
        r.Over = "it took more than " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
        break;
      }
      wait = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        if (i == 1 && r.Err.size() >= MaxErrKept) continue;
        into[i]->append(buf, static_cast<size_t>(got));
        if (i == 0 && limits && r.Out.size() > limits->Output)
          r.Over = "its text is more than " + Megabytes(limits->Output);
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (!r.Over.empty()) {
    for (const pid_t p : {first, last})
      if (p > 0) kill(p, SIGKILL);
    r.Out.clear();
    r.Out.shrink_to_fit();
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  const int fed = first > 0 ? Wait(first) : 0;
  if (last > 0) r.Status = Wait(last);
  if (fed != 0 && r.Status == 0) r.Status = fed < 0 ? -1 : fed;
  if (!r.Over.empty()) r.Status = -1;
  return r;
}

// The manual path: MANPATH, whose empty entries stand for the system's path as manpath gives
// it, else manpath's own answer, else the usual directories.
std::vector<std::string> ManPath() {
  auto system = []() {
    const std::string manpath = OnPath("manpath"), env = OnPath("env");
    if (!manpath.empty() && !env.empty()) {
      // Asked with MANPATH unset, so that it answers with the path it works out itself.
      Run r = RunProgram(env, {"-u", "MANPATH", manpath, "-q"}, "");
      while (!r.Out.empty() && (r.Out.back() == '\n' || r.Out.back() == ' ')) r.Out.pop_back();
      if (r.Status == 0 && !r.Out.empty()) return Split(r.Out, ':');
    }
    return std::vector<std::string>{"/usr/local/share/man", "/usr/share/man"};
  };
  const char* env = std::getenv("MANPATH");
  if (!env || !*env) return system();
  std::vector<std::string> out;
  for (const std::string& dir : Split(env, ':')) {
    if (!dir.empty()) {
      out.push_back(dir);
      continue;
    }
    for (const std::string& d : system()) out.push_back(d);
  }
  return out;
}

// "printf.3.gz": name printf, section 3. False for names that are no man page's.
bool PageName(const std::string& file, std::string& name, std::string& section) {
  std::string base = file;
  for (const char* z : {".gz", ".bz2", ".xz", ".lzma", ".Z", ".zst"}) {
    const size_t n = std::strlen(z);
    if (base.size() > n && base.compare(base.size() - n, n, z) == 0) {
      base.resize(base.size() - n);
      break;
    }
  }
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return false;
  section = base.substr(dot + 1);
  name = base.substr(0, dot);
  return (section[0] >= '1' && section[0] <= '9') || section == "n" || section == "l";
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// A page file: its .so requests are read from the top of its manual tree (the folder above
// man3/), as man does. Its section is that of the file it resolves to: man2/mq_open.2.gz, a link
// to ../man3/mq_open.3.gz, is mq_open(3).
bool AddFile(const std::string& path, std::vector<Found>& out, size_t tree = 0) {
  Found f;
  if (!PageName(BaseOf(path), f.Name, f.Section)) return false;
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return false;
  f.Path = path;
  f.Real = real;
  std::string name, section;
  if (PageName(BaseOf(f.Real), name, section)) f.Section = section;
  const std::string dir = DirOf(Absolute(path));
  f.Root = BaseOf(dir).rfind("man", 0) == 0 ? DirOf(dir) : dir;
  f.Tree = tree;
  out.push_back(std::move(f));
  return true;
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The pages of one section in one manual tree: man3/ holds section 3 and its kinds (3type, 3pm);
// an empty section takes every man*/ folder of the tree.
void AddSection(const std::string& tree, size_t place, const std::string& section, std::vector<Found>& out) {
  std::vector<std::string> dirs;
  if (!section.empty()) {
    dirs.push_back(tree + "/man" + section.substr(0, 1));
  } else {
    for (const std::string& e : Entries(tree))
      if (e.size() > 3 && e.rfind("man", 0) == 0 && IsDir(tree + "/" + e)) dirs.push_back(tree + "/" + e);
  }
  for (const std::string& dir : dirs)
    for (const std::string& e : Entries(dir)) {
      std::string name, sec;
      const std::string path = dir + "/" + e;
      if (PageName(e, name, sec) && sec.compare(0, section.size(), section) == 0 && IsFile(path))
        AddFile(path, out, place);
    }
}

// A folder named on the command line: its page files, and those of its man* folders. A folder
// reached again (through a link such as man3/man -> ..) is not walked again.
void AddDir(const std::string& dir, std::vector<Found>& out, std::set<std::pair<dev_t, ino_t>>& walked) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !walked.emplace(st.st_dev, st.st_ino).second) return;
  for (const std::string& e : Entries(dir)) {
    const std::string path = dir + "/" + e;
    if (IsDir(path)) {
      if (e.rfind("man", 0) == 0) AddDir(path, out, walked);
    } else if (IsFile(path)) {
      AddFile(path, out);
    }
  }
}

struct Rendered {
  bool Ok = false;
  bool Empty = false;  // rendered, to no text: nothing of it is lost
  std::string Why;
  ManPage Page;
};

// Renders one page at `cols` columns and reads it into lines.
// The program that decompresses a page mandoc cannot read itself (it reads gzip), or null.
struct Unpacker {
  const char* Suffix;
  const char* Program;
  const char* Option;
};
constexpr Unpacker Unpackers[] = {
    {".bz2", "bzip2", "-dc"}, {".xz", "xz", "-dc"},  {".lzma", "xz", "-dc"},
    {".zst", "zstd", "-dcq"}, {".Z", "gzip", "-dc"},
};

const Unpacker* UnpackerOf(const std::string& path) {
  for (const Unpacker& u : Unpackers) {
    const size_t n = std::strlen(u.Suffix);
    if (path.size() > n && path.compare(path.size() - n, n, u.Suffix) == 0) return &u;
  }
  return nullptr;
}

void Render(const std::string& mandoc, const Found& f, unsigned cols, Rendered& r) {
  const std::string width = "width=" + std::to_string(cols) + ",indent=3";
  Run run;
  if (const Unpacker* u = UnpackerOf(f.Real)) {
    const std::string program = OnPath(u->Program);
    if (program.empty()) {
      r.Why = std::string("reading ") + u->Suffix + " pages needs " + u->Program + ", which is not installed";
      return;
    }
    run = RunProgram(mandoc, {"-T", "utf8", "-O", width}, f.Root, program, {u->Option, "--", f.Real},
                     &PageLimits);
  } else {
    run = RunProgram(mandoc, {"-T", "utf8", "-O", width, "--", f.Real}, f.Root, "", {}, &PageLimits);
  }
  if (!run.Over.empty()) {
    r.Why = run.Over;
    return;
  }
  if (run.Status != 0) {
    // The first message, which names its program; the page's path is said already.
    std::string why = run.Err.substr(0, run.Err.find('\n'));
    const std::string path = f.Real + ": ";
    const size_t at = why.find(path);
    if (at != std::string::npos) why.erase(at, path.size());
    if (why.find(std::strerror(ENOMEM)) != std::string::npos)
      why += ", with " + Megabytes(PageLimits.Memory) + " to use";
    r.Why = why.empty() ? "mandoc ended with status " + std::to_string(run.Status) : why;
    return;
  }
  if (!ParseRendered(run.Out, cols, r.Page.Lines, r.Page.Names, &r.Page.Lost, &r.Page.Description)) {
    r.Empty = true;
    return;
  }
  r.Ok = true;
}

// "1 page", "2 pages".
std::string Count(size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

int Fail(std::ostream& err, const std::string& what) {
  err << Printable("velc: " + what) << "\n" << ManUsage;
  return 2;
}

// The command line of an import.
struct ManArgs {
  std::vector<std::string> Sections, Excludes, Paths;
  std::string Output;  // empty: the user's library
  unsigned Width = 60;  // as the bundled help file, which fits a 60-column pane
  bool KeepGoing = false;
};

// -1 to go on, else the exit status (help shown, or a usage error).
int ParseManArgs(const std::vector<std::string>& args, ManArgs& m, std::ostream& out, std::ostream& err) {
  bool output = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--man") continue;
    if (a == "--help" || a == "-h") {
      out << ManUsage;
      return 0;
    }
    if (a == "--keep-going") {
      m.KeepGoing = true;
    } else if (a == "-o" || a == "--width" || a == "--exclude") {
      if (i + 1 == args.size()) return Fail(err, a + " needs a value");
      const std::string& v = args[++i];
      if (a == "-o") {
        if (output) return Fail(err, "-o given twice");
        if (v.empty()) return Fail(err, "-o needs a file or a folder");
        output = true;
        m.Output = v;
      } else if (a == "--exclude") {
        if (!IsSectionList(v)) return Fail(err, "--exclude takes sections such as 3pm,3perl");
        for (const std::string& s : Split(v, ',')) m.Excludes.push_back(s);
      } else {
        char* end = nullptr;
        const long w = std::strtol(v.c_str(), &end, 10);
        if (*end != '\0' || w < 20 || w > MaxWinWidth)
          return Fail(err, "--width takes a number from 20 to " + std::to_string(MaxWinWidth));
        m.Width = static_cast<unsigned>(w);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(err, "unknown option " + a);
    } else if (IsSectionList(a)) {
      for (const std::string& s : Split(a, ',')) m.Sections.push_back(s);
    } else {
      m.Paths.push_back(a);
    }
  }
  return -1;
}

// Where the import goes: one help file for an -o that is a file or, when missing, ends in .hlp;
// else a library folder (by default the user's, $XDG_DATA_HOME/vel or ~/.local/share/vel), made when
// missing. False with the reason when there is none.
bool ChooseOutput(const ManArgs& m, LibraryOptions& o, std::string& why) {
  o.Output = m.Output;
  if (o.Output.empty()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && data[0] == '/')
      o.Output = std::string(data) + "/vel";
    else if (home && home[0] == '/')
      o.Output = std::string(home) + "/.local/share/vel";
    else {
      why = "no library folder: neither XDG_DATA_HOME nor HOME is set; name one with -o DIR";
      return false;
    }
  }
  std::string lower = o.Output;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct stat st {};
  const bool exists = ::stat(o.Output.c_str(), &st) == 0;
  o.OneFile = exists ? !S_ISDIR(st.st_mode) : lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".hlp") == 0;
  if (o.OneFile || IsDir(o.Output)) return true;
  // The folder and its parents, as mkdir -p makes them.
  for (size_t at = 1; at != std::string::npos;) {
    at = o.Output.find('/', at + 1);
    const std::string part = o.Output.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      why = part + ": cannot make the library folder: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The pages asked for, each once: the manual path's sections (all of them when none is named
// and no page or folder is), pages and folders named, without the sections excluded. A page
// reached by several files (links) is one page; the names of those files are its own names.
struct Pages {
  std::vector<Found> Files;
  std::vector<size_t> Unique;                    // into Files: the file each page is rendered from
  std::vector<std::vector<std::string>> Names;   // for each page: its own name first, then links'
};

void Discover(const ManArgs& m, Report& report, Pages& out) {
  std::vector<Found> found;
  if (!m.Sections.empty() || m.Paths.empty()) {
    const std::vector<std::string> trees = ManPath();
    const std::vector<std::string> all{""};
    for (const std::string& s : m.Sections.empty() ? all : m.Sections)
      for (size_t t = 0; t < trees.size(); ++t) AddSection(trees[t], t, s, found);
  }
  const size_t fromPath = found.size();  // the files named from here on are taken whatever their section
  std::set<std::pair<dev_t, ino_t>> walked;
  for (const std::string& p : m.Paths) {
    if (IsDir(p))
      AddDir(p, found, walked);
    else if (!IsFile(p))
      report.Fault("named pages that are no file or folder, skipped", p);
    else if (!AddFile(p, found))
      report.Fault("named files that are no man page (NAME.SECTION, maybe compressed), skipped", p);
  }
  auto wanted = [&](size_t i) {
    const Found& f = found[i];
    for (const std::string& x : m.Excludes)
      if (f.Section.compare(0, x.size(), x) == 0) return false;
    if (m.Sections.empty() || i >= fromPath) return true;
    for (const std::string& s : m.Sections)
      if (f.Section.compare(0, s.size(), s) == 0) return true;
    return false;
  };
  std::map<std::string, size_t> byReal;
  for (size_t i = 0; i < found.size(); ++i) {
    if (!wanted(i)) continue;
    out.Files.push_back(std::move(found[i]));
    const Found& f = out.Files.back();
    auto [it, fresh] = byReal.emplace(f.Real, out.Unique.size());
    if (fresh) {
      out.Unique.push_back(out.Files.size() - 1);
      out.Names.emplace_back();
    }
    std::vector<std::string>& names = out.Names[it->second];
    const std::string name = Cp437Text(f.Name);
    // The page's own name is that of the file it is; it goes first.
    const bool own = BaseOf(f.Real) == BaseOf(f.Path);
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.insert(own ? names.begin() : names.end(), name);
  }
}

// The cores this process may run on.
unsigned Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// One page's result, ready to be taken in order.
struct Slot {
  bool Ready = false, Ok = false, Empty = false;
  std::string Why;
  Unshown Lost;
  PreparedDoc Doc;
};

// Renders the pages on `threads` threads and hands each to the writer as it is done, in the
// pages' order: a few pages ahead of the one the writer waits for are rendered at a time, so
// that the rendered pages never pile up, and the order (so the files) never depends on timing.
void RenderInto(const std::string& mandoc, const Pages& pages, unsigned cols, unsigned threads,
                const std::vector<std::string>& order, LibraryWriter& writer, Report& report, bool progress,
                std::ostream& err) {
  const size_t all = pages.Unique.size(), ahead = 2 * static_cast<size_t>(threads);
  std::vector<Slot> slots(all);
  std::mutex lock;
  std::condition_variable ready, room;
  size_t next = 0, taken = 0;
  auto work = [&]() {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> l(lock);
        room.wait(l, [&] { return next >= all || next < taken + ahead; });
        if (next >= all) return;
        i = next++;
      }
      const Found& f = pages.Files[pages.Unique[i]];
      Rendered r;
      Render(mandoc, f, cols, r);
      Slot s;
      s.Ok = r.Ok;
      s.Empty = r.Empty;
      s.Why = std::move(r.Why);
      if (r.Ok) {
        ManPage& page = r.Page;
        s.Lost = page.Lost;
        page.Path = f.Path;
        page.Section = f.Section;
        page.Files = pages.Names[i];
        page.Rank = ManRank(order, f.Section, f.Tree);
        s.Doc = PrepareDocument(ManDocument(std::move(page)));
      }
      std::lock_guard<std::mutex> l(lock);
      slots[i] = std::move(s);
      slots[i].Ready = true;
      ready.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (; taken < all;) {
    Slot s;
    {
      std::unique_lock<std::mutex> l(lock);
      ready.wait(l, [&] { return slots[taken].Ready; });
      s = std::move(slots[taken]);
      slots[taken] = Slot{};
      ++taken;
      room.notify_all();
    }
    const std::string& path = pages.Files[pages.Unique[taken - 1]].Path;
    if (s.Empty) {
      report.Warn("pages that render to no text, left out", path);
    } else if (!s.Ok) {
      report.Fault("pages that cannot be rendered, skipped", path + " (" + s.Why + ")");
    } else {
      if (s.Lost.Count > 0)
        report.Warn("pages with characters that code page 437 has no form or look-alike for, shown as '?'",
                    path + " (" + Count(s.Lost.Count, "character") + ", the first " + CodePoint(s.Lost.First) + ")");
      writer.Add(std::move(s.Doc));
    }
    if (progress && (taken % 16 == 0 || taken == all))
      err << "\rvelc: rendering man pages: " << taken << " of " << all << std::flush;
  }
  for (std::thread& t : pool) t.join();
  if (progress) err << "\n";
}

// The closing lines: the warnings in groups, then what was written and what was skipped.
void Summarize(const LibraryOptions& o, const LibraryResult& r, const Report& report, std::ostream& err,
               const char* what = "page") {
  for (const std::string& line : report.Lines()) err << line << "\n";
  size_t topics = 0, stubs = 0, bytes = 0;
  unsigned least = 255, most = 0;
  for (const LibraryFile& f : r.Files) {
    topics += f.Topics;
    stubs += f.Stubs;
    bytes += f.Bytes;
    least = std::min(least, f.NameSize);
    most = std::max(most, f.NameSize);
  }
  size_t pages = 0;
  for (const LibraryFile& f : r.Files) pages += f.Documents;
  std::string line = "velc: " + o.Output + ": " + Count(pages, what) + ", " + Count(r.Names.size(), "name") + ", ";
  if (o.OneFile) {
    line += Count(topics, "topic") + ", NameSize " + std::to_string(most) + ", " + Count(bytes, "byte");
  } else {
    line += Count(r.Files.size(), "file") + " (" + Count(topics, "topic") + ", " + Count(stubs, "stub") +
            ", NameSize " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) + ", " +
            Count(bytes, "byte") + ")";
    if (!r.Removed.empty()) line += ", " + Count(r.Removed.size(), "old file") + " removed";
  }
  if (report.Faults() > 0) line += "; skipped " + std::to_string(report.Faults()) + " (see above)";
  err << Printable(line) << "\n";
}

}  // namespace

int RunManImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress) {
  ManArgs m;
  if (const int status = ParseManArgs(args, m, out, err); status >= 0) return status;
  LibraryOptions options;
  options.WinWidth = static_cast<uint8_t>(m.Width);
  std::string why;
  if (!ChooseOutput(m, options, why)) {
    err << Printable("velc: error: " + why) << "\n";
    return 1;
  }
  const std::string mandoc = OnPath(Formatter);
  if (mandoc.empty()) {
    err << "velc: error: the man page formatter mandoc is not installed; install the package "
           "\"mandoc\" (apt-get install mandoc)\n";
    return 1;
  }
  Report report;
  if (const std::string wide = WideWindowIssue("--width " + std::to_string(m.Width), m.Width); !wide.empty())
    report.Warn("the help window", wide);
  Pages pages;
  Discover(m, report, pages);
  if (pages.Unique.empty()) {
    for (const std::string& line : report.Lines()) err << line << "\n";
    err << "velc: error: no man pages found\n";
    return 1;
  }
  // A help file written must not be one of the pages (another spelling of its path, a link to it).
  struct stat outStat = {}, pageStat = {};
  if (options.OneFile && ::stat(options.Output.c_str(), &outStat) == 0)
    for (const Found& f : pages.Files)
      if (::stat(f.Path.c_str(), &pageStat) == 0 && pageStat.st_dev == outStat.st_dev &&
          pageStat.st_ino == outStat.st_ino) {
        err << FormatDiag(Diag{true, options.Output, 0, 0, 0,
                               "cannot write it: it is the same file as the page " + f.Path})
            << "\n";
        return 1;
      }

  // Two rendering threads for each core: while one reads a page the formatter wrote, the
  // other's formatter runs, so that the cores stay busy with formatting.
  const unsigned threads = std::min(Cores() * 2, 128u);
  options.Threads = threads;
#ifdef __GLIBC__
  // The pages' texts are made on the rendering threads and held until their file is written: in
  // one heap, not one for each thread, they take a third less memory at the peak; and the
  // formatter's output of a long page, read and dropped, goes back at once rather than leaving
  // holes among them.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  LibraryWriter writer(options);
  RenderInto(mandoc, pages, m.Width - 4, threads, SectionOrder(), writer, report, progress, err);
  LibraryResult result;
  const bool written = writer.Size() > 0 && writer.Write(result, report, why);
  if (!written) {
    for (const std::string& line : report.Lines()) err << line << "\n";
    err << "velc: error: " << Printable(why.empty() ? "no man page could be imported" : why) << "\n";
    return 1;
  }
  Summarize(options, result, report, err);
  return report.Faults() > 0 && !m.KeepGoing ? 1 : 0;
}

// What the other imports share with this one.
bool ChooseLibraryOutput(const std::string& output, LibraryOptions& options, std::string& why) {
  ManArgs m;
  m.Output = output;
  return ChooseOutput(m, options, why);
}

unsigned UsableCores() { return Cores(); }

void SummarizeLibrary(const LibraryOptions& options, const LibraryResult& result, const Report& report,
                      const char* what, std::ostream& err) {
  Summarize(options, result, report, err, what);
}

}  // namespace vel::velc
