// Writing to the terminal's descriptor, which does not block: all of the bytes, through
// interrupted and partial writes, waiting for a terminal that takes them slowly but never
// without bound on one that stopped reading.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/host/host_parts.h"

namespace vel {

namespace {

// The terminal once took nothing for StallLimit: it counts as gone from then on.
bool Stalled = false;

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  Ms took = Now();  // when the terminal last took bytes
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      took = Now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Full: the terminal gets StallLimit to take more, or only GiveWayWait once a terminating
      // signal came or it stalled before. The wait goes in slices, so that a signal that comes
      // meanwhile cuts it short.
      const Ms limit = Terminate || Stalled ? GiveWayWait : StallLimit;
      const Ms left = took + limit - Now();
      if (left.count() > 0) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(std::min(left, GiveWayWait).count()));
        continue;
      }
      Stalled = Stalled || !Terminate;
    }
    return false;
  }
  return true;
}

bool TerminalStalled() { return Stalled; }

}  // namespace vel
