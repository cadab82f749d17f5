// Code page 437 and Unicode for help sources: sources are UTF-8, help files hold code page 437
// bytes. The glyph table itself is the platform's, the one the terminal draws with, so both agree
// on every byte; what a source may contain is decided here.
#include "platform/platform.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

// Look-alikes that authors type for a few of the Greek and symbol glyphs, beside those the
// glyph table already takes back.
struct Alias {
  uint32_t Cp;
  uint8_t Byte;
};
constexpr Alias Aliases[] = {{0x03BC, 0xE6}, {0x2211, 0xE4}, {0x03D5, 0xED}};

}  // namespace

int Cp437FromUnicode(uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);  // most of any source
  for (const auto& a : Aliases)
    if (a.Cp == cp) return a.Byte;
  if (cp < 0x20) return -1;  // raw control characters are no glyphs
  uint8_t byte = 0;
  if (!UnicodeToCp437(static_cast<char32_t>(cp), byte)) return -1;
  return byte;
}

uint32_t UnicodeFromCp437(uint8_t byte) { return byte == 0 ? 0 : Cp437ToUnicode(byte); }

}  // namespace vel::velc
