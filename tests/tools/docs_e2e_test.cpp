// The machine's real books and manuals in a library: the C and C++ libraries' Devhelp books
// (Debian's cppreference-doc-en-html) and the Info manuals, imported by velc --devhelp and
// --info; every keyword whose page exists is a topic of its whole name, and vel in a real tmux
// pane over a C++ source finds push_back, std::unique_ptr with its links, and an Info node. Skips
// without tmux, the books or the built programs, unless VEL_REQUIRE_BOOKS is set (as CI sets
// it), when it fails instead.
#ifdef VEL_DOCS_IMPORT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "tests/e2e/tmux_driver.h"
#include "tools/velc/docs.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::RunProgram;
using e2e::Tmux;

constexpr const char* Books = "/usr/share/devhelp/books";

class BooksEndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (!e2e::HaveTmux())
      Missing = "tmux is not installed";
    else if (!build || !fs::exists(fs::path(build) / "vel") || !fs::exists(fs::path(build) / "velc"))
      Missing = "vel and velc are not built";
    else if (!fs::exists(std::string(Books) + "/cppreference-doc-en-cpp"))
      Missing = "the cppreference books (cppreference-doc-en-html) are not installed";
    if (!Missing.empty()) return;
    Build = build;
    // A library for each test process: ctest runs the tests of this suite side by side.
    Lib = Build + "/books-e2e-" + std::to_string(getpid());
    fs::remove_all(Lib);
    Made = RunProgram({Build + "/velc", "--devhelp", Books, "-o", Lib}) == 0 &&
           RunProgram({Build + "/velc", "--info", "/usr/share/info", "-o", Lib}) == 0;
  }

  static void TearDownTestSuite() {
    if (!Lib.empty()) fs::remove_all(Lib);
  }

  void SetUp() override {
    if (!Missing.empty()) {
      if (std::getenv("VEL_REQUIRE_BOOKS")) FAIL() << Missing;
      GTEST_SKIP() << Missing;
    }
    ASSERT_TRUE(Made) << "velc --devhelp or velc --info failed";
  }

  // The names of the library's index.
  static std::set<std::string> Names() {
    std::set<std::string> names;
    LibraryIndex index;
    if (!OpenLibraryIndex(Lib + "/vel.idx", index)) return names;
    for (uint32_t i = 0; i < index.KeyCount; ++i) {
      IndexEntry e;
      if (ReadIndexEntry(index, i, e) && e.Kind == NameKey) names.insert(std::string(e.Name.View()));
    }
    CloseLibraryIndex(index);
    return names;
  }

  // A pane showing `text` (printf escapes) with the cursor at (col, row), running vel with
  // `args` over the library.
  void Open(const std::string& text, int col, int row, const std::string& args) {
    ASSERT_TRUE(T.Start("vel", "printf '\\033[2J\\033[H" + text + "\\033[" + std::to_string(row) + ";" +
                                   std::to_string(col) + "H'; VELPATH=" + Quote(Lib) + " " +
                                   Quote(Build + "/vel") + args + "; exec sleep 1000"));
  }
  // The top frame row of the topmost window.
  std::string Title() {
    for (const std::string& row : T.Rows("vel"))
      if (row.find("\u2552") != std::string::npos) return row;
    return "";
  }
  bool Titled(const std::string& name) {
    return Tmux::WaitUntil([&] { return Title().find(" " + name + " ") != std::string::npos; });
  }

  static std::string Missing, Build, Lib;
  static bool Made;
  Tmux T;
};

std::string BooksEndToEnd::Missing, BooksEndToEnd::Build, BooksEndToEnd::Lib;
bool BooksEndToEnd::Made = false;

TEST_F(BooksEndToEnd, EveryKeywordWhosePageExistsIsATopic) {
  const std::set<std::string> names = Names();
  size_t keywords = 0;
  std::vector<std::string> missing;
  for (const std::string& file : velc::FindBooks(Books)) {
    velc::Book book;
    std::string why;
    ASSERT_TRUE(velc::ReadBook(file, book, why)) << file << ": " << why;
    for (const velc::BookKeyword& k : book.Keywords) {
      if (!fs::is_regular_file(k.Page)) continue;
      ++keywords;
      if (!names.count(k.Name)) missing.push_back(k.Name);
    }
  }
  EXPECT_GT(keywords, 12000u);  // 940 of the C library, 11,228 of C++
  EXPECT_EQ(missing, std::vector<std::string>{}) << missing.size() << " of " << keywords << " keywords";
}

TEST_F(BooksEndToEnd, PushBackUnderTheCursorInACppSource) {
  Open("#include <vector>\\r\\nint main() {\\r\\n  std::vector<int> v;\\r\\n  v.push_back(1);\\r\\n}\\r\\n", 7, 4, "");
  // Several classes have it: the list of their push_back names, and the one chosen shown.
  ASSERT_TRUE(Titled("push_back")) << T.Capture("vel", false);
  ASSERT_TRUE(T.WaitForText("vel", "std::vector::push_back")) << T.Capture("vel", false);
  EXPECT_TRUE(T.WaitForText("vel", "std::deque::push_back"));
  // In order of their names: std::basic_string's, then std::deque's.
  T.Keys("vel", {"Down", "Enter"});
  ASSERT_TRUE(Titled("std::deque::push_back"))
      << T.Capture("vel", false);
  EXPECT_TRUE(T.WaitForText("vel", "Appends the given element value to the end")) << T.Capture("vel", false);
}

TEST_F(BooksEndToEnd, UniquePtrWithItsLinks) {
  Open("", 1, 1, " std::unique_ptr");
  ASSERT_TRUE(Titled("std::unique_ptr")) << T.Capture("vel", false);
  EXPECT_TRUE(T.WaitForText("vel", "Defined in header <memory>"));
  // The first link of the page (<memory>) followed to its page, and Alt-F1 back.
  T.Keys("vel", {"Right", "Enter"});
  ASSERT_TRUE(Tmux::WaitUntil([&] { return Title().find(" std::unique_ptr ") == std::string::npos; }))
      << T.Capture("vel", false);
  T.Keys("vel", {"M-F1"});
  EXPECT_TRUE(Titled("std::unique_ptr")) << T.Capture("vel", false);
}

TEST_F(BooksEndToEnd, AnInfoNodeByItsName) {
  if (!fs::exists("/usr/share/info/grep.info.gz")) GTEST_SKIP() << "grep's Info manual is not installed";
  Open("", 1, 1, " '(grep)Usage'");
  ASSERT_TRUE(Titled("(grep)Usage")) << T.Capture("vel", false);
  EXPECT_TRUE(T.WaitForText("vel", "Next: Performance"));
}

}  // namespace
}  // namespace vel
#endif
