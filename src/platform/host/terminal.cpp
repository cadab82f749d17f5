// The host's start and end and its key source: StartHost finds the controlling terminal, reads
// what it shows and sets the screen up; HostKey draws, takes the terminal on the first key and
// waits for keys and signals; StopHost gives everything back. Where the screen comes from is
// pane_format.cpp's, console.cpp's and handed_screen.cpp's, modes modes.cpp's, signals
// signals.cpp's.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

Host H;

Ms Now() { return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()); }

namespace {

// How long a lone ESC read waits for bytes right behind it before it counts as Esc at once.
constexpr Ms LoneEscGrace{1};

// After this many keys read past the end of input or a terminating signal, the loops above have
// had their chance to end and the program ends regardless.
constexpr int MaxEndKeys = 64;

// How often vel, waiting in the background, looks whether it is in the foreground again, for a
// shell that brings a job there without continuing it.
constexpr Ms ForegroundCheck{200};

void Restart() {
  Invalidate();
  int cols = 0, rows = 0;
  if (TerminalSize(H.Tty, cols, rows)) SetTerminalSize(cols, rows);
}

// A stop gave the terminal back (signals.cpp): nothing of the takeover is left to undo.
void NoteGivenBack() {
  if (!GivenBack) return;
  GivenBack = 0;
  H.Raw = H.AltScreen = H.NoWrap = H.Hidden = H.Keypad = H.Paste = H.KittyKeys = false;
  // The screen drawn over was given back, and the shell may write on it before vel goes on:
  // from now on vel keeps to the alternate screen.
  if (H.DrawOver) DrawOnAltScreen();
  H.DrawOver = false;
}

// A resize of a screen drawn over: tmux has rewrapped the pane's rows, vel's window with them.
// The cells vel covered are drawn back where they were, the pane's cursor put back, and vel goes
// on on the alternate screen, which tmux gives back as the resize left the pane's.
void KeepToAltScreen() {
  H.DrawOver = false;
  DrawOnAltScreen();
  if (!H.AltScreen) return;
  [[maybe_unused]] bool ok = WriteAll(H.Tty, GiveBackCells() + "\x1b" "8\x1b[?1049h\x1b[4l\x1b[?6l");
  MakeRestoreString();
}

// Draws what changed; the first time after a takeover with the takeover's modes, in one write.
bool Draw() {
  if (H.Taking.empty()) return Flush(H.Tty);
  if (!Flush(H.Tty, H.Taking)) return false;
  TookOver();
  return true;
}

// Waits, reading and writing nothing, until vel's process group is the terminal's foreground
// group (a job continued with `bg` runs in the background, where the terminal is the shell's);
// false when a terminating signal came first.
bool AwaitForeground() {
  while (!Terminate && !InForeground()) {
    pollfd p{WakePipe[0], POLLIN, 0};
    if (poll(&p, WakePipe[0] >= 0 ? 1 : 0, static_cast<int>(ForegroundCheck.count())) > 0) DrainWake();
    NoteGivenBack();
  }
  return !Terminate;
}

// What the terminal's end of input or a terminating signal leaves: Esc for every read, and the
// end of the program once the loops have had enough of them.
uint16_t EndKey() {
  H.Ending = true;
  if (++H.EndKeys > MaxEndKeys) {
    StopHost();
    _exit(0);
  }
  return KeyEsc;
}

// Where a screen handed on standard input has its cursor (from 1) and how wide its rows were:
// the caller's cursor, else kitty's pipe data. False when no cursor is known or no screen is
// handed.
bool HandedCursor(const HostStart& start, int& col, int& row, int& wrapCols) {
  if (!start.Buffer.empty() && start.HaveCursor) {
    col = start.CursorCol;
    row = start.CursorRow;
    return true;
  }
  if (isatty(0)) return false;
  if (start.HaveCursor) {
    col = start.CursorCol;
    row = start.CursorRow;
    return true;
  }
  const char* pipe = std::getenv("KITTY_PIPE_DATA");
  PipeData data;
  if (pipe == nullptr || !ParsePipeData(pipe, data)) return false;
  col = data.Col;
  row = data.Row;
  wrapCols = data.Columns;
  return true;
}

// The questions asked at start, waited for together: the tmux pane, and the terminal's cursor
// report when tmux does not tell the cursor.
struct StartQuestions {
  TmuxQuestion Pane;
  bool Running = false;   // the pane is still being asked
  bool Asking = false;    // the cursor report is awaited, within ReportLimit of the wait's start
  bool Reported = false;  // the terminal reported its cursor at Col, Row (from 1)
  int Col = 1, Row = 1;
  bool Tmux = false;  // the pane came whole and fills the screen
};

// Waits for the cursor report and the pane while each is awaited (the pane until TmuxDue);
// with `talkOnly`, only as long as tmux is asked over its socket.
void AwaitAnswers(StartQuestions& q, bool talkOnly) {
  const Ms start = Now();
  while ((q.Asking || q.Running) && (!talkOnly || q.Pane.Talk.Sock >= 0) && !Terminate) {
    if (QuietGivenBack) {  // stopped and continued during the wait
      QuietGivenBack = 0;
      q.Asking = q.Asking && InForeground() && TakeQuiet();
    }
    const Ms now = Now();
    if (q.Asking && now >= start + ReportLimit) q.Asking = false;
    if (q.Running && now >= TmuxDue(q.Pane)) q.Running = TakeTmux(q.Pane, now);
    if (!q.Asking && !q.Running) break;
    const Ms until = !q.Running  ? start + ReportLimit
                     : !q.Asking ? TmuxDue(q.Pane)
                                 : std::min(start + ReportLimit, TmuxDue(q.Pane));
    pollfd p[2] = {{q.Asking ? H.Tty : -1, POLLIN, 0}, {q.Running ? TmuxFd(q.Pane) : -1, POLLIN, 0}};
    const int r = poll(p, 2, static_cast<int>(std::max<Ms::rep>(0, (until - now).count())));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[256];
      const ssize_t n = read(H.Tty, buf, sizeof buf);
      if (n > 0) {
        const AnswerState got = TakeCursorAnswer(std::string_view(buf, static_cast<size_t>(n)), q.Col, q.Row);
        q.Reported = got == AnswerState::Answered;
        q.Asking = got == AnswerState::Waiting;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        q.Asking = false;
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) q.Running = TakeTmux(q.Pane, Now());
  }
}

// Waits for the tmux pane, if it was asked for (q.Running), and asks the terminal where its
// cursor is (`askCursor`, unless the caller gave it) when tmux did not tell. Over tmux's socket
// the pane and its cursor come in a fraction of a millisecond, so the terminal is asked only if
// they did not come that way; then at once, beside the tmux client program, so that their waits
// overlap. What tmux gave is loaded when it came whole; a cursor given (`given`) chooses the
// pane's view instead of the pane's own.
void AskAround(StartQuestions& q, bool askCursor, const HostStart& given) {
  const int viewCol = given.HaveCursor ? given.CursorCol : 0,
            viewRow = given.HaveCursor ? given.CursorRow : 0;
  const bool asked = q.Running;
  if (asked) AwaitAnswers(q, true);
  q.Tmux = asked && !q.Running && EndTmux(q.Pane) && UseTmuxPane(q.Pane.Text, viewCol, viewRow);
  if (q.Tmux || Terminate) {
    if (q.Running) EndTmux(q.Pane);
    return;
  }
  const bool program = q.Running;
  q.Asking = askCursor && InForeground() && AskCursor();
  AwaitAnswers(q, false);
  EndCursorQuestion();
  q.Tmux = program && EndTmux(q.Pane) && UseTmuxPane(q.Pane.Text, viewCol, viewRow);
}

}  // namespace

int StartHost(const HostStart& start, std::string& error) {
  if (H.Started) return 0;
  H = Host{};
  ForgetRestoreString();
  // Without blocking, so that no write can hold vel on a terminal that stopped reading (WriteAll).
  H.Tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (H.Tty < 0) {
    error = "no terminal: cannot open /dev/tty";
    return 1;
  }
  H.HaveSaved = tcgetattr(H.Tty, &H.Saved) == 0;
  SavedForSignals = H.Saved;
  TtyForSignals = H.Tty;
  int cols = 80, rows = 25;  // the terminal's; the screen's are at most 255 each
  [[maybe_unused]] bool sized = TerminalSize(H.Tty, cols, rows);
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  const bool underTmux = EnvSet("TMUX");
  int handCol = start.CursorCol, handRow = start.CursorRow, wrapCols = 0;
  const bool handed = HandedCursor(start, handCol, handRow, wrapCols);
  if ((handed || start.HaveCursor) && (handCol < 1 || handCol > cols || handRow < 1 || handRow > rows)) {
    error = "the cursor " + std::to_string(handCol) + "," + std::to_string(handRow) + " lies outside the " +
            std::to_string(cols) + "x" + std::to_string(rows) + " screen";
    close(H.Tty);
    H.Tty = -1;
    TtyForSignals = -1;
    return 1;
  }
  // The pane is asked for first, so that tmux answers while the screen and the signals are set up.
  StartQuestions q;
  q.Running = underTmux && (handed ? !start.Buffer.empty() && AskTmuxBuffer(start.Buffer, q.Pane)
                                   : AskTmuxPane(q.Pane, cols, rows));
  InitScreen(static_cast<uint8_t>(std::min(cols, MaxScreenCols)),
             static_cast<uint8_t>(std::min(rows, MaxScreenRows)));
  const bool mono = EnvSet("NO_COLOR") || TerminalHasNoColours();
  H.TakeKeypad = underTmux;
  H.TakeKittyKeys = TerminalSpeaksKittyKeys();
  StartOutput({LocaleIsUtf8(), mono, TerminalErases()});
  SetTerminalSize(cols, rows);
  if (handed) {
    // The screen and its cursor are known: no question to the terminal, no tmux client.
    H.HandedScreen = true;
    H.InPopup = underTmux && !EnvSet("TMUX_PANE");
    InstallSignals();
    ViewAround(handCol, handRow);
    [[maybe_unused]] bool read =
        start.Buffer.empty() ? ReadHandedScreen(wrapCols) : UseTmuxBuffer(q.Running, q.Pane);
    CursorAt(handCol, handRow);
  } else {
    // Signals are ours before the cursor report, which turns echo off while it waits.
    InstallSignals();
    AskAround(q, !start.HaveCursor, start);
    H.InPopup = q.Tmux && !H.PaneIsOurs;
    // vel takes the alternate screen in its own pane too. Drawing over the pane's own screen
    // would send fewer bytes, but a pane resized under the window (a split, a zoom, a client of
    // another size) has tmux reflow the window's cells into the pane's lines and scroll them
    // into its history, where nothing vel writes can reach them; the alternate screen leaves
    // the pane's own lines to tmux, which gives them back as they were.
    H.DrawOver = DrawOverPane && q.Tmux && H.PaneIsOurs && !H.PaneAltScreen && CurrentOutputStyle().Utf8 &&
                 ViewCol() == 0 && ViewRow() == 0 && TerminalCols() <= ScreenCols() && TerminalRows() <= ScreenRows();
    if (H.DrawOver) ShowStart();
    const bool read = q.Tmux || ReadConsole(q.Reported ? q.Col : 0, q.Reported ? q.Row : 0);
    if (!read && q.Reported) {
      ViewAround(q.Col, q.Row);
      CursorAt(q.Col, q.Row);
    }
    if (start.HaveCursor) {
      if (!read) ViewAround(handCol, handRow);
      CursorAt(handCol, handRow);
    }
  }
  // tmux writes each key's sequence to the pane in one piece, and so does the terminal of a
  // handed screen (a popup's, an overlay's): there a lone ESC is the Esc key.
  H.Decoder.SetWholeSequences(underTmux || H.HandedScreen);
  if (mono) SetVideoMode(7);
  SetKeySource(HostKey);
  H.Started = true;
  return 0;
}

void StopHost() {
  if (H.Stopped || H.Tty < 0) return;
  H.Stopped = true;
  NoteGivenBack();
  const bool leftAltScreen = H.AltScreen && !H.PaneAltScreen && !H.DrawOver;
  // On the pane's own alternate screen the screen as vel leaves it, the shell's messages
  // included, is drawn before the modes come back, its rows as long as they were. Drawn over,
  // the pane's screen is drawn back as it started, and the messages follow as on leaving the
  // alternate screen.
  const bool drawBack = H.AltScreen && (H.PaneAltScreen || H.DrawOver);
  if (drawBack) LastFrame(H.DrawOver);
  if (drawBack) [[maybe_unused]]
    bool ok = Flush(H.Tty);
  StopTerminal();
  if ((leftAltScreen || (drawBack && H.DrawOver)) && H.PanePendingWrap) PendWrapAgain();
  std::string text;
  const bool utf8 = CurrentOutputStyle().Utf8;
  for (const char c : drawBack && !H.DrawOver ? std::string_view() : ConsoleTranscript()) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == '\r' || ch == '\n')
      text += c;
    else if (utf8)
      AppendUtf8(text, Cp437ToUnicode(ch));
    else
      text += AsciiFallback(ch);
  }
  if (H.InPopup && !text.empty()) TellTmux(text);
  if (H.PaneInsert) text = "\x1b[4l" + text + "\x1b[4h";
  if (!text.empty()) [[maybe_unused]]
    bool ok = WriteAll(H.Tty, text);
  RemoveSignals();
  SetKeySource(nullptr);
  TtyForSignals = -1;
  close(H.Tty);
  H.Tty = -1;
}

uint16_t HostKey() {
  if (H.Ending || H.Tty < 0) return EndKey();
  if (!H.TriedTake) {
    if (!AwaitForeground() || !StartTerminal()) return EndKey();
    // Drawn over, the terminal shows what vel read, unless it changed size since.
    int cols = 0, rows = 0;
    if (!H.DrawOver || !TerminalSize(H.Tty, cols, rows) || cols != TerminalCols() || rows != TerminalRows())
      Restart();
    if (!H.TypedAhead.empty()) H.Decoder.Feed(H.TypedAhead, Now());
    H.TypedAhead.clear();
  }
  for (;;) {
    NoteGivenBack();
    if (Terminate) return EndKey();
    if (Continued) {
      // Continued after a stop: the terminal is taken again once vel is in the foreground, all
      // of it if it was given back for the stop; after a plain SIGSTOP the rest is still there,
      // but raw mode is set again, since a shell puts back the modes it kept for the job. The
      // screen may have been drawn over either way.
      Continued = 0;
      if (!AwaitForeground()) return EndKey();
      Continued = 0;
      if (!(H.Raw ? RetakeRaw() : StartTerminal())) return EndKey();
      Restart();
    }
    if (Resized) {
      Resized = 0;
      if (H.DrawOver) KeepToAltScreen();
      Restart();
    }
    if (const auto key = H.Decoder.Next(Now())) return *key;
    if (!Draw()) return EndKey();
    // A signal from now on resets the shape too; on a screen drawn over it draws back what the
    // frame covered.
    const bool drewOver = H.DrawOver && ScreenGeneration() != H.GivenBackAt;
    if (drewOver || (CursorShapeChanged() && !H.ShapeInRestore)) {
      H.ShapeInRestore = CursorShapeChanged();
      H.GivenBackAt = ScreenGeneration();
      MakeRestoreString();
    }
    int timeout = -1;
    // Times are whole milliseconds rounded down and poll never wakes early, so waiting exactly
    // up to the deadline is enough: the lone Esc counts as soon as EscWait has passed.
    if (H.Decoder.Pending())
      timeout = static_cast<int>(std::max<Ms::rep>(0, (H.Decoder.Deadline() - Now()).count()));
    pollfd p[2] = {{H.Tty, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    const int r = poll(p, WakePipe[0] >= 0 ? 2 : 1, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      return EndKey();
    }
    if (p[1].revents & POLLIN) DrainWake();
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buf[256];
      ssize_t n = read(H.Tty, buf, sizeof buf);
      if (n == 1 && buf[0] == '\x1b' && (!H.Paste || H.Decoder.Pasting())) {
        // A paste can reach vel in reads that happen to end at an ESC; what comes right behind
        // it belongs with it, so that only an ESC with nothing after it counts as Esc at once.
        // Outside a bracketed paste an ESC on its own is no paste's.
        pollfd q{H.Tty, POLLIN, 0};
        if (poll(&q, 1, static_cast<int>(LoneEscGrace.count())) > 0) {
          const ssize_t more = read(H.Tty, buf + 1, sizeof buf - 1);
          if (more > 0) n += more;
        }
      }
      if (n > 0) {
        H.Decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), Now());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return EndKey();
      }
    }
  }
}

}  // namespace vel
