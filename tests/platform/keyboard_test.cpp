// The key source: a script read in order, Esc once it runs out, and a failure when a loop keeps
// reading long after.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vel {
namespace {

using namespace vel::test;

TEST(Keyboard, ScriptThenEsc) {
  ResetPlatform();
  ScriptKeys({KeyDown, Ch('a'), KeyEnter});
  EXPECT_EQ(KeysLeft(), 3u);
  EXPECT_EQ(WaitKeyCode(), KeyDown);
  EXPECT_EQ(WaitKeyCode(), 'a');
  EXPECT_EQ(KeysLeft(), 1u);
  EXPECT_EQ(WaitKeyCode(), KeyEnter);
  EXPECT_EQ(WaitKeyCode(), KeyEsc);
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_EQ(KeysRead(), 4u);
}

TEST(Keyboard, EndlessReadingFailsOnce) {
  ResetPlatform();
  ScriptKeys({});
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(WaitKeyCode(), KeyEsc);
  EXPECT_NONFATAL_FAILURE(
      {
        for (int i = 0; i < 50; ++i) (void)WaitKeyCode();
      },
      "key script ran out");
  EXPECT_EQ(WaitKeyCode(), KeyEsc);
  ScriptKeys({KeyF1});  // a new script starts the count again
  EXPECT_EQ(WaitKeyCode(), KeyF1);
  EXPECT_EQ(KeysRead(), 1u);
}

}  // namespace
}  // namespace vel
