// What /proc tells of vel's own process (the controlling terminal's device), and the fields of
// a line of numbers separated by blanks, as /proc/self/stat and tmux's pane description have them.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/host/host_parts.h"

namespace vel {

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

bool FieldNumber(std::string_view field, long& value) {
  const bool minus = !field.empty() && field[0] == '-';
  if (minus) field.remove_prefix(1);
  constexpr uint64_t Most = uint64_t{1} << 40;
  uint64_t n = 0;
  if (field.empty() || ReadDecimal(field, Most, n) != field.size()) return false;
  value = minus ? -static_cast<long>(n) : static_cast<long>(n);
  return true;
}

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
}  // namespace vel
