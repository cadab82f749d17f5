// What the host's own files share: the terminal's state, the signal flags and the steps each
// file offers the others. Only files of src/platform/host include this header; host.h is the
// host's face to the program.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host.h"

namespace vel {

// PC colour bits run blue-green-red, ANSI's red-green-blue: the table turns either order into
// the other.
inline constexpr uint8_t SwapRedBlue[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ---------------------------------------------------------------------------------------------
// terminal.cpp

// The controlling terminal and what vel knows of it: the modes it had, the steps of the
// takeover, the pane's own modes, and the keys read.
struct Host {
  int Tty = -1;
  bool Started = false;    // StartHost succeeded
  bool Stopped = false;    // StopHost ran
  bool TriedTake = false;  // StartTerminal was called
  termios Saved{};
  bool HaveSaved = false;
  // The undo record of StartTerminal, in the order the steps were taken.
  bool Raw = false, AltScreen = false, NoWrap = false, Hidden = false, Keypad = false;
  // The modes of the pane before vel started, where tmux tells them; else the usual ones.
  bool PaneCursorShown = true, PaneWrap = true, PaneInsert = false, PaneOrigin = false, PaneKeypad = false;
  // Under tmux the keypad is asked for its own sequences (see StartTerminal). Elsewhere it is left
  // alone: a Linux console in that mode sends them whatever NumLock says, so its keypad arrows
  // would read as digits.
  bool TakeKeypad = false;
  // The pane is vel's own terminal, not the pane under a popup.
  bool PaneIsOurs = false;
  // The pane's cursor stood past the last column, waiting to wrap with the next character.
  bool PanePendingWrap = false;
  int PaneRow = 1;  // the row of the pane's cursor, from 1
  // The pane already showed the alternate screen (vel runs from a full-screen program): vel
  // draws on it and gives it back drawn as it was, since leaving it would lose the program's
  // screen and entering it again does nothing.
  bool PaneAltScreen = false;
  // The screen came on standard input: keys come from a terminal of vel's own (a popup, an
  // overlay) on which every key sequence arrives whole.
  bool HandedScreen = false;
  // vel runs in a tmux popup over a pane: what it leaves on its terminal goes with the popup.
  bool InPopup = false;
  KeyDecoder Decoder;
  std::string TypedAhead;  // bytes that came before the cursor report
  int EndKeys = 0;
  bool Ending = false;
};

extern Host H;

// The steady clock in milliseconds.
Ms Now();

// ---------------------------------------------------------------------------------------------
// signals.cpp

// Written by signal handlers, read by the key loop. WakePipe's read end becomes readable
// whenever a signal sets a flag.
extern int WakePipe[2];
extern volatile sig_atomic_t Terminate, Resized, Continued;
extern volatile sig_atomic_t GivenBack;       // the terminal was given back before a stop
extern volatile sig_atomic_t QuietGivenBack;  // so were the cursor report's quiet modes
// The terminal the handlers give back, -1 for none, and the modes it is given back with.
extern volatile sig_atomic_t TtyForSignals;
extern termios SavedForSignals;
extern volatile sig_atomic_t TermiosTaken;  // raw mode is on
extern volatile sig_atomic_t QuietTaken;    // echo is off while the cursor report is awaited

void InstallSignals();
void RemoveSignals();
// The bytes a handler writes to undo the takeover, cut to the room the handlers have; until it
// is set, and after ForgetRestoreString, they write nothing.
void SetRestoreString(std::string_view undo);
void ForgetRestoreString();

// ---------------------------------------------------------------------------------------------
// modes.cpp

// The terminal's size; false when it does not tell.
bool TerminalSize(int fd, int& cols, int& rows);
// The environment variable is set and not empty.
bool EnvSet(const char* name);
bool LocaleIsUtf8();
bool TerminalHasNoColours();
// The cursor position the terminal reports (from 1), false when it gives none in time.
bool CursorReport(int& col, int& row);
// Makes the cursor wait to wrap again on the pane's last column, after the alternate screen.
void PendWrapAgain();

// ---------------------------------------------------------------------------------------------
// sources.cpp

// Fill the in-memory screen and cursor from a tmux pane or a Linux virtual console; false when
// the source gave nothing, leaving the screen as it was.
bool ReadTmuxPane();
bool ReadConsole();
// Reads the screen handed on standard input, at most MaxHandedBytes and for at most
// HandedLimit, whichever ends first, and loads what came (LoadHandedScreen). False when nothing
// came.
bool ReadHandedScreen(int wrapCols);
inline constexpr size_t MaxHandedBytes = size_t{4} << 20;  // 255x255 cells with their colours, with room
inline constexpr Ms HandedLimit{2000};
// Shows the shell's messages on the tmux client's status line until a key is pressed, so that
// they outlast a popup.
void TellTmux(std::string_view text);

}  // namespace vel
