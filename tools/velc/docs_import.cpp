// velc --devhelp and velc --info: the books and manuals named (or the machine's), read into
// documents on every core, and handed to the library writer as the man page import hands its
// pages: one group of help files for each book or manual, beside the man pages' files.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <ostream>
#include <atomic>
#include <set>
#include <thread>

#include "tools/velc/docs.h"
#include "tools/velc/library.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {

constexpr const char* DevhelpUsage =
    "usage: velc --devhelp [BOOK|DIR...] [--width N] [--keep-going] [-o OUT]\n"
    "  BOOK          a Devhelp book's index, NAME.devhelp2 (or .devhelp), beside its HTML pages\n"
    "  DIR           the books in it: its own, those of its books/ or devhelp/books/ folder, or of its\n"
    "                folders; none named: devhelp/books and gtk-doc/html of the XDG data folders\n"
    "  --width N     the help window's width, 20 to 255 (default 60); pages are set 4 narrower\n"
    "  --keep-going  exit 0 even when pages were skipped because they cannot be read\n"
    "  -o OUT        a library folder (default $XDG_DATA_HOME/vel, else ~/.local/share/vel),\n"
    "                or one help file, FILE.hlp, when every page fits one\n";

constexpr const char* InfoUsage =
    "usage: velc --info [MANUAL|DIR...] [--width N] [--keep-going] [-o OUT]\n"
    "  MANUAL        an Info manual, NAME.info or NAME.info.gz, with its parts (NAME.info-1, ...)\n"
    "  DIR           the manuals in it; none named: those of INFOPATH, else of the info folders\n"
    "                of the XDG data folders (/usr/local/share/info, /usr/share/info)\n"
    "  --width N     the help window's width, 20 to 255 (default 60); nodes are set 4 narrower\n"
    "  --keep-going  exit 0 even when manuals were skipped because they cannot be read\n"
    "  -o OUT        a library folder (default $XDG_DATA_HOME/vel, else ~/.local/share/vel),\n"
    "                or one help file, FILE.hlp, when every node fits one\n";

struct DocsArgs {
  std::vector<std::string> Paths;
  std::string Output;
  unsigned Width = 60;
  bool KeepGoing = false;
};

int Fail(std::ostream& err, const std::string& what, const char* usage) {
  err << Printable("velc: " + what) << "\n" << usage;
  return 2;
}

// -1 to go on, else the exit status (help shown, or a usage error).
int ParseArgs(const std::vector<std::string>& args, const char* flag, const char* usage, DocsArgs& d,
              std::ostream& out, std::ostream& err) {
  bool output = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == flag) continue;
    if (a == "--help" || a == "-h") {
      out << usage;
      return 0;
    }
    if (a == "--keep-going") {
      d.KeepGoing = true;
    } else if (a == "-o" || a == "--width") {
      if (i + 1 == args.size()) return Fail(err, a + " needs a value", usage);
      const std::string& v = args[++i];
      if (a == "-o") {
        if (output) return Fail(err, "-o given twice", usage);
        if (v.empty()) return Fail(err, "-o needs a file or a folder", usage);
        output = true;
        d.Output = v;
      } else {
        char* end = nullptr;
        const long w = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || w < 20 || w > 255) return Fail(err, "--width takes a number from 20 to 255", usage);
        d.Width = static_cast<unsigned>(w);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return Fail(err, "unknown option " + a, usage);
    } else {
      d.Paths.push_back(a);
    }
  }
  return -1;
}

// The XDG data folders, the user's first: $XDG_DATA_HOME (~/.local/share), then $XDG_DATA_DIRS
// (/usr/local/share:/usr/share).
std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("XDG_DATA_HOME");
  const char* user = std::getenv("HOME");
  if (home && home[0] == '/') dirs.push_back(home);
  else if (user && user[0] == '/') dirs.push_back(std::string(user) + "/.local/share");
  const char* system = std::getenv("XDG_DATA_DIRS");
  const std::string list = system && system[0] ? system : "/usr/local/share:/usr/share";
  for (size_t from = 0; from <= list.size();) {
    size_t colon = list.find(':', from);
    if (colon == std::string::npos) colon = list.size();
    if (colon > from && list[from] == '/') dirs.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  return dirs;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  for (size_t from = 0; from <= list.size();) {
    size_t colon = list.find(':', from);
    if (colon == std::string::npos) colon = list.size();
    if (colon > from) out.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  return out;
}

// Each file once, by the file it resolves to, in the order first found.
std::vector<std::string> Unique(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const std::string& p : paths) {
    char real[PATH_MAX];
    if (seen.insert(realpath(p.c_str(), real) ? real : p).second) out.push_back(p);
  }
  return out;
}

// The files named, those `find` finds in the folders named, or with none named those it finds
// in `dirs`; each once.
std::vector<std::string> Inputs(const std::vector<std::string>& paths, const std::vector<std::string>& dirs,
                                std::vector<std::string> (*find)(const std::string&), const char* empty,
                                Report& report) {
  std::vector<std::string> files;
  if (paths.empty())
    for (const std::string& dir : dirs)
      for (const std::string& f : find(dir)) files.push_back(f);
  for (const std::string& p : paths) {
    if (!IsDirectory(p)) {
      files.push_back(p);
      continue;
    }
    const std::vector<std::string> found = find(p);
    if (found.empty()) report.Fault(empty, p);
    files.insert(files.end(), found.begin(), found.end());
  }
  return Unique(files);
}

// A library group's name: the letters and digits of a book's or manual's name, in lower case.
std::string GroupOf(const std::string& name) {
  std::string g;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) g += c;
  }
  return g.empty() ? "x" : g;
}

// A document for the writer: its own names first (all of a book page's keywords; an Info node's
// name, and "(MANUAL)" for its Top), the names it lists after them (an Info node's index
// entries), references by Id.
Document ToDocument(TextDoc d, size_t own) {
  Document out;
  out.Source = std::move(d.Path);
  out.Id = std::move(d.Id);
  out.OwnNames = std::min(own, d.Names.size());
  out.Names = std::move(d.Names);
  out.Group = GroupOf(d.Origin);
  out.Description = std::move(d.Description);
  if (out.Description.size() > 255) out.Description.resize(255);
  out.Rank = NoRank;  // after the man pages' sections
  for (size_t i = 0; i < d.Lines.size(); ++i) {
    TextLine& l = d.Lines[i];
    for (const TextRef& r : l.Refs) out.Refs.push_back(DocRef{i, r.Col, r.Len, "", "", r.Target});
    out.Lines.push_back(velc::DocLine{std::move(l.Text), std::move(l.Attr)});
  }
  return out;
}

// The documents prepared on `threads` threads and added to the writer in their order.
void AddAll(std::vector<TextDoc>& docs, bool info, unsigned threads, LibraryWriter& writer) {
  std::vector<PreparedDoc> prepared(docs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < docs.size();) {
      const size_t own = info ? (docs[i].Names.size() > 1 && docs[i].Names[1][0] == '(' ? 2 : 1) : docs[i].Names.size();
      prepared[i] = PrepareDocument(ToDocument(std::move(docs[i]), own));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (PreparedDoc& p : prepared) writer.Add(std::move(p));
}

int Finish(const DocsArgs& d, LibraryOptions& options, LibraryWriter& writer, Report& report, const char* what,
           std::ostream& err) {
  LibraryResult result;
  std::string why;
  if (writer.Size() == 0 || !writer.Write(result, report, why)) {
    for (const std::string& line : report.Lines()) err << line << "\n";
    err << "velc: error: " << Printable(why.empty() ? std::string("no ") + what + " could be imported" : why) << "\n";
    return 1;
  }
  SummarizeLibrary(options, result, report, what, err);
  return report.Faults() > 0 && !d.KeepGoing ? 1 : 0;
}

}  // namespace

int RunDevhelpImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DocsArgs d;
  if (const int status = ParseArgs(args, "--devhelp", DevhelpUsage, d, out, err); status >= 0) return status;
  LibraryOptions options;
  options.WinWidth = static_cast<uint8_t>(d.Width);
  options.Stem = "book-";
  std::string why;
  if (!ChooseLibraryOutput(d.Output, options, why)) {
    err << Printable("velc: error: " + why) << "\n";
    return 1;
  }
  Report report;
  std::vector<std::string> dirs;
  for (const std::string& dir : DataDirs())
    for (const char* sub : {"/devhelp/books", "/gtk-doc/html"}) dirs.push_back(dir + sub);
  std::vector<Book> books;
  for (const std::string& f : Inputs(d.Paths, dirs, FindBooks, "folders that hold no Devhelp book, skipped", report)) {
    Book b;
    if (ReadBook(f, b, why)) books.push_back(std::move(b));
    else report.Fault("books that cannot be read, skipped", f + " (" + why + ")");
  }
  if (books.empty()) {
    for (const std::string& line : report.Lines()) err << line << "\n";
    err << "velc: error: no Devhelp books found\n";
    return 1;
  }
  const unsigned threads = std::min(UsableCores(), 64u);
  options.Threads = threads;
  std::vector<std::string> unread;
  std::vector<TextDoc> docs = BookDocs(books, TextCols(static_cast<uint8_t>(d.Width)), threads, unread);
  for (const std::string& u : unread) report.Warn("pages that keywords lead to but cannot be read, left out", u);
  LibraryWriter writer(options);
  AddAll(docs, false, threads, writer);
  return Finish(d, options, writer, report, "page", err);
}

int RunInfoImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DocsArgs d;
  if (const int status = ParseArgs(args, "--info", InfoUsage, d, out, err); status >= 0) return status;
  LibraryOptions options;
  options.WinWidth = static_cast<uint8_t>(d.Width);
  options.Stem = "info-";
  std::string why;
  if (!ChooseLibraryOutput(d.Output, options, why)) {
    err << Printable("velc: error: " + why) << "\n";
    return 1;
  }
  Report report;
  const char* infopath = std::getenv("INFOPATH");
  std::vector<std::string> dirs = infopath && infopath[0] ? Split(infopath) : std::vector<std::string>{};
  if (dirs.empty())
    for (const std::string& dir : DataDirs()) dirs.push_back(dir + "/info");
  const std::vector<std::string> files =
      Inputs(d.Paths, dirs, FindManuals, "folders that hold no Info manual, skipped", report);
  // Manuals are read and cut into nodes on every core.
  std::vector<std::vector<TextDoc>> manuals(files.size());
  std::vector<std::string> failed(files.size());
  const unsigned threads = std::min(UsableCores(), 64u);
  options.Threads = threads;
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::string text, fault;
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      if (!ReadInfoFile(files[i], text, fault)) failed[i] = fault;
      else if ((manuals[i] = InfoDocs(ManualName(files[i], text), files[i], text, TextCols(static_cast<uint8_t>(d.Width)))).empty())
        failed[i] = "it holds no node";
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // A manual found twice under its name (in two folders) is taken from the first.
  std::vector<TextDoc> docs;
  std::set<std::string> names;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!failed[i].empty()) report.Fault("manuals that cannot be read, skipped", files[i] + " (" + failed[i] + ")");
    if (manuals[i].empty() || !names.insert(manuals[i][0].Origin).second) continue;
    for (TextDoc& doc : manuals[i]) docs.push_back(std::move(doc));
  }
  if (docs.empty()) {
    for (const std::string& line : report.Lines()) err << line << "\n";
    err << "velc: error: no Info manuals found\n";
    return 1;
  }
  LibraryWriter writer(options);
  AddAll(docs, true, threads, writer);
  return Finish(d, options, writer, report, "node", err);
}

}  // namespace vel::velc
