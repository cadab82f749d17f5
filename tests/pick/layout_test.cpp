// The pick list's layout: columns and rows fitted to the window, what cannot be shown refused,
// the view kept around the selection, and items filled column by column.
#include <gtest/gtest.h>

#include "pick/pick.h"
#include "tests/pick/pick_fixture.h"

namespace vel {
namespace {

using namespace vel::test;

using PickLayout = PickTest;

TEST_F(PickLayout, SetUpFitsColumnsToTheWindow) {
  struct {
    uint16_t items;
    uint8_t columns, width, height;
    bool framed;
    uint16_t perColumn, rows;
    uint8_t itemWidth;
    bool wrap;
    uint8_t markWidth;
    uint16_t markCol;
  } cases[] = {
      {1, 3, 30, 10, true, 1, 1, 10, true, 0, 30},           // one row, two empty columns
      {7, 3, 40, 10, true, 3, 3, 13, true, 0, 40},           // column 40 is left over
      {17, 3, 30, 5, true, 6, 5, 10, false, 14, 16},         // scrolls: long marks
      {17, 1, 5, 5, true, 17, 5, 5, false, 0, 5},            // too narrow for marks
      {17, 1, 6, 5, true, 17, 5, 6, false, 5, 1},            // short marks
      {17, 1, 14, 5, true, 17, 5, 14, false, 5, 9},          //
      {17, 1, 15, 5, true, 17, 5, 15, false, 14, 1},         // long marks
      {17, 1, 30, 5, false, 17, 5, 30, false, 0, 30},        // no frame, no marks
      {7, 0, 20, 10, true, 7, 7, 20, true, 0, 20},           // Columns 0 is taken as 1
      {65535, 2, 30, 5, true, 32768, 5, 15, false, 14, 16},  // the count does not wrap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << int{c.columns} << " columns, " << int{c.width}
                                    << "x" << int{c.height});
    FramedWindow* w = OpenInner(c.width, c.height, c.framed);
    ASSERT_NE(w, nullptr);
    Pick.Columns = c.columns;
    ASSERT_TRUE(SetUpPickList(w, ItemOf, c.items, TestPickColors));
    EXPECT_EQ(Pick.Width, c.width);
    EXPECT_EQ(Pick.RowsPerColumn, c.perColumn);
    EXPECT_EQ(Pick.Rows, c.rows);
    EXPECT_EQ(Pick.MarkRow, c.height + 1);
    EXPECT_EQ(Pick.ItemWidth, c.itemWidth);
    EXPECT_EQ(Pick.Wrap, c.wrap);
    EXPECT_EQ(Pick.MarksOn, c.markWidth != 0);
    EXPECT_EQ(Pick.MarkWidth, c.markWidth);
    EXPECT_EQ(Pick.MarkCol, c.markCol);
    EXPECT_EQ(Pick.Colors.C[5], TestPickColors.C[5]);
    FramedWindow* closed = CloseTopWindow();
    FreeWindow(closed);
  }
}

TEST_F(PickLayout, SetUpRefusesWhatCannotBeShown) {
  FramedWindow* w = OpenInner(20, 5);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(SetUpPickList(w, ItemOf, 0, TestPickColors));
  EXPECT_FALSE(SetUpPickList(w, nullptr, 3, TestPickColors));
  EXPECT_TRUE(SetUpPickList(w, ItemOf, 3, TestPickColors));
  FreeWindow(w);

  // A window that cannot be opened for want of memory.
  FramedWindow* closed = nullptr;
  ASSERT_TRUE(BuildWindow(closed, 2, 2, 20, 8, true, WinText, WinFrame, 0x70, PStr()));
  FailAllocAt(1);
  EXPECT_FALSE(SetUpPickList(closed, ItemOf, 3, TestPickColors));
  EXPECT_FALSE(closed->Active);
  FreeWindow(closed);
}

TEST_F(PickLayout, PlaceSelectionKeepsTheViewInsideTheColumns) {
  struct {
    uint16_t choice, row, placedRow, top;
  } cases[] = {
      {1, 1, 1, 1},                      // first item, first row
      {11, 11, 10, 2},                   // asked below the view: the last row shown
      {50, 1, 10, 41},                   // the last item is always on the last row
      {50, 50, 10, 41}, {45, 1, 5, 41},  // the view does not run past row 50
      {3, 0, 1, 3},                      // row 0 is brought up to 1
      {5, 3, 3, 3},                      // where asked, when that is possible
  };
  Pick.Width = 10;
  Pick.Rows = 10;
  ASSERT_TRUE(SetUpPickList(nullptr, ItemOf, 50, TestPickColors));
  ASSERT_EQ(Pick.RowsPerColumn, 50);
  for (const auto& c : cases) {
    uint16_t row = c.row;
    uint16_t top = 0;
    PlaceSelection(c.choice, row, top);
    EXPECT_EQ(row, c.placedRow) << "choice " << c.choice << " at row " << c.row;
    EXPECT_EQ(top, c.top) << "choice " << c.choice << " at row " << c.row;
  }
}

TEST_F(PickLayout, ColumnsAreFilledOneAfterTheOther) {
  Items = {"i1", "i2", "i3", "i4", "abcdefghijklmnopq", "i6", "i7"};
  FramedWindow* w = OpenInner(40, 5);
  ASSERT_NE(w, nullptr);
  // Dots over the inside show which cells were written.
  for (uint8_t row = 1; row <= 5; ++row) PutTextInArea(std::string(40, '.'), row, 1, WinText);
  Pick.Columns = 3;
  ASSERT_TRUE(SetUpPickList(w, ItemOf, 7, TestPickColors));
  DrawPickColumns(1, 0x5E);

  const uint8_t left = w->InnerLeft;
  const uint8_t top = w->InnerTop;
  const std::string blank(13, ' ');
  EXPECT_EQ(ScreenText(top, left, 40), "i1           i4           i7           .");
  EXPECT_EQ(ScreenText(top + 1, left, 40), "i2           abcdefghijklm" + blank + ".");  // cut
  EXPECT_EQ(ScreenText(top + 2, left, 40), "i3           i6           " + blank + ".");  // past the end
  EXPECT_EQ(ScreenText(top + 3, left, 40), std::string(40, '.'));                        // below Rows
  EXPECT_EQ(ScreenAttrs(top, left, 39), std::vector<uint8_t>(39, 0x5E));
  EXPECT_EQ(CellAttr(top, static_cast<uint8_t>(left + 39)), WinText);

  // A shorter text later in the same cell covers the longer one.
  Items[4] = "x";
  DrawPickItem(5, 2, 14, 0x5E);
  EXPECT_EQ(ScreenText(top + 1, left + 13, 13), "x" + std::string(12, ' '));
  FreeWindow(w);
}

}  // namespace
}  // namespace vel
