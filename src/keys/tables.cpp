// The two key tables of the program, each stored in writable data right behind its
// identification text so that a patched copy of the program file changes its keys. Reading and
// binding keys is left to read.cpp.
#include <cstring>

#include "keys/keys.h"

namespace vel {

// Entries are (L, L-1 key bytes, command); the end marker and the room behind it are zero.
constexpr uint8_t DefaultHelpKeys[HelpKeysSize] = {
    0x03, 0x00, 0x48, 0x02,  // Up
    0x03, 0x00, 0x50, 0x03,  // Down
    0x03, 0x00, 0x49, 0x04,  // PgUp
    0x03, 0x00, 0x51, 0x05,  // PgDn
    0x03, 0x00, 0x4B, 0x06,  // Left
    0x03, 0x00, 0x4D, 0x07,  // Right
    0x03, 0x00, 0x68, 0x0A,  // Alt-F1
    0x03, 0x00, 0x47, 0x0B,  // Home
    0x03, 0x00, 0x4F, 0x0C,  // End
    0x03, 0x00, 0x3B, 0x0D,  // F1
    0x02, 0x05, 0x02,        // Ctrl-E
    0x02, 0x17, 0x02,        // Ctrl-W
    0x02, 0x18, 0x03,        // Ctrl-X
    0x02, 0x1A, 0x03,        // Ctrl-Z
    0x02, 0x12, 0x04,        // Ctrl-R
    0x02, 0x03, 0x05,        // Ctrl-C
    0x02, 0x13, 0x06,        // Ctrl-S
    0x02, 0x04, 0x07,        // Ctrl-D
    0x02, 0x1B, 0x08,        // Esc
    0x02, 0x0D, 0x09,        // Enter
    0x03, 0x11, 0x12, 0x0B,  // Ctrl-Q Ctrl-R
    0x03, 0x11, 0x03, 0x0C,  // Ctrl-Q Ctrl-C
    0x00,                    // end marker, position 78
};

constexpr uint8_t DefaultPickKeys[PickKeysSize] = {
    0x03, 0x00, 0x48, 0x02,  // Up
    0x03, 0x00, 0x50, 0x03,  // Down
    0x03, 0x00, 0x49, 0x04,  // PgUp
    0x03, 0x00, 0x51, 0x05,  // PgDn
    0x03, 0x00, 0x4B, 0x06,  // Left
    0x03, 0x00, 0x4D, 0x07,  // Right
    0x03, 0x00, 0x3B, 0x0A,  // F1
    0x03, 0x00, 0x47, 0x0B,  // Home
    0x03, 0x00, 0x4F, 0x0C,  // End
    0x02, 0x05, 0x02,        // Ctrl-E
    0x02, 0x17, 0x02,        // Ctrl-W
    0x02, 0x18, 0x03,        // Ctrl-X
    0x02, 0x1A, 0x03,        // Ctrl-Z
    0x02, 0x12, 0x04,        // Ctrl-R
    0x02, 0x03, 0x05,        // Ctrl-C
    0x02, 0x13, 0x06,        // Ctrl-S
    0x02, 0x04, 0x07,        // Ctrl-D
    0x02, 0x1B, 0x08,        // Esc
    0x02, 0x0D, 0x09,        // Enter
    0x03, 0x11, 0x12, 0x0B,  // Ctrl-Q Ctrl-R
    0x03, 0x11, 0x03, 0x0C,  // Ctrl-Q Ctrl-C
    0x03, 0x00, 0xEF, 0x0D,  // extended codes no key produces
    0x03, 0x00, 0xEE, 0x08, 0x03, 0x00, 0xED, 0x0A,
    0x00,  // end marker, position 86
};

namespace {

template <uint16_t Size>
constexpr StoredKeyTable<Size> MakeStored(const char (&id)[17], const uint8_t (&keys)[Size]) {
  StoredKeyTable<Size> t{};
  t.IdLen = 16;
  for (int i = 0; i < 16; ++i) t.Id[i] = id[i];
  for (int i = 0; i < Size; ++i) t.Keys[i] = keys[i];
  return t;
}

}  // namespace

// Constant-initialised, writable and kept: text and table are one object, so neither the
// compiler nor the linker can separate, reorder, merge or drop them.
[[gnu::used, gnu::retain]] StoredKeyTable<HelpKeysSize> StoredHelpKeys =
    MakeStored("tphelp key array", DefaultHelpKeys);
[[gnu::used, gnu::retain]] StoredKeyTable<PickKeysSize> StoredPickKeys =
    MakeStored("tppick key array", DefaultPickKeys);

const KeyArray HelpKeys = StoredHelpKeys.Keys;
const KeyArray PickKeys = StoredPickKeys.Keys;

void ResetKeyTables() {
  std::memcpy(StoredHelpKeys.Keys, DefaultHelpKeys, HelpKeysSize);
  std::memcpy(StoredPickKeys.Keys, DefaultPickKeys, PickKeysSize);
}

}  // namespace vel
