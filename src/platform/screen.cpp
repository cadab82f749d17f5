// The in-memory PC text screen: cells, text area, current colour, cursor, video mode, colour
// adaptation and frames. Every write is clipped to the screen; the host only reads these cells.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace vel {

BoxSet BoxChars = InitialBoxChars;

namespace {

uint8_t Cells[MaxScreenCols * MaxScreenRows * 2];
// Per cell, bit 0: the cell was written. SaveRect pushes that bit for each of its cells and
// RestoreRect pops it, so a cell under a closed window is unwritten again when it was before;
// windows close in the order opposite to their opening, and the bits above hold what the
// windows beneath found. Past seven windows over a cell the oldest bits are lost, and come back
// as written.
uint8_t Written[MaxScreenCols * MaxScreenRows];
int Cols = 80;
int Rows = 25;
uint32_t Generation = 0;
Rect Area;
uint8_t Color = 0x07;
uint8_t CurCol = 1, CurRow = 1, CurTop = 6, CurBottom = 7;
uint8_t Mode = 3;
bool InColor = false;

bool OnScreen(int row, int col) { return row >= 1 && row <= Rows && col >= 1 && col <= Cols; }
uint8_t* Cell(int row, int col) { return Cells + ((row - 1) * Cols + (col - 1)) * 2; }
uint8_t& Marks(int row, int col) { return Written[(row - 1) * Cols + (col - 1)]; }

// Writes `count` cells from (row, col) along the row, through `put`, clipped to the screen.
template <class Put>
void ForRun(int row, int col, size_t count, Put put) {
  if (row < 1 || row > Rows) return;
  const int first = std::max(col, 1);
  const int last = static_cast<int>(std::min<int64_t>(int64_t{col} + static_cast<int64_t>(count) - 1, Cols));
  if (first > last) return;
  for (int c = first; c <= last; ++c) put(Cell(row, c), static_cast<size_t>(c - col));
  for (int c = first; c <= last; ++c) Marks(row, c) |= 1;
  ++Generation;
}

void WriteAt(std::string_view text, int row, int col, uint8_t color) {
  ForRun(row, col, text.size(), [&](uint8_t* cell, size_t i) {
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = color;
  });
}

uint8_t ClampTo(int v, int hi) { return static_cast<uint8_t>(std::clamp(v, 1, hi)); }

}  // namespace

void InitScreen(uint8_t cols, uint8_t rows) {
  Cols = std::max<int>(cols, 1);
  Rows = std::max<int>(rows, 1);
  for (int i = 0; i < Cols * Rows; ++i) {
    Cells[i * 2] = ' ';
    Cells[i * 2 + 1] = 0x07;
  }
  std::memset(Written, 0, static_cast<size_t>(Cols * Rows));
  Area = Rect{1, 1, static_cast<uint8_t>(Cols), static_cast<uint8_t>(Rows)};
  Color = 0x07;
  CurCol = CurRow = 1;
  CurTop = 6;
  CurBottom = 7;
  Mode = 3;
  ClearConsoleTranscript();
  ++Generation;
}

uint8_t ScreenCols() { return static_cast<uint8_t>(Cols); }
uint8_t ScreenRows() { return static_cast<uint8_t>(Rows); }
uint8_t* ScreenCells() { return Cells; }
const uint8_t* WrittenCells() { return Written; }
uint8_t CellChar(uint8_t row, uint8_t col) { return OnScreen(row, col) ? Cell(row, col)[0] : 0; }
uint8_t CellAttr(uint8_t row, uint8_t col) { return OnScreen(row, col) ? Cell(row, col)[1] : 0; }
uint32_t ScreenGeneration() { return Generation; }

Rect TextArea() { return Area; }
void SetTextArea(const Rect& area) { Area = area; }
uint8_t CurrentColor() { return Color; }
void SetCurrentColor(uint8_t color) { Color = color; }

void PutText(std::string_view text, uint8_t row, uint8_t col, uint8_t color) {
  WriteAt(text, row, col, color);
}
void PutText(const PStr& text, uint8_t row, uint8_t col, uint8_t color) {
  WriteAt(text.View(), row, col, color);
}

void PutTextInArea(std::string_view text, uint8_t row, uint8_t col, uint8_t color) {
  WriteAt(text, Area.Top + row - 1, Area.Left + col - 1, AdaptColor(color));
}
void PutTextInArea(const PStr& text, uint8_t row, uint8_t col, uint8_t color) {
  PutTextInArea(text.View(), row, col, color);
}

PStr GetScreenText(uint8_t row, uint8_t col, uint8_t count) {
  PStr out;
  if (!OnScreen(row, col)) return out;
  int n = std::min<int>(count, Cols - col + 1);
  for (int i = 0; i < n; ++i) out.Append(Cell(row, col + i)[0]);
  return out;
}

void PaintColor(uint8_t row, uint8_t col, uint8_t count, uint8_t color) {
  ForRun(row, col, count, [&](uint8_t* cell, size_t) { cell[1] = color; });
}

// Cells of the rectangle that lie off the screen are stored as zero bytes and never restored.
void SaveRect(const Rect& r, uint8_t* buffer) {
  if (r.Left > r.Right || r.Top > r.Bottom) return;
  size_t width = r.Right - r.Left + 1;
  for (int row = r.Top; row <= r.Bottom; ++row) {
    uint8_t* out = buffer + (row - r.Top) * width * 2;
    for (size_t i = 0; i < width; ++i) {
      int col = r.Left + static_cast<int>(i);
      if (OnScreen(row, col)) {
        std::memcpy(out + i * 2, Cell(row, col), 2);
        uint8_t& marks = Marks(row, col);
        marks = static_cast<uint8_t>(marks << 1 | (marks & 1));
      } else {
        out[i * 2] = out[i * 2 + 1] = 0;
      }
    }
  }
}

void RestoreRect(const Rect& r, const uint8_t* buffer) {
  if (r.Left > r.Right || r.Top > r.Bottom) return;
  size_t width = r.Right - r.Left + 1;
  for (int row = r.Top; row <= r.Bottom; ++row) {
    const uint8_t* in = buffer + (row - r.Top) * width * 2;
    ForRun(row, r.Left, width, [&](uint8_t* cell, size_t i) { std::memcpy(cell, in + i * 2, 2); });
    if (row < 1 || row > Rows) continue;
    for (int col = std::max<int>(r.Left, 1); col <= std::min<int>(r.Right, Cols); ++col) {
      uint8_t& marks = Marks(row, col);
      marks = static_cast<uint8_t>(marks >> 1 | 0x80);
    }
  }
}

void ClearTextArea() {
  for (int row = Area.Top; row <= Area.Bottom; ++row) {
    if (Area.Left > Area.Right) break;
    ForRun(row, Area.Left, Area.Right - Area.Left + 1, [&](uint8_t* cell, size_t) {
      cell[0] = ' ';
      cell[1] = Color;
    });
  }
  MoveCursor(Area.Left, Area.Top);
}

void ScrollTextAreaUp() {
  if (Area.Left > Area.Right || Area.Top > Area.Bottom) return;
  int left = std::max<int>(Area.Left, 1), right = std::min<int>(Area.Right, Cols);
  int top = std::max<int>(Area.Top, 1), bottom = std::min<int>(Area.Bottom, Rows);
  if (left > right || top > bottom) return;
  size_t bytes = static_cast<size_t>(right - left + 1) * 2;
  // A cell moved up is not the one the screen started with there.
  for (int row = top; row < bottom; ++row) {
    std::memmove(Cell(row, left), Cell(row + 1, left), bytes);
    for (int col = left; col <= right; ++col) Marks(row, col) |= 1;
  }
  for (int col = left; col <= right; ++col) {
    Cell(bottom, col)[0] = ' ';
    Cell(bottom, col)[1] = Color;
    Marks(bottom, col) |= 1;
  }
  ++Generation;
}

uint8_t VideoMode() { return Mode; }
void SetVideoMode(uint8_t mode) {
  Mode = mode;
  ++Generation;
}
bool InColorCard() { return InColor; }
void SetInColorCard(bool present) { InColor = present; }

uint8_t AdaptColor(uint8_t color) {
  bool mono = Mode == 7 && !InColor;
  if (Mode != 0 && Mode != 2 && !mono) return color;
  auto grey = [](uint8_t v) -> uint8_t { return v <= 1 ? v : v >= 14 ? 15 : 7; };
  uint8_t fg = grey(color & 0x0F);
  uint8_t bg = grey(static_cast<uint8_t>(color >> 4));
  if (Mode == 7) {
    bg &= 7;
    if (fg != 0 || bg != 0) {
      if (fg == 0 || bg == 7) {
        fg = 0;
        bg = 7;
      } else {
        bg = 0;
      }
    }
    bg |= color & 0x80 ? 8 : 0;  // the blink bit goes through
  }
  return static_cast<uint8_t>(bg * 16 + fg);
}

void DrawBox(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t frameColor,
             uint8_t headerColor, const PStr& header) {
  if (right < left + 2 || bottom < top + 2) return;  // a frame needs 3 x 3 cells
  const uint8_t* ch = BoxChars.Ch;
  int width = right - left + 1;
  auto line = [&](int row, uint8_t first, uint8_t last) {
    ForRun(row, left, width, [&](uint8_t* cell, size_t i) {
      cell[0] = i == 0 ? first : i + 1 == static_cast<size_t>(width) ? last : ch[4];
      cell[1] = frameColor;
    });
  };
  line(top, ch[0], ch[2]);
  for (int row = top + 1; row < bottom; ++row) {
    WriteAt(std::string_view(reinterpret_cast<const char*>(&ch[5]), 1), row, left, frameColor);
    WriteAt(std::string_view(reinterpret_cast<const char*>(&ch[5]), 1), row, right, frameColor);
  }
  line(bottom, ch[1], ch[3]);
  if (header.Empty()) return;
  int len = std::min<int>(header.Len(), width - 2);
  WriteAt(header.View().substr(0, len), top, left + (width - len) / 2, headerColor);
}

uint8_t CursorCol() { return CurCol; }
uint8_t CursorRow() { return CurRow; }

// The cursor always stands on the screen; a position beyond it is pulled to the nearest edge.
void MoveCursor(uint8_t col, uint8_t row) {
  CurCol = ClampTo(col, Cols);
  CurRow = ClampTo(row, Rows);
  ++Generation;
}

void MoveCursorInArea(uint8_t col, uint8_t row) {
  int c = std::min(Area.Left + col - 1, Cols);
  int r = std::min(Area.Top + row - 1, Rows);
  MoveCursor(ClampTo(c, Cols), ClampTo(r, Rows));
}

uint8_t CursorTopLine() { return CurTop; }
uint8_t CursorBottomLine() { return CurBottom; }
void SetCursorShape(uint8_t top, uint8_t bottom) {
  CurTop = top;
  CurBottom = bottom;
  ++Generation;
}
void HideCursor() { SetCursorShape(0x20, 0); }
bool CursorHidden() { return (CurTop & 0x20) != 0; }

void SaveCursor(CursorState& saved) { saved = CursorState{CurCol, CurRow, CurTop, CurBottom}; }
void RestoreCursor(const CursorState& saved) {
  SetCursorShape(saved.Top, saved.Bottom);
  MoveCursor(saved.Col, saved.Row);
}

}  // namespace vel
