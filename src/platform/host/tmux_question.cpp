// A question to the tmux server, a command line of tmux commands and its output: sent over the
// server's socket (tmux_protocol.cpp), or through one run of the tmux client program when the
// socket cannot be used or answers in another way; and the shell's messages shown on the tmux
// client's status line. What is asked, and what the answer becomes, are pane_format.cpp's and
// handed_screen.cpp's.
#include <poll.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// Asks the tmux client program instead of the server's socket.
bool AskTmuxProgram(TmuxQuestion& q) {
  EndTmuxTalk(q.Talk);
  std::vector<std::string> args = q.Args;
  args.insert(args.begin(), "tmux");
  return StartClient(args, q.Client);
}

// Runs a tmux command and collects its output, waiting for nothing else. True when it ran and
// exited with 0 within ClientLimit. `targeted` as for AskTmux.
bool RunTmux(const std::vector<std::string>& args, std::string& out, bool targeted = false) {
  TmuxQuestion q;
  const bool ok = AwaitTmux(AskTmux(args, targeted, q), q);
  out = std::move(q.Text);
  return ok;
}
}  // namespace

bool AwaitTmux(bool running, TmuxQuestion& q) {
  while (running && !Terminate) {
    const Ms now = Now();
    if (now >= TmuxDue(q)) {
      running = TakeTmux(q, now);
      continue;
    }
    pollfd p{TmuxFd(q), POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>((TmuxDue(q) - now).count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    if (r > 0) running = TakeTmux(q, Now());
  }
  return EndTmux(q);
}

bool AskTmux(const std::vector<std::string>& args, bool targeted, TmuxQuestion& q) {
  q = TmuxQuestion{};
  q.Start = Now();
  q.Args = args;
  return StartTmuxTalk(q.Args, targeted, q.Talk) || AskTmuxProgram(q);
}

int TmuxFd(const TmuxQuestion& q) { return q.Talk.Sock >= 0 ? q.Talk.Sock : q.Client.Out; }

Ms TmuxDue(const TmuxQuestion& q) { return q.Start + (q.Talk.Sock >= 0 ? TalkLimit : ClientLimit); }

bool TakeTmux(TmuxQuestion& q, Ms now) {
  const bool due = now >= TmuxDue(q);
  if (q.Talk.Sock >= 0) {
    switch (due ? TmuxReply::State::Unexpected : ReadTmuxTalk(q.Talk)) {
      case TmuxReply::State::Waiting:
        return true;
      case TmuxReply::State::Exited:
        // The server's word is final: the program would get the same.
        q.Answered = q.Talk.Reply.ExitStatus() == 0;
        q.Text = std::move(q.Talk.Reply.Out());
        EndTmuxTalk(q.Talk);
        return false;
      case TmuxReply::State::TooLong:
        EndTmuxTalk(q.Talk);
        return false;
      case TmuxReply::State::Unexpected:  // another version of tmux, say: its own client knows it
        return AskTmuxProgram(q);
    }
  }
  return q.Client.Pid >= 0 && !due && ReadClient(q.Client);
}

bool EndTmux(TmuxQuestion& q) {
  EndTmuxTalk(q.Talk);
  if (q.Client.Pid >= 0) {
    q.Answered = EndClient(q.Client);
    q.Text = std::move(q.Client.Text);
  }
  return q.Answered;
}

void TellTmux(std::string_view text) {
  std::string line;  // one line, with the format's # doubled
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      line += "  ";
    } else {
      line += c;
      if (c == '#') line += '#';
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::string ignored;
  if (!line.empty()) [[maybe_unused]]
    bool ok = RunTmux({"display-message", "-d", "0", line}, ignored);
}
}  // namespace vel
