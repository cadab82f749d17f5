// Any byte stream from the terminal through the host's key decoder, twice: once with the times
// the input gives, once all at one moment in every chunking. No key is 0, every byte is used up
// once the wait for the rest of a sequence is over, and how the bytes were split into reads
// never changes the keys that come out.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

using namespace vel;

namespace {

// Takes every key the decoder has now; the decoder must run dry within a bound.
void Drain(KeyDecoder& decoder, Ms now, std::vector<uint16_t>& keys) {
  for (size_t n = 0;; ++n) {
    if (n > 1'000'000) __builtin_trap();
    std::optional<uint16_t> key = decoder.Next(now);
    if (!key) return;
    if (*key == 0) __builtin_trap();
    keys.push_back(*key);
  }
}

// Past every wait, nothing may be left buffered.
void Finish(KeyDecoder& decoder, Ms now, std::vector<uint16_t>& keys) {
  Drain(decoder, now + EscWait, keys);
  if (decoder.Pending()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Timed: pairs of (milliseconds since the previous byte, byte), keys taken after each byte.
  {
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    Ms now{0};
    for (size_t i = 0; i + 1 < size; i += 2) {
      // The time passes first: once the wait is over, a partial sequence has to be used up.
      now += Ms{data[i]};
      Drain(decoder, now, keys);
      if (decoder.Pending() && now >= decoder.Deadline()) __builtin_trap();
      decoder.Feed(data[i + 1], now);
      Drain(decoder, now, keys);
    }
    Finish(decoder, now, keys);
  }

  // Untimed: the whole input in one read, then byte by byte, then in reads of a length taken
  // from the first byte; the keys must agree.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<uint16_t> whole;
  {
    KeyDecoder decoder;
    decoder.Feed(bytes, Ms{0});
    Drain(decoder, Ms{0}, whole);
    Finish(decoder, Ms{0}, whole);
  }
  const size_t chunk = size > 0 ? data[0] % 7 + 2 : 1;
  for (size_t step : {size_t{1}, chunk}) {
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    for (size_t at = 0; at < size; at += step) {
      decoder.Feed(bytes.substr(at, step), Ms{0});
      Drain(decoder, Ms{0}, keys);
    }
    Finish(decoder, Ms{0}, keys);
    if (keys != whole) __builtin_trap();
  }
  return 0;
}
