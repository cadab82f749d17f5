// The built vel over a screen handed on standard input, as the documented bindings of tmux and
// kitty start it: the screen from stdin, the cursor from --cursor or KITTY_PIPE_DATA, keys from
// the terminal; no tmux client and no cursor report on the way to the first frame; bad input
// ends in a clear result. Needs tmux and the vel program in $VEL_BUILD_DIR; skips without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/tmux_driver.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using e2e::Quote;
using e2e::ReadFile;
using e2e::Tmux;

// The screen handed to vel: printf on row 3 from column 3, in colour.
const std::string Screen =
    "\x1b[1;34m#include\x1b[0m <stdio.h>\n"
    "int main(void) {\n"
    "  \x1b[33mprintf\x1b[0m(\"hello\");\n"
    "}\n";

// The row (from 1) whose text holds the help window's title " printf ", 0 when none does.
int RowOfTitle(const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(" printf ") != std::string::npos) return static_cast<int>(i + 1);
  return 0;
}

class HandedScreenEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
    Vel = (fs::path(build) / "vel").string();
    writer::HelpSource src;
    src.WinWidth = 40;
    src.Topics = {{"printf", "Writes formatted text.\r", true}, {"puts", "Writes a string.\r", true}};
    const writer::Bytes help = writer::BuildHelpFile(src);
    std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
    std::ofstream(T.Dir + "/screen", std::ios::binary) << Screen;
    // A tmux on PATH that notes each run before it does the real one.
    std::string real;
    e2e::RunProgram({"sh", "-c", "command -v tmux"}, &real);
    while (!real.empty() && real.back() == '\n') real.pop_back();
    fs::create_directories(T.Dir + "/spy");
    std::ofstream(T.Dir + "/spy/tmux")
        << "#!/bin/sh\necho ran >> " << Quote(T.Dir + "/tmux-ran") << "\nexec " << Quote(real) << " \"$@\"\n";
    fs::permissions(T.Dir + "/spy/tmux", fs::perms::owner_all);
  }

  // Runs `command` (a shell command around vel) in a pane that shows other text first; its exit
  // code goes to the file rc.
  void Launch(const std::string& command) {
    fs::remove(T.Dir + "/rc");
    T.Run({"kill-session", "-t", "vel"});
    ASSERT_TRUE(T.Start("vel", "printf 'the pane itself'; PATH=" + Quote(T.Dir + "/spy") + ":$PATH; " +
                                   command + "; echo $? > rc; exec sleep 1000"));
  }
  bool WaitRc() const {
    return Tmux::WaitUntil([&] { return !ReadFile(T.Dir + "/rc").empty(); });
  }
  // The pane's first row once the pane shows its own text again (or the wait is over): the shell
  // writes rc as soon as vel has exited, while tmux may still be reading vel's last output.
  std::string FirstRowAfter() const {
    const auto first = [&] {
      const std::vector<std::string> rows = T.Rows("vel");
      return rows.empty() ? std::string() : rows[0];
    };
    Tmux::WaitUntil([&] { return first().rfind("the pane itself", 0) == 0; });
    return first();
  }

  // Starts `vel --cursor 5,3` outside tmux, with the terminal `slave` as its own and `input` as
  // its standard input; its process id.
  pid_t StartOnTerminal(const std::string& slave, int input) const {
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      dup2(fd, 1);
      dup2(fd, 2);
      dup2(input, 0);
      if (chdir(T.Dir.c_str()) != 0) _exit(126);
      unsetenv("TMUX");
      unsetenv("TMUX_PANE");
      setenv("TERM", "xterm", 1);
      execl(Vel.c_str(), Vel.c_str(), "--cursor", "5,3", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  Tmux T;
  std::string Vel;
};

TEST_F(HandedScreenEndToEnd, TheHandedScreenAndCursorWithoutATmuxClient) {
  for (const std::string& how :
       {Quote(Vel) + " --cursor 5,3 < screen", "KITTY_PIPE_DATA=0:5,3:25,80 " + Quote(Vel) + " < screen"}) {
    fs::remove(T.Dir + "/tmux-ran");
    Launch(how);
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text.")) << how << "\n" << T.Capture("vel", false);
    const std::vector<std::string> rows = T.Rows("vel");
    EXPECT_EQ(rows[0].rfind("#include <stdio.h>", 0), 0u) << how;  // the handed screen, not the pane
    EXPECT_EQ(rows[2].rfind("  printf(\"hello\");", 0), 0u) << how;
    EXPECT_NE(T.Capture("vel").find("\x1b[33mprintf"), std::string::npos) << how;  // in its colours
    EXPECT_EQ(RowOfTitle(rows), 4) << how;                                         // below the cursor row
    T.Keys("vel", {"Escape"});
    ASSERT_TRUE(WaitRc()) << how;
    EXPECT_EQ(ReadFile(T.Dir + "/rc"), "0\n") << how;
    EXPECT_EQ(FirstRowAfter().rfind("the pane itself", 0), 0u) << how;
    EXPECT_FALSE(fs::exists(T.Dir + "/tmux-ran")) << how;
  }
}

TEST_F(HandedScreenEndToEnd, BadInputEndsInAClearResult) {
  struct Case {
    const char* what;
    std::string command;  // vel's standard input and options
    const char* shows;    // what comes up; nullptr: vel ends at once with the message
    const char* message;
  } cases[] = {
      {"not UTF-8", "printf '\\377\\376\\300\\n\\n  printf\\n' | VEL --cursor 4,3", "Writes formatted",
       nullptr},
      {"more rows than the terminal", "(printf 'a\\nb\\n  printf\\n'; seq 1000) | VEL --cursor 4,3",
       "Writes formatted", nullptr},
      {"more columns than the terminal", "(printf '%0500d\\n\\n  printf\\n' 0) | VEL --cursor 4,3",
       "Writes formatted", nullptr},
      {"an escape that never ends", "(printf 'a\\033['; yes 1 | head -c 3000000) | VEL --cursor 1,1",
       " Topics ", nullptr},
      {"input without end", "yes '  printf' | VEL --cursor 4,2", "Writes formatted", nullptr},
      {"input that never comes", "mkfifo never; (sleep 60 > never &); VEL --cursor 1,1 < never", " Topics ",
       nullptr},
      {"the cursor right of the screen", "VEL --cursor 81,3 < screen", nullptr,
       "lies outside the 80x25 screen"},
      {"the cursor below the screen", "KITTY_PIPE_DATA=0:1,26:30,80 VEL < screen", nullptr,
       "lies outside the 80x25 screen"},
  };
  for (const auto& c : cases) {
    std::string command = c.command;
    command.replace(command.find("VEL"), 3, Quote(Vel));
    Launch(c.message ? command + " 2> err" : command);
    if (c.shows != nullptr) {
      ASSERT_TRUE(T.WaitForText("vel", c.shows)) << c.what << "\n" << T.Capture("vel", false);
      T.Keys("vel", {"Escape"});
    }
    ASSERT_TRUE(WaitRc()) << c.what;
    EXPECT_EQ(ReadFile(T.Dir + "/rc"), c.message ? "1\n" : "0\n") << c.what;
    if (c.message) {
      EXPECT_NE(ReadFile(T.Dir + "/err").find(c.message), std::string::npos) << c.what;
    }
    EXPECT_EQ(FirstRowAfter().rfind("the pane itself", 0), 0u) << c.what;
  }
}

// The column (from 1) at which `word` starts in a row of UTF-8 text, 0 when it is not there.
int ColumnOf(const std::string& row, const std::string& word) {
  const size_t at = row.find(word);
  if (at == std::string::npos) return 0;
  int col = 1;
  for (size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return col;
}

// Rows that a terminal showed other than byte for byte: the word is read, and drawn, at the
// column where the user saw it.
TEST_F(HandedScreenEndToEnd, HandedRowsStandWhereTheTerminalShowedThem) {
  const struct {
    const char* what;
    const char* printed;  // printf's format
    int putsAt, printfAt;
  } cases[] = {
      {"bytes that are not UTF-8", "\\377\\376\\300 puts \\377\\377 printf\\n", 5, 13},
      {"tabs", "x\\tputs\\tprintf\\n", 9, 17},
      {"both, in colour", "\\033[31m\\377\\tputs\\t\\033[0m\\377printf\\n", 9, 18},
  };
  for (const auto& c : cases) {
    Launch("printf '" + std::string(c.printed) + "' > row; " + Quote(Vel) + " --cursor " +
           std::to_string(c.printfAt + 1) + ",1 < row");
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted")) << c.what << "\n" << T.Capture("vel", false);
    const std::string row = T.Rows("vel")[0];
    EXPECT_EQ(ColumnOf(row, "puts"), c.putsAt) << c.what << ": " << row;
    EXPECT_EQ(ColumnOf(row, "printf"), c.printfAt) << c.what << ": " << row;
    T.Keys("vel", {"Escape"});
    ASSERT_TRUE(WaitRc()) << c.what;
  }
}

// Outside tmux, on a terminal of our own that answers nothing: with the cursor given, the first
// frame comes without a cursor position report.
TEST_F(HandedScreenEndToEnd, AKnownCursorIsNotAskedFor) {
  std::string slave;
  const int master = e2e::OpenPty(slave);
  ASSERT_GE(master, 0);
  const int screen = open((T.Dir + "/screen").c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = StartOnTerminal(slave, screen);
  close(screen);
  ASSERT_GT(pid, 0);
  std::string seen;
  while (seen.find("Writes formatted text.") == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<size_t>(n));
  }
  EXPECT_NE(seen.find("Writes formatted text."), std::string::npos);
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos);
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  int status = 0;
  EXPECT_TRUE(Tmux::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }));
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A terminating signal while vel reads the screen on standard input ends the read at once:
// what comes on standard input after the signal is left unread, and vel ends of the signal.
TEST_F(HandedScreenEndToEnd, ASignalEndsTheReadOfTheScreenAtOnce) {
  std::string slave;
  const int master = e2e::OpenPty(slave);
  ASSERT_GE(master, 0);
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(fcntl(in[1], F_SETFD, FD_CLOEXEC), 0);
  const pid_t pid = StartOnTerminal(slave, in[0]);
  ASSERT_GT(pid, 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  // The first rows, taken in: vel is reading, its signals in place.
  const std::string first = "#include <stdio.h>\n", rest = "  printf(\"hello\");\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  int unread = -1;
  ASSERT_TRUE(Tmux::WaitUntil([&] { return ioctl(in[0], FIONREAD, &unread) == 0 && unread == 0; }));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  int status = 0;
  const bool ended = Tmux::WaitUntil([&] {
    char buf[4096];
    while (read(master, buf, sizeof buf) > 0) {  // whatever vel writes on its way out
    }
    return waitpid(pid, &status, WNOHANG) == pid;
  });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_EQ(ioctl(in[0], FIONREAD, &unread), 0);
  close(in[0]);
  close(in[1]);
  close(master);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(unread, static_cast<int>(rest.size()));
}

}  // namespace
}  // namespace vel
