// The topic list inside the help window (F1): the list in place of the page, the back key that
// puts the topic back as it was, choosing a topic, leaving, the tables read once per loop and the
// pick list's back-key entry bound only while the list runs.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/viewer/viewer_fixture.h"

namespace vel {
namespace {

using namespace vel::test;
using writer::Xref;

constexpr uint8_t Left = 5, Top = 3, Bottom = 9, Width = 30;
constexpr uint16_t BackEntry = 86;  // where the first binding lands in the default PickKeys

// PickKeys bytes 86 to 89 each time the pick list asked for a key.
std::vector<std::array<uint8_t, 4>> PickEntries;
uint8_t ColumnsSeen = 0;
uint16_t PickReader() {
  PickEntries.push_back(
      {PickKeys[BackEntry], PickKeys[BackEntry + 1], PickKeys[BackEntry + 2], PickKeys[BackEntry + 3]});
  ColumnsSeen = Pick.Columns;
  return PhotographingReader();
}

class TopicListTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    HelpKeyReader = PhotographingReader;
    Pick.KeyReader = PickReader;
    PickEntries.clear();
  }
  // Gamma (two pages, the second with two cross-references) is shown first; the list shows
  // place by place Beta, Alpha, Gamma.
  void OpenSample(std::vector<uint16_t> order = {3, 2, 1}) {
    writer::HelpSource src;
    src.WinWidth = Width;
    src.Topics = {
        {"Gamma", "Gamma one\f" + Xref(2, "to alpha") + " " + Xref(3, "to beta"), true},
        {"Alpha", "Alpha text", true},
        {"Beta", "Beta text", true},
    };
    src.IndexOrder = std::move(order);
    Open(src, Left, Top, Bottom);
    NoteHelpBlocks();
  }
  bool View(std::initializer_list<uint16_t> keys) {
    ScriptKeys(keys);
    Shots.clear();
    const auto before = SnapshotScreen();
    bool shown = ViewTopic(help, 1);
    EXPECT_EQ(SnapshotScreen(), before);
    EXPECT_EQ(BlocksBeyondHelp(), 0u);  // the tables are given back when the loop ends
    EXPECT_EQ(Pick.Columns, 1);
    EXPECT_EQ(KeysLeft(), 0u);
    return shown;
  }
  std::string Row(size_t shot, int row) { return ShotText(Shots.at(shot), row, Left, Width); }
};

TEST_F(TopicListTest, BackKeyPutsTheTopicBackAsItWas) {
  OpenSample();
  EXPECT_TRUE(View({KeyPgDn, KeyRight, KeyF1, KeyDown, KeyAltF1, KeyEsc}));
  ASSERT_EQ(Shots.size(), 6u);
  // Photograph 3: the list in the help window, its title in the frame, the first item chosen.
  EXPECT_NE(Row(3, Top).find(" Topics "), std::string::npos) << Row(3, Top);
  EXPECT_EQ(Row(3, Top + 1), "\xB3 Beta     Alpha    Gamma    \xB3");  // three columns of nine
  EXPECT_EQ(ShotAttr(Shots[3], Top + 1, Left + 1), 0x4E);
  EXPECT_EQ(ColumnsSeen, help->IndexCols);
  // After Alt-F1 the screen is exactly as before F1: title, page, selection and marks.
  EXPECT_EQ(Shots[5], Shots[2]);
  EXPECT_NE(Row(5, Top).find(" Gamma "), std::string::npos);
  // The history was not touched by the list; Esc pushed Gamma on page 2 with the second one.
  ASSERT_EQ(help->HistHead, 1);
  EXPECT_EQ(help->History[0].Topic, 1);
  EXPECT_EQ(help->History[0].Page, 2);
  EXPECT_EQ(help->History[0].Spot, 2);
}

TEST_F(TopicListTest, EscInTheListLeavesTheHelp) {
  OpenSample();
  EXPECT_TRUE(View({KeyF1, KeyEsc}));
  ASSERT_EQ(Shots.size(), 2u);
  EXPECT_EQ(help->HistHead, 0);  // left from the list: nothing pushed
}

TEST_F(TopicListTest, ChoosingShowsTheTopicAtThatPlaceAndBackReturns) {
  OpenSample();
  EXPECT_TRUE(View({KeyPgDn, KeyF1, KeyRight, KeyEnter, KeyAltF1, KeyEsc}));
  ASSERT_EQ(Shots.size(), 6u);
  // Place 2 of the index order is topic 2, Alpha, shown from its first page.
  EXPECT_NE(Row(4, Top).find(" Alpha "), std::string::npos) << Row(4, Top);
  EXPECT_EQ(Row(4, Top + 1).substr(1, 11), " Alpha text");
  EXPECT_EQ(Shots[5], Shots[1]);  // Gamma page 2, as F1 found it
}

TEST_F(TopicListTest, TablesAreReadOncePerLoop) {
  OpenSample();
  auto requests = [&](std::initializer_list<uint16_t> keys) {
    ResetHeapStats();
    EXPECT_TRUE(View(keys));
    return GetHeapStats().Requests;
  };
  const uint32_t none = requests({KeyEsc});
  const uint32_t once = requests({KeyF1, KeyAltF1, KeyEsc});
  const uint32_t twice = requests({KeyF1, KeyAltF1, KeyF1, KeyAltF1, KeyEsc});
  EXPECT_EQ(once - none, 2u);  // the name table and the index order
  EXPECT_EQ(twice, once);
}

TEST_F(TopicListTest, BackKeyEntryIsBoundOnlyWhileTheListRuns) {
  OpenSample();
  EXPECT_TRUE(View({KeyF1, KeyAltF1, KeyF1, KeyEsc}));
  // Both lists saw Alt-F1 bound to 17 in the same place; afterwards the entry is disabled.
  const std::array<uint8_t, 4> bound = {3, 0, 0x68, 17};
  ASSERT_EQ(PickEntries.size(), 2u);
  EXPECT_EQ(PickEntries[0], bound);
  EXPECT_EQ(PickEntries[1], bound);
  EXPECT_EQ((std::array<uint8_t, 4>{PickKeys[86], PickKeys[87], PickKeys[88], PickKeys[89]}),
            (std::array<uint8_t, 4>{3, 0xFF, 0xFF, 0}));
  EXPECT_EQ(PickKeys[90], 0);  // no second entry was appended
}

TEST_F(TopicListTest, ListNotOfferedChangesNothing) {
  struct Case {
    const char* what;
    void (*prepare)(HelpFile* help);
  } cases[] = {
      {"no columns for the names", [](HelpFile* h) { h->IndexCols = 0; }},
      {"no topics listed", [](HelpFile* h) { h->Header.IndexCount = 0; }},
      {"no key bound to going back",
       [](HelpFile*) { ASSERT_TRUE(AddKeyBinding(HelpKeys, HelpKeysSize - 1, 0, 1, KeyAltF1, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenSample();
    ResetKeyTables();
    c.prepare(help);
    EXPECT_TRUE(View({KeyF1, KeyEsc}));
    ASSERT_EQ(Shots.size(), 2u);
    EXPECT_EQ(Shots[1], Shots[0]);
    EXPECT_TRUE(PickEntries.empty());
    CloseHelp(help);
  }
}

TEST_F(TopicListTest, TableThatCannotBeReadIsTriedAgainLater) {
  OpenSample();
  // Before the first command the next heap request, the name table's block, is made to fail.
  static int reads;
  reads = 0;
  HelpKeyReader = [] {
    if (reads++ == 0) FailAllocAt(1);
    return PhotographingReader();
  };
  EXPECT_TRUE(View({KeyF1, KeyF1, KeyAltF1, KeyEsc}));
  ASSERT_EQ(Shots.size(), 4u);
  EXPECT_EQ(Shots[1], Shots[0]);      // the first F1 showed nothing
  EXPECT_EQ(PickEntries.size(), 1u);  // the second one ran the list
  EXPECT_EQ(Shots[3], Shots[0]);
}

TEST_F(TopicListTest, ChosenPlaceWithoutATopicEndsWithFalse) {
  OpenSample({0, 2, 3});
  EXPECT_FALSE(View({KeyF1, KeyEnter}));
  // The entry pushed before the attempt stays.
  ASSERT_EQ(help->HistHead, 1);
  EXPECT_EQ(help->History[0].Topic, 1);
}

// The list as drawn shows a name whole exactly when the geometry velc warns by says it does: a
// blank and the name must fit in the window's inside divided among IndexCols columns.
TEST_F(TopicListTest, DrawnNamesAreWholeWhereTheGeometrySaysSo) {
  const std::string nineteen = "NINETEEN_CHARACTERS";
  struct {
    uint8_t winWidth, nameSize;
    std::vector<std::string> names;
    bool whole;
  } cases[] = {
      {60, 20, {nineteen, "a", "b"}, true},                            // 2 columns of 29
      {30, 20, {nineteen, "a"}, true},                                 // 1 column of 28
      {40, 13, {"EXIT_SUCCESS", "fopen", "printf", "strlen"}, false},  // 3 columns of 12
      {41, 13, {"EXIT_SUCCESS", "fopen", "printf", "strlen"}, true},   // 3 columns of 13
      {64, 21, {nineteen + "S", "x"}, false},                          // 3 columns of 20
  };
  for (const auto& c : cases) {
    writer::HelpSource src;
    src.WinWidth = c.winWidth;
    src.NameSize = c.nameSize;
    for (const std::string& name : c.names) src.Topics.push_back({name, "text", true});
    Open(src, 1, 2, 12);
    ScriptKeys({KeyF1, KeyEsc});
    Shots.clear();
    EXPECT_TRUE(ViewTopic(help, 1));
    ASSERT_EQ(Shots.size(), 2u);
    std::string list;
    for (int row = 3; row <= 11; ++row) list += ShotText(Shots[1], row, 1, c.winWidth) + "\n";
    const uint8_t longest = LongestWholeName(c.winWidth, c.nameSize, OpenColumns);
    bool allWhole = true;
    for (const std::string& name : c.names) {
      const bool shown = list.find(" " + name) != std::string::npos;
      EXPECT_EQ(shown, name.size() <= longest) << name << " at width " << int(c.winWidth) << ":\n" << list;
      allWhole = allWhole && shown;
    }
    EXPECT_EQ(allWhole, c.whole) << int(c.winWidth) << ":\n" << list;
    CloseHelp(help);
  }
}

}  // namespace
}  // namespace vel
