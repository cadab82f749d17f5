// The environment block in its DOS layout and the DOS version. On the host the block is built
// once from the process environment and /proc/self/exe; another block can be put in its place.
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

// A block put in force in place of the host's; the caller keeps it.
const uint8_t* GivenBlock = nullptr;
size_t GivenSize = 0;
uint16_t GivenVersion = 0;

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

}  // namespace

const uint8_t* EnvBlock() {
  if (GivenBlock) return GivenBlock;
  if (!HostBuilt) BuildHostBlock();
  return HostBlock.data();
}

size_t EnvBlockSize() {
  if (GivenBlock) return GivenSize;
  if (!HostBuilt) BuildHostBlock();
  return HostBlock.size();
}

uint16_t DosVersion() { return GivenBlock ? GivenVersion : 0x0500; }

void UseEnvironment(const uint8_t* block, size_t size, uint16_t version) {
  GivenBlock = block;
  GivenSize = block ? size : 0;
  GivenVersion = version;
}

bool EnvValue(std::string_view name, std::string_view& value) {
  const auto* block = reinterpret_cast<const char*>(EnvBlock());
  const size_t size = EnvBlockSize();
  size_t at = 0;
  // The strings end with an empty one; each is NAME=value and a zero byte.
  while (at < size && block[at] != 0) {
    const void* zero = std::memchr(block + at, 0, size - at);
    const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - block) : size;
    const std::string_view var(block + at, end - at);
    if (var.size() > name.size() && var.starts_with(name) && var[name.size()] == '=') {
      value = var.substr(name.size() + 1);
      return true;
    }
    at = end + 1;
  }
  return false;
}

}  // namespace vel
