// Help files from man pages (velc --man): pages are found the way man finds them, rendered by the
// mandoc formatter at the window's width on the cores the process may use, and handed to the
// library writer as documents: bold and underlined text as highlights, names of other pages as
// references, every name of a page's NAME line a topic of the page.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/velc/library.h"
#include "tools/velc/velc.h"

namespace vel::velc {

// One line of a rendered page: code page 437 characters, and for each a highlight: 0 plain,
// 1 bold, 2 underlined.
using ManLine = DocLine;

// The characters of a page's text that code page 437 has no form or look-alike for, each shown
// as '?': how many, and the first of them.
struct Unshown {
  size_t Count = 0;
  uint32_t First = 0;
};

struct ManPage {
  std::string Path;                // the file, for messages
  std::string Section;             // from the name of the file it resolves to: "3", "3type"
  std::vector<std::string> Files;  // names of the files that are this page: its own first, then links
  std::vector<std::string> Names;  // the names of its NAME section, in order
  std::string Description;         // what its NAME line says of them
  uint32_t Rank = 0;               // where it stands among pages that share a name (ManRank)
  std::vector<ManLine> Lines;
  Unshown Lost;  // in Lines
};

// The page as a library document: its files' names its own, its NAME line's listed, its
// references to other pages found in its lines; grouped into files by its section's number.
Document ManDocument(ManPage page);

// The section order of man's configuration (the SECTION lines of manpath.config at `config`),
// or man's own default when it has none.
std::vector<std::string> SectionOrder(const std::string& config = "/etc/manpath.config");
// A page's rank among pages that share a name, lower first, as man -w picks: its section's place
// in `order` (a subsection not listed goes with its section, after the subsections listed
// there), then the place of its manual tree in the manual path.
uint32_t ManRank(const std::vector<std::string>& order, const std::string& section, size_t tree);

// The formatter's output (UTF-8 with overstrikes for bold and underline) as lines: header and
// footer lines dropped, trailing blanks dropped, lines wider than `cols` wrapped, characters
// without a code page 437 form given a look-alike, or '?' when there is none (counted in `lost`).
// `names` gets the names of the NAME section, `description` what follows them. False when no
// text is left.
bool ParseRendered(const std::string& utf8, unsigned cols, std::vector<ManLine>& lines,
                   std::vector<std::string>& names, Unshown* lost = nullptr, std::string* description = nullptr);

// UTF-8 in code page 437 with look-alikes, for every imported document (cp437_lookalike.cpp).

// The characters of UTF-8 text; a byte that is not UTF-8 reads as U+FFFD.
std::vector<uint32_t> Utf8Characters(const std::string& s);
// The code page 437 text of one character: its byte, a look-alike ("--" for U+2014, the base
// letter of an accented one the code page lacks), or '?'. Bytes that are control codes of a
// help text never come out.
std::string Cp437Of(uint32_t cp);
// UTF-8 text (a file name, a title) in code page 437, each character as Cp437Of gives it.
std::string Cp437Text(const std::string& utf8);

// A reference to another page in a line, like "strncpy(3)".
struct PageRef {
  size_t Col = 0;  // first character of the name
  size_t Len = 0;  // the name and the section in parentheses
  std::string Name, Section;
};
std::vector<PageRef> FindPageRefs(const std::string& line);

// The pages (ties between equal ranks going to earlier pages) as one help file's source, every
// name a topic; a page whose own name a better one has is named with its section,
// "readdir(3)". False with `why` when no page has a name or they do not fit one file.
bool BuildManHelp(const std::vector<ManPage>& pages, uint8_t winWidth, writer::HelpSource& out,
                  Report& report, std::string& why);

// The bounds on rendering one page, each far above what the longest page of a full manual needs
// (1.5 MB of text, 14 MB of memory, a tenth of a second): a page past one is reported and skipped.
struct RenderLimits {
  std::chrono::milliseconds Time{30000};  // for the formatter and the decompressor feeding it
  size_t Output = size_t{16} << 20;       // of the formatter's output
  uint64_t Memory = uint64_t{256} << 20;  // of address space for each of the two
};
// The bounds every import renders its pages with; tests lower them.
extern RenderLimits PageLimits;

// velc --man: the command line of the import (the arguments after the program name, --man among
// them). `progress` shows pages done of all on standard error while rendering.
int RunManImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress);

}  // namespace vel::velc
