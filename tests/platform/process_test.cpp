// Programs started with an argument vector: what they get (arguments as they stand, the
// directory, the environment added, the descriptors), their exit status, and a program that
// cannot be run failing at the start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

namespace vel {
namespace {

// Runs `args` with its output read back; the exit status.
int RunFor(ProgramStart start, std::string& out) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  start.Out = fds[1];
  std::string why;
  const int pid = StartProgram(start, why);
  close(fds[1]);
  out.clear();
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_GT(pid, 0) << why;
  return pid > 0 ? WaitProgram(pid) : -2;
}

TEST(Programs, GetTheirArgumentsDirectoryAndEnvironment) {
  ProgramStart start;
  start.Args = {"sh", "-c", "printf '%s|%s|%s' \"$0\" \"$VEL_PROBE\" \"$(pwd)\"; exit 3", "a b;$(x)"};
  start.Dir = "/";
  start.Env = {"VEL_PROBE=set", "PATH=/usr/bin:/bin"};
  std::string out;
  EXPECT_EQ(RunFor(start, out), 3);
  EXPECT_EQ(out, "a b;$(x)|set|/");
  // Without input a program reads the end of /dev/null at once.
  start.Args = {"cat"};
  start.Dir.clear();
  EXPECT_EQ(RunFor(start, out), 0);
  EXPECT_EQ(out, "");
}

TEST(Programs, ThatCannotRunFailAtTheStart) {
  for (const char* name : {"vel-no-such-program", "/nonexistent/vel", "/dev/null"}) {
    ProgramStart start;
    start.Args = {name};
    std::string why;
    EXPECT_EQ(StartProgram(start, why), -1) << name;
    EXPECT_FALSE(why.empty()) << name;
  }
  std::string why;
  EXPECT_EQ(StartProgram(ProgramStart{}, why), -1);
}

}  // namespace
}  // namespace vel
