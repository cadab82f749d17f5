// Reading topic names, loading topics into TextBuf, and whole blocks: what valid files give back,
// and what each refusal leaves behind.
#include <cstring>

#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

using Load = HelpTest;

writer::HelpSource ThreeTopics() {
  return Source({TextTopic("Alpha", "first " + writer::Xref(12, "twelve") + "\r"),
                 {"Empty", "", false},
                 TextTopic("Gamma", "third\x0cpage two")});
}

// Offset of topic n's TextIndex entry in a built file.
size_t EntryAt(const writer::Bytes& f, uint16_t n) {
  return HeaderSize + size_t{f[4]} * f[10] + (n - 1u) * 6u;
}

TEST_F(Load, NamesAndTextsComeBack) {
  OpenSource(ThreeTopics());
  const writer::HelpSource s = ThreeTopics();
  for (uint16_t n = 1; n <= 3; ++n) EXPECT_EQ(TopicName(help, n).View(), s.Topics[n - 1].Name);
  ASSERT_TRUE(LoadTopic(help, 3));
  EXPECT_EQ(LoadedText(help), "third\x0cpage two");
  ASSERT_TRUE(LoadTopic(help, 1));  // each load overwrites the last
  EXPECT_EQ(LoadedText(help), s.Topics[0].Text);
  EXPECT_EQ(GetHeapStats().Requests, 2u);  // the record and TextBuf: loading takes no memory
}

TEST_F(Load, RefusalsLeaveTextBufUnchanged) {
  writer::HelpSource s = ThreeTopics();
  s.Topics.push_back(TextTopic("Long", std::string(40, '\xEE')));
  s.CharTable = std::vector<uint8_t>(15, 0);  // every character escaped: "Long" stores 61 bytes
  s.MaxTopicSize = 50;
  OpenSource(s);
  ASSERT_TRUE(LoadTopic(help, 3));
  const std::vector<uint8_t> before(help->TextBuf, help->TextBuf + 50);
  struct {
    const char* what;
    uint16_t n;
  } cases[] = {{"topic 0", 0}, {"beyond TopicCount", 5}, {"no text", 2}, {"TextLen above MaxTopicSize", 4}};
  for (auto& c : cases) {
    EXPECT_FALSE(LoadTopic(help, c.n)) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(help->TextBuf, help->TextBuf + 50), before) << c.what;
  }
}

TEST_F(Load, FileCutShortInAText) {
  writer::Bytes f = writer::BuildHelpFile(ThreeTopics());
  f.resize(f.size() - 3);  // into the stored text of the last topic
  ASSERT_EQ(Open(f), 0);
  EXPECT_FALSE(LoadTopic(help, 3));
  ASSERT_TRUE(LoadTopic(help, 1));
  EXPECT_EQ(LoadedText(help), ThreeTopics().Topics[0].Text);
  writer::Bytes index(f.begin(), f.begin() + EntryAt(f, 3) + 3);  // into the text index
  CloseHelp(help);
  ClearMemoryFiles();
  ASSERT_EQ(Open(index), 0);
  EXPECT_FALSE(LoadTopic(help, 3));
  EXPECT_EQ(TopicName(help, 3).View(), "Gamma");
}

TEST_F(Load, MalformedSizes) {
  // TextLen 0 for a topic with text: refused (there is nothing to unpack, not even an end byte).
  writer::Bytes f = writer::BuildHelpFile(ThreeTopics());
  f[EntryAt(f, 1) + 4] = 0;
  f[EntryAt(f, 1) + 5] = 0;
  ASSERT_EQ(Open(f), 0);
  EXPECT_FALSE(LoadTopic(help, 1));
  EXPECT_TRUE(LoadTopic(help, 3));
  CloseHelp(help);
  ClearMemoryFiles();

  // MaxTopicSize 0: the file opens, but no topic fits.
  writer::HelpSource s = ThreeTopics();
  s.MaxTopicSize = 0;
  OpenSource(s);
  EXPECT_FALSE(LoadTopic(help, 1));
  EXPECT_FALSE(LoadTopic(help, 3));
  EXPECT_EQ(TopicName(help, 3).View(), "Gamma");
}

TEST_F(Load, NameReadsStayInsideTheEntry) {
  writer::HelpSource s = Source({TextTopic("abc", "x"), TextTopic("next", "y")});
  s.NameSize = 5;
  writer::Bytes f = writer::BuildHelpFile(s);
  f[HeaderSize] = 200;  // length byte of topic 1 beyond NameSize - 1
  ASSERT_EQ(Open(f), 0);
  EXPECT_EQ(TopicName(help, 1).View(), std::string("abc\0", 4));  // the 4 bytes after the length
  EXPECT_EQ(TopicName(help, 2).View(), "next");
  EXPECT_TRUE(TopicName(help, 3).Empty());
  CloseHelp(help);
  ClearMemoryFiles();

  f[10] = 0;  // NameSize 0: no names at all
  ASSERT_EQ(Open(f), 0);
  EXPECT_TRUE(TopicName(help, 1).Empty());
  EXPECT_TRUE(TopicName(help, 2).Empty());
}

TEST_F(Load, ReadHelpBlockReportsWhatItTook) {
  OpenSource(ThreeTopics());
  const uint32_t held = GetHeapStats().Blocks;
  uint8_t* block = nullptr;
  uint16_t taken = 0;
  const uint16_t names = uint16_t(3 * help->Header.NameSize);
  ASSERT_TRUE(ReadHelpBlock(help, NameTablePos(), names, block, taken));
  EXPECT_EQ(taken, names);
  EXPECT_EQ(PStr::FromStored(block + 2 * help->Header.NameSize, help->Header.NameSize).View(), "Gamma");
  FreeBlock(block, taken);

  EXPECT_FALSE(ReadHelpBlock(help, 0x10000, 16, block, taken));  // beyond the end: nothing comes
  EXPECT_EQ(taken, 16);
  EXPECT_EQ(GetHeapStats().Blocks, held + 1);
  FreeBlock(block, taken);

  FailAllocAt(1);
  EXPECT_FALSE(ReadHelpBlock(help, NameTablePos(), names, block, taken));
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(GetHeapStats().Blocks, held);

  EXPECT_TRUE(ReadHelpBlock(help, NameTablePos(), 0, block, taken));  // an empty read takes nothing
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(GetHeapStats().Blocks, held);

  // The index order table, sorted by name.
  ASSERT_TRUE(ReadHelpBlock(help, IndexOrderPos(help->Header), 6, block, taken));
  const uint8_t order[6] = {1, 0, 2, 0, 3, 0};
  EXPECT_EQ(0, std::memcmp(block, order, 6));
  FreeBlock(block, taken);
}

}  // namespace
}  // namespace vel::test
