// Signals: ending, resizing, stopping and continuing wake the key reader through a pipe, and a
// fatal signal or a stop gives the terminal back first by writing the restore string, which is
// made ahead (modes.cpp) because a handler can only write bytes it already has.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/internal.h"

namespace vel {

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Terminate = 0;
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t Continued = 0;
volatile sig_atomic_t GivenBack = 0;
volatile sig_atomic_t TtyForSignals = -1;
volatile sig_atomic_t TermiosTaken = 0;
volatile sig_atomic_t QuietTaken = 0;
termios SavedForSignals{};

namespace {

// Everything StartTerminal may have changed, undone, as one string that a signal handler can
// write; RestoreLength is 0 until it is made.
char RestoreString[64];
volatile sig_atomic_t RestoreLength = 0;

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

}  // namespace

void SetRestoreString(std::string_view undo) {
  const size_t n = std::min(undo.size(), sizeof RestoreString);
  std::memcpy(RestoreString, undo.data(), n);
  RestoreLength = static_cast<sig_atomic_t>(n);
}

void ForgetRestoreString() { RestoreLength = 0; }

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

}  // namespace vel
