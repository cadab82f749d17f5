// The built vel in a real terminal: a private tmux server runs it over a prepared pane, keys go
// in with send-keys, and the pane is read back with capture-pane. Needs tmux and the vel program
// in $VEL_BUILD_DIR; skips without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"
#include "tests/e2e/tmux_driver.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using e2e::Quote;
using e2e::ReadFile;
using e2e::Tmux;

// A small help file: printf refers to puts; strcpy is named but has no text.
writer::Bytes FixtureHelp() {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {
      {"printf", "Writes formatted text.\r\rSee also " + writer::Xref(2, "puts") + ".\r", true},
      {"puts", "Writes a string and a new line.\r", true},
      {"strcpy", "", false},
  };
  return writer::BuildHelpFile(src);
}

// The text the panes show before vel starts, and where the cursor is put.
const std::string SampleText =
    "\\033[1;34m#include\\033[0m <stdio.h>\\r\\n"
    "int main(void) {\\r\\n"
    "  \\033[33mprintf\\033[0m(\"hello, \\342\\234\\223 world\\\\n\");\\r\\n"
    "  strcpy(a, b);  1234\\r\\n"
    "}";

class HostEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const char* build = std::getenv("VEL_BUILD_DIR");
    if (build == nullptr || !fs::exists(fs::path(build) / "vel")) GTEST_SKIP() << "vel is not built";
    Vel = (fs::path(build) / "vel").string();
    const writer::Bytes help = FixtureHelp();
    ASSERT_FALSE(help.empty());
    std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
        .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
  }

  // The sample text with the cursor at (col, row), then `then`.
  static std::string Show(int col, int row, const std::string& then) {
    return "printf '\\033[2J\\033[H" + SampleText + "\\033[" + std::to_string(row) + ";" +
           std::to_string(col) + "H'; " + then;
  }

  // Starts the reference pane and the pane that runs `vel` (a shell command) over the same
  // screen. The exit code goes to rc, the terminal modes before and after to before and after.
  // `setup` runs in both panes after the text is shown. The panes are `cols` x `rows`.
  void Launch(int col, int row, const std::string& vel, const std::string& env = "",
              const std::string& setup = "true", int cols = 80, int rows = 25) {
    ASSERT_TRUE(T.Start("ref", Show(col, row, setup + "; exec sleep 1000"), cols, rows));
    ASSERT_TRUE(T.Start("vel",
                        Show(col, row,
                             setup + "; stty -g > before; " + env + " " + vel +
                                 "; echo $? > rc; stty -g > after; "
                                 "exec sleep 1000"),
                        cols, rows));
    ASSERT_TRUE(T.WaitForText("ref", "stdio"));
  }

  bool WaitExit() const {
    return Tmux::WaitUntil([&] { return !ReadFile(T.Dir + "/after").empty(); });
  }

  // vel ended with `rc`, the terminal's modes are as they were before, and so are the pane and its
  // cursor unless vel left messages on it.
  void ExpectAsBefore(bool sameScreen = true, const std::string& rc = "0\n") const {
    ASSERT_TRUE(WaitExit()) << T.Capture("vel", false);
    EXPECT_EQ(ReadFile(T.Dir + "/rc"), rc);
    EXPECT_EQ(ReadFile(T.Dir + "/before"), ReadFile(T.Dir + "/after"));
    if (sameScreen) {
      const std::string cursor =
          "#{cursor_x} #{cursor_y} #{cursor_flag} #{insert_flag} #{origin_flag} #{wrap_flag} "
          "#{keypad_flag}";
      // The shell notes vel's end as soon as vel has exited, while tmux may still be reading vel's
      // last output from the pane: the panes are compared once they agree or the wait is over.
      Tmux::WaitUntil([&] {
        return T.Capture("vel") == T.Capture("ref") && T.Format("vel", cursor) == T.Format("ref", cursor);
      });
      EXPECT_EQ(T.Capture("vel"), T.Capture("ref"));
      EXPECT_EQ(T.Format("vel", cursor), T.Format("ref", cursor));
    }
  }

  // Ends both panes, so that Launch can run again.
  void Relaunch() {
    T.Run({"kill-session", "-t", "vel"});
    T.Run({"kill-session", "-t", "ref"});
    for (const char* f : {"/rc", "/before", "/after"}) fs::remove(T.Dir + f);
  }

  // The process id of vel, the child of the pane's shell; 0 when there is none.
  int VelPid() const {
    const std::string shell = T.Format("vel", "#{pane_pid}");
    return std::atoi(ReadFile("/proc/" + shell + "/task/" + shell + "/children").c_str());
  }

  // Pastes `bytes` into the vel pane in one go, exactly as they are.
  void Paste(const std::string& bytes) const {
    const std::string file = T.Dir + "/paste";
    std::ofstream(file, std::ios::binary) << bytes;
    T.Run({"load-buffer", "-b", "paste", file});
    T.Run({"paste-buffer", "-r", "-d", "-b", "paste", "-t", "vel"});
  }

  // Cells of the vel pane as vel itself would read them.
  std::vector<uint8_t> PaneCells() const {
    InitScreen(80, 25);
    StartOutput({true, false});
    LoadCapture(T.Capture("vel"));
    const uint8_t* c = ScreenCells();
    return {c, c + 80 * 25 * 2};
  }

  static uint8_t Attr(const std::vector<uint8_t>& cells, int row, int col) {
    return cells[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + 1)];
  }

  Tmux T;
  std::string Vel;
};

// vel writes every cell, where the terminal had written only some: blanks at the end differ.
std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The row of the pane's plain text that holds `text`, from 1; 0 when none does.
int RowOf(const std::vector<std::string>& rows, const std::string& text) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(text) != std::string::npos) return static_cast<int>(i + 1);
  return 0;
}

TEST_F(HostEndToEnd, HelpForTheWordUnderTheCursorAndThePaneComesBack) {
  Launch(5, 3, Quote(Vel));  // on the r of printf
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  std::vector<std::string> rows = T.Rows("vel");
  const std::vector<std::string> ref = T.Rows("ref");
  // The cursor row and those above it stay visible; the window runs from row 4 to row 22.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(RightTrimmed(rows[r]), ref[r]) << r;
  EXPECT_EQ(RowOf(rows, "printf"), 3);
  EXPECT_NE(rows[3].find("\u2552"), std::string::npos) << rows[3];  // the frame's top-left corner
  EXPECT_NE(rows[3].find(" printf "), std::string::npos) << rows[3];
  EXPECT_NE(rows[21].find("\u2558"), std::string::npos) << rows[21];
  const int textRow = RowOf(rows, "Writes formatted text.");
  const int textCol = static_cast<int>(rows[textRow - 1].find("Writes")) + 1;
  const std::vector<uint8_t> cells = PaneCells();
  EXPECT_EQ(Attr(cells, textRow, textCol), 0x1E);   // help text: yellow on blue
  EXPECT_EQ(Attr(cells, 4, 10), 0x7E);              // the frame
  EXPECT_EQ(Attr(cells, 3, 3), Attr(cells, 3, 4));  // the text beside the window keeps its colour

  // Enter follows the selected cross-reference into the same window.
  T.Keys("vel", {"Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "Writes a string and a new line."));
  EXPECT_NE(T.Rows("vel")[3].find(" puts "), std::string::npos);

  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, ModesThePaneHadDoNotGarbleTheWindowAndComeBack) {
  // A hidden cursor, inserting characters, rows counted from a scroll region's top (the cursor
  // put back on printf's r), no wrap at the right edge.
  // The keypad sending its own sequences too.
  for (const char* modes :
       {"\\033[?25l", "\\033[4h", "\\033[3;20r\\033[?6h\\033[1;5H", "\\033[?7l", "\\033="}) {
    SCOPED_TRACE(modes);
    Relaunch();
    Launch(5, 3, Quote(Vel), "", std::string("printf '") + modes + "'");
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
    T.Keys("vel", {"Enter"});  // a new page over the old one
    ASSERT_TRUE(T.WaitForText("vel", "Writes a string and a new line."));
    const std::vector<std::string> rows = T.Rows("vel");
    EXPECT_EQ(rows[3].find("\u2552"), 9u) << rows[3];  // the window starts below the cursor row
    EXPECT_EQ(rows[4].find("Writes a string and a new line."), 13u) << rows[4];
    for (int r = 4; r < 21; ++r) EXPECT_EQ(rows[r].rfind("\u2502"), rows[4].rfind("\u2502")) << rows[r];
    T.Keys("vel", {"Escape"});
    ExpectAsBefore();
  }
}

TEST_F(HostEndToEnd, ACursorWaitingToWrapStillWaitsAfterExit) {
  // printf ends in the last column, so the cursor waits past it for the next character, which
  // must go to the next row and not over the f.
  Launch(1, 1, Quote(Vel), "", "printf '\\033[5;1H%74s\\033[33mprintf' ''");
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text.")) << T.Capture("vel", false);
  ASSERT_EQ(T.Format("ref", "#{cursor_x} #{cursor_y}"), "80 4");
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, StartedOnTheAlternateScreenVelLeavesItOn) {
  // As from a full-screen program's shell escape: the program's screen is the alternate one,
  // and it is still there after vel, with the message vel wrote on it.
  Launch(4, 4, Quote(Vel), "", "printf '\\033[?1049h\\033[H" + SampleText + "\\033[4;4H'");
  ASSERT_TRUE(T.WaitForText("vel", "puts"));  // strcpy has no text: the message, then the index
  T.Keys("vel", {"Escape"});
  ExpectAsBefore(false, "1\n");
  EXPECT_EQ(T.Format("vel", "#{alternate_on}"), "1");
  const std::vector<std::string> rows = T.Rows("vel"), ref = T.Rows("ref");
  // vel draws the program's screen back whole, blanks at the ends of rows included.
  EXPECT_EQ(RightTrimmed(rows[3]), ref[3].substr(0, 3) + "Unable to display help for topic 3");
  for (int r : {0, 1, 2, 4}) EXPECT_EQ(RightTrimmed(rows[r]), ref[r]) << r;
}

// On a program's alternate screen vel draws the screen back as the program left it, each row
// ending where it ended: a row in colour that the window covered does not come back longer,
// with blanks of vel's past its text, and one that ends in blanks the program wrote keeps them.
TEST_F(HostEndToEnd, OnTheAlternateScreenRowsComeBackNoLongerAndNoShorter) {
  std::string rows = "\\033[?1049h\\033[H\\033[1;34m#include\\033[0m <stdio.h>\\r\\n";
  for (int r = 2; r <= 20; ++r) {
    const std::string colour = "\\033[3" + std::to_string(r % 8) + "m";
    if (r % 3 == 0)
      rows += colour + "row " + std::to_string(r) + " ends in blanks\\033[0m" + std::string(50, ' ');
    else if (r % 3 == 1)
      rows += colour + std::string(60, 'x') + "\\033[0m";
    else
      rows += "\\033(0lqqk\\033(B \\344\\270\\255 e\\314\\201 " + colour + "row " + std::to_string(r) +
              "\\033[0m";
    rows += "\\r\\n";
  }
  Launch(1, 22, Quote(Vel), "", "printf '" + rows + "\\033[22;1H'");  // no word: the topic index
  ASSERT_TRUE(T.WaitForText("vel", "Topics"));
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
  EXPECT_EQ(T.Format("vel", "#{alternate_on}"), "1");
}

// Over a full-screen program on a pane wider than vel's screen, vel draws the program's screen
// back as it was: columns past the 255th, line drawing, overline, curly and double underline,
// the underline's colour, a character with many combining marks, a joined emoji, and the colour
// the program writes in, which is in force again after vel.
TEST_F(HostEndToEnd, TheProgramsScreenComesBackAsItWas) {
  std::string marks;
  for (int m = 0201; m <= 0212; ++m)
    marks += "\\314\\" + std::to_string(m / 64) + std::to_string(m / 8 % 8) + std::to_string(m % 8);
  const std::string screen =
      "printf '\\033[?1049h\\033[Hprintf here\\r\\n"
      "\\033(0lqqk\\033(B box\\r\\n"
      "\\033[53mover\\033[0m \\033[4:3mcurly\\033[0m \\033[21mdbl\\033[0m "
      "\\033[58;2;1;2;3m\\033[4mucol\\033[0m "
      "\\033[58;5;9m\\033[4mu5\\033[0m\\r\\n"
      "e" +
      marks +
      "x \\360\\237\\221\\251\\342\\200\\215\\360\\237\\222\\273Y|\\r\\n"
      "\\033[5;290HFAR\\033[44;33m\\033[1;1H'";
  ASSERT_TRUE(T.Start("ref", screen + "; printf QZPEN; exec sleep 1000", 300, 30));
  ASSERT_TRUE(T.Start("vel", screen + "; " + Quote(Vel) + "; printf QZPEN; exec sleep 1000", 300, 30));
  ASSERT_TRUE(T.WaitForText("ref", "QZPEN"));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text.")) << T.Capture("vel", false);
  T.Keys("vel", {"Escape"});
  ASSERT_TRUE(T.WaitForText("vel", "QZPEN"));
  // Cells vel wrote as blanks where the program wrote nothing read back as blanks: rows compare
  // without what ends them in blanks and colour resets.
  const auto rows = [](const std::string& capture) {
    std::vector<std::string> out;
    std::string line;
    const std::string reset = "\x1b[0m\x1b[39m\x1b[49m";
    for (const char c : capture + "\n") {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.rfind(reset, 0) == 0) line.erase(0, reset.size());
      for (bool cut = true; cut;) {
        cut = false;
        while (!line.empty() && line.back() == ' ') line.pop_back(), cut = true;
        if (line.size() >= reset.size() && line.compare(line.size() - reset.size(), reset.size(), reset) == 0)
          line.erase(line.size() - reset.size()), cut = true;
      }
      out.push_back(line);
      line.clear();
    }
    return out;
  };
  const std::vector<std::string> want = rows(T.Capture("ref")), got = rows(T.Capture("vel"));
  EXPECT_EQ(got, want);
  ASSERT_GE(want.size(), 5u);
  EXPECT_NE(want[4].find("FAR"), std::string::npos);
}

// The cells of the pane's framed window (from the first top-left corner to the last bottom-right
// one) that do not read as vel writes their PC attribute, or that keep `sgr`, the colour of the
// screen beneath: "row,col" of each, empty when there are none.
std::string CellsNotInVelsColours(const std::string& capture, const std::string& sgr) {
  InitScreen(80, 25);
  StartOutput({true, false});
  LoadCapture(capture);
  const uint8_t* cells = ScreenCells();
  int at = -1, end = -1;
  for (int i = 0; i < 80 * 25; ++i) {
    if (cells[2 * i] == 0xD5 && at < 0) at = i;
    if (cells[2 * i] == 0xBE) end = i;
  }
  if (at < 0 || end < 0) return "no window";
  std::string bad;
  for (int r = at / 80 + 1; r <= end / 80 + 1; ++r)
    for (int c = at % 80 + 1; c <= end % 80 + 1; ++c) {
      const OriginalCell* o = Original(static_cast<uint8_t>(r), static_cast<uint8_t>(c));
      const std::string& kept = KeptSgr(o->Sgr);
      if (kept.find(sgr) != std::string::npos || (o->Attr == 0x1E && kept != "0;93;44"))
        bad += std::to_string(r) + "," + std::to_string(c) + " ";
    }
  return bad;
}

// Over a screen whose colours map to the window's own (bold yellow on blue, and a truecolour
// near it, read as 1Eh, the help text's colour; bold yellow on red, the selection's 4Eh), every
// cell of the help window, of the topic list in it and of the topic index is drawn in vel's
// colours, also where the cell beneath holds the same character; after Esc the pane is as it
// was. Started by hand and with the screen handed on standard input.
TEST_F(HostEndToEnd, WindowsOverAScreenInTheirOwnColoursAreDrawnInVelsColours) {
  const std::string line = "int printf(const char * restrict format, ...);   char *strcpy(char *d, char *s);";
  ASSERT_EQ(line.size(), 80u);
  for (const std::string sgr : {"1;33;44", "38;2;250;250;80;48;2;0;0;170", "1;33;41"})
    for (const bool handed : {false, true}) {
      SCOPED_TRACE(sgr + (handed ? " handed" : " by hand"));
      std::string screen = "#include <stdio.h>\n";
      for (int r = 2; r <= 23; ++r) screen += "\x1b[" + sgr + "m" + line + "\x1b[0m\n";
      std::ofstream(T.Dir + "/screen", std::ios::binary) << screen;
      const std::string show = "printf '\\033[H\\033[2J'; cat screen; printf '\\033[3;6H'";
      const auto capture = [&] { return T.Capture("vel"); };
      // printf's r, on row 3.
      Relaunch();
      Launch(6, 3, Quote(Vel) + (handed ? " --cursor 6,3 < screen" : ""), "", show);
      ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
      Tmux::WaitUntil([&] { return CellsNotInVelsColours(capture(), sgr).empty(); });
      EXPECT_EQ(CellsNotInVelsColours(capture(), sgr), "") << "the help window";
      T.Keys("vel", {"F1"});
      ASSERT_TRUE(T.WaitForText("vel", "strcpy"));
      Tmux::WaitUntil([&] { return CellsNotInVelsColours(capture(), sgr).empty(); });
      EXPECT_EQ(CellsNotInVelsColours(capture(), sgr), "") << "the topic list";
      T.Keys("vel", {"Escape"});
      ExpectAsBefore();
      // restrict has no topic: the topic index.
      Relaunch();
      Launch(25, 5, Quote(Vel) + (handed ? " --cursor 25,5 < screen" : ""), "",
             "printf '\\033[H\\033[2J'; cat screen; printf '\\033[5;25H'");
      ASSERT_TRUE(T.WaitForText("vel", "Topics"));
      Tmux::WaitUntil([&] { return CellsNotInVelsColours(capture(), sgr).empty(); });
      EXPECT_EQ(CellsNotInVelsColours(capture(), sgr), "") << "the topic index";
      T.Keys("vel", {"Escape"});
      ExpectAsBefore();
    }
}

// On a pane wider than vel's screen, what lies past the 255th column is drawn on vel's
// alternate screen too, in its colours, while the window is open.
TEST_F(HostEndToEnd, ColumnsPast255StayWhileVelRuns) {
  const std::string screen = "printf '\\033[Hprintf here\\033[5;280H\\033[44mFAR\\033[0m away\\033[1;1H'";
  ASSERT_TRUE(T.Start("vel", screen + "; " + Quote(Vel) + "; exec sleep 1000", 300, 30));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text.")) << T.Capture("vel", false);
  const std::vector<std::string> rows = T.Rows("vel");
  ASSERT_GE(rows.size(), 5u);
  const size_t at = rows[4].find("FAR away");
  ASSERT_NE(at, std::string::npos) << rows[4];
  // Its column: the characters before it (the window's frame is UTF-8 of three bytes a cell).
  const auto column = std::count_if(rows[4].begin(), rows[4].begin() + static_cast<std::ptrdiff_t>(at),
                                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  EXPECT_EQ(column, 279) << rows[4];
  EXPECT_NE(T.Capture("vel").find("\x1b[44mFAR"), std::string::npos);
  T.Keys("vel", {"Escape"});
}

// The column (from 1) where `text` starts in a row of the pane's plain text, counting characters;
// 0 when it is not there.
int ColumnOf(const std::string& row, const std::string& text) {
  const size_t at = row.find(text);
  if (at == std::string::npos) return 0;
  return 1 + static_cast<int>(
                 std::count_if(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(at),
                               [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// On a pane larger than vel's screen, a word past its 255th column or row gets its help: vel's
// screen is the pane's 255 columns and rows around the cursor, and the window stands in them
// where it stands on a screen of that size.
TEST_F(HostEndToEnd, AWordPastThe255thColumnOrRowGetsItsHelp) {
  struct {
    int cols, rows;
    int text, row, cursor;  // where "see printf" stands and the cursor; 0: waiting to wrap after it
    int top, left, bottom;  // where the window's frame stands on the pane
  } cases[] = {
      {300, 40, 270, 3, 276, 4, 55, 22},  // columns 46 to 300: the window from their 10th, below the cursor
      {300, 40, 291, 3, 0, 4, 55, 22},    // the cursor past the last column still waits to wrap after
      {80, 300, 1, 280, 7, 48, 10, 279},  // rows 46 to 300: the cursor on their 235th, the window above it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " " + std::to_string(c.cursor));
    Relaunch();
    const std::string at = "\\033[" + std::to_string(c.row) + ";";
    const std::string then = c.cursor == 0 ? "" : at + std::to_string(c.cursor) + "H";
    Launch(1, 1, Quote(Vel), "", "printf '" + at + std::to_string(c.text) + "Hsee printf" + then + "'",
           c.cols, c.rows);
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text.")) << T.Capture("vel", false);
    const std::vector<std::string> rows = T.Rows("vel");
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows));
    EXPECT_EQ(ColumnOf(rows[c.top - 1], "\u2552"), c.left) << rows[c.top - 1];
    EXPECT_EQ(ColumnOf(rows[c.bottom - 1], "\u2558"), c.left) << rows[c.bottom - 1];
    EXPECT_EQ(ColumnOf(rows[c.row - 1], "see printf"), c.text);  // the cursor row stays visible
    EXPECT_NE(rows[c.top - 1].find(" printf "), std::string::npos) << rows[c.top - 1];
    T.Keys("vel", {"Escape"});
    ExpectAsBefore();
    if (c.cursor == 0) {
      EXPECT_EQ(T.Format("ref", "#{cursor_x}"), "300");  // the cursor the panes agree on
    }
  }
}

// Within the first 255 columns of a wider pane, vel draws exactly what it draws on 80x25.
TEST_F(HostEndToEnd, AWidePaneWithTheCursorInItsFirstColumnsShowsTheSameWindow) {
  std::vector<std::vector<uint8_t>> shown;
  for (const int cols : {80, 300}) {
    SCOPED_TRACE(cols);
    Relaunch();
    Launch(5, 3, Quote(Vel), "", "true", cols, 30);
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
    shown.push_back(PaneCells());
    T.Keys("vel", {"Escape"});
    ExpectAsBefore();
  }
  EXPECT_EQ(shown[0], shown[1]);
}

// On a pane taller than the PC's screen vel reads only the rows its windows can reach: the rows
// below stay as they were, whether the window opens below the cursor or, further down, above it
// down to the cursor's row; the topic list too.
TEST_F(HostEndToEnd, ATallPaneKeepsTheRowsVelDoesNotRead) {
  const struct {
    const char* Setup;  // what the panes show besides the sample text, ending at the word
    int Row;            // the cursor's row
  } cases[] = {{"printf '\\033[40;1Hfar below\\033[60;70Hlast\\033[3;5H'", 3},
               {"printf '\\033[50;1H  printf here\\033[58;1Hbelow it\\033[50;3H'", 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row);
    Relaunch();
    Launch(5, 3, Quote(Vel), "", c.Setup, 80, 60);
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
    T.Keys("vel", {"F1"});
    ASSERT_TRUE(T.WaitForText("vel", "strcpy"));
    T.Keys("vel", {"Escape"});  // leaves the list and vel
    ExpectAsBefore();
  }
}

TEST_F(HostEndToEnd, KeypadEnterFollowsLikeEnter) {
  // tmux sends the keypad's Enter as a line feed unless the keypad is asked for its own
  // sequences; on the PC both Enter keys give the same character.
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  T.Keys("vel", {"KPEnter"});
  ASSERT_TRUE(T.WaitForText("vel", "Writes a string and a new line."));
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, ATerminalOfItsOwnInsideThePaneIsNotThePane) {
  // script only passes the pane on: its terminal has the pane's size, and vel gives help on the
  // pane's word. Made smaller, as an editor's terminal window is, the inner terminal has a
  // screen of its own, which tmux cannot show vel: no word, so the topic index.
  const struct {
    const char* Inside;
    bool ThePane;
  } cases[] = {{"true", true}, {"stty rows 12", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Inside);
    Relaunch();
    Launch(5, 3, "script -qec " + Quote(std::string(c.Inside) + "; " + Quote(Vel)) + " /dev/null");
    ASSERT_TRUE(T.WaitForText("vel", "puts")) << T.Capture("vel", false);
    EXPECT_EQ(T.Capture("vel", false).find("Writes formatted text.") != std::string::npos, c.ThePane)
        << T.Capture("vel", false);
    T.Keys("vel", {"Escape"});
    ASSERT_TRUE(WaitExit()) << T.Capture("vel", false);
  }
}

TEST_F(HostEndToEnd, HalfOfAWideCharacterBesideTheWindowIsABlank) {
  // 中 stands on columns 9 and 10 of row 8; the window's frame covers column 10. A terminal
  // shows the half left over as a blank, and so does vel, and afterwards the character is back.
  Launch(5, 3, Quote(Vel), "", "printf '\\033[8;1H12345678\\344\\270\\255\\346\\226\\207 wide\\033[3;5H'");
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const std::string row = T.Rows("vel")[7];
  EXPECT_EQ(row.substr(0, 9), "12345678 ") << row;
  EXPECT_NE(row.find("\u2502"), std::string::npos) << row;  // the frame beside it
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, MessagesStayOnTheScreenAfterExit) {
  // strcpy has no text: the message comes, then the topic index, which Esc leaves; the exit
  // status tells that no help was shown.
  Launch(4, 4, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "puts"));  // the topic index lists the names
  T.Keys("vel", {"Escape"});
  ExpectAsBefore(false, "1\n");
  const std::vector<std::string> rows = T.Rows("vel"), ref = T.Rows("ref");
  EXPECT_EQ(rows[3].substr(0, 3), ref[3].substr(0, 3));
  EXPECT_EQ(rows[3].substr(3), "Unable to display help for topic 3");
  for (int r : {0, 1, 2, 4}) EXPECT_EQ(rows[r], ref[r]) << r;

  // Without a help file anywhere: one line at the cursor, and exit code 1.
  fs::create_directories(T.Dir + "/bin");
  fs::create_directories(T.Dir + "/empty");
  fs::copy_file(Vel, T.Dir + "/bin/vel");
  T.Run({"kill-session", "-t", "vel"});
  fs::remove(T.Dir + "/after");
  ASSERT_TRUE(T.Start("vel", Show(1, 6,
                                  "cd empty && PATH=/usr/bin:/bin ../bin/vel; echo $? > ../rc; "
                                  "stty -g > ../after; exec sleep 1000")));
  ASSERT_TRUE(WaitExit());
  EXPECT_EQ(ReadFile(T.Dir + "/rc"), "1\n");
  const std::vector<std::string> missing = T.Rows("vel");
  EXPECT_EQ(missing[5], "Help file VEL.HLP not found.");
  for (int r : {0, 1, 2, 3}) EXPECT_EQ(missing[r], ref[r]) << r;
}

TEST_F(HostEndToEnd, TopicIndexAndTopicListInThePane) {
  // Twenty topics: the index scrolls in a window 10 columns wide, the list in the help fits.
  writer::HelpSource src;
  src.WinWidth = 40;
  for (int i = 1; i <= 20; ++i) {
    const std::string n = (i < 10 ? "Item0" : "Item") + std::to_string(i);
    src.Topics.push_back({n, "Text of " + n + ".\r", true});
  }
  const writer::Bytes help = writer::BuildHelpFile(src);
  ASSERT_FALSE(help.empty());
  std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
      .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
  Launch(1, 7, Quote(Vel));  // an empty row: no word, so the topic index
  ASSERT_TRUE(T.WaitForText("vel", "Item17"));

  // Columns 57 to 66 from row 2 to row 20: the title fills the top line, the short marks stand
  // on the bottom line from column 60. Waited for, as the terminal may show a frame in parts.
  auto indexShows = [&](const std::string& first, const std::string& selected, char up, char down) {
    const std::vector<uint8_t> cells = PaneCells();
    auto text = [&](int row, int col, size_t n) {
      std::string s;
      for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(
            cells[static_cast<size_t>(((row - 1) * 80 + col - 1 + static_cast<int>(i)) * 2)]);
      return s;
    };
    bool ok = text(2, 57, 10) == "\xD5 Topics \xB8" && text(3, 57, 10) == "\xB3 " + first + " \xB3" &&
              text(20, 57, 10) == std::string("\xD4\xCD\xCD ") + up + down + " \xCD\xCD\xBE" &&
              Attr(cells, 2, 59) == 0x0E && Attr(cells, 20, 61) == 0x7E;
    for (int row = 3; row <= 19; ++row)
      ok = ok && Attr(cells, row, 58) == (text(row, 59, 6) == selected ? 0x4E : 0x1E);
    return ok;
  };
  EXPECT_TRUE(Tmux::WaitUntil([&] { return indexShows("Item01", "Item01", ' ', '\x19'); }))
      << T.Capture("vel", false);
  T.Keys("vel", {"End"});
  EXPECT_TRUE(Tmux::WaitUntil([&] { return indexShows("Item04", "Item20", '\x18', ' '); }))
      << T.Capture("vel", false);

  // Item20 in the help window; F1 lists the topics in three columns there, Alt-F1 puts it back.
  T.Keys("vel", {"Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "Text of Item20."));
  T.Keys("vel", {"F1"});
  ASSERT_TRUE(T.WaitForText("vel", "Item15"));
  const std::vector<std::string> rows = T.Rows("vel");
  EXPECT_NE(rows[1].find(" Topics "), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(" Item01      Item08      Item15      "), std::string::npos) << rows[2];
  EXPECT_NE(rows[8].find(" Item07      Item14" + std::string(19, ' ') + "\u2502"), std::string::npos)
      << rows[8];
  T.Keys("vel", {"M-F1"});
  ASSERT_TRUE(T.WaitForText("vel", "Text of Item20."));
  EXPECT_NE(T.Rows("vel")[1].find(" Item20 "), std::string::npos);

  // Esc leaves the help: the index again, on its first item, then the pane as it was.
  T.Keys("vel", {"Escape"});
  EXPECT_TRUE(Tmux::WaitUntil([&] { return indexShows("Item01", "Item01", ' ', '\x19'); }))
      << T.Capture("vel", false);
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, NoColorDrawsInMonochrome) {
  Launch(5, 3, Quote(Vel), "NO_COLOR=1");
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const std::string capture = T.Capture("vel");
  // Rows 4 and on hold only the window and untouched blanks: no colour is set there.
  size_t from = 0;
  for (int r = 0; r < 3; ++r) from = capture.find('\n', from) + 1;
  const std::string window = capture.substr(from);
  for (const char* colour : {"[3", "[4", ";3", ";4", "[9", ";9", "[10", ";10"})
    for (size_t at = window.find(colour); at != std::string::npos; at = window.find(colour, at + 1)) {
      const std::string code = window.substr(at + 1, 3);
      EXPECT_TRUE(code.rfind("39", 0) == 0 || code.rfind("49", 0) == 0 || code == "4m\xe2" ||
                  code.rfind("4m", 0) == 0 || code.rfind("4;", 0) == 0)
          << testing::PrintToString(window.substr(at, 12));
    }
  EXPECT_NE(window.find("\x1b[7m"), std::string::npos) << "some cells in reverse video";
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, WithoutColoursTheSelectedCrossReferenceStandsOut) {
  // Three cross-references on one row: in every terminal without colours the selected one is
  // drawn unlike the two others, and the difference follows the selection.
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {{"printf",
                 "Writes formatted text.\rSee " + writer::Xref(2, "puts") + " " + writer::Xref(2, "fputs") +
                     " " + writer::Xref(2, "putc") + ".\r",
                 true},
                {"puts", "Writes a string and a new line.\r", true}};
  const writer::Bytes help = writer::BuildHelpFile(src);
  std::ofstream(T.Dir + "/VEL.HLP", std::ios::binary)
      .write(reinterpret_cast<const char*>(help.data()), static_cast<std::streamsize>(help.size()));
  // The start SGR parameters of the first cell of each word, as the pane shows them now.
  auto styles = [&] {
    InitScreen(80, 25);
    StartOutput({true, true});
    LoadCapture(T.Capture("vel"));
    std::vector<std::string> found;
    // Each word with the text around it that tells it from the others.
    const struct {
      std::string Around;
      size_t Offset;
    } words[] = {{"See puts ", 4}, {" fputs ", 1}, {" putc.", 1}};
    for (const auto& w : words) {
      std::string sgr = "not shown";
      for (uint8_t r = 1; r <= 25; ++r) {
        const size_t at = std::string(GetScreenText(r, 1, 80).View()).find(w.Around);
        if (at != std::string::npos) sgr = KeptSgr(Original(r, static_cast<uint8_t>(at + w.Offset + 1))->Sgr);
      }
      found.push_back(sgr);
    }
    return found;
  };
  for (const char* env : {"NO_COLOR=1", "TERM=vt100", "TERM=dumb"}) {
    SCOPED_TRACE(env);
    Relaunch();
    Launch(5, 3, Quote(Vel), env);
    ASSERT_TRUE(T.WaitForText("vel", "See puts fputs putc."));
    std::vector<std::string> shown;
    ASSERT_TRUE(Tmux::WaitUntil([&] {
      shown = styles();
      return shown[0] != shown[1];
    })) << testing::PrintToString(shown);
    const std::string selected = shown[0], other = shown[1];
    EXPECT_EQ(shown[2], other);
    EXPECT_NE(other.find(";7"), std::string::npos) << other;  // cross-references: reverse video
    EXPECT_NE(selected.find(";7"), std::string::npos) << selected;
    T.Keys("vel", {"Right"});
    EXPECT_TRUE(Tmux::WaitUntil([&] {
      return styles() == std::vector<std::string>{other, selected, other};
    })) << testing::PrintToString(styles());
    T.Keys("vel", {"Escape"});
    ExpectAsBefore();
  }
}

TEST_F(HostEndToEnd, SignalsWhileAWindowIsOpenRestoreTheTerminal) {
  // Terminating signals end vel the way Esc does, the screen drawn back, and then of the
  // signal; any other signal whose default ends the process (a crash among them) gives the
  // terminal's modes back and ends vel as it would have. The shell reports the signal either
  // way.
  const struct {
    int Sig;
    bool Normal;  // the screen is drawn back as it was
  } cases[] = {{SIGTERM, true},  {SIGHUP, true},     {SIGINT, true},   {SIGQUIT, true},   {SIGSEGV, false},
               {SIGUSR1, false}, {SIGUSR2, false},   {SIGALRM, false}, {SIGPIPE, false},  {SIGXCPU, false},
               {SIGXFSZ, false}, {SIGVTALRM, false}, {SIGPROF, false}, {SIGRTMIN, false}, {SIGRTMAX, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sig);
    Relaunch();
    // The shell's word on how vel ended ("Terminated") would land on the screen compared.
    Launch(5, 3, "ulimit -c 0; exec 2>/dev/null; " + Quote(Vel));
    ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
    const int pid = VelPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, c.Sig), 0);
    ExpectAsBefore(c.Normal, std::to_string(128 + c.Sig) + "\n");
    // The alternate screen was left and the cursor shows again: the text around the window is
    // back.
    EXPECT_EQ(T.Format("vel", "#{alternate_on} #{cursor_flag}"), "0 1");
    EXPECT_EQ(T.Rows("vel")[4], T.Rows("ref")[4]);
    EXPECT_EQ(T.Rows("vel")[1], T.Rows("ref")[1]);
  }
}

TEST_F(HostEndToEnd, AStopGivesTheTerminalBackAndContinuingTakesItAgain) {
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const std::string shell = T.Format("vel", "#{pane_pid}");
  const int pid = std::atoi(ReadFile("/proc/" + shell + "/task/" + shell + "/children").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  // The text without the window, while vel is stopped.
  ASSERT_TRUE(Tmux::WaitUntil([&] { return T.Capture("vel", false).find("Writes") == std::string::npos; }));
  EXPECT_EQ(T.Rows("vel")[4], T.Rows("ref")[4]);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

// The state letter of a process (R, S, T, ...), 0 when it is gone.
char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// Stopped by SIGSTOP, which no handler sees, vel keeps the terminal; whatever changed its modes
// meanwhile, continuing sets vel's own again, so that a lone Esc still ends it.
TEST_F(HostEndToEnd, ContinuedAfterSigstopVelSetsItsModesAgain) {
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const int pid = VelPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return StateOf(pid) == 'T'; }));
  const int tty = open(T.Format("vel", "#{pane_tty}").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0);
  termios mode{};
  ASSERT_EQ(tcgetattr(tty, &mode), 0);
  mode.c_lflag |= ICANON | ECHO;  // as a shell puts back the modes it kept
  ASSERT_EQ(tcsetattr(tty, TCSANOW, &mode), 0);
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    termios now{};
    return tcgetattr(tty, &now) == 0 && (now.c_lflag & ICANON) == 0;
  }));
  close(tty);
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

// In an interactive bash: stopped, vel gives the terminal back; continued in the background
// with `bg` it leaves the terminal to the shell; brought back with `fg` it takes it again with
// its own modes, whatever the shell put back for the job, so that a lone Esc ends it.
TEST_F(HostEndToEnd, AJobStoppedSentToTheBackgroundAndBroughtBack) {
  if (!e2e::Installed("bash")) VEL_SKIP_WITHOUT("bash");
  ASSERT_TRUE(T.Start("vel", "exec env -i TERM=screen LC_ALL=C.UTF-8 PATH=/usr/bin:/bin HOME=" + Quote(T.Dir) +
                                 " PS1='$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(T.WaitForText("vel", "$ "));
  T.Keys("vel", {Quote(Vel) + " printf", "Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const int pid = VelPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(T.WaitForText("vel", "Stopped")) << T.Capture("vel", false);
  T.Keys("vel", {"bg", "Enter"});
  T.Keys("vel", {"echo the shell; echo has the terminal", "Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "the shell\nhas the terminal")) << T.Capture("vel", false);
  EXPECT_EQ(T.Format("vel", "#{alternate_on}"), "0");
  EXPECT_EQ(T.Capture("vel", false).find("Writes formatted text."), std::string::npos);
  T.Keys("vel", {"fg", "Enter"});
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    return T.Format("vel", "#{alternate_on}") == "1" &&
           T.Capture("vel", false).find("Writes formatted text.") != std::string::npos;
  })) << T.Capture("vel", false);
  T.Keys("vel", {"Escape"});
  EXPECT_TRUE(Tmux::WaitUntil([&] { return VelPid() == 0; })) << T.Capture("vel", false);
  EXPECT_EQ(T.Format("vel", "#{alternate_on}"), "0");
}

TEST_F(HostEndToEnd, ResizingRepaintsClippedToTheNewSize) {
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  ASSERT_EQ(T.Run({"resize-window", "-t", "vel", "-x", "40", "-y", "12"}), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    const std::vector<std::string> rows = T.Rows("vel");
    return rows.size() == 12 && rows[3].find("\u2552") != std::string::npos &&
           rows[11].find("Writes") == std::string::npos;
  })) << T.Capture("vel", false);
  ASSERT_EQ(T.Run({"resize-window", "-t", "vel", "-x", "80", "-y", "25"}), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    const std::vector<std::string> rows = T.Rows("vel");
    return rows.size() == 25 && rows[21].find("\u2558") != std::string::npos &&
           rows[3].find("\u2555") != std::string::npos;
  })) << T.Capture("vel", false);
  T.Keys("vel", {"Escape"});
  ASSERT_TRUE(WaitExit());
  EXPECT_EQ(ReadFile(T.Dir + "/rc"), "0\n");
}

TEST_F(HostEndToEnd, APaneResizedUnderTheWindowIsGivenBackAsItWas) {
  // In its own pane vel takes the alternate screen, so that a pane made lower (its top rows go
  // into tmux's history), then wider and higher again, gets the pane's own lines back as tmux
  // keeps them, with none of the window's cells among them.
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  EXPECT_EQ(T.Format("vel", "#{alternate_on}"), "1");
  for (const char* size : {"-y", "-x"}) {
    for (const char* pane : {"vel", "ref"})
      ASSERT_EQ(T.Run({"resize-window", "-t", pane, size, size[1] == 'y' ? "12" : "100"}), 0);
    ASSERT_TRUE(Tmux::WaitUntil([&] { return T.Capture("vel", false).find("printf") != std::string::npos; }))
        << T.Capture("vel", false);
  }
  for (const char* pane : {"vel", "ref"}) ASSERT_EQ(T.Run({"resize-window", "-t", pane, "-y", "25"}), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return T.Capture("vel", false).find("printf") != std::string::npos; }));
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, APatchedKeyTableTakesEffect) {
  // The Esc binding of the help keys becomes q in a copy of the program.
  std::string program = ReadFile(Vel);
  const std::string id = std::string(1, '\x10') + "tphelp key array";
  const size_t at = program.find(id);
  ASSERT_NE(at, std::string::npos);
  const size_t esc = program.find(std::string("\x02\x1b\x08", 3), at + id.size());
  ASSERT_NE(esc, std::string::npos);
  ASSERT_LT(esc, at + id.size() + 100);
  program[esc + 1] = 'q';
  const std::string patched = T.Dir + "/vel-q";
  std::ofstream(patched, std::ios::binary) << program;
  fs::permissions(patched, fs::perms::owner_all);

  Launch(5, 3, Quote(patched));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  // Esc is no longer bound; Enter after it still works, so the Esc was read and ignored.
  T.Keys("vel", {"Escape"});
  T.Keys("vel", {"Enter"});
  ASSERT_TRUE(T.WaitForText("vel", "Writes a string and a new line."));
  T.Keys("vel", {"q"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, ASignalBurstAndTenThousandPastedKeysAreAllTaken) {
  Launch(5, 3, Quote(Vel));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const int pid = VelPid();
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(kill(pid, SIGWINCH), 0);
  // Moves in the forms of several terminals that keep the one cross-reference selected, then
  // Enter: it can only follow the reference once every key before it was read.
  const char* moves[] = {"\x1b[C", "\x1bOD", "\x1b[B", "\x1bOA", "\x1b[6~", "\x1b[5~", "\x1b[1;5C", "x"};
  std::string keys;
  for (int i = 0; i < 9999; ++i) keys += moves[i % std::size(moves)];
  Paste(keys + "\r");
  ASSERT_TRUE(T.WaitForText("vel", "Writes a string and a new line.")) << T.Capture("vel", false);
  EXPECT_NE(T.Rows("vel")[3].find(" puts "), std::string::npos);
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
}

TEST_F(HostEndToEnd, RandomBytesAndBrokenSequencesNeitherHangNorBreakTheTerminal) {
  // No signals and no echo from the terminal once vel has ended, whatever bytes are left over.
  ASSERT_TRUE(T.Start("ref", Show(5, 3, "exec sleep 1000")));
  ASSERT_TRUE(T.Start("vel", Show(5, 3,
                                  "stty -isig -ixon -echo; stty -g > before; " + Quote(Vel) +
                                      "; echo $? > rc; stty -g > after; exec sleep 1000")));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const char* broken[] = {"\x1b[",
                          "\x1b[1;",
                          "\x1b[99999999999999999999~",
                          "\x1bO",
                          "\x1b[[",
                          "\x1b\x1b[",
                          "\x1b[?1;2c",
                          "\x1b]0;title\x07",
                          "\xc3",
                          "\xe2\x95",
                          "\x1bO5",
                          "\x1b[1;5\x1b[",
                          "\x1b\x1bO",
                          "\xff",
                          "\x1b[M\x01"};
  uint32_t seed = 12345;
  std::string bytes;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245 + 12345;
    const uint32_t r = seed >> 16;
    if (r % 16 == 0)
      bytes += broken[r / 16 % std::size(broken)];
    else
      bytes += static_cast<char>(r & 0xFF);
  }
  Paste(bytes);
  // Whether vel still runs now or ended on an Esc among the bytes, Esc keys end it.
  for (int i = 0; i < 20 && ReadFile(T.Dir + "/after").empty(); ++i) {
    T.Keys("vel", {"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ExpectAsBefore(false);
  // The alternate screen was left: the text above the cursor row is back.
  const auto top = [&](const std::string& pane) {
    std::vector<std::string> rows = T.Rows(pane);
    rows.resize(2);
    return rows;
  };
  Tmux::WaitUntil([&] { return top("vel") == top("ref"); });
  for (int r : {0, 1}) EXPECT_EQ(top("vel")[r], top("ref")[r]) << r;
}

TEST_F(HostEndToEnd, KillingThePaneEndsVel) {
  // The shell ignores the hangup so that it outlives vel and records how vel ended.
  ASSERT_TRUE(T.Start("vel", Show(5, 3, "trap '' HUP; " + Quote(Vel) + "; echo $? > rc")));
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  const int pid = VelPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(T.Run({"kill-pane", "-t", "vel"}), 0);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return !ReadFile(T.Dir + "/rc").empty(); }));
  EXPECT_EQ(ReadFile(T.Dir + "/rc"), "0\n");
  EXPECT_NE(kill(pid, 0), 0);  // gone, not spinning on a dead terminal
}

// Starts vel in `dir` on a terminal of our own, outside tmux; its process id, -1 when that failed.
// `master` is our end of the terminal; `found`, when given, gets the modes vel finds on it.
// With `tmuxDir`, vel believes it runs in a tmux pane and finds the `tmux` of that directory; the
// server it is told of listens on `tmuxSocket`.
pid_t StartOnPty(const std::string& vel, const std::string& dir, bool blockHangup, int& master,
                 termios* found = nullptr, const std::string& tmuxDir = "", const char* cursor = nullptr,
                 const std::string& tmuxSocket = "/tmp/none") {
  std::string slave;
  master = e2e::OpenPty(slave);
  if (master < 0) return -1;
  if (found != nullptr && tcgetattr(master, found) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(master);
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
    if (!tmuxDir.empty()) {
      setenv("TMUX", (tmuxSocket + ",1,0").c_str(), 1);
      setenv("TMUX_PANE", "%0", 1);
      setenv("PATH", (tmuxDir + ":" + std::getenv("PATH")).c_str(), 1);
    }
    setenv("TERM", "xterm", 1);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (blockHangup) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGHUP);
      sigprocmask(SIG_BLOCK, &set, nullptr);
    }
    if (cursor != nullptr) execl(vel.c_str(), vel.c_str(), "--cursor", cursor, static_cast<char*>(nullptr));
    execl(vel.c_str(), vel.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A directory holding a `tmux` that is the shell script `body`, for vel to find on PATH; empty
// when it could not be made.
std::string FakeTmux(const std::string& dir, const std::string& name, const std::string& body) {
  const std::string bin = dir + "/" + name;
  if (mkdir(bin.c_str(), 0755) != 0) return "";
  std::ofstream(bin + "/tmux") << "#!/bin/sh\n" << body << "\n";
  return chmod((bin + "/tmux").c_str(), 0755) == 0 ? bin : "";
}

// Runs vel on a terminal of our own, answers its cursor report, waits for its first frame and
// then closes the terminal. The exit status; -1 when vel did not end, -2 when it drew nothing.
// With `toTheEnd`, vel gets Esc once its first frame is there, and everything it writes is read
// until it has ended and closed the terminal, so that nothing written after the first frame is
// missed; without, the terminal is closed once the first frame is there.
// What the shell reports of vel ended by the terminal's hangup signal.
constexpr int HungUp = 128 + SIGHUP;

int RunThenHangUp(const std::string& vel, const std::string& dir, bool blockHangup,
                  const std::string& tmuxDir = "", std::string* output = nullptr, bool toTheEnd = false,
                  const std::string& tmuxSocket = "/tmp/none") {
  int master = -1;
  const pid_t pid = StartOnPty(vel, dir, blockHangup, master, nullptr, tmuxDir, nullptr, tmuxSocket);
  if (pid < 0) return -1;
  std::string seen;
  bool answered = false, pressed = false;
  const auto drawn = [&] { return seen.find("\x1b[?25l") != std::string::npos; };  // vel waits for a key
  for (int i = 0; i < 400 && (toTheEnd || !drawn()); ++i) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // vel has closed the terminal
    seen.append(buf, static_cast<size_t>(n));
    if (!answered && seen.find("\x1b[6n") != std::string::npos) answered = write(master, "\x1b[3;1R", 6) == 6;
    if (toTheEnd && !pressed && drawn()) pressed = write(master, "\x1b", 1) == 1;
  }
  const bool drew = drawn();
  if (output != nullptr) *output = seen;
  close(master);
  int status = 0;
  const bool ended = Tmux::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  if (!drew) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(HostEndToEnd, TheTerminalGoingAwayEndsVel) {
  // With the hangup signal, of which vel then ends, and with it blocked so that only the end
  // of input is left, after which vel ends as Esc ends it.
  EXPECT_EQ(RunThenHangUp(Vel, T.Dir, false), HungUp);
  EXPECT_EQ(RunThenHangUp(Vel, T.Dir, true), 0);
}

TEST_F(HostEndToEnd, ATmuxClientThatNeverAnswersIsGivenUp) {
  // vel goes on with a blank screen (so the topic index) instead of waiting for ever.
  const std::string bin = FakeTmux(T.Dir, "hanging-tmux", "exec sleep 60");
  ASSERT_FALSE(bin.empty());
  EXPECT_EQ(RunThenHangUp(Vel, T.Dir, false, bin), HungUp);
}

// What a server on the socket of TMUX may do that a tmux 3.3 server does not, or does when it
// cannot help: it answers in the way given to whatever connects, in a thread of its own, until
// it is destroyed.
class FakeServer {
 public:
  enum class Way { OtherVersion, Garbage, CloseAtOnce, Silent, Refusal, Endless };
  FakeServer(const std::string& path, Way way) : How(way) {
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    unlink(path.c_str());
    if (bind(Listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(Listener, 4) != 0) {
      close(Listener);
      Listener = -1;
    }
    Serving = std::thread([this] { Serve(); });
  }
  ~FakeServer() {
    Stop = true;
    Serving.join();
    for (const int fd : Held) close(fd);
    if (Listener >= 0) close(Listener);
  }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;
  bool Listening() const { return Listener >= 0; }

 private:
  // A message of the protocol: type, length, flags, version 8, process id.
  static std::string Message(uint32_t type, const std::string& body) {
    const uint32_t head[4] = {type, static_cast<uint32_t>(16 + body.size()), 8, 0xFFFFFFFF};
    return std::string(reinterpret_cast<const char*>(head), sizeof head) + body;
  }
  static std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

  bool Readable(int fd, int ms) const {
    pollfd p{fd, POLLIN, 0};
    return !Stop && poll(&p, 1, ms) > 0;
  }
  // False once the client has gone.
  bool Send(int fd, const std::string& bytes) const {
    for (size_t at = 0; at < bytes.size() && !Stop;) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }

  void Serve() {
    while (!Stop && Listener >= 0) {
      if (!Readable(Listener, 50)) continue;
      const int fd = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (How == Way::CloseAtOnce) {
        close(fd);
        continue;
      }
      char request[65536];
      if (Readable(fd, 2000)) [[maybe_unused]]
        ssize_t n = recv(fd, request, sizeof request, 0);
      switch (How) {
        case Way::OtherVersion:
          Send(fd, Message(12, ""));
          break;
        case Way::Garbage:
          Send(fd, "Welcome! Type HELP for a list of commands.\r\n");
          break;
        case Way::Refusal:  // as tmux answers for a pane that is not there
          Send(fd, Message(303, Int(2) + Int(2) + Int(0)) + Message(304, Int(2) + "can't find pane: %0\n") +
                       Message(203, Int(1)));
          break;
        case Way::Endless: {  // a capture without end
          const std::string more = Message(304, Int(1) + std::string(16000, 'x'));
          if (Send(fd, Message(303, Int(1) + Int(1) + Int(0))))
            while (!Stop && Send(fd, more)) {
            }
          break;
        }
        default:
          break;
      }
      Held.push_back(fd);  // open until the end, as a server that never answers keeps it
    }
  }

  Way How;
  int Listener = -1;
  std::atomic<bool> Stop{false};
  std::vector<int> Held;
  std::thread Serving;
};

// Started by hand in a pane of the real tmux, vel asks the server over its socket: the pane's
// word comes without a tmux client run (the `tmux` found first on PATH would note it).
TEST_F(HostEndToEnd, ThePaneIsReadWithoutRunningATmuxClient) {
  std::string real;
  ASSERT_EQ(e2e::RunProgram({"sh", "-c", "command -v tmux"}, &real), 0);
  while (!real.empty() && real.back() == '\n') real.pop_back();
  const std::string bin =
      FakeTmux(T.Dir, "noting-tmux",
               "echo \"$*\" >> " + Quote(T.Dir + "/clients") + "; exec " + Quote(real) + " \"$@\"");
  ASSERT_FALSE(bin.empty());
  Launch(5, 3, Quote(Vel), "PATH=" + Quote(bin) + ":\"$PATH\"");
  ASSERT_TRUE(T.WaitForText("vel", "Writes formatted text."));
  T.Keys("vel", {"Escape"});
  ExpectAsBefore();
  EXPECT_FALSE(fs::exists(T.Dir + "/clients")) << ReadFile(T.Dir + "/clients");
}

// A server that answers in another way leaves the question to the tmux program (which fails
// here), one that refuses or writes without end is taken at its word: either way vel goes on
// within its bounds to a blank screen (so the topic index) and ends as it should.
TEST_F(HostEndToEnd, AServerOfAnotherKindIsLeftToTheTmuxProgram) {
  const std::string asked = T.Dir + "/asked";
  const std::string bin = FakeTmux(T.Dir, "failing-tmux", "echo >> " + Quote(asked) + "; exit 1");
  ASSERT_FALSE(bin.empty());
  using Way = FakeServer::Way;
  const struct {
    Way way;
    bool program;  // the tmux program is asked after the server
  } cases[] = {{Way::OtherVersion, true}, {Way::Garbage, true},  {Way::CloseAtOnce, true},
               {Way::Silent, true},       {Way::Refusal, false}, {Way::Endless, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    fs::remove(asked);
    const std::string socket = T.Dir + "/fake.sock";
    FakeServer server(socket, c.way);
    ASSERT_TRUE(server.Listening());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunThenHangUp(Vel, T.Dir, false, bin, nullptr, false, socket), HungUp);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(fs::exists(asked), c.program);
  }
}

TEST_F(HostEndToEnd, OnlyUnderTmuxIsTheKeypadAskedForItsOwnSequences) {
  // A Linux console in that mode sends them whatever NumLock says, so its keypad arrows would read
  // as digits; tmux needs it for its keypad Enter. The tmux here fails at once.
  const std::string bin = FakeTmux(T.Dir, "failing-tmux", "exit 1");
  ASSERT_FALSE(bin.empty());
  std::string plain, underTmux;
  ASSERT_EQ(RunThenHangUp(Vel, T.Dir, false, "", &plain, true), 0);
  ASSERT_EQ(RunThenHangUp(Vel, T.Dir, false, bin, &underTmux, true), 0);
  EXPECT_EQ(plain.find("\x1b="), std::string::npos);
  EXPECT_NE(underTmux.find("\x1b="), std::string::npos);
  EXPECT_NE(underTmux.find("\x1b>"), std::string::npos);  // and given back at the end
}

// A cursor shape the user chose stays: vel asks for the terminal's own shape at the end only
// after it set one itself. Here the topic index comes and goes without the cursor showing.
TEST_F(HostEndToEnd, TheCursorShapeIsLeftAloneWhenVelNeverSetIt) {
  std::string out;
  ASSERT_EQ(RunThenHangUp(Vel, T.Dir, false, "", &out, true), 0);
  ASSERT_NE(out.find("\x1b[?1049l"), std::string::npos) << "the run did not end as it should";
  for (const char* shape : {"\x1b[0 q", "\x1b[2 q", "\x1b[4 q"})
    EXPECT_EQ(out.find(shape), std::string::npos) << testing::PrintToString(shape);
}

TEST_F(HostEndToEnd, ASignalWhileTheCursorReportIsAwaitedRestoresTheTerminal) {
  // The terminal never answers; the signal comes while vel waits with echo off. vel gives the
  // modes back and then ends of the signal, SIGTERM as a crash.
  for (const int sig : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(sig);
    int master = -1;
    termios before{};
    const pid_t pid = StartOnPty(Vel, T.Dir, false, master, &before);
    ASSERT_GT(pid, 0);
    std::string seen;
    int status = 0;
    bool signalled = false, ended = false;
    // Reads all vel writes, so that it never blocks on a full terminal, until it ends; a hang
    // ends the wait after ten seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      char buf[4096];
      const ssize_t n = poll(&p, 1, 25) > 0 ? read(master, buf, sizeof buf) : 0;
      if (n > 0)
        seen.append(buf, static_cast<size_t>(n));
      else if (n < 0)  // the terminal is not open on vel's side (yet or any more)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!signalled && seen.find("\x1b[6n") != std::string::npos) {
        termios waiting{};
        ASSERT_EQ(tcgetattr(master, &waiting), 0);
        EXPECT_EQ(waiting.c_lflag & ECHO, 0u);
        signalled = kill(pid, sig) == 0;
      }
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(signalled);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

// Reads the terminal into `seen` until it holds `text`; false after ten seconds without it.
bool ReadUntil(int master, std::string& seen, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 25) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) seen.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// Waits up to `seconds` for the process to end; its status, or -1 when it did not end (it is
// then killed).
int EndOf(pid_t pid, int seconds = 5) {
  int status = 0;
  for (int i = 0; i < seconds * 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The process waits for a full terminal to take more: in a write that blocks, or in a poll of
// one descriptor (the terminal's, for room to write; the key loop polls two).
bool WaitsToWrite(pid_t pid) {
  // The number of the system call the process waits in, then its arguments.
  std::istringstream call(ReadFile("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  std::string fds, count;
  call >> number >> fds >> count;
  return number == SYS_write || ((number == SYS_poll || number == SYS_ppoll) && count == "0x1");
}

// A terminal that stops reading holds vel in a write for a while, never without end: a
// terminating signal ends it at once, and with no signal vel gives up on its own; either way
// the terminal's modes come back.
TEST_F(HostEndToEnd, ATerminatingSignalEndsAWriteToAFullTerminal) {
  for (const int sig : {SIGTERM, SIGHUP, SIGUSR1, 0}) {
    SCOPED_TRACE(sig);
    int master = -1;
    termios before{};
    const pid_t pid = StartOnPty(Vel, T.Dir, false, master, &before);
    ASSERT_GT(pid, 0);
    std::string seen;
    ASSERT_TRUE(ReadUntil(master, seen, "\x1b[6n"));
    ASSERT_EQ(write(master, "\x1b[3;1R", 6), 6);
    ASSERT_TRUE(ReadUntil(master, seen, "\x1b[?25l"));
    // From here on nothing is read: every resize makes vel draw the screen again, until the
    // terminal takes no more.
    bool blocked = false;
    for (int i = 0; i < 3000 && !blocked; ++i) {
      winsize ws{static_cast<unsigned short>(25 + i % 2), 80, 0, 0};
      ioctl(master, TIOCSWINSZ, &ws);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      blocked = WaitsToWrite(pid);
    }
    ASSERT_TRUE(blocked) << "the terminal never filled";
    if (sig != 0) {
      ASSERT_EQ(kill(pid, sig), 0);
    }
    const int status = EndOf(pid, sig != 0 ? 5 : 30);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    ASSERT_NE(status, -1) << "vel did not end";
    if (sig != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << status;
    }
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

// Stopped while it waits for the cursor report, vel leaves echo and line mode on for the shell,
// and takes them off again when it goes on.
TEST_F(HostEndToEnd, AStopDuringTheCursorReportGivesTheModesBack) {
  int master = -1;
  termios before{};
  const pid_t pid = StartOnPty(Vel, T.Dir, false, master, &before);
  ASSERT_GT(pid, 0);
  std::string seen;
  ASSERT_TRUE(ReadUntil(master, seen, "\x1b[6n"));
  termios mode{};
  ASSERT_EQ(tcgetattr(master, &mode), 0);
  EXPECT_EQ(mode.c_lflag & (ECHO | ICANON), 0u);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  EXPECT_TRUE(Tmux::WaitUntil([&] { return StateOf(pid) == 'T'; }));
  ASSERT_EQ(tcgetattr(master, &mode), 0);
  EXPECT_EQ(mode.c_lflag, before.c_lflag) << StateOf(pid) << " " << seen.size();
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  EXPECT_TRUE(Tmux::WaitUntil([&] {
    termios now{};
    return tcgetattr(master, &now) == 0 && (now.c_lflag & ECHO) == 0;
  }));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
}

// Given the cursor, vel does not ask the terminal for it: the first frame comes without a
// cursor report, here on a terminal that would never answer one.
TEST_F(HostEndToEnd, AGivenCursorIsNotAskedFor) {
  int master = -1;
  const pid_t pid = StartOnPty(Vel, T.Dir, false, master, nullptr, "", "3,1");
  ASSERT_GT(pid, 0);
  std::string seen;
  EXPECT_TRUE(ReadUntil(master, seen, "\x1b[?25l"));
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
}

// A `tmux` that writes without end: vel reads no more than a screen's worth and goes on.
TEST_F(HostEndToEnd, AnEndlessCaptureIsCut) {
  const std::string bin = FakeTmux(T.Dir, "endless-tmux", "exec cat /dev/zero");
  ASSERT_FALSE(bin.empty());
  int master = -1;
  const pid_t pid = StartOnPty(Vel, T.Dir, false, master, nullptr, bin);
  ASSERT_GT(pid, 0);
  std::string seen;
  ASSERT_TRUE(ReadUntil(master, seen, "\x1b[6n"));
  ASSERT_EQ(write(master, "\x1b[3;1R", 6), 6);
  EXPECT_TRUE(ReadUntil(master, seen, "\x1b[?25l"));  // the first frame
  close(master);
  int status = 0;
  rusage use{};
  EXPECT_TRUE(Tmux::WaitUntil([&] { return wait4(pid, &status, WNOHANG, &use) == pid; }));
  EXPECT_LT(use.ru_maxrss, 100 * 1024) << "kilobytes at most";
}

TEST_F(HostEndToEnd, WithoutATerminalVelSaysSoAndExits1) {
  std::string out;
  const int rc =
      e2e::RunProgram({"sh", "-c", "exec setsid -w " + Quote(Vel) + " 2>&1 </dev/null >/dev/null"}, &out);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.rfind("vel: ", 0), 0u) << out;
}

}  // namespace
}  // namespace vel
