// History entries the loop did not make itself: a page beyond the topic's layout, a selection
// beyond the cross-reference table, a topic beyond the file. Going back to them shows an empty
// window or ends the loop, and reads nothing outside a table (run under the sanitizers).
#include <gtest/gtest.h>

#include "tests/viewer/viewer_fixture.h"

namespace vel {
namespace {

using namespace vel::test;
using writer::Xref;

TEST_F(ViewerTest, HistoryEntriesOutsideTheirTablesAreSafe) {
  writer::HelpSource src;
  src.WinWidth = 30;
  src.Topics = {{"One", "one " + Xref(2, "two"), true}, {"Two", "two " + Xref(1, "one") + "\fpage 2", true}};
  Open(src, 5, 3, 9);  // inside rows 4 to 8, text from column 7
  HelpKeyReader = PhotographingReader;
  PushHistory(help, 7, 1, 0);     // a topic the file does not have
  PushHistory(help, 2, 200, 99);  // a page and a selection that topic 2 does not have

  // Back to page 200 of topic 2: an empty window; Home brings page 1 with its first
  // cross-reference selected; back again to topic 7 ends the loop.
  ScriptKeys({KeyAltF1, KeyEnter, KeyHome, KeyAltF1});
  const auto before = SnapshotScreen();
  EXPECT_FALSE(ViewTopic(help, 1));
  EXPECT_EQ(SnapshotScreen(), before);
  ASSERT_EQ(Shots.size(), 4u);
  EXPECT_EQ(ShotText(Shots[1], 4, 6, 28), std::string(28, ' '));
  EXPECT_EQ(ShotText(Shots[2], 4, 6, 28), std::string(28, ' ')) << "Enter without a selection does nothing";
  EXPECT_EQ(ShotText(Shots[3], 4, 7, 7), "two one");
  EXPECT_EQ(ShotAttr(Shots[3], 4, 11), TestColors[3]);
  // Both entries were taken out; nothing was pushed.
  EXPECT_EQ(help->HistHead, help->HistTail);
}

}  // namespace
}  // namespace vel
