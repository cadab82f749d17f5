// The parse of a tmux server's answer, on any bytes, cut into pieces at any places: it never
// reads past what it was given, keeps no more output than its cap, reads the same however the
// bytes are cut, and once it has ended stays as it ended.
//   byte 0: the cap on the output, in bytes (0 to 255, or none when 255);
//   then pieces of the answer, each after a byte giving its length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  const size_t cap = data[0] == 255 ? MaxTmuxMessage * 4 : data[0];
  std::vector<std::string_view> pieces;
  std::string whole;
  for (size_t at = 1; at < size;) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    pieces.emplace_back(reinterpret_cast<const char*>(data + at + 1), n);
    whole.append(pieces.back());
    at += n + 1;
  }
  TmuxReply cut(cap), once(cap);
  TmuxReply::State last = TmuxReply::State::Waiting;
  for (const std::string_view piece : pieces) {
    const std::string before = cut.Out();
    const TmuxReply::State state = cut.Feed(piece);
    if (last != TmuxReply::State::Waiting && (state != last || cut.Out() != before)) __builtin_trap();
    if (cut.Out().size() > cap) __builtin_trap();
    last = state;
  }
  if (once.Feed(whole) != last || once.Out() != cut.Out()) __builtin_trap();
  if (last == TmuxReply::State::Exited && once.ExitStatus() != cut.ExitStatus()) __builtin_trap();
  return 0;
}
