// ReadCommand, MatchKeys and ControlKey on the stored tables and on tables of the test's own,
// and binding, rebinding and looking up keys at run time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "keys/keys.h"
#include "tests/keys/listed_tables.h"
#include "tests/support/support.h"

namespace vel {
namespace {

using namespace vel::test;

// A key reader over a fixed list; past its end it yields Esc.
std::vector<uint16_t> Script;
size_t NextKey = 0;
uint16_t ScriptedKey() { return NextKey < Script.size() ? Script[NextKey++] : uint16_t{KeyEsc}; }

class Keys : public ::testing::Test {
 protected:
  void SetUp() override { ResetKeyTables(); }
  void TearDown() override { ResetKeyTables(); }

  static uint8_t Read(KeyArray table, std::vector<uint16_t> keys, uint16_t& last, size_t& consumed) {
    Script = std::move(keys);
    NextKey = 0;
    uint8_t command = ReadCommand(table, ScriptedKey, last);
    consumed = NextKey;
    return command;
  }
};

TEST_F(Keys, ReadCommandTurnsSequencesIntoCommands) {
  const uint16_t CtrlA = 0x1E01, Del = 0x537F;
  struct Case {
    const char* what;
    KeyArray table;
    std::vector<uint16_t> keys;
    uint8_t command;
    size_t consumed;
  };
  // Sequences with an extended key in them: its scan code is never folded (48h would be 08h).
  static uint8_t mixed[] = {0x04, 0x11, 0x00, 0x48, 0x0E,  // Ctrl-Q, Up -> 14
                            0x04, 0x00, 0x3B, 0x12, 0x0F,  // F1, Ctrl-R -> 15
                            0x00};
  // Entries longer than a sequence can be, against the invariants: six key bytes are the most
  // that are read, and a key that would need more yields 0 at once.
  static uint8_t overlong[] = {0x07, 0x00, 0x3B, 0x00, 0x3B, 0x00, 0x3B, 0x21,              // F1 F1 F1
                               0x08, 'a',  0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x22,        // a ^B .. ^G
                               0x09, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x3C, 0x23,  // F2 x4
                               0x00};
  const Case cases[] = {
      {"six bytes", overlong, {KeyF1, KeyF1, KeyF1}, 0x21, 3},
      {"a seventh byte", overlong, {Ch('a'), 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007}, 0, 7},
      {"an extended key past six", overlong, {KeyF2, KeyF2, KeyF2, KeyF2}, 0, 4},
      {"^Q Up", mixed, {KeyCtrlQ, KeyUp}, 14, 2},
      {"F1 r", mixed, {KeyF1, Ch('r')}, 15, 2},
      {"F1 F1", mixed, {KeyF1, KeyF1}, 0, 2},
      // Second keys of a sequence are folded to control characters.
      {"^Q r", HelpKeys, {KeyCtrlQ, 0x1372}, 11, 2},
      {"^Q R", HelpKeys, {KeyCtrlQ, Ch('R')}, 11, 2},
      {"^Q ^R", HelpKeys, {KeyCtrlQ, KeyCtrlR}, 11, 2},
      {"^Q c", HelpKeys, {KeyCtrlQ, Ch('c')}, 12, 2},
      {"^Q C", HelpKeys, {KeyCtrlQ, Ch('C')}, 12, 2},
      {"^Q ^C", HelpKeys, {KeyCtrlQ, KeyCtrlC}, 12, 2},
      {"pick ^Q r", PickKeys, {KeyCtrlQ, Ch('r')}, 11, 2},
      {"pick ^Q C", PickKeys, {KeyCtrlQ, Ch('C')}, 12, 2},
      // Ctrl-Q followed by something bound to nothing: both keys are gone, command 0.
      {"^Q X", HelpKeys, {KeyCtrlQ, Ch('X'), Ch('r')}, 0, 2},
      {"^Q Up", HelpKeys, {KeyCtrlQ, KeyUp, Ch('r')}, 0, 2},
      {"pick ^Q Up", PickKeys, {KeyCtrlQ, KeyUp}, 0, 2},
      // Extended keys keep their scan codes (Up's 48h would fold to 08h, PgDn's 51h to 11h).
      {"Up", HelpKeys, {KeyUp}, 2, 1},
      {"PgDn", HelpKeys, {KeyPgDn}, 5, 1},
      {"Alt-F1", HelpKeys, {KeyAltF1}, 10, 1},
      {"pick Alt-F1 unbound", PickKeys, {KeyAltF1}, 0, 1},
      {"F1", HelpKeys, {KeyF1}, 13, 1},
      {"pick F1", PickKeys, {KeyF1}, 10, 1},
      {"Esc", HelpKeys, {KeyEsc}, 8, 1},
      {"Enter", PickKeys, {KeyEnter}, 9, 1},
      {"^E", HelpKeys, {0x1205}, 2, 1},
      // A lone ordinary key is taken as it is: "q" is not Ctrl-Q.
      {"q", HelpKeys, {Ch('q'), Ch('r')}, 1, 1},
      {"a", HelpKeys, {0x1E61}, 1, 1},
      {"blank", HelpKeys, {Ch(' ')}, 1, 1},
      {"80h", PickKeys, {0x0080}, 1, 1},
      {"FFh", HelpKeys, {0x00FF}, 1, 1},
      {"Del", HelpKeys, {Del}, 0, 1},
      {"^A", HelpKeys, {CtrlA}, 0, 1},
      {"F2", HelpKeys, {KeyF2}, 0, 1},
  };
  for (const Case& c : cases) {
    uint16_t last = 0;
    size_t consumed = 0;
    EXPECT_EQ(Read(c.table, c.keys, last, consumed), c.command) << c.what;
    EXPECT_EQ(consumed, c.consumed) << c.what;
    EXPECT_EQ(last, c.keys[c.consumed - 1]) << c.what;
  }
}

TEST_F(Keys, MatchKeysReportsTheDecidingEntry) {
  struct Case {
    std::vector<uint8_t> typed;
    MatchResult result;
    uint8_t command;
    uint16_t position;
  };
  const Case cases[] = {
      {{0x00}, PartialMatch, 0, 0},               // the first extended entry decides
      {{0x00, 0x50}, FullMatch, 3, 4},            // Down
      {{0x11}, PartialMatch, 0, 70},              // Ctrl-Q, Ctrl-R is the first to agree
      {{0x11, 0x03}, FullMatch, 12, 74},          // Ctrl-Q, Ctrl-C
      {{0x1B}, FullMatch, 8, 64},                 // Esc
      {{0x11, 0x03, 0x00}, PartialMatch, 0, 74},  // longer than the entry: lengths differ
  };
  for (const Case& c : cases) {
    uint8_t command = 99;
    uint16_t position = 999;
    EXPECT_EQ(MatchKeys(HelpKeys, c.typed.data(), static_cast<uint8_t>(c.typed.size()), command, position),
              c.result)
        << c.position;
    EXPECT_EQ(command, c.command) << c.position;
    EXPECT_EQ(position, c.position);
  }
  uint8_t command = 99;
  uint16_t position = 0;
  const uint8_t b = 'b';
  EXPECT_EQ(MatchKeys(HelpKeys, &b, 1, command, position), NoMatch);
  EXPECT_EQ(command, 0);
}

TEST_F(Keys, ControlKeyFoldsLettersAndPunctuationOnly) {
  struct {
    uint8_t in, out;
  } cases[] = {{'a', 0x01}, {'r', 0x12}, {'R', 0x12}, {'z', 0x1A},  {'@', '@'}, {'A', 0x01}, {'_', 0x1F},
               {'[', 0x1B}, {'`', '`'},  {'{', '{'},  {0x12, 0x12}, {'1', '1'}, {0x84, 0x84}};
  for (const auto& c : cases) EXPECT_EQ(ControlKey(c.in), c.out) << int(c.in);
}

TEST_F(Keys, FindCommandKeysGivesTheFirstBinding) {
  // Two-key sequences and more than two keys, where nothing earlier is bound to the command.
  uint8_t table[] = {0x02, 0x05, 0x02,                    // Ctrl-E -> 2
                     0x03, 0x11, 0x12, 0x0E,              // Ctrl-Q, Ctrl-R -> 14
                     0x05, 0x00, 0x3B, 0x00, 0x3C, 0x0F,  // F1, F2 -> 15
                     0x04, 'a',  'b',  'c',  0x10,        // three keys -> 16: counted as 2
                     0x00};
  struct Case {
    KeyArray table;
    uint8_t command;
    uint8_t count;
    uint16_t key1, key2;
  };
  const uint16_t Untouched = 0xBEEF;
  const Case cases[] = {
      {HelpKeys, 10, 1, KeyAltF1, Untouched},
      {HelpKeys, 2, 1, KeyUp, Untouched},     // not Ctrl-E
      {HelpKeys, 11, 1, KeyHome, Untouched},  // Home comes before Ctrl-Q, Ctrl-R
      {HelpKeys, 9, 1, 0x000D, Untouched},    // Enter
      {PickKeys, 13, 1, 0xEF00, Untouched},   // the extended code no key produces
      {HelpKeys, 17, 0, Untouched, Untouched},
      {PickKeys, 14, 0, Untouched, Untouched},
      {table, 14, 2, 0x0011, 0x0012},
      {table, 15, 2, KeyF1, KeyF2},
      {table, 16, 2, 'a', 'b'},
  };
  for (const Case& c : cases) {
    uint8_t count = 99;
    uint16_t key1 = Untouched, key2 = Untouched;
    FindCommandKeys(c.table, c.command, count, key1, key2);
    EXPECT_EQ(count, c.count) << int(c.command);
    EXPECT_EQ(key1, c.key1) << int(c.command);
    EXPECT_EQ(key2, c.key2) << int(c.command);
  }
}

std::vector<uint8_t> Bytes(KeyArray table, uint16_t from, uint16_t count) {
  return {table + from, table + from + count};
}

TEST_F(Keys, BindingAppendsDisablesAndReusesItsPlace) {
  uint16_t last = 0;
  size_t consumed = 0;
  ASSERT_TRUE(AddPickBinding(17, 1, KeyAltF1, 0));
  EXPECT_EQ(Bytes(PickKeys, 86, 5), (std::vector<uint8_t>{0x03, 0x00, 0x68, 0x11, 0x00}));
  EXPECT_EQ(Read(PickKeys, {KeyAltF1}, last, consumed), 17);

  ASSERT_TRUE(AddPickBinding(0, 1, KeyAltF1, 0));
  EXPECT_EQ(Bytes(PickKeys, 86, 5), (std::vector<uint8_t>{0x03, 0xFF, 0xFF, 0x00, 0x00}));
  EXPECT_EQ(Read(PickKeys, {KeyAltF1}, last, consumed), 0);

  // Opening and closing the list again and again does not make the table grow.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(AddPickBinding(17, 1, KeyAltF1, 0));
    EXPECT_EQ(Bytes(PickKeys, 86, 5), (std::vector<uint8_t>{0x03, 0x00, 0x68, 0x11, 0x00}));
    ASSERT_TRUE(AddPickBinding(0, 1, KeyAltF1, 0));
  }
  // An ordinary key needs three bytes and goes to the end; another single extended key takes
  // the disabled place.
  ASSERT_TRUE(AddPickBinding(16, 1, Ch('x'), 0));
  EXPECT_EQ(Bytes(PickKeys, 86, 8), (std::vector<uint8_t>{0x03, 0xFF, 0xFF, 0x00, 0x02, 'x', 0x10, 0x00}));
  ASSERT_TRUE(AddPickBinding(15, 1, KeyF2, 0));
  EXPECT_EQ(Bytes(PickKeys, 86, 4), (std::vector<uint8_t>{0x03, 0x00, 0x3C, 0x0F}));
  EXPECT_EQ(Read(PickKeys, {Ch('x')}, last, consumed), 16);
  EXPECT_EQ(Read(PickKeys, {KeyF2}, last, consumed), 15);
  EXPECT_EQ(Bytes(PickKeys, 0, 86), Bytes(ListedPickKeys.data(), 0, 86));
}

TEST_F(Keys, RebindingChangesTheCommandInPlace) {
  ASSERT_TRUE(AddPickBinding(5, 2, KeyCtrlQ, KeyCtrlR));
  std::vector<uint8_t> expected = ListedPickKeys;
  expected[69] = 5;  // the command byte of Ctrl-Q, Ctrl-R
  EXPECT_EQ(Bytes(PickKeys, 0, PickKeysSize), expected);
  uint16_t last = 0;
  size_t consumed = 0;
  EXPECT_EQ(Read(PickKeys, {KeyCtrlQ, Ch('r')}, last, consumed), 5);
}

TEST_F(Keys, RefusedBindingsLeaveTheTableAlone) {
  struct Case {
    const char* what;
    uint8_t keyCount;
    uint16_t key1, key2;
  };
  const Case cases[] = {
      {"Ctrl-Q alone is a prefix of Ctrl-Q, Ctrl-R", 1, KeyCtrlQ, 0},
      {"Ctrl-E is a prefix of Ctrl-E, x", 2, 0x1205, Ch('x')},
      {"no keys", 0, Ch('x'), 0},
      {"three keys", 3, Ch('x'), Ch('y')},
  };
  const std::vector<uint8_t> before = Bytes(PickKeys, 0, PickKeysSize);
  for (const Case& c : cases) {
    EXPECT_FALSE(AddPickBinding(14, c.keyCount, c.key1, c.key2)) << c.what;
    EXPECT_EQ(Bytes(PickKeys, 0, PickKeysSize), before) << c.what;
  }
}

TEST_F(Keys, BindingsStopAtTheRoom) {
  // Five ordinary keys fill positions 86 to 100 of the pick table; the last byte stays 0.
  for (uint8_t i = 0; i < 5; ++i) ASSERT_TRUE(AddPickBinding(20, 1, Ch(static_cast<char>('a' + i)), 0)) << i;
  EXPECT_FALSE(AddPickBinding(20, 1, Ch('f'), 0));
  EXPECT_EQ(Bytes(PickKeys, 98, 4), (std::vector<uint8_t>{0x02, 'e', 20, 0x00}));

  // A small table: Up and Ctrl-E, end marker at 7, room for entries up to position 9.
  uint8_t table[16] = {0x03, 0x00, 0x48, 0x02, 0x02, 0x05, 0x02};
  const uint16_t room = 10;
  EXPECT_FALSE(AddKeyBinding(table, room, 9, 1, KeyF2, 0));  // needs 4 bytes, 3 are left
  EXPECT_EQ(table[7], 0);
  ASSERT_TRUE(AddKeyBinding(table, room, 9, 1, Ch('x'), 0));  // exactly 3 bytes
  EXPECT_FALSE(AddKeyBinding(table, room, 9, 1, Ch('y'), 0));
  // Disabling Up frees a four-byte place that an extended key still gets.
  ASSERT_TRUE(AddKeyBinding(table, room, 0, 1, KeyUp, 0));
  ASSERT_TRUE(AddKeyBinding(table, room, 7, 1, KeyF2, 0));
  const uint8_t expected[16] = {0x03, 0x00, 0x3C, 0x07, 0x02, 0x05, 0x02, 0x02, 'x', 0x09};
  EXPECT_EQ(std::memcmp(table, expected, sizeof table), 0);
}

}  // namespace
}  // namespace vel
