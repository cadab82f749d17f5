// The help command loop driven by scripted keys: what each command shows, when nothing is drawn,
// the selection moves, following and the history, the ways out, and the screen put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.h"

namespace vel {
namespace {

using namespace vel::test;
using writer::Xref;

// The help window: columns 5 to 34, rows 3 to 9; inside rows 4 to 8, five rows a page. Text
// column c stands on screen column c + 5.
constexpr uint8_t Left = 5, Top = 3, Bottom = 9, Width = 30;
constexpr int FirstRow = 4;

std::vector<uint8_t> AttrsOf(const std::vector<uint8_t>& shot, int row) {
  std::vector<uint8_t> a;
  for (int col = 6; col <= 33; ++col) a.push_back(ShotAttr(shot, row, col));
  return a;
}

// The screen column of the first cell of `row` (of the inside) in the selected colour, or 0.
int SelectedCol(const std::vector<uint8_t>& shot, int row) {
  for (int col = 6; col <= 33; ++col)
    if (ShotAttr(shot, FirstRow + row - 1, col) == 0x4E) return col;
  return 0;
}

class Loop : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    HelpKeyReader = PhotographingReader;
  }
  void OpenTopics(std::vector<writer::Topic> topics) {
    writer::HelpSource src;
    src.WinWidth = Width;
    src.Topics = std::move(topics);
    Open(src, Left, Top, Bottom);
    NoteHelpBlocks();
  }
  // Runs ViewTopic with the keys, checking that the screen comes back and no block stays held.
  bool View(uint16_t topic, std::initializer_list<uint16_t> keys) {
    ScriptKeys(keys);
    Shots.clear();
    const auto before = SnapshotScreen();
    const Rect area = TextArea();
    const uint8_t col = CursorCol(), row = CursorRow(), top = CursorTopLine(), color = CurrentColor();
    bool shown = ViewTopic(help, topic);
    EXPECT_EQ(SnapshotScreen(), before);
    EXPECT_EQ(TextArea(), area);
    EXPECT_EQ(CursorCol(), col);
    EXPECT_EQ(CursorRow(), row);
    EXPECT_EQ(CursorTopLine(), top);
    EXPECT_EQ(CurrentColor(), color);
    EXPECT_EQ(BoxChars, InitialBoxChars);
    EXPECT_EQ(BlocksBeyondHelp(), 0u);
    EXPECT_EQ(KeysLeft(), 0u) << "the loop ended before its keys were used";
    return shown;
  }
  // The inside's first row of screen photograph i, from the first text column.
  std::string Line(size_t i, int row = 1, int count = 12) {
    return ShotText(Shots.at(i), FirstRow + row - 1, 7, count);
  }
  std::string TitleLine(size_t i) { return ShotText(Shots.at(i), Top, Left, Width); }
};

// Three pages; the first and last with cross-references, the middle one without.
std::vector<writer::Topic> Paged() {
  return {
      {"Paged",
       "Page one\r" + Xref(2, "Alpha") + " " + Xref(2, "Beta") + "\fPage two\r\fPage three\r" +
           Xref(2, "Gamma"),
       true},
      {"Other", "Other text", true},
  };
}

TEST_F(Loop, ShowsTheTopicAndPutsTheScreenBack) {
  FillScreen(std::vector<std::string>(25, std::string(80, '#')));
  MoveCursor(40, 20);
  OpenTopics(Paged());
  help->BoxChars = BoxSet{{'+', '+', '+', '+', '=', '|'}};  // the help file's set is put in force
  EXPECT_TRUE(View(1, {KeyEsc}));
  ASSERT_EQ(Shots.size(), 1u);
  const auto& shot = Shots[0];
  auto eq = [](int n) { return std::string(n, '='); };
  EXPECT_EQ(TitleLine(0), "+" + eq(10) + " Paged " + eq(11) + "+");
  EXPECT_EQ(ShotText(shot, Bottom, Left, Width), "+" + eq(15) + "===== PgDn " + eq(2) + "+");
  EXPECT_EQ(ShotText(shot, 4, Left, Width), "| Page one" + std::string(19, ' ') + "|");
  EXPECT_EQ(ShotText(shot, 5, Left, Width), "| Alpha Beta" + std::string(17, ' ') + "|");
  EXPECT_EQ(AttrsOf(shot, 5)[1], 0x4E);  // the first cross-reference of the page is selected
  EXPECT_EQ(AttrsOf(shot, 5)[7], 0x2E);
  EXPECT_EQ(ShotText(shot, 10, Left, 1), "#");  // no shadow while shadows are off
  // Esc leaves the topic in the history, on its page and selection.
  ASSERT_EQ(help->HistHead, 1);
  EXPECT_EQ(help->History[0].Topic, 1);
  EXPECT_EQ(help->History[0].Page, 1);
  EXPECT_EQ(help->History[0].Spot, 1);
}

TEST_F(Loop, CursorIsHiddenWhileTheWindowIsOpen) {
  OpenTopics(Paged());
  static bool hidden;
  HelpKeyReader = [] {
    hidden = CursorHidden();
    return WaitKeyCode();
  };
  EXPECT_TRUE(View(1, {KeyEsc}));
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(CursorHidden());
}

TEST_F(Loop, PagingCommands) {
  OpenTopics(Paged());
  struct Step {
    uint16_t key;
    const char* line;  // first row of the inside after the key
    int selected;      // screen column of the selection on row 2, 0 for none
  } steps[] = {
      {KeyPgDn, "Page two    ", 0},  {KeyPgDn, "Page three  ", 7},
      {KeyPgUp, "Page two    ", 0},  {KeyHome, "Page one    ", 7},
      {KeyEnd, "Page three  ", 7},   {KeyCtrlR, "Page two    ", 0},
      {KeyCtrlC, "Page three  ", 7}, {KeyCtrlQ, "", 0},
      {Ch('r'), "Page one    ", 7},  {KeyCtrlQ, "", 0},
      {KeyCtrlC, "Page three  ", 7},
  };
  std::vector<uint16_t> keys;
  for (const auto& s : steps) keys.push_back(s.key);
  keys.push_back(KeyEsc);
  ScriptKeys(keys);
  EXPECT_TRUE(ViewTopic(help, 1));
  // Photograph i + 1 is the screen after key i.
  ASSERT_EQ(Shots.size(), keys.size());
  for (size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].key == KeyCtrlQ) continue;  // the first key of a sequence does nothing alone
    SCOPED_TRACE(i);
    EXPECT_EQ(Line(i + 1), steps[i].line);
    EXPECT_EQ(SelectedCol(Shots[i + 1], 2), steps[i].selected);
  }
  EXPECT_EQ(BlocksBeyondHelp(), 0u);
}

TEST_F(Loop, CommandsWithNothingToActOnDrawNothing) {
  OpenTopics({
      {"One", "Just one " + Xref(2, "ref") + "\fsecond page", true},
      {"Other", "Other text", true},
  });
  // On the first page: PgUp, Home, Left, Right, Up, Down (one cross-reference), Alt-F1 (empty
  // history), a printable key (1), an unbound key (0). Then on the last page: PgDn, End, Enter
  // (no cross-reference there).
  EXPECT_TRUE(View(1, {KeyPgUp, KeyHome, KeyLeft, KeyRight, KeyUp, KeyDown, KeyAltF1, Ch('a'), KeyF2, KeyEnd,
                       KeyPgDn, KeyEnd, KeyEnter, KeyEsc}));
  ASSERT_EQ(Shots.size(), 14u);
  for (size_t i = 1; i <= 9; ++i) EXPECT_EQ(Shots[i], Shots[0]) << "key " << i;
  EXPECT_NE(Shots[10], Shots[9]);
  for (size_t i = 11; i <= 13; ++i) EXPECT_EQ(Shots[i], Shots[10]) << "key " << i;
  EXPECT_EQ(help->History[0].Page, 2);  // Enter pushed nothing; Esc pushed page 2
  EXPECT_EQ(help->HistHead, 1);
}

TEST_F(Loop, MovingTheSelectionRedrawsTwoCrossReferences) {
  OpenTopics({
      {"Refs", "See " + Xref(2, "aa") + " and " + Xref(2, "bbb") + "\r\r  " + Xref(2, "cc"), true},
      {"Other", "Other text", true},
  });
  EXPECT_TRUE(View(1, {KeyRight, KeyRight, KeyRight, KeyLeft, KeyDown, KeyEsc}));
  ASSERT_EQ(Shots.size(), 6u);
  using Cells = std::vector<std::pair<int, int>>;
  const Cells aa = {{4, 11}, {4, 12}}, bbb = {{4, 18}, {4, 19}, {4, 20}}, cc = {{6, 9}, {6, 10}};
  auto both = [](Cells a, const Cells& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  };
  struct Want {
    Cells changed;
    int row, col;  // where the selection is afterwards
  } want[] = {
      {both(aa, bbb), 1, 18},  // Right
      {both(bbb, cc), 3, 9},   // Right
      {both(cc, aa), 1, 11},   // Right wraps to the first of the page
      {both(aa, cc), 3, 9},    // Left wraps to the last
      {both(cc, aa), 1, 11},   // Down from the last row wraps to the first row
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Differences(Shots[i], Shots[i + 1]), want[i].changed);
    EXPECT_EQ(SelectedCol(Shots[i + 1], want[i].row), want[i].col);
  }
}

TEST_F(Loop, FollowingAndGoingBackThroughTwentyTopics) {
  // Topic k leads to k + 1 from four cross-references, two on each of its two pages.
  std::vector<writer::Topic> topics;
  for (uint16_t k = 1; k <= 21; ++k) {
    uint16_t next = k < 21 ? k + 1 : 1;
    char name[8];
    std::snprintf(name, sizeof name, "T%02d", k);
    topics.push_back({name,
                      std::string("first\r") + Xref(next, "a") + " " + Xref(next, "b") + "\fsecond\r" +
                          Xref(next, "c") + " " + Xref(next, "d"),
                      true});
  }
  OpenTopics(topics);
  // In topic k: page 2 when k is even, the second cross-reference when k is a multiple of 3.
  std::vector<uint16_t> keys;
  for (int k = 1; k <= 20; ++k) {
    if (k % 2 == 0) keys.push_back(KeyPgDn);
    if (k % 3 == 0) keys.push_back(KeyRight);
    keys.push_back(KeyEnter);
  }
  const size_t back = keys.size() + 1;  // photograph index after the first Alt-F1
  for (int i = 0; i < 20; ++i) keys.push_back(KeyAltF1);
  keys.push_back(KeyEsc);
  ScriptKeys(keys);
  EXPECT_TRUE(ViewTopic(help, 1));
  ASSERT_EQ(Shots.size(), keys.size());
  EXPECT_EQ(Line(back - 1, 1, 5), "first");
  EXPECT_NE(TitleLine(back - 1).find(" T21 "), std::string::npos);
  // The 19 most recent topics come back, newest first, each as it was left.
  for (int k = 20; k >= 2; --k) {
    SCOPED_TRACE(k);
    size_t i = back + (20 - k);
    char name[8];
    std::snprintf(name, sizeof name, " T%02d ", k);
    EXPECT_NE(TitleLine(i).find(name), std::string::npos) << TitleLine(i);
    EXPECT_EQ(Line(i, 1, 6), k % 2 == 0 ? "second" : "first ");
    EXPECT_EQ(SelectedCol(Shots[i], 2), k % 3 == 0 ? 9 : 7);
  }
  // Topic 1 was dropped: the last Alt-F1 finds the history empty and changes nothing.
  EXPECT_EQ(Shots[back + 19], Shots[back + 18]);
  EXPECT_EQ(BlocksBeyondHelp(), 0u);
}

TEST_F(Loop, EscThenAnotherTopicThenBack) {
  OpenTopics(Paged());
  EXPECT_TRUE(View(1, {KeyEnd, KeyEsc}));
  EXPECT_TRUE(View(2, {KeyAltF1, KeyEsc}));
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_EQ(Line(0, 1, 10), "Other text");
  EXPECT_NE(TitleLine(1).find(" Paged "), std::string::npos);
  EXPECT_EQ(Line(1, 1, 10), "Page three");
  EXPECT_EQ(SelectedCol(Shots[1], 2), 7);
}

TEST_F(Loop, CommandsFifteenToEighteenLeaveLikeEsc) {
  OpenTopics(Paged());
  for (uint8_t command : {uint8_t{15}, uint8_t{16}, uint8_t{17}, uint8_t{18}}) {
    ResetKeyTables();
    ASSERT_TRUE(AddKeyBinding(HelpKeys, HelpKeysSize - 1, command, 1, KeyF2, 0));
    help->HistHead = help->HistTail = 0;
    EXPECT_TRUE(View(1, {KeyPgDn, KeyF2})) << int(command);
    EXPECT_EQ(help->HistHead, 1);
    EXPECT_EQ(help->History[0].Page, 2);
  }
}

TEST_F(Loop, TopicsThatCannotBeShown) {
  OpenTopics({
      {"Bad", "to " + Xref(0, "none") + " " + Xref(4, "past") + " " + Xref(3, "empty"), true},
      {"Ok", "fine", true},
      {"Nothing", "", false},
  });
  // Reached later: the loop ends with false, the window closes, the entry pushed stays.
  struct Case {
    std::initializer_list<uint16_t> keys;
    uint16_t target;
  } cases[] = {{{KeyEnter}, 0}, {{KeyRight, KeyEnter}, 4}, {{KeyRight, KeyRight, KeyEnter}, 3}};
  for (const auto& c : cases) {
    help->HistHead = help->HistTail = 0;
    EXPECT_FALSE(View(1, c.keys)) << c.target;
    EXPECT_EQ(help->HistHead, 1) << c.target;
    EXPECT_EQ(help->History[0].Topic, 1) << c.target;
  }
  // At the start: nothing is shown and no key is read.
  for (uint16_t topic : {uint16_t{0}, uint16_t{3}, uint16_t{4}}) {
    const uint32_t gen = ScreenGeneration();
    EXPECT_FALSE(View(topic, {})) << topic;
    EXPECT_EQ(ScreenGeneration(), gen) << topic;
    EXPECT_TRUE(Shots.empty()) << topic;
  }
  EXPECT_FALSE(ViewTopic(nullptr, 1));
}

TEST_F(Loop, PagesThatWereNotLaidOutShowAnEmptyWindow) {
  OpenTopics({{"Empty", "", true}, {"Two", "one " + Xref(1, "r") + "\ftwo", true}});
  const std::string blank(28, ' ');
  // An empty topic: every command is safe and nothing is drawn inside the window.
  EXPECT_TRUE(View(1, {KeyPgDn, KeyPgUp, KeyHome, KeyEnd, KeyRight, KeyDown, KeyEnter, KeyEsc}));
  for (const auto& shot : Shots) {
    EXPECT_EQ(shot, Shots[0]);
    for (int row = 4; row <= 8; ++row) EXPECT_EQ(ShotText(shot, row, 6, 28), blank);
  }
  EXPECT_NE(TitleLine(0).find(" Empty "), std::string::npos);

  // A start page beyond the last, with a selection number beyond the table: an empty window
  // until Home brings page 1.
  ScriptKeys({KeyRight, KeyEnter, KeyHome, KeyEsc});
  Shots.clear();
  EXPECT_TRUE(HelpLoop(help, 2, 25, 60));
  ASSERT_EQ(Shots.size(), 4u);
  EXPECT_EQ(ShotText(Shots[2], 4, 6, 28), blank);
  EXPECT_EQ(ShotText(Shots[2], Bottom, 21, 11), std::string(11, '\xCD'));  // no PgUp/PgDn field either
  EXPECT_EQ(Line(3, 1, 5), "one r");
  EXPECT_EQ(SelectedCol(Shots[3], 1), 11);
  EXPECT_EQ(BlocksBeyondHelp(), 0u);
}

TEST_F(Loop, EmptyTopicLeftOnPageZeroIsDrawnAgain) {
  // End on an empty topic makes page 0 current; whatever brings that page back must not leave
  // the previous contents of the window standing.
  OpenTopics({{"Empty", "", true}, {"Other", "Other text", true}});
  const std::string blank(28, ' ');
  EXPECT_TRUE(View(1, {KeyEnd, KeyF1, KeyAltF1, KeyEsc}));  // the list, then back from it
  ASSERT_EQ(Shots.size(), 3u);
  EXPECT_NE(TitleLine(2).find(" Empty "), std::string::npos) << TitleLine(2);
  for (int row = 4; row <= 8; ++row) EXPECT_EQ(ShotText(Shots[2], row, 6, 28), blank) << row;

  help->HistHead = help->HistTail = 0;
  EXPECT_TRUE(View(1, {KeyEnd, KeyEsc}));    // leaves Empty on page 0 in the history
  EXPECT_TRUE(View(2, {KeyAltF1, KeyEsc}));  // and brings it back over Other
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_NE(TitleLine(1).find(" Empty "), std::string::npos) << TitleLine(1);
  for (int row = 4; row <= 8; ++row) EXPECT_EQ(ShotText(Shots[1], row, 6, 28), blank) << row;
}

TEST_F(Loop, WindowThatCannotBeMadeShowsNothing) {
  OpenTopics(Paged());
  help->BoxChars = BoxSet{{'+', '+', '+', '+', '=', '|'}};
  PlaceHelpWindow(help, 60, Top, Bottom);  // 30 columns from column 60 pass the screen's edge
  const uint32_t gen = ScreenGeneration();
  EXPECT_FALSE(View(1, {}));  // with BoxChars put back and every block given back
  EXPECT_EQ(ScreenGeneration(), gen);
  EXPECT_EQ(help->HistHead, help->HistTail);
}

TEST_F(Loop, WithoutAFrameTheTextKeepsItsColumns) {
  FrameHelpWindows = false;
  OpenTopics(Paged());
  FrameHelpWindows = true;
  EXPECT_TRUE(View(1, {KeyEnd, KeyEnter, KeyEsc}));
  ASSERT_EQ(Shots.size(), 3u);
  // The window spans columns 5 to 32, so the text area is 28 columns wide as with a frame, and
  // the page starts on the window's top row.
  EXPECT_EQ(ShotText(Shots[0], Top, Left, 28), " Page one" + std::string(19, ' '));
  EXPECT_EQ(ShotAttr(Shots[0], Top, 32), 0x1E);
  EXPECT_EQ(ShotAttr(Shots[0], Top, 33), 0x07);
  // Following changes the page without a title to draw.
  EXPECT_EQ(ShotText(Shots[2], Top, Left, 11), " Other text");
}

TEST(MoveSpotUpDown, ChoosesOnTheReachedRow) {
  ResetPlatform();  // the moves redraw on the whole screen here
  // Each row of cross-references is given by its columns; `from` is (row, col) of the start.
  struct Case {
    const char* what;
    std::vector<std::vector<int>> rows;
    int fromRow, fromCol, d;
    int wantRow, wantCol;
  } cases[] = {
      {"down from 5 to the first at or right of it", {{5}, {10, 20, 40}}, 1, 5, 1, 2, 10},
      {"up from 45 to the first at or left of it", {{10, 20, 40}, {45}}, 2, 45, -1, 1, 40},
      {"down from 25: nearest", {{25}, {10, 20, 40}}, 1, 25, 1, 2, 20},
      {"up from 25: nearest", {{10, 20, 40}, {25}}, 2, 25, -1, 1, 20},
      {"down tie: the first met going down", {{15}, {10, 20}}, 1, 15, 1, 2, 10},
      {"up tie: the first met going up", {{10, 20}, {15}}, 2, 15, -1, 1, 20},
      {"down from the last row wraps", {{30}, {10}, {20}}, 3, 20, 1, 1, 30},
      {"up from the first row wraps", {{30}, {10}, {20, 25}}, 1, 30, -1, 3, 25},
      {"one row only: up", {{5, 10, 15}}, 1, 10, -1, 1, 10},
      {"one row only: down", {{5, 10, 15}}, 1, 10, 1, 1, 10},
      {"one cross-reference", {{7}}, 1, 7, 1, 1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    int n = 0, from = 0;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      int col = 2;
      for (int want : c.rows[r]) {
        text += std::string(want - col, ' ') + Xref(1, "x");
        col = want + 1;
        ++n;
        if (static_cast<int>(r) + 1 == c.fromRow && want == c.fromCol) from = n;
      }
      text += "\r";
    }
    std::vector<uint8_t> buf(text.begin(), text.end());
    buf.push_back(0);
    HelpFile help;
    help.TextBuf = buf.data();
    help.Header.MaxTopicSize = static_cast<uint16_t>(buf.size());
    help.Header.WinWidth = 80;
    help.WinRows = 20;
    PageLayout layout;
    LayOutTopic(&help, layout);
    ASSERT_EQ(layout.SpotCount, n);
    layout.SelSpot = static_cast<uint8_t>(from);
    MoveSpotUpDown(&help, layout, c.d);
    const XrefSpot& got = layout.Spots[layout.SelSpot];
    EXPECT_EQ(got.Row, c.wantRow);
    EXPECT_EQ(got.Col, c.wantCol);
  }
}

TEST(History, RingKeepsNineteen) {
  HelpFile help;
  for (uint16_t t = 1; t <= 25; ++t)
    PushHistory(&help, t, static_cast<uint8_t>(t % 7), static_cast<uint8_t>(t % 5));
  for (uint16_t t = 25; t >= 7; --t) {
    ASSERT_NE(help.HistHead, help.HistTail);
    HistoryEntry e = PopHistory(&help);
    EXPECT_EQ(e.Topic, t);
    EXPECT_EQ(e.Page, t % 7);
    EXPECT_EQ(e.Spot, t % 5);
  }
  EXPECT_EQ(help.HistHead, help.HistTail);
}

}  // namespace
}  // namespace vel
