// The host's parts as they call each other: the terminal's state, the signal flags and the
// steps each file offers the others. Only files of src/platform/host include this header; host.h
// is the host's face to the program.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/host.h"

namespace vel {

// PC colour bits run blue-green-red, ANSI's red-green-blue: the table turns either order into
// the other.
inline constexpr uint8_t SwapRedBlue[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ---------------------------------------------------------------------------------------------
// terminal.cpp

// Whether vel may draw over its own tmux pane's screen instead of taking the alternate screen
// (see StartHost): off, since a resize under the window cannot be given back exactly.
inline constexpr bool DrawOverPane = false;

// The controlling terminal and what vel knows of it: the modes it had, the steps of the
// takeover, the pane's own modes, and the keys read.
struct Host {
  int Tty = -1;
  bool Started = false;    // StartHost succeeded
  bool Stopped = false;    // StopHost ran
  bool TriedTake = false;  // StartTerminal was called
  termios Saved{};
  bool HaveSaved = false;
  // The undo record of StartTerminal, in the order the steps were taken: raw mode, then the
  // sequences of Taking, which go out with the first frame after the takeover (TookOver).
  bool Raw = false, AltScreen = false, NoWrap = false, Hidden = false, Keypad = false, Paste = false,
       KittyKeys = false;
  std::string Taking;
  // The modes of the pane before vel started, where tmux tells them; else the usual ones.
  bool PaneCursorShown = true, PaneWrap = true, PaneInsert = false, PaneOrigin = false, PaneKeypad = false;
  // Under tmux the keypad is asked for its own sequences (see StartTerminal). Elsewhere it is left
  // alone: a Linux console in that mode sends them whatever NumLock says, so its keypad arrows
  // would read as digits.
  bool TakeKeypad = false;
  // The terminal speaks the progressive keyboard protocol: asked for it, it sends Esc as a
  // sequence of its own, which needs no wait to be told from the start of another.
  bool TakeKittyKeys = false;
  // The pane is vel's own terminal, not the pane under a popup.
  bool PaneIsOurs = false;
  // The pane's cursor stood past the last column, waiting to wrap with the next character.
  bool PanePendingWrap = false;
  int PaneRow = 1;  // the row of the pane's cursor, from 1
  // The pane already showed the alternate screen (vel runs from a full-screen program): vel
  // draws on it and gives it back drawn as it was, since leaving it would lose the program's
  // screen and entering it again does nothing.
  bool PaneAltScreen = false;
  // vel draws over the pane's own screen, without the alternate screen, and gives back only the
  // cells it covered: under tmux, in vel's own pane, with the pane's every cell read from its
  // capture, so that each is drawn back exactly as tmux had it.
  bool DrawOver = false;
  uint32_t GivenBackAt = 0;  // the screen's generation the restore string draws back from
  // The screen came on standard input: keys come from a terminal of vel's own (a popup, an
  // overlay) on which every key sequence arrives whole.
  bool HandedScreen = false;
  // vel runs in a tmux popup over a pane: what it leaves on its terminal goes with the popup.
  bool InPopup = false;
  bool ShapeInRestore = false;  // the restore string resets the cursor shape
  KeyDecoder Decoder;
  std::string TypedAhead;  // bytes that came before the cursor report
  std::string Answer;      // what came while the cursor report was awaited
  int EndKeys = 0;
  bool Ending = false;
};

extern Host H;

// The steady clock in milliseconds.
Ms Now();

// The key source: draws the screen, then sleeps until a key comes. Esc once the terminal is
// closed or a terminating signal came; after a bounded number of those, the program ends.
uint16_t HostKey();

// ---------------------------------------------------------------------------------------------
// signals.cpp

// Written by signal handlers, read by the key loop. WakePipe's read end becomes readable
// whenever a signal sets a flag. Terminate holds the terminating signal's number.
extern int WakePipe[2];
extern volatile sig_atomic_t Terminate, Resized, Continued;
extern volatile sig_atomic_t GivenBack;       // the terminal was given back before a stop
extern volatile sig_atomic_t QuietGivenBack;  // so were the cursor report's quiet modes
// The terminal the handlers give back, -1 for none, and the modes it is given back with.
extern volatile sig_atomic_t TtyForSignals;
extern termios SavedForSignals;
extern volatile sig_atomic_t TermiosTaken;  // raw mode is on
extern volatile sig_atomic_t QuietTaken;    // echo is off while the cursor report is awaited

// Empties the wake pipe; what the signals said stays in their flags.
void DrainWake();
void InstallSignals();
void RemoveSignals();
// The bytes a handler writes to undo the takeover (and, on a screen vel drew over, to draw back
// the cells it covered); until it is set, and after ForgetRestoreString, they write nothing.
void SetRestoreString(std::string_view undo);
void ForgetRestoreString();

// ---------------------------------------------------------------------------------------------
// modes.cpp

// Raw mode, then, in Taking, the alternate screen, autowrap off, cursor hidden, bracketed paste
// and the keyboard protocol, each step recorded for its undo once written (TookOver). On failure
// the terminal is left as found.
[[nodiscard]] bool StartTerminal();
// Taking was written: its steps are to be undone.
void TookOver();
// The terminal is known to speak the progressive keyboard protocol (kitty, foot, WezTerm,
// ghostty), and no multiplexer stands between.
bool TerminalSpeaksKittyKeys();
// Undoes what StartTerminal did, in reverse, once.
void StopTerminal();
// Raw mode set again, where the terminal's modes may have been changed under vel (a shell puts
// back the modes it kept for a job brought to the foreground).
[[nodiscard]] bool RetakeRaw();
// vel's process group is the terminal's foreground group, or the terminal does not tell: only
// then is the terminal vel's to change, to draw on and to read.
bool InForeground();
// The terminal's size; false when it does not tell.
bool TerminalSize(int fd, int& cols, int& rows);
// The environment variable is set and not empty.
bool EnvSet(const char* name);
bool LocaleIsUtf8();
bool TerminalHasNoColours();
// The terminal erases characters (ECH): all but the oldest and the dumb ones.
bool TerminalErases();
// The cursor position report, in three steps, so that its wait can be shared: AskCursor turns
// echo off and asks; each read of the terminal goes to TakeCursorAnswer; EndCursorQuestion gives
// the modes back and hands what else came to the keys. The answer also shows that everything
// written to the terminal before has been taken in.
bool AskCursor();
enum class AnswerState : uint8_t { Waiting, Answered, GaveUp };
// GaveUp once more than MaxAnswerBytes came without an answer among them.
AnswerState TakeCursorAnswer(std::string_view bytes, int& col, int& row);
void EndCursorQuestion();
// Echo and line mode off again, after a stop gave them back during the wait.
bool TakeQuiet();
inline constexpr size_t MaxAnswerBytes = 4096;
// How long the terminal may take to answer: a round trip over a slow link.
inline constexpr Ms ReportLimit{500};
// Makes the cursor wait to wrap again on the pane's last column, after the alternate screen.
void PendWrapAgain();
// Makes the restore string for the signal handlers anew from what vel has changed: on a screen
// vel draws over, after every frame.
void MakeRestoreString();

// ---------------------------------------------------------------------------------------------
// output.cpp

OutputStyle CurrentOutputStyle();
// A frame has set the terminal's cursor shape since StartOutput.
bool CursorShapeChanged();
// The terminal's size as last set (SetTerminalSize); the screen's size until then.
int TerminalCols();
int TerminalRows();
// The next frame is the last one, on a screen vel gives back drawn (the pane's own alternate
// screen, or its screen vel drew over): its rows end where the screen's rows end, no longer with
// blanks vel wrote past them. With `asStart` it draws the screen as it started instead of the
// in-memory screen.
void LastFrame(bool asStart = false);
// The terminal shows the start cells as kept (vel draws over its screen): nothing of it is drawn
// again but what vel changes, and a full frame writes every cell instead of erasing the screen.
void ShowStart();
// Drawing goes on on the alternate screen, which a full frame may erase.
void DrawOnAltScreen();
// What draws the cells vel covered back as they started, from what the terminal shows now;
// the mirror stays as it is.
std::string GiveBackCells();

// ---------------------------------------------------------------------------------------------
// start_cells.cpp

// What the terminal showed at start, for a screen of Cols x Rows. A cell's text stands in Texts
// at its TextAt, zero-terminated; index 0 is the empty text of a cell with none kept: one small
// block for the whole screen instead of room for the longest text in every cell. Sgrs[0] is
// "none kept".
struct StartScreen {
  int Cols = 0, Rows = 0;
  std::vector<OriginalCell> Cells;
  std::string Texts = std::string(1, '\0');
  std::vector<std::string> Sgrs{std::string()};
  std::unordered_map<std::string, uint16_t> SgrIndex;  // where each kept colour stands in Sgrs
  int ViewCol = 0, ViewRow = 0;  // the terminal's cells left of and above the screen's view
  // The view's first rows that the capture filled; the rows below are the terminal's, never
  // drawn (a capture of the rows vel's windows can reach, on a tall pane).
  int LoadedRows = 255;
  std::vector<bool> Beyond;      // per row: the terminal has something right of the view
  // What the terminal showed outside the view, as runs of cells on one row (from column Col to
  // EndCol - 1) in the capture's colours, drawn again whenever vel draws the whole screen.
  struct Piece {
    int Row = 0, Col = 0, EndCol = 0;
    uint16_t Sgr = 0;  // the colour of its last cell
    std::string Text;
  };
  std::vector<Piece> Outside;
};
extern StartScreen Kept;

// Keeps nothing yet, for a screen of `cols` x `rows`, with the view at the terminal's top left.
void StartKeeping(int cols, int rows);
// The view's place in the terminal (SetView): the cells left of and above it.
int ViewCol();
int ViewRow();
// Keeps a cell of the terminal outside the view, at terminal row and column `row`, `col` (from
// 1), as the capture gave it: its text, `width` columns wide, in the start colour `sgr` (an
// index of KeepSgr); a `width` of 0 adds a mark to the cell kept just before. Cells outside the
// terminal are not kept. Drawn again with each full frame on a terminal larger than the screen.
void KeepOutside(int row, int col, uint16_t sgr, std::string_view text, int width);
// Registers the SGR parameters of a start colour ("" for the default colours) and gives its
// index for OriginalCell::Sgr.
uint16_t KeepSgr(std::string_view params);
// The most bytes of text a start cell keeps: room for a character with as many combining marks,
// or for as long a joined emoji, as tmux keeps in one cell.
inline constexpr size_t MaxCellText = 31;
// Keeps `text` as the cell's text, cut to MaxCellText bytes.
void KeepOriginalText(OriginalCell& cell, std::string_view text);
// Adds `more` (a combining mark, a joined character) to the cell's text when the whole fits
// in MaxCellText bytes; else the text stays as it was.
void AddOriginalText(OriginalCell& cell, std::string_view more);
// Chooses the view of a terminal larger than the screen that holds the cursor at `col`, `row`
// (the terminal's cell, from 1), before the screen is filled.
void ViewAround(int col, int row);
// Puts the screen's cursor on the terminal's cell at `col`, `row` (from 1), as near as the view
// holds.
void CursorAt(int col, int row);

// ---------------------------------------------------------------------------------------------
// fd_io.cpp

// Writes all of `bytes` to `fd`, again after an interrupted or partial write. False when writing
// failed. On a descriptor that does not block (the terminal's), a terminal that takes nothing
// for StallLimit fails the write and counts as stalled from then on; after that, or once a
// terminating signal came, it gets GiveWayWait, so that it cannot hold vel at its end.
bool WriteAll(int fd, std::string_view bytes);
inline constexpr Ms StallLimit{5000};
inline constexpr Ms GiveWayWait{100};
// A write to the terminal gave up: it took nothing for StallLimit.
bool TerminalStalled();

// ---------------------------------------------------------------------------------------------
// sgr.cpp

// A colour of the capture: the terminal's default, an indexed colour or an RGB one.
struct TermColour {
  enum Kind : uint8_t { Default, Indexed, Rgb } Type = Default;
  uint8_t Index = 0, R = 0, G = 0, B = 0;
};

// A cell's style as a capture's SGR sequences set it.
struct CellStyle {
  TermColour Fg, Bg, UnderlineColour;
  bool Bold = false, Dim = false, Italic = false, Blink = false, Reverse = false, Hidden = false,
       Strike = false, Overline = false;
  // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed (SGR 4:n).
  uint8_t Underline = 0;
};

// The PC colour (0..15) nearest to an RGB colour.
uint8_t NearestPcColor(uint8_t r, uint8_t g, uint8_t b);
// The PC attribute nearest to a style: the default colours are 07h.
uint8_t AttrOf(const CellStyle& s);
// The SGR parameters that set the style from the default, without the leading 0.
std::string StyleSgr(const CellStyle& s);
// Applies the parameters of one SGR sequence (without ESC [ and m).
void ApplySgr(CellStyle& s, std::string_view params);
// The SGR parameters for a PC attribute in the given style ("0;..." form, without ESC [ and m).
std::string AttrSgr(uint8_t attr, bool mono);
// AttrSgr, made the first time it is asked for.
std::string_view CachedAttrSgr(uint8_t attr, bool mono);

// ---------------------------------------------------------------------------------------------
// program.cpp

// A program run for its output (the tmux client): started with StartClient, read with
// ReadClient whenever its output is readable (false once it has ended or passed
// MaxCaptureBytes), ended with EndClient, which kills it if it is still running and is true when
// it wrote all its output within the cap and exited with 0.
struct ClientRun {
  pid_t Pid = -1;
  int Out = -1;  // the read end of its standard output
  std::string Text;
  bool Capped = false;
};
bool StartClient(const std::vector<std::string>& args, ClientRun& run);
bool ReadClient(ClientRun& run);
bool EndClient(ClientRun& run);
// A screen is at most 255x255 cells with their colour sequences; a capture is given a few
// times that.
inline constexpr size_t MaxCaptureBytes = size_t{16} << 20;
// How long the tmux client may take, on a loaded machine, before vel goes on without it.
inline constexpr Ms ClientLimit{1000};

// ---------------------------------------------------------------------------------------------
// proc_stat.cpp

// Splits `line` at blanks into at most `room` fields; how many there were.
size_t Fields(std::string_view line, std::string_view* fields, size_t room);
// A decimal number, with an optional minus; one past any screen or device number saturates.
// False when the field is not a number.
bool FieldNumber(std::string_view field, long& value);
// The device number of the controlling terminal (/dev/tty itself has its own), 0 when unknown.
dev_t ControllingTerminal();

// ---------------------------------------------------------------------------------------------
// tmux_protocol.cpp

// A command sent straight to the tmux server over its socket (the first field of TMUX), as the
// tmux client program sends it, the environment left out when every command names its target
// (`targeted`). StartTmuxTalk connects and sends it, false when that cannot be done at once;
// ReadTmuxTalk takes what has come whenever the socket is readable and tells where the answer
// stands; EndTmuxTalk closes the connection.
struct TmuxTalk {
  int Sock = -1;
  TmuxReply Reply{MaxCaptureBytes};
};
bool StartTmuxTalk(const std::vector<std::string>& args, bool targeted, TmuxTalk& talk);
TmuxReply::State ReadTmuxTalk(TmuxTalk& talk);
void EndTmuxTalk(TmuxTalk& talk);
// How long the server may take to answer over its socket before the program is asked instead.
inline constexpr Ms TalkLimit = ClientLimit / 2;

// ---------------------------------------------------------------------------------------------
// tmux_question.cpp

// A tmux command (a command line of tmux commands, ";" between them) and its output, asked of the
// tmux server: straight over its socket, or through one run of the tmux client program when the
// socket cannot be used or gives an answer of another kind; `targeted` when every command names
// its target. AskTmux starts asking, false when neither way could start; TmuxFd is what to wait
// on, until TmuxDue; TakeTmux takes what came, or at TmuxDue gives up the way in use (the socket
// for the program, which has until ClientLimit from the start), and is false once the question
// is over; EndTmux ends it, killing the program if it still runs, and is true when the command
// ran and exited with 0, its output whole in Text.
struct TmuxQuestion {
  Ms Start{0};
  std::vector<std::string> Args;
  TmuxTalk Talk;
  ClientRun Client;
  std::string Text;
  bool Answered = false;
};
bool AskTmux(const std::vector<std::string>& args, bool targeted, TmuxQuestion& q);
int TmuxFd(const TmuxQuestion& q);
Ms TmuxDue(const TmuxQuestion& q);
bool TakeTmux(TmuxQuestion& q, Ms now);
bool EndTmux(TmuxQuestion& q);
// Waits for the answer of a question asked (`running`: AskTmux's result) until it is over or a
// terminating signal came, then ends it (EndTmux).
bool AwaitTmux(bool running, TmuxQuestion& q);
// Shows the shell's messages on the tmux client's status line until a key is pressed, so that
// they outlast a popup.
void TellTmux(std::string_view text);

// ---------------------------------------------------------------------------------------------
// pane_format.cpp

// The tmux pane's cells and cursor in one command: AskTmuxPane asks for them; UseTmuxPane fills
// the in-memory screen and cursor from the answer, with the view around the pane's cursor, or
// around the cell at `col`, `row` (from 1) when those are not 0; false when tmux gave nothing
// usable, leaving the screen as it was.
// On a pane taller than the PC's screen, of at most 255x255 cells (`cols`, `rows`), that is
// vel's own terminal and not on the alternate screen, only the rows vel's windows can reach are
// asked for: down to the PC screen's last or the cursor's, whichever is lower.
bool AskTmuxPane(TmuxQuestion& q, int cols, int rows);
bool UseTmuxPane(std::string& out, int col = 0, int row = 0);

// ---------------------------------------------------------------------------------------------
// console.cpp

// The screen from a Linux virtual console (LoadConsole), with the cursor reported by the
// terminal, when it answered (0 otherwise).
bool ReadConsole(int reportCol, int reportRow);

// ---------------------------------------------------------------------------------------------
// handed_screen.cpp

// Reads the screen handed on standard input, at most MaxHandedBytes and for at most
// HandedLimit, whichever ends first, and loads what came (LoadHandedScreen). False when nothing
// came.
bool ReadHandedScreen(int wrapCols);
// The same from the tmux paste buffer `name`, which is then deleted (the documented binding
// captures the pane into it, so that the screen's text never lands in a file): AskTmuxBuffer
// asks for it, UseTmuxBuffer waits for the answer, if it was asked for (`asked`), and loads it.
bool AskTmuxBuffer(const std::string& name, TmuxQuestion& q);
bool UseTmuxBuffer(bool asked, TmuxQuestion& q);
inline constexpr size_t MaxHandedBytes = size_t{4} << 20;  // 255x255 cells with their colours, with room
inline constexpr Ms HandedLimit{2000};

}  // namespace vel
