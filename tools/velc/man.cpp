// velc --man: the import's command line, where it goes (the user's library, a folder, one help
// file), the pages found (man_find.cpp) rendered on the cores the process may use (man_render.cpp)
// and handed in their order to the library writer, and the report that ends the run.
#include "tools/velc/man.h"

#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>

#include "tools/velc/docs.h"
#include "tools/velc/man_import.h"

namespace vel::velc {
namespace {

using namespace man;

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

// "1 page", "2 pages".
std::string Count(size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

int Fail(std::ostream& err, const std::string& what) {
  err << Printable("velc: " + what) << "\n" << ManUsage;
  return 2;
}

// The command line of an import.
struct ManArgs : PageQuery {
  std::string Output;   // empty: the user's library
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
  o.OneFile =
      exists ? !S_ISDIR(st.st_mode) : lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".hlp") == 0;
  if (o.OneFile || IsDirectory(o.Output)) return true;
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
// The cores this process may run on.
unsigned Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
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
        report.Warn(
            "pages with characters that code page 437 has no form or look-alike for, shown as '?'",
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
  std::string line =
      "velc: " + o.Output + ": " + Count(pages, what) + ", " + Count(r.Names.size(), "name") + ", ";
  if (o.OneFile) {
    line += Count(topics, "topic") + ", NameSize " + std::to_string(most) + ", " + Count(bytes, "byte");
  } else {
    line += Count(r.Files.size(), "file") + " (" + Count(topics, "topic") + ", " + Count(stubs, "stub") +
            ", NameSize " + std::to_string(least) + (least == most ? "" : " to " + std::to_string(most)) +
            ", " + Count(bytes, "byte") + ")";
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
  RenderInto(mandoc, pages, TextCols(static_cast<uint8_t>(m.Width)), threads, SectionOrder(), writer, report, progress, err);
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
