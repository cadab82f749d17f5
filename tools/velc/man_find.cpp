// velc --man's pages, found the way man finds them: the manual path (MANPATH, else the manpath
// program's answer), its trees' man*/ folders and the sections asked for, page files and folders
// named, each page once however many links lead to it, its section that of the file it resolves
// to.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "tools/velc/docs.h"

#include "tools/velc/man_import.h"

namespace vel::velc::man {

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

namespace {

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
  for (const char* z : {".gz", ".bz2", ".xz", ".lzma", ".Z", ".zst"})
    if (EndsWith(base, z)) {
      base.resize(base.size() - std::strlen(z));
      break;
    }
  const size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return false;
  section = base.substr(dot + 1);
  name = base.substr(0, dot);
  return (section[0] >= '1' && section[0] <= '9') || section == "n" || section == "l";
}


// A page file: its .so requests are read from the top of its manual tree (the folder above
// man3/), as man does. Its section is that of the file it resolves to: man2/mq_open.2.gz, a link
// to ../man3/mq_open.3.gz, is mq_open(3).
bool AddFile(const std::string& path, std::vector<Found>& out, size_t tree = 0) {
  Found f;
  if (!PageName(BaseName(path), f.Name, f.Section)) return false;
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return false;
  f.Path = path;
  f.Real = real;
  std::string name, section;
  if (PageName(BaseName(f.Real), name, section)) f.Section = section;
  const std::string dir = DirName(Absolute(path));
  f.Root = BaseName(dir).rfind("man", 0) == 0 ? DirName(dir) : dir;
  f.Tree = tree;
  out.push_back(std::move(f));
  return true;
}


// The pages of one section in one manual tree: man3/ holds section 3 and its kinds (3type, 3pm);
// an empty section takes every man*/ folder of the tree.
void AddSection(const std::string& tree, size_t place, const std::string& section, std::vector<Found>& out) {
  std::vector<std::string> dirs;
  if (!section.empty()) {
    dirs.push_back(tree + "/man" + section.substr(0, 1));
  } else {
    for (const std::string& e : DirEntries(tree))
      if (e.size() > 3 && e.rfind("man", 0) == 0 && IsDirectory(tree + "/" + e)) dirs.push_back(tree + "/" + e);
  }
  for (const std::string& dir : dirs)
    for (const std::string& e : DirEntries(dir)) {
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
  for (const std::string& e : DirEntries(dir)) {
    const std::string path = dir + "/" + e;
    if (IsDirectory(path)) {
      if (e.rfind("man", 0) == 0) AddDir(path, out, walked);
    } else if (IsFile(path)) {
      AddFile(path, out);
    }
  }
}

}  // namespace

void Discover(const PageQuery& m, Report& report, Pages& out) {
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
    if (IsDirectory(p))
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
    const bool own = BaseName(f.Real) == BaseName(f.Path);
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.insert(own ? names.begin() : names.end(), name);
  }
}

}  // namespace vel::velc::man
