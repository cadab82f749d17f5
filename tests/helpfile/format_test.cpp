// The format's definitions against bytes written out by hand: the header's fields and magic, the
// table positions (without wrapping for large counts), and the bounds-checked decoder's reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpfile/helpfile.h"

namespace vel {
namespace {

using Bytes = std::vector<uint8_t>;

// "TPH2", 3 topics, MaxTopicSize 0x0102, IndexCount 2, NameSize 10, WinWidth 60, CharTable 0..15 + 'a'.
const Bytes Header = {'T', 'P', 'H', '2', 0x03, 0x00, 0x02, 0x01, 0x02, 0x00, 10,  60,  'a', 'b',
                      'c', 'd', 'e', 'f', 'g',  'h',  'i',  'j',  'k',  'l',  'm', 'n', 'o', 'p'};

TEST(Format, HeaderFieldsAndBack) {
  ASSERT_EQ(Header.size(), HeaderSize);
  const HelpFileHeader h = HeaderFrom(Header.data());
  EXPECT_TRUE(HasMagic(h));
  EXPECT_EQ(h.TopicCount, 3);
  // The stored bytes are 02 01, so the low byte comes first; two different bytes would expose a
  // swap.
  EXPECT_EQ(h.MaxTopicSize, 0x0102);
  EXPECT_EQ(h.IndexCount, 2);
  EXPECT_EQ(h.NameSize, 10);
  EXPECT_EQ(h.WinWidth, 60);
  EXPECT_EQ(std::string(h.CharTable, h.CharTable + 16), "abcdefghijklmnop");
  // Filled with 0xEE so that a byte StoreHeader fails to write breaks the comparison.
  Bytes back(HeaderSize, 0xEE);
  StoreHeader(h, back.data());
  EXPECT_EQ(back, Header);
}

TEST(Format, MagicIsAllFourBytes) {
  EXPECT_TRUE(HasMagic(Header.data()));
  // Exactly four bytes are copied, zero included, so each entry needs at least four.
  for (const char* magic : {"TPH3", "tPH2", "PTH2", "H2TP", "TPH\0"}) {
    Bytes b = Header;
    std::copy(magic, magic + 4, b.begin());
    EXPECT_FALSE(HasMagic(b.data())) << magic;
  }
}

TEST(Format, TablePositions) {
  const HelpFileHeader h = HeaderFrom(Header.data());
  // Topics count from 1: name 3 lies at 28 + 2 * 10 = 48, and the text index follows all three
  // names at 58. Its 6-byte entries end at 76, where the 2-byte order entries begin.
  EXPECT_EQ(NameTablePos(), 28u);
  EXPECT_EQ(NamePos(h, 3), 48u);
  EXPECT_EQ(TextIndexPos(h), 58u);
  EXPECT_EQ(IndexEntryPos(h, 3), 70u);
  EXPECT_EQ(IndexOrderPos(h), 76u);
  EXPECT_EQ(OrderEntryPos(h, 2), 78u);
  EXPECT_EQ(TablesEnd(h), 82u);

  // The largest counts stay exact in 32 bits, and the 16-bit limits are told on both sides.
  HelpFileHeader big = h;
  big.TopicCount = 0xFFFF;
  big.NameSize = 255;
  EXPECT_EQ(TablesEnd(big), 28u + 65535u * (255 + 6 + 2));
  EXPECT_EQ(IndexEntryPos(big, 0xFFFF), 28u + 65535u * 255 + 65534u * 6);
  struct {
    uint16_t count;
    uint8_t nameSize;
    bool namesFit, indexFits;
  } limits[] = {{257, 255, true, true},
                {258, 255, false, true},
                {10923, 1, true, true},
                {10924, 1, true, false},
                {0, 255, true, true}};
  // The two limits are independent: 257 * 255 is exactly 65535, while the last index entry of
  // 10923 topics starts at 10922 * 6 = 65532 and one more topic makes it 65538. With no topics,
  // count - 1 must not wrap into a huge offset.
  for (const auto& c : limits) {
    HelpFileHeader l = h;
    l.TopicCount = c.count;
    l.NameSize = c.nameSize;
    EXPECT_EQ(NameTableSize(l) <= MaxTableBytes, c.namesFit) << c.count;
    EXPECT_EQ(LastIndexOffset(l) <= MaxTableBytes, c.indexFits) << c.count;
  }
}

TEST(Format, CheckedDecodeReportsTheFirstFault) {
  using namespace std::string_literals;
  // The low nibble is decoded first, so 0x12 gives 't' then 'e'. Nibble 15 escapes a literal byte
  // whose low nibble also comes first: F1 41 yields 'e' and 0x41, 'A'.
  const uint8_t table[16] = {0, 'e', 't'};
  struct {
    const char* what;
    Bytes stored;
    uint32_t room;  // 0: no buffer, every byte decoded
    Unpack result;
    std::string out;  // the bytes decoded up to the fault
  } cases[] = {
      {"filler byte counts", {0x12, 0x00}, 0, Unpack::Ok, "te\0\0"s},
      {"escape across bytes", {0xF1, 0x41, 0x00}, 0, Unpack::Ok, "eA\0\0"s},
      {"escape cut off", {0xF1}, 0, Unpack::EscapeCut, "e"},
      {"escape without its high nibble", {0x1F}, 0, Unpack::EscapeCut, ""},
      {"fits its buffer exactly", {0x12, 0x00}, 4, Unpack::Ok, "te\0\0"s},
      {"the last byte lands past the buffer", {0x12, 0x00}, 3, Unpack::Overrun, "te\0"s},
      {"stored bytes larger than the buffer", {0x12, 0x00}, 1, Unpack::Overrun, ""},
      // 't' as byte 1 would land on stored byte 1, not yet fetched.
      {"cheap codes overtake", {0x22, 0x22, 0x00}, 3, Unpack::Overtake, "t"},
      {"the same with room enough", {0x22, 0x22, 0x00}, 6, Unpack::Ok, "tttt\0\0"s},
      {"one byte short: the filler byte", {0x22, 0x22, 0x00}, 5, Unpack::Overrun, "tttt\0"s},
      {"two bytes short", {0x22, 0x22, 0x00}, 4, Unpack::Overtake, "ttt"},
  };
  // A nonzero room is judged as if the stored bytes sat at the buffer's end: with 3 stored in 4,
  // they start at 1, and the fourth 't' would hit the last one unread.
  for (const auto& c : cases) {
    // A stored byte yields at most two characters, so this holds even an unlimited decode.
    std::string out(2 * c.stored.size(), '\xAA');
    // A count left at 99 would pull fill bytes into the comparison when nothing was decoded.
    uint32_t count = 99;
    EXPECT_EQ(DecodeText(table, c.stored.data(), static_cast<uint32_t>(c.stored.size()), c.room,
                         reinterpret_cast<uint8_t*>(out.data()), count),
              c.result)
        << c.what;
    EXPECT_EQ(out.substr(0, count), c.out) << c.what;
  }
  const Bytes cheap = {0x22, 0x22, 0x00};
  EXPECT_EQ(SmallestRoom(table, cheap.data(), 3), 6u);
  const Bytes cut = {0xF1};
  // No room can mend a cut escape, hence 0.
  EXPECT_EQ(SmallestRoom(table, cut.data(), 1), 0u);
}

}  // namespace
}  // namespace vel
