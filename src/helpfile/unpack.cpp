// The nibble decoder. It runs in place (the stored bytes at the end of the buffer it writes to)
// and guards against files that break the in-place rule; valid files unpack exactly as stored.
#include <cstdint>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

constexpr uint8_t Escape = 15;

// Makes sure the `len` unpacked bytes at `text` end with an end byte that the layout will see as
// one (the two number bytes after a cross-reference start are not text). A missing end byte goes
// right after the text, or over the last whole element when the buffer has no room left.
void EndText(uint8_t* text, uint32_t len, uint32_t room) {
  uint32_t i = 0;
  uint32_t last = 0;
  while (i < len) {
    if (text[i] == EndByte) return;
    last = i;
    i += text[i] == XrefStart ? 3 : 1;
  }
  if (i < room) {
    text[i] = EndByte;
  } else if (len > 0) {
    text[last] = EndByte;
  }
}

}  // namespace

void UnpackText(const uint8_t charTable[16], uint16_t storedLen, const uint8_t* stored, uint8_t* dest,
                uint32_t room) {
  uint16_t at = 0;  // stored byte being taken
  bool pending = false;
  uint8_t cur = 0;
  uint32_t out = 0;
  const auto storedStart = reinterpret_cast<uintptr_t>(stored);
  const uintptr_t storedEnd = storedStart + storedLen;

  auto take = [&]() -> uint8_t {
    if (pending) {
      pending = false;
      ++at;
      return static_cast<uint8_t>(cur >> 4);
    }
    cur = stored[at];
    pending = true;
    return static_cast<uint8_t>(cur & 0x0F);
  };
  auto codesLeft = [&]() { return uint32_t{2} * (storedLen - at) - (pending ? 1u : 0u); };
  // A byte may go where the buffer has room and no stored byte still waits to be fetched.
  auto writable = [&](uint32_t j) {
    if (j >= room) return false;
    auto a = reinterpret_cast<uintptr_t>(dest + j);
    uintptr_t fetched = storedStart + at + (pending ? 1u : 0u);
    return a < fetched || a >= storedEnd;
  };

  while (at < storedLen) {
    uint8_t c = take();
    uint8_t ch = charTable[c & 0x0F];
    if (c == Escape) {
      if (codesLeft() < 2) break;  // guard: an escape cut off by the end of the stored bytes ends the text
      uint8_t lo = take();
      uint8_t hi = take();
      ch = static_cast<uint8_t>(hi << 4 | lo);
    }
    if (!writable(out)) break;  // guard: no write beyond `room` or over bytes not yet fetched
    dest[out++] = ch;
  }
  EndText(dest, out, room);  // guard: a text without end byte (or cut short above) gets one
}

}  // namespace vel
