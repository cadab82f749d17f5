// Reading a captured screen: the text of `tmux capture-pane -p -e -N` turned into the in-memory
// screen's cells and colours, with each cell's original form kept for drawing it back. Pure: it
// reads no terminal and runs nothing; where the capture comes from is pane_format.cpp's and
// handed_screen.cpp's job, the colour sequences sgr.cpp's.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// What the DEC special graphics set shows for the bytes 5Fh to 7Eh, which tmux captures between
// SO and SI: the line-drawing characters, drawn back as their Unicode forms.
constexpr char16_t DecGraphics[32] = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// Tab stops stand every 8 columns, as terminals set them at start.
constexpr int TabStop = 8;

// A control character: C0, DEL or C1.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Every byte of `text` is ASCII.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// The view's cell at `r`, `c` (from 0) is the half of a wide character that lies outside the
// view: a blank in its colour, left to the outside's drawing.
void Cover(int r, int c, uint8_t attr, uint16_t sgr) {
  OriginalCell* o = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 1));
  *o = OriginalCell{};
  o->Attr = attr;
  o->Sgr = sgr;
  o->Width = 0;
  uint8_t* cell = ScreenCells() + static_cast<size_t>(r * ScreenCols() + c) * 2;
  cell[0] = 0x20;
  cell[1] = attr;
}

// Rows and columns count the terminal's cells from 0; the view's (SetView) go to the screen,
// the others are kept as the outside (KeepOutside).
void LoadRows(std::string_view capture, int wrapCols) {
  CellStyle style;
  bool restyled = true;  // the style changed since attr and sgr were made from it
  uint8_t attr = 0x07;
  uint16_t sgr = 0;
  uint8_t* cells = ScreenCells();
  const int cols = ScreenCols(), rows = ScreenRows();
  const int viewCol = ViewCol(), viewRow = ViewRow();
  // The rows a capture fills and the columns of one of its rows: the view's, and as many more
  // as the terminal has.
  const int lastRow = std::max(viewRow + rows, TerminalRows());
  const int rowCols = wrapCols > 0 ? wrapCols : std::max(viewCol + cols, TerminalCols());
  int row = 0;
  size_t pos = 0;
  while (pos < capture.size() && row < lastRow) {
    size_t end = capture.find('\n', pos);
    if (end == std::string_view::npos) end = capture.size();
    const std::string_view line = capture.substr(pos, end - pos);
    pos = end + 1;
    int col = 0;
    OriginalCell* prev = nullptr;  // the cell before, in the view
    int prevOutside = 0;           // or the column after it (from 1), when it lies outside
    bool graphics = false;         // between SO and SI
    bool joined = false;           // a zero-width joiner came: the next character joins the cell
    std::string mapped;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == '\x0e' || line[i] == '\x0f') {
        graphics = line[i++] == '\x0e';
        continue;
      }
      if (line[i] == '\x1b') {
        // ESC [ params m; any other escape is skipped up to its final byte.
        size_t j = i + 1;
        if (j < line.size() && line[j] == '[') {
          ++j;
          while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E)) ++j;
          if (j < line.size() && line[j] == 'm') {
            ApplySgr(style, line.substr(i + 2, j - i - 2));
            restyled = true;
          }
        } else if (j < line.size() && line[j] == ']') {  // OSC, up to BEL or ST
          while (j < line.size() && line[j] != '\x07' && !(line[j] == '\\' && line[j - 1] == '\x1b')) ++j;
        }
        i = j + 1;
        continue;
      }
      char32_t cp = 0;
      int len = DecodeUtf8(line.substr(i), cp);
      std::string_view text = line.substr(i, static_cast<size_t>(std::max(len, 1)));
      if (len <= 0) {
        // A byte that is not UTF-8 takes one cell and is drawn back as the replacement
        // character, as terminals show it; its raw byte would show as nothing, or as more than
        // one cell, and the row would no longer stand where the screen has it.
        cp = 0xFFFD;
        len = 1;
        text = "\xEF\xBF\xBD";
      }
      i += static_cast<size_t>(len);
      if (cp == '\t') {
        // To the next tab stop, one every 8 columns, or to the row's last column; the cells
        // passed over stay as the terminal left them: blank.
        const int last = rowCols - 1;
        col = std::max(col, std::min((col / TabStop + 1) * TabStop, last));
        prev = nullptr;
        prevOutside = 0;
        joined = false;
        continue;
      }
      // Controls take no cell, as a terminal shows them: C0, DEL and C1 (which tmux takes as
      // nothing at all, so that what a C1 would have introduced stays as text).
      if (IsControl(cp)) continue;
      if (graphics && cp >= 0x5F && cp <= 0x7E) {
        // Drawn back through the terminal's own line-drawing set, as the program drew it; the
        // character read is the line's.
        mapped = "\x1b(0";
        mapped += static_cast<char>(cp);
        mapped += "\x1b(B";
        text = mapped;
        cp = DecGraphics[cp - 0x5F];
      }
      const int width = CellWidth(cp);
      // A terminal that takes no UTF-8 gets ASCII only: in a single-byte code, the bytes of a
      // character's UTF-8 form can read as C1 controls.
      char ascii[2] = {'?', '?'};
      if (!CurrentOutputStyle().Utf8 && !IsAscii(text)) {
        uint8_t ch = NoCp437;
        if (width == 1 && UnicodeToCp437(cp, ch)) ascii[0] = AsciiFallback(ch);
        text = std::string_view(ascii, static_cast<size_t>(width));
      }
      if (width == 0 || (joined && (prev != nullptr || prevOutside != 0))) {
        // A combining mark, or what a joiner joins, belongs to the cell before, as far as it
        // holds; the row's columns stay as the terminal had them.
        if (prev) AddOriginalText(*prev, text);
        if (prevOutside != 0) KeepOutside(row + 1, prevOutside, 0, text, 0);
        joined = cp == 0x200D;
        continue;
      }
      joined = false;
      if (wrapCols > 0 && col + width > wrapCols) {
        if (++row >= lastRow) break;
        col = 0;
        prev = nullptr;
        prevOutside = 0;
      }
      if (wrapCols == 0 && col >= rowCols) break;  // the rest of the row lies past the terminal
      if (restyled) {
        attr = AttrOf(style);
        sgr = KeepSgr(StyleSgr(style));
        restyled = false;
      }
      const int r = row - viewRow, c = col - viewCol;  // in the view
      const bool inRows = r >= 0 && r < rows;
      if (!inRows || c < 0 || c + width > cols) {
        KeepOutside(row + 1, col + 1, sgr, text, width);
        // The view's cell under the half of a wide character that is kept outside.
        if (inRows && width == 2 && (c == -1 || (c == cols - 1 && col + width <= TerminalCols())))
          Cover(r, c < 0 ? 0 : c, attr, sgr);
        prev = nullptr;
        prevOutside = col + 1 + width;
        col += width;
        continue;
      }
      prevOutside = 0;
      uint8_t ch = NoCp437;
      if (width == 1 && !UnicodeToCp437(cp, ch)) ch = NoCp437;
      OriginalCell* o = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 1));
      o->Ch = ch;
      o->Attr = attr;
      o->Sgr = sgr;
      o->Width = static_cast<uint8_t>(width);
      KeepOriginalText(*o, text);
      const size_t at = static_cast<size_t>(r * cols + c) * 2;
      cells[at] = ch;
      cells[at + 1] = attr;
      prev = o;
      if (width == 2) {
        OriginalCell* next = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 2));
        *next = OriginalCell{};
        next->Ch = 0x20;
        next->Attr = attr;
        next->Sgr = sgr;
        next->Width = 0;
        cells[at + 2] = 0x20;
        cells[at + 3] = attr;
      }
      col += width;
    }
    ++row;
  }
}

}  // namespace

void LoadCapture(std::string_view capture) { LoadRows(capture, 0); }

void LoadHandedScreen(std::string_view text, int wrapCols) { LoadRows(text, std::max(wrapCols, 0)); }

}  // namespace vel
