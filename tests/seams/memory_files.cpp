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
  uint64_t MTime = 0;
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

// The file of that name that an open would find, or none.
const MemoryFile* FileNamed(const char* name) {
  const MemoryFile* found = nullptr;
  for (const MemoryFile& f : MemoryFiles) {
    if (SameName(f.Path, name)) found = &f;
  }
  return found;
}

uint16_t StatMemory(FileVar& file, FileInfo& info) {
  MemorySlot* slot = SlotOf(file);
  if (!slot || slot->File >= MemoryFiles.size()) return GeneralFailure;
  info = FileInfo{MemoryFiles[slot->File].Bytes.size(), MemoryFiles[slot->File].MTime};
  return 0;
}

uint16_t PathStatMemory(const char* name, FileInfo& info) {
  const MemoryFile* f = FileNamed(name);
  if (!f) return FileNotFound;
  info = FileInfo{f->Bytes.size(), f->MTime};
  return 0;
}

// A directory holds the files whose paths are its name, a separator and one more name; a
// directory that holds none is missing.
uint16_t ListMemory(const char* dir, DirEntry entry, void* context) {
  const char sep = PathConvention() == PathStyle::Host ? '/' : '\\';
  std::string prefix = dir;
  if (prefix.empty() || prefix.back() != sep) prefix += sep;
  std::vector<std::string> names;
  for (const MemoryFile& f : MemoryFiles) {
    if (f.Path.size() <= prefix.size() || !SameName(f.Path.substr(0, prefix.size()), prefix)) continue;
    const std::string rest = f.Path.substr(prefix.size());
    if (rest.find(sep) != std::string::npos) continue;
    if (std::find(names.begin(), names.end(), rest) == names.end()) names.push_back(rest);
  }
  if (names.empty()) return PathNotFound;
  for (const std::string& name : names) entry(name, context);
  return 0;
}

constexpr FileSystem MemoryFileSystem = {OpenMemory,  SeekMemory,     ReadMemory, CloseMemory,
                                         StatMemory,  PathStatMemory, ListMemory};

}  // namespace

void UseMemoryFiles(bool on) { UseFileSystem(on ? &MemoryFileSystem : nullptr); }

void AddMemoryFile(std::string_view path, const uint8_t* bytes, size_t size, uint16_t openError,
                   uint16_t readError) {
  MemoryFiles.push_back(
      MemoryFile{std::string(path), std::vector<uint8_t>(bytes, bytes + size), openError, readError});
}

void SetMemoryFileTime(std::string_view path, uint64_t mtime) {
  for (MemoryFile& f : MemoryFiles) {
    if (f.Path == path) f.MTime = mtime;
  }
}

void ClearMemoryFiles() {
  MemoryFiles.clear();
  for (MemorySlot& slot : Slots) slot.File = SIZE_MAX;
}

}  // namespace vel
