// Help for the word under the text cursor, and the topic index loop that follows when there was
// none. Both report a topic that cannot be shown with one message line and go on.
#include <cstdio>

#include "app/app.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {

namespace {

// Rows up to this one get the help window below the cursor, from the next row down to row 22;
// rows below it get the window above, from row 3 down to the row before the cursor.
constexpr uint8_t BelowThreshold = 10;
constexpr uint8_t BelowBottom = 22;
constexpr uint8_t AboveTop = 3;
constexpr uint8_t HelpLeft = 10;

// The topic index as the shell shows it.
constexpr uint8_t IndexLeft = 57;
constexpr uint8_t IndexTop = 2;
constexpr uint8_t IndexBottom = 20;
constexpr uint8_t IndexColumns = 1;

void ReportUnshown(uint16_t topic) {
  char number[8];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(topic));
  ConsoleWrite("Unable to display help for topic ");
  ConsoleWriteLine(number);
}

}  // namespace

bool HelpAtCursor(HelpFile* help) {
  ShadowsOn = true;
  uint16_t topic = TopicAtCursor(help, CursorCol(), CursorRow(), true, NameEquals);
  if (topic == 0) topic = TopicAtCursor(help, CursorCol(), CursorRow(), true, NameContains);
  if (topic == 0) return false;

  uint8_t row = CursorRow();
  if (row <= BelowThreshold) {
    PlaceHelpWindow(help, HelpLeft, static_cast<uint8_t>(row + 1), BelowBottom);
  } else {
    PlaceHelpWindow(help, HelpLeft, AboveTop, static_cast<uint8_t>(row - 1));
  }
  if (ViewTopic(help, topic)) return true;
  ReportUnshown(topic);
  return false;
}

void TopicIndexLoop(HelpFile* help) {
  for (;;) {
    uint16_t topic = TopicIndex(help, IndexLeft, IndexTop, IndexBottom, IndexColumns);
    if (topic == 0) return;
    if (!ViewTopic(help, topic)) ReportUnshown(topic);
  }
}

}  // namespace vel
