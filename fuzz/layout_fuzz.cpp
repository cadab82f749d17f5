// Any topic text in the text buffer, with any window width and every placement the shell can
// give: lay it out, then draw every page (and the pages just outside the layout) and every
// cross-reference in a help window built as the help loop builds it, and move the selection.
// Nothing may be written outside the window, and closing it must give the screen back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "fuzz/inputs.h"
#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "viewer/viewer.h"
#include "window/window.h"

using namespace vel;
using namespace vel::fuzz;

namespace {

void CheckLayout(const HelpFile& help, const PageLayout& layout) {
  if (layout.PageCount > PageSlots - 1 || layout.SpotCount > MaxSpots) __builtin_trap();
  for (uint8_t k = 1; k <= layout.PageCount; ++k) {
    if (layout.PageStart[k] > layout.PageStart[k + 1]) __builtin_trap();
    if (layout.PageStart[k + 1] > help.Header.MaxTopicSize) __builtin_trap();
    if (layout.PageColors[k].Depth > MaxColorDepth) __builtin_trap();
  }
}

// Every cell outside the rectangle as it was.
void CheckOutside(const std::vector<uint8_t>& before, uint8_t left, uint8_t top, uint8_t right,
                  uint8_t bottom) {
  const uint8_t* cells = ScreenCells();
  const size_t line = size_t{ScreenCols()} * 2;
  for (uint32_t row = 1; row <= ScreenRows(); ++row) {
    const size_t at = (row - 1) * line;
    if (row < top || row > bottom) {
      if (std::memcmp(cells + at, before.data() + at, line) != 0) __builtin_trap();
      continue;
    }
    const size_t in = at + (left - 1u) * 2u;
    const size_t out = at + size_t{right} * 2u;
    if (std::memcmp(cells + at, before.data() + at, in - at) != 0) __builtin_trap();
    if (std::memcmp(cells + out, before.data() + out, at + line - out) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < LayoutFixed || size > LayoutFixed + 0xFFFF) return 0;
  const uint8_t flags = data[2];
  uint8_t cols = flags & LayoutWide ? 132 : 80;
  uint8_t rows = flags & LayoutWide ? 43 : 25;
  if (flags & LayoutWidest) {
    cols = 255;
    rows = 40;
  }
  if (flags & LayoutShort) rows = 12;
  InitScreen(cols, rows);
  for (size_t i = 0; i < size_t{cols} * rows; ++i) ScreenCells()[2 * i] = static_cast<uint8_t>('a' + i % 26);
  ShadowsOn = false;
  BoxChars = InitialBoxChars;

  // The placement of the open (rows 2 to 22), or the shell's for a cursor on the given row.
  uint8_t top = 2;
  uint8_t bottom = 22;
  if (data[1] != 0) {
    const auto cursor = static_cast<uint8_t>((data[1] - 1) % rows + 1);
    if (cursor <= 10) {
      top = static_cast<uint8_t>(cursor + 1);
    } else {
      top = 3;
      bottom = static_cast<uint8_t>(cursor - 1);
    }
  }

  HelpFile help;
  std::memcpy(help.Header.Magic, HelpMagic, sizeof HelpMagic);
  help.Header.WinWidth = data[0];
  help.WinLeft = 10;
  help.WinTop = top;
  help.WinRows = static_cast<uint8_t>(bottom - top + 1);
  const auto textSize = static_cast<uint16_t>(size - LayoutFixed);
  help.Header.MaxTopicSize = textSize;
  // Exactly as large as the text, so that a read past it is caught.
  std::vector<uint8_t> text(data + LayoutFixed, data + size);
  help.TextBuf = text.data();
  std::memcpy(help.Colors, HelpColors, 8);
  help.BoxChars = InitialBoxChars;
  help.Framed = (flags & LayoutFramed) != 0;
  help.ShowMarks = help.Framed && (flags & LayoutMarks) != 0;

  PageLayout layout;
  for (int i = 1; i <= 3; ++i) layout.CodeColors[i] = HelpColors[4 + i];
  LayOutTopic(&help, layout);
  CheckLayout(help, layout);

  // The window of the help loop: two columns narrower without a frame.
  const uint8_t width = help.Header.WinWidth;
  const auto right = static_cast<uint8_t>(help.WinLeft + width - (help.Framed ? 1 : 3));
  const auto last = static_cast<uint8_t>(help.WinTop + help.WinRows - 1);
  const std::vector<uint8_t> before(ScreenCells(), ScreenCells() + size_t{cols} * rows * 2);
  FramedWindow* win = nullptr;
  if (!BuildWindow(win, help.WinLeft, help.WinTop, right, last, help.Framed, HelpColors[1], HelpColors[0],
                   HelpColors[2], PStr(" t ")))
    return 0;
  if (OpenWindow(win)) {
    const bool marks = help.ShowMarks && layout.PageCount > 1;
    for (uint32_t page = 0; page <= layout.PageCount + 1u; ++page) {
      layout.CurPage = static_cast<uint8_t>(page);
      layout.SelSpot = FirstSpotOnPage(layout);
      DrawPage(&help, layout);
      if (marks) DrawPageMarks(&help, layout);
      for (uint32_t k = 0; k <= layout.SpotCount + 1u; ++k) DrawSpot(&help, layout, static_cast<uint8_t>(k));
      for (int d : {+1, -1, +1, +1, -1}) {
        MoveSpotAcross(&help, layout, d);
        MoveSpotUpDown(&help, layout, d);
      }
      if (layout.SelSpot > layout.SpotCount) __builtin_trap();
      RetitleWindow(&help, layout, PStr(" title "));
    }
    CheckOutside(before, help.WinLeft, help.WinTop, right, last);
    CloseTopWindow();
  }
  FreeWindow(win);
  if (std::memcmp(before.data(), ScreenCells(), before.size()) != 0) __builtin_trap();
  if (GetHeapStats().Blocks != 0 || TopWindow != nullptr) __builtin_trap();
  return 0;
}
