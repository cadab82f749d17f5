// Console output: at the cursor in CurrentColor, wrapping and scrolling inside TextArea.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vel {
namespace {

using test::ScreenAttrs;
using test::ScreenText;

// Checks console output on a screen of dots, where a write outside the small text area would
// replace a dot. Each test starts from the same area and colour, writes text, then reads back
// cells and cursor, or the transcript. Screen positions count row first, then column.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetPlatform();
    test::FillScreen(std::vector<std::string>(25, std::string(80, '.')));
    SetTextArea(Rect{11, 3, 15, 5});  // 5 columns, 3 rows
    SetCurrentColor(0x1E);
    // Must follow the fill: it blanks the area's cells and leaves the dots around them as a
    // border.
    ClearTextArea();
  }
};

TEST_F(Console, WrapsAndEndsLinesInsideArea) {
  ConsoleWrite("abcdefgh");
  EXPECT_EQ(ScreenText(3, 10, 7), ".abcde.");
  EXPECT_EQ(ScreenText(4, 10, 7), ".fgh  .");
  EXPECT_EQ(CursorCol(), 14);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(ScreenAttrs(4, 11, 1), std::vector<uint8_t>{0x1E});
  ConsoleWriteLine("i");
  // The carriage return goes back to column 11 without erasing, so l replaces j and k stays.
  ConsoleWrite("jk\rl");
  EXPECT_EQ(ScreenText(4, 11, 5), "fghi ");
  EXPECT_EQ(ScreenText(5, 11, 5), "lk   ");
  EXPECT_EQ(CursorCol(), 12);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(Console, ScrollsOnlyTheArea) {
  ConsoleWriteLine("one");
  ConsoleWriteLine("two");
  // Ending this line on row 5, the last, scrolls "one" away.
  ConsoleWriteLine("six");
  ConsoleWrite("four");
  EXPECT_EQ(ScreenText(2, 11, 5), ".....");
  EXPECT_EQ(ScreenText(3, 10, 7), ".two  .");
  EXPECT_EQ(ScreenText(4, 10, 7), ".six  .");
  EXPECT_EQ(ScreenText(5, 10, 7), ".four .");
  EXPECT_EQ(ScreenText(6, 11, 5), ".....");
  EXPECT_EQ(ScreenAttrs(5, 15, 1), std::vector<uint8_t>{0x1E});  // the new line is blank in CurrentColor
  EXPECT_EQ(CursorCol(), 15);
  EXPECT_EQ(CursorRow(), 5);
}

TEST_F(Console, TranscriptIsBoundedAndRestarts) {
  ConsoleWriteLine("Help file VEL.HLP not found.");
  EXPECT_EQ(ConsoleTranscript(), "Help file VEL.HLP not found.\r\n");
  // With the 30 characters already there this passes 4096; the oldest text is kept.
  ConsoleWrite(std::string(5000, 'x'));
  EXPECT_EQ(ConsoleTranscript().size(), 4096u);
  EXPECT_EQ(ConsoleTranscript().substr(0, 9), "Help file");
  InitScreen(80, 25);
  EXPECT_EQ(ConsoleTranscript(), "");
}

}  // namespace
}  // namespace vel
