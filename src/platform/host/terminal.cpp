// The controlling terminal: what it shows at start (a tmux pane, the pane under a tmux popup, a
// Linux console, or nothing known), raw mode and the alternate screen taken lazily on the first
// key read, signals, and the terminal given back as it was on every way out. Drawing is
// output.cpp's job, decoding keys input.cpp's.
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace vel {

namespace {

// What StartTerminal sends: the alternate screen, then overwriting (not inserting) characters
// and rows counted from the top of the screen, whatever the shell left; no wrap; no cursor.
// On a pane already on the alternate screen, entering it is left out.
constexpr char EnterAltScreen[] = "\x1b[?1049h";
constexpr char TakeString[] = "\x1b[?1049h\x1b[4l\x1b[?6l";
static_assert(std::string_view(TakeString).starts_with(EnterAltScreen));

// After this many keys read past the end of input or a terminating signal, the loops above have
// had their chance to end and the program ends regardless.
constexpr int MaxEndKeys = 64;

// How long the terminal may take to answer a cursor position report.
constexpr int ReportWaitMs = 1000;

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
  KeyDecoder Decoder;
  std::string TypedAhead;  // bytes that came before the cursor report
  int EndKeys = 0;
  bool Ending = false;
};

Host H;
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Terminate = 0;
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t Continued = 0;
volatile sig_atomic_t GivenBack = 0;  // the terminal was given back before a stop
volatile sig_atomic_t TtyForSignals = -1;
volatile sig_atomic_t TermiosTaken = 0;
volatile sig_atomic_t QuietTaken = 0;  // echo is off while the cursor report is awaited
// Everything StartTerminal may have changed, undone, as one string that a signal handler can
// write; RestoreLength is 0 until it is made.
char RestoreString[64];
volatile sig_atomic_t RestoreLength = 0;
termios SavedForSignals{};

Ms Now() { return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch()); }

void Wake() {
  const int saved = errno;
  if (WakePipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(WakePipe[1], &b, 1);
  }
  errno = saved;
}

void OnTerminate(int) {
  Terminate = 1;
  Wake();
}

void OnResize(int) {
  Resized = 1;
  Wake();
}

void OnContinue(int) {
  Continued = 1;
  Wake();
}

// The modes StartTerminal took, given back from a signal handler.
void GiveBackModes() {
  [[maybe_unused]] ssize_t n = write(TtyForSignals, RestoreString, static_cast<size_t>(RestoreLength));
}

// Leaves the terminal usable before the stop; the takeover is repeated on SIGCONT.
void OnStop(int) {
  const int saved = errno;
  if (TermiosTaken && TtyForSignals >= 0) {
    GiveBackModes();
    tcsetattr(TtyForSignals, TCSANOW, &SavedForSignals);
    GivenBack = 1;
  }
  kill(getpid(), SIGSTOP);
  errno = saved;
}

void OnFatal(int sig) {
  if ((TermiosTaken || QuietTaken) && TtyForSignals >= 0) {
    GiveBackModes();
    tcsetattr(TtyForSignals, TCSANOW, &SavedForSignals);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void Handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

void InstallSignals() {
  if (pipe(WakePipe) == 0) {
    for (int fd : WakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig : EndSignals) Handle(sig, OnTerminate, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGTTOU, SIG_IGN, 0);  // restoring modes from the background must not stop us
  for (int sig : FatalSignals) Handle(sig, OnFatal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
}

void RemoveSignals() {
  for (int sig : EndSignals) Handle(sig, SIG_DFL, 0);
  for (int sig : FatalSignals) Handle(sig, SIG_DFL, 0);
  Handle(SIGWINCH, SIG_DFL, 0);
  Handle(SIGCONT, SIG_DFL, 0);
  Handle(SIGTSTP, SIG_DFL, 0);
  Handle(SIGTTOU, SIG_DFL, 0);
}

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

// Asks the terminal for its cursor position, which also shows that everything written to it
// before has been taken in. Bytes typed before the answer are kept for the key reader.
bool CursorReport(int& col, int& row) {
  if (!H.HaveSaved) return false;
  termios quiet = H.Saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  if (tcsetattr(H.Tty, TCSANOW, &quiet) != 0) return false;
  QuietTaken = 1;
  bool ok = WriteAll(H.Tty, "\x1b[6n");
  std::string got;
  const Ms until = Now() + Ms(ReportWaitMs);
  bool found = false;
  while (ok && !found) {
    const Ms left = until - Now();
    if (left.count() <= 0) break;
    pollfd p{H.Tty, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (Terminate) break;
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[64];
    const ssize_t n = read(H.Tty, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    // The answer is ESC [ row ; col R.
    for (size_t at = got.find("\x1b["); at != std::string::npos; at = got.find("\x1b[", at + 1)) {
      int r1 = 0, c1 = 0;
      size_t i = at + 2;
      while (i < got.size() && got[i] >= '0' && got[i] <= '9') r1 = r1 * 10 + (got[i++] - '0');
      if (i >= got.size() || got[i] != ';') continue;
      ++i;
      while (i < got.size() && got[i] >= '0' && got[i] <= '9') c1 = c1 * 10 + (got[i++] - '0');
      if (i >= got.size() || got[i] != 'R') continue;
      row = r1;
      col = c1;
      H.TypedAhead += got.substr(0, at);
      H.TypedAhead += got.substr(i + 1);
      found = true;
      break;
    }
  }
  if (!found) H.TypedAhead += got;
  tcsetattr(H.Tty, TCSANOW, &H.Saved);
  QuietTaken = 0;
  return found;
}

// How long the tmux client may take to answer before vel goes on with a blank screen.
constexpr Ms CaptureLimit{2000};

// Runs a program with an argument vector and collects its standard output. True when it ran
// and exited with 0 within CaptureLimit; a program that takes longer is killed.
bool RunCapture(const std::vector<std::string>& args, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    dup2(fds[1], 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  const Ms until = Now() + CaptureLimit;
  bool late = false;
  for (;;) {
    const Ms left = until - Now();
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      late = r == 0;
      break;
    }
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (late) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !late && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The device number of the controlling terminal (/dev/tty itself has its own), 0 when unknown.
dev_t ControllingTerminal() {
  std::ifstream in("/proc/self/stat");
  std::string stat;
  std::getline(in, stat);
  const size_t end = stat.rfind(')');  // the program's name may hold anything
  if (end == std::string::npos) return 0;
  char state = 0;
  long parent = 0, group = 0, session = 0;
  unsigned long tty = 0;
  if (std::sscanf(stat.c_str() + end + 1, " %c %ld %ld %ld %lu", &state, &parent, &group, &session, &tty) !=
      5)
    return 0;
  return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

}  // namespace

unsigned VirtualConsole(unsigned major, unsigned minor) {
  return major == 4 && minor >= 1 && minor <= 63 ? minor : 0;  // tty1..tty63; ttyS0 is minor 64
}

namespace {

// The pane's cells and cursor through one tmux client call. False when tmux gave nothing usable.
bool ReadTmuxPane() {
  const char* pane = std::getenv("TMUX_PANE");
  std::vector<std::string> args{"tmux", "capture-pane", "-p", "-e", "-N"};
  if (pane && *pane) args.insert(args.end(), {"-t", pane});
  args.insert(args.end(), {";", "display", "-p"});
  if (pane && *pane) args.insert(args.end(), {"-t", pane});
  args.push_back(
      "#{cursor_x} #{cursor_y} #{cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} #{keypad_flag} "
      "#{alternate_on} #{pane_width} #{pane_tty}");
  std::string out;
  if (!RunCapture(args, out) || out.empty()) return false;
  if (out.back() == '\n') out.pop_back();
  const size_t last = out.rfind('\n');
  const std::string cursor = last == std::string::npos ? out : out.substr(last + 1);
  int x = 0, y = 0, shown = 1, wrap = 1, insert = 0, origin = 0, keypad = 0, alt = 0, width = 0;
  char paneTty[256] = {};
  if (std::sscanf(cursor.c_str(), "%d %d %d %d %d %d %d %d %d %255s", &x, &y, &shown, &wrap, &insert, &origin,
                  &keypad, &alt, &width, paneTty) < 2)
    return false;
  struct stat paneStat = {};
  H.PaneIsOurs = stat(paneTty, &paneStat) == 0 && paneStat.st_rdev == ControllingTerminal();
  // tmux shows a cursor that waits to wrap one column past the last.
  H.PanePendingWrap = H.PaneIsOurs && wrap != 0 && width > 0 && x >= width && width == ScreenCols() &&
                      y >= 0 && y < ScreenRows();
  H.PaneRow = y + 1;
  H.PaneAltScreen = H.PaneIsOurs && alt != 0;
  H.PaneCursorShown = shown != 0;
  H.PaneWrap = wrap != 0;
  H.PaneInsert = insert != 0;
  H.PaneOrigin = origin != 0;
  H.PaneKeypad = keypad != 0;
  LoadCapture(last == std::string::npos ? std::string_view() : std::string_view(out).substr(0, last + 1));
  MoveCursor(static_cast<uint8_t>(std::clamp(x + 1, 1, static_cast<int>(ScreenCols()))),
             static_cast<uint8_t>(std::clamp(y + 1, 1, static_cast<int>(ScreenRows()))));
  return true;
}

// A Linux virtual console's cells and cursor, from its /dev/vcsa device.
// The terminal is found by its device number: H.Tty is /dev/tty, whose name tells nothing.
bool ReadConsole() {
  const dev_t tty = ControllingTerminal();
  const unsigned console = VirtualConsole(major(tty), minor(tty));
  if (console == 0) return false;
  const std::string dev = "/dev/vcsa" + std::to_string(console);
  const int fd = open(dev.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t head[4];
  std::vector<uint8_t> cells;
  bool ok = read(fd, head, 4) == 4;
  if (ok) {
    cells.resize(static_cast<size_t>(head[0]) * head[1] * 2);
    ok = read(fd, cells.data(), cells.size()) == static_cast<ssize_t>(cells.size());
  }
  close(fd);
  if (!ok) return false;
  uint8_t* screen = ScreenCells();
  const int rows = std::min<int>(head[0], ScreenRows()), cols = std::min<int>(head[1], ScreenCols());
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const size_t from = static_cast<size_t>(r * head[1] + c) * 2;
      const size_t to = static_cast<size_t>(r * ScreenCols() + c) * 2;
      screen[to] = cells[from];
      screen[to + 1] = cells[from + 1];
      OriginalCell* o = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 1));
      o->Ch = cells[from];
      o->Attr = cells[from + 1];
    }
  MoveCursor(static_cast<uint8_t>(std::clamp(head[2] + 1, 1, static_cast<int>(ScreenCols()))),
             static_cast<uint8_t>(std::clamp(head[3] + 1, 1, static_cast<int>(ScreenRows()))));
  return true;
}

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

bool Send(const char* seq, bool& step) {
  if (!WriteAll(H.Tty, seq)) return false;
  step = true;
  return true;
}

void Restart() {
  Invalidate();
  int cols = 0, rows = 0;
  if (TerminalSize(H.Tty, cols, rows)) SetTerminalSize(cols, rows);
}

// What the terminal's end of input or a terminating signal leaves: Esc for every read, and the
// end of the program once the loops have had enough of them.
uint16_t EndKey() {
  H.Ending = true;
  if (++H.EndKeys > MaxEndKeys) {
    StopHost();
    _exit(0);
  }
  return 0x011B;
}

// The undo of StartTerminal's steps, in reverse order. The insert mode comes back after the
// shell's messages (StopHost), so that they overwrite as on the PC screen.
std::string UndoString(bool keypad, bool hidden, bool noWrap, bool altScreen) {
  std::string undo;
  if (keypad && !H.PaneKeypad) undo += "\x1b>";
  if (hidden) undo += H.PaneCursorShown ? "\x1b[0m\x1b[?25h\x1b[0 q" : "\x1b[0m\x1b[?25l\x1b[0 q";
  if (noWrap && H.PaneWrap) undo += "\x1b[?7h";
  if (altScreen && H.PaneOrigin) undo += "\x1b[?6h";  // homes the cursor; 1049l puts it back
  if (altScreen && !H.PaneAltScreen) undo += "\x1b[?1049l";
  return undo;
}

void MakeRestoreString() {
  std::string all = UndoString(H.TakeKeypad, true, true, true);
  if (H.PaneInsert) all += "\x1b[4h";
  const size_t n = std::min(all.size(), sizeof RestoreString);
  std::memcpy(RestoreString, all.data(), n);
  RestoreLength = static_cast<sig_atomic_t>(n);
}

// Leaving the alternate screen puts the cursor back on the last column but forgets that it waited
// to wrap, so the next character would overwrite that column. Writing the cell there again as
// it was makes the cursor wait again. The colour of what follows is then the default one.
void PendWrapAgain() {
  const auto row = static_cast<uint8_t>(H.PaneRow), cols = static_cast<uint8_t>(ScreenCols());
  const OriginalCell* last = Original(row, cols);
  const OriginalCell* cell = last != nullptr && last->Width == 0 && cols > 1 ? Original(row, cols - 1) : last;
  if (cell == nullptr || cell->Text[0] == 0 || cell->Width == 0) return;
  std::string out = cell == last ? "" : "\x1b[D";
  out += "\x1b[";
  out += cell->Sgr != 0 ? KeptSgr(cell->Sgr) : std::string("0");
  out += 'm';
  out += cell->Text;
  out += "\x1b[0m";
  [[maybe_unused]] bool ok = WriteAll(H.Tty, out);
}

}  // namespace

bool StartTerminal() {
  H.TriedTake = true;
  if (!H.HaveSaved) return false;
  MakeRestoreString();
  // Under tmux the keypad sends its own sequences: tmux gives its Enter as ESC O M then, not as a
  // line feed that reads as Ctrl-Enter, so that it is Enter as on the PC.
  if (SetRaw() && Send(TakeString + (H.PaneAltScreen ? sizeof EnterAltScreen - 1 : 0), H.AltScreen) &&
      Send("\x1b[?7l", H.NoWrap) && Send("\x1b[?25l", H.Hidden) && (!H.TakeKeypad || Send("\x1b=", H.Keypad)))
    return true;
  StopTerminal();
  return false;
}

void StopTerminal() {
  if (H.Tty < 0) return;
  const std::string undo = UndoString(H.Keypad, H.Hidden, H.NoWrap, H.AltScreen);
  if (!undo.empty()) [[maybe_unused]]
    bool ok = WriteAll(H.Tty, undo);
  H.Keypad = H.Hidden = H.NoWrap = H.AltScreen = false;
  if (H.Raw) {
    tcsetattr(H.Tty, TCSADRAIN, &H.Saved);
    H.Raw = false;
    TermiosTaken = 0;
  }
}

uint8_t NearestPcColor(uint8_t r, uint8_t g, uint8_t b) {
  static constexpr uint8_t Palette[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  uint8_t best = 0;
  long bestDist = -1;
  for (uint8_t i = 0; i < 16; ++i) {
    const long dr = r - Palette[i][0], dg = g - Palette[i][1], db = b - Palette[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

namespace {

// A colour of the capture: the terminal's default, an indexed colour or an RGB one.
struct TermColour {
  enum Kind : uint8_t { Default, Indexed, Rgb } Type = Default;
  uint8_t Index = 0, R = 0, G = 0, B = 0;
};

struct CellStyle {
  TermColour Fg, Bg;
  bool Bold = false, Dim = false, Italic = false, Underline = false, Blink = false, Reverse = false,
       Hidden = false, Strike = false;
};

// The ANSI index's PC colour: the colour bits reversed, bright kept.
uint8_t PcOfAnsi(uint8_t n) {
  static constexpr uint8_t Swap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return static_cast<uint8_t>(Swap[n & 7] | (n & 8));
}

uint8_t PcOf(const TermColour& c, uint8_t fallback) {
  if (c.Type == TermColour::Default) return fallback;
  if (c.Type == TermColour::Rgb) return NearestPcColor(c.R, c.G, c.B);
  if (c.Index < 16) return PcOfAnsi(c.Index);
  if (c.Index >= 232) {
    const auto v = static_cast<uint8_t>(8 + 10 * (c.Index - 232));
    return NearestPcColor(v, v, v);
  }
  static constexpr uint8_t Level[6] = {0, 95, 135, 175, 215, 255};
  const int i = c.Index - 16;
  return NearestPcColor(Level[i / 36], Level[(i / 6) % 6], Level[i % 6]);
}

uint8_t AttrOf(const CellStyle& s) {
  const bool plain = s.Fg.Type == TermColour::Default && s.Bg.Type == TermColour::Default && !s.Reverse &&
                     !s.Bold && !s.Hidden;
  if (plain) return 0x07;
  uint8_t fg = PcOf(s.Fg, 7), bg = PcOf(s.Bg, 0);
  if (s.Bold && fg < 8 && (s.Fg.Type == TermColour::Default || s.Fg.Index < 8))
    fg = static_cast<uint8_t>(fg | 8);
  if (s.Reverse) std::swap(fg, bg);
  if (s.Hidden) fg = bg;
  return static_cast<uint8_t>(bg << 4 | fg);
}

void AppendColour(std::string& out, const TermColour& c, int base) {
  char part[32];
  if (c.Type == TermColour::Indexed && c.Index < 8)
    std::snprintf(part, sizeof part, ";%d", base + c.Index);
  else if (c.Type == TermColour::Indexed && c.Index < 16)
    std::snprintf(part, sizeof part, ";%d", base + 60 + c.Index - 8);
  else if (c.Type == TermColour::Indexed)
    std::snprintf(part, sizeof part, ";%d;5;%d", base + 8, c.Index);
  else if (c.Type == TermColour::Rgb)
    std::snprintf(part, sizeof part, ";%d;2;%d;%d;%d", base + 8, c.R, c.G, c.B);
  else
    return;
  out += part;
}

// The SGR parameters that set the style from the default, without the leading 0.
std::string SgrOf(const CellStyle& s) {
  std::string out;
  if (s.Bold) out += ";1";
  if (s.Dim) out += ";2";
  if (s.Italic) out += ";3";
  if (s.Underline) out += ";4";
  if (s.Blink) out += ";5";
  if (s.Reverse) out += ";7";
  if (s.Hidden) out += ";8";
  if (s.Strike) out += ";9";
  AppendColour(out, s.Fg, 30);
  AppendColour(out, s.Bg, 40);
  return out.empty() ? out : out.substr(1);
}

// Applies the parameters of one SGR sequence.
void ApplySgr(CellStyle& s, std::string_view params) {
  std::vector<int> p;
  std::vector<bool> sub;  // the parameter was joined to the one before by ':'
  int value = -1;
  bool joined = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    const char c = i < params.size() ? params[i] : ';';
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      continue;
    }
    p.push_back(value < 0 ? 0 : value);
    sub.push_back(joined);
    joined = c == ':';
    value = -1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    const auto extended = [&](TermColour& c) {
      // 38;5;n and 38;2;r;g;b, also with colons (38:2::r:g:b carries a colour space id).
      size_t j = i + 1;
      if (j >= p.size()) return;
      if (p[j] == 5 && j + 1 < p.size()) {
        c = {TermColour::Indexed, static_cast<uint8_t>(p[j + 1] & 0xFF)};
        i = j + 1;
      } else if (p[j] == 2) {
        const bool colons = sub[j];
        size_t k = j + 1;
        if (colons && k + 3 < p.size() && sub[k + 3]) ++k;  // skip the colour space
        if (k + 2 < p.size()) {
          c = {TermColour::Rgb, 0, static_cast<uint8_t>(p[k] & 0xFF), static_cast<uint8_t>(p[k + 1] & 0xFF),
               static_cast<uint8_t>(p[k + 2] & 0xFF)};
          i = k + 2;
        }
      }
    };
    if (i > 0 && sub[i]) continue;  // a sub-parameter not handled below
    switch (v) {
      case 0:
        s = CellStyle{};
        break;
      case 1:
        s.Bold = true;
        break;
      case 2:
        s.Dim = true;
        break;
      case 3:
        s.Italic = true;
        break;
      case 4:
        s.Underline = !(i + 1 < p.size() && sub[i + 1] && p[i + 1] == 0);
        break;
      case 5:
      case 6:
        s.Blink = true;
        break;
      case 7:
        s.Reverse = true;
        break;
      case 8:
        s.Hidden = true;
        break;
      case 9:
        s.Strike = true;
        break;
      case 21:
      case 24:
        s.Underline = false;
        break;
      case 22:
        s.Bold = s.Dim = false;
        break;
      case 23:
        s.Italic = false;
        break;
      case 25:
        s.Blink = false;
        break;
      case 27:
        s.Reverse = false;
        break;
      case 28:
        s.Hidden = false;
        break;
      case 29:
        s.Strike = false;
        break;
      case 38:
        extended(s.Fg);
        break;
      case 39:
        s.Fg = {};
        break;
      case 48:
        extended(s.Bg);
        break;
      case 49:
        s.Bg = {};
        break;
      default:
        if (v >= 30 && v <= 37)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 30)};
        else if (v >= 40 && v <= 47)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 40)};
        else if (v >= 90 && v <= 97)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 90 + 8)};
        else if (v >= 100 && v <= 107)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 100 + 8)};
        else if (v == 58)
          i = p.size();  // underline colour: the rest is its value
        break;
    }
  }
}

// Columns a character takes: 2 for wide ones, 0 for combining ones.
int CellWidth(char32_t cp) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (cp < 0x300) return 1;
  if (utf8 == static_cast<locale_t>(nullptr)) return 1;
  const locale_t old = uselocale(utf8);
  const int w = wcwidth(static_cast<wchar_t>(cp));
  uselocale(old);
  return w < 0 ? 1 : std::min(w, 2);
}

}  // namespace

void LoadCapture(std::string_view capture) {
  CellStyle style;
  uint8_t* cells = ScreenCells();
  const int cols = ScreenCols(), rows = ScreenRows();
  int row = 0;
  size_t pos = 0;
  while (pos < capture.size() && row < rows) {
    size_t end = capture.find('\n', pos);
    if (end == std::string_view::npos) end = capture.size();
    const std::string_view line = capture.substr(pos, end - pos);
    pos = end + 1;
    int col = 0;
    OriginalCell* prev = nullptr;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\x1b') {
        // ESC [ params m; any other escape is skipped up to its final byte.
        size_t j = i + 1;
        if (j < line.size() && line[j] == '[') {
          ++j;
          while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E)) ++j;
          if (j < line.size() && line[j] == 'm') ApplySgr(style, line.substr(i + 2, j - i - 2));
        } else if (j < line.size() && line[j] == ']') {  // OSC, up to BEL or ST
          while (j < line.size() && line[j] != '\x07' && !(line[j] == '\\' && line[j - 1] == '\x1b')) ++j;
        }
        i = j + 1;
        continue;
      }
      char32_t cp = 0;
      int len = DecodeUtf8(line.substr(i), cp);
      if (len <= 0) {
        cp = 0xFFFD;
        len = 1;
      }
      const std::string_view text = line.substr(i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
      if (cp < 0x20 || cp == 0x7F) continue;
      const int width = CellWidth(cp);
      if (width == 0) {
        if (prev && std::strlen(prev->Text) + text.size() < sizeof prev->Text)
          std::strncat(prev->Text, text.data(), text.size());
        continue;
      }
      if (col + width > cols) break;
      uint8_t ch = NoCp437;
      if (width == 1 && !UnicodeToCp437(cp, ch)) ch = NoCp437;
      const uint8_t attr = AttrOf(style);
      const uint16_t sgr = KeepSgr(SgrOf(style));
      OriginalCell* o = Original(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col + 1));
      o->Ch = ch;
      o->Attr = attr;
      o->Sgr = sgr;
      o->Width = static_cast<uint8_t>(width);
      std::memset(o->Text, 0, sizeof o->Text);
      std::memcpy(o->Text, text.data(), std::min(text.size(), sizeof o->Text - 1));
      const size_t at = static_cast<size_t>(row * cols + col) * 2;
      cells[at] = ch;
      cells[at + 1] = attr;
      prev = o;
      if (width == 2) {
        OriginalCell* next = Original(static_cast<uint8_t>(row + 1), static_cast<uint8_t>(col + 2));
        *next = OriginalCell{};
        next->Ch = 0x20;
        next->Attr = attr;
        next->Sgr = sgr;
        next->Width = 0;
        cells[at + 2] = 0x20;
        cells[at + 3] = attr;
      }
      col += width;
    }
    ++row;
  }
}

int StartHost(std::string& error) {
  if (H.Started) return 0;
  H = Host{};
  RestoreLength = 0;
  H.Tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (H.Tty < 0) {
    error = "no terminal: cannot open /dev/tty";
    return 1;
  }
  H.HaveSaved = tcgetattr(H.Tty, &H.Saved) == 0;
  SavedForSignals = H.Saved;
  TtyForSignals = H.Tty;
  int cols = 80, rows = 25;
  [[maybe_unused]] bool sized = TerminalSize(H.Tty, cols, rows);
  cols = std::clamp(cols, 1, MaxScreenCols);
  rows = std::clamp(rows, 1, MaxScreenRows);
  InitScreen(static_cast<uint8_t>(cols), static_cast<uint8_t>(rows));
  const bool mono = EnvSet("NO_COLOR") || TerminalHasNoColours();
  H.TakeKeypad = EnvSet("TMUX");
  StartOutput({LocaleIsUtf8(), mono});
  // Signals are ours before the cursor report, which turns echo off while it waits.
  InstallSignals();
  int repCol = 1, repRow = 1;
  const bool reported = CursorReport(repCol, repRow);  // also waits for earlier output to land
  const bool read = (EnvSet("TMUX") && ReadTmuxPane()) || ReadConsole();
  if (!read && reported)
    MoveCursor(static_cast<uint8_t>(std::clamp(repCol, 1, cols)),
               static_cast<uint8_t>(std::clamp(repRow, 1, rows)));
  if (mono) SetVideoMode(7);
  SetKeySource(HostKey);
  H.Started = true;
  return 0;
}

void StopHost() {
  if (H.Stopped || H.Tty < 0) return;
  H.Stopped = true;
  const bool leftAltScreen = H.AltScreen && !H.PaneAltScreen;
  // On the pane's own alternate screen the screen as vel leaves it, the shell's messages
  // included, is drawn before the modes come back.
  const bool drawBack = H.AltScreen && H.PaneAltScreen;
  if (drawBack) [[maybe_unused]]
    bool ok = Flush(H.Tty);
  StopTerminal();
  if (leftAltScreen && H.PanePendingWrap) PendWrapAgain();
  std::string text;
  const bool utf8 = CurrentOutputStyle().Utf8;
  for (const char c : drawBack ? std::string_view() : ConsoleTranscript()) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == '\r' || ch == '\n')
      text += c;
    else if (utf8)
      AppendUtf8(text, Cp437ToUnicode(ch));
    else
      text += AsciiFallback(ch);
  }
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
    if (!StartTerminal()) return EndKey();
    Restart();
    if (!H.TypedAhead.empty()) H.Decoder.Feed(H.TypedAhead, Now());
    H.TypedAhead.clear();
  }
  for (;;) {
    if (Terminate) return EndKey();
    if (Continued) {
      // Take the terminal again if it was given back for the stop; after a plain SIGSTOP it is
      // still ours, though the screen may have been drawn over.
      Continued = 0;
      if (GivenBack) {
        GivenBack = 0;
        H.Raw = H.AltScreen = H.NoWrap = H.Hidden = H.Keypad = false;
        if (!StartTerminal()) return EndKey();
      }
      Restart();
    }
    if (Resized) {
      Resized = 0;
      Restart();
    }
    if (const auto key = H.Decoder.Next(Now())) return *key;
    if (!Flush(H.Tty)) return EndKey();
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
    if (p[1].revents & POLLIN) {
      char drain[64];
      while (read(WakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buf[256];
      const ssize_t n = read(H.Tty, buf, sizeof buf);
      if (n > 0) {
        H.Decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), Now());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        return EndKey();
      }
    }
  }
}

}  // namespace vel
