// vel -k, -K and -w over a library that velc --man writes from pages made here: which file and
// topic a word leads to, where vel looks, and the topics whose names, descriptions or texts hold
// a word listed in a real tmux pane, read one by one (at the page of the text found) and left
// with Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_driver.h"
#include "tools/velc/velc.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::RunProgram;

std::string Page(const std::string& name, const std::string& section, const std::string& what,
                 const std::string& text) {
  return ".TH " + name + " " + section + " 2024-01-01 test\n.SH NAME\n" + name + " \\- " + what +
         "\n.SH DESCRIPTION\n" + text + "\n";
}

class Finding : public testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (!build || !fs::exists(fs::path(build) / "vel")) VEL_SKIP_WITHOUT("the built vel");
    if (RunProgram({"sh", "-c", "command -v mandoc >/dev/null"}) != 0) VEL_SKIP_WITHOUT("mandoc");
    if (!e2e::HaveTmux()) VEL_SKIP_WITHOUT("tmux");
    // vel alone in a folder, so that no VEL.HLP beside it comes first.
    fs::create_directories(T.Dir + "/bin");
    fs::copy_file(fs::path(build) / "vel", T.Dir + "/bin/vel");
    Vel = T.Dir + "/bin/vel";
    fs::create_directories(T.Dir + "/man/man3");
    fs::create_directories(T.Dir + "/man/man2");
    std::ofstream(T.Dir + "/man/man3/spawn_worker.3")
        << Page("spawn_worker", "3", "start a worker thread", "Starts one.");
    std::ofstream(T.Dir + "/man/man3/join_worker.3")
        << Page("join_worker", "3", "wait for a worker thread to end", "Waits.");
    std::ofstream(T.Dir + "/man/man2/close_box.2") << Page("close_box", "2", "close a box", "Closes it.");
    // A page whose phrase, far down, is set over two lines.
    std::string filler;
    for (int i = 0; i < 40; ++i) filler += ".PP\nFiller paragraph " + std::to_string(i) + ".\n";
    std::ofstream(T.Dir + "/man/man2/long_read.2")
        << Page("long_read", "2", "read at length", filler + ".PP\nAt last the hidden\n.br\nphrase is here.");
    std::ostringstream out, err;
    ASSERT_EQ(velc::RunVelc({"--man", T.Dir + "/man", "-o", T.Dir + "/lib"}, out, err), 0) << err.str();
  }

  // vel run with the library and no other help file; standard output and the exit status.
  int Run(const std::string& args, std::string& out) {
    return RunProgram({"sh", "-c",
                       "cd / && HOME=/nonexistent XDG_DATA_DIRS=/nonexistent VELPATH=" + Quote(T.Dir + "/lib") +
                           " " + Quote(Vel) + " " + args + " 2>&1"},
                      &out);
  }
  bool Shows(const std::string& text) { return T.WaitForText("f", text); }

  e2e::Tmux T;
  std::string Vel;
};

TEST_F(Finding, WhichFileAndTopicAWordLeadsTo) {
  std::string out;
  EXPECT_EQ(Run("-w join_worker", out), 0);
  EXPECT_EQ(out.rfind(T.Dir + "/lib/", 0), 0u) << out;
  EXPECT_NE(out.find(".hlp: join_worker\n"), std::string::npos) << out;
  EXPECT_EQ(Run("-s 2 -w close", out), 0);  // a containing name, in the section asked for
  EXPECT_NE(out.find(": close_box\n"), std::string::npos) << out;
  EXPECT_EQ(Run("-w no_such_name", out), 1);
  EXPECT_NE(out.find("no topic for no_such_name"), std::string::npos) << out;

  // Alone: where VEL.HLP was looked for (found nowhere here), the directories, the files.
  EXPECT_EQ(Run("-w", out), 0);
  EXPECT_NE(out.find("VEL.HLP looked for at:\n  VEL.HLP\n  " + T.Dir + "/bin/VEL.HLP\n"), std::string::npos) << out;
  EXPECT_NE(out.find("library directories (VELPATH):\n  " + T.Dir + "/lib\n"), std::string::npos) << out;
  EXPECT_NE(out.find("help files in the order they are searched:\n  " + T.Dir + "/lib/"), std::string::npos) << out;
  EXPECT_EQ(out.find("(found)"), std::string::npos) << out;
}

TEST_F(Finding, TopicsByWhatTheyAreAbout) {
  std::string out;
  EXPECT_EQ(Run("-k nothing_like_it", out), 1);
  EXPECT_NE(out.find("nothing appropriate for nothing_like_it"), std::string::npos) << out;

  // Two pages say "thread" in their NAME lines: a list of both, in name order.
  const std::string env = "VELPATH=" + Quote(T.Dir + "/lib") + " HOME=/nonexistent XDG_DATA_DIRS=/nonexistent ";
  ASSERT_TRUE(T.Start("f", env + Quote(Vel) + " -k THREAD; echo status=$?; exec sleep 1000"));
  ASSERT_TRUE(Shows("join_worker(3) - wait for a worker thread to end")) << T.Capture("f", false);
  ASSERT_TRUE(Shows("spawn_worker(3) - start a worker thread")) << T.Capture("f", false);
  EXPECT_EQ(T.Capture("f", false).find("close_box"), std::string::npos);
  T.Keys("f", {"Down", "Enter"});  // the second: its page in the help window
  ASSERT_TRUE(Shows("Starts one.")) << T.Capture("f", false);
  T.Keys("f", {"Escape"});  // back to the list
  ASSERT_TRUE(T.WaitUntil([&] { return T.Capture("f", false).find("Starts one.") == std::string::npos; }));
  ASSERT_TRUE(Shows("join_worker(3)")) << T.Capture("f", false);
  T.Keys("f", {"Escape"});
  EXPECT_TRUE(Shows("status=0")) << T.Capture("f", false);

  // One match: its topic at once.
  T.Run({"kill-session", "-t", "f"});
  ASSERT_TRUE(T.Start("f", env + Quote(Vel) + " -k box; echo status=$?; exec sleep 1000"));
  ASSERT_TRUE(Shows("Closes it.")) << T.Capture("f", false);
  T.Keys("f", {"Escape"});
  EXPECT_TRUE(Shows("status=0")) << T.Capture("f", false);
}

TEST_F(Finding, TopicsByTheirText) {
  std::string out;
  EXPECT_EQ(Run("-K 'not in any page'", out), 1);
  EXPECT_NE(out.find("nothing appropriate for not in any page"), std::string::npos) << out;
  // A text as long as a word can be (255 characters, the rest cut) is looked for as any other.
  EXPECT_EQ(Run("-K " + std::string(300, 'x'), out), 1) << out;

  const std::string env = "VELPATH=" + Quote(T.Dir + "/lib") + " HOME=/nonexistent XDG_DATA_DIRS=/nonexistent ";
  // Two texts hold it, each listed with its line.
  ASSERT_TRUE(T.Start("f", env + Quote(Vel) + " -K 'WORKER thread'; echo status=$?; exec sleep 1000"));
  ASSERT_TRUE(Shows("join_worker: join_worker - wait for a worker thread to end")) << T.Capture("f", false);
  ASSERT_TRUE(Shows("spawn_worker: spawn_worker - start a worker thread")) << T.Capture("f", false);
  T.Keys("f", {"Escape"});
  ASSERT_TRUE(Shows("status=0")) << T.Capture("f", false);

  // One, set over two lines and asked for with other blanks: shown at once, at its page; the
  // same with the library's grams, and without them, when every text is read.
  ASSERT_TRUE(fs::exists(T.Dir + "/lib/vel.grams"));
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) fs::remove(T.Dir + "/lib/vel.grams");
    T.Run({"kill-session", "-t", "f"});
    ASSERT_TRUE(T.Start("f", env + Quote(Vel) + " -K 'hidden   phrase'; echo status=$?; exec sleep 1000"));
    ASSERT_TRUE(Shows("At last the hidden")) << pass << T.Capture("f", false);
    EXPECT_TRUE(Shows("phrase is here.")) << T.Capture("f", false);
    EXPECT_TRUE(Shows("PgUp")) << T.Capture("f", false);  // not the first page
    T.Keys("f", {"Escape"});
    EXPECT_TRUE(Shows("status=0")) << T.Capture("f", false);
  }
}

}  // namespace
}  // namespace vel
