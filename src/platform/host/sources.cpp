// The screen sources: what the terminal shows at start, read from the tmux pane with one
// command to the tmux server (over its socket, tmuxclient.cpp's job, or through one run of the
// tmux client), or from a Linux virtual console's /dev/vcsa device. Turning a capture into cells
// is capture.cpp's job; when there is no source, the screen stays blank.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vel {

bool StartClient(const std::vector<std::string>& args, ClientRun& run) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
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
  run = ClientRun{};
  run.Pid = pid;
  run.Out = fds[0];
  return true;
}

bool ReadClient(ClientRun& run) {
  if (run.Out < 0) return false;
  char buf[65536];
  const size_t room = MaxCaptureBytes - run.Text.size();
  const ssize_t n = read(run.Out, buf, std::min(sizeof buf, room + 1));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n > 0 && static_cast<size_t>(n) > room) run.Capped = true;  // no screen is that large
  if (n > 0 && !run.Capped) {
    run.Text.append(buf, static_cast<size_t>(n));
    return true;
  }
  close(run.Out);
  run.Out = -1;
  return false;
}

bool EndClient(ClientRun& run) {
  if (run.Pid < 0) return false;
  const bool unfinished = run.Out >= 0 || run.Capped;
  if (run.Out >= 0) close(run.Out);
  run.Out = -1;
  if (unfinished) kill(run.Pid, SIGKILL);
  int status = 0;
  while (waitpid(run.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.Pid = -1;
  return !unfinished && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// Splits `line` at blanks into at most `room` fields; how many there were.
size_t Fields(std::string_view line, std::string_view* fields, size_t room) {
  size_t n = 0, at = 0;
  while (n < room) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) break;
    const size_t end = std::min(line.find(' ', at), line.size());
    fields[n++] = line.substr(at, end - at);
    at = end;
  }
  return n;
}

// A decimal number, with an optional minus; one past any screen or device number saturates.
// False when the field is not a number.
bool FieldNumber(std::string_view field, long& value) {
  const bool minus = !field.empty() && field[0] == '-';
  if (minus) field.remove_prefix(1);
  if (field.empty()) return false;
  constexpr long Most = 1L << 40;
  value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    value = std::min(value * 10 + (c - '0'), Most);
  }
  if (minus) value = -value;
  return true;
}

// The device number of the controlling terminal (/dev/tty itself has its own), 0 when unknown.
dev_t ControllingTerminal() {
  char buf[1024];
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  if (n <= 0) return 0;
  const std::string_view stat(buf, static_cast<size_t>(n));
  const size_t end = stat.rfind(')');  // the program's name may hold anything
  if (end == std::string_view::npos) return 0;
  // After the name: state, parent, group, session, then the terminal's number.
  std::string_view f[5];
  long tty = 0;
  if (Fields(stat.substr(end + 1), f, 5) != 5 || !FieldNumber(f[4], tty) || tty < 0) return 0;
  const auto t = static_cast<unsigned long>(tty);
  return makedev((t >> 8) & 0xFFF, (t & 0xFF) | ((t >> 12) & 0xFFF00));
}

// Asks the tmux client program instead of the server's socket.
bool AskTmuxProgram(TmuxQuestion& q) {
  EndTmuxTalk(q.Talk);
  std::vector<std::string> args = q.Args;
  args.insert(args.begin(), "tmux");
  return StartClient(args, q.Client);
}

// Runs a tmux command and collects its output, waiting for nothing else. True when it ran and
// exited with 0 within ClientLimit. `targeted` as for AskTmux.
bool RunTmux(const std::vector<std::string>& args, std::string& out, bool targeted = false) {
  TmuxQuestion q;
  const bool ok = AwaitTmux(AskTmux(args, targeted, q), q);
  out = std::move(q.Text);
  return ok;
}

}  // namespace

bool AwaitTmux(bool running, TmuxQuestion& q) {
  while (running) {
    const Ms now = Now();
    if (now >= TmuxDue(q)) {
      running = TakeTmux(q, now);
      continue;
    }
    pollfd p{TmuxFd(q), POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>((TmuxDue(q) - now).count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r > 0) running = TakeTmux(q, Now());
  }
  return EndTmux(q);
}

unsigned VirtualConsole(unsigned major, unsigned minor) {
  return major == 4 && minor >= 1 && minor <= 63 ? minor : 0;  // tty1..tty63; ttyS0 is minor 64
}

bool AskTmux(const std::vector<std::string>& args, bool targeted, TmuxQuestion& q) {
  q = TmuxQuestion{};
  q.Start = Now();
  q.Args = args;
  return StartTmuxTalk(q.Args, targeted, q.Talk) || AskTmuxProgram(q);
}

int TmuxFd(const TmuxQuestion& q) { return q.Talk.Sock >= 0 ? q.Talk.Sock : q.Client.Out; }

Ms TmuxDue(const TmuxQuestion& q) { return q.Start + (q.Talk.Sock >= 0 ? TalkLimit : ClientLimit); }

bool TakeTmux(TmuxQuestion& q, Ms now) {
  const bool due = now >= TmuxDue(q);
  if (q.Talk.Sock >= 0) {
    switch (due ? TmuxReply::State::Unexpected : ReadTmuxTalk(q.Talk)) {
      case TmuxReply::State::Waiting:
        return true;
      case TmuxReply::State::Exited:
        // The server's word is final: the program would get the same.
        q.Answered = q.Talk.Reply.ExitStatus() == 0;
        q.Text = std::move(q.Talk.Reply.Out());
        EndTmuxTalk(q.Talk);
        return false;
      case TmuxReply::State::TooLong:
        EndTmuxTalk(q.Talk);
        return false;
      case TmuxReply::State::Unexpected:  // another version of tmux, say: its own client knows it
        return AskTmuxProgram(q);
    }
  }
  return q.Client.Pid >= 0 && !due && ReadClient(q.Client);
}

bool EndTmux(TmuxQuestion& q) {
  EndTmuxTalk(q.Talk);
  if (q.Client.Pid >= 0) {
    q.Answered = EndClient(q.Client);
    q.Text = std::move(q.Client.Text);
  }
  return q.Answered;
}

bool AskTmuxPane(TmuxQuestion& q) {
  const char* pane = std::getenv("TMUX_PANE");
  std::vector<std::string> args{"capture-pane", "-p", "-e", "-N"};
  if (pane && *pane) args.insert(args.end(), {"-t", pane});
  args.insert(args.end(), {";", "display", "-p"});
  if (pane && *pane) args.insert(args.end(), {"-t", pane});
  args.push_back(
      "#{cursor_x} #{cursor_y} #{cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} #{keypad_flag} "
      "#{alternate_on} #{pane_width} #{pane_height} #{pane_tty}");
  return AskTmux(args, pane && *pane, q);
}

void ViewAround(int col, int row) {
  SetView(ViewStart(col, TerminalCols(), ScreenCols()), ViewStart(row, TerminalRows(), ScreenRows()));
}

void CursorAt(int col, int row) {
  MoveCursor(static_cast<uint8_t>(std::clamp(col - ViewCol(), 1, static_cast<int>(ScreenCols()))),
             static_cast<uint8_t>(std::clamp(row - ViewRow(), 1, static_cast<int>(ScreenRows()))));
}

bool UseTmuxPane(std::string& out, int col, int row) {
  if (out.empty()) return false;
  if (out.back() == '\n') out.pop_back();
  const size_t last = out.rfind('\n');
  const std::string_view cursor =
      last == std::string::npos ? std::string_view(out) : std::string_view(out).substr(last + 1);
  // The numbers of the format, then the pane's terminal; a field that is missing or no number
  // keeps its usual value.
  long v[10] = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
  std::string_view f[11];
  const size_t got = Fields(cursor, f, 11);
  if (got < 2) return false;
  for (size_t i = 0; i < 10 && i < got; ++i)
    if (!FieldNumber(f[i], v[i]) && i < 2) return false;
  const long x = v[0], y = v[1], width = v[8], height = v[9];
  const std::string paneTty(got == 11 ? f[10] : std::string_view());
  struct stat paneStat = {};
  dev_t ours = 0;
  const bool known =
      !paneTty.empty() && stat(paneTty.c_str(), &paneStat) == 0 && (ours = ControllingTerminal()) != 0;
  H.PaneIsOurs = known && paneStat.st_rdev == ours;
  // A terminal of its own inside the pane (an editor's terminal window, a terminal emulator run
  // in it) shows a screen of its own: the pane's is not vel's. A program that only passes the
  // pane on (script, a pty of sudo's) leaves vel a terminal of the pane's size, and the pane's
  // screen. A popup is no pane's own, and reads the pane it was opened over.
  if (known && !H.PaneIsOurs && EnvSet("TMUX_PANE") && (width != TerminalCols() || height != TerminalRows()))
    return false;
  // Numbers past any terminal's size read as just past it.
  const auto cell = [](long n) { return static_cast<int>(std::clamp(n + 1, 1L, 1L << 20)); };
  if (col == 0 || row == 0) {
    col = cell(x);
    row = cell(y);
  }
  ViewAround(col, row);
  const long top = ViewRow(), left = ViewCol();
  const bool shown = v[2] != 0, wrap = v[3] != 0, insert = v[4] != 0, origin = v[5] != 0, keypad = v[6] != 0,
             alt = v[7] != 0;
  // tmux shows a cursor that waits to wrap one column past the last.
  // Drawn again at the end, the last cell of its row must be the screen's.
  H.PanePendingWrap = H.PaneIsOurs && wrap && width > 0 && x >= width && width == left + ScreenCols() &&
                      y >= top && y < top + ScreenRows();
  H.PaneRow = static_cast<int>(std::clamp(y + 1 - top, 1L, static_cast<long>(ScreenRows())));
  H.PaneAltScreen = H.PaneIsOurs && alt;
  H.PaneCursorShown = shown;
  H.PaneWrap = wrap;
  H.PaneInsert = insert;
  H.PaneOrigin = origin;
  H.PaneKeypad = keypad;
  LoadCapture(last == std::string::npos ? std::string_view() : std::string_view(out).substr(0, last + 1));
  CursorAt(cell(x), cell(y));
  return true;
}

bool AskTmuxBuffer(const std::string& name, TmuxQuestion& q) {
  // The command needs nothing of vel's environment.
  return AskTmux({"save-buffer", "-b", name, "-", ";", "delete-buffer", "-b", name}, true, q);
}

bool UseTmuxBuffer(bool asked, TmuxQuestion& q) {
  if (!AwaitTmux(asked, q) || q.Text.empty()) return false;
  LoadHandedScreen(q.Text, 0);
  return true;
}

bool ReadHandedScreen(int wrapCols) {
  std::string text;
  char buf[65536];
  const Ms until = Now() + HandedLimit;
  while (text.size() < MaxHandedBytes) {
    const Ms left = until - Now();
    if (left.count() <= 0) break;
    pollfd p{0, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    const ssize_t n = read(0, buf, std::min(sizeof buf, MaxHandedBytes - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (text.empty()) return false;
  LoadHandedScreen(text, wrapCols);
  return true;
}

void TellTmux(std::string_view text) {
  std::string line;  // one line, with the format's # doubled
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      line += "  ";
    } else {
      line += c;
      if (c == '#') line += '#';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::string ignored;
  if (!line.empty()) [[maybe_unused]]
    bool ok = RunTmux({"display-message", "-d", "0", line}, ignored);
}

// A Linux virtual console's cells and cursor, from its /dev/vcsa device.
// The terminal is found by its device number: H.Tty is /dev/tty, whose name tells nothing.
bool ReadConsole(int reportCol, int reportRow) {
  const dev_t tty = ControllingTerminal();
  const unsigned console = VirtualConsole(major(tty), minor(tty));
  if (console == 0) return false;
  const std::string dev = "/dev/vcsa" + std::to_string(console);
  const int fd = open(dev.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string dump;
  char buf[65536];
  bool ok = true;
  while (dump.size() < MaxCaptureBytes) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    dump.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok && LoadConsole(dump, reportCol, reportRow);
}

}  // namespace vel
