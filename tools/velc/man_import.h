// What the files of velc --man share: finding the pages as man finds them (man_find.cpp) and
// rendering each with the formatter in a bounded process of its own (man_render.cpp); man.cpp
// runs the import from its command line to its summary.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/velc/man.h"

namespace vel::velc::man {

// "a:b" into "a" and "b"; an empty string gives one empty piece.
std::vector<std::string> Split(const std::string& s, char sep);

// ---------------------------------------------------------------------------------------------
// Finding pages (man_find.cpp)

// A page file found: the path it was found by, the file it resolves to, the top of its manual
// tree (where .so requests are read from), the name it gives, the section of the file it
// resolves to, and its manual tree's place in the manual path.
struct Found {
  std::string Path, Real, Root, Name, Section;
  size_t Tree = 0;
};

// What to find: sections of the manual path (every section when none and no path is named), page
// files and folders, and sections to leave out.
struct PageQuery {
  std::vector<std::string> Sections, Excludes, Paths;
};

// The pages asked for, each once: the manual path's sections (all of them when none is named
// and no page or folder is), pages and folders named, without the sections excluded. A page
// reached by several files (links) is one page; the names of those files are its own names.
struct Pages {
  std::vector<Found> Files;
  std::vector<size_t> Unique;                   // into Files: the file each page is rendered from
  std::vector<std::vector<std::string>> Names;  // for each page: its own name first, then links'
};
void Discover(const PageQuery& query, Report& report, Pages& out);

// ---------------------------------------------------------------------------------------------
// Running programs and rendering pages (man_render.cpp)

// A program on PATH, or empty.
std::string OnPath(const std::string& program);

struct Run {
  int Status = -1;  // the exit status, -1 when it could not be started or was killed
  std::string Out, Err;
  std::string Over;  // the limit the run was stopped at, such as "it took more than 30 s"
};

// Runs `program`, or `feed | program` when `feed` names a program too, and collects what the
// last one writes to its output and what both write to their error output. With limits, both
// are killed once the run takes longer than their time or its output grows past their cap.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& feed = "", const std::vector<std::string>& feedArgs = {},
               const RenderLimits* limits = nullptr);

struct Rendered {
  bool Ok = false;
  bool Empty = false;  // rendered, to no text: nothing of it is lost
  std::string Why;
  ManPage Page;
};
// Renders one page at `cols` columns with the formatter at `mandoc` and reads it into lines.
void Render(const std::string& mandoc, const Found& f, unsigned cols, Rendered& r);

}  // namespace vel::velc::man
