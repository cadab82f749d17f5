// Info manuals read from disk: a manual's file (gzip or plain) read whole, with the split parts
// (.info-1, ...) its indirect table names appended, the manuals of a folder found, and a manual's
// name taken from its file or its nodes' "File:" field. Cutting the text into nodes and making
// documents of them is info_nodes.cpp's.
#include <dirent.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/velc/docs.h"

namespace vel::velc {
namespace {

// A file, gzip-compressed or not.
bool ReadMaybeGzip(const std::string& path, std::string& text) {
  text.clear();
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

}  // namespace

std::string ManualName(const std::string& path) {
  std::string base = BaseName(path);
  for (const char* z : {".gz", ".info"})
    if (EndsWith(base, z)) base.resize(base.size() - std::strlen(z));
  return base;
}

std::string ManualName(const std::string& path, const std::string& text) {
  const size_t at = text.find("\nFile: ");
  if (at != std::string::npos) {
    const size_t eol = text.find('\n', at + 1);
    std::string file = BaseName(InfoHeaderField(text.substr(at + 1, eol == std::string::npos ? eol : eol - at - 1), "File"));
    if (EndsWith(file, ".info")) file.resize(file.size() - 5);
    if (!file.empty() && file.size() < 64) return file;
  }
  return ManualName(path);
}

bool ReadInfoFile(const std::string& path, std::string& text, std::string& why) {
  if (!ReadMaybeGzip(path, text)) {
    why = std::strerror(errno ? errno : EIO);
    return false;
  }
  // "Indirect:" lists the parts, "NAME-1: OFFSET" a line each; their text follows the main file's.
  const std::string indirect = std::string(1, InfoSeparator) + "\nIndirect:\n";
  const size_t at = text.find(indirect);
  if (at == std::string::npos) return true;
  const size_t from = at + indirect.size();
  const size_t end = text.find(InfoSeparator, from);
  const std::string table = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
  const std::string dir = DirName(path);
  const bool gz = EndsWith(path, ".gz");
  size_t line = 0;
  while (line < table.size()) {
    size_t eol = table.find('\n', line);
    if (eol == std::string::npos) eol = table.size();
    const std::string entry = table.substr(line, eol - line);
    line = eol + 1;
    const size_t colon = entry.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    const std::string name = entry.substr(0, colon);
    if (name.find('/') != std::string::npos) continue;  // parts lie beside the manual
    std::string part;
    if (!ReadMaybeGzip(dir + "/" + name + (gz ? ".gz" : ""), part) && !ReadMaybeGzip(dir + "/" + name, part)) {
      why = "its part " + name + " cannot be read";
      return false;
    }
    text += std::string(1, InfoSeparator) + "\n" + part;
  }
  return true;
}

std::vector<std::string> FindManuals(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (EndsWith(name, ".info") || EndsWith(name, ".info.gz")) found.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace vel::velc
