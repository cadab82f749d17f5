// Command keys: the two key tables of the program and the reading of keys into commands.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// tables.cpp

// A key table: entries of (L, L-1 key bytes, command), then an end marker 0 and zero-filled
// room. An extended key is stored as the two bytes 0 and its scan code, any other key as its
// character code. No entry's key bytes are a proper prefix of another's; a disabled entry has
// every key byte 255 and command 0. Readers of a table take it as a KeyArray, through which its
// bytes do not change; only a binding writes to a table.
using KeyArray = const uint8_t*;

inline constexpr uint16_t HelpKeysSize = 100;
inline constexpr uint16_t PickKeysSize = 102;
inline constexpr uint16_t PickKeysRoom = 101;  // the last byte always stays 0

// Each table is stored in the program's writable data right behind its identification text (a
// length byte 16 and "tphelp key array" or "tppick key array"), so that a copy of the program
// patched there changes its keys.
template <uint16_t Size>
struct StoredKeyTable {
  uint8_t IdLen;
  char Id[16];
  uint8_t Keys[Size];
};
extern StoredKeyTable<HelpKeysSize> StoredHelpKeys;
extern StoredKeyTable<PickKeysSize> StoredPickKeys;
// The two tables: fixed in place, their bytes writable for bindings.
extern uint8_t* const HelpKeys;  // StoredHelpKeys.Keys
extern uint8_t* const PickKeys;  // StoredPickKeys.Keys

// ---------------------------------------------------------------------------------------------
// read.cpp

enum MatchResult : uint8_t { NoMatch = 0, PartialMatch = 1, FullMatch = 2 };

// Reads keys until they make a command: the bound command, 1 for a single printable key bound
// to nothing, 0 for anything else. `lastKey` gets the code of the last key read.
uint8_t ReadCommand(KeyArray table, KeyReader reader, uint16_t& lastKey);
// The first entry that agrees with the typed bytes decides. `position` gets the index of the
// length byte of the last entry examined.
MatchResult MatchKeys(KeyArray table, const uint8_t* typed, uint8_t count, uint8_t& command,
                      uint16_t& position);
// The byte a second key of a sequence stands for: letters upper-cased, then A.._ to 01h..1Fh.
uint8_t ControlKey(uint8_t ch);

// Binds one or two keys to a command (0 disables the binding). True when the table was changed.
[[nodiscard]] bool AddKeyBinding(uint8_t* table, uint16_t room, uint8_t command, uint8_t keyCount,
                                 uint16_t key1, uint16_t key2);
[[nodiscard]] bool AddPickBinding(uint8_t command, uint8_t keyCount, uint16_t key1, uint16_t key2);
// The keys of the first entry bound to `command`: keyCount 0 (keys untouched), 1 or 2.
void FindCommandKeys(KeyArray table, uint8_t command, uint8_t& keyCount, uint16_t& key1, uint16_t& key2);

}  // namespace vel
