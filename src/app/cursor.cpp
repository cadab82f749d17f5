// Help for the word under the text cursor (or the caller's word), and the topic index loop that
// follows when there was none. Both report a topic that cannot be shown with one message line and
// go on. The fixed places of both windows move in from the right and bottom edges only as far as
// a screen smaller than the window needs; on 80x25 and larger, a window that fits the PC screen
// at its fixed place stays there.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {

bool TopicUnshown = false;

namespace {

// Rows up to this one get the help window below the cursor, from the next row down to row 22;
// rows below it get the window above, from row 3 down to the row before the cursor.
constexpr uint8_t BelowThreshold = 10;
constexpr uint8_t BelowBottom = 22;
constexpr uint8_t AboveTop = 3;

// The topic index as the shell shows it.
constexpr uint8_t IndexLeft = 57;
constexpr uint8_t IndexTop = 2;
constexpr uint8_t IndexBottom = 20;
constexpr uint8_t IndexColumns = 1;

// The PC screen the fixed places were chosen for. A window whose shadow fits there keeps room
// for its shadow when it moves; one whose shadow does not fit there needs none elsewhere.
constexpr unsigned PcCols = PcScreenCols;
constexpr unsigned PcRows = PcScreenRows;
// The fewest rows a window can be drawn in: a frame line above and below one row of text.
constexpr unsigned MinRows = 3;
// Fewer rows than this on the side of the cursor that the fixed rule picks, and the help window
// goes to the side with more room.
constexpr unsigned UsefulRows = 5;

void ReportUnshown(uint16_t topic) {
  TopicUnshown = true;
  char number[8];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(topic));
  ConsoleWrite("Unable to display help for topic ");
  ConsoleWriteLine(number);
}

// The PC's screen or a larger one: the fixed places hold there as they stand.
bool PcScreenOrLarger() { return ScreenCols() >= PcCols && ScreenRows() >= PcRows; }

// The left column of a window standing from `left` to `right` at its place on the PC screen,
// moved left just as far as a smaller screen needs. The right column may lie past the PC screen's
// last (a help window wider than the PC screen shows at its place): off the PC's screen such a
// window moves as far as its whole width needs.
uint8_t FitLeft(uint8_t left, unsigned right) {
  const unsigned cols = ScreenCols();
  if (PcScreenOrLarger()) return left;
  const unsigned need = right + (right + 2 <= PcCols ? 2 : 0);
  if (need <= cols) return left;
  return static_cast<uint8_t>(need - cols >= left ? 1 : left - (need - cols));
}

// The bottom row of a window from `top` to `bottom` on the PC screen, moved up just as far as
// this screen needs: above the last row, where the shadow goes, unless that leaves too few rows.
uint8_t FitBottom(uint8_t top, uint8_t bottom) {
  const unsigned rows = ScreenRows();
  if (bottom + 1u <= rows || bottom >= PcRows) return std::min<uint8_t>(bottom, static_cast<uint8_t>(rows));
  if (rows - 1 >= top + MinRows - 1u) return static_cast<uint8_t>(rows - 1);
  return static_cast<uint8_t>(rows);
}

// The outer width of the help window: without a frame it is two columns narrower.
unsigned HelpWidth(const HelpFile* help) {
  const unsigned width = help->Header.WinWidth;
  return help->Framed ? width : (width >= 2 ? width - 2 : 0);
}

// The help window's right column at its fixed place.
unsigned HelpRight(const HelpFile* help) { return OpenLeft + std::max(HelpWidth(help), 1u) - 1; }

// The help window's rows for the cursor on row `row`: the fixed rule of below or above, then
// fitted to the screen; the other side when the first has too little room. The cursor row is
// never covered while the screen leaves a window of MinRows on either side.
void PlaceByCursor(HelpFile* help, uint8_t row) {
  const uint8_t left = FitLeft(OpenLeft, HelpRight(help));
  const auto belowTop = static_cast<uint8_t>(std::min<unsigned>(row + 1u, 255));
  const uint8_t belowBottom = FitBottom(belowTop, BelowBottom);
  const unsigned below = belowBottom >= belowTop ? belowBottom - belowTop + 1u : 0;
  const auto aboveBottom = static_cast<uint8_t>(row > 1 ? row - 1 : 0);
  uint8_t aboveTop = AboveTop;
  if (aboveBottom + 1u < aboveTop + MinRows) aboveTop = static_cast<uint8_t>(std::max(1, aboveBottom - 2));
  const unsigned above = aboveBottom >= aboveTop ? aboveBottom - aboveTop + 1u : 0;
  bool goBelow = row <= BelowThreshold;
  const unsigned chosen = goBelow ? below : above, other = goBelow ? above : below;
  if (chosen < UsefulRows && other > chosen) goBelow = !goBelow;
  if (std::max(below, above) < MinRows) {  // no room beside the cursor row: cover it
    PlaceHelpWindow(help, left, 1, FitBottom(1, OpenBottom));
  } else if (goBelow) {
    PlaceHelpWindow(help, left, belowTop, belowBottom);
  } else {
    PlaceHelpWindow(help, left, aboveTop, aboveBottom);
  }
}

// The topic for the word under the cursor, or for the caller's word: an equal name first, then
// one that contains the word.
uint16_t TopicForWord(HelpFile* help, const PStr* word) {
  if (word != nullptr) {
    const uint16_t topic = FindTopic(help, *word, NameEquals);
    return topic != 0 ? topic : FindTopic(help, *word, NameContains);
  }
  const uint16_t topic = TopicAtCursor(help, CursorCol(), CursorRow(), true, NameEquals);
  return topic != 0 ? topic : TopicAtCursor(help, CursorCol(), CursorRow(), true, NameContains);
}

}  // namespace

bool HelpWindowFits(const HelpFile* help) {
  // On the PC's screen and larger a window that does not fit is the viewer's to report, topic
  // by topic, as everywhere else.
  if (PcScreenOrLarger()) return true;
  const unsigned width = HelpWidth(help);
  char line[96];
  if (width > ScreenCols()) {
    std::snprintf(line, sizeof line, "Help window needs %u columns; the screen has %u.", width,
                  static_cast<unsigned>(ScreenCols()));
  } else if (ScreenRows() < MinRows) {
    std::snprintf(line, sizeof line, "Help window needs %u rows; the screen has %u.", MinRows,
                  static_cast<unsigned>(ScreenRows()));
  } else {
    return true;
  }
  ConsoleWriteLine(line);
  TopicUnshown = true;
  return false;
}

void FitOpenPlacement(HelpFile* help) {
  if (PcScreenOrLarger()) return;
  PlaceHelpWindow(help, FitLeft(OpenLeft, HelpRight(help)), OpenTop, FitBottom(OpenTop, OpenBottom));
}

bool HelpAtCursor(HelpFile* help, const PStr* word) {
  ShadowsOn = true;
  const uint16_t topic = TopicForWord(help, word);
  if (topic == 0) return false;
  return ShowAtCursor(help, topic);
}

bool ShowAtCursor(HelpFile* help, uint16_t topic) {
  PlaceByCursor(help, CursorRow());
  if (ViewTopic(help, topic)) return true;
  ReportUnshown(topic);
  return false;
}

void IndexRows(uint8_t& top, uint8_t& bottom) {
  top = ScreenRows() >= IndexTop + MinRows - 1 ? IndexTop : 1;
  bottom = FitBottom(top, IndexBottom);
}

void PlaceNameList(uint32_t width, uint8_t& left, uint8_t& right, uint8_t& top, uint8_t& bottom) {
  width = std::min<uint32_t>(width, ScreenCols());
  // Its shadow needs two columns right of it where the screen has them.
  const uint32_t room = ScreenCols() >= width + 2 ? ScreenCols() - width - 1 : ScreenCols() - width + 1;
  left = static_cast<uint8_t>(std::max<uint32_t>(1, std::min<uint32_t>(IndexLeft, room)));
  right = static_cast<uint8_t>(left + width - 1);
  IndexRows(top, bottom);
}

void TopicIndexLoop(HelpFile* help) {
  const uint32_t width = IndexWindowWidth(help->Header.NameSize, IndexColumns);
  // On the PC screen the index is cut at its right edge; it moves as that cut window would.
  const uint8_t left = FitLeft(IndexLeft, std::min(IndexLeft + width - 1, PcCols));
  uint8_t top = 0, bottom = 0;
  IndexRows(top, bottom);
  for (;;) {
    uint16_t topic = TopicIndex(help, left, top, bottom, IndexColumns);
    if (topic == 0) return;
    if (!ViewTopic(help, topic)) ReportUnshown(topic);
  }
}

}  // namespace vel
