// vel as installed: `cmake --install` of the build into a prefix of its own (or, with
// VEL_INSTALLED_PREFIX set, an installation already made, such as the Debian package's /usr),
// run from PATH by a user who is not root in a private tmux server over a C source. The screen
// it shows is the one the README shows, so the README's picture cannot go stale.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "tests/e2e/tmux_driver.h"
#include "tests/install/install_fixture.h"

namespace vel::test {
namespace {

using e2e::Quote;
using e2e::RunProgram;
using e2e::Tmux;

// The user that runs vel when the tests run as root: nobody.
constexpr uid_t OtherUser = 65534;
constexpr gid_t OtherGroup = 65534;

// Rows without their trailing blanks, and without the blank rows at the end.
std::vector<std::string> Trimmed(std::vector<std::string> rows) {
  for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

// The README's picture: the fenced block after the comment that names this test.
std::vector<std::string> ReadmeScreen() {
  std::vector<std::string> rows;
  bool marked = false, in = false;
  for (const std::string& line : Lines(ReadText(SourceDir() / "README.md"))) {
    if (!marked) {
      marked =
          line.rfind("<!--", 0) == 0 && line.find("tests/install/installed_test.cpp") != std::string::npos;
    } else if (line.rfind("```", 0) == 0) {
      if (in) break;
      in = true;
    } else if (in) {
      rows.push_back(line);
    }
  }
  return rows;
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    if (const char* given = std::getenv("VEL_INSTALLED_PREFIX")) {
      Prefix = given;
    } else {
      const fs::path build = BuildDir();
      if (build.empty() || !fs::exists(build / "vel")) GTEST_SKIP() << "vel is not built";
      char tmpl[] = "/tmp/vel-prefix-XXXXXX";
      ASSERT_NE(mkdtemp(tmpl), nullptr);
      Own = Prefix = tmpl;
      ASSERT_EQ(chmod(tmpl, 0755), 0);
      std::string log;
      ASSERT_EQ(RunProgram({"cmake", "--install", build.string(), "--prefix", Prefix}, &log), 0) << log;
      // Not writable even by its owner, as the file of a package is for every user but root.
      fs::permissions(Prefix + "/share/vel/VEL.HLP",
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    if (geteuid() == 0) {
      T.As = {"setpriv", "--reuid=" + std::to_string(OtherUser), "--regid=" + std::to_string(OtherGroup),
              "--clear-groups", "--"};
      ASSERT_EQ(chown(T.Dir.c_str(), OtherUser, OtherGroup), 0);
    }
  }
  void TearDown() override {
    std::error_code ec;
    if (!Own.empty()) fs::remove_all(Own, ec);
  }

  std::string Prefix;
  std::string Own;  // the prefix this test installed into, removed afterwards
  Tmux T;
};

// The file of tmux bindings that the README tells users to load, as a path in the prefix: the
// package installs into /usr.
std::string ReadmeBindingsFile() {
  const std::string load = "source-file /usr/";
  for (const std::string& line : Lines(ReadText(SourceDir() / "README.md")))
    if (line.rfind(load, 0) == 0) return line.substr(load.size());
  return "";
}

TEST_F(Installed, TheFilesOfAnInstallation) {
  if (Own.empty()) GTEST_SKIP() << "an installation made elsewhere";
  const std::string bindings = ReadmeBindingsFile();
  ASSERT_EQ(bindings, "share/vel/vel.tmux") << "README.md loads the tmux bindings from elsewhere";
  std::set<std::string> got, want = {"bin/vel", "bin/velc", "share/vel/VEL.HLP", bindings};
  for (const char* page : {"vel.1", "velc.1"}) {
    const bool packed = fs::exists(Prefix + "/share/man/man1/" + page + ".gz");
    want.insert(std::string("share/man/man1/") + page + (packed ? ".gz" : ""));
  }
  for (const auto& doc : fs::directory_iterator(SourceDir() / "docs"))
    if (doc.path().extension() == ".md") want.insert("share/doc/vel/" + doc.path().filename().string());
  for (const auto& f : fs::recursive_directory_iterator(Prefix))
    if (!f.is_directory()) got.insert(fs::relative(f.path(), Prefix).string());
  EXPECT_EQ(got, want);
  EXPECT_EQ(access((Prefix + "/bin/vel").c_str(), X_OK), 0);
  EXPECT_EQ(access((Prefix + "/bin/velc").c_str(), X_OK), 0);
}

// Over the sample C source with the cursor on printf: the topic from the installed help file, the
// screen the README shows, and after Esc the text as it was.
TEST_F(Installed, ShowsTheTopicFromPathAsAnotherUser) {
  const std::string sample = ReadText(SourceDir() / "scripts/hello.c");
  ASSERT_FALSE(sample.empty());
  std::ofstream(T.Dir + "/hello.c") << sample;
  // The only VEL.HLP within reach is the installed one: none in the pane's directory, beside
  // the program or along this PATH.
  const std::string path = Prefix + "/bin:/usr/bin:/bin";
  ASSERT_TRUE(
      T.Start("vel", "printf '\\033[2J\\033[H'; cat hello.c; printf '\\033[8;6H'; PATH=" + Quote(path) +
                         "; export PATH; command -v vel > which; id -u > uid; vel; echo $? > rc; "
                         "exec sleep 1000"));

  const std::vector<std::string> readme = ReadmeScreen();
  ASSERT_FALSE(readme.empty()) << "README.md has no screen after a comment naming this test";
  Tmux::WaitUntil([&] { return Trimmed(T.Rows("vel")) == readme; });
  EXPECT_EQ(Joined(Trimmed(T.Rows("vel"))), Joined(readme)) << "the README's screen is not what vel shows";
  EXPECT_EQ(ReadText(T.Dir + "/which"), Prefix + "/bin/vel\n");
  EXPECT_NE(ReadText(T.Dir + "/uid"), "0\n");

  T.Keys("vel", {"Escape"});
  ASSERT_TRUE(Tmux::WaitUntil([&] { return !ReadText(T.Dir + "/rc").empty(); })) << T.Capture("vel", false);
  EXPECT_EQ(ReadText(T.Dir + "/rc"), "0\n");
  EXPECT_EQ(Joined(Trimmed(T.Rows("vel"))), sample);
}

// The installed tmux bindings name the installed program by its full path: loaded into a tmux
// server whose PATH holds no vel, the key still pops the installed vel up, with the installed
// help file.
TEST_F(Installed, TheTmuxBindingsRunTheInstalledProgram) {
  const std::string bindings = Prefix + "/share/vel/vel.tmux";
  const std::string text = ReadText(bindings);
  EXPECT_NE(text.find("'" + Prefix + "/bin/vel --cursor "), std::string::npos) << text;
  EXPECT_NE(text.find("did not start: " + Prefix + "/bin/vel"), std::string::npos) << text;
  // A popup needs a client: the server's own, attached from a second server.
  Tmux inner, outer;
  ASSERT_TRUE(inner.Start("pane", "printf '\\n  printf(x);\\033[2;5H'; exec sleep 1000"));
  ASSERT_EQ(inner.Run({"set-environment", "-g", "PATH", "/usr/bin:/bin"}), 0);
  ASSERT_EQ(inner.Run({"source-file", bindings}), 0);
  ASSERT_TRUE(outer.Start("outer", "TMUX= exec tmux -u -S " + Quote(inner.Socket) + " attach -t pane"));
  outer.Run({"set", "-g", "prefix", "None"});
  ASSERT_TRUE(outer.WaitForText("outer", "printf(x)"));
  outer.Keys("outer", {"C-b"});
  outer.Keys("outer", {"h"});
  EXPECT_TRUE(outer.WaitForText("outer", "Writes text to stdout.")) << outer.Capture("outer", false);
  outer.Keys("outer", {"Escape"});
  EXPECT_TRUE(Tmux::WaitUntil([&] { return outer.Capture("outer", false).find("Writes") == std::string::npos; }));
}

TEST_F(Installed, ManShowsBothPages) {
  if (RunProgram({"sh", "-c", "command -v man"}) != 0) GTEST_SKIP() << "man is not installed";
  struct {
    const char* page;
    const char* name;  // the page's NAME line
  } cases[] = {
      {"vel", "vel - pop-up help for the word under the text cursor"},
      {"velc", "velc - compile help sources into a help file for vel"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RunProgram({"env", "LC_ALL=C", "MANPAGER=cat", "MANWIDTH=80", "man", "-M",
                          Prefix + "/share/man", c.page},
                         &out),
              0)
        << c.page;
    // The NAME line's dash comes out as one dash or two, depending on the formatter.
    const std::regex dashes("[\\s-]+");
    const std::string flat = std::regex_replace(out, dashes, " ");
    const std::string want = std::regex_replace(std::string(c.name), dashes, " ");
    EXPECT_NE(flat.find(want), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vel::test
