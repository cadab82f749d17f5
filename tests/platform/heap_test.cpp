// Heap accounting: live blocks and bytes, failing a chosen request, wrong-size frees.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vel {
namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetPlatform();
    start = GetHeapStats();
  }
  HeapStats start;
};

TEST_F(Heap, CountsBlocksAndWrongSizes) {
  uint8_t* a = nullptr;
  char* b = nullptr;
  ASSERT_TRUE(AllocBlock(a, 100));
  ASSERT_TRUE(AllocBlock(b, 65535));
  a[99] = 1;
  b[65534] = 2;  // the whole block is usable
  HeapStats held = GetHeapStats();
  EXPECT_EQ(held.Blocks, start.Blocks + 2);
  EXPECT_EQ(held.Bytes, start.Bytes + 100 + 65535);
  EXPECT_EQ(held.Requests, 2u);

  FreeBlock(a, 100);
  EXPECT_EQ(a, nullptr);
  FreeBlock(b, 20);  // given back with the wrong size: still released, and counted
  EXPECT_EQ(b, nullptr);
  HeapStats after = GetHeapStats();
  EXPECT_EQ(after.Blocks, start.Blocks);
  EXPECT_EQ(after.Bytes, start.Bytes);
  EXPECT_EQ(after.WrongSizeFrees, 1u);

  FreeBlock(a, 100);  // an empty pointer is left alone
  EXPECT_EQ(GetHeapStats().Blocks, start.Blocks);
  ResetHeapStats();
  EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
  EXPECT_EQ(GetHeapStats().Requests, 0u);
}

TEST_F(Heap, FailsTheChosenRequestOnly) {
  void* p[4] = {};
  FailAllocAt(3);
  bool ok[4];
  for (int i = 0; i < 4; ++i) ok[i] = AllocBytes(p[i], 8);
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  EXPECT_FALSE(ok[2]);
  EXPECT_EQ(p[2], nullptr);
  EXPECT_TRUE(ok[3]);
  EXPECT_EQ(GetHeapStats().Blocks, start.Blocks + 3);
  for (void*& q : p) FreeBytes(q, 8);
  EXPECT_EQ(GetHeapStats().Blocks, start.Blocks);
  EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
}

TEST_F(Heap, EmptyBlocksAreDistinct) {
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_TRUE(AllocBytes(a, 0));
  ASSERT_TRUE(AllocBytes(b, 0));
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  FreeBytes(a, 0);
  FreeBytes(b, 0);
  EXPECT_EQ(GetHeapStats().Blocks, start.Blocks);
}

}  // namespace
}  // namespace vel
