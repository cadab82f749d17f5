// The host terminal: the in-memory PC screen mirrored to the controlling terminal, keys read from
// it, and the terminal given back as it was found. Nothing above the platform layer includes this
// header except the program's main(); the rest of it is here for the tests, benchmarks and fuzz
// targets of the host's pure parts. What only the host's own files call is in host_parts.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// ascii.cpp

// The ASCII stand-in of a byte, for terminals whose locale is not UTF-8: frame and block
// characters become + - | = #, arrows ^ v < >, other characters beyond ASCII become '?'.
char AsciiFallback(uint8_t ch);

// ---------------------------------------------------------------------------------------------
// widths.cpp

// The columns `cp` takes in a terminal: 0 for a combining or other zero-width character, 2 for a
// wide one, else 1 (controls and unassigned code points included).
int CellWidth(char32_t cp);

// ---------------------------------------------------------------------------------------------
// input.cpp

using Ms = std::chrono::milliseconds;

// How long a partial escape sequence may wait for the rest; after that a lone ESC is Esc.
inline constexpr Ms EscWait{20};

// The longest escape sequence a key sends, ESC included, is far shorter than this; a longer one
// is no key and is dropped whole, however long it runs.
inline constexpr size_t MaxKeySequence = 32;

// Turns terminal bytes into PC key codes. Pure: the caller feeds bytes with the time they came
// and asks for keys with the time now. Covers the xterm, VT220, rxvt, Linux console and
// tmux/screen families in both cursor-key modes. An unknown complete sequence is dropped whole.
// Each byte is looked at a bounded number of times, so the work is linear in the input.
class KeyDecoder {
 public:
  void Feed(uint8_t byte, Ms now);
  void Feed(std::string_view bytes, Ms now);
  // The next key, or nothing when no complete key is buffered yet.
  std::optional<uint16_t> Next(Ms now);
  // True while bytes wait for the rest of a sequence; Deadline() is when they stop waiting.
  bool Pending() const { return Start < Buf.size(); }
  Ms Deadline() const { return Last + EscWait; }
  // Where the terminal writes each key's sequence in one piece (tmux does), an ESC that comes
  // alone in one read is Esc at once, with no wait for a rest that will not come.
  void SetWholeSequences(bool whole) { Whole = whole; }
  // Between the marks of a bracketed paste (ESC [ 200 ~ and ESC [ 201 ~), which are no keys.
  bool Pasting() const { return Paste; }

 private:
  std::string Buf;  // bytes not yet turned into keys start at Buf[Start]
  size_t Start = 0;
  size_t LoneEsc = SIZE_MAX;  // index in Buf of an ESC that came alone in one read
  char Skipping = 0;          // '[' or 'O' while the rest of an over-long sequence is dropped
  Ms Last{0};                 // when the last byte came
  bool Whole = false;
  bool Paste = false;

  void Drop(size_t n);
  bool SkipOverLong();
};

// ---------------------------------------------------------------------------------------------
// start_cells.cpp

// One cell as the terminal had it at start: its text and colour exactly as the terminal sent
// them, kept so that cells vel never changed are drawn as they were.
struct OriginalCell {
  uint8_t Ch = 0x20, Attr = 0x07;  // what the in-memory screen got for it
  uint16_t Sgr = 0;                // index into the start SGR strings; 0 means none kept
  // Where its text stands among the kept texts (OriginalText); 0: none kept. Eight bytes a
  // cell in all: a 255x255 screen keeps its start cells in 510 KB.
  uint32_t TextAt : 24 = 0;
  uint32_t Width : 8 = 1;  // 2 for a wide character, 0 for the cell it covers
};

// The kept start form of a cell (row and column from 1); nullptr outside the screen.
OriginalCell* Original(uint8_t row, uint8_t col);
// The cell's text as the terminal sent it: UTF-8, zero-terminated, empty when nothing was kept.
// Good until the next text is kept.
const char* OriginalText(const OriginalCell& cell);
// On a terminal larger than the in-memory screen, the screen shows a view of it: the screen's
// cell at (row, col) is the terminal's at (ViewRow() + row, ViewCol() + col). The view starts at
// the terminal's top-left cell unless the cursor lies past the screen's reach.
// How many cells of a terminal `size` cells long lie before a view `room` cells long that holds
// the cursor at `cursor` (from 1): none while the cursor lies within the first `room` cells,
// else as many as put the cursor in the middle of the view, as far as the terminal reaches.
int ViewStart(int cursor, int size, int room);
// Sets the cells left of and above the view; before the screen is filled.
void SetView(int col, int row);
// The SGR parameters kept under an index of KeepSgr ("0;..." form).
const std::string& KeptSgr(uint16_t index);

// ---------------------------------------------------------------------------------------------
// output.cpp

// How output is drawn: UTF-8 or ASCII stand-ins, PC colours or monochrome attributes.
struct OutputStyle {
  bool Utf8 = true;
  bool Mono = false;  // video mode 7: reverse video, bold and underline instead of colours
  bool Erase = true;  // runs of blanks may be erased (ECH) instead of written
};

// Start the mirror for a screen of the in-memory screen's size: no original cells, the terminal
// state unknown.
void StartOutput(OutputStyle style);
// The terminal's size now, which clips drawing; the screen's own size never changes.
void SetTerminalSize(int cols, int rows);
// The terminal's cursor, colour and cells become unknown, so the next frame draws everything.
void Invalidate();
// Appends to `out` what brings the terminal from what it shows to the in-memory screen, and
// records that as shown. Appends nothing when nothing changed.
void RenderFrame(std::string& out);
// RenderFrame written to `fd` in one write, after `lead`. False when writing failed.
bool Flush(int fd, std::string_view lead = {});

// ---------------------------------------------------------------------------------------------
// terminal.cpp

// What the caller knows of the screen at start: the cursor of a screen handed on standard input.
struct HostStart {
  bool HaveCursor = false;
  uint16_t CursorCol = 0, CursorRow = 0;  // the terminal's cell, from 1
  // Not empty, with a cursor: the screen is in this tmux paste buffer (as `capture-pane -e`
  // writes it), which is read and then deleted, instead of on standard input.
  std::string Buffer;
};

// Opens the controlling terminal, sizes the in-memory screen to it (at most 255 each way), fills
// it with what the terminal shows (a screen handed on standard input with its cursor, a tmux
// pane, the pane under a tmux popup, a Linux console, or blanks), chooses the video mode and
// installs the terminal as the key source. A cursor given or handed is taken as it is, without
// asking the terminal. On a terminal larger than 255 cells with the cursor past the 255th
// column or row, the screen is the view of the terminal that holds the cursor (SetView). The
// terminal is taken over (raw mode, alternate screen) only when the first key is read. 0 when
// started; otherwise nonzero with a one-line `error`.
int StartHost(const HostStart& start, std::string& error);
// Gives the terminal back as it was found, once, then writes the console transcript at the
// cursor. Safe to call when StartHost failed or the terminal was never taken over.
void StopHost();
// After StopHost: when a terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) ended vel, ends
// the process of that signal, as it would have ended without vel's handler, so that the caller
// can tell a kill from the user leaving; else returns.
void EndOfSignal();

// ---------------------------------------------------------------------------------------------
// modes.cpp

// Finds a cursor position report, ESC [ row ; col R, in bytes that may hold keys around it:
// true with its row and column (a number past MaxReportNumber reads as that) and where it starts
// and ends. The first complete report counts.
[[nodiscard]] bool FindCursorReport(std::string_view bytes, int& row, int& col, size_t& at, size_t& end);
inline constexpr int MaxReportNumber = 9999;

// ---------------------------------------------------------------------------------------------
// capture.cpp

// Fills the in-memory screen from the text of `tmux capture-pane -p -e -N`: cells, colours and
// the original form of each cell. Rows beyond the screen are ignored.
void LoadCapture(std::string_view capture);
// Fills the in-memory screen from a screen handed on standard input (UTF-8 text with SGR
// colours, as `capture-pane -e` and kitty write it), as LoadCapture does; a line longer than
// `wrapCols` columns (when not 0) goes on at the next row, as the terminal that had it showed it.
// Bytes that are not UTF-8 read as a character without a code page 437 form, one cell each,
// drawn back as the replacement character ('?' without UTF-8); a tab goes on at the next tab
// stop (every 8 columns), the cells passed over blank.
void LoadHandedScreen(std::string_view text, int wrapCols);

// ---------------------------------------------------------------------------------------------
// tmux_protocol.cpp, pure

// The tmux server's protocol as tmux 3.3 speaks it with a command client. Every message has a
// header of TmuxHeaderBytes (type, length with the header, flags, protocol version, process id);
// no message is longer than MaxTmuxMessage.
inline constexpr uint32_t TmuxProtocol = 8;
inline constexpr size_t TmuxHeaderBytes = 16;
inline constexpr size_t MaxTmuxMessage = 16384;

// What a command client tells the server of itself. Environ is a null-terminated list of
// NAME=VALUE strings, as `environ` is.
struct TmuxClient {
  bool Utf8 = false;
  std::string_view Term, Cwd;
  int32_t Pid = 0;
  const char* const* Environ = nullptr;
};
// The messages that introduce `client` and then run `args` (a command line of tmux commands,
// ";" between them) as the client program would; empty when the command is too long for one
// message. Environment entries too long for a message are left out, as the program does.
std::string TmuxRequest(const TmuxClient& client, const std::vector<std::string>& args);

// The server's answer to a command, parsed as it arrives in pieces of any size: the output the
// command writes to standard output (at most `cap` bytes; what it writes to standard error is
// dropped) and its exit status. Unexpected is any answer a command client of this protocol does
// not get: another protocol version, an unknown message, a short or long message or one with a
// file descriptor, a stream never opened, the end of the connection before the exit. Once it is
// no longer Waiting, the state stays and further bytes are not looked at.
class TmuxReply {
 public:
  enum class State : uint8_t { Waiting, Exited, TooLong, Unexpected };
  explicit TmuxReply(size_t cap) : Cap(cap) {}
  State Feed(std::string_view bytes);
  // The connection ended: Unexpected unless the exit came.
  void Close() {
    if (Status == State::Waiting) Status = State::Unexpected;
  }
  State Now() const { return Status; }
  const std::string& Out() const { return Output; }
  std::string& Out() { return Output; }
  int32_t ExitStatus() const { return Code; }
  // Messages the client owes the server by now (it is ready for each stream opened), to be sent
  // and cleared by the caller.
  std::string Owed;

 private:
  struct Stream {
    int32_t Id = 0, Fd = 0;
    bool Open = false;
  };
  static constexpr size_t MaxStreams = 4;
  void Take(uint32_t type, std::string_view body);
  Stream* Find(int32_t id);

  size_t Cap;
  State Status = State::Waiting;
  std::string Pending;  // the start of a message not yet whole
  std::string Output;
  int32_t Code = 0;
  Stream Streams[MaxStreams];
  size_t StreamCount = 0;
};

// ---------------------------------------------------------------------------------------------
// pane_format.cpp

// What tmux tells of a pane besides its cells, from the line of `display -p` that vel asks for
// with them: the cursor (from 0) and its modes, the pane's size and its terminal's device file.
struct PaneDescription {
  long CursorX = 0, CursorY = 0;
  bool CursorShown = true, Wrap = true, Insert = false, Origin = false, Keypad = false, AltScreen = false;
  long Width = 0, Height = 0;
  std::string_view Tty;  // within the line parsed
};
// False when the line does not start with the cursor; a later field that is missing or no
// number keeps its usual value.
[[nodiscard]] bool ParsePaneDescription(std::string_view line, PaneDescription& pane);

// ---------------------------------------------------------------------------------------------
// console.cpp

// Fills the in-memory screen and cursor from what a Linux virtual console's /dev/vcsa device
// gives (a header of rows, columns, cursor column and row, a byte each, then a character and an
// attribute for every cell), with the view around the cursor on a console larger than the
// screen; the cursor report (`reportCol`, `reportRow`, from 1, or 0) stands in for the cursor
// the header cannot hold. False when the dump is too short for its cells or the cursor is not
// known.
bool LoadConsole(std::string_view dump, int reportCol, int reportRow);

// The number N of the /dev/vcsaN that mirrors a terminal device: 1 to 63 for the Linux virtual
// consoles (major 4), 0 for any other terminal.
unsigned VirtualConsole(unsigned major, unsigned minor);

// ---------------------------------------------------------------------------------------------
// handed_screen.cpp

// kitty's KITTY_PIPE_DATA, "scrolled_by:cursor_x,cursor_y:lines,columns": the cursor from 1 on
// the visible screen (the scroll taken into account) and the screen's size.
struct PipeData {
  int Col = 0, Row = 0, Lines = 0, Columns = 0;
};
// False when `text` is not of that form.
[[nodiscard]] bool ParsePipeData(std::string_view text, PipeData& data);

}  // namespace vel
