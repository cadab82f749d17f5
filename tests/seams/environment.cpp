// An environment block of the test's own, kept here so that the caller's may go at once.
#include <vector>

#include "tests/seams/seams.h"

namespace vel {

namespace {

std::vector<uint8_t> Block;

}  // namespace

void SetEnvironment(const uint8_t* block, size_t size, uint16_t version) {
  if (!block) {
    UseEnvironment(nullptr, 0, 0);
    return;
  }
  Block.reserve(1);  // an empty block still has a place, so it is not taken for none
  Block.assign(block, block + size);
  UseEnvironment(Block.data(), Block.size(), version);
}

}  // namespace vel
