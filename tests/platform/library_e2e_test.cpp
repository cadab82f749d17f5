// vel over a library in a private tmux server: the whole identifier under the cursor finds its
// page, a cross-reference leads into another file of the library and Alt-F1 comes back to the page
// and selection it left, and the pane is as it was afterwards. vel runs from a directory of its
// own, so that no VEL.HLP lies beside it. Needs tmux and vel in $VEL_BUILD_DIR; skips without them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/tmux_driver.h"
#include "tests/helpfile/library_fixture.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;
using e2e::Tmux;

// printf(3) and pthread_create(3) in man3.hlp, whose topic 2 is a stub for write(2) in man2.hlp.
void WriteLibrary(const std::string& dir) {
  fs::create_directories(dir);
  const std::string printf3 = "printf formats its arguments.\rSee " + writer::Xref(2, "write(2)") + ".";
  test::LibraryDir(
      {{"man2.hlp", {{"write", "2", "write(2) writes to a file descriptor, in man2.hlp"}}},
       {"man3.hlp",
        {{"printf", "3", printf3}, {"write", "2", "write(2) is in man2.hlp"}, {"pthread_create", "3"}}}},
      [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        FileInfo info;
        EXPECT_EQ(PathStat(path, info), 0) << path;
        return info.MTime;
      },
      test::Index::Written, "", {{1, 2, 0, 1}});
}

class LibraryEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) GTEST_SKIP() << "vel is not built";
    fs::create_directories(T.Dir + "/bin");
    fs::copy_file(fs::path(build) / "vel", T.Dir + "/bin/vel");
    WriteLibrary(T.Dir + "/lib");
  }

  // Both panes show two lines of C with the cursor at (col, row); the "vel" one then runs vel over
  // the library, which leaves its exit code in rc.
  void Launch(int col, int row) {
    const std::string text = "printf '\\033[2J\\033[H  rc = pthread_create(&t, 0, run, 0);\\r\\n"
                             "  n = printf(\"%%d\", rc);\\033[" +
                             std::to_string(row) + ";" + std::to_string(col) + "H'; ";
    ASSERT_TRUE(T.Start("ref", text + "exec sleep 1000"));
    ASSERT_TRUE(T.Start("vel", text + "VELPATH=" + Quote(T.Dir + "/lib") + " " + Quote(T.Dir + "/bin/vel") +
                                   "; echo $? > rc; exec sleep 1000"));
    ASSERT_TRUE(T.WaitForText("ref", "pthread_create"));
  }

  void ExpectPaneAsBefore() const {
    ASSERT_TRUE(Tmux::WaitUntil([&] { return !ReadFile(T.Dir + "/rc").empty(); })) << T.Capture("vel", false);
    EXPECT_EQ(ReadFile(T.Dir + "/rc"), "0\n");
    Tmux::WaitUntil([&] { return T.Capture("vel") == T.Capture("ref"); });
    EXPECT_EQ(T.Capture("vel"), T.Capture("ref"));
  }

  Tmux T;
};

TEST_F(LibraryEndToEnd, TheWholeIdentifierUnderTheCursor) {
  Launch(15, 1);  // on the underscore of pthread_create, which ends the letters-only word
  ASSERT_TRUE(T.WaitForText("vel", "pthread_create(3) in man3.hlp")) << T.Capture("vel", false);
  EXPECT_NE(T.Rows("vel")[1].find(" pthread_create "), std::string::npos) << T.Rows("vel")[1];
  T.Keys("vel", {"Escape"});
  ExpectPaneAsBefore();
}

TEST_F(LibraryEndToEnd, ACrossReferenceIntoAnotherFileAndAltF1Back) {
  Launch(9, 2);  // on printf
  ASSERT_TRUE(T.WaitForText("vel", "printf formats its arguments.")) << T.Capture("vel", false);
  const std::string left = T.Capture("vel");  // write(2) selected, the only cross-reference

  T.Keys("vel", {"Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "write(2) writes to a file descriptor, in man2.hlp")) << T.Capture("vel", false);
  EXPECT_NE(T.Rows("vel")[2].find(" write "), std::string::npos) << T.Rows("vel")[2];

  T.Keys("vel", {"M-F1"});
  ASSERT_TRUE(T.WaitForText("vel", "printf formats its arguments.")) << T.Capture("vel", false);
  Tmux::WaitUntil([&] { return T.Capture("vel") == left; });
  EXPECT_EQ(T.Capture("vel"), left);  // the same page with the same selection

  T.Keys("vel", {"Escape"});
  ExpectPaneAsBefore();
}

}  // namespace
}  // namespace vel
