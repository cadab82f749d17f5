// Any topic text in the text buffer, with any window width and height: lay it out, then draw
// every page and every cross-reference in an open help window.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "viewer/viewer.h"
#include "window/window.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65535 + 2) return 0;
  InitScreen(80, 25);
  HelpFile help;
  std::memcpy(help.Header.Magic, "TPH2", 4);
  help.Header.WinWidth = data[0];
  help.WinRows = data[1];
  help.WinTop = 1;
  help.WinLeft = 1;
  uint16_t textSize = static_cast<uint16_t>(size - 2);
  help.Header.MaxTopicSize = textSize;
  static uint8_t text[65536];
  std::memcpy(text, data + 2, textSize);
  help.TextBuf = text;
  const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
  std::memcpy(help.Colors, colors, 8);
  help.BoxChars = BoxChars;
  help.Framed = true;
  help.ShowMarks = true;

  PageLayout layout;
  layout.CodeColors[1] = colors[5];
  layout.CodeColors[2] = colors[6];
  layout.CodeColors[3] = colors[7];
  LayOutTopic(&help, layout);
  if (layout.PageCount > PageSlots - 1 || layout.SpotCount > MaxSpots) __builtin_trap();

  // A window of the help's width where it fits on the screen, else the whole screen.
  uint8_t right = help.Header.WinWidth >= 3 && help.Header.WinWidth <= 80 ? help.Header.WinWidth : 80;
  uint8_t bottom = help.WinRows >= 1 && help.WinRows <= 25 ? help.WinRows : 25;
  FramedWindow* win = nullptr;
  if (!BuildWindow(win, 1, 1, right, bottom, true, colors[1], colors[0], colors[2], PStr(" t "))) return 0;
  if (OpenWindow(win)) {
    for (uint8_t page = 1; page <= layout.PageCount; ++page) {
      layout.CurPage = page;
      layout.SelSpot = 0;
      DrawPage(&help, layout);
      DrawPageMarks(&help, layout);
      for (uint8_t k = 1; k <= layout.SpotCount; ++k) {
        if (layout.Spots[k].Page != page) continue;
        layout.SelSpot = k;
        DrawSpot(&help, layout, k);
      }
      RetitleWindow(&help, layout, PStr(" title "));
    }
    CloseTopWindow();
  }
  FreeWindow(win);
  if (GetHeapStats().Blocks != 0) __builtin_trap();
  return 0;
}
