// Framed windows: rectangles with an optional frame, centred header and shadow that pop up over
// the screen and give back exactly what they covered, and the stack of open windows.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// window.cpp

// What an open window replaces, put back when it closes.
struct ScreenState {
  Rect TextArea;
  uint8_t CursorTop = 0, CursorBottom = 0;
  uint8_t CursorCol = 1, CursorRow = 1;
  uint8_t CurrentColor = 0;
};

// One heap block per window, owned by the code that built it. Colours are stored already
// adapted. Covered holds CoveredSize bytes (width x 2 x height); ShadowSave, when there is a
// shadow, ShadowSaveSize bytes ((2 x height + width) x 2); HeaderText, when the header is not
// empty, length + 1 bytes. Without a frame the inner rectangle is the outer one, BoxChars are
// blanks and FrameColor equals TextColor.
struct FramedWindow {
  bool HasFrame;
  bool HasShadow;
  uint8_t OuterLeft, OuterTop, OuterRight, OuterBottom;
  uint8_t FrameColor;
  uint8_t TextColor;
  uint8_t HeaderColor;
  uint8_t ShadowColor;
  uint8_t* Covered;
  uint16_t CoveredSize;
  uint8_t* ShadowSave;
  uint16_t ShadowSaveSize;
  uint8_t InnerLeft, InnerTop, InnerRight, InnerBottom;
  uint8_t* HeaderText;  // a length-prefixed string
  BoxSet BoxChars;
  uint8_t CursorTop, CursorBottom;
  uint8_t CursorCol, CursorRow;
  ScreenState Prior;
  bool Active;
};

// Entries of the stack of open windows, each a small heap block of its own.
struct WindowStackEntry {
  FramedWindow* Window;
  WindowStackEntry* Next;
};
extern WindowStackEntry* WindowStack;
extern FramedWindow* TopWindow;  // the window of the top entry; none when no window is open

// Whether windows cast shadows (off at start; the shell turns them on), and the colour a
// shadow's cells take, adapted to the display, in every window built while they are on.
extern bool ShadowsOn;
extern uint8_t DefaultShadowColor;

// Takes all the memory a window needs and fixes its geometry and colours. False when there is
// no memory, the corners are in the wrong order, or the window does not lie on the screen; the
// output is then not to be used and nothing is held.
[[nodiscard]] bool BuildWindow(FramedWindow*& window, uint8_t left, uint8_t top, uint8_t right,
                               uint8_t bottom, bool framed, uint8_t textColor, uint8_t frameColor,
                               uint8_t headerColor, const PStr& header);
// Saves what the window covers, draws it and makes it TopWindow. False, with nothing changed,
// for none, an open window, or no memory for the stack entry.
[[nodiscard]] bool OpenWindow(FramedWindow* window);
// Closes TopWindow and gives back the screen beneath; the caller frees the window returned.
FramedWindow* CloseTopWindow();
// Gives back a closed window and everything it owns, and empties the pointer. An open window is
// closed first when it is the top one, else left alone.
void FreeWindow(FramedWindow*& window);

}  // namespace vel
