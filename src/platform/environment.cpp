// The environment block in its DOS layout and the DOS version. On the host the block is built
// once from the process environment and /proc/self/exe; tests may put a block of their own.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace vel {

namespace {

// The host's block holds the whole environment: a PATH of any length is searched to its end.
std::vector<uint8_t> HostBlock;
bool HostBuilt = false;

std::vector<uint8_t> TestBlock;
uint16_t TestVersion = 0;
bool TestSet = false;

void Put(std::vector<uint8_t>& block, const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  block.insert(block.end(), p, p + count);
}

// With no strings at all the block still begins with two zero bytes, so the end of the strings
// can be found.
void BuildHostBlock() {
  char exe[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
  size_t exeLen = n > 0 ? static_cast<size_t>(n) : 0;
  HostBlock.clear();
  for (char** var = environ; var && *var; ++var) Put(HostBlock, *var, std::strlen(*var) + 1);
  if (HostBlock.empty()) HostBlock.push_back(0);
  const uint8_t tail[] = {0, 1, 0};  // the second zero, then one string follows: the program's path
  Put(HostBlock, tail, sizeof tail);
  Put(HostBlock, exe, exeLen);
  HostBlock.push_back(0);
  HostBuilt = true;
}

const std::vector<uint8_t>& Block() {
  if (TestSet) return TestBlock;
  if (!HostBuilt) BuildHostBlock();
  return HostBlock;
}

}  // namespace

const uint8_t* EnvBlock() { return Block().data(); }

size_t EnvBlockSize() { return Block().size(); }

uint16_t DosVersion() { return TestSet ? TestVersion : 0x0500; }

void SetEnvironment(const uint8_t* block, size_t size, uint16_t version) {
  if (!block) {
    TestSet = false;
    return;
  }
  TestBlock.assign(block, block + size);
  TestVersion = version;
  TestSet = true;
}

}  // namespace vel
