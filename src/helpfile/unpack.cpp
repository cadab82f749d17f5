// The nibble decoder. It runs in place (the stored bytes at the end of the buffer it writes to)
// and guards against files that break the in-place rule; valid files unpack exactly as stored.
#include <cstdint>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

// Makes sure the `len` unpacked bytes at `text` end with an end byte that the layout will see as
// one (the two number bytes after a cross-reference start are not text). A missing end byte goes
// right after the text, or over the last whole element when the buffer has no room left.
void EndText(uint8_t* text, uint32_t len, uint32_t room) {
  uint32_t i = 0;
  uint32_t last = 0;
  while (i < len) {
    if (text[i] == EndByte) return;
    last = i;
    i += TextStep(text[i]);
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
  // Where the stored bytes lie in the destination's buffer; stored bytes elsewhere are never
  // overtaken.
  const auto from = reinterpret_cast<uintptr_t>(dest);
  const auto at = reinterpret_cast<uintptr_t>(stored);
  const uint64_t base = at >= from && at - from < room ? at - from : uint64_t{room};
  NibbleReader r{stored, storedLen};
  uint32_t out = 0;
  while (r.More()) {
    uint8_t ch = 0;
    if (!NextByte(r, charTable, ch))
      break;  // guard: an escape cut off by the end of the stored bytes ends the text
    // guard: no write beyond `room` or over bytes not yet fetched
    if (InPlaceCheck(out, room, base, storedLen, r.Fetched()) != Unpack::Ok) break;
    dest[out++] = ch;
  }
  EndText(dest, out, room);  // guard: a text without end byte (or cut short above) gets one
}

}  // namespace vel
