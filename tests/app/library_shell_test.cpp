// The shell over a library on the in-memory PC screen: the page of the identifier under the
// cursor, a cross-reference followed into another file and Alt-F1 back across files, and the
// topic index of the first file when nothing matches.
#include <gtest/gtest.h>

#include "app/app.h"
#include "tests/helpfile/fixture.h"
#include "tests/helpfile/library_fixture.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {
namespace {

using namespace vel::test;

// The screen at every key read.
std::vector<std::vector<uint8_t>> Shots;
KeyReader Script = nullptr;
uint16_t Photographing() {
  Shots.push_back(SnapshotScreen());
  return Script();
}
std::string ShotText(const std::vector<uint8_t>& shot, int row, int col, int count) {
  std::string s;
  for (int c = col; c < col + count; ++c) s += static_cast<char>(shot[((row - 1) * 80 + (c - 1)) * 2]);
  return s;
}

class LibraryShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    ResetKeyTables();
    Shots.clear();
    block_ = EnvBlockOf({"VELPATH=/lib"}, "/usr/bin/vel");
    UseEnv(block_);
    UseMemoryFiles(true);
  }
  void TearDown() override {
    EXPECT_EQ(GetHeapStats().Blocks, 0u);
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
    EXPECT_EQ(OpenFileCount(), 0);
    EXPECT_EQ(TopWindow, nullptr);
    EXPECT_EQ(HelpLinks, nullptr);
  }
  void Keys(std::initializer_list<uint16_t> keys) {
    ScriptKeys(keys);
    Script = KeySource();
    SetKeySource(Photographing);
  }
  std::string block_;
};

// printf(3) in man3.hlp refers to write(2) in man2.hlp through its stub topic 3; man2.hlp has a
// narrower window.
void PutCrossLibrary() {
  const std::string printf3 = "printf prints; see " + writer::Xref(2, "puts") + " and " + writer::Xref(3, "write(2)");
  PutDir("/lib",
         {{"man2.hlp", {{"write", "2", "write(2) in man2.hlp"}, {"exit", "2"}}, 50},
          {"man3.hlp", {{"printf", "3", printf3}, {"puts", "3"}, {"write", "2", "write(2) is in man2.hlp"}}}},
         Index::Written, "", {{1, 3, 0, 1}});
}

TEST_F(LibraryShell, FollowsAStubIntoAnotherFileAndComesBack) {
  PutCrossLibrary();
  PutText("x = printf(\"hi\");", 5, 1, 0x07);
  MoveCursor(7, 5);
  // Right to write(2), follow it, back with Alt-F1, and Alt-F1 again with nothing left.
  Keys({KeyRight, KeyEnter, KeyAltF1, KeyAltF1});
  const auto before = SnapshotScreen();
  EXPECT_EQ(RunShell(), 0);
  EXPECT_EQ(SnapshotScreen(), before);
  ASSERT_EQ(Shots.size(), 5u);
  // Below the cursor row: rows 6 to 22 from column 10, 60 columns wide in man3.hlp.
  EXPECT_NE(ShotText(Shots[0], 6, 10, 60).find(" printf "), std::string::npos);
  EXPECT_EQ(ShotText(Shots[0], 7, 12, 33), "printf prints; see puts and write");
  EXPECT_EQ(ShotText(Shots[0], 6, 69, 1), "\xB8");
  EXPECT_EQ(Shots[1][((7 - 1) * 80 + 39) * 2 + 1], HelpColors[3]);  // write(2) selected
  // The page of man2.hlp, in its own window width.
  EXPECT_NE(ShotText(Shots[2], 6, 10, 50).find(" write "), std::string::npos);
  EXPECT_EQ(ShotText(Shots[2], 7, 12, 20), "write(2) in man2.hlp");
  EXPECT_EQ(ShotText(Shots[2], 6, 59, 1), "\xB8");
  // Back in man3.hlp on the page and selection it left.
  EXPECT_EQ(ShotText(Shots[3], 7, 12, 33), "printf prints; see puts and write");
  EXPECT_EQ(ShotText(Shots[3], 6, 69, 1), "\xB8");
  EXPECT_EQ(Shots[3][((7 - 1) * 80 + 39) * 2 + 1], HelpColors[3]);
  EXPECT_EQ(Shots[4], Shots[3]);
}

TEST_F(LibraryShell, AfterLeavingInAnotherFileAltF1BringsBackThePageLeft) {
  // a.hlp, the first file: alpha refers to zstub, a stub for beta in b.hlp.
  PutDir("/lib",
         {{"a.hlp", {{"alpha", "", "alpha: " + writer::Xref(2, "beta")}, {"zstub", "", "beta is in b.hlp"}}},
          {"b.hlp", {{"beta", "", "beta's own page"}}}},
         Index::Written, "", {{0, 2, 1, 1}});
  MoveCursor(1, 5);  // on a blank row: no word, the topic index of a.hlp
  // alpha from the index, beta through the stub, Esc back to the index; alpha again, and Alt-F1
  // brings back beta, the topic left with Esc, then alpha as it was before the stub.
  Keys({KeyEnter, KeyEnter, KeyEsc, KeyEnter, KeyAltF1, KeyAltF1, KeyEsc, KeyEsc});
  EXPECT_EQ(RunShell(), 0);
  std::vector<std::string> seen;
  for (const auto& shot : Shots) seen.push_back(ShotText(shot, 3, 12, 15));
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[1], "alpha: beta    ");
  EXPECT_EQ(seen[2], "beta's own page");
  EXPECT_EQ(seen[4], "alpha: beta    ");
  EXPECT_EQ(seen[5], "beta's own page");
  EXPECT_EQ(seen[6], "alpha: beta    ");
}

TEST_F(LibraryShell, TheIdentifierUnderTheCursorAndTheFirstFilesIndex) {
  PutDir("/lib", {{"man2.hlp", {{"_exit", "2"}, {"exit", "2"}}}, {"man3.hlp", {{"exit", "3"}, {"pthread_create", "3"}}}});
  struct {
    const char* row;
    uint8_t col;
    const char* title;  // empty: the topic index of man2.hlp, the first file
    const char* text;
  } cases[] = {
      {"  pthread_create(&t, 0, run, 0);", 10, " pthread_create ", "pthread_create(3) in man3.hlp"},
      {"  exit(1);", 4, " exit ", "exit(3) in man3.hlp"},
      {"  _exit(1);", 3, " _exit ", "_exit(2) in man2.hlp"},
      {"  nothing here", 4, "", ""},
  };
  for (const auto& c : cases) {
    InitScreen(80, 25);
    Shots.clear();
    PutText(c.row, 5, 1, 0x07);
    MoveCursor(c.col, 5);
    Keys({});
    EXPECT_EQ(RunShell(), 0) << c.row;
    ASSERT_FALSE(Shots.empty()) << c.row;
    if (*c.title) {
      EXPECT_NE(ShotText(Shots[0], 6, 10, 60).find(c.title), std::string::npos) << c.row;
      const std::string text = c.text;
      EXPECT_EQ(ShotText(Shots[0], 7, 12, static_cast<int>(text.size())), text) << c.row;
    } else {
      EXPECT_NE(ShotText(Shots[0], 2, 57, 24).find("Topics"), std::string::npos);
      EXPECT_NE(ShotText(Shots[0], 3, 57, 24).find("exit"), std::string::npos);  // listed by name
      EXPECT_NE(ShotText(Shots[0], 4, 57, 24).find("_exit"), std::string::npos);
    }
  }
}

// In the library's own files a man page's bold and underlined text stand apart from its
// cross-references; a VEL.HLP searched with them keeps the colours it has alone.
TEST_F(LibraryShell, HighlightsStandApartFromCrossReferencesInLibraryFiles) {
  const std::string text = writer::Xref(2, "puts") + " \x01" "bold\x01 \x02" "under\x02";
  PutDir("/lib", {{"man3.hlp", {{"printf", "3", text}, {"puts", "3"}}}});
  AddHelpFile("/usr/bin/VEL.HLP", HelpOf({"VEL.HLP", {{"own", "", text}, {"puts", ""}}}));
  struct {
    const char* word;
    uint8_t bold, under;
  } cases[] = {{"printf", 0x1F, 0x1B}, {"own", HelpColors[5], HelpColors[6]}};
  for (const auto& c : cases) {
    Shots.clear();
    Keys({});
    const PStr word(c.word);
    EXPECT_EQ(RunShell(&word), 0) << c.word;
    ASSERT_FALSE(Shots.empty()) << c.word;
    const std::vector<uint8_t>& shot = Shots[0];
    int row = 1;
    while (row <= 25 && ShotText(shot, row, 1, 80).find("puts bold under") == std::string::npos) ++row;
    ASSERT_LE(row, 25) << c.word;
    const int col = static_cast<int>(ShotText(shot, row, 1, 80).find("puts bold under")) + 1;
    auto color = [&](int at) { return shot[((row - 1) * 80 + (at - 1)) * 2 + 1]; };
    EXPECT_EQ(color(col), HelpColors[3]) << c.word;  // the cross-reference, selected
    EXPECT_EQ(color(col + 5), c.bold) << c.word;
    EXPECT_EQ(color(col + 10), c.under) << c.word;
  }
}

// C++ names end with the word under the cursor: one such name is shown at once; several are
// listed to choose from at the topic index's place, each chosen shown by the cursor and the list
// back after it, until Esc leaves the list. A whole name equal to the word is shown at once.
TEST_F(LibraryShell, NamesEndingWithTheWordAreListedToChooseFrom) {
  PutDir("/lib", {{"book-cpp.hlp",
                   {{"std::vector", ""}, {"std::vector::push_back", ""}, {"std::deque::push_back", ""},
                    {"std::map::at", ""}, {"at", ""}}}});
  PutText("  v.push_back(x); m.at(1); std::deque<int> d; std::vector::push_back(1);", 5, 1, 0x07);
  MoveCursor(6, 5);
  Keys({KeyDown, KeyEnter, KeyEsc, KeyEsc});
  const auto before = SnapshotScreen();
  EXPECT_EQ(RunShell(), 0);
  EXPECT_EQ(SnapshotScreen(), before);
  ASSERT_EQ(Shots.size(), 4u);
  // The list, headed by the word, sorted by name, as wide as its longest name needs and moved
  // left from the topic index's column 57 to stand whole, its shadow inside the screen.
  const std::string title = ShotText(Shots[0], 2, 1, 80);
  const size_t left = title.find('\xD5');
  EXPECT_NE(title.find(" push_back "), std::string::npos) << title;
  EXPECT_EQ(left, 80u - 26 - 2);
  EXPECT_EQ(ShotText(Shots[0], 3, 1, 80).substr(left, 25), "\xB3 std::deque::push_back  ");
  EXPECT_EQ(ShotText(Shots[0], 4, 1, 80).substr(left, 25), "\xB3 std::vector::push_back ");
  // The second name chosen, shown below the cursor row; then the list again.
  EXPECT_NE(ShotText(Shots[2], 6, 10, 60).find(" std::vector::push_back "), std::string::npos);
  EXPECT_EQ(ShotText(Shots[2], 7, 12, 32), "std::vector::push_back() in book");
  EXPECT_EQ(ShotText(Shots[3], 4, 1, 80).substr(left, 25), "\xB3 std::vector::push_back ");

  struct {
    uint8_t col;
    const char* title;
  } once[] = {
      {21, " at "},                     // a whole name: shown, not listed with std::map::at
      {34, " std::deque::push_back "},  // no name is std::deque; std::deque::push_back holds it
      {62, " std::vector::push_back "},  // the whole name around push_back is itself a name
  };
  for (const auto& c : once) {
    Shots.clear();
    MoveCursor(c.col, 5);
    Keys({});
    EXPECT_EQ(RunShell(), 0);
    ASSERT_FALSE(Shots.empty());
    EXPECT_NE(ShotText(Shots[0], 6, 10, 60).find(c.title), std::string::npos) << ShotText(Shots[0], 6, 10, 60);
  }
  // vel -w says what vel would show: the names it lists, one a line, or the one name.
  int code = 1;
  const PStr pushBack("push_back"), at("at");
  EXPECT_EQ(WhichHelp(&pushBack, "", code),
            "/lib/book-cpp.hlp: std::deque::push_back\n/lib/book-cpp.hlp: std::vector::push_back\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(WhichHelp(&at, "", code), "/lib/book-cpp.hlp: at\n");
}

}  // namespace
}  // namespace vel
