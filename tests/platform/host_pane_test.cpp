// The line tmux writes to describe a pane, read into its record: every field in its place,
// and what a short or damaged line leaves.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"

namespace vel {
namespace {

TEST(PaneDescription, EachFieldInItsPlaceAndUsualValuesForTheRest) {
  struct Case {
    const char* line;
    long x, y;
    bool shown, wrap, insert, origin, keypad, alt;
    long width, height;
    const char* tty;
  } cases[] = {
      {"3 7 0 0 1 1 1 1 132 43 /dev/pts/4", 3, 7, false, false, true, true, true, true, 132, 43, "/dev/pts/4"},
      {"3 7 1 1 0 0 0 0 80 25 /dev/pts/4", 3, 7, true, true, false, false, false, false, 80, 25, "/dev/pts/4"},
      // An older tmux without some formats leaves them empty: the usual modes, no size, no tty.
      {"3 7", 3, 7, true, true, false, false, false, false, 0, 0, ""},
      {"3 7 0 x 1", 3, 7, false, true, true, false, false, false, 0, 0, ""},
      {"3 7 1 1 0 0 0 0 80 2x", 3, 7, true, true, false, false, false, false, 80, 0, ""},
      {"-1 99999999999999 1 1 0 0 0 0 80 25 /dev/pts/1", -1, 1L << 40, true, true, false, false, false, false,
       80, 25, "/dev/pts/1"},
  };
  for (const Case& c : cases) {
    PaneDescription d;
    ASSERT_TRUE(ParsePaneDescription(c.line, d)) << c.line;
    EXPECT_EQ(d.CursorX, c.x) << c.line;
    EXPECT_EQ(d.CursorY, c.y) << c.line;
    EXPECT_EQ(d.CursorShown, c.shown) << c.line;
    EXPECT_EQ(d.Wrap, c.wrap) << c.line;
    EXPECT_EQ(d.Insert, c.insert) << c.line;
    EXPECT_EQ(d.Origin, c.origin) << c.line;
    EXPECT_EQ(d.Keypad, c.keypad) << c.line;
    EXPECT_EQ(d.AltScreen, c.alt) << c.line;
    EXPECT_EQ(d.Width, c.width) << c.line;
    EXPECT_EQ(d.Height, c.height) << c.line;
    EXPECT_EQ(std::string(d.Tty), c.tty) << c.line;
  }
  // Without the cursor the line is not tmux's answer.
  for (const char* line : {"3", "x 7 1 1 0 0 0 0 80 25 /dev/pts/4", "", "  "}) {
    PaneDescription d;
    EXPECT_FALSE(ParsePaneDescription(line, d)) << line;
  }
}

}  // namespace
}  // namespace vel
