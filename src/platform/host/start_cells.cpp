// What the terminal showed at start, kept so that cells vel never changed are drawn back as they
// were: each cell's start form, the cells' texts in one block, their colours, what lay outside
// the view of a terminal larger than the screen, and that view. The captures fill it
// (capture.cpp, console.cpp); the renderer (output.cpp) draws from it.
#include <algorithm>
#include <string>

#include "platform/host/host.h"
#include "platform/host/host_parts.h"

namespace vel {

StartScreen Kept;

void StartKeeping(int cols, int rows) {
  Kept = StartScreen{};
  Kept.Cols = cols;
  Kept.Rows = rows;
  Kept.Cells.assign(static_cast<size_t>(cols * rows), OriginalCell{});
  Kept.Texts.reserve(2 * Kept.Cells.size() + 1);  // a character and its end for every cell
  Kept.Beyond.assign(static_cast<size_t>(rows), false);
}

OriginalCell* Original(uint8_t row, uint8_t col) {
  if (row < 1 || col < 1 || row > Kept.Rows || col > Kept.Cols) return nullptr;
  return &Kept.Cells[static_cast<size_t>((row - 1) * Kept.Cols + (col - 1))];
}

const char* OriginalText(const OriginalCell& cell) { return Kept.Texts.data() + cell.TextAt; }

// Where the kept texts end: TextAt has 24 bits. Every cell of a 255x255 screen with the longest
// text takes 2 MB; past the end a cell keeps none and is drawn as the screen has it.
constexpr size_t TextsEnd = size_t{1} << 24;

void KeepOriginalText(OriginalCell& cell, std::string_view text) {
  text = text.substr(0, MaxCellText);
  cell.TextAt = 0;
  if (text.empty() || Kept.Texts.size() + text.size() + 1 > TextsEnd) return;
  cell.TextAt = static_cast<uint32_t>(Kept.Texts.size()) & 0xFFFFFF;
  Kept.Texts += text;
  Kept.Texts += '\0';
}

void AddOriginalText(OriginalCell& cell, std::string_view more) {
  const std::string_view text = OriginalText(cell);
  if (text.size() + more.size() > MaxCellText) return;
  if (cell.TextAt != 0 && cell.TextAt + text.size() + 1 == Kept.Texts.size()) {
    // The text kept last, as a cell's marks follow it: it grows where it stands.
    Kept.Texts.pop_back();
    Kept.Texts += more;
    Kept.Texts += '\0';
    return;
  }
  KeepOriginalText(cell, std::string(text) + std::string(more));
}

uint16_t KeepSgr(std::string_view params) {
  std::string sgr = params.empty() ? std::string("0") : "0;" + std::string(params);
  if (const auto kept = Kept.SgrIndex.find(sgr); kept != Kept.SgrIndex.end()) return kept->second;
  if (Kept.Sgrs.size() >= 0xFFFF) return 1;  // more colours than cells can need: reuse the first
  const auto index = static_cast<uint16_t>(Kept.Sgrs.size());
  Kept.Sgrs.push_back(sgr);
  Kept.SgrIndex.emplace(std::move(sgr), index);
  return index;
}

int ViewStart(int cursor, int size, int room) {
  if (cursor <= room || size <= room) return 0;
  return std::clamp(cursor - (room + 1) / 2, 0, size - room);
}

void SetView(int col, int row) {
  Kept.ViewCol = std::max(col, 0);
  Kept.ViewRow = std::max(row, 0);
}

int ViewCol() { return Kept.ViewCol; }
int ViewRow() { return Kept.ViewRow; }

void KeepOutside(int row, int col, uint16_t sgr, std::string_view text, int width) {
  if (row < 1 || col < 1 || col + width - 1 > TerminalCols() || row > TerminalRows()) return;
  const int r = row - Kept.ViewRow;
  if (r >= 1 && r <= Kept.Rows && col > Kept.ViewCol) Kept.Beyond[static_cast<size_t>(r - 1)] = true;
  if (Kept.Outside.empty() || Kept.Outside.back().Row != row || Kept.Outside.back().EndCol != col) {
    if (width == 0) return;  // a mark without its character
    Kept.Outside.push_back({row, col, col, 0, std::string()});
  }
  StartScreen::Piece& p = Kept.Outside.back();
  if (width > 0 && (p.Sgr != sgr || p.Text.empty())) {
    p.Text += "\x1b[" + KeptSgr(sgr) + "m";
    p.Sgr = sgr;
  }
  p.Text += text;
  p.EndCol = col + width;
}

const std::string& KeptSgr(uint16_t index) { return Kept.Sgrs[index < Kept.Sgrs.size() ? index : 0]; }

void ViewAround(int col, int row) {
  SetView(ViewStart(col, TerminalCols(), ScreenCols()), ViewStart(row, TerminalRows(), ScreenRows()));
}

void CursorAt(int col, int row) {
  MoveCursor(static_cast<uint8_t>(std::clamp(col - ViewCol(), 1, static_cast<int>(ScreenCols()))),
             static_cast<uint8_t>(std::clamp(row - ViewRow(), 1, static_cast<int>(ScreenRows()))));
}

}  // namespace vel
