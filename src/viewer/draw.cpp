// Page drawing: a laid-out page inside the help window's text area, one cross-reference again
// when the selection moves, the PgUp/PgDn field in the bottom frame line and the title in the
// top one. The window itself is the loop's; its inside is the current TextArea.
#include <string_view>

#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

PStr PageUpMark("PgUp");
PStr PageDownMark("PgDn");

namespace {

constexpr uint8_t MaxTitle = 80;

// One character at (row, col) of the text area, unless it falls outside the text columns
// (beyond RightCol) or outside the window's inside.
void PutChar(const PageLayout& layout, uint8_t ch, uint32_t row, uint32_t col, uint8_t color) {
  Rect area = TextArea();
  uint32_t rows = area.Bottom - area.Top + 1u;
  uint32_t cols = area.Right - area.Left + 1u;
  if (row < 1 || row > rows || col > layout.RightCol || col > cols) return;
  char c = static_cast<char>(ch);
  PutTextInArea(std::string_view(&c, 1), static_cast<uint8_t>(row), static_cast<uint8_t>(col), color);
}

// The colour of the selected cross-reference. A display that shows it and the other
// cross-references alike (a monochrome screen turns both into reverse video) draws it black on
// bright white instead, the one attribute beside reverse video that such a display keeps apart
// from it: reverse with the top bit set in monochrome, a bright background in black and white.
uint8_t SelectedColor(const HelpFile* help) {
  constexpr uint8_t BrightReverse = 0xF0;
  const uint8_t selected = help->Colors[3];
  const uint8_t xref = help->Colors[4];
  if (selected == xref || AdaptColor(selected) != AdaptColor(xref)) return selected;
  return AdaptColor(BrightReverse) != AdaptColor(xref) ? BrightReverse : selected;
}

}  // namespace

// A page that was not laid out (an empty topic, a page beyond PageCount) shows a blank window.
void DrawPage(const HelpFile* help, const PageLayout& layout) {
  ClearTextArea();
  const uint8_t page = layout.CurPage;
  if (!PageLaidOut(layout, page)) return;
  const uint8_t xrefColor = help->Colors[4];
  const uint8_t selColor = SelectedColor(help);
  uint32_t selOpen = 0x10000;  // a position no text byte has
  if (layout.SelSpot >= 1 && layout.SelSpot <= layout.SpotCount)
    selOpen = layout.Spots[layout.SelSpot].OpenPos;

  // The walk from the page's start, in the colours in force there, up to the page's end.
  TextWalk walk = HelpTextWalk(help, layout);
  walk.Paging = false;
  walk.Pos = layout.PageStart[page];
  walk.Running = layout.PageColors[page];
  uint8_t color = walk.Running.Levels[walk.Running.Depth];
  const uint32_t end = layout.PageStart[page + 1];
  while (!walk.Done && walk.Pos < end) {
    const WalkStep step = TakeStep(walk);
    switch (step.Byte) {
      case FirstSwitch:
      case FirstSwitch + 1:
      case LastSwitch:
        if (step.Change != 0) color = walk.Running.Levels[walk.Running.Depth];
        break;
      case XrefDelim:
        // The stack holds the cross-reference colour for the selected one too, so that its
        // closing delimiter is still recognised.
        if (step.Change < 0) color = walk.Running.Levels[walk.Running.Depth];
        if (step.Change > 0) color = step.At == selOpen ? selColor : xrefColor;
        break;
      default:
        if (!IsControlByte(step.Byte)) PutChar(layout, step.Byte, step.Row + 1, step.Col, color);
        break;
    }
  }
}

void DrawSpot(const HelpFile* help, const PageLayout& layout, uint8_t spot) {
  if (spot < 1 || spot > layout.SpotCount) return;
  const XrefSpot& x = layout.Spots[spot];
  if (x.Page != layout.CurPage || !PageLaidOut(layout, layout.CurPage)) return;
  const uint8_t color = spot == layout.SelSpot ? SelectedColor(help) : help->Colors[4];
  uint32_t row = x.Row;
  uint32_t col = x.Col;
  const uint32_t end = layout.PageStart[layout.CurPage + 1];
  // Codes 1 to 4 inside the text are drawn as they stand: only the page drawing reads them.
  for (uint32_t p = x.OpenPos + 1u; p < end; ++p) {
    uint8_t b = TextByte(help, p);
    if (b == XrefDelim || b == PageBreak || b == EndByte) break;
    if (b == LineEnd) {
      ++row;
      col = layout.LeftCol;
      continue;
    }
    PutChar(layout, b, row, col, color);
    ++col;
  }
}

void DrawPageMarks(const HelpFile* help, const PageLayout& layout) {
  const uint8_t width = help->Header.WinWidth;
  if (width < 17) return;
  PStr field = RepeatChar(BoxChars.Ch[4], 11);
  field[6] = ' ';
  if (layout.CurPage > 1) {
    field[1] = ' ';
    for (int i = 1; i <= 4; ++i) field[1 + i] = PageUpMark[i];
  }
  if (layout.CurPage < layout.PageCount) {
    for (int i = 1; i <= 4; ++i) field[6 + i] = PageDownMark[i];
    field[11] = ' ';
    if (layout.CurPage > 1) field[6] = '/';
  }
  PutText(field, static_cast<uint8_t>(help->WinTop + help->WinRows - 1),
          static_cast<uint8_t>(help->WinLeft + width - 14), help->Colors[0]);
}

// A title is held in at most 80 characters; a longer one is cut there.
PStr TopicTitle(HelpFile* help, uint16_t topic) {
  PStr name = TopicName(help, topic);
  PStr title;
  if (name.Empty()) return title;
  title.Append(' ').Append(name).Append(' ');
  if (title.Len() > MaxTitle) title.SetLen(MaxTitle);
  return title;
}

void RetitleWindow(const HelpFile* help, const PageLayout& /*layout*/, const PStr& title) {
  if (!help->Framed || help->Header.WinWidth < 3 || help->WinRows < 3) return;
  PStr header = title;
  if (header.Len() > MaxTitle) header.SetLen(MaxTitle);
  const uint8_t left = help->WinLeft;
  const uint8_t top = help->WinTop;
  DrawBox(left, top, static_cast<uint8_t>(left + help->Header.WinWidth - 1),
          static_cast<uint8_t>(top + help->WinRows - 1), help->Colors[0], help->Colors[2], header);
}

}  // namespace vel
