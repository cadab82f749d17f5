// The library index: what the writer puts in comes back through the reader (keys in binary-search
// order, the file table, stubs), and a damaged index is refused or yields nothing, never a read
// outside the file.
#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

LibraryIndexSource SmallIndex() {
  LibraryIndexSource s;
  s.Files = {{"man2.hlp", 1000, 111}, {"man3.hlp", 2000, 222}};
  s.Keys = {
      {NameKey, 1, 7, 40, "printf", "", "3", "formatted output conversion"},
      {NameKey, 0, 3, 60, "write", "", "2", "write to a file descriptor"},
      {NameKey, 1, 2, 40, "error", "", "3", "glibc error reporting functions"},
      {NameKey, 1, 9, 70, "Error", "", "3pm", "Perl's error module"},
      {NameKey, 0, 1, 60, "_exit", "", "2", ""},
      {SuffixKey, 1, 4, 40, "std::vector::push_back", "push_back", "", ""},
  };
  s.Stubs = {{1, 12, 0, 3}, {0, 5, 1, 7}};
  return s;
}

// Adds an index built from the source as /lib/vel.idx; returns its bytes.
std::vector<uint8_t> AddIndex(const LibraryIndexSource& s) {
  std::string error;
  std::vector<uint8_t> bytes = BuildLibraryIndex(s, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  AddHelpFile("/lib/vel.idx", bytes);
  return bytes;
}

using Index = HelpTest;

TEST_F(Index, KeysComeBackSortedWithTheirRecords) {
  AddIndex(SmallIndex());
  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex("/lib/vel.idx", index));
  EXPECT_EQ(index.FileCount, 2);
  ASSERT_EQ(index.KeyCount, 6u);

  // Upper-cased keys in byte order; equal keys by kind, then rank.
  const char* keys[] = {"ERROR", "ERROR", "PRINTF", "PUSH_BACK", "WRITE", "_EXIT"};
  for (uint32_t i = 0; i < 6; ++i) {
    IndexEntry e;
    ASSERT_TRUE(ReadIndexEntry(index, i, e));
    EXPECT_EQ(e.Key.View(), keys[i]) << i;
  }
  IndexEntry e;
  ASSERT_TRUE(ReadIndexEntry(index, 1, e));
  EXPECT_EQ(e.Name.View(), "Error");
  EXPECT_EQ(e.Section.View(), "3pm");
  EXPECT_EQ(e.Rank, 70);
  ASSERT_TRUE(ReadIndexEntry(index, 3, e));
  EXPECT_EQ(e.Kind, SuffixKey);
  EXPECT_EQ(e.Name.View(), "std::vector::push_back");
  ASSERT_TRUE(ReadIndexEntry(index, 2, e));
  EXPECT_EQ(e.File, 1);
  EXPECT_EQ(e.Topic, 7);
  EXPECT_EQ(e.Description.View(), "formatted output conversion");
  EXPECT_FALSE(ReadIndexEntry(index, 6, e));

  struct {
    const char* key;
    uint32_t first;
  } finds[] = {{"ERROR", 0}, {"A", 0}, {"PRINTF", 2}, {"PRINT", 2}, {"WRITE", 4}, {"WRITES", 5}, {"~", 6}};
  for (const auto& f : finds) EXPECT_EQ(FirstKeyAtLeast(index, PStr(f.key)), f.first) << f.key;

  uint32_t pos = index.FilesPos;
  PStr name;
  FileInfo info;
  ASSERT_TRUE(ReadIndexedFile(index, pos, name, info));
  EXPECT_EQ(name.View(), "man2.hlp");
  EXPECT_EQ(info.Size, 1000u);
  EXPECT_EQ(info.MTime, 111u);
  ASSERT_TRUE(ReadIndexedFile(index, pos, name, info));
  EXPECT_EQ(name.View(), "man3.hlp");
  EXPECT_EQ(info.MTime, 222u);

  uint16_t file = 0, topic = 0;
  ASSERT_TRUE(FindStub(index, 0, 5, file, topic));
  EXPECT_EQ(file, 1);
  EXPECT_EQ(topic, 7);
  ASSERT_TRUE(FindStub(index, 1, 12, file, topic));
  EXPECT_EQ(topic, 3);
  EXPECT_FALSE(FindStub(index, 1, 7, file, topic));
  CloseLibraryIndex(index);
}

TEST(IndexWriter, RefusesWhatTheFormatCannotHold) {
  struct {
    const char* why;
    void (*spoil)(LibraryIndexSource&);
  } cases[] = {
      {"file number", [](LibraryIndexSource& s) { s.Keys[0].File = 2; }},
      {"topic 0", [](LibraryIndexSource& s) { s.Keys[0].Topic = 0; }},
      {"long name", [](LibraryIndexSource& s) { s.Keys[0].Name = std::string(256, 'a'); }},
      {"long description", [](LibraryIndexSource& s) { s.Keys[0].Description = std::string(256, 'a'); }},
      {"two stubs", [](LibraryIndexSource& s) { s.Stubs.push_back({1, 12, 0, 4}); }},
      {"stub file", [](LibraryIndexSource& s) { s.Stubs[0].TargetFile = 5; }},
      {"no file name", [](LibraryIndexSource& s) { s.Files[0].Name.clear(); }},
  };
  for (const auto& c : cases) {
    LibraryIndexSource s = SmallIndex();
    c.spoil(s);
    std::string error;
    EXPECT_TRUE(BuildLibraryIndex(s, &error).empty()) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  // The same source gives the same bytes whatever the order of its keys.
  LibraryIndexSource a = SmallIndex(), b = SmallIndex();
  std::reverse(b.Keys.begin(), b.Keys.end());
  std::reverse(b.Stubs.begin(), b.Stubs.end());
  EXPECT_EQ(BuildLibraryIndex(a), BuildLibraryIndex(b));
}

TEST_F(Index, DamagedIndexIsRefusedOrReadsNothing) {
  const std::vector<uint8_t> good = BuildLibraryIndex(SmallIndex());
  struct {
    const char* why;
    size_t at;      // byte to change; SIZE_MAX: cut the file to `value` bytes
    uint32_t value;
    bool opens;
  } cases[] = {
      {"magic", 0, 'X', false},
      {"cut short", SIZE_MAX, 40, false},
      {"header only", SIZE_MAX, IndexHeaderSize, false},
      {"key slots past the end", IndexSlotsAt + 3, 0x7F, false},
      {"key count past the end", IndexKeyCountAt + 2, 0x10, false},
      {"stub count past the end", IndexStubCountAt + 3, 0x01, false},
      {"file count past the end", IndexFileCountAt + 1, 0xFF, false},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.at == SIZE_MAX) {
      bytes.resize(c.value);
    } else {
      bytes[c.at] = static_cast<uint8_t>(c.value);
    }
    ClearMemoryFiles();
    AddHelpFile("/lib/vel.idx", bytes);
    LibraryIndex index;
    EXPECT_EQ(OpenLibraryIndex("/lib/vel.idx", index), c.opens) << c.why;
    CloseLibraryIndex(index);
  }

  // Key slots that point past the end or records whose strings run out: nothing is read.
  std::vector<uint8_t> bytes = good;
  const uint32_t slots = Load32(bytes.data() + IndexSlotsAt);
  Store32(static_cast<uint32_t>(bytes.size() - 3), bytes.data() + slots);  // record 0: too short
  const uint32_t rec1 = Load32(bytes.data() + slots + 4);
  bytes[rec1 + KeyRecordFixed] = 0xFF;  // record 1: a key longer than the file
  ClearMemoryFiles();
  AddHelpFile("/lib/vel.idx", bytes);
  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex("/lib/vel.idx", index));
  IndexEntry e;
  EXPECT_FALSE(ReadIndexEntry(index, 0, e));
  EXPECT_FALSE(ReadIndexEntry(index, 1, e));
  EXPECT_TRUE(ReadIndexEntry(index, 2, e));
  EXPECT_EQ(FirstKeyAtLeast(index, PStr("ERROR")), index.KeyCount);  // a probe failed: not found
  CloseLibraryIndex(index);

  // Every single-byte change and every cut of a small index opens or not, and reads stay inside
  // the file (the sanitizers' build catches any that does not). A changed byte past the header
  // still opens.
  int opened = 0;
  for (size_t at = 0; at <= good.size(); ++at) {
    for (int variant = 0; variant < 2; ++variant) {
      std::vector<uint8_t> b = good;
      if (variant == 0 && at < b.size()) b[at] ^= 0xA5;
      if (variant == 1) b.resize(at);
      ClearMemoryFiles();
      AddHelpFile("/lib/vel.idx", b);
      LibraryIndex ix;
      if (!OpenLibraryIndex("/lib/vel.idx", ix)) continue;
      ++opened;
      for (uint32_t i = 0; i < std::min<uint32_t>(ix.KeyCount, 50); ++i) (void)ReadIndexEntry(ix, i, e);
      (void)FirstKeyAtLeast(ix, PStr("PRINTF"));
      uint16_t f = 0, t = 0;
      (void)FindStub(ix, 1, 12, f, t);
      uint32_t pos = ix.FilesPos;
      PStr name;
      FileInfo info;
      for (int k = 0; k < ix.FileCount && ReadIndexedFile(ix, pos, name, info); ++k) {
      }
      CloseLibraryIndex(ix);
    }
  }
  EXPECT_GT(opened, static_cast<int>(good.size()) / 2);
}

}  // namespace
}  // namespace vel::test
