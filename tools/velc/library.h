// The library writer: documents from any importer (man pages; Devhelp books and Info manuals in
// the same way) become as many help files as their names need, each within every limit of the
// format and readable by the viewer alone, plus the library index beside them. No name is cut
// or left out for lack of room: a help file's NameSize is chosen for the names it holds, and
// documents go to further files when one is full.
//
// An importer hands each document over as lines of code page 437 text with highlights, its
// names, its section (or origin) and one-line description, and its references to other
// documents. The writer splits long documents into continued topics that read to their end in
// the smallest help window, turns references into cross-references (within a file directly,
// across files through a short stub topic that the index's stub table follows), and writes the
// files and the index in a deterministic order: the same documents give the same bytes.
//
// Use: PrepareDocument on any thread (it does the per-document work), LibraryWriter::Add in the
// order the documents should win ties in, then Write (or BuildOne) once: the documents' texts
// move into the files as they are written. Memory: a prepared document holds its
// topic texts in their final form, about one byte per character, not its lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/velc/velc.h"

namespace vel::velc {

// ---------------------------------------------------------------------------------------------
// Documents (library_doc.cpp)

// One line of a document: code page 437 characters, and for each its highlight (0 plain, 1, 2 or
// 3: the help file's three highlight attributes; importers use 1 for bold, 2 for underlined).
// Attr is as long as Text.
struct DocLine {
  std::string Text;
  std::string Attr;
};

// A reference from a document to another, over Len characters from column Col of line Line. It
// leads to the document named Target (its Id), when given; else to the best-ranked document
// that has the topic Name in Section, where a section also takes its subsections ("3" finds
// "3type"; an empty Section takes any). A reference that finds nothing, or its own document,
// stays plain text.
struct DocRef {
  size_t Line = 0, Col = 0, Len = 0;
  std::string Name, Section;
  std::string Target;
};

struct Document {
  std::string Source;  // the file it came from, for messages
  std::string Id;      // what a DocRef's Target names; empty when nothing refers to it that way
  // Its topics' names, code page 437, each of 1 to 254 characters: first its own (for a man page
  // the names of its file and of the links to it, the file's first), then those it lists
  // (a NAME line's). An own name always gets a topic of this document; a listed name that
  // another document of the same section has as its own, or lists before it, does not.
  std::vector<std::string> Names;
  size_t OwnNames = 1;
  std::string Section;      // "3", "3pm", or an origin
  std::string Group;        // documents of one group share help files: the man page section "3"
  std::string Description;  // one line, such as a NAME line's "formatted output conversion"
  // Where it stands among documents that share a name, lower first (for man pages, the section
  // order of the machine's manpath configuration, then the manual path's order); NoRank for
  // documents that are not man pages. The index keeps 16 bits of it.
  uint32_t Rank = 0;
  std::vector<DocLine> Lines;
  std::vector<DocRef> Refs;
};

// A document made ready for the writer: its texts split into parts and encoded, its references
// kept by name for the writer to resolve once every document is known.
struct PreparedDoc {
  std::string Source, Id, Section, Group, Description;
  std::vector<std::string> Names;
  size_t OwnNames = 0;
  uint32_t Rank = 0;
  // The parts' topic texts without their end byte; a part but the last is followed by a line
  // that leads on to the next. A reference is held as XrefStart, its number in Refs (16 bits),
  // the highlight that was on before it (0 for none), its shown text and XrefDelim.
  std::vector<std::string> Parts;
  struct Ref {
    std::string Name, Section, Target;
  };
  std::vector<Ref> Refs;
  // A document of more than one part: its headings, each with the part it begins in, which its
  // first part lists first (room for them is kept there).
  struct Heading {
    std::string Text;
    size_t Part = 0;
  };
  std::vector<Heading> Headings;
};

// Splits and encodes one document, whose lines are set to the help window's text columns. Safe
// on any thread.
PreparedDoc PrepareDocument(Document doc);

// ---------------------------------------------------------------------------------------------
// Warnings in groups (library_report.cpp)

// What a run reports: each kind of message once, with its count and the first few examples, so
// that thousands of pages with one fault read as one line. Faults are messages about input that
// was skipped; they decide the run's exit status.
class Report {
 public:
  static constexpr size_t Examples = 3;
  // `kind` says what happened, in the plural ("pages that cannot be rendered, skipped"); the
  // example names one case ("/usr/share/man/man3/x.3.gz: mandoc: ...").
  void Warn(const std::string& kind, const std::string& example) { Add(kind, example, false); }
  void Fault(const std::string& kind, const std::string& example) { Add(kind, example, true); }
  size_t Faults() const { return faults_; }
  size_t Count(const std::string& kind) const;
  // "velc: warning: KIND (N): EXAMPLE; EXAMPLE; EXAMPLE; and N more" ("KIND: EXAMPLE" for one),
  // one line per kind in the order the kinds first came.
  std::vector<std::string> Lines() const;

 private:
  struct Kind {
    std::string What;
    size_t Count = 0;
    std::vector<std::string> Examples;
  };
  void Add(const std::string& kind, const std::string& example, bool fault);
  std::vector<Kind> kinds_;
  size_t faults_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Text grams (library_grams.cpp)

// Writes vel.grams for every help file now in `dir`, so that vel -K unpacks only the texts that
// may hold what it looks for; false with the reason when it cannot be written.
bool WriteGramIndex(const std::string& dir, std::string& why);
// True when the file at `path` is a plain file of exactly these bytes (library_write.cpp), which is
// then not written again.
bool Holds(const std::string& path, const Bytes& bytes);

// ---------------------------------------------------------------------------------------------
// Planning and writing (library_plan.cpp, library_topics.cpp, library_write.cpp)

struct LibraryOptions {
  uint8_t WinWidth = 60;
  // Where the files go: a directory (written as a library with its index), or with OneFile a
  // help file's path, which must then hold every document.
  std::string Output;
  bool OneFile = false;
  // Library files are named STEM GROUP [-N].hlp ("man3.hlp", "man3-2.hlp"); files of this form
  // in the directory that a run does not write are removed, so that a library follows the
  // documents it was made from.
  std::string Stem = "man";
  unsigned Threads = 1;  // files built and written at once
};

// What a written library holds, for the summary and the index.
struct LibraryFile {
  std::string Name;  // in the directory, "man3-2.hlp"
  size_t Documents = 0, Topics = 0, Names = 0, Stubs = 0, Bytes = 0;
  unsigned NameSize = 0;
};
struct LibraryName {
  std::string Name;
  uint16_t File = 0;   // index into the files
  uint16_t Topic = 0;  // from 1
  std::string Section, Description;
  uint32_t Rank = 0;
};
struct LibraryStub {
  uint16_t File = 0, Topic = 0;              // the stub topic
  uint16_t TargetFile = 0, TargetTopic = 0;  // what it stands for
};
struct LibraryResult {
  std::vector<LibraryFile> Files;
  std::vector<LibraryName> Names;
  std::vector<LibraryStub> Stubs;
  size_t Documents = 0;
  std::vector<std::string> Removed;  // files of an earlier run taken away
};

class LibraryWriter {
 public:
  explicit LibraryWriter(LibraryOptions options) : options_(std::move(options)) {}
  void Add(PreparedDoc doc) { docs_.push_back(std::move(doc)); }
  size_t Size() const { return docs_.size(); }
  // Plans the files, writes them (and in a directory the index, vel.idx, last), and fills `result`. False, with
  // the reason in `why`, when nothing could be written; documents that cannot be placed are
  // reported as faults and left out.
  bool Write(LibraryResult& result, Report& report, std::string& why);
  // The one-file plan as a help source, for what writes or checks it elsewhere; false with
  // `why` when the documents do not fit one file.
  bool BuildOne(writer::HelpSource& out, Report& report, std::string& why);

 private:
  LibraryOptions options_;
  std::vector<PreparedDoc> docs_;
};

// ---------------------------------------------------------------------------------------------
// What every import's command line shares (man.cpp)

// Where an import goes: `output` as -o names it (empty: the user's library folder), a folder made
// when missing or one help file. False with the reason when there is none.
bool ChooseLibraryOutput(const std::string& output, LibraryOptions& options, std::string& why);
// The cores this process may run on (sched_getaffinity).
unsigned UsableCores();
// The closing lines: the warnings in groups, then what was written, counting documents as `what`
// ("page", "node").
void SummarizeLibrary(const LibraryOptions& options, const LibraryResult& result, const Report& report,
                      const char* what, std::ostream& err);

}  // namespace vel::velc

