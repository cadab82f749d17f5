// The pick list's layout: how a window's inner area turns into columns and rows, where each item
// stands, which part of the columns is in view, and the drawing of item cells and scroll marks.
// The command loop and the entry points are in loop.cpp; the window is the window layer's.
#include <algorithm>

#include "pick/pick.h"

namespace vel {

PickList Pick;
uint8_t LastPickCommand = 0;

uint16_t ColumnCount() { return Pick.Columns == 0 ? uint16_t{1} : uint16_t{Pick.Columns}; }
uint16_t ItemsPerColumn() { return Pick.RowsPerColumn == 0 ? uint16_t{1} : Pick.RowsPerColumn; }

namespace {

constexpr uint8_t UpArrow = 0x18;
constexpr uint8_t DownArrow = 0x19;

}  // namespace

void SavePickState(PickList& saved) { saved = Pick; }
void RestorePickState(const PickList& saved) { Pick = saved; }

bool SetUpPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors) {
  bool ok = true;
  if (window != nullptr) {
    if (!window->Active) (void)OpenWindow(window);
    Pick.Width = static_cast<uint16_t>(window->InnerRight - window->InnerLeft + 1);
    Pick.Rows = static_cast<uint16_t>(window->InnerBottom - window->InnerTop + 1);
    if (!window->Active) ok = false;
  }
  Pick.MarkRow = static_cast<uint16_t>(Pick.Rows + 1);
  Pick.ItemCount = itemCount;
  const uint16_t columns = ColumnCount();
  Pick.ItemWidth = static_cast<uint8_t>(std::min<uint32_t>(Pick.Width / columns, 255));
  Pick.ItemText = itemText;
  // In 32 bits, so that a count near 65535 does not wrap.
  Pick.RowsPerColumn = static_cast<uint16_t>((uint32_t{itemCount} + columns - 1) / columns);
  Pick.Rows = std::min(Pick.Rows, Pick.RowsPerColumn);
  Pick.Wrap = Pick.Rows == Pick.RowsPerColumn;
  Pick.MarksOn = window != nullptr && window->HasFrame && Pick.RowsPerColumn > Pick.Rows && Pick.Width > 5;
  Pick.MarkWidth = !Pick.MarksOn ? 0 : Pick.Width <= 14 ? 5 : 14;
  Pick.MarkCol = static_cast<uint16_t>(Pick.Width - Pick.MarkWidth);
  Pick.Colors = colors;
  if (Pick.Rows == 0 || itemText == nullptr) ok = false;
  return ok;
}

// The view follows the selection only as far as needed and never runs past the columns' end.
void PlaceSelection(uint16_t choice, uint16_t& row, uint16_t& top) {
  const uint16_t perColumn = ItemsPerColumn();
  const uint16_t r = static_cast<uint16_t>(static_cast<uint16_t>(choice - 1) % perColumn + 1);
  row = std::min(row, r);
  row = std::min(row, Pick.Rows);
  const uint16_t below = static_cast<uint16_t>(perColumn - r);
  if (Pick.Rows > below) row = std::max(row, static_cast<uint16_t>(Pick.Rows - below));
  row = std::max(row, uint16_t{1});
  top = static_cast<uint16_t>(r - row + 1);
}

// Item 0 and items past ItemCount are drawn as blank cells.
void DrawPickItem(uint16_t item, uint16_t row, uint16_t col, uint8_t color) {
  PStr text;
  if (item >= 1 && item <= Pick.ItemCount && Pick.ItemText != nullptr) text = Pick.ItemText(item);
  if (text.Len() > Pick.ItemWidth)
    text.SetLen(Pick.ItemWidth);
  else
    text = PadRight(text, Pick.ItemWidth);
  PutTextInArea(text, static_cast<uint8_t>(row), static_cast<uint8_t>(col), color);
}

void DrawPickColumns(uint16_t top, uint8_t color) {
  const uint16_t columns = ColumnCount();
  for (uint16_t c = 0; c < columns; ++c) {
    const uint16_t col = static_cast<uint16_t>(c * Pick.ItemWidth + 1);
    for (uint16_t j = 1; j <= Pick.Rows; ++j) {
      // In 32 bits: an item number past 65535 lies past ItemCount and must not wrap onto one.
      const uint32_t item = uint32_t{c} * Pick.RowsPerColumn + top - 1 + j;
      DrawPickItem(item <= Pick.ItemCount ? static_cast<uint16_t>(item) : uint16_t{0}, j, col, color);
    }
  }
}

// Long marks " ^v for more ", short marks their first four characters, on the bottom frame line.
void DrawMoreMarks(uint16_t top, uint8_t color) {
  if (Pick.MarkWidth == 0) return;
  PStr text(" ");
  text.Append(top > 1 ? UpArrow : uint8_t{' '});
  text.Append(uint32_t{top} + Pick.Rows <= Pick.RowsPerColumn ? DownArrow : uint8_t{' '});
  text.Append(" for more ");
  text.SetLen(static_cast<uint8_t>(Pick.MarkWidth - 1));
  PutTextInArea(text, static_cast<uint8_t>(Pick.MarkRow), static_cast<uint8_t>(Pick.MarkCol), color);
}

}  // namespace vel
