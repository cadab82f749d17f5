// The in-memory screen: clipping, area-relative writes, saved rectangles, colour adaptation,
// frames and the cursor.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vel {
namespace {

using test::ScreenAttrs;
using test::ScreenLine;
using test::ScreenText;
using test::SnapshotScreen;

class Screen : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetPlatform(); }
};

TEST_F(Screen, WritesStayOnTheScreen) {
  test::ResetPlatform(10, 3);
  PutText("ABCD", 1, 9, 0x1E);
  EXPECT_EQ(ScreenLine(1), "        AB");
  EXPECT_EQ(ScreenLine(2), "          ");  // nothing ran over into the next row
  EXPECT_EQ(ScreenAttrs(1, 8, 3), (std::vector<uint8_t>{0x07, 0x1E, 0x1E}));
  PutText("XY", 2, 0, 0x07);  // column 0 lies left of the screen
  EXPECT_EQ(ScreenText(2, 1, 2), "Y ");

  auto before = SnapshotScreen();
  PutText("Z", 4, 1, 0x07);
  PutText("Z", 0, 1, 0x07);
  PutText("Z", 1, 11, 0x07);
  PaintColor(4, 1, 5, 0x70);
  PaintColor(3, 11, 5, 0x70);
  PutTextInArea("Z", 4, 1, 0x07);
  EXPECT_EQ(SnapshotScreen(), before);
  EXPECT_EQ(CellChar(4, 1), 0);
  EXPECT_EQ(CellAttr(1, 11), 0);
  EXPECT_EQ(GetScreenText(1, 9, 200).View(), "AB");  // reads stop at the row's end
  EXPECT_EQ(GetScreenText(4, 1, 5).Len(), 0);
}

TEST_F(Screen, AreaRelativeWritesAndClear) {
  test::FillScreen(std::vector<std::string>(25, std::string(80, '.')));
  SetTextArea(Rect{11, 3, 20, 5});
  SetCurrentColor(0x1E);
  ClearTextArea();
  EXPECT_EQ(CursorCol(), 11);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(ScreenText(3, 10, 12), std::string(".").append(10, ' ').append("."));
  EXPECT_EQ(ScreenText(2, 11, 10), std::string(10, '.'));
  EXPECT_EQ(ScreenText(6, 11, 10), std::string(10, '.'));
  EXPECT_EQ(ScreenAttrs(5, 20, 2), (std::vector<uint8_t>{0x1E, 0x07}));

  SetVideoMode(7);
  PutTextInArea("ok", 1, 1, 0x1E);  // adapted: 1Eh shows as 0Fh on a monochrome screen
  EXPECT_EQ(ScreenText(3, 11, 2), "ok");
  EXPECT_EQ(ScreenAttrs(3, 11, 1), std::vector<uint8_t>{0x0F});
  PutTextInArea("m", 4, 10, 0x70);  // one row below the area: written, not clipped to it
  EXPECT_EQ(ScreenText(6, 20, 1), "m");

  MoveCursorInArea(3, 2);
  EXPECT_EQ(CursorCol(), 13);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(Screen, SaveAndRestoreRect) {
  for (uint8_t row = 1; row <= 25; ++row) {
    PutText(std::string(80, static_cast<char>('A' + row)), row, 1, static_cast<uint8_t>(row));
  }
  auto before = SnapshotScreen();
  Rect r{5, 2, 8, 4};
  std::vector<uint8_t> saved(4 * 2 * 3);
  SaveRect(r, saved.data());
  EXPECT_EQ(saved[0], 'C');
  EXPECT_EQ(saved[1], 2);
  EXPECT_EQ(saved[8], 'D');  // the second row starts right after the first, width x 2 bytes in
  EXPECT_EQ(saved[9], 3);
  SetTextArea(r);
  SetCurrentColor(0x70);
  ClearTextArea();
  EXPECT_NE(SnapshotScreen(), before);
  RestoreRect(r, saved.data());
  EXPECT_EQ(SnapshotScreen(), before);

  // A rectangle reaching past the corner: the off-screen part is neither read nor written.
  Rect edge{79, 24, 82, 27};
  std::vector<uint8_t> buf(4 * 2 * 4, 0xEE);
  SaveRect(edge, buf.data());
  EXPECT_EQ(buf[0], 'Y');
  EXPECT_EQ(buf[4], 0);  // column 81
  std::vector<uint8_t> junk(buf.size(), 'j');
  RestoreRect(edge, junk.data());
  EXPECT_EQ(ScreenText(24, 78, 3), "Yjj");
  EXPECT_EQ(ScreenText(25, 79, 2), "jj");
  RestoreRect(edge, buf.data());
  EXPECT_EQ(SnapshotScreen(), before);
}

// Bit 0 of a cell's mark: written since InitScreen.
std::string Marks(uint8_t row, uint8_t col, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (WrittenCells()[(row - 1) * ScreenCols() + col - 1 + i] & 1) ? 'w' : '.';
  return out;
}

// Cells filled straight (as a captured screen is) are unwritten; a window's cells come back with
// the marks they had, under nested windows too; a scroll moves cells, which makes them written.
TEST_F(Screen, WrittenMarksComeBackWithTheCellsTheyWereSavedWith) {
  test::ResetPlatform(10, 4);
  ScreenCells()[0] = 'x';
  EXPECT_EQ(Marks(1, 1, 10), "..........");
  PutText("ab", 1, 3, 0x1E);
  PaintColor(2, 1, 1, 0x70);
  EXPECT_EQ(Marks(1, 1, 10), "..ww......");
  EXPECT_EQ(Marks(2, 1, 2), "w.");

  const Rect outer{2, 1, 6, 2}, inner{4, 1, 8, 1};
  std::vector<uint8_t> a(5 * 2 * 2), b(5 * 2);
  SaveRect(outer, a.data());
  SetTextArea(outer);
  ClearTextArea();
  SaveRect(inner, b.data());
  PutText("     ", 1, 4, 0x07);
  EXPECT_EQ(Marks(1, 1, 10), ".wwwwwww..");
  RestoreRect(inner, b.data());
  EXPECT_EQ(Marks(1, 1, 10), ".wwwww....");
  RestoreRect(outer, a.data());
  EXPECT_EQ(Marks(1, 1, 10), "..ww......");
  EXPECT_EQ(Marks(2, 1, 10), "w.........");

  SetTextArea(Rect{1, 3, 10, 4});
  ScrollTextAreaUp();
  EXPECT_EQ(Marks(3, 1, 10), "wwwwwwwwww");
  EXPECT_EQ(Marks(4, 1, 10), "wwwwwwwwww");
  EXPECT_EQ(Marks(2, 1, 10), "w.........");
  InitScreen(10, 4);
  EXPECT_EQ(Marks(1, 1, 10), "..........");
}

TEST_F(Screen, AdaptColor) {
  struct {
    uint8_t mode, color, shown;
  } cases[] = {
      {3, 0x1E, 0x1E}, {2, 0x1E, 0x1F}, {7, 0x1E, 0x0F},  // yellow on blue
      {3, 0x70, 0x70}, {2, 0x70, 0x70}, {7, 0x70, 0x70},  // black on grey
      {3, 0x4E, 0x4E}, {2, 0x4E, 0x7F}, {7, 0x4E, 0x70},  // yellow on red
      {0, 0x23, 0x77}, {1, 0x23, 0x23}, {7, 0x00, 0x00},  // all black stays black
      {7, 0x01, 0x01}, {7, 0x9E, 0xF0}, {7, 0x0E, 0x0F},  // underline; blink carried over
  };
  for (const auto& c : cases) {
    SetVideoMode(c.mode);
    EXPECT_EQ(AdaptColor(c.color), c.shown)
        << "mode " << int{c.mode} << " colour " << std::hex << int{c.color};
  }
  SetVideoMode(7);
  SetInColorCard(true);
  EXPECT_EQ(AdaptColor(0x4E), 0x4E);
}

TEST_F(Screen, DrawBoxCentresHeader) {
  struct {
    const char* header;
    const char* top;
  } cases[] = {
      {"12345678",
       "\xD5\xCD\xCD\xCD\xCD\xCD"
       "12345678"
       "\xCD\xCD\xCD\xCD\xCD\xB8"},
      {"1234567",
       "\xD5\xCD\xCD\xCD\xCD\xCD"
       "1234567"
       "\xCD\xCD\xCD\xCD\xCD\xCD\xB8"},
      {"", "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8"},
      {"a header longer than the box",
       "\xD5"
       "a header longer th"
       "\xB8"},
  };
  for (const auto& c : cases) {
    test::ResetPlatform();
    PutText("inside", 3, 12, 0x07);
    DrawBox(10, 2, 29, 5, 0x1F, 0x1E, PStr(c.header));
    EXPECT_EQ(ScreenText(2, 10, 20), c.top) << c.header;
    EXPECT_EQ(ScreenText(3, 10, 20), "\xB3 inside           \xB3");
    EXPECT_EQ(ScreenText(5, 10, 20), "\xD4" + std::string(18, '\xCD') + "\xBE");
    EXPECT_EQ(CellAttr(2, 10), 0x1F);
    EXPECT_EQ(CellAttr(3, 12), 0x07);  // the inside is not touched
    EXPECT_EQ(CursorCol(), 1);
  }
  EXPECT_EQ(CellAttr(2, 11), 0x1E);  // the last header filled the inner width

  BoxChars = BoxSet{{'1', '2', '3', '4', '-', '|'}};
  DrawBox(1, 1, 3, 3, 0x07, 0x07, PStr());
  EXPECT_EQ(ScreenText(1, 1, 3) + ScreenText(2, 1, 3) + ScreenText(3, 1, 3), "1-3| |2-4");
}

TEST_F(Screen, CursorAndGeneration) {
  EXPECT_EQ(CursorTopLine(), 6);
  EXPECT_EQ(CursorBottomLine(), 7);
  EXPECT_FALSE(CursorHidden());
  CursorState saved;
  SaveCursor(saved);
  MoveCursor(40, 12);
  HideCursor();
  EXPECT_EQ(CursorTopLine(), 0x20);
  EXPECT_EQ(CursorBottomLine(), 0);
  EXPECT_TRUE(CursorHidden());
  RestoreCursor(saved);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_FALSE(CursorHidden());
  MoveCursor(200, 0);  // pulled onto the screen
  EXPECT_EQ(CursorCol(), 80);
  EXPECT_EQ(CursorRow(), 1);

  uint32_t g = ScreenGeneration();
  (void)GetScreenText(1, 1, 80);
  (void)CellChar(1, 1);
  EXPECT_EQ(ScreenGeneration(), g);
  PutText("x", 1, 1, 7);
  EXPECT_NE(ScreenGeneration(), g);
  g = ScreenGeneration();
  MoveCursor(2, 2);
  EXPECT_NE(ScreenGeneration(), g);
  g = ScreenGeneration();
  SetCursorShape(0, 7);
  EXPECT_NE(ScreenGeneration(), g);
  g = ScreenGeneration();
  SetVideoMode(7);
  EXPECT_NE(ScreenGeneration(), g);
}

}  // namespace
}  // namespace vel
