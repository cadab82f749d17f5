// Heap blocks over the C++ heap with accounting: each block carries a small header with its size,
// so a block given back with another size is noticed and counted. Requests never stop the program.
#include <cassert>
#include <cstdlib>
#include <new>

#include "platform/platform.h"

namespace vel {

namespace {

// Sits in front of every block; its size keeps the block aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
  uint32_t Magic;
  uint32_t Size;
};
constexpr uint32_t BlockMagic = 0x4B4C4256;  // "VBLK"

HeapStats Stats;
uint32_t FailCountdown = 0;

}  // namespace

bool AllocBytes(void*& block, uint16_t size) {
  block = nullptr;
  ++Stats.Requests;
  if (FailCountdown > 0 && --FailCountdown == 0) return false;
  void* raw = ::operator new(sizeof(BlockHeader) + size, std::nothrow);
  if (!raw) return false;
  auto* head = static_cast<BlockHeader*>(raw);
  head->Magic = BlockMagic;
  head->Size = size;
  ++Stats.Blocks;
  Stats.Bytes += size;
  block = head + 1;
  return true;
}

void FreeBytes(void*& block, uint16_t size) {
  if (!block) return;
  auto* head = static_cast<BlockHeader*>(block) - 1;
  assert(head->Magic == BlockMagic && "block not taken with AllocBytes");
  if (head->Size != size) ++Stats.WrongSizeFrees;
  --Stats.Blocks;
  Stats.Bytes -= head->Size;
  head->Magic = 0;
  ::operator delete(head);
  block = nullptr;
}

HeapStats GetHeapStats() { return Stats; }

void ResetHeapStats() {
  Stats.Requests = 0;
  Stats.WrongSizeFrees = 0;
}

void FailAllocAt(uint32_t n) { FailCountdown = n; }

}  // namespace vel
