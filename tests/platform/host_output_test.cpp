// The renderer, checked through a real terminal emulator: frames are played into a pane of a
// private tmux server and the pane is read back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "tests/e2e/tmux_driver.h"

namespace vel {
namespace {

using e2e::Tmux;

// A pane that shows whatever is written to its FIFO, with autowrap off as vel runs it.
class Pane {
 public:
  Pane(Tmux& tmux, int cols = 80, int rows = 25) : T(tmux) {
    const std::string fifo = T.Dir + "/frames";
    mkfifo(fifo.c_str(), 0600);
    Ok = T.Start("p", "exec cat " + e2e::Quote(fifo), cols, rows);
    if (Ok) Fd = open(fifo.c_str(), O_WRONLY);
    Play("\x1b[?7l");
  }
  ~Pane() {
    if (Fd >= 0) close(Fd);
  }
  void Play(const std::string& bytes) {
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(write(Fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Renders a frame into the pane and waits until `mark` shows.
  std::string Frame(const std::string& mark) {
    std::string out;
    RenderFrame(out);
    Play(out);
    EXPECT_TRUE(T.WaitForText("p", mark)) << mark;
    return out;
  }
  Tmux& T;
  bool Ok = false;
  int Fd = -1;
};

// The cells of the in-memory screen.
std::vector<uint8_t> Cells() {
  const uint8_t* c = ScreenCells();
  return {c, c + ScreenCols() * ScreenRows() * 2};
}

// What the pane shows, read into the in-memory screen as vel reads a pane at start.
std::vector<uint8_t> PaneCells(Tmux& t, OutputStyle style) {
  const uint8_t cols = ScreenCols(), rows = ScreenRows();
  const std::string capture = t.Capture("p");
  InitScreen(cols, rows);
  StartOutput(style);
  LoadCapture(capture);
  return Cells();
}

// Every cell of a capture of a terminal of up to 510x510 cells, as vel reads it (its text, width
// and colour), read through views of the in-memory screen. Blanks vel wrote where the terminal
// had written nothing change how tmux writes the states of later cells in a capture, so
// captures are compared by their cells.
std::vector<std::string> CellsOf(const std::string& capture, int cols, int rows) {
  std::vector<std::string> cells;
  for (int top = 0; top < rows; top += 255)
    for (int left = 0; left < cols; left += 255) {
      InitScreen(255, 255);
      StartOutput({true, false});
      SetTerminalSize(cols, rows);
      SetView(left, top);
      LoadCapture(capture);
      for (int r = 1; r <= std::min(255, rows - top); ++r)
        for (int c = 1; c <= std::min(255, cols - left); ++c) {
          const OriginalCell* o = Original(static_cast<uint8_t>(r), static_cast<uint8_t>(c));
          // A cell the capture did not reach is a blank in the default colours.
          const bool plain = o->TextAt == 0 && o->Width == 1;
          cells.push_back(plain ? std::string("  1 0")
                                : std::string(OriginalText(*o)) + ' ' + std::to_string(o->Width) + ' ' +
                                      KeptSgr(o->Sgr));
        }
    }
  return cells;
}

// A capture without what ends its lines in the default colours: blanks that a terminal never
// wrote are not captured, while vel writes every cell.
std::string Trimmed(const std::string& capture) {
  std::string out, line;
  const auto flush = [&] {
    for (bool cut = true; cut;) {
      cut = false;
      while (!line.empty() && line.back() == ' ') line.pop_back(), cut = true;
      for (const char* reset : {"\x1b[0m", "\x1b[39m", "\x1b[49m"}) {
        const std::string r(reset);
        if (line.size() >= r.size() && line.compare(line.size() - r.size(), r.size(), r) == 0)
          line.erase(line.size() - r.size()), cut = true;
      }
    }
    out += line + '\n';
    line.clear();
  };
  for (char c : capture) c == '\n' ? flush() : void(line += c);
  return out;
}

class HostOutput : public testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(HostOutput, EveryGlyphAndColourReachesTheTerminal) {
  Tmux t;
  InitScreen(80, 25);
  StartOutput({true, false});
  // Every attribute on the first 16 rows' first 16 cells, every character on the next rows.
  for (int a = 0; a < 256; ++a)
    PutText("A", static_cast<uint8_t>(1 + a / 16), static_cast<uint8_t>(1 + a % 16), static_cast<uint8_t>(a));
  for (int c = 1; c < 256; ++c) {
    const char ch[2] = {static_cast<char>(c), 0};
    PutText(std::string_view(ch, 1), static_cast<uint8_t>(18 + c / 64), static_cast<uint8_t>(1 + c % 64),
            0x1E);
  }
  PutText("MARK", 25, 70, 0x07);
  MoveCursor(5, 3);
  const std::vector<uint8_t> want = Cells();
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("MARK");
  EXPECT_EQ(t.Format("p", "#{cursor_x} #{cursor_y} #{cursor_flag}"), "4 2 1");

  std::vector<uint8_t> got = PaneCells(t, {true, false});
  // 00h is drawn as a blank, and a blank reads back as 20h.
  std::vector<uint8_t> expect = want;
  for (size_t i = 0; i < expect.size(); i += 2)
    if (expect[i] == 0) expect[i] = 0x20;
  for (size_t i = 0; i < expect.size(); i += 2)
    ASSERT_EQ((std::pair{got[i], got[i + 1]}), (std::pair{expect[i], expect[i + 1]}))
        << "row " << i / 160 + 1 << " col " << i % 160 / 2 + 1;
}

// The bytes of a first frame: a framed window of 40x12 with text, on a blank screen.
std::string WindowFrame(uint8_t cols, uint8_t rows) {
  InitScreen(cols, rows);
  StartOutput({true, false});
  DrawBox(10, 3, 49, 14, 0x1F, 0x1E, PStr("Window"));
  for (uint8_t r = 4; r <= 13; ++r) {
    PutText(std::string(38, ' '), r, 11, 0x1F);
    PutText("some text in the window", r, 12, 0x1F);
  }
  std::string out;
  RenderFrame(out);
  return out;
}

// The blanks of a blank screen cost nothing: a larger screen sends the same bytes.
TEST(HostOutputBytes, AFirstFrameCostsTheSameAtAnySize) {
  const std::string small = WindowFrame(80, 25), large = WindowFrame(255, 255);
  EXPECT_EQ(Printable(large), Printable(small))
      << small.size() << " bytes at 80x25, " << large.size() << " at 255x255";
}

// Runs of blanks over text, in the default colours and in others, beside text and across a
// whole row, come out as written.
TEST_F(HostOutput, RunsOfBlanksOverTextComeOutAsWritten) {
  Tmux t;
  InitScreen(80, 25);
  StartOutput({true, false});
  for (uint8_t r = 1; r <= 24; ++r) PutText(std::string(80, static_cast<char>('a' + r % 26)), r, 1, 0x1E);
  PutText("MARK", 25, 1, 0x07);
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("MARK");
  PutText(std::string(80, ' '), 2, 1, 0x07);
  PutText(std::string(30, ' '), 3, 5, 0x07);
  PutText(std::string(7, ' '), 3, 36, 0x70);
  PutText(std::string(5, ' '), 4, 1, 0x07);  // too short to erase
  PutText(std::string(20, '\0'), 5, 61, 0x07);
  PutText(std::string(20, ' '), 6, 61, 0x4F);
  PutText("DONE", 25, 1, 0x07);
  std::vector<uint8_t> want = Cells();
  for (size_t i = 0; i < want.size(); i += 2)
    if (want[i] == 0) want[i] = 0x20;
  const std::string frame = pane.Frame("DONE");
  EXPECT_NE(frame.find("\x1b[30X"), std::string::npos) << "no run was erased";
  EXPECT_EQ(PaneCells(t, {true, false}), want);
}

TEST_F(HostOutput, LaterFramesSendOnlyTheChanges) {
  Tmux t;
  InitScreen(80, 25);
  StartOutput({true, false});
  for (uint8_t r = 1; r <= 25; ++r) PutText(std::string(80, static_cast<char>('a' + r % 26)), r, 1, 0x1E);
  PutText("MARK", 1, 1, 0x4E);
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  const std::string full = pane.Frame("MARK");

  std::string none;
  RenderFrame(none);
  EXPECT_TRUE(none.empty()) << "nothing changed, nothing written";

  PutText("DONE", 1, 1, 0x4E);
  PutText("xy", 12, 40, 0x70);
  HideCursor();
  const std::vector<uint8_t> want = Cells();
  const std::string delta = pane.Frame("DONE");
  EXPECT_LT(delta.size(), 80u) << "a handful of cells, not a repaint of " << full.size() << " bytes";
  EXPECT_EQ(t.Format("p", "#{cursor_flag}"), "0");
  EXPECT_EQ(PaneCells(t, {true, false}), want);

  // After Invalidate the next frame is complete again.
  InitScreen(80, 25);
  StartOutput({true, false});
  for (uint8_t r = 1; r <= 25; ++r) PutText(std::string(80, 'z'), r, 1, 0x2F);
  PutText("AGAIN", 25, 1, 0x2F);
  const std::vector<uint8_t> again = Cells();
  Invalidate();
  pane.Frame("AGAIN");
  EXPECT_EQ(PaneCells(t, {true, false}), again);
}

TEST_F(HostOutput, CellsUntouchedSinceStartLookAsTheTerminalHadThem) {
  Tmux t;
  // A pane with colours and characters that the PC screen cannot hold.
  const std::string text =
      "\\033[38;5;123mC\\033[38;2;10;20;30mD\\033[0m \\033[1;3;4mbold\\033[0m wide:\\344\\270\\255x "
      "e\\314\\201 \\342\\234\\223 \\033[7mrev\\033[0m";
  ASSERT_TRUE(t.Start("src", "printf '" + text + "'; exec sleep 100", 80, 25));
  ASSERT_TRUE(t.WaitForText("src", "rev"));
  const std::string before = t.Capture("src");

  InitScreen(80, 25);
  StartOutput({true, false});
  LoadCapture(before);
  const uint8_t* cells = ScreenCells();
  EXPECT_EQ(cells[2 * 8], 'w');        // characters land in their cells
  EXPECT_EQ(cells[2 * 13], NoCp437);   // the wide character
  EXPECT_EQ(cells[2 * 15], 'x');       // after the cell it covers
  EXPECT_EQ(cells[2 * 17], 'e');       // with its accent kept in the cell
  EXPECT_EQ(cells[2 * 19], NoCp437);   // a character without a code page 437 form
  EXPECT_EQ(cells[2 * 0 + 1], 0x0B);   // 256-colour 123 is nearest to bright cyan
  EXPECT_EQ(cells[2 * 21 + 1], 0x70);  // reverse video of the default colours

  // A window comes and goes over part of the text; the pane must end as it began.
  uint8_t saved[2 * 10 * 1];
  const Rect r{10, 1, 19, 1};
  SaveRect(r, saved);
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("rev");
  PutText("##WINDOW##", 1, 10, 0x1E);
  pane.Frame("WINDOW");
  RestoreRect(r, saved);
  std::string out;
  RenderFrame(out);
  pane.Play(out);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return Trimmed(t.Capture("p")) == Trimmed(before); }))
      << testing::PrintToString(t.Capture("p").substr(0, 200)) << "\n"
      << testing::PrintToString(before.substr(0, 200));
}

// A terminal larger than the screen in both ways, with the screen's view in its middle: the
// view's cells are the terminal's there, and everything outside it (rows above and below,
// columns left and right, the halves of wide characters the view's edges cut, colours, marks,
// line drawing) is drawn back exactly as it was, also after a window came and went.
TEST_F(HostOutput, AViewOfALargerTerminalKeepsWhatLiesOutside) {
  Tmux t;
  const std::string text =
      "\\033[1;1Htop \\033[44mleft\\033[0m e\\314\\201 \\033(0lqk\\033(B"
      "\\033[140;72H\\344\\270\\255 \\033[80Gin view \\033[31mred\\033[0m"
      "\\033[327G\\344\\270\\255right \\033[33mside\\033[0m"
      "\\033[390;5H\\033[4mbelow\\033[0m\\033[400;395Hend";
  ASSERT_TRUE(t.Start("src", "printf '" + text + "'; exec sleep 100", 400, 400));
  ASSERT_TRUE(t.WaitForText("src", "end"));
  const std::string before = t.Capture("src");

  InitScreen(255, 255);
  StartOutput({true, false});
  SetTerminalSize(400, 400);
  SetView(72, 132);  // the view: columns 73 to 327, rows 133 to 387
  LoadCapture(before);
  EXPECT_EQ(GetScreenText(8, 8, 7).View(), "in view");
  EXPECT_EQ(CellAttr(8, 16), 0x04);                                   // red
  EXPECT_EQ(GetScreenText(8, 1, 1).View(), " ");                      // the wide character's right half
  EXPECT_EQ(GetScreenText(8, 255, 1).View(), " ");                    // and left half
  EXPECT_EQ(GetScreenText(1, 1, 255).View(), std::string(255, ' '));  // row 133 is blank

  uint8_t saved[2 * 253 * 3];
  const Rect r{2, 7, 254, 9};
  SaveRect(r, saved);
  Pane pane(t, 400, 400);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("end");
  ASSERT_TRUE(Tmux::WaitUntil([&] { return Trimmed(t.Capture("p")) == Trimmed(before); }));
  for (uint8_t row = 7; row <= 9; ++row) PutText(std::string(253, '#'), row, 2, 0x1E);
  PutText("WINDOW", 8, 100, 0x1E);
  pane.Frame("WINDOW");
  const std::vector<std::string> rows = t.Rows("p");
  // Column 172: 71 blanks, the wide character in three bytes over two columns, 98 # signs.
  EXPECT_EQ(rows[139].find("WINDOW"), 172u) << rows[139];
  RestoreRect(r, saved);
  std::string out;
  RenderFrame(out);
  pane.Play(out);
  const std::vector<std::string> want = CellsOf(before, 400, 400);
  EXPECT_TRUE(Tmux::WaitUntil([&] { return CellsOf(t.Capture("p"), 400, 400) == want; }));
}

// The view holds the cursor: none while the cursor lies in the first cells, the cursor in its
// middle beyond that, as far as the terminal goes.
TEST(HostView, TheViewHoldsTheCursor) {
  struct {
    int cursor, size, start;
  } cases[] = {
      {40, 300, 0},     {255, 300, 0},     {256, 300, 45}, {280, 300, 45}, {300, 300, 45},
      {400, 1000, 272}, {1000, 1000, 745}, {256, 255, 0},  {80, 80, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ViewStart(c.cursor, c.size, 255), c.start) << c.cursor << " of " << c.size;
}

// A cell vel writes with the character and PC attribute the capture gave it there is vel's: it
// is drawn in vel's colours, not the capture's. Given back when a window closes, under a window
// over another or the last one, a cell is drawn as the capture had it again.
TEST(HostOutputBytes, ACellWrittenAsTheCaptureHadItIsDrawnInVelsColours) {
  InitScreen(80, 25);
  StartOutput({true, false});
  LoadCapture("\x1b[1;33;44mab\x1b[0;38;2;250;250;80;48;2;0;0;170mcd\x1b[0m");
  const std::string bold = "\x1b[0;1;33;44mab", rgb = "\x1b[0;38;2;250;250;80;48;2;0;0;170mcd";
  std::string out;
  RenderFrame(out);
  EXPECT_NE(out.find(bold + rgb), std::string::npos) << testing::PrintToString(out);

  uint8_t window[4 * 2], inner[2 * 2];
  SaveRect(Rect{1, 1, 4, 1}, window);
  PutText("abcd", 1, 1, 0x1E);
  out.clear();
  RenderFrame(out);
  EXPECT_NE(out.find("\x1b[0;93;44mabcd"), std::string::npos) << testing::PrintToString(out);

  SaveRect(Rect{2, 1, 3, 1}, inner);
  PutText("xy", 1, 2, 0x70);
  out.clear();
  RenderFrame(out);
  RestoreRect(Rect{2, 1, 3, 1}, inner);
  out.clear();
  RenderFrame(out);
  EXPECT_NE(out.find("\x1b[0;93;44mbc"), std::string::npos) << testing::PrintToString(out);

  RestoreRect(Rect{1, 1, 4, 1}, window);
  out.clear();
  RenderFrame(out);
  EXPECT_NE(out.find(bold + rgb), std::string::npos) << testing::PrintToString(out);
}

TEST_F(HostOutput, MonochromeUsesReverseBoldAndUnderline) {
  Tmux t;
  InitScreen(80, 25);
  StartOutput({true, true});
  PutText("R", 1, 1, 0x70);
  PutText("U", 1, 3, 0x01);
  PutText("B", 1, 5, 0x0F);
  PutText("N", 1, 7, 0x07);
  PutText("S", 1, 9, 0xF0);  // the top bit brightens reverse video: a selection
  PutText("MARK", 2, 1, 0x07);
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("MARK");
  const std::string row = t.Capture("p").substr(0, t.Capture("p").find('\n'));
  EXPECT_NE(row.find("\x1b[7mR"), std::string::npos) << row;
  EXPECT_NE(row.find("\x1b[4mU"), std::string::npos) << row;
  EXPECT_NE(row.find("\x1b[1mB"), std::string::npos) << row;
  EXPECT_NE(row.find("\x1b[1;7mS"), std::string::npos) << row;
  // No colour at all.
  for (const char* colour : {"[3", "[4", ";3", ";4", "[9", "[10"})
    for (size_t at = row.find(colour); at != std::string::npos; at = row.find(colour, at + 1))
      EXPECT_TRUE(row.compare(at + 1, 2, "39") == 0 || row.compare(at + 1, 2, "49") == 0 ||
                  row.compare(at + 1, 2, "4m") == 0)
          << row;
}

TEST_F(HostOutput, AsciiFramesWithoutUtf8AndClippingToASmallerTerminal) {
  Tmux t;
  InitScreen(80, 25);
  StartOutput({false, false});
  for (uint8_t r = 1; r <= 25; ++r) PutText(std::string(80, 'x'), r, 1, 0x07);
  DrawBox(1, 1, 8, 3, 0x1E, 0x1E, PStr("T"));
  PutText("MARK", 5, 1, 0x07);
  SetTerminalSize(40, 10);
  Pane pane(t);
  ASSERT_TRUE(pane.Ok);
  pane.Frame("MARK");
  const std::vector<std::string> rows = t.Rows("p");
  ASSERT_GE(rows.size(), 11u);
  EXPECT_EQ(rows[0].substr(0, 8), "+==T===+");
  EXPECT_EQ(rows[1].substr(0, 8), "|xxxxxx|");
  EXPECT_EQ(rows[2].substr(0, 8), "+======+");
  EXPECT_EQ(rows[5], std::string(40, 'x'));  // clipped at the terminal's width
  EXPECT_EQ(rows[10], "");                   // and at its height
}

}  // namespace
// The cursor's scan lines become a terminal cursor shape: the PC's thin underline an underline,
// a cursor of half the cell or more a block. The shape is sent before the cursor is shown, and
// again only when it changes; a hidden cursor is hidden and gets no shape.
TEST(HostCursor, ShapeFollowsTheScanLines) {
  struct {
    uint8_t top, bottom;
    const char* shape;
  } cases[] = {
      {6, 7, "\x1b[4 q"},                        // the colour modes' underline
      {11, 12, "\x1b[4 q"},                      // the monochrome card's underline
      {0, 7, "\x1b[2 q"},                        // a full block
      {0, 13, "\x1b[2 q"},  {4, 7, "\x1b[2 q"},  // the lower half
  };
  for (const auto& c : cases) {
    InitScreen(80, 25);
    StartOutput({true, false});
    SetCursorShape(c.top, c.bottom);
    MoveCursor(10, 5);
    std::string out;
    RenderFrame(out);
    const size_t shape = out.find(c.shape), shown = out.find("\x1b[?25h");
    EXPECT_NE(shape, std::string::npos) << int{c.top} << ".." << int{c.bottom};
    EXPECT_LT(shape, shown) << int{c.top} << ".." << int{c.bottom};
    EXPECT_EQ(out.find(" q", shape + 4), std::string::npos) << "one shape per frame";

    MoveCursor(11, 5);  // the same shape elsewhere: moved, not shaped again
    std::string moved;
    RenderFrame(moved);
    EXPECT_FALSE(moved.empty());
    EXPECT_EQ(moved.find(" q"), std::string::npos);

    HideCursor();
    std::string hidden;
    RenderFrame(hidden);
    EXPECT_EQ(hidden, "\x1b[?25l");
  }
  // A changed shape is sent again.
  SetCursorShape(6, 7);
  std::string reshaped;
  RenderFrame(reshaped);
  EXPECT_NE(reshaped.find("\x1b[4 q"), std::string::npos);
}

TEST(HostConsole, OnlyLinuxVirtualConsolesHaveAScreenToRead) {
  const struct {
    unsigned Major, Minor, Console;
  } cases[] = {
      {4, 1, 1},   {4, 63, 63},  // tty1 and tty63
      {4, 0, 0},                 // tty0 is whichever console is in front
      {4, 64, 0},                // ttyS0, a serial line
      {136, 3, 0},               // a pseudo-terminal
      {5, 0, 0},                 // /dev/tty itself
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualConsole(c.Major, c.Minor), c.Console) << c.Major << "," << c.Minor;
}

}  // namespace vel
