// The file layer: reads with short counts, DOS error codes from real files, the 79-character cut
// of the Dos convention, and the in-memory file system.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  uint16_t code = FileOpen(f, PStr(path));
  EXPECT_EQ(f.IsOpen(), code == 0) << path;
  if (f.IsOpen()) (void)FileClose(f);
  return code;
}

TEST_F(Files, SeekAndShortRead) {
  test::TempDir dir;
  std::string path = dir.Write("data.bin", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  FileVar f;
  ASSERT_EQ(FileOpen(f, PStr(path)), 0);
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

TEST_F(Files, ErrorCodes) {
  test::TempDir dir;
  std::string file = dir.Write("plain", {1});
  struct {
    std::string path;
    uint16_t code;
  } cases[] = {
      {dir.Path() + "/missing", FileNotFound},
      {dir.Path() + "/nodir/x", PathNotFound},  // a directory that is not there
      {file + "/x", PathNotFound},              // a file where a directory should be
      {dir.Path(), AccessDenied},               // a directory is not opened as a file
      {"", FileNotFound},
      {file, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenCode(c.path), c.code) << c.path;
}

TEST_F(Files, DosConventionCutsTo79) {
  test::TempDir dir;
  std::string name(79 - dir.Path().size() - 1, 'n');
  std::string path = dir.Write(name, {1});
  ASSERT_EQ(path.size(), 79u);
  SetPathConvention(PathStyle::Dos);
  EXPECT_EQ(OpenCode(path + "tail"), 0);
  SetPathConvention(PathStyle::Host);
  EXPECT_EQ(OpenCode(path + "tail"), FileNotFound);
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

TEST_F(Files, ReadOnlyFileIsAccessDenied) {
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  std::string locked = dir.Write("locked", {1});
  std::string writable = dir.Write("open", {1});
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(chmod(writable.c_str(), 0666), 0);
  int r = InChild([](const std::string& d) { return OpenCode(d + "/locked") * 10 + OpenCode(d + "/open"); },
                  dir.Path(), true);
  if (r == 125) GTEST_SKIP() << "cannot run as an unprivileged user here";
  EXPECT_EQ(r, AccessDenied * 10);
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
          uint16_t code = FileOpen(v, PStr(p));
          if (code != 0) return static_cast<int>(code);
        }
        return 0;
      },
      path, false);
  EXPECT_EQ(r, TooManyOpenFiles);
}

TEST_F(Files, MemoryFiles) {
  const uint8_t data[] = {'a', 'b', 'c', 'd'};
  AddMemoryFile("VEL.HLP", data, sizeof data);
  AddMemoryFile("RO.HLP", data, sizeof data, true);
  AddMemoryFile("BUSY.HLP", data, sizeof data, false, TooManyOpenFiles);
  AddMemoryFile("BAD.HLP", data, sizeof data, false, 0, GeneralFailure);
  test::TempDir dir;
  std::string real = dir.Write("VEL.HLP", {1});
  UseMemoryFiles(true);

  EXPECT_EQ(OpenCode(real), FileNotFound);  // the disk is not looked at
  EXPECT_EQ(OpenCode("RO.HLP"), AccessDenied);
  EXPECT_EQ(OpenCode("BUSY.HLP"), TooManyOpenFiles);
  EXPECT_EQ(OpenCode("vel.hlp"), FileNotFound);
  SetPathConvention(PathStyle::Dos);
  EXPECT_EQ(OpenCode("vel.hlp"), 0);  // DOS names ignore case
  SetPathConvention(PathStyle::Host);

  FileVar f;
  uint8_t buf[8] = {};
  uint16_t got = 0;
  ASSERT_EQ(FileOpen(f, PStr("VEL.HLP")), 0);
  ASSERT_EQ(FileSeek(f, 2), 0);
  ASSERT_EQ(FileRead(f, buf, 8, got), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(FileClose(f), 0);

  ASSERT_EQ(FileOpen(f, PStr("BAD.HLP")), 0);
  EXPECT_EQ(FileRead(f, buf, 1, got), GeneralFailure);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(FileClose(f), 0);

  // As many open at once as DOS allows, then too many.
  FileVar many[21];
  int opened = 0;
  uint16_t code = 0;
  for (FileVar& v : many) {
    code = FileOpen(v, PStr("VEL.HLP"));
    if (code != 0) break;
    ++opened;
  }
  EXPECT_EQ(opened, 20);
  EXPECT_EQ(code, TooManyOpenFiles);
  EXPECT_EQ(OpenFileCount(), open + 20);
  ClearMemoryFiles();  // forgets the handles as well
  EXPECT_EQ(OpenFileCount(), open);
}

}  // namespace
}  // namespace vel
