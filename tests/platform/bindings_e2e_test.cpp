// The documented ways of starting vel, run as a user runs them: the tmux bindings of
// docs/vel.tmux (a key over a pane, copy mode over a pager, the mouse, narrow panes), each through
// a client attached inside a second tmux server, since a popup needs a client; GNU screen's
// binding of docs/screen.md in a real screen. Needs tmux (and screen) and the vel program in
// $VEL_BUILD_DIR; skips without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/e2e/tmux_driver.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using e2e::Quote;
using e2e::ReadFile;
using e2e::Tmux;

// The source tree: VEL_SOURCE_DIR, or where this file lies.
fs::path SourceDir() {
  const char* env = std::getenv("VEL_SOURCE_DIR");
  return env ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

// The text of a pane's row without the blanks at its end.
std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The help window's title as its frame shows it.
std::string Title(const std::string& name) { return "\xe2\x95\x90 " + name + " \xe2\x95\x90"; }

// The row (from 1) and column (from 1) where `text` first stands, {0, 0} when nowhere.
std::pair<int, int> Find(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t r = 0; r < rows.size(); ++r)
    if (const size_t c = rows[r].find(text); c != std::string::npos)
      return {static_cast<int>(r + 1), static_cast<int>(c + 1)};
  return {0, 0};
}

// Characters (not bytes) in a UTF-8 row.
size_t Columns(const std::string& row) {
  size_t n = 0;
  for (const char c : row) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

class TmuxBindings : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
    if (!fs::exists(SourceDir() / "docs/vel.tmux")) VEL_SKIP_WITHOUT("docs/vel.tmux");
    Build = build;
    writer::HelpSource src;
    src.WinWidth = 40;
    src.Topics = {{"printf", "Writes formatted text.\r", true},
                  {"size", "About sizes.\r", true},
                  {"size_t", "The unsigned type of sizes.\r", true},
                  {"strtol", "Converts a string to a long.\r", true}};
    const writer::Bytes help = writer::BuildHelpFile(src);
    std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
    // A tmux on the server's PATH that notes each run before it does the real one: the bindings
    // must need none.
    std::string real;
    e2e::RunProgram({"sh", "-c", "command -v tmux"}, &real);
    while (!real.empty() && real.back() == '\n') real.pop_back();
    fs::create_directories(T.Dir + "/spy");
    std::ofstream(T.Dir + "/spy/tmux")
        << "#!/bin/sh\necho \"ran $*\" >> " << Quote(T.Dir + "/tmux-ran") << "\nexec " << Quote(real) << " \"$@\"\n";
    fs::permissions(T.Dir + "/spy/tmux", fs::perms::owner_all);
  }

  // The pane runs `command` in the test's directory; the bindings are loaded as documented, with
  // vel on the server's PATH unless `velOnPath` is false; a client of `cols` x `rows` is attached
  // from a second server.
  void Attach(const std::string& command, int cols = 80, int rows = 25, bool velOnPath = true) {
    ASSERT_TRUE(T.Start("pane", command, cols, rows));
    const std::string path = (velOnPath ? Build + ":" : "") + T.Dir + "/spy:" + std::getenv("PATH");
    ASSERT_EQ(T.Run({"set-environment", "-g", "PATH", path}), 0);
    ASSERT_EQ(T.Run({"source-file", (SourceDir() / "docs/vel.tmux").string()}), 0);
    ASSERT_EQ(T.Run({"set", "-g", "mouse", "on"}), 0);
    ASSERT_TRUE(
        Outer.Start("outer", "TMUX= exec tmux -u -S " + Quote(T.Socket) + " attach -t pane", cols, rows));
    Outer.Run({"set", "-g", "prefix", "None"});  // every key reaches the inner client
  }
  void PressBinding() const {
    Outer.Keys("outer", {"C-b"});
    Outer.Keys("outer", {"h"});
  }
  bool WaitClosed(const std::string& text) const {
    return Tmux::WaitUntil([&] { return Outer.Capture("outer", false).find(text) == std::string::npos; });
  }

  Tmux T, Outer;
  std::string Build;
};

TEST_F(TmuxBindings, TheKeyGivesHelpOverThePaneWithoutATmuxClient) {
  ASSERT_TRUE(T.Start("ready", "true"));  // the server is up before the pane's text is timed
  Attach(
      "printf '#include <stdio.h>\\r\\nint main(void) {\\r\\n  \\033[33mprintf\\033[0m(\"hi\");\\r\\n}"
      "\\033[3;5H'; exec sleep 1000");
  ASSERT_TRUE(Outer.WaitForText("outer", "main"));
  const std::string before = T.Capture("pane");
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Writes formatted text.")) << Outer.Capture("outer", false);
  const std::vector<std::string> shown = Outer.Rows("outer"), pane = T.Rows("pane");
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(RightTrimmed(shown[r]), RightTrimmed(pane[r])) << r;              // the cursor row stays
  EXPECT_EQ(Find(shown, Title("printf")).first, 4);                             // the window below it
  EXPECT_NE(Outer.Capture("outer").find("\x1b[33mprintf"), std::string::npos);  // its colours too

  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("Writes"));
  EXPECT_EQ(T.Capture("pane"), before);
  EXPECT_FALSE(fs::exists(T.Dir + "/tmux-ran"));
  // The screen's text does not stay on disk: the capture beside the socket is gone.
  const auto captures = [&] {
    int n = 0;
    for (const auto& f : fs::directory_iterator(T.Dir))
      if (f.path().filename().string().rfind("sock.vel", 0) == 0) ++n;
    return n;
  };
  EXPECT_TRUE(Tmux::WaitUntil([&] { return captures() == 0; })) << captures() << " left";
}

// Without vel on the server's PATH the binding says so on the status line, and the pane's
// screen does not stay behind in a paste buffer.
TEST_F(TmuxBindings, AVelThatDoesNotStartIsSaidAndLeavesNoBuffer) {
  Attach("printf 'int main(void) { printf(\"hi\"); }\\033[1;19H'; exec sleep 1000", 80, 25, false);
  ASSERT_TRUE(Outer.WaitForText("outer", "main"));
  PressBinding();
  EXPECT_TRUE(Outer.WaitForText("outer", "vel did not start: vel")) << Outer.Capture("outer", false);
  std::string buffers = "?";
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    T.Run({"list-buffers", "-F", "#{buffer_name}"}, &buffers);
    return buffers.empty();
  })) << buffers;
}

TEST_F(TmuxBindings, TheKeyGivesHelpOnAWordPastThe255thColumn) {
  // The popup is as wide as the pane; vel's screen is its last 255 columns, from column 46.
  Attach("printf '\\033[2;1Hleft\\033[3;270Hsee \\033[33mprintf\\033[0m\\033[3;276H'; exec sleep 1000", 300,
         30);
  ASSERT_TRUE(Outer.WaitForText("outer", "see"));
  const std::string before = T.Capture("pane");
  const std::vector<std::string> rows = Outer.Rows("outer");
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Writes formatted text.")) << Outer.Capture("outer", false);
  const std::vector<std::string> shown = Outer.Rows("outer");
  for (int r = 0; r < 3; ++r) EXPECT_EQ(RightTrimmed(shown[r]), RightTrimmed(rows[r])) << r;
  const int top = Find(shown, Title("printf")).first;
  ASSERT_EQ(top, 4);
  EXPECT_EQ(Columns(shown[top - 1].substr(0, shown[top - 1].find("\xe2\x95\x92"))), 54u) << shown[top - 1];
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("Writes"));
  EXPECT_EQ(T.Capture("pane"), before);
}

TEST_F(TmuxBindings, InCopyModeTheCopyCursorAndTheRowsShownCount) {
  // The word is far up in the history; copy mode scrolls to it and puts its cursor on it.
  Attach(
      "for i in $(seq 1 60); do echo \"line $i\"; [ $i = 10 ] && echo 'call strtol here'; done; "
      "exec sleep 1000");
  ASSERT_TRUE(Outer.WaitForText("outer", "line 60"));
  T.Run({"copy-mode", "-t", "pane"});
  T.Run({"send-keys", "-t", "pane", "-X", "search-backward", "strtol"});
  ASSERT_TRUE(Outer.WaitForText("outer", "call strtol here"));
  const auto [row, col] = Find(Outer.Rows("outer"), "call strtol here");
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Converts a string")) << Outer.Capture("outer", false);
  const std::vector<std::string> shown = Outer.Rows("outer");
  EXPECT_EQ(Find(shown, "call strtol here"), std::make_pair(row, col));  // the copy-mode rows, kept
  const int title = Find(shown, Title("strtol")).first;
  EXPECT_TRUE(title == row + 1 || title == 3) << title;  // beside the copy cursor's row
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("Converts"));
}

TEST_F(TmuxBindings, OverAManualPageInCopyMode) {
  if (e2e::RunProgram({"sh", "-c", "man -w 3 strtol >/dev/null 2>&1 && command -v less"}) != 0)
    VEL_SKIP_WITHOUT("man 3 strtol or less");
  Attach("MANPAGER=less MANWIDTH=80 exec man 3 strtol");
  ASSERT_TRUE(Outer.WaitForText("outer", "SYNOPSIS"));
  T.Run({"copy-mode", "-t", "pane"});
  T.Run({"send-keys", "-t", "pane", "-X", "search-backward-text", "strtol("});
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Converts a string")) << Outer.Capture("outer", false);
  EXPECT_NE(Outer.Capture("outer", false).find("SYNOPSIS"), std::string::npos);  // over the page
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("Converts"));
  T.Run({"send-keys", "-t", "pane", "-X", "cancel"});
  T.Keys("pane", {"q"});
}

TEST_F(TmuxBindings, TheMouseGivesHelpOnTmuxsWordUnderThePointer) {
  // vel's own word rule would stop at the underscore and show "size"; tmux's word is size_t.
  // A second word holds what a shell would run: it reaches vel without its quotes and $.
  Attach("printf 'a size_t b\\r\\nx$(touch pwned)`touch pwned`\\042y\\r\\n'; exec sleep 1000");
  ASSERT_TRUE(Outer.WaitForText("outer", "size_t"));
  // Ctrl and the right button at column 5, row 1, in the mouse protocol the client asked for.
  const auto click = [&](int col, int row) {
    const std::string at{static_cast<char>(32 + col), static_cast<char>(32 + row)};
    Outer.Run({"send-keys", "-t", "outer", "-l", "\x1b[M" + std::string(1, 32 + 18) + at});
    Outer.Run({"send-keys", "-t", "outer", "-l", "\x1b[M" + std::string(1, 32 + 3) + at});
  };
  click(5, 1);
  ASSERT_TRUE(Outer.WaitForText("outer", "The unsigned type")) << Outer.Capture("outer", false);
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("The unsigned type"));
  // A click right after a popup closed may reach the client before it takes mouse input again.
  bool shown = false;
  for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
    click(4, 2);
    for (int i = 0; i < 20 && !shown; ++i) {
      shown = Outer.Capture("outer", false).find(" Topics ") != std::string::npos;  // no such topic
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(shown) << Outer.Capture("outer", false);
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed(" Topics "));
  EXPECT_FALSE(fs::exists(T.Dir + "/pwned"));
}

TEST_F(TmuxBindings, NarrowPanesMoveTheWindowOrSayWhyNot) {
  // 45 columns: the 40-column window moves 6 columns left to keep its shadow.
  Attach("printf '\\r\\n  printf(x);\\033[2;5H'; exec sleep 1000", 45, 25);
  ASSERT_TRUE(Outer.WaitForText("outer", "printf(x)"));
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Writes formatted text.")) << Outer.Capture("outer", false);
  const std::vector<std::string> shown = Outer.Rows("outer");
  const int top = Find(shown, Title("printf")).first;
  ASSERT_GT(top, 0);
  EXPECT_EQ(shown[top - 1].find("\xe2\x95\x92"), 3u) << shown[top - 1];  // the corner in column 4
  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("Writes"));

  // 38 columns: no place for it; the line that says so outlasts the popup.
  Outer.Run({"kill-server"});
  T.Run({"kill-session", "-t", "pane"});
  Attach("printf '\\r\\n  printf(x);\\033[2;5H'; exec sleep 1000", 38, 25);
  ASSERT_TRUE(Outer.WaitForText("outer", "printf(x)"));
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "Help window needs 40 col"))  // as much as 38 columns show
      << Outer.Capture("outer", false);
  // The line went to the server over its socket; the binding's own clean-up after a vel that
  // failed may run a client, which finds the buffer gone and says nothing.
  EXPECT_EQ(ReadFile(T.Dir + "/tmux-ran").find("Help window"), std::string::npos) << ReadFile(T.Dir + "/tmux-ran");
  ASSERT_TRUE(Tmux::WaitUntil([&] { return fs::exists(T.Dir + "/tmux-ran"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the clean-up's client has run
  EXPECT_EQ(Outer.Capture("outer", false).find("did not start"), std::string::npos);
  EXPECT_NE(Outer.Capture("outer", false).find("Help window needs 40 col"), std::string::npos);
}

TEST_F(TmuxBindings, TheBundledHelpFitsAPaneOfSixtyColumns) {
  // Half of a 120-column terminal, with the help file that comes with vel.
  const char* build = std::getenv("VEL_BUILD_DIR");
  if (!fs::exists(fs::path(build) / "VEL.HLP")) GTEST_SKIP() << "the bundled help file is not built";
  fs::copy_file(fs::path(build) / "VEL.HLP", T.Dir + "/VEL.HLP", fs::copy_options::overwrite_existing);
  Attach("printf 'above\\r\\n  printf(x);\\r\\n\\033[25;1Hbottom row\\033[2;5H'; exec sleep 1000", 60, 25);
  ASSERT_TRUE(Outer.WaitForText("outer", "bottom row"));
  const std::vector<std::string> pane = T.Rows("pane"), before = Outer.Rows("outer");
  PressBinding();
  ASSERT_TRUE(Outer.WaitForText("outer", "int printf(const char")) << Outer.Capture("outer", false);
  const std::vector<std::string> shown = Outer.Rows("outer");
  ASSERT_EQ(shown.size(), 25u);
  // The window takes the whole width below the cursor row, rows 3 to 22, its frame whole.
  EXPECT_EQ(Find(shown, Title("printf")).first, 3);
  for (const auto& [row, left, right] : {std::tuple{3, "\xe2\x95\x92", "\xe2\x95\x95"},      // top corners
                                         std::tuple{4, "\xe2\x94\x82", "\xe2\x94\x82"},      // sides
                                         std::tuple{22, "\xe2\x95\x98", "\xe2\x95\x9b"}}) {  // bottom
    const std::string& line = shown[row - 1];
    EXPECT_EQ(line.rfind(left, 0), 0u) << row << ": " << line;
    EXPECT_EQ(Columns(line), 60u) << row << ": " << line;
    EXPECT_EQ(line.substr(line.size() - 3), right) << row << ": " << line;
  }
  EXPECT_NE(shown[21].find("PgDn"), std::string::npos) << shown[21];
  // Nothing of the pane outside the window changes: no shadow where it has no room.
  for (const int r : {0, 1, 22, 23, 24}) EXPECT_EQ(RightTrimmed(shown[r]), RightTrimmed(pane[r])) << r;

  Outer.Keys("outer", {"Escape"});
  ASSERT_TRUE(WaitClosed("int printf"));
  EXPECT_EQ(Outer.Rows("outer"), before);
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// The entries of `dir` that the screen binding makes: vel-screen.*, or the .vel-screen.* files
// that it once wrote.
std::vector<std::string> ScreenFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find("vel-screen") != std::string::npos) found.push_back(name);
  }
  return found;
}

// GNU screen's binding of docs/screen.md, in a screen session inside a tmux pane: help on the
// word under the window's cursor, and the window's text on disk at no time while vel runs, nor
// after it, whether vel is left with Esc or its window is killed; in $XDG_RUNTIME_DIR or,
// without it, in $TMPDIR (never in the home directory).
TEST(ScreenBinding, TheKeyGivesHelpOnTheWordUnderTheWindowsCursor) {
  if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
  if (!e2e::Installed("screen")) VEL_SKIP_WITHOUT("GNU screen");
  const char* build = std::getenv("VEL_BUILD_DIR");
  if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
  if (!fs::exists(SourceDir() / "docs/screen.md")) VEL_SKIP_WITHOUT("docs/screen.md");
  const std::string doc = ReadFile((SourceDir() / "docs/screen.md").string());
  const size_t at = doc.find("\nbind h ");
  ASSERT_NE(at, std::string::npos) << "docs/screen.md has no binding";
  const std::string binding = doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
  Tmux t;
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {{"strncpy", "Copies at most n characters.\r", true}};
  const writer::Bytes help = writer::BuildHelpFile(src);
  std::ofstream(t.Dir + "/VEL.HLP", std::ios::binary)
      .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
  std::ofstream(t.Dir + "/screenrc") << "startup_message off\n" << binding << "\n";
  fs::create_directories(t.Dir + "/screens");
  fs::permissions(t.Dir + "/screens", fs::perms::owner_all);
  fs::create_directories(t.Dir + "/home");
  const struct {
    const char* what;
    std::string env;  // where the binding may put its file: t.Dir
    bool kill;        // the window is killed instead of left with Esc
  } cases[] = {
      {"XDG_RUNTIME_DIR, Esc", "XDG_RUNTIME_DIR=" + Quote(t.Dir) + " HOME=" + Quote(t.Dir + "/home"), false},
      {"TMPDIR, killed", "-u XDG_RUNTIME_DIR TMPDIR=" + Quote(t.Dir) + " HOME=" + Quote(t.Dir + "/home"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A session of its own, with its sockets in the test's directory.
    const std::string env = "TMUX= TMUX_PANE= SCREENDIR=" + Quote(t.Dir + "/screens") + " PATH=" + Quote(build) + ":$PATH";
    t.Run({"kill-session", "-t", "term"});
    ASSERT_TRUE(t.Start("term", env + " exec env " + c.env + " screen -c screenrc -S velt sh -c " +
                                    Quote("printf 'hello\\n  use strncpy here\\033[2;8H'; exec sleep 1000")));
    ASSERT_TRUE(t.WaitForText("term", "use strncpy here"));
    const std::vector<std::string> before = t.Rows("term");
    t.Keys("term", {"C-a", "h"});
    ASSERT_TRUE(t.WaitForText("term", "Copies at most n characters.")) << t.Capture("term", false);
    const std::vector<std::string> shown = t.Rows("term");
    EXPECT_EQ(RightTrimmed(shown[1]), "  use strncpy here");  // the window's text, the cursor row kept
    EXPECT_EQ(Find(shown, Title("strncpy")).first, 3);        // the help window below it
    EXPECT_EQ(ScreenFiles(t.Dir), std::vector<std::string>());
    EXPECT_EQ(ScreenFiles(t.Dir + "/home"), std::vector<std::string>());
    if (c.kill)
      t.Keys("term", {"C-a", "k", "y"});
    else
      t.Keys("term", {"Escape"});
    ASSERT_TRUE(Tmux::WaitUntil([&] { return t.Capture("term", false).find("Copies") == std::string::npos; }));
    const std::vector<std::string> after = t.Rows("term");
    // A killed window is said on screen's message line, the last row.
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.end() - c.kill),
              std::vector<std::string>(before.begin(), before.end() - c.kill));
    EXPECT_EQ(ScreenFiles(t.Dir), std::vector<std::string>());
    EXPECT_EQ(ScreenFiles(t.Dir + "/home"), std::vector<std::string>());
    t.Run({"send-keys", "-t", "term", "C-a", "\\", "y"});
    Tmux::WaitUntil([&] { return t.Dead("term"); });
  }
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// kitty's overlay binding of docs/kitty.md, with kitty drawing through software OpenGL into
// Xvfb; the key is pressed with xdotool, the windows are read with kitty's remote control.
class KittyBinding : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"kitty", "Xvfb", "xdotool"})
      if (!e2e::Installed(program)) VEL_SKIP_WITHOUT(program);
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
    if (!fs::exists(SourceDir() / "docs/kitty.md")) VEL_SKIP_WITHOUT("docs/kitty.md");
    Build = build;
    char tmpl[] = "/tmp/vel-kitty-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Xvfb = fork();
    if (Xvfb == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and the newline apart, and ends if the pipe is gone in between:
    // the pipe stays open until the whole line is in.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
      char buf[16];
      ssize_t n = 0;
      if (poll(&p, 1, 10000) <= 0 || (n = read(fds[0], buf, sizeof buf)) <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not start";
    Display = ":" + number.substr(0, number.find('\n'));
  }
  void TearDown() override {
    for (const pid_t pid : {Kitty, Xvfb})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    std::error_code ec;
    if (!Dir.empty()) fs::remove_all(Dir, ec);
  }

  // Starts kitty 80x25 with the documented line as its whole configuration, running `command`.
  void StartKitty(const std::string& line, const std::string& command) {
    std::ofstream(Dir + "/kitty.conf") << line << "\nallow_remote_control yes\n";
    const writer::Bytes help = [] {
      writer::HelpSource src;
      src.WinWidth = 40;
      src.Topics = {{"strncpy", "Copies at most n characters.\r", true}};
      return writer::BuildHelpFile(src);
    }();
    std::ofstream(Dir + "/VEL.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
    Kitty = fork();
    if (Kitty == 0) {
      if (chdir(Dir.c_str()) != 0) _exit(126);
      const int log = open((Dir + "/kitty.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      setenv("DISPLAY", Display.c_str(), 1);
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      setenv("PATH", (Build + ":" + std::getenv("PATH")).c_str(), 1);
      setenv("HOME", Dir.c_str(), 1);  // no user's configuration or state
      unsetenv("TMUX");
      unsetenv("TMUX_PANE");
      execlp("kitty", "kitty", "--config", (Dir + "/kitty.conf").c_str(), "--listen-on",
             ("unix:" + Dir + "/sock").c_str(), "-o", "initial_window_width=80c", "-o",
             "initial_window_height=25c", "-o", "remember_window_size=no", "sh", "-c", command.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The text of kitty's active window.
  std::string Text() const {
    std::string out;
    e2e::RunProgram({"kitty", "@", "--to", "unix:" + Dir + "/sock", "get-text"}, &out);
    return out;
  }
  // Waits at most a minute, however long each look at kitty takes.
  bool WaitForText(const std::string& text, bool present = true) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if ((Text().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // With no window manager the keyboard follows the pointer: it is put on kitty's window first.
  // kitty answers remote control before its window is mapped, and a key pressed until then goes
  // to the root window and is lost: the press waits (a minute at most) for the window to show.
  bool Press(const char* key) const {
    return e2e::RunProgram({"sh", "-c",
                            "export DISPLAY=" + Display +
                                "; timeout 60 xdotool search --sync --onlyvisible --class kitty >/dev/null"
                                " && exec xdotool mousemove 20 20 key " +
                                key}) == 0;
  }

  std::string Dir, Display, Build;
  pid_t Xvfb = -1, Kitty = -1;
};

TEST_F(KittyBinding, F1PopsVelUpOverTheWindowOnTheWordUnderTheCursor) {
  const std::string doc = ReadFile((SourceDir() / "docs/kitty.md").string());
  const size_t at = doc.find("\nmap f1 ");
  ASSERT_NE(at, std::string::npos) << "docs/kitty.md has no binding";
  // A row longer than the window, which kitty hands on joined, before the word's row; kitty
  // hands tabs as they were printed.
  StartKitty(doc.substr(at + 1, doc.find('\n', at + 1) - at - 1),
             "printf '%0100d\\nx\\tcall\\tstrncpy now\\033[3;18H' 0; exec sleep 1000");
  ASSERT_TRUE(WaitForText("strncpy now")) << "kitty did not come up under Xvfb on " << Display << ":\n"
                                          << ReadFile(Dir + "/kitty.log");
  const std::string before = Text();
  ASSERT_TRUE(Press("F1")) << "kitty's window did not show";
  ASSERT_TRUE(WaitForText("Copies at most n characters.")) << Text() << ReadFile(Dir + "/kitty.log");
  std::vector<std::string> rows;
  std::string all = Text(), row;
  for (const char c : all) c == '\n' ? (rows.push_back(RightTrimmed(row)), row.clear()) : void(row += c);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::string(80, '0'));  // the joined row wrapped again at the window's width
  EXPECT_EQ(rows[1], std::string(20, '0'));
  EXPECT_EQ(rows[2], "x       call    strncpy now");  // at the tab stops, as kitty showed it
  EXPECT_EQ(Find(rows, Title("strncpy")).first, 4);   // below the cursor row
  ASSERT_TRUE(Press("Escape"));
  ASSERT_TRUE(WaitForText("Copies at most", false)) << Text();
  EXPECT_EQ(Text(), before);
}

}  // namespace
}  // namespace vel
