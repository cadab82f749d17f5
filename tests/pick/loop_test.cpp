// The pick list's command loop: moves in lists that fit and lists that scroll, the scroll marks,
// the ending commands, what it puts back; and PickItem's window of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pick/pick.h"
#include "tests/pick/pick_fixture.h"

namespace vel {
namespace {

using namespace vel::test;

const char H = '\xCD';  // the horizontal frame character

struct Move {
  uint16_t start, startRow;
  std::vector<uint16_t> keys;
  uint16_t choice, row;
};

class PickLoop : public PickTest {
 protected:
  // Runs the list in an open window of `width` x `height` inside with the keys given (the
  // script then yields Esc); the choice and row come back.
  void Run(uint16_t items, uint8_t columns, uint8_t width, uint8_t height, const std::vector<uint16_t>& keys,
           uint16_t& choice, uint16_t& row, bool framed = true) {
    FramedWindow* w = OpenInner(width, height, framed);
    ASSERT_NE(w, nullptr);
    Pick.Columns = columns;
    ScriptKeys(keys);
    RunPickList(w, ItemOf, items, TestPickColors, choice, row);
    FreeWindow(w);
  }

  // Each move from a fresh start in a window 30 wide.
  void CheckMoves(uint16_t items, uint8_t columns, uint8_t height, const std::vector<Move>& moves) {
    for (const Move& m : moves) {
      uint16_t choice = m.start;
      uint16_t row = m.startRow;
      Run(items, columns, 30, height, m.keys, choice, row);
      EXPECT_EQ(choice, m.choice) << "from item " << m.start << ", first key " << std::hex << m.keys[0];
      EXPECT_EQ(row, m.row) << "from item " << m.start << ", first key " << std::hex << m.keys[0];
      EXPECT_EQ(LastPickCommand, 8);
      EXPECT_EQ(Pick.Columns, columns);
    }
  }
};

// 7 items in 3 columns of 3, all in view: moves past the ends wrap around.
TEST_F(PickLoop, MovesInAListThatFits) {
  const std::vector<Move> moves = {
      {2, 2, {KeyLeft}, 7, 1},            // the last column, one row higher
      {3, 3, {KeyLeft}, 5, 2},            // 8 is past the end: one column back
      {1, 1, {KeyLeft}, 6, 3},            // wraps to 9, reduced to 6
      {5, 2, {KeyLeft}, 2, 2},            // same row, one column left
      {7, 1, {KeyRight}, 2, 2},           // the first column, one row lower
      {4, 1, {KeyRight}, 7, 1},           // same row, one column right
      {5, 2, {KeyRight}, 3, 3},           // no item 8: the first column, one row lower
      {6, 3, {KeyRight}, 1, 1},           // last row of the last full column
      {1, 1, {KeyUp}, 7, 1},              // Up on item 1: item N
      {4, 1, {KeyUp}, 3, 3},              // the bottom of the previous column
      {7, 1, {KeyDown}, 1, 1},            // Down on item N: item 1
      {3, 3, {KeyDown}, 4, 1},            // the top of the next column
      {1, 1, {KeyPgDn}, 3, 3},            // to the bottom of the column
      {3, 3, {KeyPgDn}, 4, 1},            // at the bottom: as Down
      {7, 1, {KeyPgDn}, 7, 1},            // past N: N
      {3, 3, {KeyPgUp}, 1, 1},            // to the top of the column
      {4, 1, {KeyPgUp}, 3, 3},            // at the top: as Up
      {1, 1, {KeyPgUp}, 7, 1},            //
      {5, 2, {KeyHome}, 1, 1},            //
      {2, 2, {KeyEnd}, 7, 1},             //
      {4, 1, {KeyCtrlQ, Ch('r')}, 1, 1},  // Ctrl-Q R, in either case or as Ctrl-R
      {4, 1, {KeyCtrlQ, Ch('R')}, 1, 1},
      {4, 1, {KeyCtrlQ, KeyCtrlR}, 1, 1},
      {4, 1, {KeyCtrlQ, Ch('c')}, 7, 1},  // Ctrl-Q C
      {4, 1, {KeyCtrlQ, Ch('C')}, 7, 1},
      {4, 1, {KeyCtrlQ, KeyCtrlC}, 7, 1},
      {2, 2, {KeyDown, KeyDown, KeyRight, KeyUp}, 6, 3},  // 3, 4, 7, then up from the top of a column
  };
  CheckMoves(7, 3, 3, moves);
}

// 17 items in 3 columns of 6 with 5 rows shown: nothing wraps, the view scrolls.
TEST_F(PickLoop, MovesInAListThatScrolls) {
  const std::vector<Move> moves = {
      {13, 1, {KeyPgDn}, 17, 4},           // past N: N, as high as the view allows
      {1, 1, {KeyUp}, 1, 1},               // nothing above item 1
      {1, 1, {KeyPgUp}, 1, 1},             // nor at the top of a column
      {1, 1, {KeyLeft}, 1, 1},             //
      {6, 1, {KeyDown}, 6, 5},             // the bottom of a full column
      {12, 1, {KeyRight}, 12, 5},          // the last row of the last full column
      {17, 5, {KeyDown}, 17, 4},           // the view moves down, item N stays
      {17, 5, {KeyDown, KeyDown}, 17, 4},  // as far as the columns go
      {3, 1, {KeyPgUp}, 1, 1},             //
      {2, 1, {KeyEnd}, 17, 4},             //
      {17, 1, {KeyHome}, 1, 1},            //
      {5, 1, {KeyLeft}, 16, 3},            // the last column, one row higher
      {1, 1, {KeyPgDn}, 6, 5},             // one page is the five rows shown
  };
  CheckMoves(17, 3, 5, moves);
}

TEST_F(PickLoop, ScrollingRedrawsTheViewAndItsMarks) {
  FramedWindow* w = OpenInner(30, 5);
  ASSERT_NE(w, nullptr);
  Pick.Columns = 3;
  uint16_t choice = 13;
  uint16_t row = 1;
  ScriptKeys({KeyPgDn});
  RunPickList(w, ItemOf, 17, TestPickColors, choice, row);
  ASSERT_EQ(Reads.size(), 2u);
  const Seen& before = Reads[0];
  const Seen& after = Reads[1];
  const int top = w->InnerTop;
  const int left = w->InnerLeft;
  EXPECT_EQ(ShotText(before, top, left, 30), "i1        i7        i13       ");
  EXPECT_EQ(ShotText(before, top + 5, left + 15, 13), std::string(" \x20\x19 for more "));
  // Top 2: row 1 shows row 2 of every column, and item 17 is selected on row 4.
  EXPECT_EQ(ShotText(after, top, left, 30), "i2        i8        i14       ");
  EXPECT_EQ(ShotText(after, top + 3, left, 30), "i5        i11       i17       ");
  EXPECT_EQ(ShotText(after, top + 4, left, 30), "i6        i12                 ");
  EXPECT_EQ(ShotText(after, top + 5, left + 15, 13), std::string(" \x18  for more "));
  EXPECT_EQ(ShotAttr(after, top + 3, left + 20), TestPickColors.C[3]);
  EXPECT_EQ(ShotAttr(after, top + 3, left + 29), TestPickColors.C[3]);
  EXPECT_EQ(ShotAttr(after, top + 3, left + 19), w->TextColor);
  EXPECT_EQ(ShotAttr(after, top, left), w->TextColor);  // the old selection is plain again
  EXPECT_EQ(after.Col, left + 20);
  EXPECT_EQ(after.Row, top + 3);
  FreeWindow(w);
}

TEST_F(PickLoop, MarksDependOnWidthAndFrameAndGoAtTheEnd) {
  struct {
    uint8_t width;
    bool framed;
    int col;  // of the marks inside, 0 for none
    std::string text;
  } cases[] = {
      {5, true, 0, ""},
      {6, true, 1, " \x20\x19 "},
      {14, true, 9, " \x20\x19 "},
      {15, true, 1, " \x20\x19 for more "},
      {30, true, 16, " \x20\x19 for more "},
      {30, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << int{c.width} << (c.framed ? " framed" : " unframed"));
    FillWithText();
    const std::vector<uint8_t> screen = SnapshotScreen();
    Reads.clear();
    uint16_t choice = 1;
    uint16_t row = 1;
    Run(10, 1, c.width, 5, {}, choice, row, c.framed);
    ASSERT_EQ(Reads.size(), 1u);
    // The window's inside starts at (4, 3) with a frame and at (3, 2) without.
    const int line = c.framed ? 8 : 7;
    const int left = c.framed ? 4 : 3;
    if (c.framed) {
      std::string frame(c.width, H);
      if (c.col != 0) frame.replace(c.col - 1, c.text.size(), c.text);
      EXPECT_EQ(ShotText(Reads[0], line, left, c.width), frame);
    } else {
      const Seen original{screen, true, false, false, 1, 1};
      EXPECT_EQ(ShotText(Reads[0], line, 1, 80), ShotText(original, line, 1, 80));  // nothing below
    }
    EXPECT_EQ(SnapshotScreen(), screen);
  }
}

TEST_F(PickLoop, MarksShowWhereMoreItemsLie) {
  FramedWindow* w = OpenInner(20, 5);
  ASSERT_NE(w, nullptr);
  uint16_t choice = 1;
  uint16_t row = 1;
  ScriptKeys({KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyEnd});
  RunPickList(w, ItemOf, 10, TestPickColors, choice, row);
  ASSERT_EQ(Reads.size(), 7u);
  const int line = w->InnerBottom + 1;
  const int col = w->InnerLeft + 5;
  EXPECT_EQ(ShotText(Reads[0], line, col, 13), std::string(" \x20\x19 for more "));  // top 1
  EXPECT_EQ(ShotText(Reads[5], line, col, 13), std::string(" \x18\x19 for more "));  // top 2
  EXPECT_EQ(ShotText(Reads[6], line, col, 13), std::string(" \x18  for more "));     // top 6, the end
  EXPECT_EQ(ShotAttr(Reads[0], line, col), w->FrameColor);
  // After the loop the frame line is whole again and the selection stays lit.
  EXPECT_EQ(ScreenText(static_cast<uint8_t>(line), w->InnerLeft, 20), std::string(20, H));
  EXPECT_EQ(ScreenAttrs(static_cast<uint8_t>(line), w->InnerLeft, 20),
            std::vector<uint8_t>(20, w->FrameColor));
  EXPECT_EQ(CellAttr(w->InnerBottom, w->InnerLeft), TestPickColors.C[3]);
  EXPECT_EQ(ScreenText(w->InnerBottom, w->InnerLeft, 3), "i10");
  FreeWindow(w);
}

TEST_F(PickLoop, EndingCommands) {
  ASSERT_TRUE(AddPickBinding(17, 1, KeyAltF1, 0));
  struct {
    uint16_t key;
    uint8_t command;
  } cases[] = {{KeyEsc, 8}, {0xEE00, 8}, {KeyEnter, 9}, {KeyAltF1, 17}};
  for (const auto& c : cases) {
    uint16_t choice = 1;
    uint16_t row = 1;
    Run(7, 3, 30, 3, {KeyDown, c.key, KeyDown}, choice, row);
    EXPECT_EQ(LastPickCommand, c.command) << std::hex << c.key;
    EXPECT_EQ(choice, 2) << std::hex << c.key;  // the item highlighted when the key came
    EXPECT_EQ(KeysLeft(), 1u) << std::hex << c.key;
  }
}

TEST_F(PickLoop, KeysWithoutAMoveChangeNothingOnTheScreen) {
  uint16_t choice = 5;
  uint16_t row = 2;
  Run(7, 3, 30, 3, {Ch('a'), KeyF1, Ch('Z'), KeyF2, 0xED00, 0xEF00, KeyCtrlQ, Ch('x')}, choice, row);
  ASSERT_EQ(Reads.size(), 9u);
  for (size_t i = 1; i < Reads.size(); ++i) EXPECT_EQ(Reads[i].Screen, Reads[0].Screen) << "after key " << i;
  EXPECT_EQ(choice, 5);
  EXPECT_EQ(LastPickCommand, 8);
}

TEST_F(PickLoop, PutsBackCursorBreakCheckPointerAndState) {
  FramedWindow* w = OpenInner(30, 3);
  ASSERT_NE(w, nullptr);
  SetMousePresent(true);
  ShowPointer();
  SetCursorShape(6, 7);
  MoveCursor(40, 20);
  Pick.Columns = 3;
  Pick.Width = 77;
  const PickList before = Pick;
  uint16_t choice = 1;
  uint16_t row = 1;
  ScriptKeys({KeyDown});
  RunPickList(w, ItemOf, 7, TestPickColors, choice, row);

  ASSERT_EQ(Reads.size(), 2u);
  for (const Seen& seen : Reads) {
    EXPECT_FALSE(seen.Break);
    EXPECT_TRUE(seen.CursorHidden);
    EXPECT_FALSE(seen.Pointer);
  }
  EXPECT_EQ(Reads[1].Col, w->InnerLeft);  // on the selected cell
  EXPECT_EQ(Reads[1].Row, w->InnerTop + 1);
  EXPECT_TRUE(BreakCheck());
  EXPECT_TRUE(PointerShown());
  EXPECT_FALSE(CursorHidden());
  EXPECT_EQ(CursorCol(), 40);
  EXPECT_EQ(CursorRow(), 20);
  EXPECT_EQ(CursorTopLine(), 6);
  EXPECT_EQ(Pick.Columns, 3);
  EXPECT_EQ(Pick.Width, 77);
  EXPECT_EQ(Pick.ItemCount, before.ItemCount);
  EXPECT_EQ(Pick.KeyReader, before.KeyReader);
  FreeWindow(w);
}

TEST_F(PickLoop, ListThatCannotBeShownReturnsAtOnce) {
  FramedWindow* w = OpenInner(30, 3);
  ASSERT_NE(w, nullptr);
  const std::vector<uint8_t> screen = SnapshotScreen();
  LastPickCommand = 42;
  uint16_t choice = 3;
  uint16_t row = 3;
  ScriptKeys({KeyEnter});
  RunPickList(w, ItemOf, 0, TestPickColors, choice, row);
  RunPickList(w, nullptr, 7, TestPickColors, choice, row);
  RunPickList(nullptr, ItemOf, 7, TestPickColors, choice, row);
  EXPECT_EQ(LastPickCommand, 42);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(KeysRead(), 0u);
  EXPECT_EQ(SnapshotScreen(), screen);
  FreeWindow(w);
}

TEST_F(PickLoop, DrawPickListShowsTheViewWithoutHighlight) {
  FramedWindow* w = OpenInner(20, 5);
  ASSERT_NE(w, nullptr);
  DrawPickList(w, ItemOf, 10, TestPickColors, 10, 5);
  const int top = w->InnerTop;
  const int left = w->InnerLeft;
  EXPECT_EQ(ScreenText(static_cast<uint8_t>(top), static_cast<uint8_t>(left), 3), "i6 ");
  EXPECT_EQ(ScreenText(static_cast<uint8_t>(top + 4), static_cast<uint8_t>(left), 3), "i10");
  EXPECT_EQ(ScreenAttrs(static_cast<uint8_t>(top + 4), static_cast<uint8_t>(left), 20),
            std::vector<uint8_t>(20, w->TextColor));
  EXPECT_EQ(ScreenText(static_cast<uint8_t>(top + 5), static_cast<uint8_t>(left), 20), std::string(20, H));
  EXPECT_EQ(KeysRead(), 0u);
  FreeWindow(w);
}

class PickItems : public PickTest {};

TEST_F(PickItems, WindowIsOnlyAsHighAsTheList) {
  FillWithText();
  const std::vector<uint8_t> screen = SnapshotScreen();
  SetMousePresent(true);
  ShowPointer();
  Pick.Columns = 1;
  uint16_t choice = 3;
  ScriptKeys({KeyDown, KeyEnter});
  ASSERT_TRUE(PickItem(ItemOf, 5, 10, 3, 30, 22, true, TestPickColors, PStr(" List "), choice));
  EXPECT_EQ(choice, 4);
  EXPECT_EQ(LastPickCommand, 9);

  ASSERT_EQ(Reads.size(), 2u);
  const Seen& shown = Reads[0];
  EXPECT_EQ(ShotText(shown, 3, 10, 21),
            std::string("\xD5").append(6, H).append(" List ").append(7, H).append("\xB8"));
  EXPECT_EQ(ShotText(shown, 4, 11, 19), "i1" + std::string(17, ' '));
  EXPECT_EQ(ShotText(shown, 9, 10, 1), "\xD4");                    // rows 3 to 9: five items and the frame
  EXPECT_EQ(ShotText(shown, 10, 10, 21), ScreenText(10, 10, 21));  // as it was
  EXPECT_EQ(ShotAttr(shown, 3, 10), TestPickColors.C[1]);
  EXPECT_EQ(ShotAttr(shown, 3, 19), TestPickColors.C[2]);
  EXPECT_EQ(ShotAttr(shown, 5, 11), TestPickColors.C[0]);
  EXPECT_EQ(ShotAttr(shown, 6, 11), TestPickColors.C[3]);  // item 3
  EXPECT_FALSE(shown.Pointer);

  EXPECT_EQ(SnapshotScreen(), screen);
  EXPECT_TRUE(PointerShown());
  EXPECT_EQ(Pick.Columns, 1);
}

TEST_F(PickItems, ChoiceOutsideTheListStartsOnTheFirstItem) {
  for (uint16_t start : {uint16_t{0}, uint16_t{6}, uint16_t{65535}}) {
    uint16_t choice = start;
    ScriptKeys({KeyEnter});
    ASSERT_TRUE(PickItem(ItemOf, 5, 10, 3, 30, 22, false, TestPickColors, PStr(), choice));
    EXPECT_EQ(choice, 1) << start;
  }
}

TEST_F(PickItems, LongListScrollsInTheWholeWindow) {
  Pick.Columns = 2;
  uint16_t choice = 1;
  ScriptKeys({KeyEnd, KeyEnter});
  ASSERT_TRUE(PickItem(ItemOf, 40, 10, 3, 40, 12, true, TestPickColors, PStr(), choice));
  EXPECT_EQ(choice, 40);
  ASSERT_EQ(Reads.size(), 2u);
  // Rows 3 to 12: 8 of the 20 rows of each column, marks on the bottom line.
  EXPECT_EQ(ShotText(Reads[0], 12, 10, 1), "\xD4");
  EXPECT_EQ(ShotText(Reads[0], 12, 25, 13), std::string(" \x20\x19 for more "));
  EXPECT_EQ(ShotText(Reads[1], 11, 25, 3), "i40");
  EXPECT_EQ(Pick.Columns, 2);
}

// A frame asked for on a window one or two columns wide is left out: the list is shown in the
// unframed window, sized from the rows the frame would have taken too.
TEST_F(PickItems, TooNarrowForAFrameShowsTheListWithoutOne) {
  FillWithText();
  const std::vector<uint8_t> screen = SnapshotScreen();
  for (uint8_t right : {uint8_t{10}, uint8_t{11}}) {
    SCOPED_TRACE(testing::Message() << "right column " << int{right});
    Reads.clear();
    uint16_t choice = 2;
    ScriptKeys({KeyEnter});
    ASSERT_TRUE(PickItem(ItemOf, 5, 10, 3, right, 22, true, TestPickColors, PStr(" L "), choice));
    EXPECT_EQ(choice, 2);
    EXPECT_EQ(LastPickCommand, 9);
    ASSERT_EQ(Reads.size(), 1u);
    const int width = right - 10 + 1;
    // Rows 3 to 9: the five items, then two blank rows where the frame lines would be.
    EXPECT_EQ(ShotText(Reads[0], 3, 10, width), std::string("i1").substr(0, width));
    EXPECT_EQ(ShotText(Reads[0], 7, 10, width), std::string("i5").substr(0, width));
    EXPECT_EQ(ShotText(Reads[0], 9, 10, width), std::string(width, ' '));
    EXPECT_EQ(ShotAttr(Reads[0], 4, 10), TestPickColors.C[3]);
    EXPECT_EQ(ShotAttr(Reads[0], 9, 10), TestPickColors.C[0]);
    EXPECT_EQ(ShotText(Reads[0], 10, 10, width), ScreenText(10, 10, static_cast<uint8_t>(width)));
    EXPECT_EQ(SnapshotScreen(), screen);
  }
}

TEST_F(PickItems, FailureLeavesEverythingAsItWas) {
  FillWithText();
  const std::vector<uint8_t> screen = SnapshotScreen();
  uint16_t choice = 2;
  EXPECT_FALSE(PickItem(ItemOf, 0, 10, 3, 30, 22, true, TestPickColors, PStr(" L "), choice));
  EXPECT_FALSE(PickItem(nullptr, 5, 10, 3, 30, 22, true, TestPickColors, PStr(" L "), choice));
  EXPECT_FALSE(PickItem(ItemOf, 5, 10, 3, 30, 4, true, TestPickColors, PStr(" L "), choice));
  EXPECT_FALSE(
      PickItem(ItemOf, 5, 70, 3, 90, 22, true, TestPickColors, PStr(" L "), choice));  // off the screen
  EXPECT_EQ(SnapshotScreen(), screen);
  EXPECT_EQ(KeysRead(), 0u);

  // Each request for memory failing in turn, until the list runs.
  uint32_t failures = 0;
  for (uint32_t n = 1; n < 20; ++n) {
    ScriptKeys({KeyEnter});
    FailAllocAt(n);
    Pick.Columns = 2;
    const bool ran = PickItem(ItemOf, 5, 10, 3, 30, 22, true, TestPickColors, PStr(" L "), choice);
    FailAllocAt(0);
    EXPECT_EQ(Pick.Columns, 2);
    EXPECT_EQ(SnapshotScreen(), screen) << "request " << n;
    EXPECT_EQ(GetHeapStats().Blocks, 0u) << "request " << n;
    EXPECT_EQ(TopWindow, nullptr);
    if (ran) break;
    EXPECT_EQ(KeysRead(), 0u) << "request " << n;
    ++failures;
  }
  EXPECT_GE(failures, 2u);  // the window's blocks and its place on the stack
  EXPECT_EQ(LastPickCommand, 9);
}

}  // namespace
}  // namespace vel
