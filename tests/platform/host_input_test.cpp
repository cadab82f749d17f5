// The key decoder, fed bytes and times directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host.h"

namespace vel {
namespace {

using Keys = std::vector<uint16_t>;

// Every key the bytes make when they all came at time 0 and the decoder then waited long enough.
Keys DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  d.Feed(bytes, Ms(0));
  Keys keys;
  while (auto k = d.Next(Ms(1000))) keys.push_back(*k);
  EXPECT_FALSE(d.Pending()) << bytes;
  return keys;
}

struct Case {
  const char* Bytes;
  uint16_t Key;
};

void ExpectEach(const std::vector<Case>& cases, const char* family) {
  for (const Case& c : cases)
    EXPECT_EQ(DecodeAll(c.Bytes), Keys{c.Key})
        << family << ": " << testing::PrintToString(std::string(c.Bytes));
}

TEST(KeyDecoder, XtermSequences) {
  ExpectEach({{"\x1b[A", 0x4800},     {"\x1b[B", 0x5000},     {"\x1b[C", 0x4D00},     {"\x1b[D", 0x4B00},
              {"\x1bOA", 0x4800},     {"\x1bOD", 0x4B00},     {"\x1b[H", 0x4700},     {"\x1b[F", 0x4F00},
              {"\x1bOH", 0x4700},     {"\x1bOF", 0x4F00},     {"\x1b[5~", 0x4900},    {"\x1b[6~", 0x5100},
              {"\x1b[2~", 0x5200},    {"\x1b[3~", 0x5300},    {"\x1bOP", 0x3B00},     {"\x1bOS", 0x3E00},
              {"\x1b[15~", 0x3F00},   {"\x1b[21~", 0x4400},   {"\x1b[23~", 0x8500},   {"\x1b[24~", 0x8600},
              {"\x1b[1;2P", 0x5400},  {"\x1b[1;5P", 0x5E00},  {"\x1b[1;3P", 0x6800},  {"\x1b[21;2~", 0x5D00},
              {"\x1b[21;5~", 0x6700}, {"\x1b[21;3~", 0x7100}, {"\x1b[24;5~", 0x8A00}, {"\x1b[1;5A", 0x8D00},
              {"\x1b[1;5D", 0x7300},  {"\x1b[1;5C", 0x7400},  {"\x1b[5;5~", 0x8400},  {"\x1b[6;5~", 0x7600},
              {"\x1b[1;5H", 0x7700},  {"\x1b[1;3A", 0x9800},  {"\x1b[1;7P", 0x5E00},  {"\x1b[Z", 0x0F00},
              {"\x1bO5P", 0x5E00}},
             "xterm");
}

TEST(KeyDecoder, Vt220LinuxRxvtAndScreenSequences) {
  ExpectEach({{"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00}, {"\x1b[11~", 0x3B00}, {"\x1b[14~", 0x3E00}}, "VT220");
  ExpectEach({{"\x1b[[A", 0x3B00}, {"\x1b[[E", 0x3F00}, {"\x1b[17~", 0x4000}}, "Linux console");
  ExpectEach({{"\x1b[7~", 0x4700},
              {"\x1b[8~", 0x4F00},
              {"\x1b[11^", 0x5E00},
              {"\x1b[5^", 0x8400},
              {"\x1b[2$", 0x5200},
              {"\x1b[25~", 0x5600},
              {"\x1b[34~", 0x5D00},
              {"\x1bOa", 0x8D00},
              {"\x1bOd", 0x7300},
              {"\x1b[a", 0x4800},
              {"\x1b\x1b[11~", 0x6800},  // Alt-F1: ESC before the key's own sequence
              {"\x1b\x1b[21~", 0x7100},
              {"\x1b\x1bOP", 0x6800},
              {"\x1b\x1b[B", 0xA000},
              {"\x1b\x1b[5~", 0x9900}},
             "rxvt");
  ExpectEach(
      {{"\x1bOA", 0x4800}, {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00}, {"\x1bOM", 0x1C0D}, {"\x1bOp", 0x5230}},
      "tmux/screen");
}

TEST(KeyDecoder, CharactersAndControlKeys) {
  ExpectEach({{"a", 0x1E61},
              {"A", 0x1E41},
              {"1", 0x0231},
              {"!", 0x0221},
              {" ", 0x3920},
              {"/", 0x352F},
              {"\r", 0x1C0D},
              {"\t", 0x0F09},
              {"\x7f", 0x0E08},
              {"\x08", 0x0E08},
              {"\x11", 0x1011},  // Ctrl-Q
              {"\x03", 0x2E03},
              {"\x13", 0x1F13},
              {"\x1a", 0x2C1A},
              {"\x1c", 0x2B1C},
              {"\x1bx", 0x2D00},  // Alt-X
              {"\x1b"
               "1",
               0x7800},
              {"\xc3\xa9", 0x0082},  // é is 82h
              {"\xe2\x95\x90", 0x00CD}},
             "characters");
}

TEST(KeyDecoder, LoneEscWaitsThenCounts) {
  KeyDecoder d;
  d.Feed(0x1B, Ms(100));
  EXPECT_FALSE(d.Next(Ms(110)));  // may still be the start of a sequence
  EXPECT_TRUE(d.Pending());
  EXPECT_LE(d.Deadline(), Ms(100) + Ms(25));  // leaving must feel instant
  EXPECT_EQ(d.Next(d.Deadline()), 0x011B);
  EXPECT_FALSE(d.Pending());

  // The rest of a sequence that comes in time completes it.
  d.Feed(0x1B, Ms(200));
  EXPECT_FALSE(d.Next(Ms(210)));
  d.Feed("[A", Ms(215));
  EXPECT_EQ(d.Next(Ms(216)), 0x4800);

  // A partial sequence that stalls does not turn into keys of its own bytes.
  d.Feed("\x1b[1;", Ms(300));
  EXPECT_FALSE(d.Next(Ms(301)));
  EXPECT_FALSE(d.Next(Ms(400)));
  EXPECT_FALSE(d.Pending());

  // Esc twice, and Esc followed at once by a key without an Alt form, or by a sequence that
  // never ends.
  EXPECT_EQ(DecodeAll("\x1b\x1b"), (Keys{0x011B, 0x011B}));
  EXPECT_EQ(DecodeAll("\x1b\x1bx"), (Keys{0x011B, 0x2D00}));
  EXPECT_EQ(DecodeAll("\x1b\x1b[[A"), (Keys{0x011B, 0x3B00}));
  EXPECT_EQ(DecodeAll("\x1b\x1b[1;"), (Keys{0x011B}));
  EXPECT_EQ(DecodeAll("\x1b\r"), (Keys{0x011B, 0x1C0D}));
  EXPECT_EQ(DecodeAll("\x1b\xc3\xa9"), (Keys{0x011B, 0x0082}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // Focus reports, a mouse-free CSI with parameters, an unknown SS3 and an unknown tilde key,
  // each between keys that must survive.
  EXPECT_EQ(DecodeAll("a\x1b[Ib"), (Keys{0x1E61, 0x3062}));
  EXPECT_EQ(DecodeAll("a\x1b[?1;2cb"), (Keys{0x1E61, 0x3062}));
  EXPECT_EQ(DecodeAll("a\x1bOzb"), (Keys{0x1E61, 0x3062}));
  // A broken SS3 sequence ends before a control byte, which keeps its own meaning.
  EXPECT_EQ(DecodeAll("\x1bO\r\x1bO5\x1b[A"), (Keys{0x1C0D, 0x4800}));
  EXPECT_EQ(DecodeAll("a\x1b[99~\x1b[A"), (Keys{0x1E61, 0x4800}));
  // A character with no code page 437 form yields no key; a broken UTF-8 byte neither.
  EXPECT_EQ(DecodeAll("a\xe2\x9c\x93\xff"
                      "b"),
            (Keys{0x1E61, 0x3062}));
}

// A sequence longer than any key's is dropped whole, its final byte included, whether it comes
// in one read or in many; what follows it is read as usual.
TEST(KeyDecoder, OverLongSequencesAreDroppedWhole) {
  const std::string digits(100000, '7');
  struct {
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"a\x1b[" + digits + "Ab", {0x1E61, 0x3062}},
      {"\x1b[" + digits + ";" + digits + "~\x1b[A", {0x4800}},
      {"\x1bO" + digits + "Pb", {0x3062}},
      {"\x1b\x1b[" + digits + "~b", {0x3062}},
      {"\x1b[" + digits + "\rb", {0x1C0D, 0x3062}},  // a control byte ends it and keeps its meaning
      {"\x1b[" + std::string(MaxKeySequence, ';') + "Ab", {0x3062}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.bytes.substr(0, 8);
    KeyDecoder d;
    Keys keys;
    for (size_t at = 0; at < c.bytes.size(); at += 61) {
      d.Feed(std::string_view(c.bytes).substr(at, 61), Ms(0));
      while (auto k = d.Next(Ms(0))) keys.push_back(*k);
    }
    while (auto k = d.Next(Ms(1000))) keys.push_back(*k);
    EXPECT_EQ(keys, c.keys) << "in reads of 61: " << c.bytes.substr(0, 8);
  }

  // A long sequence that stalls is over: the key pressed after the wait is a key.
  KeyDecoder d;
  d.Feed("\x1b[" + digits, Ms(0));
  EXPECT_FALSE(d.Next(Ms(1)));
  d.Feed("q", Ms(500));
  EXPECT_EQ(d.Next(Ms(500)), 0x1071);
}

// Where every key's sequence comes in one read, an ESC alone in a read is Esc at once; elsewhere
// it waits for a rest that may still come.
TEST(KeyDecoder, LoneEscInOneReadCountsAtOnceWhereSequencesComeWhole) {
  struct {
    bool whole;
    std::vector<std::string> reads;
    Keys now;  // the keys at the time of the last read
  } cases[] = {
      {true, {"\x1b"}, {0x011B}},
      {true, {"\x1b[A"}, {0x4800}},
      {true, {"\x1b", "\x1b[B"}, {0x011B, 0x5000}},
      {true, {"\x1bx"}, {0x2D00}},
      {true, {"x\x1b"}, {0x2D78}},  // an ESC that shares its read waits
      {false, {"\x1b"}, {}},
      {false, {"\x1b", "[A"}, {0x4800}},
      // Within a bracketed paste an ESC on its own may be the paste's, cut at a read: it waits.
      {true, {"\x1b[200~", "\x1b"}, {}},
      {true, {"\x1b[200~x\x1b[201~", "\x1b"}, {0x2D78, 0x011B}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    d.SetWholeSequences(c.whole);
    Keys keys;
    for (const std::string& r : c.reads) {
      d.Feed(r, Ms(100));
      while (auto k = d.Next(Ms(100))) keys.push_back(*k);
    }
    EXPECT_EQ(keys, c.now) << c.whole << " " << testing::PrintToString(c.reads);
  }
}

TEST(KeyDecoder, ProgressiveKeyboardProtocolKeys) {
  ExpectEach({{"\x1b[27u", 0x011B},
              {"\x1b[27;1u", 0x011B},
              {"\x1b[13u", 0x1C0D},
              {"\x1b[13;5u", 0x1C0A},   // Ctrl-Enter
              {"\x1b[9;2u", 0x0F00},    // Shift-Tab
              {"\x1b[127;5u", 0x0E08},  // Backspace
              {"\x1b[97;5u", 0x1E01},   // Ctrl-A
              {"\x1b[120;3u", 0x2D00},  // Alt-X
              {"\x1b[49;3u", 0x7800},   // Alt-1
              {"\x1b[97:65;2u", 0x1E41},
              {"\x1b[91;5u", 0x011B},   // Ctrl-[
              {"\x1b[57414u", 0x1C0D},  // the keypad's Enter
              {"\x1b[57399u", 0x5230},  // its 0
              {"\x1b[57417;1u", 0x4B00},
              {"\x1b[57426u", 0x5300}},
             "keyboard protocol");
  // Keys vel has no code for (a modifier alone, a character beyond ASCII with Ctrl), and the
  // protocol's answer to a query, are dropped whole.
  EXPECT_EQ(DecodeAll("\x1b[57441u\x1b[233;5u\x1b[?1ux"), Keys{0x2D78});
}

TEST(KeyDecoder, SplitUtf8WaitsForItsRest) {
  KeyDecoder d;
  d.Feed(0xC3, Ms(0));
  EXPECT_FALSE(d.Next(Ms(1)));
  d.Feed(0xBC, Ms(2));  // ü
  EXPECT_EQ(d.Next(Ms(3)), 0x0081);
}

}  // namespace
}  // namespace vel
