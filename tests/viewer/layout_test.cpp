// Page layout: where pages start and end, the colours carried to each page, the cross-references
// recorded, and the quiet limits. The text is put straight into a TextBuf of its exact size, so
// a read past its end is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/helpwriter/helpwriter.h"
#include "viewer/viewer.h"

namespace vel {
namespace {

using writer::Xref;

constexpr uint8_t XrefColor = 0x2E;

// A topic text in a buffer of exactly its size; `withEnd` adds the end code.
struct Laid {
  std::vector<uint8_t> buf;
  HelpFile help;
  PageLayout layout;

  Laid(const std::string& text, uint8_t winRows, bool withEnd = true, uint8_t winWidth = 20,
       const uint8_t codeColors[3] = nullptr) {
    buf.assign(text.begin(), text.end());
    if (withEnd) buf.push_back(0);
    help.TextBuf = buf.data();
    help.Header.MaxTopicSize = static_cast<uint16_t>(buf.size());
    help.Header.WinWidth = winWidth;
    help.WinRows = winRows;
    const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, XrefColor, 0x2E, 0x2E, 0x2E};
    std::copy(colors, colors + 8, help.Colors);
    for (int i = 0; i < 3; ++i) layout.CodeColors[i + 1] = codeColors ? codeColors[i] : colors[5 + i];
    layout.CurPage = 7;  // all three are reset by the layout
    layout.SelSpot = 3;
    layout.DrawnPage = 2;
    LayOutTopic(&help, layout);
  }
  // PageStart[1] to PageStart[PageCount + 1].
  std::vector<uint16_t> Starts() const {
    if (layout.PageCount == 0) return {};
    return std::vector<uint16_t>(layout.PageStart + 1, layout.PageStart + layout.PageCount + 2);
  }
};

std::string Lines(int n, const std::string& line = "x") {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r";
  return s;
}

TEST(LayOutTopic, PagesEndByRowsBreaksAndTheEnd) {
  struct Case {
    const char* what;
    std::string text;
    uint8_t winRows;
    std::vector<uint16_t> starts;
  } cases[] = {
      {"empty text", "", 4, {}},
      {"rows fill a page (2 rows)", "a\rb\rc\r", 4, {0, 4, 7}},
      {"full last page followed by the end: no empty page", "a\rb\r", 4, {0, 4}},
      {"break after text ends a page that is not full", "a\fb", 10, {0, 2, 4}},
      {"text ending right after a break", "a\f", 10, {0, 2}},
      {"break at the very start is skipped", "\fa", 10, {1, 3}},
      {"several breaks in a row are skipped", "\f\f\fa", 10, {3, 5}},
      {"break right after a page ended by its rows", "a\rb\r\fc", 4, {0, 5, 7}},
      {"19 rows with WinRows 21", Lines(19) + "y", 21, {0, 38, 40}},
  };
  for (const auto& c : cases) {
    Laid t(c.text, c.winRows);
    EXPECT_EQ(t.Starts(), c.starts) << c.what;
    EXPECT_EQ(t.layout.PageCount + 0u, c.starts.empty() ? 0u : c.starts.size() - 1) << c.what;
    EXPECT_EQ(t.layout.CurPage, 1) << c.what;
    EXPECT_EQ(t.layout.SelSpot, 0) << c.what;
    EXPECT_EQ(t.layout.DrawnPage, 0) << c.what;
    EXPECT_EQ(t.layout.LeftCol, 2) << c.what;
    EXPECT_EQ(t.layout.RightCol, 17) << c.what;
  }
}

TEST(LayOutTopic, NineteenPagesAtMost) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += (i == 20 ? Xref(7, "late") : "p") + "\f";
  Laid t(text, 10);
  EXPECT_EQ(t.layout.PageCount, 19);
  EXPECT_EQ(t.layout.PageStart[19], 36);
  EXPECT_EQ(t.layout.PageStart[20], 38);  // just past page 19's break
  // The cross-reference of the dropped twentieth page stays recorded there.
  ASSERT_EQ(t.layout.SpotCount, 1);
  EXPECT_EQ(t.layout.Spots[1].Page, 20);
}

TEST(LayOutTopic, FiftyCrossReferencesAtMost) {
  std::string text;
  for (uint16_t i = 1; i <= 51; ++i) text += Xref(i, "r") + " ";
  Laid t(text, 10, true, 255);
  EXPECT_EQ(t.layout.SpotCount, 50);
  EXPECT_EQ(t.layout.Spots[50].Target, 50);
  EXPECT_EQ(t.layout.Spots[50].Col, 2 + 49 * 2);
  EXPECT_EQ(t.layout.PageCount, 1);
}

TEST(LayOutTopic, RecordsCrossReferencesWhereTheirTextStands) {
  // The target bytes are 0C 0D, 00 05 and 0D 00: none of them is read as a code.
  std::string text = "ab\r" + Xref(0x0D0C, "one") + " " + Xref(0x0500, "two") + "\r\r   " + Xref(0x000D, "x");
  Laid t(text, 10);
  ASSERT_EQ(t.layout.PageCount, 1);
  EXPECT_EQ(t.layout.PageStart[2], text.size() + 1);
  ASSERT_EQ(t.layout.SpotCount, 3);
  struct Want {
    uint8_t row, col, length;
    uint16_t openPos, target;
  } want[] = {
      {2, 2, 3, 6, 0x0D0C},
      {2, 6, 3, 15, 0x0500},
      {4, 5, 1, 28, 0x000D},
  };
  for (int k = 1; k <= 3; ++k) {
    const XrefSpot& s = t.layout.Spots[k];
    const Want& w = want[k - 1];
    EXPECT_EQ(s.Page, 1) << k;
    EXPECT_EQ(s.Row, w.row) << k;
    EXPECT_EQ(s.Col, w.col) << k;
    EXPECT_EQ(s.Length, w.length) << k;
    EXPECT_EQ(s.OpenPos, w.openPos) << k;
    EXPECT_EQ(t.buf[s.OpenPos], 5) << k;
    EXPECT_EQ(s.Target, w.target) << k;
  }
}

TEST(LayOutTopic, CrossReferenceBeyondTheRightEdgeKeepsItsColumn) {
  Laid near(std::string(30, 'a') + Xref(1, "far"), 10);
  ASSERT_EQ(near.layout.SpotCount, 1);
  EXPECT_EQ(near.layout.Spots[1].Col, 32);
  EXPECT_GT(near.layout.Spots[1].Col, near.layout.RightCol);
  // Past column 255 the column stays at 255 rather than wrapping onto the visible columns.
  Laid past(std::string(300, 'a') + Xref(1, "far"), 10);
  ASSERT_EQ(past.layout.SpotCount, 1);
  EXPECT_EQ(past.layout.Spots[1].Col, 255);
}

TEST(LayOutTopic, ColourLevelsCarryAcrossPages) {
  const uint8_t codes[3] = {0x31, 0x32, 0x33};
  // Page 1 opens code 1 and a cross-reference; page 2 closes it; page 3 starts back on the base.
  Laid t(
      "\x01"
      "a\x05"
      "b\f\x05"
      "c\x01\fd",
      10, true, 20, codes);
  ASSERT_EQ(t.layout.PageCount, 3);
  const ColorStack& p1 = t.layout.PageColors[1];
  const ColorStack& p2 = t.layout.PageColors[2];
  const ColorStack& p3 = t.layout.PageColors[3];
  EXPECT_EQ(p1.Depth, 0);
  EXPECT_EQ(p1.Levels[0], 0x1E);
  ASSERT_EQ(p2.Depth, 2);
  EXPECT_EQ(p2.Levels[0], 0x1E);
  EXPECT_EQ(p2.Levels[1], 0x31);
  EXPECT_EQ(p2.Levels[2], XrefColor);
  EXPECT_EQ(p3.Depth, 0);
}

TEST(LayOutTopic, ColourLevelsStopAtSix) {
  const uint8_t codes[3] = {0x31, 0x32, 0x33};
  // Six levels open; the seventh (code 1 again) is ignored, so code 3 then closes level 6.
  Laid t("\x01\x02\x03\x01\x02\x03\x01x\f\x03y\fz", 10, true, 20, codes);
  ASSERT_EQ(t.layout.PageCount, 3);
  const ColorStack& p2 = t.layout.PageColors[2];
  ASSERT_EQ(p2.Depth, 6);
  const uint8_t want[7] = {0x1E, 0x31, 0x32, 0x33, 0x31, 0x32, 0x33};
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(p2.Levels[i], want[i]) << i;
  EXPECT_EQ(t.layout.PageColors[3].Depth, 5);
}

TEST(LayOutTopic, CodeInsideCrossReferenceClosesItsLevelWhenColoursAgree) {
  // Every code colour equals the cross-reference colour: code 1 closes the cross-reference's
  // level, and its closing delimiter then opens a new one, still open on the next page.
  Laid t(Xref(3,
              "a\x01"
              "b") +
             "\fnext",
         10);
  ASSERT_EQ(t.layout.PageCount, 2);
  EXPECT_EQ(t.layout.PageColors[2].Depth, 1);
  EXPECT_EQ(t.layout.PageColors[2].Levels[1], XrefColor);
  EXPECT_EQ(t.layout.Spots[1].Length, 0);  // the closing delimiter closed nothing
}

TEST(LayOutTopic, TextWithoutEndCodeEndsWithTheBuffer) {
  struct Case {
    std::string text;
    std::vector<uint16_t> starts;
  } cases[] = {
      {"abc\rde", {0, 6}},
      {"ab\rcd\r", {0, 6}},                      // the second line end fills the page
      {"abc" + std::string(1, '\x04'), {0, 4}},  // a cross-reference start with no room for its target
  };
  for (const auto& c : cases) {
    Laid t(c.text, 4, false);
    EXPECT_EQ(t.Starts(), c.starts) << c.text;
  }
}

}  // namespace
}  // namespace vel
