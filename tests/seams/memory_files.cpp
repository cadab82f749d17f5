// The in-memory file system for tests, put in force through UseFileSystem. Names are matched as
// the path convention in force matches them; open and read failures are set per file.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/seams/seams.h"

namespace vel {

namespace {

// Handles from MemoryHandleBase up name slots of the table; real descriptors stay far below it.
constexpr int MemoryHandleBase = 0x40000000;
constexpr int MemorySlots = 20;

struct MemoryFile {
  std::string Path;
  std::vector<uint8_t> Bytes;
  uint16_t OpenError;
  uint16_t ReadError;
};

struct MemorySlot {
  bool Used = false;
  size_t File = 0;
  uint32_t Pos = 0;
};

std::vector<MemoryFile> MemoryFiles;
MemorySlot Slots[MemorySlots];

bool SameName(const std::string& a, const std::string& b) {
  if (PathConvention() == PathStyle::Host) return a == b;
  return CompareNoCase(PStr(a), PStr(b));
}

MemorySlot* SlotOf(const FileVar& file) {
  int i = file.Handle - MemoryHandleBase;
  if (i < 0 || i >= MemorySlots || !Slots[i].Used) return nullptr;
  return &Slots[i];
}

uint16_t OpenMemory(FileVar& file, const char* name) {
  size_t found = MemoryFiles.size();
  for (size_t i = 0; i < MemoryFiles.size(); ++i) {
    if (SameName(MemoryFiles[i].Path, name)) found = i;  // the last one added wins
  }
  if (found == MemoryFiles.size()) return FileNotFound;
  const MemoryFile& f = MemoryFiles[found];
  if (f.OpenError != 0) return f.OpenError;
  for (int i = 0; i < MemorySlots; ++i) {
    if (Slots[i].Used) continue;
    Slots[i] = MemorySlot{true, found, 0};
    file.Handle = MemoryHandleBase + i;
    return 0;
  }
  return TooManyOpenFiles;
}

uint16_t SeekMemory(FileVar& file, uint32_t pos) {
  MemorySlot* slot = SlotOf(file);
  if (!slot) return GeneralFailure;
  slot->Pos = pos;
  return 0;
}

uint16_t ReadMemory(FileVar& file, void* buffer, uint16_t count, uint16_t& got) {
  MemorySlot* slot = SlotOf(file);
  if (!slot || slot->File >= MemoryFiles.size()) return GeneralFailure;  // the files were cleared
  const MemoryFile& f = MemoryFiles[slot->File];
  if (f.ReadError != 0) return f.ReadError;
  size_t size = f.Bytes.size();
  size_t n = slot->Pos >= size ? 0 : std::min<size_t>(count, size - slot->Pos);
  if (n > 0) std::copy_n(f.Bytes.data() + slot->Pos, n, static_cast<uint8_t*>(buffer));
  slot->Pos += static_cast<uint32_t>(n);
  got = static_cast<uint16_t>(n);
  return 0;
}

uint16_t CloseMemory(FileVar& file) {
  MemorySlot* slot = SlotOf(file);
  if (!slot) return GeneralFailure;
  slot->Used = false;
  return 0;
}

constexpr FileSystem MemoryFileSystem = {OpenMemory, SeekMemory, ReadMemory, CloseMemory};

}  // namespace

void UseMemoryFiles(bool on) { UseFileSystem(on ? &MemoryFileSystem : nullptr); }

void AddMemoryFile(std::string_view path, const uint8_t* bytes, size_t size, uint16_t openError,
                   uint16_t readError) {
  MemoryFiles.push_back(
      MemoryFile{std::string(path), std::vector<uint8_t>(bytes, bytes + size), openError, readError});
}

void ClearMemoryFiles() {
  MemoryFiles.clear();
  for (MemorySlot& slot : Slots) slot.File = SIZE_MAX;
}

}  // namespace vel
