// The shell's main sequence: open VEL.HLP, give help on the word under the cursor, fall back to
// the topic index, close the file. Its messages go to the console output at the cursor; the
// screen, keyboard and files are whatever the platform has in force.
#include <algorithm>
#include <iterator>

#include "app/app.h"
#include "pick/pick.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {

const char* OpenMessage(uint16_t code) {
  switch (code) {
    case HelpNotFound:
      return "Help file VEL.HLP not found.";
    case HelpShortHeader:
      return "Unexpected end of file reading VEL.HLP.";
    case HelpBadMagic:
      return "VEL.HLP not a valid help file.";
    case HelpNoHeap:
      return "Insufficient heap space available for help system.";
    default:
      return "Help System initialization error.";
  }
}

namespace {

// A mouse driver reset leaves the pointer hidden (the whole screen is its range anyway).
void ResetMouse() {
  if (MousePresent()) HidePointer();
}

}  // namespace

int RunShell(const PStr* word, std::string_view sections) {
  // The services as the program finds them at start: no window open, shadows off, the mouse
  // driver reset, both command loops reading the keyboard. The driver is reset again at the end.
  ShadowsOn = false;
  ResetMouse();
  Pick.KeyReader = WaitKeyCode;
  HelpKeyReader = WaitKeyCode;

  TopicUnshown = false;
  // With library files anywhere, every file is searched; with none, the one VEL.HLP as always.
  Library lib;
  const LibraryOpen open = ShellLibraryOpen();
  if (FindLibrary(lib, open)) {
    const int code = RunLibraryShell(lib, word, sections);
    ResetMouse();
    return code;
  }
  HelpFile* help = nullptr;
  uint16_t code = OpenHelp(PStr("VEL.HLP"), OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, help);
  if (code != 0) {
    ConsoleWriteLine(OpenMessage(code));
    ResetMouse();
    return 1;
  }
  if (HelpWindowFits(help)) {
    FitOpenPlacement(help);
    if (!HelpAtCursor(help, word)) TopicIndexLoop(help);
  }
  CloseHelp(help);
  ResetMouse();
  return TopicUnshown ? 1 : 0;
}

}  // namespace vel
