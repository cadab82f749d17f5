// The topic index: its window fitted to the names, the help file's title, colours and frame, the
// topic chosen through the order table, items that stay inside the tables, and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.h"
#include "viewer/viewer.h"

namespace vel {
namespace {

using namespace vel::test;

const char H = '\xCD';

// Topics named by the caller, with a line of text each, listed in `order` (empty: by name).
writer::HelpSource Named(const std::vector<std::string>& names, std::vector<uint16_t> order = {},
                         uint8_t nameSize = 0) {
  writer::HelpSource src;
  for (const std::string& n : names) src.Topics.push_back({n, "Text of " + n, true});
  src.IndexOrder = std::move(order);
  src.NameSize = nameSize;
  return src;
}

// One row of a framed list: the item padded to the inside and the vertical frame on both sides.
std::string Framed(const std::string& item, size_t width) {
  return "\xB3" + item + std::string(width - item.size(), ' ') + "\xB3";
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i)
    names.push_back(std::string(i < 10 ? "T0" : "T").append(std::to_string(i)));
  return names;
}

class TopicIndexTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    FrameHelpWindows = true;
    Pick.KeyReader = PhotographingReader;
    // Text everywhere, so that the cells the window gives back can be checked.
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(std::string(80, static_cast<char>('a' + r)));
    FillScreen(rows);
  }
  // The shell's placement: column 57, rows 2 to at most 20, one column.
  uint16_t Index(const std::vector<uint16_t>& keys, uint8_t columns = 1) {
    ScriptKeys(keys);
    return TopicIndex(help, 57, 2, 20, columns);
  }
};

TEST_F(TopicIndexTest, WindowFitsTheNames) {
  struct {
    int topics;
    uint8_t nameSize;
    int right, bottom;
  } cases[] = {
      {5, 16, 75, 8},    // inside 17 wide, 5 rows
      {17, 16, 75, 20},  // 17 rows still fit
      {18, 16, 75, 20},  // one more scrolls
      {5, 22, 80, 8},    // 81 is past the screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.topics << " topics, NameSize " << int{c.nameSize});
    Open(Named(Numbered(c.topics), {}, c.nameSize));
    const std::vector<uint8_t> screen = SnapshotScreen();
    Shots.clear();
    EXPECT_EQ(Index({}), 0);  // the script yields Esc
    ASSERT_EQ(Shots.size(), 1u);
    const auto& shot = Shots[0];
    EXPECT_EQ(ShotText(shot, 2, 57, 1), "\xD5");
    EXPECT_EQ(ShotText(shot, 2, c.right, 1), "\xB8");
    EXPECT_EQ(ShotText(shot, c.bottom, 57, 1), "\xD4");
    EXPECT_EQ(ShotText(shot, c.bottom, c.right, 1), "\xBE");
    EXPECT_EQ(ShotText(shot, c.bottom + 1, 57, 1), std::string(1, static_cast<char>('a' + c.bottom)));
    if (c.right < 80) {
      EXPECT_EQ(ShotText(shot, 3, c.right + 1, 1), "c");
    }
    const int width = c.right - 57 - 1;
    EXPECT_EQ(ShotText(shot, 3, 58, width), " T01" + std::string(width - 4, ' '));
    const bool scrolls = c.topics > 17;
    EXPECT_EQ(ShotText(shot, c.bottom, 58, width).find("for more") != std::string::npos, scrolls);
    EXPECT_EQ(SnapshotScreen(), screen);
    CloseHelp(help);
  }
}

TEST_F(TopicIndexTest, TitleColoursAndFrameAreTheHelpFiles) {
  Open(Named(Numbered(3)));
  help->BoxChars = BoxSet{{'/', '\\', '\\', '/', '=', '!'}};
  EXPECT_EQ(Index({}), 0);
  ASSERT_EQ(Shots.size(), 1u);
  const auto& shot = Shots[0];
  // Inside 5 wide: " Topics " is cut to the inside and stands in the top line.
  EXPECT_EQ(ShotText(shot, 2, 57, 7), "/ Topi\\");
  EXPECT_EQ(ShotText(shot, 3, 57, 7), "! T01 !");
  EXPECT_EQ(ShotText(shot, 6, 57, 7), "\\=====/");
  EXPECT_EQ(ShotAttr(shot, 2, 57), TestColors[0]);
  EXPECT_EQ(ShotAttr(shot, 2, 59), TestColors[2]);
  EXPECT_EQ(ShotAttr(shot, 3, 58), TestColors[3]);  // the chosen item
  EXPECT_EQ(ShotAttr(shot, 4, 58), TestColors[1]);
  EXPECT_EQ(BoxChars, InitialBoxChars);
  const PickColors colors = TopicListColors(help);
  const PickColors expected = {
      {TestColors[1], TestColors[0], TestColors[2], TestColors[3], TestColors[1], TestColors[3]}};
  EXPECT_EQ(std::vector<uint8_t>(colors.C, colors.C + 6), std::vector<uint8_t>(expected.C, expected.C + 6));
}

TEST_F(TopicIndexTest, LongNamesAreCutAtTheScreenEdge) {
  // NameSize 23: the window would end at column 82; the inside is columns 58 to 79.
  Open(Named({"ABCDEFGHIJKLMNOPQRSTUV", "Short"}, {}, 23));
  EXPECT_EQ(Index({}), 0);
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(ShotText(Shots[0], 3, 57, 24), Framed(" ABCDEFGHIJKLMNOPQRSTU", 22));
  EXPECT_EQ(ShotText(Shots[0], 4, 57, 24), Framed(" Short", 22));
}

TEST_F(TopicIndexTest, ChoosingYieldsTheTopicAtThatPlaceOfTheOrder) {
  Open(Named({"Alpha", "Beta", "Gamma", "Delta", "Eps"}, {4, 2, 5, 1, 3}));
  NoteHelpBlocks();
  Pick.Columns = 2;
  EXPECT_EQ(Index({KeyDown, KeyDown, KeyEnter}), 5);
  EXPECT_EQ(ShotText(Shots[0], 3, 58, 6), " Delta");
  EXPECT_EQ(ShotText(Shots[0], 5, 58, 4), " Eps");
  EXPECT_EQ(Index({KeyDown, KeyEsc}), 0);
  EXPECT_EQ(Index({KeyEnter}), 4);  // each list starts on its first item again
  EXPECT_EQ(Pick.Columns, 2);
  EXPECT_EQ(BlocksBeyondHelp(), 0u);
  EXPECT_EQ(TopicListNames, nullptr);
  EXPECT_EQ(TopicListOrder, nullptr);
}

TEST_F(TopicIndexTest, OrderEntriesOutsideTheNameTableAreBlank) {
  // Places 2 and 3 name topic 0 and topic 9 of a file with 4 topics.
  Open(Named({"Alpha", "Beta", "Gamma", "Delta"}, {2, 0, 9, 1}));
  struct {
    std::vector<uint16_t> keys;
    uint16_t topic;
  } cases[] = {{{KeyEnter}, 2}, {{KeyDown, KeyEnter}, 0}, {{KeyDown, KeyDown, KeyEnter}, 9}};
  for (const auto& c : cases) EXPECT_EQ(Index(c.keys), c.topic) << c.keys.size();
  const auto& shot = Shots[0];
  EXPECT_EQ(ShotText(shot, 3, 57, 9), Framed(" Beta", 7));
  EXPECT_EQ(ShotText(shot, 4, 57, 9), Framed("", 7));
  EXPECT_EQ(ShotText(shot, 5, 57, 9), Framed("", 7));
  EXPECT_EQ(ShotText(shot, 6, 57, 9), Framed(" Alpha", 7));
}

// Tables of exactly their size, so that a read past either is caught.
TEST_F(TopicIndexTest, ItemTextStaysInsideTheTables) {
  std::vector<uint8_t> names = {2, 'A', 'b', 0, 3, 'X', 'y', 'z'};  // NameSize 4, the second cut
  std::vector<uint16_t> order = {2, 3, 0};
  TopicListNames = names.data();
  TopicListOrder = order.data();
  TopicListNameSize = 4;
  TopicListCount = 2;  // two topics: the third place is not read
  EXPECT_EQ(TopicItemText(1), PStr(" Xyz"));
  EXPECT_EQ(TopicItemText(2), PStr(" "));  // topic 3 of 2
  EXPECT_EQ(TopicItemText(3), PStr(" "));
  EXPECT_EQ(TopicItemText(0), PStr(" "));
  TopicListOrder = nullptr;  // no order table held: nothing is read, whatever the count says
  EXPECT_EQ(ListedTopic(1), 0);
  EXPECT_EQ(TopicItemText(1), PStr(" "));
  TopicListNames = nullptr;
  TopicListOrder = nullptr;
  TopicListCount = 0;
}

TEST_F(TopicIndexTest, NothingShownWhenTheListCannotBe) {
  writer::HelpSource none = Named({"Alpha", "Beta"});
  none.IndexCount = 0;
  Open(none);
  NoteHelpBlocks();
  const std::vector<uint8_t> screen = SnapshotScreen();
  EXPECT_EQ(Index({KeyEnter}), 0);
  EXPECT_EQ(KeysRead(), 0u);
  EXPECT_EQ(TopicIndex(nullptr, 57, 2, 20, 1), 0);
  EXPECT_EQ(SnapshotScreen(), screen);
  CloseHelp(help);

  // Each request for memory failing in turn, until the list is shown.
  Open(Named(Numbered(6)));
  NoteHelpBlocks();
  uint32_t failures = 0;
  for (uint32_t n = 1; n < 20; ++n) {
    Pick.Columns = 1;
    ScriptKeys({KeyEnter});
    FailAllocAt(n);
    const uint16_t topic = TopicIndex(help, 57, 2, 20, 1);
    FailAllocAt(0);
    EXPECT_EQ(BlocksBeyondHelp(), 0u) << "request " << n;
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
    EXPECT_EQ(SnapshotScreen(), screen) << "request " << n;
    EXPECT_EQ(BoxChars, InitialBoxChars);
    if (topic != 0) break;
    EXPECT_EQ(KeysRead(), 0u) << "request " << n;
    ++failures;
  }
  EXPECT_GE(failures, 3u);  // two tables and the window at least
}

}  // namespace
}  // namespace vel
