// Framed windows: frame and header, shadows, nesting and what each gives back, refused and
// failed windows, stored colours and the cursor a window closes with.
#include "window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace vel {
namespace {

using namespace vel::test;

// Takes framed windows through building, opening, closing and freeing, and compares the text
// screen and the heap counters before and after. The fixture records the heap totals before each
// test and demands them back afterwards, with the window stack empty. Building fixes the geometry,
// colours, frame characters and shadow; opening takes one more block for the stack entry and
// draws. Closing puts back the cells, text area, colour and cursor from before the opening and
// hands the window back, and freeing then returns its blocks. Most cases therefore follow the
// order build, open, check, close, free.
const std::string H(1, '\xCD');  // the horizontal frame character

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    // Must follow ResetPlatform, since the block and byte checks in this fixture are differences
    // from this reading.
    baseline_ = GetHeapStats();
    ShadowsOn = false;
    DefaultShadowColor = 0x07;
    // A fatal failure in SetUp keeps the test body from running, so a window left on the stack by
    // an earlier test cannot distort this one.
    ASSERT_EQ(WindowStack, nullptr);
    ASSERT_EQ(TopWindow, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(TopWindow, nullptr);
    EXPECT_EQ(WindowStack, nullptr);
    EXPECT_EQ(HeldBlocks(), 0u);
    // Equal block counts alone would not show that the byte total came back too, so the bytes are
    // compared as well.
    EXPECT_EQ(GetHeapStats().Bytes, baseline_.Bytes);
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
  }

  // Blocks taken since the test started, so that one test's leak does not fail the others.
  uint32_t HeldBlocks() const { return GetHeapStats().Blocks - baseline_.Blocks; }
  HeapStats baseline_;

  // A screen full of text, so that restored and shadowed cells can be told apart.
  static void FillWithText() {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
      std::string row;
      // Neighbours in a row differ by one letter and neighbouring rows by seven: row 0 starts with
      // A, row 1 with H. A cell put back one column or one row off therefore shows up in a
      // comparison.
      for (int c = 0; c < 80; ++c) row += static_cast<char>('A' + (r * 7 + c) % 26);
      rows.push_back(row);
    }
    FillScreen(rows);
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result. After a failed build w
  // keeps the null it started with, so callers that go on to use the window check for it. Text is
  // 0x1E, frame 0x1F and header 0x4E, three different values so that a mix-up is seen.
  static FramedWindow* Build(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool framed = true,
                             const std::string& header = "") {
    FramedWindow* w = nullptr;
    EXPECT_TRUE(BuildWindow(w, left, top, right, bottom, framed, 0x1E, 0x1F, 0x4E, PStr(header)));
    return w;
  }

  static void CloseAndFree() {
    FramedWindow* w = CloseTopWindow();
    ASSERT_NE(w, nullptr);
    // FreeWindow takes the pointer by reference and sets it to null; here that clears only the
    // local copy, so a test's own pointer must not be used after this helper.
    FreeWindow(w);
    EXPECT_EQ(w, nullptr);
  }
};

TEST_F(Windows, FrameAndCentredHeader) {
  struct Case {
    std::string header;
    std::string top;
  };
  // A window 20 columns wide leaves 18 cells between the corners.
  const Case cases[] = {
      {"ABCDEFGH", "\xD5" + H + H + H + H + H + "ABCDEFGH" + H + H + H + H + H + "\xB8"},
      {"ABCDEFG", "\xD5" + H + H + H + H + H + "ABCDEFG" + H + H + H + H + H + H + "\xB8"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
       "\xD5"
       "ABCDEFGHIJKLMNOPQR"
       "\xB8"},
      {"", "\xD5" + std::string(18, '\xCD') + "\xB8"},
  };
  for (const Case& c : cases) {
    FillWithText();
    FramedWindow* w = Build(11, 3, 30, 8, true, c.header);
    ASSERT_NE(w, nullptr);
    // Window and Covered only; an empty header takes no block.
    EXPECT_EQ(HeldBlocks(), c.header.empty() ? 2u : 3u) << c.header;
    ASSERT_TRUE(OpenWindow(w));
    EXPECT_EQ(ScreenText(3, 11, 20), c.top) << c.header;
    // The 26-letter header is cut to the 18 cells between the corners; the frame never grows for
    // it.
    size_t shown = std::min<size_t>(c.header.size(), 18);
    // With an odd remainder the spare frame cell goes to the right: 7 letters give 11 + 13 / 2 =
    // 17, so columns 12 to 16 hold five frame cells and columns 24 to 29 hold six.
    uint8_t from = static_cast<uint8_t>(11 + (20 - shown) / 2);
    for (uint8_t col = 11; col <= 30; ++col) {
      bool inHeader = shown > 0 && col >= from && col < from + shown;
      EXPECT_EQ(CellAttr(3, col), inHeader ? 0x4E : 0x1F) << c.header << " col " << int(col);
    }
    // The screen was full of letters, so blanks here show that opening clears the inside and does
    // not just draw around it.
    for (uint8_t row = 4; row <= 7; ++row) {
      EXPECT_EQ(ScreenText(row, 11, 20), "\xB3" + std::string(18, ' ') + "\xB3") << int(row);
      EXPECT_EQ(ScreenAttrs(row, 12, 18), std::vector<uint8_t>(18, 0x1E)) << int(row);
      EXPECT_EQ(CellAttr(row, 11), 0x1F);
      EXPECT_EQ(CellAttr(row, 30), 0x1F);
    }
    EXPECT_EQ(ScreenText(8, 11, 20), "\xD4" + std::string(18, '\xCD') + "\xBE");
    CloseAndFree();
  }
}

TEST_F(Windows, FrameKeepsTheCharactersItWasBuiltWith) {
  FramedWindow* w = Build(10, 5, 30, 12);
  const BoxSet single = {{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3}};
  // Changed between building and opening on purpose: the window must draw with the set it copied
  // when built, and opening must leave the new global set as it is.
  BoxChars = single;
  ASSERT_TRUE(OpenWindow(w));
  EXPECT_EQ(ScreenText(5, 10, 2), "\xD5\xCD");
  EXPECT_EQ(ScreenText(12, 30, 1), "\xBE");
  EXPECT_EQ(BoxChars, single);
  CloseAndFree();
}

// A frame needs at least three columns and three rows. Build asks for one in each case here, so
// the framed member is the expected outcome, not the request. Without a frame the window still
// opens: the inner area equals the outer one, the box characters are blanks and the frame colour
// is the text colour.
TEST_F(Windows, TooSmallForAFrame) {
  struct Case {
    uint8_t left, top, right, bottom;
    bool framed;
  };
  const Case cases[] = {
      {10, 3, 11, 8, false},  // 2 columns wide
      {10, 3, 30, 4, false},  // 2 rows high
      {10, 3, 12, 5, true},   // 3 x 3: a frame around one cell
  };
  for (const Case& c : cases) {
    FillWithText();
    const std::vector<uint8_t> before = SnapshotScreen();
    FramedWindow* w = Build(c.left, c.top, c.right, c.bottom);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HasFrame, c.framed);
    Rect outer{c.left, c.top, c.right, c.bottom};
    Rect inner{w->InnerLeft, w->InnerTop, w->InnerRight, w->InnerBottom};
    if (c.framed) {
      EXPECT_EQ(inner, (Rect{11, 4, 11, 4}));
      EXPECT_EQ(w->BoxChars, InitialBoxChars);
      EXPECT_EQ(w->FrameColor, 0x1F);
    } else {
      EXPECT_EQ(inner, outer);
      EXPECT_EQ(w->BoxChars, (BoxSet{{' ', ' ', ' ', ' ', ' ', ' '}}));
      EXPECT_EQ(w->FrameColor, w->TextColor);
    }
    ASSERT_TRUE(OpenWindow(w));
    EXPECT_EQ(TextArea(), inner);
    uint8_t width = static_cast<uint8_t>(c.right - c.left + 1);
    if (!c.framed) {
      for (uint8_t row = c.top; row <= c.bottom; ++row) {
        EXPECT_EQ(ScreenText(row, c.left, width), std::string(width, ' '));
        EXPECT_EQ(ScreenAttrs(row, c.left, width), std::vector<uint8_t>(width, 0x1E));
      }
    } else {
      EXPECT_EQ(ScreenText(4, 10, 3), "\xB3 \xB3");
    }
    CloseAndFree();
    EXPECT_EQ(SnapshotScreen(), before);
  }
}

TEST_F(Windows, ShadowTintsTheCellsBelowAndRight) {
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  ShadowsOn = true;
  DefaultShadowColor = 0x08;
  FramedWindow* w = Build(5, 3, 14, 8, true, "T");  // 10 x 6
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->HasShadow);
  // Two columns beside each of the 6 rows plus a row of 10 cells below, at two bytes a cell: 44
  // bytes.
  EXPECT_EQ(w->ShadowSaveSize, (2 * 6 + 10) * 2);
  ASSERT_TRUE(OpenWindow(w));
  for (uint8_t row = 1; row <= 25; ++row) {
    for (uint8_t col = 1; col <= 80; ++col) {
      if (row >= 3 && row <= 8 && col >= 5 && col <= 14) continue;  // the window itself
      // The shadow is shifted two columns right and one row down. For columns 5 to 14 and rows 3
      // to 8 it tints columns 7 to 16 of row 9, and columns 15 and 16 from row 4 on.
      bool below = row == 9 && col >= 7 && col <= 16;
      bool right = row >= 4 && row <= 8 && (col == 15 || col == 16);
      size_t at = ((row - 1) * 80 + (col - 1)) * 2;
      // The shadow changes attributes only; the letters under it stay readable.
      EXPECT_EQ(CellChar(row, col), before[at]) << int(row) << "," << int(col);
      EXPECT_EQ(CellAttr(row, col), below || right ? 0x08 : before[at + 1]) << int(row) << "," << int(col);
    }
  }
  // ShadowSave holds the row below (columns 7 to 16), then columns 15 and 16 of rows 3 to 8.
  auto cell = [&](int row, int col) {
    size_t at = ((row - 1) * 80 + (col - 1)) * 2;
    return std::vector<uint8_t>{before[at], before[at + 1]};
  };
  std::vector<uint8_t> saved;
  for (int col = 7; col <= 16; ++col)
    for (uint8_t b : cell(9, col)) saved.push_back(b);
  // Row 3 is saved although its two cells are not tinted, so the saved block has one row more at
  // the side than the visible shadow.
  for (int row = 3; row <= 8; ++row)
    for (int col = 15; col <= 16; ++col)
      for (uint8_t b : cell(row, col)) saved.push_back(b);
  EXPECT_EQ(std::vector<uint8_t>(w->ShadowSave, w->ShadowSave + w->ShadowSaveSize), saved);
  CloseAndFree();
  EXPECT_EQ(SnapshotScreen(), before);
}

TEST_F(Windows, ShadowOnlyWhereItFits) {
  struct Case {
    uint8_t top, right, bottom;
    bool shadow;
  };
  // A shadow needs two free columns to the right and one free row below. Right edge 78 leaves
  // columns 79 and 80, while 79 leaves only one; bottom 24 leaves row 25. If either side lacks
  // room the whole shadow is dropped, not just that part.
  const Case cases[] = {
      {5, 78, 10, true}, {5, 79, 10, false}, {5, 80, 10, false}, {20, 40, 24, true}, {20, 40, 25, false}};
  ShadowsOn = true;
  for (const Case& c : cases) {
    FillWithText();
    const std::vector<uint8_t> before = SnapshotScreen();
    FramedWindow* w = Build(30, c.top, c.right, c.bottom);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HasShadow, c.shadow) << int(c.right) << "," << int(c.bottom);
    EXPECT_EQ(w->ShadowSave != nullptr, c.shadow);
    ASSERT_TRUE(OpenWindow(w));
    CloseAndFree();
    EXPECT_EQ(SnapshotScreen(), before);
  }

  // The setting counts when the window is built, not when it opens.
  ShadowsOn = false;
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  FramedWindow* w = Build(5, 3, 14, 8);
  ShadowsOn = true;
  ASSERT_TRUE(OpenWindow(w));
  EXPECT_FALSE(w->HasShadow);
  EXPECT_EQ(HeldBlocks(), 3u);  // window, Covered, stack entry
  for (uint8_t row = 4; row <= 9; ++row)
    EXPECT_EQ(ScreenAttrs(row, 15, 2), (std::vector<uint8_t>{before[((row - 1) * 80 + 14) * 2 + 1],
                                                             before[((row - 1) * 80 + 15) * 2 + 1]}));
  CloseAndFree();
}

// Windows close in the reverse order of opening. Each closing must bring back the state found at
// its own opening, so closing the upper one returns to the lower window as its user left it, not
// as it was first drawn.
TEST_F(Windows, NestedWindowsGiveBackEverything) {
  FillWithText();
  ShadowsOn = true;
  SetTextArea(Rect{2, 2, 79, 24});
  SetCurrentColor(0x2A);
  SetCursorShape(3, 9);
  MoveCursor(40, 12);
  const std::vector<uint8_t> before = SnapshotScreen();

  FramedWindow* a = Build(10, 5, 40, 15, true, "Lower");
  ASSERT_TRUE(OpenWindow(a));
  EXPECT_TRUE(CursorTopLine() == 3 && CursorBottomLine() == 9);
  PutTextInArea("inside", 2, 3, 0x1E);
  // Takes column before row, unlike PutTextInArea, which takes row before column. From the inner
  // corner at column 11, row 6, this gives column 15, row 9, the values expected once the upper
  // window has closed.
  MoveCursorInArea(5, 4);
  const std::vector<uint8_t> withA = SnapshotScreen();

  // The upper window covers part of the lower one and of its shadow (columns 41 and 42).
  FramedWindow* b = Build(30, 12, 60, 20, true, "Upper");
  ASSERT_TRUE(OpenWindow(b));
  EXPECT_EQ(TopWindow, b);
  EXPECT_EQ(TextArea(), (Rect{31, 13, 59, 19}));
  // Column 40 was the lower window's right edge and 41 and 42 its shadow; all must be blank inside
  // the upper window.
  EXPECT_EQ(ScreenText(13, 40, 4), std::string(4, ' '));

  FramedWindow* closed = CloseTopWindow();
  EXPECT_EQ(closed, b);
  FreeWindow(closed);
  EXPECT_EQ(TopWindow, a);
  EXPECT_EQ(SnapshotScreen(), withA);
  EXPECT_EQ(TextArea(), (Rect{11, 6, 39, 14}));
  EXPECT_EQ(CurrentColor(), 0x1E);
  EXPECT_EQ(CursorCol(), 15);
  EXPECT_EQ(CursorRow(), 9);

  CloseAndFree();
  EXPECT_EQ(SnapshotScreen(), before);
  EXPECT_EQ(TextArea(), (Rect{2, 2, 79, 24}));
  EXPECT_EQ(CurrentColor(), 0x2A);
  EXPECT_EQ(CursorCol(), 40);
  EXPECT_EQ(CursorRow(), 12);
  EXPECT_EQ(CursorTopLine(), 3);
  EXPECT_EQ(CursorBottomLine(), 9);
}

TEST_F(Windows, InsideBelongsToTheCaller) {
  FillWithText();
  SetCursorShape(6, 7);
  FramedWindow* w = Build(10, 5, 30, 12, true, "Box");
  ASSERT_TRUE(OpenWindow(w));
  EXPECT_EQ(CursorCol(), 11);
  EXPECT_EQ(CursorRow(), 6);
  EXPECT_FALSE(CursorHidden());
  EXPECT_EQ(CurrentColor(), 0x1E);
  const std::vector<uint8_t> drawn = SnapshotScreen();

  PutTextInArea("Hi", 1, 1, 0x1F);
  EXPECT_EQ(ScreenText(6, 10, 4), "\xB3Hi ");
  // Row 6, column 17 of the area is screen row 11, column 27, so the three letters end exactly at
  // the last inner column and the frame beside them must survive.
  PutTextInArea("end", 6, 17, 0x1F);  // the last inner row ends at column 29
  EXPECT_EQ(ScreenText(11, 27, 4), "end\xB3");
  ClearTextArea();
  // Clearing must also remove the 0x1F attribute the texts were written with, since the snapshot
  // compares attributes as well as characters.
  EXPECT_EQ(SnapshotScreen(), drawn);
  MoveCursorInArea(3, 2);
  EXPECT_EQ(CursorCol(), 13);
  EXPECT_EQ(CursorRow(), 7);
  CloseAndFree();
}

TEST_F(Windows, OpenTwiceOrCloseNoneChangesNothing) {
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  EXPECT_EQ(CloseTopWindow(), nullptr);
  EXPECT_FALSE(OpenWindow(nullptr));
  EXPECT_EQ(SnapshotScreen(), before);

  FramedWindow* w = Build(10, 5, 30, 12, true, "Once");
  ASSERT_TRUE(OpenWindow(w));
  PutTextInArea("kept", 1, 1, 0x1E);
  const std::vector<uint8_t> open = SnapshotScreen();
  const uint32_t held = HeldBlocks();
  // A second opening is refused before anything is drawn or allocated. Drawing again would wipe
  // the text inside, and a second stack entry would make one closing insufficient.
  EXPECT_FALSE(OpenWindow(w));
  EXPECT_EQ(SnapshotScreen(), open);
  EXPECT_EQ(HeldBlocks(), held);
  EXPECT_EQ(WindowStack->Next, nullptr);
  EXPECT_TRUE(w->Active);
  CloseAndFree();
  EXPECT_EQ(SnapshotScreen(), before);
  EXPECT_EQ(CloseTopWindow(), nullptr);
}

TEST_F(Windows, EveryAllocationFailureIsClean) {
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  ShadowsOn = true;
  // Building takes the window, Covered, HeaderText and ShadowSave; opening takes the stack entry.
  for (uint32_t n = 1; n <= 4; ++n) {
    FramedWindow* w = nullptr;
    FailAllocAt(n);
    EXPECT_FALSE(BuildWindow(w, 10, 5, 30, 12, true, 0x1E, 0x1F, 0x4E, PStr("Header"))) << n;
    EXPECT_EQ(w, nullptr) << n;
    EXPECT_EQ(HeldBlocks(), 0u) << n;
    EXPECT_EQ(GetHeapStats().Bytes, baseline_.Bytes) << n;
  }
  FramedWindow* w = nullptr;
  FailAllocAt(5);
  ASSERT_TRUE(BuildWindow(w, 10, 5, 30, 12, true, 0x1E, 0x1F, 0x4E, PStr("Header")));
  // The count of five holds only with a shadow and a non-empty header. Without either one,
  // building would make fewer requests and the fifth would no longer be the stack entry.
  EXPECT_TRUE(w->HasShadow);
  // A failed opening leaves the window built but inactive and the screen untouched; the caller
  // still owns it and has to free it.
  EXPECT_FALSE(OpenWindow(w));
  EXPECT_FALSE(w->Active);
  EXPECT_EQ(TopWindow, nullptr);
  EXPECT_EQ(SnapshotScreen(), before);
  FailAllocAt(0);
  FreeWindow(w);
  EXPECT_EQ(w, nullptr);
}

TEST_F(Windows, ColoursAreStoredAdapted) {
  struct Case {
    uint8_t mode;
    uint8_t color, adapted;
  };
  const Case cases[] = {{3, 0x1E, 0x1E}, {2, 0x1E, 0x1F}, {7, 0x1E, 0x0F},
                        {7, 0x4E, 0x70}, {7, 0x70, 0x70}, {2, 0x70, 0x70}};
  ShadowsOn = true;
  for (const Case& c : cases) {
    // The mode has to be set before building, because the stored colours are already adapted then,
    // as the checks ahead of OpenWindow show.
    SetVideoMode(c.mode);
    FramedWindow* w = nullptr;
    ASSERT_TRUE(BuildWindow(w, 10, 5, 30, 12, true, c.color, c.color, c.color, PStr("Head")));
    EXPECT_EQ(w->TextColor, c.adapted) << int(c.mode) << " " << int(c.color);
    EXPECT_EQ(w->FrameColor, c.adapted);
    EXPECT_EQ(w->HeaderColor, c.adapted);
    EXPECT_EQ(w->ShadowColor, 0x07);
    ASSERT_TRUE(OpenWindow(w));
    EXPECT_EQ(CellAttr(5, 10), c.adapted);
    EXPECT_EQ(CellAttr(8, 20), c.adapted);
    EXPECT_EQ(CurrentColor(), c.adapted);
    CloseAndFree();
  }
}

TEST_F(Windows, WindowsOffTheScreenOrInsideOutAreRefused) {
  struct Case {
    uint8_t left, top, right, bottom;
  };
  // One limit is broken per case: columns run from 1 to 80 and rows from 1 to 25, and the last two
  // cases put left beyond right and top beyond bottom. Refusal leaves the pointer null and holds
  // no block.
  const Case cases[] = {{0, 5, 30, 12},  {10, 0, 30, 12}, {10, 5, 81, 12},
                        {10, 5, 30, 26}, {31, 5, 30, 12}, {10, 13, 30, 12}};
  for (const Case& c : cases) {
    FramedWindow* w = nullptr;
    EXPECT_FALSE(BuildWindow(w, c.left, c.top, c.right, c.bottom, true, 0x1E, 0x1F, 0x4E, PStr("H")))
        << int(c.left) << "," << int(c.top) << "," << int(c.right) << "," << int(c.bottom);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(HeldBlocks(), 0u);
  }
  // The whole screen is fine.
  FramedWindow* w = Build(1, 1, 80, 25);
  ASSERT_NE(w, nullptr);
  FreeWindow(w);
}

TEST_F(Windows, FreeingAnOpenWindow) {
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  FramedWindow* a = Build(10, 5, 40, 15);
  FramedWindow* b = Build(30, 12, 60, 20);
  ASSERT_TRUE(OpenWindow(a));
  ASSERT_TRUE(OpenWindow(b));
  // FreeWindow works on this copy, so the test can tell from it whether the pointer was left alone
  // and still has a to free later.
  FramedWindow* lower = a;
  FreeWindow(lower);  // not the top one: left alone
  EXPECT_EQ(lower, a);
  EXPECT_TRUE(a->Active);
  FreeWindow(b);  // the top one: closed, then freed
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(TopWindow, a);
  FreeWindow(a);
  EXPECT_EQ(TopWindow, nullptr);
  EXPECT_EQ(SnapshotScreen(), before);
  FramedWindow* none = nullptr;
  FreeWindow(none);
}

TEST_F(Windows, ClosedWindowOpensAgainWithTheCursorItClosedWith) {
  SetCursorShape(6, 7);
  FramedWindow* w = Build(10, 5, 30, 12, true, "Again");
  ASSERT_TRUE(OpenWindow(w));
  SetCursorShape(2, 5);
  MoveCursorInArea(4, 3);
  ASSERT_EQ(CloseTopWindow(), w);
  EXPECT_EQ(CursorTopLine(), 6);
  // The screen changes while the window is closed, so the next closing must give back these new
  // cells and not the ones covered the first time.
  FillWithText();
  const std::vector<uint8_t> before = SnapshotScreen();
  ASSERT_TRUE(OpenWindow(w));
  EXPECT_EQ(ScreenText(5, 10, 1), "\xD5");
  EXPECT_EQ(ScreenText(6, 11, 19), std::string(19, ' '));
  EXPECT_EQ(CursorTopLine(), 2);
  EXPECT_EQ(CursorBottomLine(), 5);
  EXPECT_EQ(CursorCol(), 11);
  EXPECT_EQ(CursorRow(), 6);
  CloseAndFree();
  EXPECT_EQ(SnapshotScreen(), before);
}

}  // namespace
}  // namespace vel
