// Finding the topic for a word: the word under a screen position, and the scan of the whole name
// table with a caller's matcher. The name table is read afresh for every search and given back.
// For a library the words under a position are also the identifier and the command name there.
#include "helpfile/helpfile.h"

namespace vel {

namespace {

bool IsIdentChar(uint8_t ch) { return IsWordChar(ch) || (ch >= '0' && ch <= '9') || ch == '_'; }
// What a command name holds besides an identifier's characters (apt-get, python3.11, g++).
bool IsNamePunct(uint8_t ch) { return ch == '-' || ch == '.' || ch == '+'; }

// True when column i of the row (width `w`, s[i] from 1) belongs to a name: an identifier's or a
// command name's character, or a colon of a "::" between two identifier characters.
bool InName(const PStr& s, uint32_t i, uint32_t w) {
  if (i < 1 || i > w) return false;
  if (IsIdentChar(s[i]) || IsNamePunct(s[i])) return true;
  if (s[i] != ':') return false;
  auto ident = [&](uint32_t k) { return k >= 1 && k <= w && IsIdentChar(s[k]); };
  if (i + 1 <= w && s[i + 1] == ':') return ident(i - 1) && ident(i + 2);
  return i >= 2 && s[i - 1] == ':' && ident(i - 2) && ident(i + 1);
}

bool AllDigits(const PStr& w) {
  for (uint32_t i = 1; i <= w.Len(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
  }
  return true;
}

void AddCandidate(PStr (&words)[MaxCandidates], uint8_t& count, const PStr& w) {
  if (w.Empty() || AllDigits(w) || count == MaxCandidates) return;
  for (uint8_t k = 0; k < count; ++k) {
    if (words[k] == w) return;
  }
  words[count++] = w;
}

}  // namespace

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

uint8_t CandidatesAt(uint8_t col, uint8_t row, PStr (&words)[MaxCandidates]) {
  uint8_t count = 0;
  const PStr word = WordAt(col, row, true);
  if (row >= 1 && row <= ScreenRows()) {
    const PStr s = GetScreenText(row, 1, ScreenCols());
    const uint32_t w = s.Len();
    uint32_t p = col;
    if (p >= 1 && p <= w) {
      while (p > 1 && !InName(s, p, w)) --p;
    }
    if (InName(s, p, w)) {
      uint32_t a = p, b = p;
      while (InName(s, a, w)) --a;
      while (InName(s, b, w)) ++b;
      const PStr wide = PStr::FromBytes(s.Chars() + a, b - 1 - a);
      AddCandidate(words, count, wide);
      uint32_t end = b - 1;
      while (end > a + 1 && (IsNamePunct(s[end]) || s[end] == ':')) --end;
      AddCandidate(words, count, PStr::FromBytes(s.Chars() + a, end - a));
      uint32_t q = p;
      while (q > a + 1 && !IsIdentChar(s[q])) --q;
      if (IsIdentChar(s[q])) {
        uint32_t x = q, y = q;
        while (x > a && IsIdentChar(s[x])) --x;
        while (y < b && IsIdentChar(s[y])) ++y;
        AddCandidate(words, count, PStr::FromBytes(s.Chars() + x, y - 1 - x));
      }
    }
  }
  AddCandidate(words, count, word);
  return count;
}

uint16_t TopicAtCursor(HelpFile* help, uint8_t col, uint8_t row, bool stepLeft, NameMatcher matcher) {
  PStr word = WordAt(col, row, stepLeft);
  if (word.Empty()) return 0;
  return FindTopic(help, word, matcher);
}

}  // namespace vel
