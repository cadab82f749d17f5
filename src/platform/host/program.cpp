// A program run for its output, the tmux client when the server's socket cannot be used: its
// standard output read through a pipe as it comes, its standard input and error on /dev/null.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/host_parts.h"

namespace vel {

bool StartClient(const std::vector<std::string>& args, ClientRun& run) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  ProgramStart start;
  start.Args = args;
  start.Out = fds[1];
  std::string why;
  const int pid = StartProgram(start, why);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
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
  const int status = WaitProgram(run.Pid);
  run.Pid = -1;
  return !unfinished && status == 0;
}
}  // namespace vel
