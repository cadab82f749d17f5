// Any bytes as a library directory's index (vel.idx) beside two sound help files: the library is
// found, words are looked up with and without sections, every topic of every file is followed as
// a stub, and the index is read record by record and scanned whole. A lookup yields a topic of
// the file it names, and every heap block and file is given back.
#include <cstddef>
#include <cstdint>

#include "fuzz/inputs.h"
#include "helpfile/helpfile.h"
#include "tests/seams/seams.h"

using namespace vel;

namespace {

const std::vector<writer::Bytes>& Files() {
  static const std::vector<writer::Bytes> files = fuzz::LibraryFuzzFiles();
  return files;
}

bool Visit(const IndexEntry& e, void* context) {
  ++*static_cast<uint32_t*>(context);
  return e.Name.Len() <= 255;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char Env[] = "VELPATH=/lib\0\0\x01\0/usr/bin/vel";
  static bool started = false;
  if (!started) {
    InitScreen(80, 25);
    UseMemoryFiles(true);
    UseEnvironment(reinterpret_cast<const uint8_t*>(Env), sizeof Env, 0x0500);
    started = true;
  }
  ClearMemoryFiles();
  for (size_t i = 0; i < Files().size(); ++i)
    AddMemoryFile(std::string("/lib/") + fuzz::LibraryFuzzNames[i], Files()[i].data(), Files()[i].size());
  AddMemoryFile("/lib/vel.idx", data, size);
  ResetHeapStats();

  Library lib;
  if (!FindLibrary(lib, LibraryOpen{10, 2, 22, 3, {}})) __builtin_trap();  // the help files are there
  for (const char* word : {"printf", "write", "exit", "PRINTF", "rit", "nothing"}) {
    for (const char* sections : {"", "3,2", "2"}) {
      const PStr w(word);
      const LibraryHit hit = LookUpWords(lib, &w, 1, sections);
      if (hit.Source == NoSource) continue;
      HelpFile* help = LibraryFile(lib, hit.Source);
      if (!help || hit.Topic == 0 || hit.Topic > help->Header.TopicCount) __builtin_trap();
    }
  }
  for (uint16_t k = 0; k < lib.Sources.size(); ++k) {
    HelpFile* help = LibraryFile(lib, k);
    if (!help) continue;
    for (uint16_t t = 1; t <= help->Header.TopicCount; ++t) {
      uint16_t topic = t;
      HelpFile* to = FollowStub(lib, help, topic);
      if (!HelpOk(to) || topic == 0 || topic > to->Header.TopicCount) __builtin_trap();
    }
  }
  for (LibraryDir& dir : lib.Dirs) {
    if (!dir.Indexed) continue;
    uint32_t seen = 0;
    (void)ScanIndexEntries(dir.Index, Visit, &seen);
    if (seen > dir.Index.KeyCount) __builtin_trap();
    IndexEntry e;
    for (uint32_t i = 0; i < dir.Index.KeyCount && i < 64; ++i) (void)ReadIndexEntry(dir.Index, i, e);
    (void)FirstKeyAtLeast(dir.Index, PStr("PRINTF"));
  }
  CloseLibrary(lib);
  const HeapStats heap = GetHeapStats();
  if (heap.Blocks != 0 || heap.WrongSizeFrees != 0 || OpenFileCount() != 0) __builtin_trap();
  return 0;
}
