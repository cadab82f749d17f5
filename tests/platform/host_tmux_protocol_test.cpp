// tmux's server protocol as vel speaks it: the answers a tmux 3.3 server gave (recorded from
// the socket), fed whole and in pieces, answers of any other kind, and the request's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace vel {
namespace {

std::string Bytes(const char* literal, size_t size) { return std::string(literal, size - 1); }
#define BYTES(literal) Bytes(literal, sizeof literal)

// tmux 3.3's answer to `capture-pane -p -e -N ; display -p ...`: the standard output opened as
// stream 1, the capture and the display line written to it, the exit with 0.
const std::string Answered = BYTES(
    "/\x01\x00\x00\x1c\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00"
    "\x00\x00"
    "0\x01\x00\x00;\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00"
    "hello \x1b[31mred\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
    "0\x01\x00\x00#\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00"
    "9 0 /dev/pts/4\n"
    "\xcb\x00\x00\x00\x14\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00");
const std::string AnsweredText = "hello \x1b[31mred" + std::string(25, '\n') + "9 0 /dev/pts/4\n";

// Its answer for a pane that is not there: standard error opened as stream 2, the message, exit 1.
const std::string Refused = BYTES(
    "/\x01\x00\x00\x1c\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x02\x00\x00\x00\x02\x00\x00\x00\x00\x00"
    "\x00\x00"
    "0\x01\x00\x00(\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x02\x00\x00\x00"
    "can't find pane: %9\n"
    "\xcb\x00\x00\x00\x14\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00");

// Its answer to a client of another protocol version.
const std::string OtherVersion = BYTES("\x0c\x00\x00\x00\x10\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff");

TEST(TmuxReply, AnAnswerFromTmuxReadsTheSameInPiecesOfAnySize) {
  for (const size_t step : {Answered.size(), size_t{1}, size_t{7}, size_t{16}, size_t{29}}) {
    SCOPED_TRACE(step);
    TmuxReply r(MaxTmuxMessage);
    TmuxReply::State last = TmuxReply::State::Waiting;
    for (size_t at = 0; at < Answered.size(); at += step) {
      EXPECT_EQ(last, TmuxReply::State::Waiting) << "ended early at " << at;
      last = r.Feed(Answered.substr(at, step));
    }
    EXPECT_EQ(last, TmuxReply::State::Exited);
    EXPECT_EQ(r.ExitStatus(), 0);
    EXPECT_EQ(r.Out(), AnsweredText);
    // The client owes the server that it is ready for stream 1, as tmux's own client says.
    EXPECT_EQ(r.Owed, BYTES("\x31\x01\x00\x00\x18\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00"
                            "\x00\x00\x00\x00"));
  }
}

// save-buffer to "-", as tmux 3.3 answers it: the stream opens with the name "-", which is the
// client's standard output itself.
TEST(TmuxReply, ABufferSavedToStandardOutputIsOutput) {
  const std::string saved = BYTES(
      "\x2f\x01\x00\x00\x1e\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x03\x00\x00\x00\x01\x00\x00\x00"
      "\x00\x02\x00\x00\x2d\x00"
      "\x30\x01\x00\x00\x19\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x03\x00\x00\x00hello"
      "\x32\x01\x00\x00\x14\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x03\x00\x00\x00"
      "\xcb\x00\x00\x00\x14\x00\x00\x00\x08\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00");
  TmuxReply r(MaxTmuxMessage);
  EXPECT_EQ(r.Feed(saved), TmuxReply::State::Exited);
  EXPECT_EQ(r.ExitStatus(), 0);
  EXPECT_EQ(r.Out(), "hello");
}

TEST(TmuxReply, ARefusalIsAnExitWithoutOutput) {
  TmuxReply r(MaxTmuxMessage);
  EXPECT_EQ(r.Feed(Refused), TmuxReply::State::Exited);
  EXPECT_EQ(r.ExitStatus(), 1);
  EXPECT_EQ(r.Out(), "");  // standard error is dropped
}

// Everything a command client of this protocol does not get is unexpected, at the point it comes.
TEST(TmuxReply, AnswersOfAnotherKindAreUnexpected) {
  const std::string open = Answered.substr(0, 28);  // stream 1 opened
  const auto header = [](uint32_t type, uint16_t length, uint16_t flags = 0, uint32_t peer = TmuxProtocol) {
    char h[16];
    const uint32_t pid = 0xFFFFFFFF;
    std::memcpy(h, &type, 4);
    std::memcpy(h + 4, &length, 2);
    std::memcpy(h + 6, &flags, 2);
    std::memcpy(h + 8, &peer, 4);
    std::memcpy(h + 12, &pid, 4);
    return std::string(h, 16);
  };
  const std::string stream1 = BYTES("\x01\x00\x00\x00");
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"another version", OtherVersion},
      {"an unknown message", header(999, 16)},
      {"shorter than its header", header(304, 15) + stream1},
      {"longer than any message", header(304, MaxTmuxMessage + 1) + stream1},
      {"a file descriptor with it", open + header(304, 20, 1) + stream1},
      {"another protocol in the header", header(203, 20, 0, TmuxProtocol + 1) + stream1},
      {"a write to a stream never opened", header(304, 21) + stream1 + "x"},
      {"a write after the stream's close",
       open + header(306, 20) + stream1 + header(304, 21) + stream1 + "x"},
      {"a stream opened twice", open + open},
      {"a stream for a file of the client's",
       header(303, 30) + stream1 + BYTES("\x01\x00\x00\x00\x00\x00\x00\x00") + BYTES("f\0")},
      {"a stream for another descriptor",
       header(303, 28) + stream1 + BYTES("\x05\x00\x00\x00\x00\x00\x00\x00")},
      {"a write without its stream", open + header(304, 18) + "xy"},
      {"an exit status cut short", header(203, 18) + "xy"},
      {"not tmux at all", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxReply r(MaxTmuxMessage);
    EXPECT_EQ(r.Feed(c.bytes), TmuxReply::State::Unexpected);
    EXPECT_EQ(r.Feed(Answered), TmuxReply::State::Unexpected) << "the state stays";
  }
  // The connection closing before the exit.
  TmuxReply r(MaxTmuxMessage);
  EXPECT_EQ(r.Feed(Answered.substr(0, Answered.size() - 20)), TmuxReply::State::Waiting);
  r.Close();
  EXPECT_EQ(r.Now(), TmuxReply::State::Unexpected);
}

TEST(TmuxReply, OutputPastTheCapIsTooLong) {
  TmuxReply fits(AnsweredText.size()), over(AnsweredText.size() - 1);
  EXPECT_EQ(fits.Feed(Answered), TmuxReply::State::Exited);
  EXPECT_EQ(over.Feed(Answered), TmuxReply::State::TooLong);
  EXPECT_EQ(over.Out(), "");
}

// The request reads back as messages of the protocol: the client's identity, its environment
// (without entries too long for a message), the end of the identity, then the command.
TEST(TmuxRequest, IdentifiesTheClientThenSendsTheCommand) {
  const std::string longEntry = "LONG=" + std::string(MaxTmuxMessage, 'x');
  const char* env[] = {"TMUX=/tmp/s,1,0", longEntry.c_str(), "TERM=screen", nullptr};
  TmuxClient client;
  client.Utf8 = true;
  client.Term = "screen";
  client.Cwd = "/home";
  client.Pid = 4242;
  client.Environ = env;
  const std::vector<std::string> args{"capture-pane", "-p", ";", "display", "-p", "#{cursor_x}"};
  const std::string request = TmuxRequest(client, args);
  std::vector<uint32_t> types;
  std::vector<std::string> bodies;
  for (size_t at = 0; at + TmuxHeaderBytes <= request.size();) {
    uint32_t type = 0, peer = 0;
    uint16_t length = 0, flags = 0;
    std::memcpy(&type, request.data() + at, 4);
    std::memcpy(&length, request.data() + at + 4, 2);
    std::memcpy(&flags, request.data() + at + 6, 2);
    std::memcpy(&peer, request.data() + at + 8, 4);
    ASSERT_GE(length, TmuxHeaderBytes);
    ASSERT_LE(at + length, request.size());
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(peer, TmuxProtocol);
    types.push_back(type);
    bodies.push_back(request.substr(at + TmuxHeaderBytes, length - TmuxHeaderBytes));
    at += length;
  }
  // Flags, long flags, terminal, features, tty name, directory, standard input and output, pid,
  // two environment entries, done, command.
  const std::vector<uint32_t> expected{100, 111, 101, 109, 102, 108, 104, 110, 107, 105, 105, 106, 200};
  ASSERT_EQ(types, expected);
  EXPECT_EQ(bodies[0], BYTES("\x00\x00\x01\x00"));  // UTF-8
  EXPECT_EQ(bodies[2], BYTES("screen\0"));
  EXPECT_EQ(bodies[4], BYTES("\0"));
  EXPECT_EQ(bodies[5], BYTES("/home\0"));
  EXPECT_EQ(bodies[8], BYTES("\x92\x10\x00\x00"));
  EXPECT_EQ(bodies[9], BYTES("TMUX=/tmp/s,1,0\0"));
  EXPECT_EQ(bodies[10], BYTES("TERM=screen\0"));
  EXPECT_EQ(bodies[12], BYTES("\x06\x00\x00\x00"
                              "capture-pane\0-p\0;\0display\0-p\0#{cursor_x}\0"));
  // A command too long for one message cannot be sent.
  EXPECT_EQ(TmuxRequest(client, {"display", "-p", std::string(MaxTmuxMessage, 'x')}), "");
}

}  // namespace
}  // namespace vel
