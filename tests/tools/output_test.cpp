// velc's outputs: whatever stands at the output's path (a planted link, a FIFO, a device, a name
// near the length limit), the bytes reach a new file renamed into place, nothing else is written,
// and no new file is left behind by a failure or a terminating signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tests/support/support.h"
#include "tools/velc/velc.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

bool Write(const std::string& path, const std::string& text, std::string& why) {
  return velc::WriteOutput(path, text.data(), text.size(), why);
}

// What stands at the output decides: a file or a link to one (or to nothing) is replaced by the
// new file, the link's target untouched; a folder, FIFO or device is refused at once. A FIFO
// would block an open for writing: the alarm ends the test if the write waits on one.
TEST(Output, WhatStandsAtTheOutputIsReplacedOrRefusedNeverWritten) {
  test::TempDir dir;
  const std::string d = dir.Path();
  const std::string victim = dir.Write("victim", {'v'});
  const std::string longName(250, 'n');  // with a prefix and a suffix, no longer a valid name
  ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
  fs::create_directory(d + "/folder");
  fs::create_symlink(victim, d + "/to-victim");
  fs::create_symlink(victim, d + "/" + longName);
  fs::create_symlink(d + "/missing", d + "/dangling");
  fs::create_symlink("/dev/null", d + "/to-null");
  fs::create_symlink(d + "/fifo", d + "/to-fifo");
  dir.Write("plain", {'o', 'l', 'd'});
  struct Case {
    std::string name;
    std::string why;  // empty: written
  } cases[] = {
      {"new", ""},        {"plain", ""},      {"to-victim", ""},
      {longName, ""},     {"dangling", ""},   {"fifo", "not a regular file"},
      {"to-fifo", "not a regular file"},      {"to-null", "not a regular file"},
      {"folder", "Is a directory"},           {"folder/", "Is a directory"},
      {"absent/out", "No such file or directory"},
  };
  const std::set<std::string> before = Names(d);
  alarm(20);
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(Write(d + "/" + c.name, "fresh", why), c.why.empty()) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
    if (c.why.empty()) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d + "/" + c.name))) << c.name;
      EXPECT_EQ(ReadAll(d + "/" + c.name), "fresh") << c.name;
    }
  }
  alarm(0);
  EXPECT_EQ(ReadAll(victim), "v");
  EXPECT_EQ(ReadAll("/dev/null"), "");
  std::set<std::string> after = before;
  after.insert("new");
  EXPECT_EQ(Names(d), after);  // no new file left beside the outputs
  EXPECT_TRUE(fs::is_fifo(d + "/fifo"));
  EXPECT_TRUE(fs::is_symlink(d + "/to-null"));
}

// A replaced file keeps its permissions; a new one gets those the umask leaves.
TEST(Output, PermissionsOfAReplacedFileAreKept) {
  test::TempDir dir;
  const std::string old = dir.Write("old", {'x'});
  ASSERT_EQ(chmod(old.c_str(), 0640), 0);
  const mode_t mask = umask(022);
  std::string why;
  EXPECT_TRUE(Write(old, "new", why)) << why;
  EXPECT_TRUE(Write(dir.Path() + "/fresh", "new", why)) << why;
  umask(mask);
  struct stat st = {};
  ASSERT_EQ(stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat((dir.Path() + "/fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A fill that fails leaves the output as it was, its reason said, and nothing beside it.
TEST(Output, AFailedFillLeavesTheOutputAsItWas) {
  test::TempDir dir;
  const std::string out = dir.Write("out", {'o', 'l', 'd'});
  std::string why;
  EXPECT_FALSE(velc::WriteOutputFrom(
      out,
      [](int fd, std::string& failed) {
        velc::WriteAll(fd, "part", 4, failed);
        failed = "the disk is full";
        return false;
      },
      why));
  EXPECT_EQ(why, "the disk is full");
  EXPECT_EQ(ReadAll(out), "old");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out"});
}

// A velc ended by a signal while it writes leaves no new file behind, and ends of that signal; a
// signal the caller ignores stays ignored.
TEST(Output, ATerminatingSignalLeavesNoNewFile) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    test::TempDir dir;
    const std::string out = dir.Write("out", {'o', 'l', 'd'});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string why;
      velc::WriteOutputFrom(
          out,
          [sig](int fd, std::string& failed) {
            velc::WriteAll(fd, "part", 4, failed);
            raise(sig);
            return true;
          },
          why);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
    EXPECT_EQ(ReadAll(out), "old");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"out"}) << sig;
  }
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &before);
  test::TempDir dir;
  std::string why;
  EXPECT_TRUE(velc::WriteOutputFrom(
      dir.Path() + "/out",
      [](int fd, std::string& failed) {
        raise(SIGHUP);
        return velc::WriteAll(fd, "whole", 5, failed);
      },
      why));
  sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(ReadAll(dir.Path() + "/out"), "whole");
}

}  // namespace
}  // namespace vel
