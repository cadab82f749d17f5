// Help files from man pages (velc --man): pages are found the way man finds them, rendered by the
// mandoc formatter at the window's width on every core, and turned into topics: bold and
// underlined text as highlights, names of other pages as cross-references, every name of a
// page's NAME line as a topic sharing the page's text, long pages continued in further topics.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/velc/velc.h"

namespace vel::velc {

// One line of a rendered page: code page 437 characters, and for each a highlight: 0 plain,
// 1 bold, 2 underlined.
struct ManLine {
  std::string Text;
  std::string Attr;
};

// The characters of a page's text that code page 437 has no form or look-alike for, each shown
// as '?': how many, and the first of them.
struct Unshown {
  size_t Count = 0;
  uint32_t First = 0;
};

struct ManPage {
  std::string Path;                // the file, for messages
  std::string Section;             // from the file name: "3", "3type"
  std::vector<std::string> Files;  // names of the files that are this page: its own first, then links
  std::vector<std::string> Names;  // the names of its NAME section, in order
  std::vector<ManLine> Lines;
  Unshown Lost;  // in Lines
};

// The formatter's output (UTF-8 with overstrikes for bold and underline) as lines: header and
// footer lines dropped, trailing blanks dropped, lines wider than `cols` wrapped, characters
// without a code page 437 form given a look-alike, or '?' when there is none (counted in `lost`).
// `names` gets the names of the NAME section. False when no text is left.
bool ParseRendered(const std::string& utf8, unsigned cols, std::vector<ManLine>& lines,
                   std::vector<std::string>& names, Unshown* lost = nullptr);

// UTF-8 text (a file name) in code page 437, with the look-alikes ParseRendered uses.
std::string Cp437Text(const std::string& utf8);

// A reference to another page in a line, like "strncpy(3)".
struct PageRef {
  size_t Col = 0;  // first character of the name
  size_t Len = 0;  // the name and the section in parentheses
  std::string Name, Section;
};
std::vector<PageRef> FindPageRefs(const std::string& line);

// What an import made of its pages, for the closing line on a terminal.
struct ManSummary {
  size_t Pages = 0, Names = 0, Topics = 0, LeftOutPages = 0, LeftOutNames = 0;
  unsigned NameSize = 0;
};

// Turns the pages (in the order in which their names win: earlier pages first) into a help file
// source that keeps every limit of the format: NameSize and the topics kept are chosen to keep
// the most names, then the most whole pages; what is left out is reported in `report` as
// warnings, every page or name with the reason (no limit on their number, unlike Diags). False
// when no page has a name.
bool BuildManHelp(const std::vector<ManPage>& pages, uint8_t winWidth, writer::HelpSource& out,
                  std::vector<Diag>& report, ManSummary* summary = nullptr);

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
