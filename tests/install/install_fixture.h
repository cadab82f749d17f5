// Where the install tests find the source tree and the build, and small file helpers.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vel::test {

namespace fs = std::filesystem;

// The source tree: VEL_SOURCE_DIR, or where this file lies.
inline fs::path SourceDir() {
  const char* env = std::getenv("VEL_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// The build directory, or empty when VEL_BUILD_DIR is not set.
inline fs::path BuildDir() {
  const char* env = std::getenv("VEL_BUILD_DIR");
  return env ? fs::path(env) : fs::path();
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vel::test
