// Writing to the terminal's descriptor: all of the bytes, through interrupted and partial
// writes, and never waiting long on a terminal that stopped reading.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/host/host_parts.h"

namespace vel {

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (Terminate) GiveWay(fd);  // a signal ends vel: no more waiting on the terminal
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A descriptor that does not wait (see GiveWay) gets a moment to take more, no more.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(GiveWayWait.count())) > 0) continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void GiveWay(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace vel
