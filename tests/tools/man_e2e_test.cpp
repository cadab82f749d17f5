// A help file built by velc --man from the pages of Debian's manpages-dev (sections 2 and 3),
// checked by velc --check and read in vel in a real tmux pane: the page of the word under the
// cursor, a SEE ALSO cross-reference followed, the long printf page read to its end through its
// continued topics, and a word given by the caller. Skips without tmux, mandoc, the pages or the
// built programs, unless VEL_REQUIRE_MAN is set (as CI sets it), when it fails instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/tmux_driver.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::RunProgram;
using e2e::Tmux;

// The pages of manpages-dev that the tests read, with the pages they refer to: the string
// functions, printf and write, pthread_create. One help file holds them (the whole of
// manpages-dev needs a library of several).
std::vector<std::string> ManpagesDevPages() {
  std::string list;
  if (RunProgram({"dpkg", "-L", "manpages-dev"}, &list) != 0) return {};
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t at; (at = list.find('\n', from)) != std::string::npos; from = at + 1) {
    const std::string path = list.substr(from, at - from);
    static const std::regex Read("/man[23]/(str|stp|wcs|printf|pthread_create|write)[^/]*$");
    if (std::regex_search(path, Read) && fs::is_regular_file(path)) pages.push_back(path);
  }
  return pages;
}

class ManEndToEnd : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* build = std::getenv("VEL_BUILD_DIR");
    const std::vector<std::string> pages = ManpagesDevPages();
    if (!e2e::HaveTmux())
      Missing = "tmux is not installed";
    else if (!build || !fs::exists(fs::path(build) / "vel") || !fs::exists(fs::path(build) / "velc"))
      Missing = "vel and velc are not built";
    else if (RunProgram({"sh", "-c", "command -v mandoc"}) != 0)
      Missing = "mandoc is not installed";
    else if (pages.size() < 50)
      Missing = "the pages of manpages-dev are not installed";
    if (!Missing.empty()) return;
    Build = build;
    // One file for each test process: ctest runs the tests of this suite side by side.
    Help = Build + "/man-e2e-" + std::to_string(getpid()) + ".hlp";
    std::vector<std::string> args{Build + "/velc", "--man"};
    args.insert(args.end(), pages.begin(), pages.end());
    args.insert(args.end(), {"-o", Help});
    Made = RunProgram(args) == 0 && RunProgram({Build + "/velc", "--check", Help}) == 0;
  }

  static void TearDownTestSuite() {
    if (!Help.empty()) fs::remove(Help);
  }

  void SetUp() override {
    if (!Missing.empty()) {
      if (std::getenv("VEL_REQUIRE_MAN")) FAIL() << Missing;
      GTEST_SKIP() << Missing;
    }
    ASSERT_TRUE(Made) << "velc --man or velc --check failed on the pages of manpages-dev";
    fs::copy_file(Help, T.Dir + "/VEL.HLP", fs::copy_options::overwrite_existing);
  }

  // A pane showing `text` (printf escapes) with the cursor at (col, row), running `vel`.
  void Open(const std::string& text, int col, int row, const std::string& vel) {
    ASSERT_TRUE(T.Start("vel", "printf '\\033[2J\\033[H" + text + "\\033[" + std::to_string(row) + ";" +
                                   std::to_string(col) + "H'; " + vel + "; exec sleep 1000"));
  }
  bool Shows(const std::string& text) { return T.WaitForText("vel", text); }
  // The help window's title line: its top frame row.
  std::string Title() {
    for (const std::string& row : T.Rows("vel"))
      if (row.find("\u2552") != std::string::npos) return row;
    return "";
  }
  bool Titled(const std::string& name) {
    return Tmux::WaitUntil([&] { return Title().find(" " + name + " ") != std::string::npos; });
  }

  static std::string Missing, Build, Help;
  static bool Made;
  Tmux T;
};

std::string ManEndToEnd::Missing, ManEndToEnd::Build, ManEndToEnd::Help;
bool ManEndToEnd::Made = false;

const std::string Source = "  strncpy(dst, src, n);\\r\\n  printf(\"%%d\", n);\\r\\n  n = strlen(s);\\r\\n";

TEST_F(ManEndToEnd, TheWordUnderTheCursor) {
  Open(Source, 5, 1, Quote(Build + "/vel"));  // on the r of strncpy
  ASSERT_TRUE(Titled("strncpy")) << T.Capture("vel", false);
  EXPECT_TRUE(Shows("stpncpy, strncpy - zero a fixed-width buffer"));
}

TEST_F(ManEndToEnd, ASeeAlsoCrossReferenceFollowed) {
  Open(Source, 8, 3, Quote(Build + "/vel"));  // on strlen
  ASSERT_TRUE(Titled("strlen")) << T.Capture("vel", false);
  // The last page ends with SEE ALSO. Left from the page's first cross-reference wraps to its
  // last one, the last name of SEE ALSO, which Enter follows.
  T.Keys("vel", {"End"});
  ASSERT_TRUE(Shows("string(3), strnlen(3), wcslen(3), wcsnlen(3)")) << T.Capture("vel", false);
  T.Keys("vel", {"Left", "Enter"});
  EXPECT_TRUE(Titled("wcsnlen")) << T.Capture("vel", false);
  EXPECT_TRUE(Shows("wcsnlen - determine the length of a fixed-size wide"));
}

TEST_F(ManEndToEnd, TheLongPrintfPageReadsToItsEndThroughItsContinuedTopics) {
  std::string rendered;
  ASSERT_EQ(RunProgram({"mandoc", "-T", "utf8", "-O", "width=56,indent=3", "/usr/share/man/man3/printf.3.gz"},
                       &rendered),
            0);
  // Its last line of text, before the footer: overstrikes taken out.
  std::string plain;
  for (size_t i = 0; i < rendered.size(); ++i) {
    if (i + 1 < rendered.size() && rendered[i + 1] == '\b') {
      ++i;
      continue;
    }
    plain += rendered[i];
  }
  std::vector<std::string> lines;
  for (size_t from = 0, at; (at = plain.find('\n', from)) != std::string::npos; from = at + 1)
    if (plain.find_first_not_of(' ', from) < at) lines.push_back(plain.substr(from, at - from));
  ASSERT_GE(lines.size(), 3u);
  const std::string last = lines[lines.size() - 2].substr(lines[lines.size() - 2].find_first_not_of(' '));

  // With the cursor on row 2 the window's pages hold 18 rows; on row 11, the smallest window of
  // the screen, 6. Either way every part reads to its end and on to the next.
  for (const int row : {2, 11}) {
    Tmux::WaitUntil([&] { return T.Run({"kill-server"}) != 0; });
    std::string text;
    for (int r = 1; r < row; ++r) text += "\\r\\n";
    Open(text + "  printf(x);\\r\\n", 4, row, Quote(Build + "/vel"));
    ASSERT_TRUE(Titled("printf")) << row << "\n" << T.Capture("vel", false);
    int part = 1;
    for (; part < 30; ++part) {
      // The last page of a part, and on it the part's last cross-reference: its way on.
      T.Keys("vel", {"End"});
      const std::string next = "continued: printf, " + std::to_string(part + 1);
      if (!T.WaitUntil([&] {
            const std::string shown = T.Capture("vel", false);
            return shown.find(next) != std::string::npos || shown.find(last) != std::string::npos;
          }))
        break;
      if (T.Capture("vel", false).find(next) == std::string::npos) break;
      T.Keys("vel", {"Left", "Enter"});
      ASSERT_TRUE(Titled("printf, " + std::to_string(part + 1))) << row << "\n" << T.Capture("vel", false);
    }
    EXPECT_GE(part, 3);  // the page takes several topics
    EXPECT_TRUE(Shows(last)) << row << "\n" << T.Capture("vel", false);
  }
}

TEST_F(ManEndToEnd, AWordFromTheCaller) {
  // The word under the cursor would end at the underscore; given whole, it finds its page.
  Open("", 1, 1, Quote(Build + "/vel") + " pthread_create");
  ASSERT_TRUE(Titled("pthread_create")) << T.Capture("vel", false);
  EXPECT_TRUE(Shows("pthread_create - create a new thread"));
}

}  // namespace
}  // namespace vel
