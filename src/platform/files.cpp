// Files: POSIX files on the host behind the DOS calls, or another file system put in force (the
// tests' in-memory one). Host error numbers are turned into DOS codes here, so callers see only
// the small codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace vel {

namespace {

int Open = 0;  // files opened through FileOpen and not closed yet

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

uint16_t HostOpen(FileVar& file, const char* name) {
  // Without blocking, so that a FIFO with no writer cannot hold the open; what it is is known
  // only once it is open, and a file checked first could be another one by the time it opens.
  int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    refused = FileNotFound;  // a FIFO, a device or a socket holds no help file
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {
    refused = DosCode(errno);
  }
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  file.Handle = fd;
  return 0;
}

uint16_t HostSeek(FileVar& file, uint32_t pos) {
  if (::lseek(file.Handle, static_cast<off_t>(pos), SEEK_SET) < 0) return DosCode(errno);
  return 0;
}

// A short count means the end of the file came first.
uint16_t HostRead(FileVar& file, void* buffer, uint16_t count, uint16_t& got) {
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

uint16_t HostClose(FileVar& file) { return ::close(file.Handle) == 0 ? 0 : DosCode(errno); }

constexpr FileSystem HostFiles = {HostOpen, HostSeek, HostRead, HostClose};
const FileSystem* Current = &HostFiles;

}  // namespace

uint16_t FileOpen(FileVar& file, std::string_view path) {
  file.Handle = -1;
  const std::string name = FsName(path);
  const uint16_t code = Current->Open(file, name.c_str());
  if (code != 0) {
    file.Handle = -1;
    return code;
  }
  ++Open;
  return 0;
}

uint16_t FileSeek(FileVar& file, uint32_t pos) {
  if (!file.IsOpen()) return GeneralFailure;
  return Current->Seek(file, pos);
}

uint16_t FileRead(FileVar& file, void* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  if (!file.IsOpen()) return GeneralFailure;
  return Current->Read(file, buffer, count, got);
}

uint16_t FileClose(FileVar& file) {
  if (!file.IsOpen()) return GeneralFailure;
  const uint16_t code = Current->Close(file);
  file.Handle = -1;
  --Open;
  return code;
}

void UseFileSystem(const FileSystem* files) { Current = files != nullptr ? files : &HostFiles; }

int OpenFileCount() { return Open; }

}  // namespace vel
