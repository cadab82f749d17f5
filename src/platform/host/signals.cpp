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
#include <string>

#include "platform/host/host_parts.h"

namespace vel {

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t Terminate = 0;
volatile sig_atomic_t Resized = 0;
volatile sig_atomic_t Continued = 0;
volatile sig_atomic_t GivenBack = 0;
volatile sig_atomic_t QuietGivenBack = 0;
volatile sig_atomic_t TtyForSignals = -1;
volatile sig_atomic_t TermiosTaken = 0;
volatile sig_atomic_t QuietTaken = 0;
termios SavedForSignals{};

namespace {

// Everything StartTerminal may have changed, undone, as one string that a signal handler can
// write; RestoreLength is 0 until it is made. It is made in one of two buffers in turn, so that
// the one a handler may be writing from is never the one being changed.
std::string RestoreBuffers[2];
const char* volatile RestoreString = nullptr;
volatile sig_atomic_t RestoreLength = 0;

void Wake() {
  const int saved = errno;
  if (WakePipe[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(WakePipe[1], &b, 1);
  }
  errno = saved;
}

void OnTerminate(int sig) {
  Terminate = sig;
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

// The modes StartTerminal took, given back from a signal handler. The write does not wait: a
// terminal that takes no more output (a full pty) must not hold the handler; the modes of the
// terminal's driver are given back even then.
void GiveBackModes() {
  const int fd = TtyForSignals;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const size_t length = static_cast<size_t>(RestoreLength);
  if (length > 0) [[maybe_unused]]
    ssize_t n = write(fd, RestoreString, length);
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

// Leaves the terminal usable before the stop: the takeover, or the quiet modes of the cursor
// report's wait, is taken again on SIGCONT.
void OnStop(int) {
  const int saved = errno;
  if (TermiosTaken && TtyForSignals >= 0) {
    GiveBackModes();
    tcsetattr(TtyForSignals, TCSANOW, &SavedForSignals);
    TermiosTaken = 0;  // nothing of vel's is left on the terminal for a later signal to undo
    GivenBack = 1;
  } else if (QuietTaken && TtyForSignals >= 0) {
    tcsetattr(TtyForSignals, TCSANOW, &SavedForSignals);
    QuietTaken = 0;
    QuietGivenBack = 1;
  }
  kill(getpid(), SIGSTOP);
  errno = saved;
}

// A signal that ends the process: the terminal is given back, then the signal does what it
// would have done (the process ends of it, with a core where that is its way).
void OnFatal(int sig) {
  if ((TermiosTaken || QuietTaken) && TtyForSignals >= 0) {
    GiveBackModes();
    tcsetattr(TtyForSignals, TCSANOW, &SavedForSignals);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// The signals that end vel the way a key would, so that the shell's end runs as usual and
// draws the screen back; the process then ends of the signal (EndOfSignal).
constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every other signal whose default is to end the process.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,    SIGABRT, SIGTRAP,
                                SIGSYS,  SIGUSR1,   SIGUSR2, SIGALRM,   SIGPIPE, SIGXCPU,
                                SIGXFSZ, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR};

// Calls `each` for every fatal signal, the real-time ones included.
template <class F>
void ForEachFatal(F each) {
  for (int sig : FatalSignals) each(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

// What each signal did before vel took it, given back by RemoveSignals.
struct sigaction Before[NSIG];
bool Taken[NSIG];

// A signal ignored when vel started (nohup, a shell's background job) stays ignored. One call
// takes the signal and tells what it did before, which is put back in the rare case it was ignored.
void Handle(int sig, void (*handler)(int), int flags) {
  if (sig <= 0 || sig >= NSIG) return;
  struct sigaction sa {}, old {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  if (sigaction(sig, &sa, &old) != 0) return;
  if (old.sa_handler == SIG_IGN && handler != SIG_IGN) {
    sigaction(sig, &old, nullptr);
    return;
  }
  if (!Taken[sig]) Before[sig] = old;
  Taken[sig] = true;
}

void GiveBack(int sig) {
  if (sig <= 0 || sig >= NSIG || !Taken[sig]) return;
  sigaction(sig, &Before[sig], nullptr);
  Taken[sig] = false;
}

}  // namespace

void DrainWake() {
  char drain[64];
  while (WakePipe[0] >= 0 && read(WakePipe[0], drain, sizeof drain) > 0) {
  }
}

void SetRestoreString(std::string_view undo) {
  static size_t next = 0;
  std::string& buffer = RestoreBuffers[next];
  next ^= 1;
  buffer.assign(undo);
  RestoreLength = 0;  // a handler meanwhile writes nothing rather than half of each
  RestoreString = buffer.data();
  RestoreLength = static_cast<sig_atomic_t>(buffer.size());
}

void ForgetRestoreString() { RestoreLength = 0; }

void InstallSignals() {
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
  for (int sig : EndSignals) Handle(sig, OnTerminate, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  Handle(SIGTSTP, OnStop, SA_RESTART);
  Handle(SIGTTOU, SIG_IGN, 0);  // restoring modes from the background must not stop us
  ForEachFatal([](int sig) { Handle(sig, OnFatal, static_cast<int>(SA_RESETHAND | SA_NODEFER)); });
}

void RemoveSignals() {
  for (int sig = 1; sig < NSIG; ++sig) GiveBack(sig);
}

void EndOfSignal() {
  const int sig = Terminate;
  if (sig <= 0 || sig >= NSIG) return;
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
}

}  // namespace vel
