// The built vel's command line seen from outside: usage errors, --help and its output failing.
// Needs the vel program in $VEL_BUILD_DIR; skips without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The code stays -1 when there is no exit status to report: the pipes could not be made, or a
// signal ended the program.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs vel with `args`, its standard output to `stdoutPath` (a pipe when empty), no terminal.
Outcome RunVel(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
  Outcome run;
  const char* build = std::getenv("VEL_BUILD_DIR");
  const std::string vel = (fs::path(build ? build : ".") / "vel").string();
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: a form that starts the host fails, not hangs
    // Standard input is at its end from the start, so a read from it returns at once.
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    if (stdoutPath.empty()) {
      dup2(out[1], 1);
    } else {
      const int fd = open(stdoutPath.c_str(), O_WRONLY);
      dup2(fd, 1);
    }
    dup2(err[1], 2);
    std::vector<char*> argv{const_cast<char*>(vel.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null entry.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and the stdio buffers
    // copied from the test program, which would otherwise run or be written a second time.
    _exit(127);
  }
  // A pipe reports its end only when no write end is open. With the parent's own copies left open,
  // the reads below would never return 0.
  close(out[1]);
  close(err[1]);
  char buf[4096];
  // Reading comes before waitpid: a child with more output than the pipe holds would block in its
  // write and never exit.
  for (auto [fd, text] : {std::pair{out[0], &run.out}, std::pair{err[0], &run.err}}) {
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<size_t>(n));
    close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit; a crash gives -1, which no test expects.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class Cli : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so RunVel is not called without a
  // program to start.
  void SetUp() override {
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) GTEST_SKIP() << "vel is not built";
  }
};

TEST_F(Cli, UsageErrorsExit2WithTheReasonAndTheUsageLinesOnly) {
  const std::string usage =
      "Usage: vel [--cursor COL,ROW] [WORD]\n"
      "       vel [--cursor COL,ROW] -- WORD\n"
      "       vel [-s LIST] -k WORD | -K TEXT | -w [WORD]\n";
  const Outcome help = RunVel({"--help"});
  EXPECT_EQ(help.out.rfind(usage + "\n", 0), 0u) << help.out;  // the same lines --help begins with
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x", "printf"}, "unknown option '-x'"},
      {{"printf", "puts"}, "one word at most, not 'printf' and 'puts'"},
      {{"--", "a", "b"}, "one word at most, not 'a' and 'b'"},
      {{"--cursor", "0,0"}, "--cursor needs COL,ROW from 1 to 65535, not '0,0'"},
      {{"--cursor"}, "--cursor needs COL,ROW"},
      {{"-k"}, "-k needs a word to look for"},
      {{"-w", "-k", "x"}, "-k, -K and -w exclude each other"},
      {{"-K", ""}, "-K needs a word to look for"},
      // Arguments are quoted as typed, but nothing in them reaches the terminal raw.
      {{"--\x1b[31m"}, "unknown option '--U+001B[31m'"},
      {{"a\nb", "\x1b]0;t\x07"}, "one word at most, not 'aU+000Ab' and 'U+001B]0;tU+0007'"},
      {{"--cursor=\x9bK"}, "--cursor needs COL,ROW from 1 to 65535, not '\\x9BK'"},
  };
  for (const auto& c : cases) {
    const Outcome run = RunVel(c.args);
    EXPECT_EQ(run.code, 2) << c.reason;
    EXPECT_EQ(run.out, "") << c.reason;
    EXPECT_EQ(run.err,
              "vel: " + std::string(c.reason) + "\n" + usage + "Try 'vel --help' for more information.\n");
  }
}

TEST_F(Cli, HelpNamesEveryFormAndFailsWhenItCannotBeWritten) {
  const Outcome help = RunVel({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  for (const char* form :
       {"vel [--cursor COL,ROW] [WORD]", "-- WORD", "--cursor COL,ROW", "KITTY_PIPE_DATA", "--version"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;

  // Every write to /dev/full fails with "no space left". The skip stands after the checks of the
  // help text, which have run by then.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* option : {"--help", "--version"}) {
    const Outcome full = RunVel({option}, "/dev/full");
    // A failed write exits with 1, apart from the 2 of a usage error.
    EXPECT_EQ(full.code, 1) << option;
    EXPECT_NE(full.err.find("vel: cannot write"), std::string::npos) << full.err;
  }
}

}  // namespace
