// The file layer: reads with short counts, DOS error codes from real files, the 79-character cut
// of the Dos convention, and the tests' in-memory file system in its place.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/support/support.h"

namespace vel {
namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetPlatform();
    open = OpenFileCount();
  }
  void TearDown() override { EXPECT_EQ(OpenFileCount(), open); }
  int open = 0;
};

uint16_t OpenCode(const std::string& path) {
  FileVar f;
  uint16_t code = FileOpen(f, path);
  EXPECT_EQ(f.IsOpen(), code == 0) << path;
  if (f.IsOpen()) (void)FileClose(f);
  return code;
}

TEST_F(Files, SeekAndShortRead) {
  test::TempDir dir;
  std::string path = dir.Write("data.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  FileVar f;
  ASSERT_EQ(FileOpen(f, path), 0);
  EXPECT_EQ(OpenFileCount(), open + 1);
  uint8_t buf[16] = {};
  uint16_t got = 99;
  ASSERT_EQ(FileSeek(f, 4), 0);
  ASSERT_EQ(FileRead(f, buf, 16, got), 0);
  EXPECT_EQ(got, 6);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[5], 9);
  ASSERT_EQ(FileSeek(f, 1000), 0);
  ASSERT_EQ(FileRead(f, buf, 16, got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NE(FileRead(f, buf, 1, got), 0);
  EXPECT_EQ(got, 0);
}

// A Unix socket bound at `path`; the descriptor, or -1.
int BoundSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(Files, ErrorCodes) {
  test::TempDir dir;
  std::string file = dir.Write("plain", {1});
  std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string sock = dir.Path() + "/sock";
  int sockFd = BoundSocket(sock);
  ASSERT_GE(sockFd, 0);
  std::string device = dir.Path() + "/null";
  ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
  struct {
    std::string path;
    uint16_t code;
  } cases[] = {
      {dir.Path() + "/missing", FileNotFound},
      {dir.Path() + "/nodir/x", PathNotFound},  // a directory that is not there
      {file + "/x", PathNotFound},              // a file where a directory should be
      {dir.Path(), AccessDenied},               // a directory is not opened as a file
      {"", FileNotFound},
      {fifo, FileNotFound},  // opened without waiting for a writer, then passed over
      {sock, FileNotFound},
      {device, FileNotFound},
      {"/dev/zero", FileNotFound},
      {file, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenCode(c.path), c.code) << c.path;
  close(sockFd);
}

TEST_F(Files, DosConventionCutsTo79) {
  test::TempDir dir;
  std::string name(79 - dir.Path().size() - 1, 'n');
  std::string path = dir.Write(name, {1});
  ASSERT_EQ(path.size(), 79u);
  // 79 characters reach the file system whole, an 80th is cut.
  SetPathConvention(PathStyle::Dos);
  EXPECT_EQ(OpenCode(path), 0);
  EXPECT_EQ(OpenCode(path + "x"), 0);
  EXPECT_EQ(OpenCode(path.substr(0, 78) + "x"), FileNotFound);
  SetPathConvention(PathStyle::Host);
  EXPECT_EQ(OpenCode(path + "x"), FileNotFound);
  EXPECT_EQ(OpenCode(path), 0);
}

// Runs `body` in a child process, as an unprivileged user when asked; its exit status is the
// result. 125 means the user could not be changed.
int InChild(int (*body)(const std::string&), const std::string& arg, bool unprivileged) {
  pid_t pid = fork();
  if (pid == 0) {
    bool drop = unprivileged && geteuid() == 0;
    if (drop && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    _exit(body(arg));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file the user may read but not write, as a help file installed by another user is, opens.
TEST_F(Files, ReadOnlyFileOpensForReading) {
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  std::string locked = dir.Write("locked", {7});
  std::string secret = dir.Write("secret", {1});
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0000), 0);
  int r = InChild(
      [](const std::string& d) {
        FileVar f;
        uint8_t byte = 0;
        uint16_t got = 0;
        if (FileOpen(f, d + "/locked") != 0 || FileRead(f, &byte, 1, got) != 0) return 1;
        (void)FileClose(f);
        return byte == 7 && got == 1 ? OpenCode(d + "/secret") : 2;
      },
      dir.Path(), true);
  if (r == 125) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(r, AccessDenied);  // the locked file opened and read; the unreadable one is refused
}

TEST_F(Files, TooManyOpenFiles) {
  test::TempDir dir;
  std::string path = dir.Write("f", {1});
  int r = InChild(
      [](const std::string& p) {
        rlimit lim{16, 16};
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return 126;
        FileVar f[32];
        for (FileVar& v : f) {
          uint16_t code = FileOpen(v, p);
          if (code != 0) return static_cast<int>(code);
        }
        return 0;
      },
      path, false);
  EXPECT_EQ(r, TooManyOpenFiles);
}

// Answers a read that is waiting on `fd` once the test is done with it, or after ten seconds:
// a read that does not give way then gets bytes, and its test fails instead of hanging.
class LateAnswer {
 public:
  LateAnswer(int fd, bool closeAfter)
      : Writer([this, fd, closeAfter] {
          std::unique_lock<std::mutex> lock(Mutex);
          Wake.wait_for(lock, std::chrono::seconds(10), [this] { return Done; });
          [[maybe_unused]] ssize_t n = write(fd, "late\n", 5);
          if (closeAfter) close(fd);
        }) {}
  ~LateAnswer() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Done = true;
    }
    Wake.notify_one();
    Writer.join();
  }

 private:
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Done = false;
  std::thread Writer;
};

// Where the kernel's tracing file system is mounted, empty when nowhere.
std::string TracingDir() {
  std::ifstream mounts("/proc/self/mounts");
  std::string device, dir, type, rest;
  while (mounts >> device >> dir >> type && std::getline(mounts, rest))
    if (type == "tracefs") return dir;
  return "";
}

// A file that makes its reader wait (a stream in the guise of a file) fails the read instead
// of holding it: a pipe in the place of an open file's descriptor, and, where the kernel's
// tracing is mounted and ours, a trace pipe, which is a regular file.
TEST_F(Files, AFileThatMakesTheReaderWaitFailsTheRead) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    FileVar f;
    f.Handle = fds[0];
    LateAnswer late(fds[1], true);
    uint8_t buf[28];
    uint16_t got = 99;
    EXPECT_EQ(FileRead(f, buf, sizeof buf, got), GeneralFailure);
    EXPECT_EQ(got, 0);
  }
  close(fds[0]);

  const std::string instance = TracingDir() + "/instances/vel-files-test-" + std::to_string(getpid());
  if (mkdir(instance.c_str(), 0700) != 0) GTEST_SKIP() << "no tracing instance of our own: " << strerror(errno);
  {
    FileVar f;
    ASSERT_EQ(FileOpen(f, instance + "/trace_pipe"), 0);  // a regular file, as far as stat tells
    const int marker = ::open((instance + "/trace_marker").c_str(), O_WRONLY | O_CLOEXEC);
    {
      LateAnswer late(marker, false);
      uint8_t buf[28];
      uint16_t got = 99;
      EXPECT_EQ(FileRead(f, buf, sizeof buf, got), GeneralFailure);
      EXPECT_EQ(got, 0);
    }
    if (marker >= 0) close(marker);
    (void)FileClose(f);
  }
  rmdir(instance.c_str());
}

TEST_F(Files, MemoryFiles) {
  const uint8_t data[] = {'a', 'b', 'c', 'd'};
  AddMemoryFile("VEL.HLP", data, sizeof data);
  AddMemoryFile("BUSY.HLP", data, sizeof data, TooManyOpenFiles);
  AddMemoryFile("BAD.HLP", data, sizeof data, 0, GeneralFailure);
  test::TempDir dir;
  std::string real = dir.Write("VEL.HLP", {1});
  UseMemoryFiles(true);

  EXPECT_EQ(OpenCode(real), FileNotFound);  // the disk is not looked at
  EXPECT_EQ(OpenCode("BUSY.HLP"), TooManyOpenFiles);
  EXPECT_EQ(OpenCode("vel.hlp"), FileNotFound);
  SetPathConvention(PathStyle::Dos);
  EXPECT_EQ(OpenCode("vel.hlp"), 0);  // DOS names ignore case
  SetPathConvention(PathStyle::Host);

  FileVar f;
  uint8_t buf[8] = {};
  uint16_t got = 0;
  ASSERT_EQ(FileOpen(f, "VEL.HLP"), 0);
  ASSERT_EQ(FileSeek(f, 2), 0);
  ASSERT_EQ(FileRead(f, buf, 8, got), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(FileClose(f), 0);

  ASSERT_EQ(FileOpen(f, "BAD.HLP"), 0);
  EXPECT_EQ(FileRead(f, buf, 1, got), GeneralFailure);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(FileClose(f), 0);

  // As many open at once as DOS allows, then too many.
  FileVar many[21];
  int opened = 0;
  uint16_t code = 0;
  for (FileVar& v : many) {
    code = FileOpen(v, "VEL.HLP");
    if (code != 0) break;
    ++opened;
  }
  EXPECT_EQ(opened, 20);
  EXPECT_EQ(code, TooManyOpenFiles);
  EXPECT_EQ(OpenFileCount(), open + 20);
  ClearMemoryFiles();  // the files are gone: reads on them fail, closing them still works
  EXPECT_EQ(FileRead(many[0], buf, 1, got), GeneralFailure);
  for (int i = 0; i < opened; ++i) EXPECT_EQ(FileClose(many[i]), 0);
  EXPECT_EQ(OpenFileCount(), open);
  EXPECT_EQ(FileOpen(f, "VEL.HLP"), FileNotFound);
}

}  // namespace
}  // namespace vel
