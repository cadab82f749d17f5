// The environment block in its DOS layout on the host, and a block set by a test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

  // Every string before the pair is NAME=value, and PATH holds the process's value.
  const char* path = std::getenv("PATH");
  bool sawPath = false;
  for (size_t at = 0; at < static_cast<size_t>(end);) {
    const char* s = reinterpret_cast<const char*>(block + at);
    EXPECT_NE(std::strchr(s, '='), nullptr) << s;
    if (path && std::strncmp(s, "PATH=", 5) == 0) sawPath = std::strcmp(s + 5, path) == 0;
    at += std::strlen(s) + 1;
  }
  EXPECT_EQ(sawPath, path != nullptr);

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
