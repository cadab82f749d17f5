// The program's main sequence on the in-memory PC screen: start-up messages, help for the word
// under the cursor with its placement, and the topic index loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "keys/keys.h"
#include "pick/pick.h"
#include "tests/support/support.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {
namespace {

using namespace vel::test;

// Three topics with text, one without (topic 4), listed in name order: Alpha, Beta, Empty, Gamma.
writer::Bytes SampleFile() {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {
      {"Gamma", "Gamma text\rsee " + writer::Xref(2, "Beta"), true},
      {"Beta", "Beta text\r", true},
      {"Alpha", "Alpha text\r", true},
      {"Empty", "", false},
  };
  return writer::BuildHelpFile(src);
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    ResetKeyTables();
  }
  void TearDown() override {
    EXPECT_EQ(GetHeapStats().Blocks, 0u);
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
    EXPECT_EQ(OpenFileCount(), 0);
    EXPECT_EQ(TopWindow, nullptr);
  }
  // A screen with `word` at (row, col) and the cursor on its first letter.
  void WordAt(const std::string& word, uint8_t row, uint8_t col) {
    PutText(word, row, col, 0x07);
    MoveCursor(col, row);
  }
};

TEST_F(Shell, OpenFailuresWriteOneMessageAtTheCursor) {
  std::vector<uint8_t> shortFile(27, 'x');
  std::vector<uint8_t> badMagic = SampleFile();
  badMagic[3] = '3';
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no help file at all
    uint16_t readError;
    uint32_t failAlloc;
    const char* message;
  } cases[] = {
      {"missing", {}, 0, 0, "Help file VEL.HLP not found."},
      {"27 bytes", shortFile, 0, 0, "Unexpected end of file reading VEL.HLP."},
      {"wrong magic", badMagic, 0, 0, "VEL.HLP not a valid help file."},
      {"no heap for the record", SampleFile(), 0, 1, "Insufficient heap space available for help system."},
      {"no heap for the text", SampleFile(), 0, 2, "Insufficient heap space available for help system."},
      {"read error", SampleFile(), AccessDenied, 0, "Help System initialization error."},
  };
  for (const auto& c : cases) {
    ResetPlatform();
    UseMemoryFiles(true);
    if (!c.file.empty()) AddMemoryFile("VEL.HLP", c.file.data(), c.file.size(), 0, c.readError);
    MoveCursor(1, 5);
    std::vector<uint8_t> before = SnapshotScreen();
    if (c.failAlloc) FailAllocAt(c.failAlloc);
    ScriptKeys({});
    EXPECT_EQ(RunShell(), 1) << c.what;  // the message as it stands, and a status that tells
    std::string msg = c.message;
    EXPECT_EQ(ScreenText(5, 1, static_cast<uint8_t>(msg.size() + 1)), msg + " ") << c.what;
    EXPECT_EQ(CursorRow(), 6) << c.what;
    EXPECT_EQ(CursorCol(), 1) << c.what;
    EXPECT_EQ(KeysRead(), 0u) << c.what;  // no window, no key read
    // Nothing but the message row changed.
    std::vector<uint8_t> after = SnapshotScreen();
    for (size_t i = 0; i < before.size(); ++i) {
      if (i / 160 == 4) continue;
      ASSERT_EQ(before[i], after[i]) << c.what << " cell " << i / 2;
    }
    FailAllocAt(0);
  }
}

// The mouse driver is reset at start and at the end, on every path: a pointer shown before the
// run is hidden while the help window is up and after the run.
TEST_F(Shell, MouseDriverIsResetAtStartAndEnd) {
  for (bool helpFile : {false, true}) {
    ResetPlatform();
    if (helpFile) {
      AddHelpFile("VEL.HLP", SampleFile());
      WordAt("alpha", 3, 1);
    }
    SetMousePresent(true);
    ShowPointer();
    static bool shownAtKey;
    shownAtKey = false;
    SetKeySource([]() -> uint16_t {
      shownAtKey = shownAtKey || PointerShown();
      return KeyEsc;
    });
    EXPECT_EQ(RunShell(), 0);
    EXPECT_FALSE(shownAtKey) << "help file " << helpFile;
    EXPECT_FALSE(PointerShown()) << "help file " << helpFile;
    EXPECT_TRUE(MousePresent());
  }
}

TEST_F(Shell, WordFoundShowsItsTopicAndLeavesTheScreenAsItWas) {
  AddHelpFile("VEL.HLP", SampleFile());
  FillScreen({"", "", "", "int x = beta(1);"});
  MoveCursor(10, 4);  // on the e of beta
  std::vector<uint8_t> before = SnapshotScreen();
  CursorState cursorBefore;
  SaveCursor(cursorBefore);

  bool seen = false;
  // The window is drawn when the first key is read: look at it then.
  static bool* seenPtr;
  seenPtr = &seen;
  SetKeySource([]() -> uint16_t {
    if (!*seenPtr) {
      *seenPtr = true;
      // Below the cursor: rows 5 to 22, columns 10 to 49, titled with the topic name.
      EXPECT_EQ(CellChar(5, 10), 0xD5);
      EXPECT_EQ(CellChar(22, 10), 0xD4);
      EXPECT_EQ(CellChar(5, 49), 0xB8);
      EXPECT_NE(ScreenText(5, 10, 40).find(" Beta "), std::string::npos);
      EXPECT_EQ(ScreenText(6, 12, 9), "Beta text");
      EXPECT_EQ(CellAttr(6, 12), 0x1E);
      EXPECT_EQ(CellAttr(5, 10), 0x7E);
    }
    return KeyEsc;
  });
  EXPECT_EQ(RunShell(), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(SnapshotScreen(), before);
  EXPECT_EQ(CursorCol(), cursorBefore.Col);
  EXPECT_EQ(CursorRow(), cursorBefore.Row);
  EXPECT_EQ(CursorTopLine(), cursorBefore.Top);
  EXPECT_EQ(CursorBottomLine(), cursorBefore.Bottom);
  EXPECT_TRUE(ConsoleTranscript().empty());
}

TEST_F(Shell, PlacesTheWindowAwayFromTheCursorRow) {
  struct Case {
    uint8_t row;
    uint8_t top, bottom;
  } cases[] = {{1, 2, 22}, {10, 11, 22}, {11, 3, 10}, {25, 3, 24}};
  for (const auto& c : cases) {
    ResetPlatform();
    AddHelpFile("VEL.HLP", SampleFile());
    WordAt("alpha", c.row, 30);
    static uint8_t top, bottom;
    top = bottom = 0;
    SetKeySource([]() -> uint16_t {
      for (uint8_t r = 1; r <= 25; ++r) {
        if (CellChar(r, 10) == 0xD5) top = r;
        if (CellChar(r, 10) == 0xD4) bottom = r;
      }
      return KeyEsc;
    });
    RunShell();
    EXPECT_EQ(top, c.top) << "cursor row " << int(c.row);
    EXPECT_EQ(bottom, c.bottom) << "cursor row " << int(c.row);
  }
}

TEST_F(Shell, ContainingNameFoundWhenNoNameEqualsTheWord) {
  AddHelpFile("VEL.HLP", SampleFile());
  WordAt("amm", 3, 1);  // inside "Gamma"
  static std::string title;
  title.clear();
  SetKeySource([]() -> uint16_t {
    title = ScreenText(4, 10, 40);
    return KeyEsc;
  });
  RunShell();
  EXPECT_NE(title.find(" Gamma "), std::string::npos) << title;
}

TEST_F(Shell, TopicWithoutTextGivesTheMessageThenTheIndex) {
  AddHelpFile("VEL.HLP", SampleFile());
  WordAt("empty", 12, 1);
  static std::string index;
  index.clear();
  SetKeySource([]() -> uint16_t {
    index = ScreenText(3, 58, 7);
    return KeyEsc;
  });
  EXPECT_EQ(RunShell(), 1);
  EXPECT_EQ(ConsoleTranscript(), "Unable to display help for topic 4\r\n");
  EXPECT_EQ(ScreenText(12, 1, 34), "Unable to display help for topic 4");
  EXPECT_EQ(index, " Alpha ");  // the first item, selected
}

TEST_F(Shell, NoTopicForTheWordWalksTheIndex) {
  AddHelpFile("VEL.HLP", SampleFile());
  FillScreen({"", "12345 nothing here"});
  MoveCursor(3, 2);  // on a digit: no word
  std::vector<uint8_t> before = SnapshotScreen();
  // Index (Alpha, Beta, Empty, Gamma): choose Gamma, follow its reference to Beta, leave;
  // the index comes back on its first item: choose Alpha, leave; leave the index.
  static std::vector<std::string> seen;
  seen.clear();
  static const uint16_t keys[] = {KeyDown, KeyDown,  KeyDown, KeyEnter, KeyEnter,
                                  KeyEsc,  KeyEnter, KeyEsc,  KeyEsc};
  static size_t next;
  next = 0;
  SetKeySource([]() -> uint16_t {
    seen.push_back(ScreenText(2, 1, 80));
    return next < std::size(keys) ? keys[next++] : uint16_t{KeyEsc};
  });
  EXPECT_EQ(RunShell(), 0);
  EXPECT_EQ(next, std::size(keys));
  ASSERT_GE(seen.size(), 9u);
  // The index window: columns 57 to 57 + NameSize + 2, title " Topics ".
  EXPECT_NE(seen[0].find(" Topics"), std::string::npos) << seen[0];  // cut to the inside width
  // Gamma shown in the help window at rows 2..22 (placement given at open).
  EXPECT_NE(seen[4].find(" Gamma "), std::string::npos) << seen[4];
  EXPECT_NE(seen[5].find(" Beta "), std::string::npos) << seen[5];
  EXPECT_NE(seen[7].find(" Alpha "), std::string::npos) << seen[7];
  EXPECT_EQ(SnapshotScreen(), before);
}

// A topic chosen in the index that cannot be shown is said, the index comes back, and the run
// ends with status 1 even when a later choice shows.
TEST_F(Shell, ATopicOfTheIndexThatCannotBeShownEndsWithStatus1) {
  AddHelpFile("VEL.HLP", SampleFile());
  MoveCursor(1, 1);  // no word
  ScriptKeys({KeyDown, KeyDown, KeyEnter, KeyUp, KeyEnter, KeyEsc, KeyEsc});  // Empty, then Beta
  EXPECT_EQ(RunShell(), 1);
  EXPECT_EQ(ConsoleTranscript(), "Unable to display help for topic 4\r\n");
  EXPECT_EQ(KeysRead(), 7u);
  ResetPlatform();
  AddHelpFile("VEL.HLP", SampleFile());
  MoveCursor(1, 1);
  ScriptKeys({KeyDown, KeyEnter, KeyEsc, KeyEsc});  // Beta alone
  EXPECT_EQ(RunShell(), 0);
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

using namespace vel::test;

// The topic whose title the help window shows (between the frame's blanks), "" when none is up.
std::string ShownTitle() {
  for (uint8_t r = 1; r <= ScreenRows(); ++r) {
    const std::string line = ScreenLine(r);
    const size_t corner = line.find('\xD5');
    if (corner == std::string::npos) continue;
    const size_t from = line.find(' ', corner), to = line.find(' ', from + 1);
    return from == std::string::npos || to == std::string::npos ? "" : line.substr(from + 1, to - from - 1);
  }
  return "";
}

TEST_F(Shell, AWordFromTheCallerIsTakenWholeInsteadOfTheScreensWord) {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {{"size", "Size.\r", true}, {"size_t", "The type.\r", true}, {"Alpha", "Alpha.\r", true}};
  struct Case {
    std::string word;
    const char* title;  // "Topics" for the topic index
  } cases[] = {
      {"size_t", "size_t"},  // the underscore would end a word on the screen
      {"SIZE", "size"},      // an equal name, case aside, before one that contains it
      {"lph", "Alpha"},      // else the first name that contains it
      {"sizes", "Topics"},   // nothing: the topic index
      {"", "Topics"},
  };
  for (const auto& c : cases) {
    ResetPlatform();
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    WordAt("alpha", 12, 20);  // the screen's word is another
    static std::string title;
    static uint8_t corner;
    title.clear();
    SetKeySource([]() -> uint16_t {
      title = ShownTitle();
      corner = CellChar(3, 10);
      return KeyEsc;
    });
    const PStr word(c.word);
    EXPECT_EQ(RunShell(&word), 0);
    EXPECT_EQ(title, c.title) << c.word;
    // Placed by the cursor row, as for the screen's word: above row 12.
    if (title != "Topics") {
      EXPECT_EQ(corner, 0xD5) << c.word;
    }
  }
}

// Where a window stands on the screen: its frame corners and whether its shadow is painted.
struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool shadow = false;
  bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << f.left << "," << f.top << " to " << f.right << "," << f.bottom << (f.shadow ? " shadow" : "");
}

// The window framed with the top-left corner `corner`, on a screen filled with 70h cells.
Frame FindFrame(uint8_t corner) {
  Frame f;
  for (uint8_t r = 1; r <= ScreenRows() && f.top == 0; ++r)
    for (uint8_t c = 1; c <= ScreenCols(); ++c)
      if (CellChar(r, c) == corner) {
        f.left = c;
        f.top = r;
        break;
      }
  if (f.top == 0) return f;
  const auto top = static_cast<uint8_t>(f.top), left = static_cast<uint8_t>(f.left);
  for (uint8_t c = left; c <= ScreenCols() && f.right == 0; ++c)
    if (CellChar(top, c) == 0xB8) f.right = c;
  for (uint8_t r = top; r <= ScreenRows() && f.bottom == 0; ++r)
    if (CellChar(r, left) == 0xD4) f.bottom = r;
  f.shadow = CellAttr(static_cast<uint8_t>(f.top + 1), static_cast<uint8_t>(f.right + 1)) == 0x07;
  return f;
}

// Runs the shell; the frame of the help window when the first key is asked for, which is Esc.
// The run ends with 0 when the window came up, else (its size said) with 1.
Frame HelpFrameAtFirstKey() {
  static Frame seen;
  seen = Frame{};
  SetKeySource([]() -> uint16_t {
    seen = FindFrame(0xD5);
    return KeyEsc;
  });
  const int status = RunShell();
  EXPECT_EQ(status, seen == Frame{} ? 1 : 0);
  return seen;
}

void FillWith70() {
  for (uint8_t r = 1; r <= ScreenRows(); ++r) PutText(std::string(ScreenCols(), '.'), r, 1, 0x70);
}

// The help window moves in from the right and bottom edges only as far as a smaller screen needs;
// on 80x25 and larger it keeps the fixed place.
TEST_F(Shell, TheHelpWindowMovesOnlyAsFarAsASmallScreenNeeds) {
  writer::HelpSource src;
  src.WinWidth = 64;  // columns 10 to 73, the shadow to 75 on the PC screen
  src.Topics = {{"alpha", "Alpha text\r", true}};
  struct Case {
    uint8_t cols, rows, cursorRow;
    Frame help;
  } cases[] = {
      {80, 25, 5, {10, 6, 73, 22, true}},
      {132, 50, 30, {10, 3, 73, 29, true}},
      {80, 24, 5, {10, 6, 73, 22, true}},
      {70, 25, 5, {5, 6, 68, 22, true}},  // five columns left, the shadow on 69 and 70
      {66, 25, 5, {1, 6, 64, 22, true}},
      {65, 25, 5, {1, 6, 64, 22, false}},  // at the left edge; no room for the shadow
      {64, 25, 5, {1, 6, 64, 22, false}},
      {80, 20, 5, {10, 6, 73, 19, true}},   // up from the bottom, the shadow on the last row
      {80, 20, 15, {10, 3, 73, 14, true}},  // above the cursor: as on the PC screen
      {80, 12, 8, {10, 3, 73, 7, true}},    // below would leave 3 rows: above instead
      {80, 12, 3, {10, 4, 73, 11, true}},
  };
  for (const auto& c : cases) {
    ResetPlatform(c.cols, c.rows);
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    FillWith70();
    WordAt("alpha", c.cursorRow, 1);
    const Frame seen = HelpFrameAtFirstKey();
    EXPECT_EQ(seen, c.help) << int(c.cols) << "x" << int(c.rows) << " cursor row " << int(c.cursorRow);
    EXPECT_EQ(ConsoleTranscript(), "");
  }
}

// Off the PC's screen a window of any width the screen holds moves left just as far as it must,
// a window wider than the PC screen shows at column 10 too; one wider than the screen is said.
TEST_F(Shell, AnyWindowTheScreenHoldsMovesLeftOnlyAsFarAsItMust) {
  struct Case {
    uint8_t cols, rows, width;
    int left;  // 0: the size line instead
    bool shadow;
  } cases[] = {
      {60, 25, 60, 1, false}, {60, 25, 70, 0, false},  {78, 25, 60, 10, true},  {78, 25, 70, 9, false},
      {78, 25, 71, 8, false}, {78, 25, 72, 7, false},  {78, 25, 76, 3, false},  {78, 25, 78, 1, false},
      {78, 25, 79, 0, false}, {79, 25, 60, 10, true},  {79, 25, 70, 10, false}, {79, 25, 71, 9, false},
      {79, 25, 72, 8, false}, {79, 25, 76, 4, false},  {79, 25, 78, 2, false},  {79, 25, 79, 1, false},
      {79, 25, 80, 0, false}, {80, 24, 71, 10, false}, {80, 24, 72, 9, false},  {80, 24, 80, 1, false},
      {80, 24, 81, 0, false},
  };
  for (const Case& c : cases) {
    writer::HelpSource src;
    src.WinWidth = c.width;
    src.Topics = {{"alpha", "Alpha text\r", true}};
    ResetPlatform(c.cols, c.rows);
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    FillWith70();
    WordAt("alpha", 5, 1);
    const Frame seen = HelpFrameAtFirstKey();
    const std::string what =
        std::to_string(c.cols) + "x" + std::to_string(c.rows) + " width " + std::to_string(c.width);
    if (c.left == 0) {
      EXPECT_EQ(ConsoleTranscript(), "Help window needs " + std::to_string(c.width) +
                                         " columns; the screen has " + std::to_string(c.cols) + ".\r\n")
          << what;
      EXPECT_EQ(seen, Frame{}) << what;  // no window came up
      continue;
    }
    EXPECT_EQ(ConsoleTranscript(), "") << what;
    EXPECT_EQ(seen, (Frame{c.left, 6, c.left + c.width - 1, 22, c.shadow})) << what;
  }
}

// On 80x25 and larger every cursor row gets the fixed place: below from the next row down to
// row 22 for rows up to 10, above from row 3 to the row before the cursor further down, at
// column 10, whatever the width of a window that fits the PC screen there.
TEST_F(Shell, OnThePcScreenAndLargerEveryCursorRowGetsTheFixedPlace) {
  struct Size {
    uint8_t cols, rows;
  } sizes[] = {{80, 25}, {132, 50}, {254, 254}};  // the helpers above count in 8 bits
  for (const uint8_t width : {uint8_t{20}, uint8_t{64}, uint8_t{71}}) {
    writer::HelpSource src;
    src.WinWidth = width;
    src.Topics = {{"alpha", "Alpha text\r", true}};
    const std::vector<uint8_t> file = writer::BuildHelpFile(src);
    for (const Size& size : sizes) {
      for (unsigned row = 1; row <= size.rows; ++row) {
        ResetPlatform(size.cols, size.rows);
        AddHelpFile("VEL.HLP", file);
        FillWith70();
        WordAt("alpha", static_cast<uint8_t>(row), 1);
        const Frame seen = HelpFrameAtFirstKey();
        const int r = static_cast<int>(row), right = 10 + width - 1;
        const bool shadow = right + 2 <= size.cols;
        const Frame want = r <= 10 ? Frame{10, r + 1, right, 22, shadow} : Frame{10, 3, right, r - 1, shadow};
        ASSERT_EQ(seen, want) << int(size.cols) << "x" << int(size.rows) << " width " << int(width)
                              << " cursor row " << row;
      }
    }
  }
}

TEST_F(Shell, TheTopicIndexAndTheHelpWindowFromItMoveInOnANarrowScreen) {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.NameSize = 16;  // the index spans columns 57 to 75, its shadow to 77
  src.Topics = {{"alpha", "Alpha text\r", true}, {"beta", "Beta text\r", true}};
  struct Case {
    uint8_t cols, rows;
    Frame index, help;
  } cases[] = {
      {80, 25, {57, 2, 75, 5, true}, {10, 2, 49, 22, true}},
      {60, 25, {40, 2, 58, 5, true}, {10, 2, 49, 22, true}},
      {45, 20, {25, 2, 43, 5, true}, {4, 2, 43, 19, true}},
  };
  for (const auto& c : cases) {
    ResetPlatform(c.cols, c.rows);
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    FillWith70();
    MoveCursor(1, 1);  // no word: the index, then alpha from it
    static Frame index, help;
    static int keys;
    index = help = Frame{};
    keys = 0;
    SetKeySource([]() -> uint16_t {
      ++keys;
      if (keys == 1) index = FindFrame(0xD5);
      if (keys == 2) help = FindFrame(0xD5);
      return keys == 1 ? KeyEnter : KeyEsc;
    });
    EXPECT_EQ(RunShell(), 0);
    EXPECT_EQ(index, c.index) << int(c.cols) << "x" << int(c.rows);
    EXPECT_EQ(help, c.help) << int(c.cols) << "x" << int(c.rows);
  }
}

TEST_F(Shell, AHelpWindowWiderThanTheScreenIsSaidInOneLine) {
  writer::HelpSource src;
  src.WinWidth = 64;
  src.Topics = {{"alpha", "Alpha text\r", true}};
  for (const bool word : {true, false}) {
    ResetPlatform(63, 25);
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    if (word) WordAt("alpha", 5, 1);
    ScriptKeys({});
    EXPECT_EQ(RunShell(), 1);
    EXPECT_EQ(ConsoleTranscript(), "Help window needs 64 columns; the screen has 63.\r\n");
    EXPECT_EQ(KeysRead(), 0u);  // neither the help window nor the index came up
  }
}

// On a screen of 80x25 or more a window that runs off it is reported for the topic, and the
// topic index follows, as for any topic that cannot be shown.
TEST_F(Shell, OnThePcScreenAWindowTooWideIsATopicThatCannotBeShown) {
  struct Case {
    uint8_t cols, width;
  } cases[] = {{80, 72}, {80, 90}, {98, 90}};  // 72 from column 10 ends on column 81
  for (const Case& c : cases) {
    writer::HelpSource src;
    src.WinWidth = c.width;
    src.Topics = {{"alpha", "Alpha text\r", true}};
    ResetPlatform(c.cols, 25);
    AddHelpFile("VEL.HLP", writer::BuildHelpFile(src));
    WordAt("alpha", 5, 1);
    ScriptKeys({KeyEsc});
    EXPECT_EQ(RunShell(), 1);
    EXPECT_EQ(ConsoleTranscript(), "Unable to display help for topic 1\r\n")
        << int(c.cols) << " " << int(c.width);
    EXPECT_EQ(KeysRead(), 1u) << int(c.cols);  // the topic index came up and took the Esc
  }
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

using namespace vel::test;

// On every screen from 1x1 to 90x30, with the word on the first, a middle or the last row, or no
// word at all: the help window (or the topic index) comes up and the screen comes back, or the
// one size line is said.
TEST_F(Shell, EveryScreenSizeShowsTheWindowOrSaysWhyNot) {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {{"alpha", "Alpha text\r", true}};
  const writer::Bytes file = writer::BuildHelpFile(src);
  for (uint8_t cols = 1; cols <= 90; ++cols)
    for (uint8_t rows = 1; rows <= 30; ++rows)
      for (const uint8_t row : {uint8_t{0}, uint8_t{1}, static_cast<uint8_t>((rows + 1) / 2), rows}) {
        ResetPlatform(cols, rows);
        AddHelpFile("VEL.HLP", file);
        if (row != 0) WordAt("alpha", row, 1);  // row 0: no word, so the topic index
        const std::vector<uint8_t> before = SnapshotScreen();
        static bool shown;
        shown = false;
        SetKeySource([]() -> uint16_t {
          for (uint8_t r = 1; r <= ScreenRows(); ++r)
            shown = shown || ScreenLine(r).find("Alpha text") != std::string::npos ||
                    ScreenLine(r).find(" alpha") != std::string::npos;
          return KeyEsc;
        });
        const int status = RunShell();
        const std::string what =
            std::to_string(cols) + "x" + std::to_string(rows) + " row " + std::to_string(row);
        EXPECT_EQ(status, cols < 40 || rows < 3 ? 1 : 0) << what;
        if (cols < 40 || rows < 3) {
          EXPECT_NE(ConsoleTranscript().find("Help window needs"), std::string::npos) << what;
          continue;
        }
        EXPECT_EQ(ConsoleTranscript(), "") << what;
        EXPECT_TRUE(shown) << what;
        EXPECT_EQ(SnapshotScreen(), before) << what;
      }
}

}  // namespace
}  // namespace vel
