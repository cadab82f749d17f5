// The environment block in its DOS layout on the host, and a block set by a test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

#include "tests/support/support.h"

namespace vel {
namespace {

TEST(Environment, HostBlockLayout) {
  test::ResetPlatform();
  const uint8_t* block = EnvBlock();
  size_t size = EnvBlockSize();
  const uint8_t pair[] = {0, 0};
  int32_t end = FindBytes(block, size, pair, 2);
  ASSERT_GE(end, 0);

  // The strings before the pair are the process's environment, every one of them, in order.
  char** var = environ;
  for (size_t at = 0; at < static_cast<size_t>(end); ++var) {
    const char* s = reinterpret_cast<const char*>(block + at);
    ASSERT_NE(*var, nullptr) << s;
    EXPECT_STREQ(s, *var);
    at += std::strlen(s) + 1;
  }
  EXPECT_TRUE(end == 0 || *var == nullptr) << "left out: " << std::string(*var).substr(0, 40);

  char exe[PATH_MAX + 1] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, PATH_MAX), 0);
  size_t tail = static_cast<size_t>(end) + 2;
  ASSERT_LT(tail + 2, size);
  EXPECT_EQ(block[tail] | block[tail + 1] << 8, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(block + tail + 2), exe);
  EXPECT_EQ(size, tail + 2 + std::strlen(exe) + 1);
  EXPECT_EQ(block[size - 1], 0);
  EXPECT_GE(DosVersion(), 0x0300);
}

// An environment larger than DOS ever held is taken whole: the layout test again, in a fresh
// process whose environment holds a PATH of 100 KB.
TEST(Environment, HostBlockHoldsALargeEnvironment) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string path(100000, 'p');
    setenv("PATH", (path + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str(), 1);
    setenv("AFTER_PATH", "still here", 1);
    execl("/proc/self/exe", "env-test", "--gtest_filter=Environment.HostBlockLayout",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Environment, TestBlockReplacesHost) {
  test::ResetPlatform();
  size_t hostSize = EnvBlockSize();
  const uint8_t mine[] = "PATH=C:\\DOS\0\0\1\0C:\\VIEW.EXE";
  SetEnvironment(mine, sizeof mine, 0x0210);
  EXPECT_EQ(DosVersion(), 0x0210);
  EXPECT_EQ(EnvBlockSize(), sizeof mine);
  EXPECT_EQ(std::memcmp(EnvBlock(), mine, sizeof mine), 0);
  test::ResetPlatform();
  EXPECT_EQ(DosVersion(), 0x0500);
  EXPECT_EQ(EnvBlockSize(), hostSize);
}

}  // namespace
}  // namespace vel
