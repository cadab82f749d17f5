// LocateFile's order (as named, beside the program, along PATH, the installed copy) with real
// directories on the host convention, and the DOS convention through an environment block of its own.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/helpfile/fixture.h"

namespace vel::test {
namespace {

// The path found, or "" when none is (the name then comes back unchanged).
std::string Located(const std::string& name) {
  std::string path;
  if (LocateFile(PStr(name), path)) return path;
  EXPECT_EQ(path, name);
  return "";
}

class LocateHost : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    namespace fs = std::filesystem;
    saved_ = fs::current_path();
    for (const char* d : {"cwd", "prog", "p1", "p2"}) fs::create_directories(fs::path(dir.Path()) / d);
    fs::current_path(fs::path(dir.Path()) / "cwd");
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    HelpTest::TearDown();
  }
  std::string In(const std::string& sub) const { return dir.Path() + "/" + sub; }
  std::string Put(const std::string& sub) const { return dir.Write(sub + "/VEL.HLP", {'x'}); }

  TempDir dir;
  std::filesystem::path saved_;
};

TEST_F(LocateHost, AsNamedThenProgramDirThenPath) {
  const std::string program = In("prog") + "/vel";
  UseEnv(EnvBlockOf({"HOME=/x", "PATH=" + In("p1") + ":" + In("p2")}, program));
  for (const char* d : {"cwd", "prog", "p1", "p2"}) Put(d);

  EXPECT_EQ(Located("VEL.HLP"), "VEL.HLP");  // the current directory comes first
  std::filesystem::remove("VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), In("prog") + "/VEL.HLP");
  std::filesystem::remove(In("prog") + "/VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), In("p1") + "/VEL.HLP");
  std::filesystem::remove(In("p1") + "/VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), In("p2") + "/VEL.HLP");
  std::filesystem::remove(In("p2") + "/VEL.HLP");

  std::string path;
  EXPECT_FALSE(LocateFile(PStr("VEL.HLP"), path));
  EXPECT_EQ(path, "VEL.HLP");  // the name comes back unchanged
}

TEST_F(LocateHost, InstalledCopyOnlyWhenTheOthersFindNothing) {
  namespace fs = std::filesystem;
  fs::create_directories(In("inst/bin"));
  fs::create_directories(In("inst/share/vel"));
  const std::string installed = In("inst/bin") + "/../share/vel/VEL.HLP";
  struct {
    const char* what;
    std::vector<const char*> copies;  // directories holding a VEL.HLP besides the installed one
    bool path;                        // whether there is a PATH variable
    std::string found;
  } cases[] = {
      {"only the installed copy", {}, true, installed},
      {"no PATH variable", {}, false, installed},
      {"the current directory wins", {"cwd"}, true, "VEL.HLP"},
      {"the program's directory wins", {"inst/bin"}, true, In("inst/bin") + "/VEL.HLP"},
      {"a PATH directory wins", {"p2"}, true, In("p2") + "/VEL.HLP"},
  };
  dir.Write("inst/share/vel/VEL.HLP", {'x'});
  for (auto& c : cases) {
    for (const char* d : {"cwd", "inst/bin", "p2"}) fs::remove(In(d) + "/VEL.HLP");
    for (const char* d : c.copies) Put(d);
    std::vector<std::string> vars = {"HOME=/x"};
    if (c.path) vars.push_back("PATH=" + In("p1") + ":" + In("p2"));
    UseEnv(EnvBlockOf(vars, In("inst/bin") + "/vel"));
    EXPECT_EQ(Located("VEL.HLP"), c.found) << c.what;
  }
  for (const char* d : {"cwd", "inst/bin", "p2", "inst/share/vel"}) fs::remove(In(d) + "/VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), "") << "no copy anywhere";
}

TEST_F(LocateHost, PathVariableRules) {
  Put("p2");
  const std::string p2 = In("p2") + "/VEL.HLP";
  struct {
    const char* what;
    std::vector<std::string> vars;
    std::string found;
  } cases[] = {
      {"empty pieces skipped", {"PATH=::" + In("p1") + "::" + In("p2") + "/:"}, p2},
      {"lower-case name", {"path=" + In("p2")}, ""},
      {"mixed-case name", {"Path=" + In("p2")}, ""},
      {"inside another name", {"MYPATH=" + In("p2")}, ""},
      {"after a look-alike", {"MYPATH=" + In("p1"), "PATH=" + In("p2")}, p2},
      {"value with PATH= inside", {"X=PATH=" + In("p2")}, ""},
  };
  for (auto& c : cases) {
    UseEnv(EnvBlockOf(c.vars, In("prog") + "/vel"));
    EXPECT_EQ(Located("VEL.HLP"), c.found) << c.what;
  }
}

// The host searches the whole PATH, however long, and takes directories longer than a PStr,
// for the program's directory as for PATH entries.
TEST_F(LocateHost, PathsOfAnyLength) {
  std::string deep = In("deep");
  for (int i = 0; i < 3; ++i) deep += "/" + std::string(120, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.size(), 255u);
  const std::string file = dir.Write(deep.substr(dir.Path().size() + 1) + "/VEL.HLP", {'x'});
  Put("p2");
  std::string crowd;
  while (crowd.size() < 70000) crowd += In("none") + ":";
  struct {
    const char* what;
    std::vector<std::string> vars;
    std::string program;
    std::string found;
  } cases[] = {
      {"PATH past 64 KB", {"PATH=" + crowd + In("p2")}, In("prog") + "/vel", In("p2") + "/VEL.HLP"},
      {"long PATH entry", {"PATH=" + In("p1") + ":" + deep}, In("prog") + "/vel", file},
      {"long program directory", {"PATH=" + In("p1")}, deep + "/vel", file},
  };
  for (auto& c : cases) {
    UseEnv(EnvBlockOf(c.vars, c.program));
    EXPECT_EQ(Located("VEL.HLP"), c.found) << c.what;
  }
}

// Only a regular file counts: a FIFO would hang the first read, a device yields no help file.
TEST_F(LocateHost, OnlyRegularFilesAreFound) {
  const std::string p1 = Put("p1");
  UseEnv(EnvBlockOf({"PATH=" + In("p1")}, In("prog") + "/vel"));
  const std::string here = In("cwd") + "/VEL.HLP";
  struct {
    const char* what;
    bool (*make)(const std::string& path);
  } cases[] = {
      {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
      {"device", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }},
      {"directory", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
  };
  for (auto& c : cases) {
    std::filesystem::remove_all(here);
    ASSERT_TRUE(c.make(here)) << c.what;
    EXPECT_FALSE(FileExists("VEL.HLP")) << c.what;
    EXPECT_EQ(Located("VEL.HLP"), p1) << c.what;
  }
}

// The file is opened where it is found, once: no gap between a check and a second open in which
// another file could take its place.
TEST_F(LocateHost, OpenHelpOpensTheFoundFileOnce) {
  writer::Bytes bytes = writer::BuildHelpFile(Source({TextTopic("Alpha", "first")}));
  const std::string path = dir.Write("p1/VEL.HLP", bytes);
  UseEnv(EnvBlockOf({"PATH=" + In("p1")}, In("prog") + "/vel"));
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: inotify folds an event into an identical one still unread.
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), 1, 1, 10, 3, Colors, help), 0);
  alignas(inotify_event) char events[4096];
  ssize_t n = read(watch, events, sizeof events);
  close(watch);
  ASSERT_GT(n, 0);
  int opens = 0;
  for (ssize_t at = 0; at < n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
    opens += (e->mask & IN_OPEN) != 0;
    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(TopicName(help, 1).View(), "Alpha");
}

TEST_F(LocateHost, OpenHelpFindsTheFileAlongPath) {
  writer::Bytes bytes = writer::BuildHelpFile(Source({TextTopic("Alpha", "first")}));
  dir.Write("p1/VEL.HLP", bytes);
  UseEnv(EnvBlockOf({"PATH=" + In("p1")}, In("prog") + "/vel"));
  ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), 1, 1, 10, 3, Colors, help), 0);
  EXPECT_EQ(TopicName(help, 1).View(), "Alpha");
}

class LocateDos : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    SetPathConvention(PathStyle::Dos);
    UseMemoryFiles(true);
  }
  void Put(const char* path) { AddMemoryFile(path, reinterpret_cast<const uint8_t*>("x"), 1); }
};

TEST_F(LocateDos, ProgramDirectoryForms) {
  struct {
    const char* program;
    const char* file;
  } cases[] = {
      {"C:\\TOOLS\\VIEW.EXE", "C:\\TOOLS\\VEL.HLP"},
      {"C:\\VIEW.EXE", "C:\\VEL.HLP"},
      {"C:VIEW.EXE", "C:VEL.HLP"},
  };
  for (auto& c : cases) {
    ClearMemoryFiles();
    Put(c.file);
    UseEnv(EnvBlockOf({"COMSPEC=C:\\COMMAND.COM"}, c.program));
    EXPECT_EQ(Located("VEL.HLP"), c.file) << c.program;
    UseEnv(EnvBlockOf({"COMSPEC=C:\\COMMAND.COM"}, c.program), 0x0210);  // before 3.00: not tried
    EXPECT_EQ(Located("VEL.HLP"), "") << c.program;
  }
}

TEST_F(LocateDos, PathPiecesInOrder) {
  const std::vector<std::string> vars = {"MYPATH=X:\\", "PATH=C:\\DOS;;D:\\BIN\\;E:"};
  UseEnv(EnvBlockOf(vars, "A:\\VIEW.EXE"));
  Put("X:\\VEL.HLP");  // only a match at the start of a variable counts
  Put("E:VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), "E:VEL.HLP");
  Put("D:\\BIN\\VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), "D:\\BIN\\VEL.HLP");
  Put("C:\\DOS\\VEL.HLP");
  EXPECT_EQ(Located("vel.hlp"), "C:\\DOS\\vel.hlp");
  Put("A:\\VEL.HLP");
  EXPECT_EQ(Located("VEL.HLP"), "A:\\VEL.HLP");
  AddMemoryFile("VEL.HLP", reinterpret_cast<const uint8_t*>("x"), 1);
  EXPECT_EQ(Located("VEL.HLP"), "VEL.HLP");
}

TEST_F(LocateDos, EnvironmentLimits) {
  Put("C:\\DOS\\VEL.HLP");
  Put("C:\\TOOLS\\VEL.HLP");

  // Each limit on both sides. The program's path must end within 100 bytes, so 99 characters
  // are its most; otherwise only PATH is tried. The strings must end, their two zero bytes
  // included, within the first 32767 bytes; otherwise nothing but the name is tried. With
  // PATH=C:\DOS and JUNK= the pair's second byte is byte 19 + the junk's length.
  const std::string tools = "C:\\TOOLS\\";
  struct {
    const char* what;
    size_t programLen, junk;
    std::string found;
  } cases[] = {
      {"program path of 99", 99, 0, "C:\\TOOLS\\VEL.HLP"},
      {"program path of 100", 100, 0, "C:\\DOS\\VEL.HLP"},
      {"strings end at byte 32767", 17, 32767 - 19, "C:\\TOOLS\\VEL.HLP"},
      {"strings end at byte 32768", 17, 32768 - 19, ""},
  };
  for (const auto& c : cases) {
    const std::string program = tools + std::string(c.programLen - tools.size(), 'V');
    std::vector<std::string> vars = {"PATH=C:\\DOS"};
    if (c.junk > 0) vars.push_back("JUNK=" + std::string(c.junk, 'j'));
    UseEnv(EnvBlockOf(vars, program));
    EXPECT_EQ(Located("VEL.HLP"), c.found) << c.what;
  }

  // No pair of zero bytes at all.
  std::string bare = "PATH=C:\\DOS";
  SetEnvironment(reinterpret_cast<const uint8_t*>(bare.data()), bare.size(), 0x0500);
  EXPECT_EQ(Located("VEL.HLP"), "");
}

}  // namespace
}  // namespace vel::test
