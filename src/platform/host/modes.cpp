// Terminal modes: what the terminal can show (locale, colours, size), the cursor position report,
// and the takeover (raw mode, alternate screen, no wrap, no cursor) with the undo of each step,
// also made ahead as the restore string that signal handlers write.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// What StartTerminal sends: the alternate screen, then overwriting (not inserting) characters
// and rows counted from the top of the screen, whatever the shell left; no wrap; no cursor.
// On a pane already on the alternate screen, entering it is left out; there the cursor is saved
// instead, with the program's colour and character sets, which vel then sets to plain ASCII:
// restoring them at the end gives the program back its pen as it was.
constexpr char TakeString[] = "\x1b[?1049h\x1b[4l\x1b[?6l";
constexpr char TakeOnAltScreen[] =
    "\x1b"
    "7\x1b(B\x0f\x1b[4l\x1b[?6l";

}  // namespace

bool TerminalSize(int fd, int& cols, int& rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0;
}

// The locale's character set is UTF-8 when the first of LC_ALL, LC_CTYPE and LANG that is set
// names it.
bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == 0) continue;
    std::string s(v);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

// Terminals known to show no colours.
bool TerminalHasNoColours() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) return true;
  const std::string t(term);
  return t == "dumb" || t.starts_with("vt52") || t == "vt100" || t == "vt102" || t == "vt220" ||
         t.find("-mono") != std::string::npos || t.ends_with("-m");
}

bool TerminalErases() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) return false;
  const std::string t(term);
  return t != "dumb" && !t.starts_with("vt52") && t != "vt100" && t != "vt102";
}

bool FindCursorReport(std::string_view bytes, int& row, int& col, size_t& at, size_t& end) {
  // A number of up to MaxReportNumber; more digits keep it there (no screen is that large).
  const auto number = [&](size_t& i, int& v) {
    uint64_t n = 0;
    const size_t digits = ReadDecimal(bytes.substr(i), MaxReportNumber, n);
    i += digits;
    v = static_cast<int>(n);
    return digits > 0;
  };
  for (size_t from = bytes.find("\x1b["); from != std::string_view::npos;
       from = bytes.find("\x1b[", from + 1)) {
    size_t i = from + 2;
    int r = 0, c = 0;
    if (!number(i, r) || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    if (!number(i, c) || i >= bytes.size() || bytes[i] != 'R') continue;
    row = r;
    col = c;
    at = from;
    end = i + 1;
    return true;
  }
  return false;
}

bool AskCursor() {
  if (!H.HaveSaved) return false;
  H.Answer.clear();
  if (!TakeQuiet()) return false;
  return WriteAll(H.Tty, "\x1b[6n");
}

bool TakeQuiet() {
  termios quiet = H.Saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(H.Tty, TCSANOW, &quiet) != 0) return false;
  QuietTaken = 1;
  return true;
}

AnswerState TakeCursorAnswer(std::string_view bytes, int& col, int& row) {
  H.Answer.append(bytes);
  size_t at = 0, end = 0;
  if (FindCursorReport(H.Answer, row, col, at, end)) {
    // What came besides the answer was typed: it goes to the keys.
    H.TypedAhead.append(H.Answer, 0, at);
    H.TypedAhead.append(H.Answer, end);
    H.Answer.clear();
    return AnswerState::Answered;
  }
  return H.Answer.size() > MaxAnswerBytes ? AnswerState::GaveUp : AnswerState::Waiting;
}

void EndCursorQuestion() {
  H.TypedAhead += H.Answer.substr(0, MaxAnswerBytes);
  H.Answer.clear();
  if (QuietTaken) tcsetattr(H.Tty, TCSANOW, &H.Saved);
  QuietTaken = 0;
  QuietGivenBack = 0;
}

namespace {

bool SetRaw() {
  termios raw = H.Saved;
  raw.c_iflag &=
      static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF));
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cflag &= static_cast<tcflag_t>(~(CSIZE | PARENB));
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(H.Tty, TCSANOW, &raw) != 0) return false;
  H.Raw = true;
  TermiosTaken = 1;
  return true;
}

}  // namespace

bool RetakeRaw() { return SetRaw(); }

bool InForeground() {
  const pid_t group = tcgetpgrp(H.Tty);
  return group < 0 || group == getpgrp();
}

namespace {

// The undo of StartTerminal's steps, in reverse order. The insert mode comes back after the
// shell's messages (StopHost), so that they overwrite as on the PC screen.
std::string UndoString(bool kittyKeys, bool paste, bool keypad, bool hidden, bool noWrap, bool altScreen) {
  std::string undo;
  if (kittyKeys) undo += "\x1b[<u";
  if (paste) undo += "\x1b[?2004l";
  if (keypad && !H.PaneKeypad) undo += "\x1b>";
  if (hidden) undo += H.PaneCursorShown ? "\x1b[0m\x1b[?25h" : "\x1b[0m\x1b[?25l";
  // The terminal's own shape, which the user may have chosen, is asked back only when vel set one.
  if (hidden && CursorShapeChanged()) undo += "\x1b[0 q";
  if (noWrap && H.PaneWrap) undo += "\x1b[?7h";
  if (altScreen && H.PaneOrigin) undo += "\x1b[?6h";  // homes the cursor; 1049l puts it back
  if (altScreen && !H.PaneAltScreen && !H.DrawOver) undo += "\x1b[?1049l";
  if (altScreen && (H.PaneAltScreen || H.DrawOver))
    undo +=
        "\x1b"
        "8";  // the cursor, colour and character sets
  return undo;
}

}  // namespace

void MakeRestoreString() {
  std::string all = H.DrawOver && H.AltScreen ? GiveBackCells() : std::string();
  all += UndoString(H.TakeKittyKeys, true, H.TakeKeypad, true, true, true);
  if (H.PaneInsert) all += "\x1b[4h";
  SetRestoreString(all);
}

// Leaving the alternate screen puts the cursor back on the last column but forgets that it waited
// to wrap, so the next character would overwrite that column. Writing the cell there again as
// it was makes the cursor wait again. The colour of what follows is then the default one.
void PendWrapAgain() {
  const auto row = static_cast<uint8_t>(H.PaneRow), cols = static_cast<uint8_t>(ScreenCols());
  const OriginalCell* last = Original(row, cols);
  const OriginalCell* cell = last != nullptr && last->Width == 0 && cols > 1 ? Original(row, cols - 1) : last;
  if (cell == nullptr || cell->TextAt == 0 || cell->Width == 0) return;
  std::string out = cell == last ? "" : "\x1b[D";
  out += "\x1b[";
  out += cell->Sgr != 0 ? KeptSgr(cell->Sgr) : std::string("0");
  out += 'm';
  out += OriginalText(*cell);
  out += "\x1b[0m";
  [[maybe_unused]] bool ok = WriteAll(H.Tty, out);
}

bool StartTerminal() {
  H.TriedTake = true;
  if (!H.HaveSaved) return false;
  MakeRestoreString();
  if (!SetRaw()) return false;
  // Under tmux the keypad sends its own sequences: tmux gives its Enter as ESC O M then, not as a
  // line feed that reads as Ctrl-Enter, so that it is Enter as on the PC. With bracketed paste a
  // paste comes marked, so that an ESC read on its own is never the first byte of one.
  H.Taking = H.PaneAltScreen || H.DrawOver ? TakeOnAltScreen : TakeString;
  H.Taking += "\x1b[?7l\x1b[?25l";
  if (H.TakeKeypad) H.Taking += "\x1b=";
  H.Taking += "\x1b[?2004h";
  if (H.TakeKittyKeys) H.Taking += "\x1b[>1u";  // disambiguated keys: Esc comes as CSI 27 u
  return true;
}

void TookOver() {
  H.AltScreen = H.NoWrap = H.Hidden = H.Paste = true;
  H.Keypad = H.TakeKeypad;
  H.KittyKeys = H.TakeKittyKeys;
  H.Taking.clear();
}

bool TerminalSpeaksKittyKeys() {
  if (EnvSet("TMUX") || EnvSet("STY")) return false;
  const char* term = std::getenv("TERM");
  const char* program = std::getenv("TERM_PROGRAM");
  const std::string t = term ? term : "", p = program ? program : "";
  return t == "xterm-kitty" || t == "foot" || t.starts_with("foot-") || t == "xterm-ghostty" || p == "WezTerm";
}

void StopTerminal() {
  if (H.Tty < 0) return;
  const std::string undo = UndoString(H.KittyKeys, H.Paste, H.Keypad, H.Hidden, H.NoWrap, H.AltScreen);
  if (!undo.empty()) [[maybe_unused]]
    bool ok = WriteAll(H.Tty, undo);
  H.KittyKeys = H.Paste = H.Keypad = H.Hidden = H.NoWrap = H.AltScreen = false;
  H.Taking.clear();
  if (H.Raw) {
    // After the undo has been sent, unless a signal ends vel or the terminal stalled: then it
    // may not be taking output at all. A signal that cuts the wait short leaves it to TCSANOW.
    if (Terminate || TerminalStalled() || tcsetattr(H.Tty, TCSADRAIN, &H.Saved) != 0)
      tcsetattr(H.Tty, TCSANOW, &H.Saved);
    H.Raw = false;
    TermiosTaken = 0;
  }
}

}  // namespace vel
