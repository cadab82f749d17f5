// Turning keys into commands through a key table, and changing and querying bindings at run
// time. The tables themselves live in tables.cpp; the key reader is the caller's.
#include <algorithm>
#include <cstring>

#include "keys/keys.h"

namespace vel {

namespace {

constexpr uint8_t MaxTyped = 6;  // one sequence of two extended keys takes 4, so 5 at most are read

// The key bytes of one key: its character code, or 0 and the scan code for an extended key.
void AppendKeyBytes(uint8_t* bytes, uint8_t& n, uint16_t key) {
  if (CharCode(key) == 0) {
    bytes[n++] = 0;
    bytes[n++] = ScanCode(key);
  } else {
    bytes[n++] = CharCode(key);
  }
}

}  // namespace

uint8_t ControlKey(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 0x20);
  if (ch >= 0x41 && ch <= 0x5F) ch = static_cast<uint8_t>(ch - 0x40);
  return ch;
}

MatchResult MatchKeys(KeyArray table, const uint8_t* typed, uint8_t count, uint8_t& command,
                      uint16_t& position) {
  command = 0;
  position = 0;
  for (uint16_t pos = 0; table[pos] != 0; pos = static_cast<uint16_t>(pos + table[pos] + 1)) {
    position = pos;
    uint8_t keyBytes = static_cast<uint8_t>(table[pos] - 1);
    uint8_t n = count < keyBytes ? count : keyBytes;
    if (std::memcmp(table + pos + 1, typed, n) != 0) continue;
    if (keyBytes != count) return PartialMatch;
    command = table[pos + table[pos]];
    return FullMatch;
  }
  return NoMatch;
}

uint8_t ReadCommand(KeyArray table, KeyReader reader, uint16_t& lastKey) {
  uint8_t typed[MaxTyped];
  uint8_t count = 0;
  for (;;) {
    uint16_t key = reader();
    lastKey = key;
    // A table that breaks its invariants could ask for more keys than any sequence has; the
    // sequence then counts as bound to nothing rather than overrunning the buffer.
    if (count + (CharCode(key) == 0 ? 2 : 1) > MaxTyped) return Command::None;
    if (CharCode(key) == 0) {
      typed[count++] = 0;
      typed[count++] = ScanCode(key);
    } else {
      // Only the second and later keys of a sequence are folded, so "q" alone stays "q".
      typed[count] = count == 0 ? CharCode(key) : ControlKey(CharCode(key));
      ++count;
    }
    uint8_t command = 0;
    uint16_t position = 0;
    switch (MatchKeys(table, typed, count, command, position)) {
      case FullMatch:
        return command;
      case NoMatch:
        return count == 1 && typed[0] >= 0x20 && typed[0] != 0x7F ? Command::Char : Command::None;
      case PartialMatch:
        break;
    }
  }
}

bool AddKeyBinding(uint8_t* table, uint16_t room, uint8_t command, uint8_t keyCount, uint16_t key1,
                   uint16_t key2) {
  if (keyCount != 1 && keyCount != 2) return false;
  uint8_t bytes[4];
  uint8_t n = 0;
  AppendKeyBytes(bytes, n, key1);
  if (keyCount == 2) AppendKeyBytes(bytes, n, key2);

  uint8_t bound = 0;
  uint16_t pos = 0;
  switch (MatchKeys(table, bytes, n, bound, pos)) {
    case FullMatch:
      if (command == Command::None) std::memset(table + pos + 1, 0xFF, n);
      table[pos + n + 1] = command;
      return true;
    case PartialMatch:
      return false;  // one sequence would be a prefix of the other
    case NoMatch:
      break;
  }

  // The first disabled entry of the same length is reused; otherwise the entry goes over the
  // end marker, and the zero room behind it ends the table again.
  uint16_t at = 0;
  while (table[at] != 0 && !(table[at] == n + 1 && table[at + n + 1] == 0))
    at = static_cast<uint16_t>(at + table[at] + 1);
  if (room < at || room - at < n + 2) return false;
  table[at] = static_cast<uint8_t>(n + 1);
  std::memcpy(table + at + 1, bytes, n);
  table[at + n + 1] = command;
  return true;
}

bool AddPickBinding(uint8_t command, uint8_t keyCount, uint16_t key1, uint16_t key2) {
  return AddKeyBinding(PickKeys, PickKeysRoom, command, keyCount, key1, key2);
}

void FindCommandKeys(KeyArray table, uint8_t command, uint8_t& keyCount, uint16_t& key1, uint16_t& key2) {
  keyCount = 0;
  uint16_t pos = 0;
  while (table[pos] != 0 && table[pos + table[pos]] != command)
    pos = static_cast<uint16_t>(pos + table[pos] + 1);
  if (table[pos] == 0) return;

  uint16_t end = static_cast<uint16_t>(pos + table[pos]);  // the command byte
  uint8_t count = 0;
  for (uint16_t i = static_cast<uint16_t>(pos + 1); i < end; ++count) {
    uint16_t key;
    if (table[i] == 0 && i + 1 < end) {
      key = static_cast<uint16_t>(table[i + 1] << 8);
      i = static_cast<uint16_t>(i + 2);
    } else {
      key = table[i];
      ++i;
    }
    if (count == 0) key1 = key;
    if (count == 1) key2 = key;
  }
  keyCount = count > 2 ? 2 : count;
}

bool KeyTableOk(KeyArray table, uint16_t size, uint16_t room) {
  if (room > size) return false;
  uint16_t starts[64];
  uint8_t count = 0;
  uint16_t pos = 0;
  for (; pos < room && table[pos] != 0; pos = static_cast<uint16_t>(pos + table[pos] + 1)) {
    const uint8_t keyBytes = static_cast<uint8_t>(table[pos] - 1);
    if (keyBytes == 0 || keyBytes > 4 || pos + table[pos] >= room || count == 64) return false;
    // One or two keys, an extended key taking two bytes (0 and its scan code); a disabled
    // entry's bytes are all 255.
    const uint8_t* bytes = table + pos + 1;
    const bool disabled = bytes[keyBytes] == 0 && std::count(bytes, bytes + keyBytes, 0xFF) == keyBytes;
    uint8_t i = 0, keys = 0;
    for (; i < keyBytes; ++keys) i = static_cast<uint8_t>(i + (bytes[i] == 0 ? 2 : 1));
    if (!disabled && (keys > 2 || i != keyBytes)) return false;
    starts[count++] = pos;
  }
  if (pos >= room) return false;  // no end marker inside the room
  for (uint16_t i = pos; i < size; ++i)
    if (table[i] != 0) return false;
  for (uint8_t a = 0; a < count; ++a)
    for (uint8_t b = 0; b < count; ++b) {
      const uint8_t la = static_cast<uint8_t>(table[starts[a]] - 1), lb = static_cast<uint8_t>(table[starts[b]] - 1);
      if (a == b || la > lb || std::memcmp(table + starts[a] + 1, table + starts[b] + 1, la) != 0) continue;
      const bool disabled = table[starts[a] + la + 1] == 0 && table[starts[b] + lb + 1] == 0;
      if (la < lb || !disabled) return false;
    }
  return true;
}

}  // namespace vel
