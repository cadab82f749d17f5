// The environment block in its DOS layout and the DOS version. On the host the block is built
// once from the process environment and /proc/self/exe; tests may put a block of their own.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/platform.h"

extern char** environ;

namespace vel {

namespace {

// DOS keeps its environment under 32 KiB; the host's gets twice that, path and tail included.
constexpr size_t BlockRoom = 65536;

uint8_t HostBlock[BlockRoom];
size_t HostSize = 0;
bool HostBuilt = false;

uint8_t TestBlock[BlockRoom];
size_t TestSize = 0;
uint16_t TestVersion = 0;
bool TestSet = false;

// Strings that do not fit, with room kept for the tail, are left out. With no strings at all the
// block still begins with two zero bytes, so the end of the strings can be found.
void BuildHostBlock() {
  char exe[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
  size_t exeLen = n > 0 ? static_cast<size_t>(n) : 0;
  size_t tail = 1 + 2 + exeLen + 1;  // the second zero, the count, the path, its zero
  size_t at = 0;
  for (char** var = environ; var && *var; ++var) {
    size_t len = std::strlen(*var) + 1;
    if (at + len + tail > BlockRoom) continue;
    std::memcpy(HostBlock + at, *var, len);
    at += len;
  }
  if (at == 0) HostBlock[at++] = 0;
  HostBlock[at++] = 0;
  HostBlock[at++] = 1;  // one string follows: the program's path
  HostBlock[at++] = 0;
  std::memcpy(HostBlock + at, exe, exeLen);
  at += exeLen;
  HostBlock[at++] = 0;
  HostSize = at;
  HostBuilt = true;
}

}  // namespace

const uint8_t* EnvBlock() {
  if (TestSet) return TestBlock;
  if (!HostBuilt) BuildHostBlock();
  return HostBlock;
}

size_t EnvBlockSize() {
  if (TestSet) return TestSize;
  if (!HostBuilt) BuildHostBlock();
  return HostSize;
}

uint16_t DosVersion() { return TestSet ? TestVersion : 0x0500; }

// A block beyond 64 KiB is cut.
void SetEnvironment(const uint8_t* block, size_t size, uint16_t version) {
  if (!block) {
    TestSet = false;
    return;
  }
  TestSize = std::min(size, BlockRoom);
  std::memcpy(TestBlock, block, TestSize);
  TestVersion = version;
  TestSet = true;
}

}  // namespace vel
