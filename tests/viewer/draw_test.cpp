// Page drawing inside an open help window: characters and colours of a page, the selected
// cross-reference, a cross-reference drawn again, the PgUp/PgDn field, titles and clipping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.h"

namespace vel {
namespace {

using namespace vel::test;
using writer::Xref;

// The window: columns 5 to 24, rows 3 to 12; its text area columns 6 to 23, rows 4 to 11. Text
// column c stands on screen column c + 5, so LeftCol is column 7 and RightCol (17) column 22.
class Draw : public ViewerTest {
 protected:
  void Show(const std::string& text, uint8_t left = 5, uint8_t top = 3, uint8_t bottom = 12,
            uint8_t width = 20) {
    writer::HelpSource src;
    src.WinWidth = width;
    src.Topics = {{"Sample", text, true}, {"Other", "x", true}};
    Open(src, left, top, bottom);
    ASSERT_TRUE(LoadTopic(help, 1));
    for (int i = 1; i <= 3; ++i) layout.CodeColors[i] = help->Colors[4 + i];
    LayOutTopic(help, layout);
    BoxChars = help->BoxChars;
    uint8_t right = static_cast<uint8_t>(help->WinLeft + width - (help->Framed ? 1 : 3));
    ASSERT_TRUE(BuildWindow(win, help->WinLeft, help->WinTop, right,
                            static_cast<uint8_t>(help->WinTop + help->WinRows - 1), help->Framed,
                            help->Colors[1], help->Colors[0], help->Colors[2], PStr(" Sample ")));
    ASSERT_TRUE(OpenWindow(win));
  }
  // Closes the window and the help file, so that a case can start again with Show.
  void Finish() {
    if (win != nullptr) {
      CloseTopWindow();
      FreeWindow(win);
    }
    if (help != nullptr) CloseHelp(help);
    BoxChars = InitialBoxChars;
    ClearMemoryFiles();
  }
  void TearDown() override {
    Finish();
    ViewerTest::TearDown();
  }
  PageLayout layout;
  FramedWindow* win = nullptr;
};

TEST_F(Draw, PageTextColoursAndClipping) {
  Show("Hello " + Xref(2, "Link") + " end\r0123456789ABCDEFGHIJ\rnext");
  layout.SelSpot = 0;
  DrawPage(help, layout);
  EXPECT_EQ(ScreenText(4, 6, 18), " Hello Link end   ");
  EXPECT_EQ(ScreenAttrs(4, 6, 11),
            (std::vector<uint8_t>{0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x2E, 0x2E, 0x2E, 0x2E}));
  EXPECT_EQ(CellAttr(4, 17), 0x1E);
  // A long line is cut after RightCol; the next line starts again at LeftCol.
  EXPECT_EQ(ScreenText(5, 6, 18), " 0123456789ABCDEF ");
  EXPECT_EQ(ScreenText(6, 6, 18), " next             ");

  layout.SelSpot = 1;
  DrawPage(help, layout);
  EXPECT_EQ(ScreenAttrs(4, 13, 4), (std::vector<uint8_t>(4, 0x4E)));
  EXPECT_EQ(CellAttr(4, 17), 0x1E);
}

TEST_F(Draw, LevelInsideSelectedCrossReferenceReturnsToCrossReferenceColour) {
  Show(Xref(2,
            "ab\x01"
            "cd\x01"
            "ef") +
       "g");
  layout.SelSpot = 1;
  DrawPage(help, layout);
  EXPECT_EQ(ScreenText(4, 7, 7), "abcdefg");
  EXPECT_EQ(ScreenAttrs(4, 7, 7), (std::vector<uint8_t>{0x4E, 0x4E, 0x5F, 0x5F, 0x2E, 0x2E, 0x1E}));

  // Drawn again on its own, the same cross-reference shows its codes as characters, all in the
  // selected colour, and stops at its closing delimiter: its eight bytes cover the "g" and
  // reach one cell further.
  DrawSpot(help, layout, 1);
  EXPECT_EQ(ScreenText(4, 7, 9),
            "ab\x01"
            "cd\x01"
            "ef ");
  EXPECT_EQ(ScreenAttrs(4, 7, 9),
            (std::vector<uint8_t>{0x4E, 0x4E, 0x4E, 0x4E, 0x4E, 0x4E, 0x4E, 0x4E, 0x1E}));
  layout.SelSpot = 0;
  DrawSpot(help, layout, 1);
  EXPECT_EQ(ScreenAttrs(4, 7, 8), (std::vector<uint8_t>(8, 0x2E)));
}

TEST_F(Draw, SelectionStaysVisibleWhereTheDisplayShowsBothCrossReferenceColoursAlike) {
  // Monochrome and black-and-white screens show the two cross-reference colours alike; there
  // the selection is black on bright white. A colour screen keeps the help file's colours.
  struct Case {
    uint8_t mode, selected, other;
  } cases[] = {{3, 0x4E, 0x2E}, {1, 0x4E, 0x2E}, {7, 0xF0, 0x70}, {2, 0xF0, 0x7F}, {0, 0xF0, 0x7F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.mode});
    SetVideoMode(c.mode);
    Show(Xref(2, "one") + " " + Xref(2, "two"));
    layout.SelSpot = 1;
    DrawPage(help, layout);
    EXPECT_EQ(ScreenAttrs(4, 7, 7), (std::vector<uint8_t>{c.selected, c.selected, c.selected,
                                                          AdaptColor(0x1E), c.other, c.other, c.other}));
    // Moving the selection draws the two cross-references again, each in its new colour.
    layout.SelSpot = 2;
    DrawSpot(help, layout, 1);
    DrawSpot(help, layout, 2);
    EXPECT_EQ(ScreenAttrs(4, 7, 3), (std::vector<uint8_t>(3, c.other)));
    EXPECT_EQ(ScreenAttrs(4, 11, 3), (std::vector<uint8_t>(3, c.selected)));
    Finish();
  }
}

TEST_F(Draw, LevelOpenAtAPageBreakColoursTheNextPage) {
  Show(
      "\x01"
      "a\fb\x01"
      "c");
  ASSERT_EQ(layout.PageCount, 2);
  layout.CurPage = 2;
  DrawPage(help, layout);
  EXPECT_EQ(ScreenText(4, 7, 2), "bc");
  EXPECT_EQ(ScreenAttrs(4, 7, 2), (std::vector<uint8_t>{0x5F, 0x1E}));
}

TEST_F(Draw, SpotOnALongLineIsClippedAtRightCol) {
  Show("0123456789ABCD" + Xref(2, "wxyz"));
  ASSERT_EQ(layout.Spots[1].Col, 16);
  layout.SelSpot = 1;
  const auto before = SnapshotScreen();
  DrawSpot(help, layout, 1);
  // Columns 16 and 17 are drawn (screen 21, 22); "yz" would fall beyond RightCol.
  EXPECT_EQ(Differences(before, SnapshotScreen()), (std::vector<std::pair<int, int>>{{4, 21}, {4, 22}}));
  EXPECT_EQ(ScreenText(4, 21, 3), "wx ");
}

TEST_F(Draw, NothingOutsideTheWindowsInside) {
  // A one-row window (no frame fits) and a two-column one: the page has more rows and columns
  // than the inside, and the screen around it must stay as it was.
  struct Case {
    const char* what;
    uint8_t bottom, width;
  } cases[] = {{"one row", 3, 20}, {"two columns", 12, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FillScreen(std::vector<std::string>(25, std::string(80, '.')));
    Show("abcdefgh\rijklmnop\rqrstuvwx\r", 5, 3, c.bottom, c.width);
    const auto before = SnapshotScreen();
    DrawPage(help, layout);
    for (auto [row, col] : Differences(before, SnapshotScreen())) {
      EXPECT_TRUE(row >= win->InnerTop && row <= win->InnerBottom && col >= win->InnerLeft &&
                  col <= win->InnerRight)
          << row << "," << col;
    }
    EXPECT_EQ(ScreenText(static_cast<uint8_t>(win->InnerBottom + 1), 5, 20), std::string(20, '.'));
    Finish();
  }
}

TEST_F(Draw, PageMarksField) {
  Show("x");
  BoxChars.Ch[4] = '-';  // the field is made of the frame set in force
  struct Case {
    uint8_t page, count;
    const char* field;
  } cases[] = {
      {1, 3, "----- PgDn "},
      {2, 3, " PgUp/PgDn "},
      {3, 3, " PgUp -----"},
      {1, 1, "----- -----"},
  };
  for (const auto& c : cases) {
    layout.CurPage = c.page;
    layout.PageCount = c.count;
    DrawPageMarks(help, layout);
    // Bottom frame line row 12, columns 5 + 20 - 14 to 5 + 20 - 4.
    EXPECT_EQ(ScreenText(12, 11, 11), c.field) << int(c.page) << "/" << int(c.count);
    EXPECT_EQ(ScreenAttrs(12, 11, 11), std::vector<uint8_t>(11, 0x7E));
  }
  EXPECT_EQ(ScreenText(12, 22, 3), "\xCD\xCD\xBE");  // two frame characters, then the corner
}

TEST_F(Draw, PageMarksNeedWidth17) {
  for (int w : {16, 17}) {
    const auto width = static_cast<uint8_t>(w);
    Show("x", 5, 3, 12, width);
    layout.CurPage = 2;
    layout.PageCount = 3;
    const auto before = SnapshotScreen();
    DrawPageMarks(help, layout);
    std::string row = ScreenText(12, static_cast<uint8_t>(5 + width - 14), 11);
    if (width == 16) {
      EXPECT_EQ(SnapshotScreen(), before);
    } else {
      EXPECT_EQ(row, " PgUp/PgDn ");
    }
    Finish();
  }
}

TEST_F(Draw, TitlesAndRetitling) {
  writer::HelpSource src;
  src.WinWidth = 20;
  std::string longName(90, 'N');
  src.Topics = {{"Beta", "x", true}, {"", "y", true}, {longName, "z", true}};
  Open(src);
  EXPECT_EQ(TopicTitle(help, 1), PStr(" Beta "));
  EXPECT_TRUE(TopicTitle(help, 2).Empty());
  EXPECT_EQ(TopicTitle(help, 3), PStr(std::string(" ").append(79, 'N')));
  EXPECT_TRUE(TopicTitle(help, 4).Empty());  // no such topic

  ASSERT_TRUE(BuildWindow(win, 5, 3, 24, 12, true, 0x1E, 0x7E, 0x0E, TopicTitle(help, 1)));
  ASSERT_TRUE(OpenWindow(win));
  PutTextInArea("inside", 1, 1, 0x1E);
  const auto before = SnapshotScreen();
  RetitleWindow(help, layout, PStr(" Topics "));
  const std::string line(5, '\xCD');
  EXPECT_EQ(ScreenText(3, 5, 20), "\xD5" + line + " Topics " + line + "\xB8");
  EXPECT_EQ(CellAttr(3, 12), 0x0E);
  EXPECT_EQ(CellAttr(3, 5), 0x7E);
  for (auto [row, col] : Differences(before, SnapshotScreen())) EXPECT_EQ(row, 3);  // the inside stays
  RetitleWindow(help, layout, PStr());
  EXPECT_EQ(ScreenText(3, 5, 20), std::string("\xD5").append(18, '\xCD').append("\xB8"));

  // Without a frame there is no title to change.
  help->Framed = false;
  const auto plain = SnapshotScreen();
  RetitleWindow(help, layout, PStr(" Beta "));
  EXPECT_EQ(SnapshotScreen(), plain);
}

}  // namespace
}  // namespace vel
