// The help writer: its CharTable choice, the nibble packing, the in-place buffer size and the file
// layout, checked by reading the files back through the help file store.
#include <gtest/gtest.h>

#include <cstring>

#include "helpfile/helpfile.h"
#include "tests/support/support.h"

namespace vel::test {
namespace {

using writer::Bytes;

uint16_t At16(const Bytes& f, size_t pos) { return static_cast<uint16_t>(f[pos] | f[pos + 1] << 8); }
uint32_t At32(const Bytes& f, size_t pos) { return At16(f, pos) | uint32_t{At16(f, pos + 2)} << 16; }

TEST(Writer, BestCharTable) {
  // Counts: end byte 2, a 3, b 2, blank 1, c 1: most frequent first, ties by byte value.
  std::vector<uint8_t> t = writer::BestCharTable({"aab", "b ac"});
  EXPECT_EQ(t, (std::vector<uint8_t>{'a', 0, 'b', ' ', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  std::string many;
  for (int b = 1; b <= 20; ++b) many += std::string(b, static_cast<char>(b + 0x40));  // 'U' most
  t = writer::BestCharTable({many});
  ASSERT_EQ(t.size(), 16u);
  EXPECT_EQ(t[0], 'T');   // 20 times
  EXPECT_EQ(t[14], 'F');  // the 15th most frequent; E and below, and the end byte, are left out
  EXPECT_EQ(t[15], 0);
}

TEST(Writer, SharedTextsAreStoredOnce) {
  // A text that several topics share counts once for the table: here 'b' outnumbers 'a' only
  // when the shared text is counted once.
  EXPECT_EQ(writer::BestCharTable({"aab", "aab", "bbb"})[0], 'b');

  writer::HelpSource s;
  s.Topics = {
      {"strcpy", "copy", true}, {"other", "else", true}, {"none", "", false}, {"strncpy", "copy", true}};
  const Bytes shared = writer::BuildHelpFile(s);
  s.Topics[3].Text = "copz";
  const Bytes apart = writer::BuildHelpFile(s);
  const size_t index = HeaderSize + 4 * 8;  // NameSize: "strncpy" + 1
  ASSERT_EQ(shared[10], 8);
  EXPECT_EQ(At32(shared, index + 3 * 6), At32(shared, index));
  EXPECT_EQ(At16(shared, index + 3 * 6 + 4), At16(shared, index + 4));
  EXPECT_EQ(shared.size() + At16(apart, index + 3 * 6 + 4), apart.size());
}

// A topic naming another's text (SameAs) is written as if it held an equal text, also when the
// text's owner comes after it; one naming a topic without a text of its own fails the build.
TEST(Writer, SameAsSharesWithoutACopy) {
  writer::HelpSource equal;
  equal.Topics = {{"a", "copy", true}, {"b", "else", true}, {"c", "copy", true}, {"d", "", false}};
  writer::HelpSource same = equal;
  same.Topics[0] = {"a", "", true, 3};
  EXPECT_EQ(writer::BuildHelpFile(same), writer::BuildHelpFile(equal));
  std::string error;
  for (const uint16_t bad : {uint16_t{4}, uint16_t{1}, uint16_t{9}}) {
    writer::HelpSource broken = same;
    broken.Topics[1].SameAs = bad;  // d has no text, a shares one, 9 is no topic
    EXPECT_TRUE(writer::BuildHelpFile(broken, &error).empty()) << bad;
    EXPECT_NE(error.find("has no text of its own"), std::string::npos) << error;
  }
}

TEST(Writer, PackText) {
  const uint8_t table[16] = {0, 'e', 't'};
  EXPECT_EQ(writer::PackText(table, std::string("te\0", 3)), (Bytes{0x12, 0x00}));
  EXPECT_EQ(writer::PackText(table, std::string("A\0", 2)), (Bytes{0x1F, 0x04}));
  EXPECT_EQ(writer::PackText(table, std::string("eA\0", 3)), (Bytes{0xF1, 0x41, 0x00}));

  // A table without the end byte: the filler is code 0, never the escape.
  const uint8_t noZero[16] = {'x', 'y', 'z', 'a', 'b', 'c', 'd', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm'};
  EXPECT_EQ(writer::PackText(noZero, std::string("\0", 1)), (Bytes{0x0F, 0x00}));
  EXPECT_EQ(writer::PackText(noZero, std::string("y\0", 2)), (Bytes{0xF1, 0x00}));
  // With the end byte in the table, its code is the filler (here 3, so it unpacks as a zero).
  const uint8_t zeroAt3[16] = {'x', 'y', 'z', 0};
  EXPECT_EQ(writer::PackText(zeroAt3, std::string("x\0x", 3)), (Bytes{0x30, 0x30}));
  Bytes odd = writer::PackText(noZero, std::string("xy\0", 3));  // 2 + 3 codes
  EXPECT_NE(odd.back() >> 4, 15);
}

TEST(Writer, LayoutOfTheFile) {
  writer::HelpSource s;
  s.WinWidth = 50;
  s.Topics = {{"beta", "b text", true}, {"Alpha", "a", true}, {"none", "", false}, {"alpha", "c", true}};
  std::string error;
  Bytes f = writer::BuildHelpFile(s, &error);
  ASSERT_FALSE(f.empty()) << error;
  EXPECT_EQ(f, writer::BuildHelpFile(s));  // deterministic
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "TPH2");
  EXPECT_EQ(At16(f, 4), 4);  // TopicCount
  EXPECT_EQ(At16(f, 8), 4);  // IndexCount: every topic
  EXPECT_EQ(f[10], 6);       // NameSize: "Alpha" + 1
  EXPECT_EQ(f[11], 50);
  const size_t index = HeaderSize + 4 * 6;
  const size_t order = index + 4 * 6;
  const size_t texts = order + 4 * 2;
  EXPECT_EQ(At32(f, index), texts);  // texts follow the tables, in topic order
  EXPECT_EQ(At32(f, index + 2 * 6), NoText);
  EXPECT_EQ(At16(f, index + 2 * 6 + 4), 0);
  EXPECT_EQ(At32(f, index + 6), texts + At16(f, index + 4));
  EXPECT_EQ(At32(f, index + 3 * 6), texts + At16(f, index + 4) + At16(f, index + 6 + 4));
  // By name ignoring case, ties kept in topic order.
  EXPECT_EQ(
      (std::vector<uint16_t>{At16(f, order), At16(f, order + 2), At16(f, order + 4), At16(f, order + 6)}),
      (std::vector<uint16_t>{2, 4, 1, 3}));

  s.IndexOrder = {3, 1};
  Bytes g = writer::BuildHelpFile(s);
  EXPECT_EQ(At16(g, 8), 2);
  EXPECT_EQ((std::vector<uint16_t>{At16(g, order), At16(g, order + 2), At16(g, order + 4)}),
            (std::vector<uint16_t>{3, 1, 0}));

  s.NameSize = 5;  // "Alpha" needs 6
  EXPECT_TRUE(writer::BuildHelpFile(s, &error).empty());
  EXPECT_FALSE(error.empty());
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatform(); }
  void TearDown() override {
    CloseHelp(help);
    EXPECT_EQ(GetHeapStats().Blocks, 0u);
    EXPECT_EQ(OpenFileCount(), 0);
  }
  // Topic n's text as loaded, or "-" when it cannot be loaded.
  std::string Loaded(uint16_t n) {
    if (!LoadTopic(help, n)) return "-";
    const uint8_t* t = help->TextBuf;
    std::string out;
    for (uint32_t i = 0; i < help->Header.MaxTopicSize && t[i] != EndByte;) {
      uint32_t k = t[i] == XrefStart ? 3 : 1;
      for (; k > 0 && i < help->Header.MaxTopicSize; --k) out += static_cast<char>(t[i++]);
    }
    return out;
  }
  uint16_t Open(const Bytes& f) {
    ClearMemoryFiles();
    AddHelpFile("VEL.HLP", f);
    const uint8_t colors[8] = {};
    return OpenHelp(PStr("VEL.HLP"), 1, 1, 10, 3, colors, help);
  }
  HelpFile* help = nullptr;
};

writer::HelpSource Mixed() {
  writer::HelpSource s;
  s.Topics = {
      {"Plain", "the cat sat on the mat", true},
      {"Escapes", "\x01\xC9\xCD\xBB\x01\r" + writer::Xref(0x0D0C, "odd") + writer::Xref(0, "zero"), true},
      {"Early", "eeeeee" + std::string(12, '\x9C'), true},  // cheap codes first: in-place decides
      {"Hole", "", false},
      {"Empty", "", true},
      {"Again", "the cat sat on the mat", true},  // shares the first topic's stored text
  };
  return s;
}

TEST_F(RoundTrip, TextsAndNamesComeBack) {
  writer::HelpSource s = Mixed();
  ASSERT_EQ(Open(writer::BuildHelpFile(s)), 0);
  for (uint16_t n = 1; n <= s.Topics.size(); ++n) {
    const writer::Topic& t = s.Topics[n - 1];
    EXPECT_EQ(TopicName(help, n).View(), t.Name);
    EXPECT_EQ(Loaded(n), t.HasText ? t.Text : "-") << t.Name;
  }
}

// The MaxTopicSize the writer chooses is the smallest that works: one byte less and some topic
// no longer comes back whole.
TEST_F(RoundTrip, MaxTopicSizeIsTheSmallestThatWorks) {
  for (const char* table : {"", "e\x9C"}) {  // the best table, and one that escapes most bytes
    writer::HelpSource s = Mixed();
    if (*table) s.CharTable = std::vector<uint8_t>{0, 'e', 0x9C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes f = writer::BuildHelpFile(s);
    const uint16_t max = At16(f, 6);
    uint32_t needed = 0;
    for (const writer::Topic& t : s.Topics) {
      if (t.HasText) needed = std::max(needed, writer::InPlaceSize(f.data() + 12, t.Text + '\0'));
    }
    EXPECT_EQ(max, needed);

    s.MaxTopicSize = static_cast<uint16_t>(max - 1);
    ASSERT_EQ(Open(writer::BuildHelpFile(s)), 0);
    bool broken = false;
    for (uint16_t n = 1; n <= s.Topics.size(); ++n) {
      if (s.Topics[n - 1].HasText) broken = broken || Loaded(n) != s.Topics[n - 1].Text;
    }
    EXPECT_TRUE(broken) << "MaxTopicSize " << max - 1 << " still holds every topic";
    CloseHelp(help);
  }
}

TEST(Writer, InPlaceSizeCoversOvertaking) {
  const uint8_t table[16] = {0, 't'};
  // Six cheap codes, then six escapes: the stored bytes must start well past the unpacked text's
  // length, or the early writes land on escapes not yet read.
  const std::string text = "tttttt" + std::string(6, '\x80') + '\0';
  const Bytes stored = writer::PackText(table, text);
  EXPECT_EQ(stored.size(), 13u);
  EXPECT_GT(writer::InPlaceSize(table, text), std::max<uint32_t>(13, 14));
  EXPECT_EQ(writer::InPlaceSize(table, std::string("t\0", 2)), 2u);   // no filler
  EXPECT_EQ(writer::InPlaceSize(table, std::string("tt\0", 3)), 4u);  // a filler byte
}

}  // namespace
}  // namespace vel::test
