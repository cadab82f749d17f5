// The tmux pane as vel asks for it at start: its cells (`capture-pane -p -e -N`) and, in the
// same command, a line that describes the pane (its cursor, modes, size and terminal), parsed
// once into a PaneDescription; then the screen filled from both. Turning the cells into the
// screen's is capture.cpp's job.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// The line `display -p` writes for the pane: the fields of a PaneDescription in its order.
constexpr char PaneFormat[] =
    "#{cursor_x} #{cursor_y} #{cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} #{keypad_flag} "
    "#{alternate_on} #{pane_width} #{pane_height} #{pane_tty}";

}  // namespace

bool ParsePaneDescription(std::string_view line, PaneDescription& pane) {
  std::string_view f[11];
  const size_t got = Fields(line, f, 11);
  PaneDescription d;
  if (got < 2 || !FieldNumber(f[0], d.CursorX) || !FieldNumber(f[1], d.CursorY)) return false;
  // A field that is missing or no number keeps its usual value.
  const auto number = [&](size_t i, long& value) {
    long n = 0;
    if (i < got && FieldNumber(f[i], n)) value = n;
  };
  const auto flag = [&](size_t i, bool& value) {
    long n = value;
    number(i, n);
    value = n != 0;
  };
  flag(2, d.CursorShown);
  flag(3, d.Wrap);
  flag(4, d.Insert);
  flag(5, d.Origin);
  flag(6, d.Keypad);
  flag(7, d.AltScreen);
  number(8, d.Width);
  number(9, d.Height);
  if (got == 11) d.Tty = f[10];
  pane = d;
  return true;
}

// The name of vel's controlling terminal where one of the standard descriptors is it and the name
// is a plain device path; empty otherwise.
std::string OwnTtyName() {
  const dev_t tty = ControllingTerminal();
  for (const int fd : {0, 1, 2}) {
    struct stat st = {};
    if (tty == 0 || fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != tty) continue;
    const char* name = ttyname(fd);
    if (name == nullptr) return {};
    const std::string_view n(name);
    const bool plain = n.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/_.-") ==
                       std::string_view::npos;
    return plain ? std::string(n) : std::string();
  }
  return {};
}

bool AskTmuxPane(TmuxQuestion& q, int cols, int rows) {
  const char* pane = std::getenv("TMUX_PANE");
  const std::string_view id = pane ? pane : "";
  const bool named = !id.empty();
  const bool tall = rows > static_cast<int>(PcScreenRows) && rows <= MaxScreenRows && cols <= MaxScreenCols;
  const bool paneId = id.size() > 1 && id[0] == '%' && id.find_first_not_of("0123456789", 1) == std::string_view::npos;
  const std::string tty = DrawOverPane && tall && paneId && LocaleIsUtf8() ? OwnTtyName() : std::string();
  std::vector<std::string> args{"capture-pane", "-p", "-e", "-N"};
  if (!tty.empty()) {
    // run-shell -C expands the last row from the pane's own formats (capture-pane takes only a
    // number): the PC screen's last row or the cursor's, or the whole pane when it is another
    // terminal's or on the alternate screen.
    const std::string pcLast = std::to_string(PcScreenRows - 1);
    const std::string last = "#{?#{&&:#{==:#{pane_tty}," + tty + "},#{!=:#{alternate_on},1}},#{?#{e|<:#{cursor_y}," +
                             pcLast + "}," + pcLast + ",#{cursor_y}},-}";
    args = {"run-shell", "-t", pane, "-C", "capture-pane -p -e -N -t " + std::string(id) + " -E '" + last + "'"};
  } else if (named) {
    args.insert(args.end(), {"-t", pane});
  }
  args.insert(args.end(), {";", "display", "-p"});
  if (named) args.insert(args.end(), {"-t", pane});
  args.push_back(PaneFormat);
  return AskTmux(args, named, q);
}

bool UseTmuxPane(std::string& out, int col, int row) {
  if (out.empty()) return false;
  if (out.back() == '\n') out.pop_back();
  const size_t last = out.rfind('\n');
  const std::string_view line =
      last == std::string::npos ? std::string_view(out) : std::string_view(out).substr(last + 1);
  PaneDescription pane;
  if (!ParsePaneDescription(line, pane)) return false;
  const long x = pane.CursorX, y = pane.CursorY, width = pane.Width, height = pane.Height;
  const std::string paneTty(pane.Tty);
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
  // tmux shows a cursor that waits to wrap one column past the last.
  // Drawn again at the end, the last cell of its row must be the screen's.
  H.PanePendingWrap = H.PaneIsOurs && pane.Wrap && width > 0 && x >= width && width == left + ScreenCols() &&
                      y >= top && y < top + ScreenRows();
  H.PaneRow = static_cast<int>(std::clamp(y + 1 - top, 1L, static_cast<long>(ScreenRows())));
  H.PaneAltScreen = H.PaneIsOurs && pane.AltScreen;
  H.PaneCursorShown = pane.CursorShown;
  H.PaneWrap = pane.Wrap;
  H.PaneInsert = pane.Insert;
  H.PaneOrigin = pane.Origin;
  H.PaneKeypad = pane.Keypad;
  const std::string_view cells = last == std::string::npos ? std::string_view() : std::string_view(out).substr(0, last + 1);
  LoadCapture(cells);
  // A capture of fewer rows than the view leaves the rest to the terminal.
  const auto lines = static_cast<int>(std::count(cells.begin(), cells.end(), '\n'));
  const bool whole = lines >= std::min<long>(height, ScreenRows()) || height <= 0;
  Kept.LoadedRows = whole ? ScreenRows() : lines;
  CursorAt(cell(x), cell(y));
  return true;
}

}  // namespace vel
