// The ASCII stand-ins that a terminal whose locale is not UTF-8 shows for code page 437 bytes.
#include "platform/host/host.h"

namespace vel {

char AsciiFallback(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0x00) return ' ';
  switch (ch) {
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC4:
      return '-';
    case 0xCD:
      return '=';
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return '#';
    case 0xFF:
      return ' ';
    case 0x18:  // arrows and triangles: the lists' scroll marks among them
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x1A:
    case 0x10:
      return '>';
    case 0x1B:
    case 0x11:
      return '<';
    default:
      break;
  }
  if (ch >= 0xB4 && ch <= 0xDA) return '+';  // corners, tees and crossings
  return '?';
}

}  // namespace vel
