// A command to the tmux server straight over its socket, as the tmux client program sends it,
// without starting that program: the messages that introduce a command client, the command, and
// the parse of the server's answer (its output streams and its exit). What to ask and what to
// do with the answer are tmux_question.cpp's.
#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// The message types of the protocol that a command client sends or takes.
enum TmuxMessage : uint32_t {
  MsgVersion = 12,
  MsgIdentifyFlags = 100,
  MsgIdentifyTerm = 101,
  MsgIdentifyTtyName = 102,
  MsgIdentifyStdin = 104,
  MsgIdentifyEnviron = 105,
  MsgIdentifyDone = 106,
  MsgIdentifyClientPid = 107,
  MsgIdentifyCwd = 108,
  MsgIdentifyFeatures = 109,
  MsgIdentifyStdout = 110,
  MsgIdentifyLongFlags = 111,
  MsgCommand = 200,
  MsgExit = 203,
  MsgWriteOpen = 303,
  MsgWrite = 304,
  MsgWriteReady = 305,
  MsgWriteClose = 306,
};

// The client flag a client whose locale is UTF-8 sends.
constexpr uint64_t TmuxUtf8Flag = 0x10000;

// Every message starts with this header, in the machine's byte order (client and server share
// the machine); Length counts the header too. Flags tell that a file descriptor came with the
// message, which no message of a command client does.
struct Header {
  uint32_t Type;
  uint16_t Length;
  uint16_t Flags;
  uint32_t Peer;  // the protocol version
  uint32_t Pid;   // unused: all ones
};
static_assert(sizeof(Header) == TmuxHeaderBytes);

void Put(std::string& out, uint32_t type, std::string_view body) {
  const Header h{type, static_cast<uint16_t>(TmuxHeaderBytes + body.size()), 0, TmuxProtocol, 0xFFFFFFFF};
  out.append(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(body);
}

template <typename T>
std::string_view Bytes(const T& value) {
  return std::string_view(reinterpret_cast<const char*>(&value), sizeof value);
}

// A zero-terminated string as a message body.
void PutString(std::string& out, uint32_t type, std::string_view text) {
  std::string body(text);
  body += '\0';
  Put(out, type, body);
}

int32_t Int32(std::string_view body, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, body.data() + at, sizeof v);
  return v;
}

}  // namespace

std::string TmuxRequest(const TmuxClient& client, const std::vector<std::string>& args) {
  std::string out;
  const uint64_t flags = client.Utf8 ? TmuxUtf8Flag : 0;
  Put(out, MsgIdentifyFlags, Bytes(static_cast<int32_t>(flags)));
  Put(out, MsgIdentifyLongFlags, Bytes(flags));
  PutString(out, MsgIdentifyTerm, client.Term);
  Put(out, MsgIdentifyFeatures, Bytes(int32_t{0}));
  PutString(out, MsgIdentifyTtyName, "");  // like the client program's, standard input is no terminal
  PutString(out, MsgIdentifyCwd, client.Cwd);
  Put(out, MsgIdentifyStdin, "");  // no descriptors: the output comes over the socket
  Put(out, MsgIdentifyStdout, "");
  Put(out, MsgIdentifyClientPid, Bytes(client.Pid));
  // The environment decides which pane a command without a target means, as for the program.
  for (const char* const* e = client.Environ; e != nullptr && *e != nullptr; ++e) {
    const size_t n = std::strlen(*e);
    if (TmuxHeaderBytes + n + 1 <= MaxTmuxMessage)
      PutString(out, MsgIdentifyEnviron, std::string_view(*e, n));
  }
  Put(out, MsgIdentifyDone, "");
  std::string command = std::string(Bytes(static_cast<int32_t>(args.size())));
  for (const std::string& a : args) {
    command += a;
    command += '\0';
  }
  if (TmuxHeaderBytes + command.size() > MaxTmuxMessage) return "";
  Put(out, MsgCommand, command);
  return out;
}

TmuxReply::State TmuxReply::Feed(std::string_view bytes) {
  if (Status != State::Waiting) return Status;
  Pending.append(bytes);
  size_t at = 0;
  while (Status == State::Waiting && Pending.size() - at >= TmuxHeaderBytes) {
    Header h;
    std::memcpy(&h, Pending.data() + at, sizeof h);
    if (h.Length < TmuxHeaderBytes || h.Length > MaxTmuxMessage || h.Flags != 0 || h.Peer != TmuxProtocol) {
      Status = State::Unexpected;
      break;
    }
    if (Pending.size() - at < h.Length) break;
    Take(h.Type, std::string_view(Pending).substr(at + TmuxHeaderBytes, h.Length - TmuxHeaderBytes));
    at += h.Length;
  }
  Pending.erase(0, at);
  return Status;
}

TmuxReply::Stream* TmuxReply::Find(int32_t id) {
  for (size_t i = 0; i < StreamCount; ++i)
    if (Streams[i].Id == id) return &Streams[i];
  return nullptr;
}

void TmuxReply::Take(uint32_t type, std::string_view body) {
  // Every message but the exit names its stream first.
  if (type != MsgExit && body.size() < 4) {
    Status = State::Unexpected;
    return;
  }
  Stream* s = type == MsgExit ? nullptr : Find(Int32(body, 0));
  switch (type) {
    case MsgWriteOpen: {
      // The stream, the client's descriptor it stands for, flags, and a file name, which only a
      // command that writes to a file of the client's gives; "-" (save-buffer's standard
      // output) is the descriptor itself.
      const int32_t fd = body.size() >= 12 ? Int32(body, 4) : -1;
      std::string_view name = body.size() > 12 ? body.substr(12) : std::string_view();
      name = name.substr(0, name.find('\0'));
      if (s != nullptr || StreamCount == MaxStreams || (fd != 1 && fd != 2) ||
          (!name.empty() && name != "-")) {
        Status = State::Unexpected;
        return;
      }
      Streams[StreamCount++] = {Int32(body, 0), fd, true};
      // The program answers that it is ready for the stream; the server does not wait for it.
      const int32_t ready[2] = {Int32(body, 0), 0};
      Put(Owed, MsgWriteReady, std::string_view(reinterpret_cast<const char*>(ready), sizeof ready));
      return;
    }
    case MsgWrite:
      if (s == nullptr || !s->Open) {
        Status = State::Unexpected;
      } else if (s->Fd == 1) {
        if (Output.size() + body.size() - 4 > Cap) {
          Status = State::TooLong;
          Output.clear();
        } else {
          Output.append(body.substr(4));
        }
      }
      return;
    case MsgWriteClose:
      if (s == nullptr)
        Status = State::Unexpected;
      else
        s->Open = false;
      return;
    case MsgExit:
      // The command's exit status; newer servers may follow it with a message.
      if (!body.empty() && body.size() < 4) {
        Status = State::Unexpected;
        return;
      }
      Code = body.empty() ? 0 : Int32(body, 0);
      Status = State::Exited;
      return;
    default:  // a version of its own (MsgVersion), or a message no command client expects
      Status = State::Unexpected;
      return;
  }
}

bool StartTmuxTalk(const std::vector<std::string>& args, bool targeted, TmuxTalk& talk) {
  talk = TmuxTalk{};
  // TMUX is the socket's path, a comma, and more that names the server's own process and session.
  const char* tmux = std::getenv("TMUX");
  if (tmux == nullptr) return false;
  std::string_view path(tmux);
  path = path.substr(0, path.find(','));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  char cwd[PATH_MAX];
  const char* term = std::getenv("TERM");
  TmuxClient client;
  client.Utf8 = LocaleIsUtf8();
  client.Term = term != nullptr ? term : "";
  client.Cwd = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
  client.Pid = static_cast<int32_t>(getpid());
  // The environment only tells the server which pane or client a command without a target
  // means; sparing it spares the server some fifty messages.
  client.Environ = targeted ? nullptr : environ;
  const std::string request = TmuxRequest(client, args);
  if (request.empty()) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A server too busy to take the connection at once, or the request at once, is not waited for.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return false;
  }
  talk.Sock = fd;
  return true;
}

TmuxReply::State ReadTmuxTalk(TmuxTalk& talk) {
  char buf[65536];
  while (talk.Sock >= 0 && talk.Reply.Now() == TmuxReply::State::Waiting) {
    const ssize_t n = recv(talk.Sock, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      talk.Reply.Close();
      break;
    }
    talk.Reply.Feed(std::string_view(buf, static_cast<size_t>(n)));
    if (!talk.Reply.Owed.empty()) {
      [[maybe_unused]] ssize_t sent =
          send(talk.Sock, talk.Reply.Owed.data(), talk.Reply.Owed.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      talk.Reply.Owed.clear();
    }
  }
  return talk.Reply.Now();
}

void EndTmuxTalk(TmuxTalk& talk) {
  if (talk.Sock >= 0) close(talk.Sock);
  talk.Sock = -1;
}

}  // namespace vel
