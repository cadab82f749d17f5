// Finding the topic for a word: the word under a screen position, and the scan of the whole name
// table with a caller's matcher. The name table is read afresh for every search and given back.
#include "helpfile/helpfile.h"

namespace vel {

bool IsWordChar(uint8_t ch) {
  uint8_t up = UpperCaseChar(ch);
  return up >= 'A' && up <= 'Z';
}

bool NameEquals(const PStr& name, const PStr& word) { return CompareNoCase(name, word); }

bool NameContains(const PStr& name, const PStr& word) {
  PStr hay = UpperCaseString(name);
  PStr needle = UpperCaseString(word);
  return FindBytes(hay.Chars(), hay.Len(), needle.Chars(), needle.Len()) >= 0;
}

uint16_t FindTopic(HelpFile* help, const PStr& word, NameMatcher matcher) {
  if (!matcher) matcher = NameEquals;
  if (!HelpOk(help) || word.Empty()) return 0;  // a word is never empty; an empty one matches nothing
  const HelpFileHeader& h = help->Header;
  const uint32_t tableSize = NameTableSize(h);
  if (tableSize > MaxTableBytes) return 0;  // guard: a name table beyond one block cannot be searched
  uint8_t* block = nullptr;
  uint16_t taken = 0;
  uint16_t found = 0;
  if (ReadHelpBlock(help, NameTablePos(), static_cast<uint16_t>(tableSize), block, taken)) {
    for (uint32_t i = 1; i <= h.TopicCount; ++i) {
      PStr name = PStr::FromStored(block + (i - 1) * h.NameSize, h.NameSize);
      if (matcher(name, word)) {
        found = static_cast<uint16_t>(i);
        break;
      }
    }
  }
  if (taken != 0) FreeBlock(block, taken);
  return found;
}

// Guard: a position outside the screen holds no word.
PStr WordAt(uint8_t col, uint8_t row, bool stepLeft) {
  if (row < 1 || row > ScreenRows()) return PStr();
  const PStr s = GetScreenText(row, 1, ScreenCols());
  const uint8_t width = s.Len();
  if (col < 1 || col > width) return PStr();
  uint8_t p = col;
  if (stepLeft) {
    while (p > 1 && !IsWordChar(s[p])) --p;
  }
  if (!IsWordChar(s[p])) return PStr();
  uint32_t a = p;
  while (a > 0 && IsWordChar(s[a])) --a;
  uint32_t b = p;
  while (b <= width && IsWordChar(s[b])) ++b;
  return PStr::FromBytes(s.Chars() + a, b - 1 - a);
}

uint16_t TopicAtCursor(HelpFile* help, uint8_t col, uint8_t row, bool stepLeft, NameMatcher matcher) {
  PStr word = WordAt(col, row, stepLeft);
  if (word.Empty()) return 0;
  return FindTopic(help, word, matcher);
}

}  // namespace vel
