// A Linux virtual console's screen at start: its /dev/vcsa device, found by the controlling
// terminal's device number, read and turned into the in-memory screen's cells and cursor.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

unsigned VirtualConsole(unsigned major, unsigned minor) {
  return major == 4 && minor >= 1 && minor <= 63 ? minor : 0;  // tty1..tty63; ttyS0 is minor 64
}

bool LoadConsole(std::string_view dump, int reportCol, int reportRow) {
  if (dump.size() < 4) return false;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(dump[i]); };
  // The header has a byte for each of the console's rows, columns and cursor: on a console
  // larger than 255 cells the sizes are cut to their low bytes, which the terminal's own size
  // then completes, and the cursor stops at 255, which the report then replaces.
  int rows = byte(0), cols = byte(1), col = byte(2) + 1, row = byte(3) + 1;
  if ((TerminalCols() & 0xFF) == cols && (TerminalRows() & 0xFF) == rows) {
    cols = TerminalCols();
    rows = TerminalRows();
  }
  if ((col == 256 && cols > 256) || (row == 256 && rows > 256)) {
    if (reportCol < 1 || reportRow < 1) return false;  // the cursor is not known
    col = reportCol;
    row = reportRow;
  }
  if (dump.size() - 4 < static_cast<size_t>(rows) * static_cast<size_t>(cols) * 2) return false;
  ViewAround(col, row);
  uint8_t* screen = ScreenCells();
  const int top = ViewRow(), left = ViewCol();
  const int viewRows = std::min<int>(rows - top, ScreenRows()),
            viewCols = std::min<int>(cols - left, ScreenCols());
  for (int r = 0; r < viewRows; ++r)
    for (int c = 0; c < viewCols; ++c) {
      const size_t from =
          4 + (static_cast<size_t>(r + top) * static_cast<size_t>(cols) + static_cast<size_t>(c + left)) * 2;
      const size_t to = static_cast<size_t>(r * ScreenCols() + c) * 2;
      screen[to] = byte(from);
      screen[to + 1] = byte(from + 1);
      OriginalCell* o = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 1));
      o->Ch = byte(from);
      o->Attr = byte(from + 1);
    }
  CursorAt(col, row);
  return true;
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
