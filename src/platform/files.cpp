// Files: POSIX files on the host and an in-memory file system for tests, behind one handle type.
// Host error numbers are turned into DOS codes here, so callers see only the small codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vel {

namespace {

// Handles from MemoryHandleBase up name slots of the in-memory table; real descriptors stay
// far below it.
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

bool MemoryOn = false;
std::vector<MemoryFile> MemoryFiles;
MemorySlot Slots[MemorySlots];
int HostOpen = 0;

uint16_t DosCode(int err) {
  switch (err) {
    case ENOENT:
      return FileNotFound;
    case ENOTDIR:
      return PathNotFound;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:  // DOS refuses a directory opened as a file with access denied
      return AccessDenied;
    default:
      return GeneralFailure;
  }
}

// A missing file in a missing directory is DOS's "path not found", not "file not found".
uint16_t MissingCode(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return FileNotFound;
  struct stat st;
  const std::string dir = name.substr(0, slash);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileNotFound : PathNotFound;
}

// The name as the file system gets it: up to the first zero byte, and for Dos cut to 79.
std::string FsName(std::string_view path) {
  std::string name(path);
  name = name.substr(0, name.find('\0'));
  if (PathConvention() == PathStyle::Dos && name.size() > 79) name.resize(79);
  return name;
}

bool SameName(const std::string& a, const std::string& b) {
  if (PathConvention() == PathStyle::Host) return a == b;
  return CompareNoCase(PStr(a), PStr(b));
}

MemorySlot* SlotOf(const FileVar& file) {
  int i = file.Handle - MemoryHandleBase;
  if (i < 0 || i >= MemorySlots || !Slots[i].Used) return nullptr;
  return &Slots[i];
}

bool IsMemoryHandle(const FileVar& file) { return file.Handle >= MemoryHandleBase; }

uint16_t OpenMemory(FileVar& file, const std::string& name) {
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

uint16_t ReadMemory(MemorySlot& slot, void* buffer, uint16_t count, uint16_t& got) {
  if (slot.File >= MemoryFiles.size()) return GeneralFailure;  // the files were cleared
  const MemoryFile& f = MemoryFiles[slot.File];
  if (f.ReadError != 0) return f.ReadError;
  size_t size = f.Bytes.size();
  size_t n = slot.Pos >= size ? 0 : std::min<size_t>(count, size - slot.Pos);
  if (n > 0) std::copy_n(f.Bytes.data() + slot.Pos, n, static_cast<uint8_t*>(buffer));
  slot.Pos += static_cast<uint32_t>(n);
  got = static_cast<uint16_t>(n);
  return 0;
}

}  // namespace

uint16_t FileOpen(FileVar& file, std::string_view path) {
  file.Handle = -1;
  std::string name = FsName(path);
  if (MemoryOn) return OpenMemory(file, name);
  // Without blocking, so that a FIFO with no writer cannot hold the open; what it is is known
  // only once it is open, and a file checked first could be another one by the time it opens.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return MissingCode(name);
    if (errno == ENXIO) return FileNotFound;  // a socket, or a device with no driver
    return DosCode(errno);
  }
  struct stat st;
  uint16_t refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = DosCode(errno);
  } else if (S_ISDIR(st.st_mode)) {
    refused = AccessDenied;  // as DOS refuses a directory opened as a file
  } else if (!S_ISREG(st.st_mode)) {
    refused = FileNotFound;             // a FIFO, a device or a socket holds no help file
  } else if (fd >= MemoryHandleBase) {  // cannot happen with any real descriptor limit
    refused = TooManyOpenFiles;
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {
    refused = DosCode(errno);
  }
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  file.Handle = fd;
  ++HostOpen;
  return 0;
}

uint16_t FileSeek(FileVar& file, uint32_t pos) {
  if (!file.IsOpen()) return GeneralFailure;
  if (IsMemoryHandle(file)) {
    MemorySlot* slot = SlotOf(file);
    if (!slot) return GeneralFailure;
    slot->Pos = pos;
    return 0;
  }
  if (::lseek(file.Handle, static_cast<off_t>(pos), SEEK_SET) < 0) return DosCode(errno);
  return 0;
}

// A short count means the end of the file came first.
uint16_t FileRead(FileVar& file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  if (!file.IsOpen()) return GeneralFailure;
  if (IsMemoryHandle(file)) {
    MemorySlot* slot = SlotOf(file);
    if (!slot) return GeneralFailure;
    return ReadMemory(*slot, buffer, count, got);
  }
  auto* out = static_cast<uint8_t*>(buffer);
  size_t total = 0;
  while (total < count) {
    ssize_t n = ::read(file.Handle, out + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosCode(errno);
    if (n == 0) break;
    total += static_cast<size_t>(n);
    got = static_cast<uint16_t>(total);
  }
  return 0;
}

uint16_t FileClose(FileVar& file) {
  if (!file.IsOpen()) return GeneralFailure;
  int handle = file.Handle;
  file.Handle = -1;
  if (handle >= MemoryHandleBase) {
    MemorySlot* slot = SlotOf(FileVar{handle});
    if (!slot) return GeneralFailure;
    slot->Used = false;
    return 0;
  }
  --HostOpen;
  return ::close(handle) == 0 ? 0 : DosCode(errno);
}

void UseMemoryFiles(bool on) { MemoryOn = on; }

void AddMemoryFile(std::string_view path, const uint8_t* bytes, size_t size, uint16_t openError,
                   uint16_t readError) {
  MemoryFiles.push_back(
      MemoryFile{std::string(path), std::vector<uint8_t>(bytes, bytes + size), openError, readError});
}

// Handles still open on the cleared files are forgotten; reads on them fail.
void ClearMemoryFiles() {
  MemoryFiles.clear();
  for (MemorySlot& slot : Slots) slot = MemorySlot{};
}

int OpenFileCount() {
  int n = HostOpen;
  for (const MemorySlot& slot : Slots) n += slot.Used ? 1 : 0;
  return n;
}

}  // namespace vel
