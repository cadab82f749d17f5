// OpenHelp's result codes and what each leaves behind, the fields of an open HelpFile, the topic
// list's column count, PlaceHelpWindow and CloseHelp.
#include <cstring>

#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

using Opening = HelpTest;

writer::Bytes SmallFile() {
  return writer::BuildHelpFile(Source({TextTopic("Alpha", "first"), TextTopic("Beta", "second")}));
}

TEST_F(Opening, ResultCodesLeaveNothingHeld) {
  writer::Bytes good = SmallFile();
  writer::Bytes header(good.begin(), good.begin() + HeaderSize);
  writer::Bytes cut(good.begin(), good.begin() + HeaderSize - 1);
  writer::Bytes magic = good;
  magic[3] = '3';  // "TPH3"
  struct {
    const char* what;
    writer::Bytes bytes;
    bool present;
    uint16_t openError;
    uint16_t readError;
    uint32_t failAlloc;
    uint16_t code;
  } cases[] = {
      {"missing", good, false, 0, 0, 0, HelpNotFound},
      // Opening is part of finding: a file the system refuses to open is passed over like a
      // missing one, and nothing is taken for it.
      {"open refused", good, true, AccessDenied, 0, 0, HelpNotFound},
      {"open refused, too many open", good, true, TooManyOpenFiles, 0, 0, HelpNotFound},
      {"27 bytes", cut, true, 0, 0, 0, HelpShortHeader},
      {"28 bytes, right magic", header, true, 0, 0, 0, 0},
      {"wrong magic", magic, true, 0, 0, 0, HelpBadMagic},
      {"no heap for the record", good, true, 0, 0, 1, HelpNoHeap},
      {"no heap for TextBuf", good, true, 0, 0, 2, HelpNoHeap},
      {"header read refused", good, true, 0, AccessDenied, 0, AccessDenied},
      {"header read error", good, true, 0, GeneralFailure, 0, GeneralFailure},
  };
  for (auto& c : cases) {
    ClearMemoryFiles();
    UseMemoryFiles(true);
    if (c.present) AddMemoryFile("VEL.HLP", c.bytes.data(), c.bytes.size(), c.openError, c.readError);
    uint32_t before = GetHeapStats().Blocks;
    FailAllocAt(c.failAlloc);
    HelpFile stale;
    HelpFile* h = &stale;  // emptied whatever the result
    EXPECT_EQ(OpenHelp(PStr("VEL.HLP"), 1, 1, 10, 3, Colors, h), c.code) << c.what;
    FailAllocAt(0);
    if (c.code == 0) {
      EXPECT_TRUE(HelpOk(h)) << c.what;
      EXPECT_EQ(GetHeapStats().Blocks, before + 2) << c.what;
      CloseHelp(h);
    }
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_EQ(GetHeapStats().Blocks, before) << c.what;
    EXPECT_EQ(OpenFileCount(), 0) << c.what;
  }
}

TEST_F(Opening, FillsTheRecordAndCloseGivesEverythingBack) {
  BoxChars = BoxSet{{'+', '+', '+', '+', '-', '|'}};
  writer::Bytes bytes = SmallFile();
  ASSERT_EQ(Open(bytes), 0);
  ASSERT_TRUE(HelpOk(help));
  EXPECT_EQ(0, std::memcmp(&help->Header, bytes.data(), HeaderSize));
  EXPECT_EQ(help->WinLeft, 5);
  EXPECT_EQ(help->WinTop, 2);
  EXPECT_EQ(help->WinRows, 11);
  EXPECT_EQ(0, std::memcmp(help->Colors, Colors, 8));
  EXPECT_EQ(help->BoxChars, BoxChars);
  EXPECT_TRUE(help->Framed);
  EXPECT_TRUE(help->ShowMarks);
  EXPECT_EQ(help->HistHead, help->HistTail);
  EXPECT_FALSE(help->InMemory);
  EXPECT_TRUE(help->File.IsOpen());
  HeapStats held = GetHeapStats();
  EXPECT_EQ(held.Bytes, sizeof(HelpFile) + help->Header.MaxTopicSize);

  PlaceHelpWindow(help, 7, 14, 23);
  EXPECT_EQ(help->WinLeft, 7);
  EXPECT_EQ(help->WinTop, 14);
  EXPECT_EQ(help->WinRows, 10);

  CloseHelp(help);
  EXPECT_EQ(help, nullptr);
  EXPECT_EQ(GetHeapStats().Blocks, held.Blocks - 2);
  EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
  EXPECT_EQ(OpenFileCount(), 0);
  CloseHelp(help);  // an empty reference: nothing happens
  EXPECT_EQ(GetHeapStats().Blocks, held.Blocks - 2);
}

TEST_F(Opening, FrameAndMarkSettings) {
  struct {
    bool frame, marks, framed, shown;
  } cases[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, false}};
  for (auto& c : cases) {
    FrameHelpWindows = c.frame;
    ShowPageMarks = c.marks;
    ASSERT_EQ(Open(SmallFile()), 0);
    EXPECT_EQ(help->Framed, c.framed);
    EXPECT_EQ(help->ShowMarks, c.shown);
    CloseHelp(help);
  }
}

TEST_F(Opening, InvalidRecordIsLeftAlone) {
  HelpFile stale;  // no magic: not an open help file
  stale.WinTop = 3;
  PlaceHelpWindow(&stale, 1, 9, 20);
  EXPECT_EQ(stale.WinTop, 3);
  HelpFile* ref = &stale;
  CloseHelp(ref);
  EXPECT_EQ(ref, &stale);
  EXPECT_FALSE(HelpOk(nullptr));
}

TEST_F(Opening, IndexColumns) {
  struct {
    uint8_t winWidth, nameSize, limit, cols;
  } cases[] = {
      {60, 20, 3, 2},                    // 56 div 19
      {60, 5, 3, 3},                     // 14 columns fit, the limit wins
      {60, 5, 0, 0},                     // a limit of 0 offers no list
      {22, 20, 3, 0},                    // 18 is less than 19
      {255, 2, 255, 251}, {3, 2, 3, 0},  // guard: WinWidth below 4
      {60, 1, 3, 0},                     // guard: NameSize 1 would divide by zero
      {60, 0, 3, 0},                     // guard: NameSize 0
  };
  for (auto& c : cases) {
    writer::HelpSource s;
    s.WinWidth = c.winWidth;
    s.NameSize = c.nameSize;
    writer::Bytes bytes = writer::BuildHelpFile(s);
    bytes[10] = c.nameSize;  // to the writer NameSize 0 means "choose"
    ASSERT_EQ(Open(bytes, c.limit), 0);
    EXPECT_EQ(help->IndexCols, c.cols) << int(c.winWidth) << " " << int(c.nameSize) << " " << int(c.limit);
    CloseHelp(help);
  }
}

TEST_F(Opening, IndexCountIsClampedToTopicCount) {
  writer::HelpSource s = Source({TextTopic("One", "1"), TextTopic("Two", "2")});
  s.IndexCount = 40;
  OpenSource(s);
  EXPECT_EQ(help->Header.TopicCount, 2);
  EXPECT_EQ(help->Header.IndexCount, 2);
}

}  // namespace
}  // namespace vel::test
