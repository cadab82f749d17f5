// Every file velc writes (a help file, a decompiled source, the files of an import) goes through
// WriteOutput: the bytes go to a new file that velc creates, under a name of its own, in the
// output's folder, and that file is renamed over the output once it is whole. The output's own
// path is never opened: a link planted there is replaced, not followed, and a FIFO or a device
// there is refused, not waited on. A terminating signal removes the new file before velc ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

// The new files being written, for the signal handler. A slot is Creating from just before its
// file may exist until the file is renamed or removed; the handler removes those files.
enum SlotState : int { Free, Claimed, Creating };
struct TempSlot {
  std::atomic<int> State{Free};
  int Dir = -1;
  char Name[24] = {};
};
constexpr size_t MaxTemps = 64;
TempSlot Temps[MaxTemps];

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::mutex HandlersLock;
size_t Writers = 0;
struct sigaction Before[sizeof EndSignals / sizeof EndSignals[0]];

void RemoveTempsAndEnd(int sig) {
  const int saved = errno;
  for (TempSlot& t : Temps)
    if (t.State.load() == Creating) ::unlinkat(t.Dir, t.Name, 0);
  // The signal is blocked while its handler runs: it ends the process once this returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  errno = saved;
}

// The handler is in place while any output is being written; a signal the caller ignores (as
// nohup ignores SIGHUP) stays ignored.
void TakeSignals() {
  std::lock_guard<std::mutex> lock(HandlersLock);
  if (Writers++ > 0) return;
  for (size_t i = 0; i < std::size(EndSignals); ++i) {
    struct sigaction now = {};
    ::sigaction(EndSignals[i], nullptr, &Before[i]);
    if (Before[i].sa_handler == SIG_IGN) continue;
    now.sa_handler = RemoveTempsAndEnd;
    sigemptyset(&now.sa_mask);
    ::sigaction(EndSignals[i], &now, nullptr);
  }
}

void GiveSignals() {
  std::lock_guard<std::mutex> lock(HandlersLock);
  if (--Writers > 0) return;
  for (size_t i = 0; i < std::size(EndSignals); ++i) ::sigaction(EndSignals[i], &Before[i], nullptr);
}

// ".velc-" and ten random letters and digits.
void TempName(char (&name)[24]) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t random[10] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // No entropy to be had: a name from the process and a count, which O_EXCL keeps safe all the same.
    static std::atomic<uint64_t> count{0};
    uint64_t seed = (static_cast<uint64_t>(::getpid()) << 32) ^ count++;
    for (uint8_t& r : random) r = static_cast<uint8_t>((seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 56);
  }
  std::memcpy(name, ".velc-", 6);
  for (size_t i = 0; i < sizeof random; ++i) name[6 + i] = Letters[random[i] % (sizeof Letters - 1)];
  name[6 + sizeof random] = '\0';
}

// A slot of the table, or null when every one is taken (64 outputs written at once).
TempSlot* ClaimSlot() {
  for (TempSlot& t : Temps) {
    int free = Free;
    if (t.State.compare_exchange_strong(free, Claimed)) return &t;
  }
  return nullptr;
}

// The folder's descriptor and the name in it. An output named with a trailing slash names a folder.
bool SplitOutput(const std::string& path, int& dir, std::string& base, std::string& why) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (path.empty()) {
    why = std::strerror(ENOENT);
    return false;
  }
  if (base.empty() || base == "." || base == "..") {
    why = std::strerror(EISDIR);
    return false;
  }
  dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) why = std::strerror(errno);
  return dir >= 0;
}

// What is at the output now: nothing, a regular file (its permissions are kept), or a link to
// one or to nothing (the link is replaced). Anything else is refused.
bool OutputReplaceable(int dir, const std::string& base, mode_t& mode, bool& keepMode, std::string& why) {
  struct stat st = {};
  keepMode = false;
  if (::fstatat(dir, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    why = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    mode = st.st_mode & 0777;
    keepMode = true;
    return true;
  }
  if (S_ISLNK(st.st_mode) && (::fstatat(dir, base.c_str(), &st, 0) != 0 || S_ISREG(st.st_mode))) return true;
  why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
  return false;
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t size, std::string& why) {
  for (size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      why = std::strerror(put < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

bool WriteOutputFrom(const std::string& path, const std::function<bool(int fd, std::string& why)>& fill,
                     std::string& why) {
  int dir = -1;
  std::string base;
  mode_t mode = 0;
  bool keepMode = false;
  if (!SplitOutput(path, dir, base, why)) return false;
  if (!OutputReplaceable(dir, base, mode, keepMode, why)) {
    ::close(dir);
    return false;
  }
  TempSlot* slot = ClaimSlot();
  if (!slot) {
    why = "too many outputs written at once";
    ::close(dir);
    return false;
  }
  TakeSignals();
  slot->Dir = dir;
  int fd = -1;
  // A name taken by chance is drawn again; O_EXCL makes sure no file there is ever written.
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    TempName(slot->Name);
    slot->State.store(Creating);
    fd = ::openat(dir, slot->Name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) slot->State.store(Claimed);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool ok = fd >= 0;
  if (!ok) why = std::strerror(errno);
  if (ok && keepMode && ::fchmod(fd, mode) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (ok) ok = fill(fd, why);
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    why = std::strerror(errno);
    ok = false;
  }
  if (ok && ::renameat(dir, slot->Name, dir, base.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok && fd >= 0) ::unlinkat(dir, slot->Name, 0);
  slot->State.store(Claimed);
  GiveSignals();
  slot->Dir = -1;
  slot->State.store(Free);
  ::close(dir);
  return ok;
}

bool WriteOutput(const std::string& path, const char* data, size_t size, std::string& why) {
  return WriteOutputFrom(
      path, [&](int fd, std::string& failed) { return WriteAll(fd, data, size, failed); }, why);
}

}  // namespace vel::velc
