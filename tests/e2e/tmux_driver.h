// Drives a private tmux server for the host and end-to-end tests: sessions of a fixed size,
// keys sent with send-keys, panes read back with capture-pane. Every tmux call is an argument
// vector run with the platform's StartProgram; the pane commands themselves are shell strings.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace vel::e2e {

// Runs a program with an argument vector; its standard output goes to `out` when given.
// The exit status, or -1 when it could not be run.
inline int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  ProgramStart start;
  start.Args = args;
  start.Out = fds[1];  // its error output, tmux's complaints about servers not yet running, is dropped
  start.Env = {"LC_ALL=C.UTF-8"};
  std::string why;
  const int pid = StartProgram(start, why);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  const int status = WaitProgram(pid);
  if (out) *out = got;
  return status;
}

// The whole of a file, empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Quotes a string for a POSIX shell.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The program is on PATH.
inline bool Installed(const std::string& program) {
  return RunProgram({"sh", "-c", "command -v " + Quote(program) + " >/dev/null"}) == 0;
}

// Set in CI (VEL_REQUIRE_CALLERS): a program the end-to-end tests start vel from must be there,
// and a test that would skip for want of it fails instead.
inline bool CallersRequired() {
  const char* v = std::getenv("VEL_REQUIRE_CALLERS");
  return v != nullptr && *v != 0;
}

// In a test body or SetUp: skips for want of `what`, or fails where the callers are required.
#define VEL_SKIP_WITHOUT(what)                                                         \
  do {                                                                                 \
    if (::vel::e2e::CallersRequired()) FAIL() << (what) << " is required but missing"; \
    GTEST_SKIP() << (what) << " is missing";                                           \
  } while (0)

// Opens a pseudo-terminal of our own: the master end, -1 when none could be had; `slave` gets
// the path of the other end.
inline int OpenPty(std::string& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return -1;
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    close(master);
    return -1;
  }
  slave = ptsname(master);
  return master;
}

inline bool HaveTmux() {
  std::string out;
  return RunProgram({"tmux", "-V"}, &out) == 0 && out.rfind("tmux", 0) == 0;
}

class Tmux {
 public:
  Tmux() {
    char tmpl[] = "/tmp/vel-e2e-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    Dir = dir ? dir : "/tmp";
    Socket = Dir + "/sock";
    // Dead panes stay, with nothing written over them, so the screen after exit can be read.
    // The server stays up with no session left, so a test that ends its sessions and starts
    // new ones never meets a server that is still shutting down. Commands run in /bin/sh
    // whatever SHELL says, or the login shell of the user they run as (nobody's is nologin).
    // VELPATH is set empty, so that no library of the machine's comes between vel and the
    // help file a test gives it; a test of the library names its own.
    std::ofstream(Dir + "/tmux.conf") << "set -s exit-empty off\n"
                                         "set-environment -g VELPATH ''\n"
                                         "set -g remain-on-exit on\n"
                                         "set -g remain-on-exit-format ''\n"
                                         "set -g status off\n"
                                         "set -g default-terminal screen\n"
                                         "set -g default-shell /bin/sh\n"
                                         "set -sg escape-time 10\n";
  }
  ~Tmux() {
    Run({"kill-server"});
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  int Run(std::vector<std::string> args, std::string* out = nullptr) const {
    args.insert(args.begin(), {"tmux", "-u", "-S", Socket, "-f", Dir + "/tmux.conf"});
    args.insert(args.begin(), As.begin(), As.end());
    return RunProgram(args, out);
  }

  // A detached session of cols x rows running `command` through the shell. A call can race the
  // server it starts, so a start that failed is tried again until the session is there.
  bool Start(const std::string& name, const std::string& command, int cols = 80, int rows = 25) const {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (Run({"new-session", "-d", "-s", name, "-x", std::to_string(cols), "-y", std::to_string(rows), "-c",
               Dir, command}) == 0)
        return true;
      if (Run({"has-session", "-t", "=" + name}) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  std::string Capture(const std::string& target, bool escapes = true) const {
    std::vector<std::string> args{"capture-pane", "-p", "-N", "-t", target};
    if (escapes) args.push_back("-e");
    std::string out;
    Run(args, &out);
    return out;
  }

  // Plain text of the pane, one string per row.
  std::vector<std::string> Rows(const std::string& target) const {
    std::vector<std::string> rows;
    std::string all = Capture(target, false), line;
    for (char c : all) {
      if (c == '\n') {
        rows.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return rows;
  }

  std::string Format(const std::string& target, const std::string& format) const {
    std::string out;
    Run({"display", "-p", "-t", target, format}, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  void Keys(const std::string& target, const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"send-keys", "-t", target};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args);
  }

  bool Dead(const std::string& target) const { return Format(target, "#{pane_dead}") == "1"; }

  // Waits until `ready` holds, for at most thirty seconds (a loaded machine can be slow to run
  // the pane's programs); whether it did.
  static bool WaitUntil(const std::function<bool()>& ready) {
    for (int i = 0; i < 600; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
  }

  bool WaitForText(const std::string& target, const std::string& text) const {
    return WaitUntil([&] { return Capture(target, false).find(text) != std::string::npos; });
  }
  bool WaitDead(const std::string& target) const {
    return WaitUntil([&] { return Dead(target); });
  }

  std::string Dir;
  std::string Socket;
  // A command that every tmux call runs through, such as setpriv for another user; that user
  // must be able to write Dir.
  std::vector<std::string> As;
};

}  // namespace vel::e2e
