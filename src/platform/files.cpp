// Files: POSIX files on the host behind the DOS calls, or another file system put in force (the
// tests' in-memory one). Host error numbers are turned into DOS codes here, so callers see only
// the small codes.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
  }
  // The descriptor stays without blocking: a regular file on a disk reads as ever, and one that
  // is a stream in disguise (/proc/kmsg) cannot hold a read (HostRead).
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

// How long a read waits for a file that has no bytes ready. A file on a disk always has them;
// one that makes a reader wait (a kernel's message stream, a trace pipe) is no help file.
constexpr std::chrono::milliseconds ReadWait{500};

// A short count means the end of the file came first. A read gives way: it fails when the file
// has given nothing for ReadWait, or at once when a signal interrupts the wait (the handlers
// that interrupt are those of the signals that end the program; the others restart).
uint16_t HostRead(FileVar& file, void* buffer, uint16_t count, uint16_t& got) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t total = 0;
  while (total < count) {
    pollfd p{file.Handle, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(ReadWait.count()));
    if (ready < 0) return errno == EINTR ? uint16_t{GeneralFailure} : DosCode(errno);
    if (ready == 0) return GeneralFailure;
    ssize_t n = ::read(file.Handle, out + total, count - total);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return GeneralFailure;
    if (n < 0) return DosCode(errno);
    if (n == 0) break;
    total += static_cast<size_t>(n);
    got = static_cast<uint16_t>(total);
  }
  return 0;
}

uint16_t HostClose(FileVar& file) { return ::close(file.Handle) == 0 ? 0 : DosCode(errno); }

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.Size = static_cast<uint64_t>(st.st_size);
  info.MTime = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  return info;
}

uint16_t HostStat(FileVar& file, FileInfo& info) {
  struct stat st;
  if (::fstat(file.Handle, &st) != 0) return DosCode(errno);
  info = InfoOf(st);
  return 0;
}

uint16_t HostPathStat(const char* name, FileInfo& info) {
  struct stat st;
  if (::stat(name, &st) != 0) return errno == ENOENT ? MissingCode(name) : DosCode(errno);
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? AccessDenied : FileNotFound;
  info = InfoOf(st);
  return 0;
}

uint16_t HostList(const char* dir, DirEntry entry, void* context) {
  DIR* d = ::opendir(dir);
  if (!d) return errno == ENOENT ? uint16_t{PathNotFound} : DosCode(errno);
  while (const struct dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") entry(name, context);
  }
  ::closedir(d);
  return 0;
}

constexpr FileSystem HostFiles = {HostOpen, HostSeek, HostRead, HostClose, HostStat, HostPathStat, HostList};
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

uint16_t FileStat(FileVar& file, FileInfo& info) {
  info = FileInfo();
  if (!file.IsOpen()) return GeneralFailure;
  return Current->Stat(file, info);
}

uint16_t PathStat(std::string_view path, FileInfo& info) {
  info = FileInfo();
  const std::string name = FsName(path);
  if (name.empty()) return FileNotFound;
  return Current->PathStat(name.c_str(), info);
}

uint16_t ListDirectory(std::string_view dir, DirEntry entry, void* context) {
  const std::string name = FsName(dir);
  return Current->List(name.empty() ? "." : name.c_str(), entry, context);
}

void UseFileSystem(const FileSystem* files) { Current = files != nullptr ? files : &HostFiles; }

int OpenFileCount() { return Open; }

}  // namespace vel
