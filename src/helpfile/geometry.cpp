// The topic list's geometry inside the help window, as OpenHelp sets its columns and the pick
// list divides the window among them. The viewer shows the list; velc warns where it cuts names.
#include "helpfile/helpfile.h"

namespace vel {

uint8_t ListColumns(uint8_t winWidth, uint8_t nameSize, uint8_t limit) {
  // Guard: NameSize below 2 would divide by zero, WinWidth below 4 leaves no room for a column.
  if (nameSize < MinNameSize || winWidth < MinWinWidth) return 0;
  const auto cols = static_cast<uint8_t>((winWidth - 4) / (nameSize - 1));
  return cols < limit ? cols : limit;
}

uint8_t ListItemWidth(uint8_t winWidth, uint8_t columns) {
  if (columns == 0 || winWidth < 2) return 0;
  return static_cast<uint8_t>(InsideCols(winWidth) / columns);
}

uint8_t LongestWholeName(uint8_t winWidth, uint8_t nameSize, uint8_t limit) {
  const uint8_t width = ListItemWidth(winWidth, ListColumns(winWidth, nameSize, limit));
  return width == 0 ? 0 : static_cast<uint8_t>(width - 1);
}

}  // namespace vel
