// A help file built by velc --man from the pages of Debian's manpages-dev (sections 2 and 3),
// checked by velc --check and read in vel in a real tmux pane: the page of the word under the
// cursor, a SEE ALSO cross-reference followed, the long printf page read to its end through its
// continued topics, and a word given by the caller. Skips without tmux, mandoc, the pages or the
// built programs, unless VEL_REQUIRE_MAN is set (as CI sets it), when it fails instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_driver.h"
#include "tools/velc/man.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::RunProgram;
using e2e::Tmux;

// The pages of manpages-dev that the tests read, with the pages they refer to: the string
// functions, printf and write, pthread_create. One help file holds them (the whole of
// manpages-dev needs a library of several).
// The pages of manpages-dev whose paths `pick` finds.
std::vector<std::string> ManpagesDevPages(const std::regex& pick) {
  std::string list;
  if (RunProgram({"dpkg", "-L", "manpages-dev"}, &list) != 0) return {};
  std::vector<std::string> pages;
  size_t from = 0;
  for (size_t at; (at = list.find('\n', from)) != std::string::npos; from = at + 1) {
    const std::string path = list.substr(from, at - from);
    if (std::regex_search(path, pick) && fs::is_regular_file(path)) pages.push_back(path);
  }
  return pages;
}
// Those that the pages read here lead to.
std::vector<std::string> ManpagesDevPages() {
  static const std::regex Read("/man[23]/(str|stp|wcs|printf|pthread_create|write)[^/]*$");
  return ManpagesDevPages(Read);
}

// The blank-separated words of a text.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(" \n", at)) != std::string::npos) {
    const size_t end = std::min(text.find_first_of(" \n", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Where a long page's parts end: before a blank line or a heading, or after a sentence; empty
// when every part ends so, else the line a part ends with.
std::string PartCutMidParagraph(const std::vector<velc::ManLine>& lines) {
  velc::ManPage page;
  page.Path = "page";
  page.Section = "3";
  page.Files = {"page"};
  page.Lines = lines;
  const velc::PreparedDoc doc = velc::PrepareDocument(velc::ManDocument(page));
  size_t at = 0;  // the page's line each part starts at
  for (size_t k = 0; k + 1 < doc.Parts.size(); ++k) {
    // The part's lines, each ended by a line end (the one that leads on comes later); a
    // reference's number and highlight, after its start byte, are no text.
    size_t count = 0;
    for (size_t i = 0; i < doc.Parts[k].size(); ++i) {
      if (doc.Parts[k][i] == '\x04') i += 3;
      else if (doc.Parts[k][i] == '\r') ++count;
    }
    const size_t end = at + count;
    if (end >= lines.size()) return "a part past the page's end";
    const std::string& last = lines[end - 1].Text;
    const size_t tail = last.find_last_not_of(' ');
    const bool blank = lines[end].Text.find_first_not_of(' ') == std::string::npos;
    const bool heading = !lines[end].Text.empty() && lines[end].Text[0] != ' ';
    // A sentence, a clause or a line of code ends there, or a table's row (text in columns).
    const bool ends = tail != std::string::npos && (std::string(".:;,{}").find(last[tail]) != std::string::npos ||
                                                    last.compare(tail - 1, 2, "*/") == 0);
    const size_t indent = last.find_first_not_of(' ');
    const bool row = last.find("  ", indent) < tail && lines[end].Text.find_first_not_of(' ') == indent;
    if (!blank && !heading && !ends && !row) return "a part ends mid-paragraph: \"" + last + "\"";
    at = end;
    while (at < lines.size() && lines[at].Text.find_first_not_of(' ') == std::string::npos) ++at;
  }
  return "";
}

// Every page of manpages-dev as the import reads it: no line wider than the text, no word or
// token of the page cut (a line that goes on ends in a mark, which the page's text lacks), the
// footer gone even where a long name makes it wrap, and no part of a long page cut mid-paragraph.
TEST(ManPagesOfTheCLibrary, ReadWithNoTokenCutNoFooterLeftAndPartsWhole) {
  const std::vector<std::string> pages = ManpagesDevPages(std::regex("/man[23]/"));
  if (pages.size() < 1000 || RunProgram({"sh", "-c", "command -v mandoc >/dev/null"}) != 0) {
    if (std::getenv("VEL_REQUIRE_MAN")) FAIL() << "mandoc and the pages of manpages-dev are required";
    GTEST_SKIP() << "mandoc or the pages of manpages-dev are missing";
  }
  constexpr unsigned Cols = 56;  // the text of velc's default window
  std::mutex lock;
  std::vector<std::string> faults;
  std::atomic<size_t> next{0}, read{0};
  auto work = [&] {
    for (size_t i; (i = next++) < pages.size();) {
      std::string rendered;
      if (RunProgram({"sh", "-c", "zcat -f \"$1\" | mandoc -T utf8 -O width=56,indent=3", "sh", pages[i]},
                     &rendered) != 0)
        continue;
      std::vector<velc::ManLine> lines;
      std::vector<std::string> names;
      if (!velc::ParseRendered(rendered, Cols, lines, names)) continue;
      ++read;
      // The page's own words, overstrikes read as the character they show.
      std::string plain;
      for (const char c : rendered) {
        if (c == '\b') {  // the character before is struck over by the one after
          while (!plain.empty() && (static_cast<uint8_t>(plain.back()) & 0xC0) == 0x80) plain.pop_back();
          if (!plain.empty()) plain.pop_back();
        } else if (c == '\n' || static_cast<uint8_t>(c) >= 0x20) {
          plain += c;
        }
      }
      std::string page;
      for (size_t at = 0, end; at < plain.size(); at = end + 1) {
        end = std::min(plain.find('\n', at), plain.size());
        page += velc::Cp437Text(plain.substr(at, end - at)) + "\n";
      }
      const std::vector<std::string> source = Words(page);
      std::string text;
      std::string fault;
      bool glued = false;  // the line before ended inside a token too wide for any line
      for (const velc::ManLine& l : lines) {
        if (l.Text.size() > Cols) fault = "a line of " + std::to_string(l.Text.size()) + " columns: " + l.Text;
        std::string t = glued ? l.Text.substr(std::min(l.Text.find_first_not_of(' '), l.Text.size())) : l.Text;
        // The mark of a line that goes on, after a blank or inside the token.
        glued = t.size() >= 2 && t.back() == '\x1A' && t[t.size() - 2] != ' ';
        if (t.size() >= 2 && t.back() == '\x1A') t.resize(t.size() - (glued ? 1 : 2));
        text += glued ? t : t + "\n";
      }
      const std::vector<std::string> shown = Words(text);
      // The words shown are the page's, in order, from its first heading to its footer.
      const auto from = std::search(source.begin(), source.end(), shown.begin(), shown.begin() + std::min<size_t>(shown.size(), 3));
      if (fault.empty() && (from == source.end() || size_t(source.end() - from) < shown.size() ||
                            !std::equal(shown.begin(), shown.end(), from)))
        for (size_t k = 0; k < shown.size(); ++k)
          if (from + static_cast<ptrdiff_t>(k) >= source.end() || shown[k] != from[static_cast<ptrdiff_t>(k)]) {
            fault = "\"" + (k > 0 ? shown[k - 1] + " " : "") + shown[k] + "\" where the page has \"" +
                    (k > 0 ? from[static_cast<ptrdiff_t>(k) - 1] + " " : "") +
                    (from + static_cast<ptrdiff_t>(k) < source.end() ? from[static_cast<ptrdiff_t>(k)] : "") + "\"";
            break;
          }
      if (fault.empty() && (source.end() - from) - shown.size() > 8) fault = "text after the footer's line is gone";
      if (fault.empty() && !lines.empty() && lines.back().Text.rfind("Linux man-pages", 0) == 0)
        fault = "the footer stays: " + lines.back().Text;
      if (fault.empty()) fault = PartCutMidParagraph(lines);
      if (!fault.empty()) {
        std::lock_guard<std::mutex> g(lock);
        faults.push_back(pages[i] + ": " + fault);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  EXPECT_GT(read.load(), 1000u);
  std::string shown;
  for (size_t k = 0; k < faults.size() && k < 20; ++k) shown += faults[k] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " pages:\n" << shown;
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

// A library that velc --man made of a machine-like manual (.ci/run names the folder and a file
// listing its pages): every name that man's own reader of NAME lines (lexgrog) finds on the
// pages is a topic of its whole name, a key of the folder's index.
TEST(ManLibrary, EveryNameOfEveryNameLineIsATopicOfItsWholeName) {
  const char* dir = std::getenv("VEL_MAN_LIBRARY");
  const char* list = std::getenv("VEL_MAN_PAGES");
  if (!dir || !list) {
    if (std::getenv("VEL_REQUIRE_MAN")) FAIL() << "VEL_MAN_LIBRARY and VEL_MAN_PAGES name no library";
    GTEST_SKIP() << "VEL_MAN_LIBRARY and VEL_MAN_PAGES name no library";
  }
  std::vector<std::string> pages;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) pages.push_back(line);
  ASSERT_FALSE(pages.empty());
  std::set<std::string> names;  // code page 437, as topics hold them
  for (size_t from = 0; from < pages.size(); from += 500) {
    std::vector<std::string> args{"lexgrog"};
    args.insert(args.end(), pages.begin() + static_cast<long>(from),
                pages.begin() + static_cast<long>(std::min(pages.size(), from + 500)));
    std::string out;
    RunProgram(args, &out);  // nonzero when a page has no NAME line, which names nothing
    // PATH: "NAME - DESCRIPTION", one name a line.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = out.substr(at, end - at);
      const size_t open = line.find(": \"");
      if (open == std::string::npos) continue;
      const size_t dash = line.find(" - ", open + 3);
      const std::string name = line.substr(open + 3, (dash == std::string::npos ? line.size() - 1 : dash) - open - 3);
      if (!name.empty() && name.find(' ') == std::string::npos) names.insert(velc::Cp437Text(name));
    }
  }
  ASSERT_GT(names.size(), pages.size() / 2);
  std::set<std::string> keys;
  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex(std::string(dir) + "/vel.idx", index));
  for (uint32_t i = 0; i < index.KeyCount; ++i) {
    IndexEntry e;
    ASSERT_TRUE(ReadIndexEntry(index, i, e));
    if (e.Kind == NameKey) keys.insert(std::string(e.Name.View()));
  }
  CloseLibraryIndex(index);
  std::vector<std::string> missing;
  for (const std::string& n : names)
    if (!keys.count(n)) missing.push_back(n);
  EXPECT_EQ(missing, std::vector<std::string>{}) << missing.size() << " of " << names.size() << " names";
}

}  // namespace
}  // namespace vel
