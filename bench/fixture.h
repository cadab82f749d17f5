// Help files and windows shared by the benchmarks: a long topic with many cross-references in a
// help window, built with the help writer into the in-memory file system.
#pragma once

#include <string>

#include "app/app.h"
#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "tests/seams/seams.h"
#include "tools/helpwriter/helpwriter.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel::bench {

// Opens `bytes` as VEL.HLP from the in-memory file system; nullptr when it cannot be opened.
inline HelpFile* OpenBytes(const writer::Bytes& bytes) {
  UseMemoryFiles(true);
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", bytes.data(), bytes.size());
  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, help) != 0)
    return nullptr;
  return help;
}

// A help file whose first topic has 19 full pages with 50 cross-references spread over them,
// loaded; nullptr when it cannot be opened or loaded.
inline HelpFile* OpenLongTopic() {
  writer::HelpSource src;
  src.WinWidth = 64;
  std::string text;
  int spots = 0;
  for (int line = 0; line < 19 * 19; ++line) {
    // Words turn from line to line, so that no two pages show the same text.
    static const char* const words[] = {"line", "of", "topic", "text", "that", "fills", "most", "row"};
    for (int w = 0; w < 10; ++w) {
      text += words[(line * 3 + w * 5) % 8];
      text += ' ';
    }
    if (line % 7 == 0 && spots < 50) {
      text += writer::Xref(2, "reference");
      ++spots;
    }
    text += '\r';
  }
  src.Topics = {{"Long", text, true}, {"Other", "x\r", true}};
  HelpFile* help = OpenBytes(writer::BuildHelpFile(src));
  if (help && !LoadTopic(help, 1)) CloseHelp(help);
  return help;
}

// The long topic laid out in an open help window of 64 columns by 21 rows (10,2 to 73,22), as
// the help command loop has it.
struct LongTopicWindow {
  HelpFile* Help = nullptr;
  FramedWindow* Win = nullptr;
  PageLayout Layout;

  bool Open() {
    Help = OpenLongTopic();
    if (!Help) return false;
    Layout.CodeColors[1] = Layout.CodeColors[2] = Layout.CodeColors[3] = 0x2E;
    LayOutTopic(Help, Layout);
    if (!BuildWindow(Win, 10, 2, 73, 22, true, 0x1E, 0x7E, 0x0E, PStr(" Long "))) return false;
    if (!OpenWindow(Win)) {
      FreeWindow(Win);
      return false;
    }
    HideCursor();  // as the help command loop does
    return true;
  }
  void Close() {
    if (Win) {
      CloseTopWindow();
      FreeWindow(Win);
    }
    if (Help) CloseHelp(Help);
  }
};

}  // namespace vel::bench
