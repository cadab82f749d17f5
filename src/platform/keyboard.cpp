// The keyboard as a replaceable key source, the Ctrl-Break switch and the mouse driver state.
// The host installs its terminal reader as the key source; tests install a script.
#include "platform/platform.h"

namespace vel {

namespace {

// Without a source every wait ends at once with Esc, so no loop can hang on a missing keyboard.
uint16_t NoKeyboard() { return KeyEsc; }

KeyReader Source = NoKeyboard;
bool Break = true;
bool Mouse = false;
bool Pointer = false;

}  // namespace

uint16_t WaitKeyCode() { return Source(); }
void SetKeySource(KeyReader source) { Source = source ? source : NoKeyboard; }
KeyReader KeySource() { return Source; }

bool BreakCheck() { return Break; }
void SetBreakCheck(bool on) { Break = on; }

bool MousePresent() { return Mouse; }
bool PointerShown() { return Pointer; }
void ShowPointer() { Pointer = Mouse; }
void HidePointer() { Pointer = false; }
void SetMousePresent(bool present) {
  Mouse = present;
  Pointer = false;  // a driver reset leaves the pointer hidden
}

}  // namespace vel
