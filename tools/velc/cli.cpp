// velc's command line: compile sources, decompile a help file, or check one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "platform/platform.h"
#include "tools/velc/docs.h"
#include "tools/velc/man.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

constexpr const char* Usage =
    "usage: velc SOURCE... -o FILE           compile help sources into a help file\n"
    "       velc --decompile FILE [-o SOURCE]  turn a help file back into source\n"
    "       velc --check FILE | SOURCE...      check a help file, or compile sources to nowhere\n"
    "       velc --man [SECTIONS|PAGE|DIR...]  the library from man pages (velc --man --help)\n"
    "       velc --devhelp [BOOK|DIR...]       the library from Devhelp books (velc --devhelp --help)\n"
    "       velc --info [MANUAL|DIR...]        the library from Info manuals (velc --info --help)\n"
    "       velc --keys SET [PROGRAM] -o FILE  a copy of vel with more keys (velc --keys --help)\n"
    "       velc --help | --version\n";

// The largest help file there can be: a text of the largest size at the last position an index
// entry can name. Anything larger is no help file.
constexpr uint64_t MaxHelpFileSize = uint64_t{NoText} - 1 + MaxTextBytes;

// An input opened once, for reading, only when it is a regular file: a FIFO or a device would
// block or never end. The descriptor is closed on destruction.
struct Input {
  int Fd = -1;
  uint64_t Size = 0;
  dev_t Dev = 0;
  ino_t Ino = 0;
  ~Input() {
    if (Fd >= 0) ::close(Fd);
  }
  bool Open(const std::string& path, std::string& why) {
    Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st = {};
    if (Fd < 0 || ::fstat(Fd, &st) != 0) {
      why = std::strerror(errno);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
      return false;
    }
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    Size = static_cast<uint64_t>(st.st_size);
    Dev = st.st_dev;
    Ino = st.st_ino;
    return true;
  }
  // Appends bytes from offset `out.size()` on until `out` holds `until` bytes or the file ends.
  template <typename Buffer>
  bool ReadTo(Buffer& out, uint64_t until, std::string& why) {
    return ReadAt(out, 0, until, why);
  }
  // The same for a buffer that holds the file's bytes from offset `from` on.
  template <typename Buffer>
  bool ReadAt(Buffer& out, uint64_t from, uint64_t until, std::string& why) {
    char chunk[65536];
    while (from + out.size() < until) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, until - from - out.size()));
      const ssize_t got = ::pread(Fd, chunk, want, static_cast<off_t>(from + out.size()));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = std::strerror(errno);
        return false;
      }
      if (got == 0) break;
      out.insert(out.end(), chunk, chunk + got);
    }
    return true;
  }
};

bool IsHelpFile(const std::string& head) {
  return head.size() >= sizeof HelpMagic && HasMagic(reinterpret_cast<const uint8_t*>(head.data()));
}

// Why bytes that are not a help file are no help source either: a NUL byte anywhere, or a first
// line that is not UTF-8, is in no text anyone wrote (a damaged help file, a binary). Empty when
// the bytes may be a source.
std::string NotASource(const std::string& text) {
  if (const size_t nul = text.find('\0'); nul != std::string::npos)
    return "a NUL byte on line " + std::to_string(std::count(text.begin(), text.begin() + nul, '\n') + 1);
  const std::string_view first = std::string_view(text).substr(0, text.find('\n'));
  for (size_t i = 0; i < first.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(first.substr(i), cp);
    if (n <= 0) return "invalid UTF-8 on line 1";
    i += static_cast<size_t>(n);
  }
  return "";
}

// A help file read only as far as its header and text index reach: the tables, and the stored
// texts the index points at inside the file, each once, where it lies; what lies between is not
// read. Texts that follow the tables without a gap, as in every file velc writes, go on the first
// bytes. `rest` gets the number of bytes after the last text, which no reader looks at.
bool ReadHelp(Input& in, Bytes& head, std::map<uint64_t, Bytes>& pieces, uint64_t& rest, std::string& why) {
  if (in.Size > MaxHelpFileSize) {
    why = "it has " + std::to_string(in.Size) + " bytes, more than any help file can have";
    return false;
  }
  uint64_t end = 0;
  if (!in.ReadTo(head, HeaderSize, why)) return false;
  if (head.size() == HeaderSize && HasMagic(head.data())) {
    const HelpFileHeader h = HeaderFrom(head.data());
    const uint64_t tablesEnd = TablesEnd(h);
    if (!in.ReadTo(head, tablesEnd, why)) return false;
    std::vector<std::pair<uint64_t, uint64_t>> texts;  // from, to
    for (uint32_t n = 1; n <= h.TopicCount && head.size() == tablesEnd; ++n) {
      const TopicIndexEntry e = IndexEntryFrom(head.data() + IndexEntryPos(h, static_cast<uint16_t>(n)));
      if (e.TextPos != NoText && e.TextLen > 0 && uint64_t{e.TextPos} + e.TextLen <= in.Size)
        texts.emplace_back(e.TextPos, uint64_t{e.TextPos} + e.TextLen);
    }
    std::sort(texts.begin(), texts.end());
    for (size_t i = 0; i < texts.size();) {
      uint64_t from = texts[i].first, to = texts[i].second;
      for (++i; i < texts.size() && texts[i].first <= to; ++i) to = std::max(to, texts[i].second);
      if (from <= head.size()) {
        if (!in.ReadTo(head, std::max<uint64_t>(to, head.size()), why)) return false;
      } else {
        Bytes& piece = pieces[from];
        piece.reserve(static_cast<size_t>(to - from));
        if (!in.ReadAt(piece, from, to, why)) return false;
      }
      end = std::max(end, to);
    }
  }
  end = std::max<uint64_t>(end, head.size());
  rest = in.Size > end ? in.Size - end : 0;
  return true;
}

void Print(const Diags& diags, std::ostream& err) {
  for (const Diag& d : diags.List) err << FormatDiag(d) << "\n";
  const std::string hidden = HiddenCount(diags);
  if (!hidden.empty()) err << hidden << "\n";
}

int UsageError(std::ostream& err, const std::string& what) {
  err << Printable("velc: " + what) << "\n" << Usage;
  return 2;
}

// "FILE: error: TEXT".
int FileError(std::ostream& err, const std::string& path, const std::string& text) {
  Diag d;
  d.File = path;
  d.Text = text;
  err << FormatDiag(d) << "\n";
  return 1;
}

// "FILE: error: WHAT: WHY" for a file velc cannot read or write.
int FileError(std::ostream& err, const std::string& path, const std::string& what, const std::string& why) {
  return FileError(err, path, what + ": " + why);
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const char* import : {"--devhelp", "--info"}) {
    if (std::find(args.begin(), args.end(), import) == args.end()) continue;
#ifdef VEL_DOCS_IMPORT
    return std::string(import) == "--info" ? RunInfoImport(args, out, err) : RunDevhelpImport(args, out, err);
#else
    err << "velc: error: " << import << " needs libxml2 and zlib, which this velc was built without\n";
    return 2;
#endif
  }
  if (std::find(args.begin(), args.end(), "--man") != args.end())
    return RunManImport(args, out, err, &err == &std::cerr && isatty(STDERR_FILENO));
  if (std::find(args.begin(), args.end(), "--keys") != args.end()) return RunKeySet(args, out, err);
  std::vector<std::string> inputs;
  std::string output, mode;
  bool hasOutput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h" || a == "--version") {
      out << (a == "--version" ? std::string(VelcVersion) + "\n" : Usage) << std::flush;
      return out ? 0 : FileError(err, "velc", "cannot write standard output", std::strerror(errno));
    }
    if (a == "-o") {
      if (i + 1 == args.size()) return UsageError(err, "-o needs a file name");
      if (hasOutput) return UsageError(err, "-o given twice");
      output = args[++i];
      hasOutput = true;
    } else if (a == "--decompile" || a == "--check") {
      if (!mode.empty()) return UsageError(err, "--decompile and --check exclude each other");
      mode = a;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(err, "unknown option " + a);
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return UsageError(err, "no input file");
  if (mode.empty() && !hasOutput) return UsageError(err, "no output file (-o FILE)");
  if (mode == "--decompile" && inputs.size() != 1) return UsageError(err, "--decompile takes one help file");
  if (mode == "--check" && hasOutput) return UsageError(err, "--check writes no file");

  // Sources are read whole; a help file only as far as the format reaches. --check takes either:
  // a help file on its own, or sources, which it compiles to nowhere.
  // An output that is one of the inputs (another spelling of its path, a link to it) would be
  // lost to a typo: nothing is read or written then.
  struct stat outStat = {};
  const bool outExists = hasOutput && ::stat(output.c_str(), &outStat) == 0;
  std::vector<SourceFile> files;
  Bytes head;  // the help file's first bytes, as far as they are read, and the texts beyond them
  std::map<uint64_t, Bytes> pieces;
  bool help = mode == "--decompile";
  uint64_t rest = 0, size = 0;
  for (const std::string& path : inputs) {
    Input in;
    std::string text, why;
    if (!in.Open(path, why) || !in.ReadTo(text, mode == "--check" ? sizeof HelpMagic : 0, why))
      return FileError(err, path, "cannot read it", why);
    if (outExists && outStat.st_dev == in.Dev && outStat.st_ino == in.Ino)
      return FileError(err, output, "cannot write it", "it is the same file as the input " + path);
    if (mode == "--check" && IsHelpFile(text)) {
      if (inputs.size() != 1) return UsageError(err, path + " is a help file; --check takes it alone");
      help = true;
    }
    if (help) {
      head.assign(text.begin(), text.end());
      if (!ReadHelp(in, head, pieces, rest, why)) return FileError(err, path, "cannot read it", why);
      size = in.Size;
      break;
    }
    text.reserve(static_cast<size_t>(in.Size));
    if (!in.ReadTo(text, in.Size, why)) return FileError(err, path, "cannot read it", why);
    if (const std::string no = NotASource(text); !no.empty()) {
      if (IsHelpFile(text))
        return FileError(err, path,
                         "it is a help file, not a help source (velc --decompile turns it into one)");
      return FileError(err, path,
                       "not a help file (no " + std::string(HelpMagicText) +
                           " at byte 0) and not a help source (" + no + ")");
    }
    files.push_back({path, std::move(text)});
  }

  Diags diags;
  std::string why;
  if (!help) {
    Bytes bytes;
    const bool ok = CompileSources(files, bytes, diags);
    Print(diags, err);
    if (!ok) return 1;
    if (mode == "--check") return 0;
    if (!WriteOutput(output, reinterpret_cast<const char*>(bytes.data()), bytes.size(), why))
      return FileError(err, output, "cannot write it", why);
    return 0;
  }
  const HelpImage image(std::move(head), std::move(pieces), size);
  if (mode == "--check") {
    const bool ok = CheckHelpFile(inputs[0], image, diags);
    Print(diags, err);
    return ok ? 0 : 1;
  }
  std::string source;
  const bool ok = DecompileHelpFile(inputs[0], image, source, diags);
  if (ok && rest != 0)
    diags.Add(false, inputs[0], 0, 0,
              "the file has " + std::to_string(rest) +
                  " bytes after its last text, which vel never reads; the source does not keep them");
  Print(diags, err);
  if (!ok) return 1;
  if (hasOutput) {
    if (!WriteOutput(output, source.data(), source.size(), why))
      return FileError(err, output, "cannot write it", why);
  } else if (!(out << source << std::flush)) {
    return FileError(err, "velc", "cannot write standard output", std::strerror(errno));
  }
  return 0;
}

}  // namespace

// Memory runs out only on inputs far beyond any help file; velc then says so instead of aborting.
int RunVelc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return Run(args, out, err);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  err << "velc: error: out of memory\n";
  return 1;
}

}  // namespace vel::velc
