// Command keys: the two key tables of the program and the reading of keys into commands.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// Command numbers

// The numbers the key tables bind and ReadCommand yields. Both loops read 2 to 12 alike: the
// help loop moves its cross-reference selection and pages, the pick list its selected item.
// The meaning of a number is the loop's; no number is ever renumbered, since a patched program
// file's tables hold them as bytes.
namespace Command {
enum : uint8_t {
  None = 0,  // a sequence bound to nothing; as an entry's command, a disabled entry
  Char = 1,  // a single printable key bound to nothing
  XrefUp = 2,
  XrefDown = 3,
  PrevPage = 4,
  NextPage = 5,
  XrefLeft = 6,
  XrefRight = 7,
  LeaveHelp = 8,
  FollowXref = 9,
  BackTopic = 10,
  FirstPage = 11,
  LastPage = 12,
  TopicList = 13,
  // No default key is bound to these. The help loop takes 15 to 18 as LeaveHelp.
  FirstLeave = 15,
  LastLeave = 18,

  // The same numbers as the pick list reads them: one item up or down, a page up or down, the
  // previous or next column, the first and the last item, leave, choose.
  ItemUp = XrefUp,
  ItemDown = XrefDown,
  ItemPageUp = PrevPage,
  ItemPageDown = NextPage,
  ColumnLeft = XrefLeft,
  ColumnRight = XrefRight,
  LeaveList = LeaveHelp,
  ChooseItem = FollowXref,
  FirstItem = FirstPage,
  LastItem = LastPage,
  // Bound in the pick list's table with no effect there: F1 and an extended code no key makes.
  ListF1 = 10,
  ListSpare = 13,
  // 14 to 17 end the pick list as leaving does. The help viewer binds its back keys to
  // ListBack while its topic list runs.
  FirstListEnd = 14,
  ListBack = 17,
  LastListEnd = 17,
};
}  // namespace Command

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
// A table of `size` bytes keeps the invariants: entries of one or two keys, each inside `room`,
// none a proper prefix of another, no two alike but disabled ones, and zeros behind the end
// marker up to `size`. For tables from outside, such as a program file's.
[[nodiscard]] bool KeyTableOk(KeyArray table, uint16_t size, uint16_t room);

}  // namespace vel
