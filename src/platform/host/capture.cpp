// Reading a captured screen: the text of `tmux capture-pane -p -e -N` turned into the in-memory
// screen's cells and colours, with each cell's original form kept for drawing it back. Pure: it
// reads no terminal and runs nothing; where the capture comes from is sources.cpp's job.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/internal.h"

namespace vel {

uint8_t NearestPcColor(uint8_t r, uint8_t g, uint8_t b) {
  static constexpr uint8_t Palette[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  uint8_t best = 0;
  long bestDist = -1;
  for (uint8_t i = 0; i < 16; ++i) {
    const long dr = r - Palette[i][0], dg = g - Palette[i][1], db = b - Palette[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

namespace {

// A colour of the capture: the terminal's default, an indexed colour or an RGB one.
struct TermColour {
  enum Kind : uint8_t { Default, Indexed, Rgb } Type = Default;
  uint8_t Index = 0, R = 0, G = 0, B = 0;
};

struct CellStyle {
  TermColour Fg, Bg, UnderlineColour;
  bool Bold = false, Dim = false, Italic = false, Blink = false, Reverse = false, Hidden = false,
       Strike = false, Overline = false;
  // 0 none, 1 single, 2 double, 3 curly, 4 dotted, 5 dashed (SGR 4:n).
  uint8_t Underline = 0;
};

// The ANSI index's PC colour: the colour bits reversed, bright kept.
uint8_t PcOfAnsi(uint8_t n) { return static_cast<uint8_t>(SwapRedBlue[n & 7] | (n & 8)); }

uint8_t PcOf(const TermColour& c, uint8_t fallback) {
  if (c.Type == TermColour::Default) return fallback;
  if (c.Type == TermColour::Rgb) return NearestPcColor(c.R, c.G, c.B);
  if (c.Index < 16) return PcOfAnsi(c.Index);
  if (c.Index >= 232) {
    const auto v = static_cast<uint8_t>(8 + 10 * (c.Index - 232));
    return NearestPcColor(v, v, v);
  }
  static constexpr uint8_t Level[6] = {0, 95, 135, 175, 215, 255};
  const int i = c.Index - 16;
  return NearestPcColor(Level[i / 36], Level[(i / 6) % 6], Level[i % 6]);
}

uint8_t AttrOf(const CellStyle& s) {
  const bool plain = s.Fg.Type == TermColour::Default && s.Bg.Type == TermColour::Default && !s.Reverse &&
                     !s.Bold && !s.Hidden;
  if (plain) return 0x07;
  uint8_t fg = PcOf(s.Fg, 7), bg = PcOf(s.Bg, 0);
  if (s.Bold && fg < 8 && (s.Fg.Type == TermColour::Default || s.Fg.Index < 8))
    fg = static_cast<uint8_t>(fg | 8);
  if (s.Reverse) std::swap(fg, bg);
  if (s.Hidden) fg = bg;
  return static_cast<uint8_t>(bg << 4 | fg);
}

// Appends ';' and the parameter: a capture's every cell may bring a colour, so no formatting
// machinery.
void AppendParam(std::string& out, int n) {
  char digits[12];
  out += ';';
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void AppendColour(std::string& out, const TermColour& c, int base) {
  if (c.Type == TermColour::Indexed && c.Index < 8) {
    AppendParam(out, base + c.Index);
  } else if (c.Type == TermColour::Indexed && c.Index < 16) {
    AppendParam(out, base + 60 + c.Index - 8);
  } else if (c.Type == TermColour::Indexed) {
    AppendParam(out, base + 8);
    AppendParam(out, 5);
    AppendParam(out, c.Index);
  } else if (c.Type == TermColour::Rgb) {
    AppendParam(out, base + 8);
    AppendParam(out, 2);
    for (const uint8_t v : {c.R, c.G, c.B}) AppendParam(out, v);
  }
}

// The SGR parameters that set the style from the default, without the leading 0.
std::string StyleSgr(const CellStyle& s) {
  std::string out;
  if (s.Bold) out += ";1";
  if (s.Dim) out += ";2";
  if (s.Italic) out += ";3";
  if (s.Underline == 1) out += ";4";
  if (s.Underline > 1) out += ";4:" + std::to_string(s.Underline);
  if (s.Blink) out += ";5";
  if (s.Reverse) out += ";7";
  if (s.Hidden) out += ";8";
  if (s.Strike) out += ";9";
  if (s.Overline) out += ";53";
  AppendColour(out, s.Fg, 30);
  AppendColour(out, s.Bg, 40);
  if (s.UnderlineColour.Type == TermColour::Indexed) {
    out += ";58;5;" + std::to_string(s.UnderlineColour.Index);  // no short form
  } else {
    AppendColour(out, s.UnderlineColour, 50);
  }
  return out.empty() ? out : out.substr(1);
}

// Applies the parameters of one SGR sequence.
void ApplySgr(CellStyle& s, std::string_view params) {
  std::vector<int> p;
  std::vector<bool> sub;  // the parameter was joined to the one before by ':'
  int value = -1;
  bool joined = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    const char c = i < params.size() ? params[i] : ';';
    if (c >= '0' && c <= '9') {
      value =
          std::min((value < 0 ? 0 : value * 10) + (c - '0'), 99999);  // saturates: no colour is that large
      continue;
    }
    p.push_back(value < 0 ? 0 : value);
    sub.push_back(joined);
    joined = c == ':';
    value = -1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    const auto extended = [&](TermColour& c) {
      // 38;5;n and 38;2;r;g;b, also with colons (38:2::r:g:b carries a colour space id).
      size_t j = i + 1;
      if (j >= p.size()) return;
      if (p[j] == 5 && j + 1 < p.size()) {
        c = {TermColour::Indexed, static_cast<uint8_t>(p[j + 1] & 0xFF)};
        i = j + 1;
      } else if (p[j] == 2) {
        const bool colons = sub[j];
        size_t k = j + 1;
        if (colons && k + 3 < p.size() && sub[k + 3]) ++k;  // skip the colour space
        if (k + 2 < p.size()) {
          c = {TermColour::Rgb, 0, static_cast<uint8_t>(p[k] & 0xFF), static_cast<uint8_t>(p[k + 1] & 0xFF),
               static_cast<uint8_t>(p[k + 2] & 0xFF)};
          i = k + 2;
        }
      }
    };
    if (i > 0 && sub[i]) continue;  // a sub-parameter not handled below
    // The sub-parameter of this one (4:3), or -1.
    const int subValue = i + 1 < p.size() && sub[i + 1] ? p[i + 1] : -1;
    switch (v) {
      case 0:
        s = CellStyle{};
        break;
      case 1:
        s.Bold = true;
        break;
      case 2:
        s.Dim = true;
        break;
      case 3:
        s.Italic = true;
        break;
      case 4:
        s.Underline = subValue < 0 ? 1 : static_cast<uint8_t>(std::min(subValue, 5));
        break;
      case 5:
        // tmux 3.3 writes overline as 5:3 in its captures.
        if (subValue == 3)
          s.Overline = true;
        else
          s.Blink = true;
        break;
      case 6:
        s.Blink = true;
        break;
      case 53:
        s.Overline = true;
        break;
      case 55:
        s.Overline = false;
        break;
      case 58:
        extended(s.UnderlineColour);
        break;
      case 59:
        s.UnderlineColour = {};
        break;
      case 7:
        s.Reverse = true;
        break;
      case 8:
        s.Hidden = true;
        break;
      case 9:
        s.Strike = true;
        break;
      case 21:
        s.Underline = 2;
        break;
      case 24:
        s.Underline = 0;
        break;
      case 22:
        s.Bold = s.Dim = false;
        break;
      case 23:
        s.Italic = false;
        break;
      case 25:
        s.Blink = false;
        break;
      case 27:
        s.Reverse = false;
        break;
      case 28:
        s.Hidden = false;
        break;
      case 29:
        s.Strike = false;
        break;
      case 38:
        extended(s.Fg);
        break;
      case 39:
        s.Fg = {};
        break;
      case 48:
        extended(s.Bg);
        break;
      case 49:
        s.Bg = {};
        break;
      default:
        if (v >= 30 && v <= 37)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 30)};
        else if (v >= 40 && v <= 47)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 40)};
        else if (v >= 90 && v <= 97)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 90 + 8)};
        else if (v >= 100 && v <= 107)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 100 + 8)};
        break;
    }
  }
}

}  // namespace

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

bool LoadConsole(std::string_view dump, int reportCol, int reportRow) {
  if (dump.size() < 4) return false;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(dump[i]); };
  // The header has a byte for each of the console's rows, columns and cursor: on a console
  // larger than 255 cells the sizes are cut to their low bytes, which the terminal's own size
  // then completes, and the cursor stops at 255, which the report then replaces.
  int rows = byte(0), cols = byte(1), col = byte(2) + 1, row = byte(3) + 1;
  if ((TerminalCols() & 0xFF) == cols && (TerminalRows() & 0xFF) == rows) {
    cols = TerminalCols();
    rows = TerminalRows();
  }
  if ((col == 256 && cols > 256) || (row == 256 && rows > 256)) {
    if (reportCol < 1 || reportRow < 1) return false;  // the cursor is not known
    col = reportCol;
    row = reportRow;
  }
  if (dump.size() - 4 < static_cast<size_t>(rows) * static_cast<size_t>(cols) * 2) return false;
  ViewAround(col, row);
  uint8_t* screen = ScreenCells();
  const int top = ViewRow(), left = ViewCol();
  const int viewRows = std::min<int>(rows - top, ScreenRows()),
            viewCols = std::min<int>(cols - left, ScreenCols());
  for (int r = 0; r < viewRows; ++r)
    for (int c = 0; c < viewCols; ++c) {
      const size_t from =
          4 + (static_cast<size_t>(r + top) * static_cast<size_t>(cols) + static_cast<size_t>(c + left)) * 2;
      const size_t to = static_cast<size_t>(r * ScreenCols() + c) * 2;
      screen[to] = byte(from);
      screen[to + 1] = byte(from + 1);
      OriginalCell* o = Original(static_cast<uint8_t>(r + 1), static_cast<uint8_t>(c + 1));
      o->Ch = byte(from);
      o->Attr = byte(from + 1);
    }
  CursorAt(col, row);
  return true;
}

namespace {

// A decimal number of at most six digits; false for anything else.
bool PipeNumber(std::string_view s, int& v) {
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// Splits `s` at the first `sep` into `a` and `b`; false when there is none.
bool SplitAt(std::string_view s, char sep, std::string_view& a, std::string_view& b) {
  const size_t at = s.find(sep);
  if (at == std::string_view::npos) return false;
  a = s.substr(0, at);
  b = s.substr(at + 1);
  return true;
}

}  // namespace

bool ParsePipeData(std::string_view text, PipeData& data) {
  std::string_view scrolled, rest, cursor, size, x, y, lines, columns;
  int by = 0;
  if (!SplitAt(text, ':', scrolled, rest) || !SplitAt(rest, ':', cursor, size) ||
      !SplitAt(cursor, ',', x, y) || !SplitAt(size, ',', lines, columns))
    return false;
  PipeData d;
  if (!PipeNumber(scrolled, by) || !PipeNumber(x, d.Col) || !PipeNumber(y, d.Row) ||
      !PipeNumber(lines, d.Lines) || !PipeNumber(columns, d.Columns))
    return false;
  d.Row += by;  // the screen shown is scrolled back by that many lines
  data = d;
  return true;
}

}  // namespace vel
