// The help compiler: help sources (.vhs, UTF-8) to help files, help files back to sources, and
// the checker that reports every way a help file breaks the format's limits. Writing goes through
// the help writer (tools/helpwriter); reading takes a file apart with the format's bounds-checked
// decoder, so that malformed files can be described instead of merely guarded against.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel::velc {

using writer::Bytes;

// ---------------------------------------------------------------------------------------------
// Diagnostics (diag.cpp)

// One message. Line 0 means no source position; Topic 0 means no topic. Lines and columns count
// from 1, columns in characters.
struct Diag {
  bool Error = true;
  std::string File;
  uint32_t Line = 0;
  uint32_t Col = 0;
  uint32_t Topic = 0;
  std::string Text;
};

// The messages of one run. Like a compiler's error limit, only the first MaxShown errors and the
// first MaxShown warnings are kept; the rest are counted.
struct Diags {
  static constexpr size_t MaxShown = 100;
  std::vector<Diag> List;
  void Add(bool error, const std::string& file, uint32_t line, uint32_t col, const std::string& text);
  void AddTopic(bool error, const std::string& file, uint32_t topic, const std::string& text);
  // Every error and warning reported, kept or not.
  size_t Errors() const { return errors_; }
  size_t Warnings() const { return warnings_; }
  // False once the errors are past the limit: later messages would not be shown.
  bool Room() const { return errors_ < MaxShown; }

 private:
  void Keep(Diag d);
  size_t errors_ = 0, warnings_ = 0;
};

// "FILE:LINE:COL: error: TEXT", "FILE: error: topic N: TEXT" or "FILE: error: TEXT", with every
// control character (and every byte that is not UTF-8) written out by Printable.
std::string FormatDiag(const Diag& d);
// "velc: N more errors and M more warnings not shown", or empty when every message is kept.
std::string HiddenCount(const Diags& diags);

// ---------------------------------------------------------------------------------------------
// Code page 437 (cp437.cpp)

// The byte for a Unicode character as it is written in a source, or -1 when code page 437 has no
// such character. U+0020 to U+007E are themselves; 0x01 to 0x1F and 0x7F have their glyphs; raw
// control characters have no byte.
int Cp437FromUnicode(uint32_t cp);
// The Unicode character shown for a byte (0x00 has none and yields 0).
uint32_t UnicodeFromCp437(uint8_t byte);

// ---------------------------------------------------------------------------------------------
// Reading and checking help files (reader.cpp, check.cpp)

using vel::Unpack;

// Decodes `len` stored bytes with the format's bounds-checked decoder (DecodeText). With `room` not 0 the
// stored bytes are taken to lie at the end of a buffer of `room` bytes and the unpacked bytes to be written
// from its start: Overrun when a byte would land past the buffer, Overtake when it would land on a stored
// byte not fetched yet. `out` gets the bytes decoded up to the fault.
Unpack DecodeInPlace(const uint8_t charTable[16], const uint8_t* stored, size_t len, uint32_t room,
                     std::string& out);

// A help file as far as velc reads it: its first bytes (the header and the tables, and in a file
// velc wrote the texts after them too), and beyond those only the stored texts that the index
// points at, each where it lies. What no entry points at is not read, so a file whose entries
// point far into it costs no more than the bytes they point at.
class HelpImage {
 public:
  // Every byte of a file at hand, which must outlive the image.
  HelpImage(const Bytes& whole) : head_(&whole), size_(whole.size()) {}
  // The first bytes, and further pieces by their offset, of a file of `size` bytes.
  HelpImage(Bytes head, std::map<uint64_t, Bytes> pieces, uint64_t size);
  HelpImage(const HelpImage&) = delete;
  HelpImage& operator=(const HelpImage&) = delete;

  const Bytes& Head() const { return *head_; }
  uint64_t Size() const { return size_; }  // of the whole file
  uint64_t End() const;                    // of the last byte at hand
  // The `len` bytes at `pos`, or null when they are not all at hand.
  const uint8_t* At(uint64_t pos, size_t len) const;
  // The first offset where `other` differs from the bytes at hand, has a byte where none was read,
  // or ends otherwise than they do; NoDifference when it is those bytes.
  static constexpr uint64_t NoDifference = UINT64_MAX;
  uint64_t FirstDifference(const Bytes& other) const;

 private:
  Bytes owned_;
  const Bytes* head_ = &owned_;
  std::map<uint64_t, Bytes> pieces_;
  uint64_t size_ = 0;
};

struct FileTopic {
  std::string Name;  // the first NameLen bytes of the entry (cut to the entry)
  uint8_t NameLen = 0;
  uint32_t TextPos = NoText;
  uint16_t TextLen = 0;
  bool HasText = false;
  bool Readable = false;  // the stored bytes lie inside the file and decode without a cut escape
  // Not 0: the first topic whose index entry is this one's, so that its text is this one's too.
  uint32_t Shares = 0;
  Bytes Stored;
  std::string Decoded;  // every decoded byte, a filler byte included
};

// A help file taken apart. Valid as far as Readable says: false when the header or the tables
// cannot be read.
struct FileModel {
  HelpFileHeader Header = {};
  Bytes NameFillers;  // the name table as stored, for telling what a rebuild would change
  std::vector<FileTopic> Topics;
  std::vector<uint16_t> Order;  // all TopicCount entries
  bool Readable = false;
};

// Reads a help file; reports what keeps parts of it from being read as errors (short header, bad
// magic, tables cut off, texts outside the file, cut escapes). A text that several index entries
// point at is decoded once. With `texts` false the topics' Stored and Decoded stay empty, so that
// many large texts are not held at once; TakeText fills them for one readable topic from the same
// bytes, and DropText gives them back.
FileModel ReadHelpImage(const std::string& file, const HelpImage& bytes, Diags& diags, bool texts = true);
void TakeText(const HelpFileHeader& h, const HelpImage& bytes, FileTopic& t);
void DropText(FileTopic& t);
// Every broken limit of the format as an error, and what the viewer would quietly drop as a
// warning. True when there is no error.
bool CheckHelpFile(const std::string& file, const HelpImage& bytes, Diags& diags);

// ---------------------------------------------------------------------------------------------
// What vel would show (shown.cpp)

// The help window a text is checked against: the rows of text on its largest page, and its eight
// colours as OpenHelp takes them (entry 4 colours cross-references, 5 to 7 the highlights).
struct ShownWindow {
  uint16_t PageRows = 0;
  uint8_t Colors[8] = {};
};
// The window vel's shell opens: 19 rows of text, the shell's colours.
ShownWindow ShellWindow();

// What the viewer's layout in that window would drop, cut or colour other than written in a text:
// more than 19 pages, more than 50 cross-references, more than 6 open colour levels, characters beyond the
// text columns, a switch that ends another highlight, a cross-reference inside a highlight, highlight
// switches inside cross-references, a zero byte before the end.
struct TextIssue {
  size_t Offset = 0;  // of the byte the message is about
  std::string Text;
};
// What the walk found, for comparing with the viewer's layout: the pages laid out with where each
// begins, and every cross-reference start, recorded or not, with the page, row and column where
// its text begins (as the layout records them) and its target.
struct TextShape {
  struct Xref {
    uint32_t Page, Row, Col;
    uint16_t Target;
  };
  uint32_t Pages = 0;
  std::vector<uint32_t> PageStarts;
  std::vector<Xref> Xrefs;
};
std::vector<TextIssue> LayoutIssues(const std::string& textWithEnd, uint8_t winWidth,
                                    const ShownWindow& window = ShellWindow(), TextShape* shape = nullptr);
// The warning for a help window wider than an 80-column screen shows where vel opens it, naming
// the width as `what` (such as "@width 72"); empty for a window that fits.
std::string WideWindowIssue(const std::string& what, unsigned winWidth);
// The warning for a help file whose topic list inside the help window (F1) shows a listed name
// cut, naming the nearest width that shows every listed name whole as `setting` N (such as
// "@width 41"); empty when none is cut or the list is not offered.
std::string ListCutIssue(const std::string& setting, const Bytes& file);

// ---------------------------------------------------------------------------------------------
// Compiling (compile.cpp)

struct SourceFile {
  std::string Name;
  std::string Text;  // UTF-8
};

// Compiles the sources, taken as one text in order, into help file bytes. True and `out` filled
// when there is no error; the diagnostics hold errors and warnings either way. `meant`, when
// given, gets on success what the file was built from: every topic's name and unpacked text, the
// topic list and the settings.
bool CompileSources(const std::vector<SourceFile>& sources, Bytes& out, Diags& diags,
                    writer::HelpSource* meant = nullptr);

// velc's own order of the topic list: by name ignoring case (UpperCaseChar), ties by number.
bool NameBefore(const std::string& a, const std::string& b);

// ---------------------------------------------------------------------------------------------
// Decompiling (decompile.cpp)

// Turns a help file into a source that compiles back to the same bytes. False when the file
// cannot be read; a file whose bytes the source cannot reproduce still gives a source (showing the
// same topics) and a warning that says where the bytes differ.
bool DecompileHelpFile(const std::string& file, const HelpImage& bytes, std::string& source, Diags& diags);

// ---------------------------------------------------------------------------------------------
// Writing outputs (output.cpp)

// Writes a file velc makes: `fill` writes it to a descriptor of a new file, created under a name
// of velc's own in the output's folder, which is renamed over `path` once `fill` and the close
// succeed; on any failure, or a SIGTERM, SIGINT or SIGHUP meanwhile, the new file is removed
// and `path` is left as it was. `path` itself is never opened: a link there is replaced, and a
// folder, FIFO, device or socket there (or a link to one) is refused. False with the reason.
bool WriteOutputFrom(const std::string& path, const std::function<bool(int fd, std::string& why)>& fill,
                     std::string& why);
// The same for bytes in memory.
bool WriteOutput(const std::string& path, const char* data, size_t size, std::string& why);
// Writes all of `data` to `fd`: false with the reason on a full disk or any other failure.
bool WriteAll(int fd, const char* data, size_t size, std::string& why);

// ---------------------------------------------------------------------------------------------
// Key sets (keys.cpp)

// One binding of a key set, for the help window's table, the topic lists' or both.
struct KeySetBinding {
  bool Help = false, Lists = false;
  uint8_t KeyCount = 1;
  uint16_t Key1 = 0, Key2 = 0;  // key codes; a second character key as the reader folds it
  uint8_t Command = 0;          // 0 unbinds the keys
  std::string Text;             // as given, for messages
};
// "less" or bindings such as "q=leave,help:g=first"; false with the reason for a set that names
// a key or command there is none of.
bool ParseKeySet(const std::string& set, std::vector<KeySetBinding>& out, std::string& why);
// Binds the set in the key tables of a vel program file, found behind their identification
// texts. False with the reason, and the bytes unchanged, when a table is missing or damaged, a
// binding breaks a table's rules (no room, one sequence the start of another), or the program
// would be left without a key that leaves or room for the keys it binds while it runs.
bool PatchKeyTables(Bytes& program, const std::vector<KeySetBinding>& set, std::string& why);
// velc --keys SET [PROGRAM] -o FILE.
int RunKeySet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// ---------------------------------------------------------------------------------------------
// The command line (cli.cpp)

inline constexpr const char* VelcVersion = "velc 1.0.0";


// Runs velc with its arguments (without the program name). Exit code 0 on success, 1 when the
// input has errors, 2 for a usage error.
int RunVelc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vel::velc
