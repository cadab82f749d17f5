// Code page 437 and Unicode, the UTF-8 coding, and text made safe for a message.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace vel {
namespace {

TEST(Glyphs, EveryByteRoundTripsThroughUnicode) {
  for (int b = 1; b < 256; ++b) {
    uint8_t back = 0;
    const char32_t cp = Cp437ToUnicode(static_cast<uint8_t>(b));
    ASSERT_TRUE(UnicodeToCp437(cp, back)) << b;
    EXPECT_EQ(back, b) << b;
    std::string utf8;
    AppendUtf8(utf8, cp);
    char32_t decoded = 0;
    EXPECT_EQ(DecodeUtf8(utf8, decoded), static_cast<int>(utf8.size()));
    EXPECT_EQ(decoded, cp);
  }
  // 00h is drawn as a blank, and a blank reads back as 20h.
  uint8_t blank = 0;
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_TRUE(UnicodeToCp437(U' ', blank));
  EXPECT_EQ(blank, 0x20);
}

TEST(Glyphs, KnownGlyphsAndGaps) {
  struct {
    uint8_t Ch;
    char32_t Cp;
  } known[] = {{0x01, U'☺'}, {0x1A, U'→'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0xB3, U'│'},
               {0xCD, U'═'}, {0xD5, U'╒'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, 0xA0}};
  for (const auto& k : known) EXPECT_EQ(Cp437ToUnicode(k.Ch), k.Cp) << int(k.Ch);
  uint8_t ch = 0;
  EXPECT_FALSE(UnicodeToCp437(U'✓', ch));
  EXPECT_FALSE(UnicodeToCp437(U'€', ch));
  EXPECT_FALSE(UnicodeToCp437(0x4E2D, ch));  // a wide CJK character
  // The stand-in for characters without a form ends a word.
  EXPECT_FALSE((NoCp437 >= 'A' && NoCp437 <= 'Z') || (NoCp437 >= 'a' && NoCp437 <= 'z'));
}

TEST(Glyphs, Utf8DecodingRejectsWhatIsNotUtf8) {
  char32_t cp = 0;
  struct {
    std::string Bytes;
    int Result;
  } cases[] = {
      {"\xc3", 0},
      {"\xe2\x94", 0},  // cut short: wait for the rest
      {"\xc0\xaf", -1},
      {"\xe0\x80\xaf", -1},
      {"\xed\xa0\x80", -1},  // overlong, surrogate
      {"\x80", -1},
      {"\xc3x", -1},
      {"\xf4\x90\x80\x80", -1},  // past U+10FFFF
      {"\xf0\x9f\x98\x80", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.Bytes, cp), c.Result) << testing::PrintToString(c.Bytes);
}

TEST(Glyphs, PrintableWritesOutEveryByteThatWouldActOnATerminal) {
  struct {
    std::string Text, Shown;
  } cases[] = {
      {"--bogus caf\xc3\xa9 \xe2\x86\x91", "--bogus caf\xc3\xa9 \xe2\x86\x91"},  // printable UTF-8 stays
      {"--\x1b[31m", "--U+001B[31m"},
      {"\x1b]52;c;aGk=\x07", "U+001B]52;c;aGk=U+0007"},  // OSC 52 and BEL
      {"a\nb\tc\rd", "aU+000AbU+0009cU+000Dd"},
      {std::string("x\0y", 3), "xU+0000y"},
      {"\x7f", "U+007F"},
      {"\xc2\x9bK", "U+009BK"},        // C1 CSI written in UTF-8
      {"\x9bK\xff", "\\x9BK\\xFF"},    // not UTF-8: the raw CSI byte and more
      {"ab\xe2\x86", "ab\\xE2\\x86"},  // a character cut short at the end
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.Text), c.Shown) << testing::PrintToString(c.Text);
  EXPECT_EQ(CodePoint(0x1F600), "U+1F600");
}

}  // namespace
}  // namespace vel
