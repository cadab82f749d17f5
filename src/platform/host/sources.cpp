// The screen sources: what the terminal shows at start, read from the tmux pane through one run
// of the tmux client, or from a Linux virtual console's /dev/vcsa device. Turning a capture into
// cells is capture.cpp's job; when there is no source, the screen stays blank.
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
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vel {

namespace {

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
    bool ok = RunCapture({"tmux", "display-message", "-d", "0", line}, ignored);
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

}  // namespace vel
