// A screen handed over at start, with its cursor given: on standard input (UTF-8 text with SGR
// colours, as `capture-pane -e` and kitty write it, kitty's pipe data telling the cursor), or in
// a tmux paste buffer, read over the server's socket and deleted. Its rows become cells as a
// capture's do (capture.cpp).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// A decimal number of at most six digits; false for anything else.
bool PipeNumber(std::string_view s, int& v) {
  uint64_t n = 0;
  if (s.empty() || s.size() > 6 || ReadDecimal(s, 999999, n) != s.size()) return false;
  v = static_cast<int>(n);
  return true;
}

// Splits `s` at the first `sep` into `a` and `b`; false when there is none.
bool SplitAt(std::string_view s, char sep, std::string_view& a, std::string_view& b) {
  const size_t at = s.find(sep);
  if (at == std::string_view::npos) return false;
  a = s.substr(0, at);
  b = s.substr(at + 1);
  return true;
}

}  // namespace

bool ParsePipeData(std::string_view text, PipeData& data) {
  std::string_view scrolled, rest, cursor, size, x, y, lines, columns;
  int by = 0;
  if (!SplitAt(text, ':', scrolled, rest) || !SplitAt(rest, ':', cursor, size) ||
      !SplitAt(cursor, ',', x, y) || !SplitAt(size, ',', lines, columns))
    return false;
  PipeData d;
  if (!PipeNumber(scrolled, by) || !PipeNumber(x, d.Col) || !PipeNumber(y, d.Row) ||
      !PipeNumber(lines, d.Lines) || !PipeNumber(columns, d.Columns))
    return false;
  d.Row += by;  // the screen shown is scrolled back by that many lines
  data = d;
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
  // A terminating signal ends the wait at once: it stops the poll (or the wake pipe does, when
  // it came before), and nothing is read after it.
  while (text.size() < MaxHandedBytes && !Terminate) {
    const Ms left = until - Now();
    if (left.count() <= 0) break;
    pollfd p[2] = {{0, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    const int r = poll(p, WakePipe[0] >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || Terminate) break;
    if (p[1].revents & POLLIN) DrainWake();  // the flags keep what the signal said
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = read(0, buf, std::min(sizeof buf, MaxHandedBytes - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  if (text.empty()) return false;
  LoadHandedScreen(text, wrapCols);
  return true;
}

}  // namespace vel
