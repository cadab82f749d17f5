// The text grams: a text's folded form (case, highlights, cross-references and line ends as a
// search reads them), the bits that say a text cannot hold a query, and the file that keeps them,
// read back through its reader and refused when damaged.
#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

std::string Fold(const std::string& text) {
  std::string folded;
  FoldText(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size() + 1), folded);
  return folded;
}

TEST(Grams, TextsFoldAsASearchReadsThem) {
  // Highlights and a cross-reference's bytes are no text; blanks and line ends run together.
  EXPECT_EQ(Fold("Non\x01" "canonical\x01   \rmode, see \x04\x07\x01\x05termios\x05."), "NONCANONICAL MODE, SEE TERMIOS.");
  EXPECT_EQ(Fold("  a\r\r  b  "), "A B ");
  uint8_t bits[GramBytes] = {};
  AddGrams(Fold("Noncanonical\r  mode"), bits);
  EXPECT_TRUE(MayHoldGrams("NONCANONICAL MODE", bits));
  EXPECT_TRUE(MayHoldGrams("CAL MO", bits));
  EXPECT_TRUE(MayHoldGrams("NO", bits));  // too short to tell
  EXPECT_FALSE(MayHoldGrams("CANONICAL MODEM", bits));
  EXPECT_FALSE(MayHoldGrams("RAW MODE", bits));
}

using GramFile = HelpTest;

TEST_F(GramFile, EntriesComeBackAndADamagedFileIsRefused) {
  std::vector<GramEntry> entries(2);
  entries[0].File = 1, entries[0].Topic = 7, entries[0].Bits[3] = 0x40;
  entries[1].File = 0, entries[1].Topic = 2, entries[1].Bits[511] = 0x01;
  const std::vector<IndexedFile> files = {{"man2.hlp", 1000, 111}, {"man3.hlp", 2000, 222}};
  std::vector<uint8_t> bytes = BuildGramIndex(files, entries);
  AddHelpFile("/lib/vel.grams", bytes);
  GramIndex index;
  ASSERT_TRUE(OpenGramIndex("/lib/vel.grams", index));
  std::vector<IndexedFile> read;
  ASSERT_TRUE(ReadGramFiles(index, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].Name, "man3.hlp");
  EXPECT_EQ(read[1].Size, 2000u);
  EXPECT_EQ(read[1].MTime, 222u);
  std::vector<std::string> seen;
  const GramVisitor note = [](uint16_t file, uint16_t topic, const uint8_t* bits, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(file) + ":" + std::to_string(topic) +
                                                              ":" + std::to_string(bits[3] | bits[511]));
    return true;
  };
  EXPECT_TRUE(ScanGramEntries(index, note, &seen));
  EXPECT_EQ(seen, (std::vector<std::string>{"1:7:64", "0:2:1"}));
  CloseGramIndex(index);

  // Cut short, or with another magic: no gram file at all.
  for (size_t cut : {bytes.size() - 1, size_t{10}}) {
    AddHelpFile("/lib/vel.grams", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
    EXPECT_FALSE(OpenGramIndex("/lib/vel.grams", index)) << cut;
  }
  bytes[3] = '2';
  AddHelpFile("/lib/vel.grams", bytes);
  EXPECT_FALSE(OpenGramIndex("/lib/vel.grams", index));
}

}  // namespace
}  // namespace vel::test
