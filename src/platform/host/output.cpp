// The mirror of the in-memory screen on the terminal. `Shown` holds what the terminal displays;
// a frame sends only the cells that differ, with as few cursor moves and colour changes as a
// left-to-right walk finds, and nothing at all when nothing changed. Writing the bytes to the
// terminal and choosing when is the key source's job (terminal.cpp); what the terminal showed at
// start, drawn back where vel leaves a cell as it was, is start_cells.cpp's.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

namespace {

// What one cell of the terminal shows: the character and attribute drawn, and whether it was
// drawn in its start form.
struct ShownCell {
  uint8_t Ch = 0, Attr = 0;
  bool Orig = false;
  bool Known = false;
};

// The cursor as last sent: place, visibility and the DECSCUSR shape number.
struct ShownCursor {
  bool Known = false;
  int Row = 0, Col = 0;  // 1-based; 0 when the terminal's cursor position is not known
  bool Visible = false;
  int Shape = -1;
};

struct Mirror {
  OutputStyle Style;
  int Cols = 0, Rows = 0;          // the screen's size when the mirror started
  int TermCols = 0, TermRows = 0;  // the terminal's size now
  std::vector<ShownCell> Shown;
  // Per row of the screen: how many of its first columns the terminal may count as written
  // since the row was last erased whole. Erasing part of a row leaves that as it was (tmux
  // captures a row up to the last cell written, erased or not).
  std::vector<int> Used;
  ShownCursor Cursor;
  int DrawRow = 0, DrawCol = 0;  // where the terminal's cursor is while a frame is built
  std::string Sgr;               // the colour last sent
  bool SgrKnown = false;
  bool Clear = true;  // the next frame starts by erasing the terminal
  bool Fresh = true;  // nothing drawn since the last Invalidate
  bool Last = false;  // the next frame is the last, on a screen given back drawn
  bool LastAsStart = false;  // and it gives back the screen as it started
  bool Over = false;         // drawn over the terminal's own screen, which is never erased whole
  uint32_t Generation = 0;
  // The screen as it started in the in-memory screen's shape, nothing of it written by vel.
  std::vector<uint8_t> StartCells, NoMarks;
  // The frame being built and the bytes to send, kept from frame to frame so that a frame
  // after the first takes no memory.
  std::string Body, Out;
};

Mirror M;
bool ShapeSent = false;  // a cursor shape was sent since StartOutput

void Glyph(std::string& out, uint8_t ch);

// Reaches terminal column `col` of the drawing row by writing the cells in between again as the
// terminal shows them, when that is shorter than a cursor move of `limit` bytes. Only plain
// cells in the colour last sent qualify, so the terminal's picture does not change.
bool RewriteUpTo(std::string& out, int col, size_t limit) {
  const int row = M.DrawRow - Kept.ViewRow, from = M.DrawCol - Kept.ViewCol;
  if (row < 1 || from < 1 || M.DrawCol >= col || !M.SgrKnown) return false;
  std::string fill;
  for (int c = from; c < col - Kept.ViewCol; ++c) {
    const size_t i = static_cast<size_t>((row - 1) * M.Cols + (c - 1));
    const ShownCell& s = M.Shown[i];
    if (!s.Known || s.Orig || Kept.Cells[i].Width != 1 || CachedAttrSgr(s.Attr, M.Style.Mono) != M.Sgr)
      return false;
    Glyph(fill, s.Ch);
    if (fill.size() >= limit) return false;
  }
  out += fill;
  M.Used[static_cast<size_t>(row - 1)] = std::max(M.Used[static_cast<size_t>(row - 1)], col - Kept.ViewCol - 1);
  M.DrawCol = col;
  return true;
}

void Move(std::string& out, int row, int col) {
  if (M.DrawRow == row && M.DrawCol == col) return;
  char seq[32];
  const int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, col);
  if (M.DrawRow == row && RewriteUpTo(out, col, static_cast<size_t>(n))) return;
  out += seq;
  M.DrawRow = row;
  M.DrawCol = col;
}

void Colour(std::string& out, std::string_view sgr) {
  if (M.SgrKnown && M.Sgr == sgr) return;
  out += "\x1b[";
  out += sgr;
  out += 'm';
  M.Sgr = sgr;
  M.SgrKnown = true;
}

void Glyph(std::string& out, uint8_t ch) {
  if (M.Style.Utf8)
    AppendUtf8(out, Cp437ToUnicode(ch));
  else
    out += AsciiFallback(ch);
}

// After `width` columns were written from terminal column `col`: with autowrap off the cursor
// stops on the last column, and some terminals disagree on where, so it counts as unknown there.
void Advance(int col, int width) {
  if (col + width > M.TermCols) {
    M.DrawRow = 0;
    M.DrawCol = 0;
  } else {
    M.DrawCol = col + width;
  }
}

// DECSCUSR for the cursor's scan lines: 2 a block, 4 an underline.
int ShapeOf(uint8_t top, uint8_t bottom) { return (bottom >= top && bottom - top >= 3) ? 2 : 4; }

bool Blank(uint8_t ch) { return ch == 0x20 || ch == 0x00; }

// A start cell whose own form is what vel writes for its character and attribute (a blank in
// the default colours, plain text): drawn either way, it looks the same.
bool DrawnAlike(const OriginalCell& o) {
  if (o.Width != 1 || Kept.Sgrs[o.Sgr] != CachedAttrSgr(o.Attr, M.Style.Mono)) return false;
  const char* text = OriginalText(o);
  if (o.Ch >= 0x20 && o.Ch < 0x7F) return text[0] == static_cast<char>(o.Ch) && text[1] == 0;
  std::string glyph;
  Glyph(glyph, o.Ch);
  return glyph == text;
}

// The terminal shows cell `i` in its start form when vel draws it so: it holds what the screen
// started with there, and only because nothing was written over it since, or what was written
// went again (a window closed). A cell vel wrote with the same character and attribute is
// vel's own and drawn in vel's colours.
bool AsAtStart(const uint8_t* written, size_t i, uint8_t ch, uint8_t attr) {
  const OriginalCell& o = Kept.Cells[i];
  return (written[i] & 1) == 0 && o.Ch == ch && o.Attr == attr;
}

// Only blanks in the terminal's default colours are erased: an erased cell in a colour shows
// its background, but terminals differ on the rest, and tmux reads a pane's erased cells back
// as nothing, so that a coloured run at the end of a row would seem lost.
bool Erasable(uint8_t attr) { return M.Style.Erase && CachedAttrSgr(attr, M.Style.Mono) == "0"; }

// Below this many cells writing the blanks is no longer than erasing them.
constexpr int MinEraseRun = 6;

// From cell `c` of row `r` (from 0), how many cells in a row are blanks in `attr` drawn as
// plain cells, up to `cols`.
int BlankRun(const uint8_t* cells, const uint8_t* written, int r, int c, int cols, uint8_t attr) {
  int n = 0;
  for (int k = c; k < cols; ++k, ++n) {
    const size_t i = static_cast<size_t>(r * M.Cols + k);
    const OriginalCell& o = Kept.Cells[i];
    const bool orig =
        o.TextAt != 0 && AsAtStart(written, i, cells[2 * i], cells[2 * i + 1]) && !DrawnAlike(o);
    if (o.Width != 1 || orig || !Blank(cells[2 * i]) || cells[2 * i + 1] != attr) break;
  }
  return n;
}

// Draws `cells` (the in-memory screen's, or another screen in its shape), whose marks of what
// vel wrote are `written`.
void DrawCells(std::string& out, const uint8_t* cells, const uint8_t* written) {
  const int rows = std::clamp(M.TermRows - Kept.ViewRow, 0, std::min(M.Rows, Kept.LoadedRows));
  const int cols = std::clamp(M.TermCols - Kept.ViewCol, 0, M.Cols);
  const int top = Kept.ViewRow + 1, left = Kept.ViewCol + 1;  // where the screen's first cell is drawn
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const size_t i = static_cast<size_t>(r * M.Cols + c);
      const uint8_t ch = cells[2 * i], attr = cells[2 * i + 1];
      const OriginalCell& o = Kept.Cells[i];
      const bool same = o.TextAt != 0 && AsAtStart(written, i, ch, attr);
      if (o.Width == 0) {
        if (c > 0 && Kept.Cells[i - 1].Width == 2) continue;  // drawn with its leader
        // Covered by a wide character outside the view, which the full frame drew: left to it
        // until vel writes there.
        if (!M.Shown[i].Known && AsAtStart(written, i, ch, attr)) continue;
      }
      if (o.Width == 2 && c + 1 < cols) {
        // A wide character and the cell it covers are drawn together in the start form, or
        // each on its own once either changed.
        const uint8_t ch2 = cells[2 * i + 2], attr2 = cells[2 * i + 3];
        const bool both = same && AsAtStart(written, i + 1, ch2, attr2);
        ShownCell& s1 = M.Shown[i];
        ShownCell& s2 = M.Shown[i + 1];
        const ShownCell want1{ch, attr, both, true}, want2{ch2, attr2, both, true};
        const auto equal = [](const ShownCell& a, const ShownCell& b) {
          return a.Known && a.Ch == b.Ch && a.Attr == b.Attr && a.Orig == b.Orig;
        };
        if (equal(s1, want1) && equal(s2, want2)) continue;
        Move(out, top + r, left + c);
        if (both) {
          Colour(out, Kept.Sgrs[o.Sgr]);
          out += OriginalText(o);
          Advance(left + c, 2);
        } else {
          // A half that is still the screen's shows as a terminal shows half of a wide
          // character: a blank, in the character's colours.
          const bool keep2 = o.TextAt != 0 && AsAtStart(written, i + 1, ch2, attr2);
          Colour(out, same ? Kept.Sgrs[o.Sgr] : CachedAttrSgr(attr, M.Style.Mono));
          Glyph(out, same ? ' ' : ch);
          Advance(left + c, 1);
          Move(out, top + r, left + c + 1);
          Colour(out, keep2 ? Kept.Sgrs[o.Sgr] : CachedAttrSgr(attr2, M.Style.Mono));
          Glyph(out, keep2 ? ' ' : ch2);
          Advance(left + c + 1, 1);
        }
        s1 = want1;
        s2 = want2;
        M.Used[static_cast<size_t>(r)] = std::max(M.Used[static_cast<size_t>(r)], c + 2);
        ++c;
        continue;
      }
      const bool orig = same && o.Width == 1 && !DrawnAlike(o);
      ShownCell& s = M.Shown[i];
      if (s.Known && s.Ch == ch && s.Attr == attr && s.Orig == orig) continue;
      if (!orig && Blank(ch) && Erasable(attr)) {
        // A run of blanks is erased in one operation, which leaves the cursor where it is.
        const int n = BlankRun(cells, written, r, c, cols, attr);
        // To the row's end, the rest of the row is erased: the terminal then holds the row as
        // if nothing had been written there. Not when the terminal's row goes on past the
        // screen with something vel must leave.
        const bool toEnd =
            c + n == cols && (M.TermCols <= Kept.ViewCol + M.Cols || !Kept.Beyond[static_cast<size_t>(r)]);
        if (n >= MinEraseRun || (toEnd && n >= 3)) {
          Move(out, top + r, left + c);
          Colour(out, CachedAttrSgr(attr, M.Style.Mono));
          out += toEnd ? std::string("\x1b[K") : "\x1b[" + std::to_string(n) + "X";
          for (int k = 0; k < n; ++k) M.Shown[i + static_cast<size_t>(k)] = {ch, attr, false, true};
          c += n - 1;
          continue;
        }
      }
      Move(out, top + r, left + c);
      if (orig) {
        Colour(out, Kept.Sgrs[o.Sgr]);
        out += OriginalText(o);
      } else {
        Colour(out, CachedAttrSgr(attr, M.Style.Mono));
        Glyph(out, ch);
      }
      Advance(left + c, 1);
      s = {ch, attr, orig, true};
      M.Used[static_cast<size_t>(r)] = std::max(M.Used[static_cast<size_t>(r)], c + 1);
    }
  }
}

// How many of row `r`'s first columns (from 0) hold something: what the capture had there, up
// to its last cell, or what vel wrote since; past them lie only cells the capture had nothing in.
int RowEnd(const uint8_t* cells, const uint8_t* written, int r, int cols) {
  for (int c = cols; c > 0; --c) {
    const size_t i = static_cast<size_t>(r * M.Cols + c - 1);
    const OriginalCell& o = Kept.Cells[i];
    if (o.TextAt != 0 || o.Width != 1 || !AsAtStart(written, i, cells[2 * i], cells[2 * i + 1])) return c;
  }
  return 0;
}

// The last frame on a screen given back drawn: every row ends where it ends on the screen, as
// the terminal will tell it to whoever reads it back. A row written past its end is erased whole
// and drawn again; one that the terminal holds shorter gets its last cell written.
void DrawRowsAsCaptured(std::string& out, const uint8_t* cells, const uint8_t* written) {
  // Only where the terminal's rows are the screen's: erasing a row whole must take nothing else.
  const bool own = Kept.ViewCol == 0 && M.TermCols <= M.Cols;
  const int rows = std::clamp(M.TermRows - Kept.ViewRow, 0, std::min(M.Rows, Kept.LoadedRows)),
            cols = std::clamp(M.TermCols, 0, M.Cols);
  for (int r = 0; own && r < rows; ++r) {
    if (M.Used[static_cast<size_t>(r)] <= RowEnd(cells, written, r, cols)) continue;
    Move(out, Kept.ViewRow + r + 1, 1);
    Colour(out, "0");
    out += "\x1b[2K";
    for (int c = 0; c < M.Cols; ++c) M.Shown[static_cast<size_t>(r * M.Cols + c)] = {0x20, 0x07, false, true};
    M.Used[static_cast<size_t>(r)] = 0;
  }
  DrawCells(out, cells, written);
  bool shorter = false;
  for (int r = 0; own && r < rows; ++r) {
    const int end = RowEnd(cells, written, r, cols);
    if (M.Used[static_cast<size_t>(r)] >= end) continue;
    // tmux takes no blank in the default colours written past what a row holds, with autowrap
    // off: the cell is written over something else.
    Move(out, Kept.ViewRow + r + 1, end);
    out += 'X';
    M.DrawRow = M.DrawCol = 0;
    const size_t i = static_cast<size_t>(r * M.Cols + end - 1);
    M.Shown[i].Known = false;
    if (Kept.Cells[i].Width == 0 && end > 1) M.Shown[i - 1].Known = false;  // drawn with its leader
    shorter = true;
  }
  if (!shorter) return;
  // Written, not erased: an erased cell does not count.
  const bool erase = M.Style.Erase;
  M.Style.Erase = false;
  DrawCells(out, cells, written);
  M.Style.Erase = erase;
}

// The cells of the rows that are drawn at all: the rows read at start.
size_t DrawnCells() { return static_cast<size_t>(std::min(M.Rows, Kept.LoadedRows) * M.Cols); }

void MakeStartCells() {
  const size_t n = DrawnCells();
  if (M.StartCells.size() == n * 2) return;
  M.StartCells.resize(n * 2);
  M.NoMarks.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    M.StartCells[2 * i] = Kept.Cells[i].Ch;
    M.StartCells[2 * i + 1] = Kept.Cells[i].Attr;
  }
}

void PlaceCursor(std::string& out, bool drew) {
  const int row = CursorRow(), col = CursorCol();
  const bool visible = !CursorHidden() && row >= 1 && col >= 1 && row <= M.Rows && col <= M.Cols &&
                       Kept.ViewRow + row <= M.TermRows && Kept.ViewCol + col <= M.TermCols;
  const int shape = ShapeOf(CursorTopLine(), CursorBottomLine());
  ShownCursor& k = M.Cursor;
  if (!drew && k.Known && k.Visible == visible &&
      (!visible || (k.Row == row && k.Col == col && k.Shape == shape)))
    return;
  if (visible) {
    if (k.Shape != shape) {
      char seq[32];
      std::snprintf(seq, sizeof seq, "\x1b[%d q", shape);
      out += seq;
      k.Shape = shape;
      ShapeSent = true;
    }
    Move(out, Kept.ViewRow + row, Kept.ViewCol + col);
    out += "\x1b[?25h";
  } else if (!k.Known || k.Visible) {
    out += "\x1b[?25l";
  }
  k.Known = true;
  k.Visible = visible;
  k.Row = row;
  k.Col = col;
}

}  // namespace

void StartOutput(OutputStyle style) {
  M = Mirror{};
  ShapeSent = false;
  M.Style = style;
  M.Cols = ScreenCols();
  M.Rows = ScreenRows();
  M.TermCols = M.Cols;
  M.TermRows = M.Rows;
  StartKeeping(M.Cols, M.Rows);
  M.Shown.assign(Kept.Cells.size(), ShownCell{});
  M.Used.assign(static_cast<size_t>(M.Rows), M.Cols);
}

OutputStyle CurrentOutputStyle() { return M.Style; }

bool CursorShapeChanged() { return ShapeSent; }

int TerminalCols() { return M.TermCols; }
int TerminalRows() { return M.TermRows; }

void SetTerminalSize(int cols, int rows) {
  M.TermCols = std::max(cols, 1);
  M.TermRows = std::max(rows, 1);
}

void LastFrame(bool asStart) {
  M.Last = true;
  M.LastAsStart = asStart;
  M.Fresh = true;
}

std::string GiveBackCells() {
  MakeStartCells();
  // Only the rows drawn can change.
  const std::vector<ShownCell> shown(M.Shown.begin(), M.Shown.begin() + static_cast<ptrdiff_t>(DrawnCells()));
  const std::vector<int> used = M.Used;
  const int row = M.DrawRow, col = M.DrawCol;
  const std::string sgr = M.Sgr;
  const bool known = M.SgrKnown;
  std::string out;
  DrawRowsAsCaptured(out, M.StartCells.data(), M.NoMarks.data());
  std::copy(shown.begin(), shown.end(), M.Shown.begin());
  M.Used = used;
  M.DrawRow = row;
  M.DrawCol = col;
  M.Sgr = sgr;
  M.SgrKnown = known;
  return out;
}

void ShowStart() {
  const uint8_t* cells = ScreenCells();
  const uint8_t* written = WrittenCells();
  const int rows = std::clamp(M.TermRows, 0, std::min(M.Rows, Kept.LoadedRows)),
            cols = std::clamp(M.TermCols, 0, M.Cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const size_t i = static_cast<size_t>(r * M.Cols + c);
      const OriginalCell& o = Kept.Cells[i];
      const uint8_t ch = cells[2 * i], attr = cells[2 * i + 1];
      if (o.Width == 2 && c + 1 < cols) {  // shown whole in its start form, as DrawCells draws it
        const bool both = o.TextAt != 0;
        M.Shown[i] = {ch, attr, both, true};
        M.Shown[i + 1] = {cells[2 * i + 2], cells[2 * i + 3], both, true};
        ++c;
        continue;
      }
      M.Shown[i] = {ch, attr, o.TextAt != 0 && o.Width == 1 && !DrawnAlike(o), true};
    }
    M.Used[static_cast<size_t>(r)] = RowEnd(cells, written, r, cols);
  }
  M.Clear = false;
  M.Fresh = true;
  M.Over = true;
}

void DrawOnAltScreen() { M.Over = false; }

void Invalidate() {
  for (ShownCell& s : M.Shown) s.Known = false;
  M.Cursor = ShownCursor{};
  M.DrawRow = M.DrawCol = 0;
  M.SgrKnown = false;
  M.Clear = true;
  M.Fresh = true;
}

void RenderFrame(std::string& out) {
  if (!M.Fresh && M.Generation == ScreenGeneration()) return;
  std::string& body = M.Body;
  body.clear();
  bool outside = false;
  if (M.Clear) {
    // Erasing the terminal leaves blanks in the default colours, which need no drawing then. A
    // terminal larger than the screen is not erased: what lies outside the view stays as it was
    // (a full-screen program's columns past the 255th), and what the capture showed there is
    // drawn again (a fresh alternate screen starts blank).
    if (!M.Over && M.TermCols <= M.Cols && M.TermRows <= M.Rows) {
      body += "\x1b[0m\x1b[2J";
      M.Sgr = "0";
      M.SgrKnown = true;
      for (ShownCell& s : M.Shown) s = {0x20, 0x07, false, true};
      std::fill(M.Used.begin(), M.Used.end(), 0);
    } else {
      outside = true;
    }
    M.Clear = false;
  }
  for (const StartScreen::Piece& p : Kept.Outside) {
    // A piece the terminal no longer holds whole (it became smaller) is left out.
    if (!outside || p.Row > M.TermRows || p.EndCol - 1 > M.TermCols) continue;
    body += "\x1b[" + std::to_string(p.Row) + ";" + std::to_string(p.Col) + "H";
    body += p.Text;
    body += "\x1b[0m\x1b(B";
    M.DrawRow = M.DrawCol = 0;  // where the piece ended is not known
    M.SgrKnown = false;
  }
  if (M.Last) {
    M.Last = false;
    if (M.LastAsStart) {
      MakeStartCells();
      DrawRowsAsCaptured(body, M.StartCells.data(), M.NoMarks.data());
    } else {
      DrawRowsAsCaptured(body, ScreenCells(), WrittenCells());
    }
  } else {
    DrawCells(body, ScreenCells(), WrittenCells());
  }
  const bool drew = !body.empty();
  if (drew && (!M.Cursor.Known || M.Cursor.Visible)) {
    out += "\x1b[?25l";  // hidden while drawing
    M.Cursor.Visible = false;
  }
  out += body;
  PlaceCursor(out, drew);
  M.Generation = ScreenGeneration();
  M.Fresh = false;
}

bool Flush(int fd, std::string_view lead) {
  M.Out.assign(lead);
  RenderFrame(M.Out);
  return WriteAll(fd, M.Out);
}

}  // namespace vel
