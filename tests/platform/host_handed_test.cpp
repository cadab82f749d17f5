// Screens handed to vel: kitty's pipe data, the reader that turns the handed text
// into cells, bad input included, and a Linux console's dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/host/host.h"

namespace vel {
namespace {

TEST(PipeData, KittysFormAndWhatIsNotIt) {
  struct Case {
    const char* text;
    bool ok;
    int col, row, lines, columns;
  } cases[] = {
      {"0:5,3:24,80", true, 5, 3, 24, 80},
      {"2:1,1:50,132", true, 1, 3, 50, 132},  // scrolled back two lines: the cursor is lower
      {"0:5,3:24", false, 0, 0, 0, 0},
      {"0:5;3:24,80", false, 0, 0, 0, 0},
      {"x:5,3:24,80", false, 0, 0, 0, 0},
      {"0:5,3:24,80x", false, 0, 0, 0, 0},
      {"0:-5,3:24,80", false, 0, 0, 0, 0},
      {"0:9999999999,3:24,80", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    PipeData d;
    EXPECT_EQ(ParsePipeData(c.text, d), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(d.Col, c.col) << c.text;
    EXPECT_EQ(d.Row, c.row) << c.text;
    EXPECT_EQ(d.Lines, c.lines) << c.text;
    EXPECT_EQ(d.Columns, c.columns) << c.text;
  }
}

// Row `row` of the in-memory screen as text.
std::string Row(uint8_t row) {
  std::string s;
  for (uint8_t c = 1; c <= ScreenCols(); ++c) s += static_cast<char>(CellChar(row, c));
  return s;
}

void Load(const std::string& text, int wrapCols, uint8_t cols = 10, uint8_t rows = 3) {
  InitScreen(cols, rows);
  StartOutput({true, false});
  LoadHandedScreen(text, wrapCols);
}

TEST(HandedScreen, RowsColoursAndWrappedLines) {
  struct Case {
    const char* what;
    std::string text;
    int wrap;
    const char* rows[3];
  } cases[] = {
      {"rows as given", "ab\ncd\n", 0, {"ab        ", "cd        ", "          "}},
      {"colours dropped from the text",
       "\x1b[1;31mred\x1b[0m x\n",
       0,
       {"red x     ", "          ", "          "}},
      {"a long row cut at the screen", "0123456789ABC\nz", 0, {"0123456789", "z         ", "          "}},
      {"a joined line wrapped at its width",
       "0123456789ABC\nz",
       10,
       {"0123456789", "ABC       ", "z         "}},
      {"wider than this screen: cut, wrapped at its own width",
       "0123456789ABCDEF\nz",
       12,
       {"0123456789", "CDEF      ", "z         "}},
      {"more rows than the screen", "1\n2\n3\n4\n5\n", 0, {"1         ", "2         ", "3         "}},
      {"bytes that are not UTF-8",
       "a\xff\xfe"
       "b\xc3\n",
       0,
       {"a??b?     ", "          ", "          "}},
      {"a tab to the next stop", "a\tb\n\tc", 0, {"a       b ", "        c ", "          "}},
      {"a tab at a stop, and one past the last stop",
       "\tx\tyz",
       0,
       {"        xy", "          ", "          "}},
      {"a tab in a wrapped line counts from its row",
       "0123456789ab\tc",
       10,
       {"0123456789", "ab      c ", "          "}},
      {"a tab after the last column", "0123456789\tA", 10, {"0123456789", "A         ", "          "}},
      {"unknown and unended escapes",
       "a\x1b[?25h\x1b]0;title\x07"
       "b\x1b"
       "P\n\x1b[1;2;3;4;5;6;7",
       0,
       {"ab        ", "          ", "          "}},
  };
  for (const auto& c : cases) {
    Load(c.text, c.wrap);
    for (uint8_t r = 1; r <= 3; ++r) EXPECT_EQ(Row(r), c.rows[r - 1]) << c.what << ", row " << int(r);
  }
  Load("\x1b[31mred\n", 0);
  EXPECT_EQ(CellAttr(1, 1), 0x04);  // ANSI red is PC colour 4
}

// Each cell keeps the text the terminal sent for it, to draw it back as it was: a character with
// its combining marks as far as they fit in 31 bytes, a wide character in its first cell.
TEST(HandedScreen, CellsKeepTheirTextsWithTheirMarks) {
  const std::string mark = "\xCC\x81";
  std::string many = "e", kept = "e";
  for (int m = 0; m < 20; ++m) many += mark;
  for (int m = 0; m < 15; ++m) kept += mark;
  Load("a" + mark + "b" + many + "\xE4\xB8\x80" + "c\n", 0);
  const std::string want[] = {"a" + mark, "b", kept, "\xE4\xB8\x80", "", "c", ""};
  for (uint8_t col = 1; col <= 7; ++col)
    EXPECT_EQ(OriginalText(*Original(1, col)), want[col - 1]) << "column " << int(col);
  EXPECT_EQ(Row(1), "abe? c    ");  // a wide character has no PC form
}

// The kept texts of all cells end at 16 MB, however often a screen is read again: a cell past
// that keeps no text and is drawn from the screen, never with another cell's text.
TEST(HandedScreen, KeptTextsEndAt16MB) {
  std::string cell = "e";
  for (int m = 0; m < 15; ++m) cell += "\xCC\x81";  // 31 bytes, 32 kept with its end
  std::string row;
  for (int c = 0; c < 10; ++c) row += cell;
  Load(row + "\n", 0);
  for (int n = 0; n <= (16 << 20) / 320; ++n) LoadHandedScreen(row + "\n", 0);  // 320 bytes a load
  EXPECT_EQ(OriginalText(*Original(1, 1)), std::string());
  EXPECT_EQ(Row(1), "eeeeeeeeee");
  std::string frame;
  RenderFrame(frame);
  EXPECT_EQ(frame.find("\xCC\x81"), std::string::npos);
  EXPECT_NE(frame.find("eeeeeeeeee"), std::string::npos) << testing::PrintToString(frame);
}

TEST(HandedScreen, ABadByteIsDrawnBackAsOneCellThatShowsIt) {
  const struct {
    bool utf8;
    const char* shown;
  } cases[] = {{true, "\xEF\xBF\xBD"}, {false, "?"}};
  for (const auto& c : cases) {
    InitScreen(10, 3);
    StartOutput({c.utf8, false});
    LoadHandedScreen(
        "a\xff\xc3"
        "b\n",
        0);
    EXPECT_EQ(Row(1), "a??b      ") << c.utf8;
    for (const uint8_t col : {uint8_t{2}, uint8_t{3}}) {
      EXPECT_STREQ(OriginalText(*Original(1, col)), c.shown) << c.utf8 << ", column " << int(col);
      EXPECT_EQ(Original(1, col)->Width, 1) << c.utf8;
    }
    std::string frame;
    RenderFrame(frame);
    EXPECT_NE(frame.find(std::string("a") + c.shown + c.shown + "b"), std::string::npos)
        << testing::PrintToString(frame);
    EXPECT_EQ(frame.find_first_of("\xff\xc3"), std::string::npos) << testing::PrintToString(frame);
  }
}

// Where `frame` holds a control byte other than one that starts a sequence of vel's own
// (ESC [ ... final, ESC ( B, ESC ( 0), or without UTF-8 any byte beyond ASCII, or with it a C1
// control in UTF-8 form; npos when it holds none.
size_t StrayControl(std::string_view frame, bool utf8) {
  for (size_t i = 0; i < frame.size();) {
    const auto b = static_cast<uint8_t>(frame[i]);
    if (b == 0x1B && i + 2 < frame.size() && frame[i + 1] == '(' && (frame[i + 2] == 'B' || frame[i + 2] == '0')) {
      i += 3;
    } else if (b == 0x1B && i + 1 < frame.size() && frame[i + 1] == '[') {
      size_t j = i + 2;
      while (j < frame.size() && static_cast<uint8_t>(frame[j]) >= 0x20 && static_cast<uint8_t>(frame[j]) < 0x40) ++j;
      if (j == frame.size() || static_cast<uint8_t>(frame[j]) < 0x40 || static_cast<uint8_t>(frame[j]) > 0x7E) return i;
      i = j + 1;
    } else if (b < 0x20 || b == 0x7F || (b >= 0x80 && !utf8)) {
      return i;
    } else if (b >= 0x80) {
      char32_t cp = 0;
      const int len = DecodeUtf8(frame.substr(i), cp);
      if (len <= 0 || (cp >= 0x80 && cp <= 0x9F)) return i;
      i += static_cast<size_t>(len);
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// No control character of a screen reaches the terminal, in either locale, whether the screen
// came on standard input, in a paste buffer or from tmux: C0, DEL and C1 take no cell, as tmux
// shows them, and without UTF-8 only ASCII goes out, since the bytes of a character's UTF-8
// form can read as C1 controls in a single-byte code.
TEST(HandedScreen, NoControlOfAScreenReachesTheTerminal) {
  const std::string screen =
      "x \xc2\x9d"
      "0;EVIL\xc2\x9c \x9b"                // OSC and ST as C1 in UTF-8, a raw CSI byte
      "1m \x7f\x01\x1b[m\xe2\x80\x9b\xc3\xa9\n"  // DEL, C0, a character whose UTF-8 holds 9Bh, e acute
      "\xc2\x85\xc2\x9b"
      "31mz\xe4\xb8\x80\n";  // NEL, CSI, a wide character
  struct {
    bool utf8;
    void (*load)(std::string_view);
    const char* what;
  } cases[] = {
      {true, [](std::string_view t) { LoadHandedScreen(t, 0); }, "handed, UTF-8"},
      {false, [](std::string_view t) { LoadHandedScreen(t, 0); }, "handed, ASCII"},
      {true, LoadCapture, "captured, UTF-8"},
      {false, LoadCapture, "captured, ASCII"},
  };
  for (const auto& c : cases) {
    InitScreen(20, 3);
    StartOutput({c.utf8, false});
    c.load(screen);
    EXPECT_EQ(Row(1), "x 0;EVIL ?1m ?\x82     ") << c.what;
    EXPECT_EQ(Row(2), "31mz?               ") << c.what;
    std::string frame;
    RenderFrame(frame);
    const size_t at = StrayControl(frame, c.utf8);
    EXPECT_EQ(at, std::string::npos) << c.what << ": " << testing::PrintToString(frame.substr(at == std::string::npos ? 0 : at));
    EXPECT_NE(frame.find(c.utf8 ? "x 0;EVIL \xEF\xBF\xBD" "1m \xE2\x80\x9B\xC3\xA9" : "x 0;EVIL ?1m ??"), std::string::npos)
        << c.what << ": " << testing::PrintToString(frame);
    EXPECT_NE(frame.find(c.utf8 ? "31mz\xE4\xB8\x80" : "31mz??"), std::string::npos) << c.what;
  }
}

// What vel draws itself (a help file's text, a man page's, the frame, the messages) reaches the
// terminal as cells of code page 437: every one of its 256 characters is drawn as a glyph, in
// either locale, never as a control.
TEST(HandedScreen, EveryCharacterVelDrawsIsAGlyph) {
  for (const bool utf8 : {true, false}) {
    InitScreen(32, 8);
    StartOutput({utf8, false});
    for (int ch = 0; ch < 256; ++ch) {
      const auto row = static_cast<uint8_t>(ch / 32 + 1), col = static_cast<uint8_t>(ch % 32 + 1);
      PutText(std::string(1, static_cast<char>(ch)), row, col, 0x1E);
    }
    std::string frame;
    RenderFrame(frame);
    const size_t at = StrayControl(frame, utf8);
    EXPECT_EQ(at, std::string::npos) << utf8 << ": " << testing::PrintToString(frame.substr(at == std::string::npos ? 0 : at, 8));
  }
}

// kitty hands the lines of a 300-column window whole; vel's screen is their last 255 columns,
// the rows as the window wrapped them.
TEST(HandedScreen, AViewOfAWideWindowsWrappedLines) {
  InitScreen(255, 3);
  StartOutput({true, false});
  SetTerminalSize(300, 3);
  SetView(45, 0);
  LoadHandedScreen(std::string(290, '-') + "printf and more\nnext\n", 300);
  EXPECT_EQ(GetScreenText(1, 1, 1).View(), "-");              // column 46
  EXPECT_EQ(GetScreenText(1, 246, 10).View(), "printf and");  // columns 291 to 300
  // The wrapped rest and the next line stand in columns 1 to 5, left of the view.
  EXPECT_EQ(GetScreenText(2, 1, 255).View(), std::string(255, ' '));
  EXPECT_EQ(GetScreenText(3, 1, 255).View(), std::string(255, ' '));
}

TEST(HandedScreen, AnEndlessEscapeCostsOnePass) {
  // A million parameters: read once, dropped, and the next row still lands.
  std::string text = "\x1b[";
  for (int i = 0; i < 1000000; ++i) text += "1;";
  text += "m\nprintf\n";
  Load(text, 0);
  EXPECT_EQ(Row(2), "printf    ");
}

// A Linux console's /dev/vcsa: its header's bytes hold the size and cursor of consoles up to
// 255 cells; a larger one's size comes from the terminal and its cursor from the report.
TEST(ConsoleDump, ConsolesOfAnySize) {
  struct Case {
    const char* what;
    int cols, rows;          // the console's
    int termCols, termRows;  // what the terminal says
    int col, row;            // the console's cursor, from 1
    int reportCol, reportRow;
    bool ok;
    int viewCol, viewRow;  // the screen's cursor
  } cases[] = {
      {"80x25, the header's cursor", 80, 25, 80, 25, 5, 3, 70, 20, true, 5, 3},
      {"300 columns, the cursor reported", 300, 30, 300, 30, 281, 5, 281, 5, true, 236, 5},
      {"300 columns, the cursor in the first 255", 300, 30, 300, 30, 40, 5, 40, 5, true, 40, 5},
      {"300 columns, no report", 300, 30, 300, 30, 281, 5, 0, 0, false, 0, 0},
      {"a terminal that is not the console", 40, 10, 300, 30, 7, 2, 0, 0, true, 7, 2},
  };
  for (const auto& c : cases) {
    std::string dump{static_cast<char>(c.rows & 0xFF), static_cast<char>(c.cols & 0xFF),
                     static_cast<char>(std::min(c.col - 1, 255)),
                     static_cast<char>(std::min(c.row - 1, 255))};
    for (int i = 0; i < c.cols * c.rows; ++i) dump += ".\x07";
    dump[4 + ((c.row - 1) * c.cols + c.col - 1) * 2] = 'W';  // under the cursor
    InitScreen(static_cast<uint8_t>(std::min(c.termCols, 255)),
               static_cast<uint8_t>(std::min(c.termRows, 255)));
    StartOutput({true, false});
    SetTerminalSize(c.termCols, c.termRows);
    EXPECT_EQ(LoadConsole(dump, c.reportCol, c.reportRow), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(CursorCol(), c.viewCol) << c.what;
    EXPECT_EQ(CursorRow(), c.viewRow) << c.what;
    EXPECT_EQ(CellChar(CursorRow(), CursorCol()), 'W') << c.what;
  }
  EXPECT_FALSE(LoadConsole(std::string("\x19\x50\0\0", 4) + "ab", 0, 0));  // cut short
}

}  // namespace
}  // namespace vel
