// The two key tables of the program, each stored in writable data right behind its
// identification text so that a patched copy of the program file changes its keys. Reading and
// binding keys is left to read.cpp.
#include "keys/keys.h"

namespace vel {

namespace {

// The start contents, used only to initialise the stored tables: the program keeps no second
// copy. Entries are (L, L-1 key bytes, command); the end marker and the room behind it are zero.
// An entry for one extended key, and for one or two character keys: (L, key bytes, command).
#define EXTENDED(key, command) 0x03, 0x00, ScanCode(key), Command::command
#define CHAR(ch, command) 0x02, ch, Command::command
#define CHARS(first, second, command) 0x03, first, second, Command::command

// One entry a line.
// clang-format off
constexpr uint8_t DefaultHelpKeys[HelpKeysSize] = {
    EXTENDED(KeyUp, XrefUp),
    EXTENDED(KeyDown, XrefDown),
    EXTENDED(KeyPgUp, PrevPage),
    EXTENDED(KeyPgDn, NextPage),
    EXTENDED(KeyLeft, XrefLeft),
    EXTENDED(KeyRight, XrefRight),
    EXTENDED(KeyAltF1, BackTopic),
    EXTENDED(KeyHome, FirstPage),
    EXTENDED(KeyEnd, LastPage),
    EXTENDED(KeyF1, TopicList),
    CHAR(0x05, XrefUp),            // Ctrl-E
    CHAR(0x17, XrefUp),            // Ctrl-W
    CHAR(0x18, XrefDown),          // Ctrl-X
    CHAR(0x1A, XrefDown),          // Ctrl-Z
    CHAR(0x12, PrevPage),          // Ctrl-R
    CHAR(0x03, NextPage),          // Ctrl-C
    CHAR(0x13, XrefLeft),          // Ctrl-S
    CHAR(0x04, XrefRight),         // Ctrl-D
    CHAR(0x1B, LeaveHelp),         // Esc
    CHAR(0x0D, FollowXref),        // Enter
    CHARS(0x11, 0x12, FirstPage),  // Ctrl-Q Ctrl-R
    CHARS(0x11, 0x03, LastPage),   // Ctrl-Q Ctrl-C
    0x00,                          // end marker, position 78
};

constexpr uint8_t DefaultPickKeys[PickKeysSize] = {
    EXTENDED(KeyUp, ItemUp),
    EXTENDED(KeyDown, ItemDown),
    EXTENDED(KeyPgUp, ItemPageUp),
    EXTENDED(KeyPgDn, ItemPageDown),
    EXTENDED(KeyLeft, ColumnLeft),
    EXTENDED(KeyRight, ColumnRight),
    EXTENDED(KeyF1, ListF1),
    EXTENDED(KeyHome, FirstItem),
    EXTENDED(KeyEnd, LastItem),
    CHAR(0x05, ItemUp),            // Ctrl-E
    CHAR(0x17, ItemUp),            // Ctrl-W
    CHAR(0x18, ItemDown),          // Ctrl-X
    CHAR(0x1A, ItemDown),          // Ctrl-Z
    CHAR(0x12, ItemPageUp),        // Ctrl-R
    CHAR(0x03, ItemPageDown),      // Ctrl-C
    CHAR(0x13, ColumnLeft),        // Ctrl-S
    CHAR(0x04, ColumnRight),       // Ctrl-D
    CHAR(0x1B, LeaveList),         // Esc
    CHAR(0x0D, ChooseItem),        // Enter
    CHARS(0x11, 0x12, FirstItem),  // Ctrl-Q Ctrl-R
    CHARS(0x11, 0x03, LastItem),   // Ctrl-Q Ctrl-C
    // Extended codes that no key produces.
    EXTENDED(0xEF00, ListSpare),
    EXTENDED(0xEE00, LeaveList),
    EXTENDED(0xED00, ListF1),
    0x00,  // end marker, position 86
};
// clang-format on

#undef EXTENDED
#undef CHAR
#undef CHARS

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

uint8_t* const HelpKeys = StoredHelpKeys.Keys;
uint8_t* const PickKeys = StoredPickKeys.Keys;

}  // namespace vel
