// Benchmarks of the library on disk: finding it (the directory listed, each help file's size and
// time, the index's file table) and looking a word up through the index, for libraries of 5 and 50
// files of 600 names each, so that the cost of a lookup can be seen not to grow with the library.
// VEL_BENCH_LIBRARY names a real library directory to time as well.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "tools/helpwriter/helpwriter.h"

using namespace vel;

namespace {

constexpr int NamesPerFile = 600;

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A library of `files` help files in a directory of its own, with its index; kept for the run.
const std::string& SyntheticLibrary(int files) {
  static std::map<int, std::string> made;
  auto it = made.find(files);
  if (it != made.end()) return it->second;
  const std::string dir = (std::filesystem::temp_directory_path() / ("vel-bench-library-" + std::to_string(files))).string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  LibraryIndexSource index;
  for (int f = 0; f < files; ++f) {
    writer::HelpSource src;
    for (int t = 0; t < NamesPerFile; ++t) {
      const std::string name = "name" + std::to_string(f * NamesPerFile + t);
      src.Topics.push_back({name, name + "(3)\rA page of text about " + name + ".\r", true});
      index.Keys.push_back({NameKey, static_cast<uint16_t>(f), static_cast<uint16_t>(t + 1), 4, name, "", "3",
                            "what " + name + " does"});
    }
    const std::string base = "man3-" + std::to_string(f) + ".hlp";
    Write(dir + "/" + base, writer::BuildHelpFile(src));
    IndexedFile file;
    (void)StatIndexedFile(dir, base, file);
    index.Files.push_back(file);
  }
  Write(dir + "/" + LibraryIndexName, BuildLibraryIndex(index));
  return made.emplace(files, dir).first->second;
}

// An environment whose VELPATH names `dir`; the program stands where no VEL.HLP is.
void UseLibrary(const std::string& dir, std::string& block) {
  block = "VELPATH=" + dir + '\0' + '\0' + std::string("\x01\x00", 2) + "/nonexistent/bin/vel" + '\0';
  UseEnvironment(reinterpret_cast<const uint8_t*>(block.data()), block.size(), 0x0500);
}

constexpr LibraryOpen Open{10, 2, 22, 3, {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E}};

void BM_FindLibrary(benchmark::State& state) {
  std::string block;
  UseLibrary(SyntheticLibrary(static_cast<int>(state.range(0))), block);
  for (auto _ : state) {
    Library lib;
    if (!FindLibrary(lib, Open)) state.SkipWithError("no library");
    CloseLibrary(lib);
  }
  UseEnvironment(nullptr, 0, 0);
}
BENCHMARK(BM_FindLibrary)->Arg(5)->Arg(50);

// A word with an equal name in the last file: the index's binary search and the file opened.
void BM_LookUpEqual(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  std::string block;
  UseLibrary(SyntheticLibrary(files), block);
  Library lib;
  if (!FindLibrary(lib, Open)) state.SkipWithError("no library");
  const PStr word("name" + std::to_string(files * NamesPerFile - 7));
  for (auto _ : state) {
    const LibraryHit hit = LookUpWords(lib, &word, 1, "");
    if (hit.Source == NoSource) state.SkipWithError("not found");
    KeepLibraryFiles(lib, NoSource, NoSource);
  }
  CloseLibrary(lib);
  UseEnvironment(nullptr, 0, 0);
}
BENCHMARK(BM_LookUpEqual)->Arg(5)->Arg(50);

// The same on the library VEL_BENCH_LIBRARY names, for the word VEL_BENCH_WORD (printf).
void BM_RealLibrary(benchmark::State& state) {
  const char* dir = std::getenv("VEL_BENCH_LIBRARY");
  if (!dir) {
    state.SkipWithError("VEL_BENCH_LIBRARY is not set");
    return;
  }
  const char* w = std::getenv("VEL_BENCH_WORD");
  const PStr word(w ? w : "printf");
  std::string block;
  UseLibrary(dir, block);
  for (auto _ : state) {
    Library lib;
    if (!FindLibrary(lib, Open)) state.SkipWithError("no library");
    const LibraryHit hit = LookUpWords(lib, &word, 1, "");
    if (hit.Source == NoSource || !LibraryFile(lib, hit.Source)) state.SkipWithError("not found");
    CloseLibrary(lib);
  }
  UseEnvironment(nullptr, 0, 0);
}
BENCHMARK(BM_RealLibrary);

}  // namespace
