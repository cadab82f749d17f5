// The word under a screen position and the topic found for it: the word rules, the matchers and
// the order in which names are scanned.
#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

using Search = HelpTest;

TEST(Word, Rules) {
  ResetPlatform();
  const std::string edges = "edge" + std::string(72, ' ') + "last";
  struct {
    std::string row;
    uint8_t col;
    bool stepLeft;
    std::string word;
  } cases[] = {
      {"  help me", 3, false, "help"},  // first, middle and last letter: the same word
      {"  help me", 4, false, "help"},
      {"  help me", 6, false, "help"},
      {"  help me", 7, false, ""},     // on the blank after it
      {"  help me", 7, true, "help"},  // stepping left reaches it
      {"ABC123 x", 5, true, "ABC"},
      {"ABC123 x", 5, false, ""},
      {"FILE_NAME", 6, false, "NAME"},  // the underscore ends a word
      {"FILE_NAME", 5, true, "FILE"},
      {"caf\x82 au lait", 1, false, "caf"},  // é maps to É, not into A to Z
      {"\x85la carte", 2, false, "\x85la"},  // à maps to A: a word character
      {"   word", 1, true, ""},              // stepping goes left only
      {edges, 1, false, "edge"},
      {edges, 80, false, "last"},
      {edges, 0, true, ""},  // outside the screen: no word
      {edges, 81, true, ""},
  };
  for (auto& c : cases) {
    FillScreen({std::string(80, ' ')});
    FillScreen({c.row});
    EXPECT_EQ(WordAt(c.col, 1, c.stepLeft).View(), c.word) << c.row << " @" << int(c.col);
  }
  EXPECT_TRUE(WordAt(1, 26, true).Empty());
  EXPECT_TRUE(IsWordChar('q') && IsWordChar('Q') && IsWordChar(0xA7));
  EXPECT_FALSE(IsWordChar('7') || IsWordChar(0x81) || IsWordChar(0xA4) || IsWordChar('@'));
}

TEST(Matchers, NameIsTheTextWordThePattern) {
  EXPECT_TRUE(NameEquals(PStr("Frame"), PStr("fRAME")));
  EXPECT_FALSE(NameEquals(PStr("Frames"), PStr("frame")));
  EXPECT_TRUE(NameEquals(PStr("\x82t\x82"), PStr("\x90T\x90")));
  EXPECT_TRUE(NameContains(PStr("Window frames"), PStr("FRAME")));
  EXPECT_FALSE(NameContains(PStr("Frame"), PStr("FRAMES")));
  EXPECT_FALSE(NameContains(PStr(""), PStr("a")));
}

writer::HelpSource Frames() {
  std::vector<writer::Topic> t;
  for (int i = 1; i <= 9; ++i) t.push_back(TextTopic("Topic" + std::to_string(i), "text"));
  t[2].Name = "Frames";
  t[8].Name = "frame";
  t[4].Name = "Same";
  t[6].Name = "same";
  t[5].Name = "";
  return Source(t);
}

TEST_F(Search, EqualsBeforeContainsAndLowestNumberWins) {
  OpenSource(Frames());
  EXPECT_EQ(FindTopic(help, PStr("FRAME"), NameEquals), 9);
  EXPECT_EQ(FindTopic(help, PStr("FRAME"), nullptr), 9);  // no matcher: NameEquals
  EXPECT_EQ(FindTopic(help, PStr("FRAME"), NameContains), 3);
  EXPECT_EQ(FindTopic(help, PStr("same"), NameEquals), 5);
  EXPECT_EQ(FindTopic(help, PStr("nothing"), NameContains), 0);
  EXPECT_EQ(FindTopic(help, PStr(""), NameContains), 0);

  FillScreen({"see the frame here", "Topic8 or SAME"});
  EXPECT_EQ(TopicAtCursor(help, 11, 1, true, NameEquals), 9);
  EXPECT_EQ(TopicAtCursor(help, 14, 1, true, NameContains), 3);  // on the blank after the word
  EXPECT_EQ(TopicAtCursor(help, 3, 2, false, NameEquals), 0);    // the word is "Topic"
  EXPECT_EQ(TopicAtCursor(help, 11, 2, false, NameEquals), 5);
  EXPECT_EQ(TopicAtCursor(help, 20, 1, false, NameEquals), 0);

  FailAllocAt(1);  // no heap for the name table: no topic
  EXPECT_EQ(FindTopic(help, PStr("frame"), NameEquals), 0);
}

TEST_F(Search, NoTopicsOrNoValidFile) {
  OpenSource(Source({}));
  EXPECT_EQ(FindTopic(help, PStr("frame"), NameContains), 0);
  HelpFile stale;
  EXPECT_EQ(FindTopic(&stale, PStr("frame"), NameContains), 0);
  EXPECT_EQ(FindTopic(nullptr, PStr("frame"), NameContains), 0);
}

TEST_F(Search, NameTableBeyondOneBlockIsNotSearched) {
  writer::Bytes f = writer::BuildHelpFile(Source({}));
  f[4] = 0x2C;  // TopicCount 300 with NameSize 255: 76500 bytes, past a 16-bit block size
  f[5] = 0x01;
  f[10] = 255;
  f.resize(80000, 'a');
  ASSERT_EQ(Open(f), 0);
  EXPECT_EQ(FindTopic(help, PStr("a"), NameContains), 0);
}

TEST_F(Search, LongNamesAreMatchedWithinTheirEntry) {
  writer::HelpSource s = Source({TextTopic("abc", "x"), TextTopic("zzz", "y")});
  s.NameSize = 4;
  writer::Bytes f = writer::BuildHelpFile(s);
  f[HeaderSize] = 7;  // "abc" claims 7 characters, which would run into "zzz"
  ASSERT_EQ(Open(f), 0);
  EXPECT_EQ(FindTopic(help, PStr("zz"), NameContains), 2);
  EXPECT_EQ(FindTopic(help, PStr("abc"), NameEquals), 1);
}

}  // namespace
}  // namespace vel::test
