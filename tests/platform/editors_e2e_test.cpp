// Editors asking vel for help on a word: vim's keywordprg and Neovim's, K on strncpy, in a tmux
// pane and on a plain terminal of our own. Needs the editor, tmux (for the pane) and the vel
// program in $VEL_BUILD_DIR; skips without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
using e2e::Tmux;

struct Editor {
  const char* name;     // the program
  const char* command;  // started in the test's directory on x.c, with vel on PATH
  bool promptAfter;     // the editor asks for Enter once the program has ended
};

// vim.rc holds the set-up of docs/editors.md that goes back to vim with one Esc.
const Editor Editors[] = {
    {"vim", "vim -N -u NONE -i NONE -c 'set keywordprg=vel' x.c", true},
    {"vim", "vim -N -u vim.rc -i NONE x.c", false},
    {"nvim", "nvim -u NONE -i NONE -c 'set keywordprg=vel' x.c", false},
};

class EditorKeyword : public testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
    Build = build;
    writer::HelpSource src;
    src.WinWidth = 40;
    src.Topics = {{"strcpy", "Copies a string.\r", true},
                  {"strncpy", "Copies at most n characters.\r", true}};
    const writer::Bytes help = writer::BuildHelpFile(src);
    std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
    std::ofstream(T.Dir + "/x.c") << "int main(void) {\n  strncpy(a, b, 3);\n}\n";
    // The lines of docs/editors.md from the command to the setting that uses it.
    const char* source = std::getenv("VEL_SOURCE_DIR");
    const fs::path guide =
        (source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path()) /
        "docs/editors.md";
    const std::string doc = e2e::ReadFile(guide.string());
    const size_t from = doc.find("command! -nargs=1 Vel"), to = doc.find("set keywordprg=:Vel");
    if (from == std::string::npos || to == std::string::npos) VEL_SKIP_WITHOUT("docs/editors.md");
    std::ofstream(T.Dir + "/vim.rc") << doc.substr(from, doc.find('\n', to) - from) << "\n";
  }
  std::string WithVel(const std::string& command) const {
    return "PATH=" + Quote(Build) + ":$PATH " + command;
  }

  Tmux T;
  std::string Build;
};

TEST_F(EditorKeyword, KInATmuxPane) {
  if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
  for (const Editor& e : Editors) {
    if (!e2e::Installed(e.name)) {
      if (e2e::CallersRequired()) ADD_FAILURE() << e.name << " is required but missing";
      std::printf("%s is not installed: not tried\n", e.name);
      continue;
    }
    T.Run({"kill-session", "-t", "ed"});
    ASSERT_TRUE(T.Start("ed", WithVel(e.command) + "; echo $? > rc; exec sleep 1000"));
    ASSERT_TRUE(T.WaitForText("ed", "strncpy(a, b, 3);")) << e.name;
    T.Keys("ed", {"/strncpy", "Enter"});
    T.Keys("ed", {"K"});
    ASSERT_TRUE(T.WaitForText("ed", "Copies at most n characters.")) << e.name << "\n"
                                                                     << T.Capture("ed", false);
    T.Keys("ed", {"Escape"});
    if (e.promptAfter) {
      ASSERT_TRUE(T.WaitForText("ed", "Press ENTER")) << e.command << "\n" << T.Capture("ed", false);
      T.Keys("ed", {"Escape"});
    }
    // The editor is back, with its text and its cursor on the word.
    ASSERT_TRUE(Tmux::WaitUntil([&] {
      const std::string shown = T.Capture("ed", false);
      return shown.find("Copies at most") == std::string::npos &&
             shown.find("Press ENTER") == std::string::npos &&
             shown.find("strncpy(a, b, 3);") != std::string::npos;
    })) << e.name
        << "\n"
        << T.Capture("ed", false);
    T.Keys("ed", {":qa!", "Enter"});
    ASSERT_TRUE(Tmux::WaitUntil([&] { return e2e::ReadFile(T.Dir + "/rc") == "0\n"; })) << e.name;
    fs::remove(T.Dir + "/rc");
  }
}

// Outside tmux the screen cannot be read: the window opens over a blank screen, placed by the
// cursor the terminal reports, and the editor's screen comes back when it redraws.
TEST_F(EditorKeyword, KOnAPlainTerminal) {
  for (const Editor& e : Editors) {
    if (!e2e::Installed(e.name)) {
      if (e2e::CallersRequired()) ADD_FAILURE() << e.name << " is required but missing";
      std::printf("%s is not installed: not tried\n", e.name);
      continue;
    }
    std::string slave;
    const int master = e2e::OpenPty(slave);
    ASSERT_GE(master, 0);
    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      close(master);
      if (chdir(T.Dir.c_str()) != 0) _exit(126);
      unsetenv("TMUX");
      unsetenv("TMUX_PANE");
      setenv("TERM", "xterm", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl("/bin/sh", "sh", "-c", ("PATH=" + Quote(Build) + ":$PATH exec " + e.command).c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    winsize size{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    // Reads until `text` has come, answering cursor position reports; whether it came.
    std::string seen;
    const auto until = [&](const std::string& text) {
      for (int i = 0; i < 300; ++i) {
        if (seen.find(text) != std::string::npos) return true;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        const size_t from = seen.size() > 4 ? seen.size() - 4 : 0;
        seen.append(buf, static_cast<size_t>(n));
        for (size_t at = seen.find("\x1b[6n", from); at != std::string::npos;
             at = seen.find("\x1b[6n", at + 1))
          if (write(master, "\x1b[2;3R", 6) != 6) return false;
      }
      return seen.find(text) != std::string::npos;
    };
    const auto type = [&](const std::string& keys) {
      return write(master, keys.data(), keys.size()) == ssize_t(keys.size());
    };
    EXPECT_TRUE(until("strncpy(a, b, 3);")) << e.name;
    seen.clear();
    ASSERT_TRUE(type("/strncpy\r"));
    ASSERT_TRUE(until("strncpy"));
    seen.clear();
    ASSERT_TRUE(type("K"));
    EXPECT_TRUE(until("Copies at most n characters.")) << e.name << "\n" << seen;
    seen.clear();
    ASSERT_TRUE(type("\x1b"));
    if (e.promptAfter) {
      EXPECT_TRUE(until("Press ENTER")) << e.name;
      ASSERT_TRUE(type("\x1b"));
    }
    EXPECT_TRUE(until("int main(void)")) << e.name << "\n" << seen;  // the editor redraws its text
    ASSERT_TRUE(type(":qa!\r"));
    int status = 0;
    EXPECT_TRUE(Tmux::WaitUntil([&] {
      char buf[4096];
      while (read(master, buf, sizeof buf) > 0) {
      }
      return waitpid(pid, &status, WNOHANG) == pid;
    })) << e.name;
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e.name << " " << status;
  }
}

}  // namespace
}  // namespace vel
