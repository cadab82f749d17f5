// velc's compiler, lines and escapes: the sources read line by line (a file's head, then its
// topics), each line decoded from UTF-8, body lines turned into text bytes and escapes into
// bytes, and each topic's layout checked as it ends. Directives and markup are their own files'.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/compiler.h"

namespace vel::velc::compiling {

bool IsBlank(const Chars& c) {
  return std::all_of(c.Cp.begin(), c.Cp.end(), [](uint32_t cp) { return cp == ' '; });
}

bool IsHex(uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexVal(uint32_t c) {
  return c <= '9' ? static_cast<int>(c - '0') : static_cast<int>((c | 0x20) - 'a' + 10);
}

// A name of code page 437 bytes as the UTF-8 text of a message.
std::string Utf8(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) AppendUtf8(out, UnicodeFromCp437(static_cast<uint8_t>(c)));
  return out;
}

// A cross-reference start written as \x04 takes the next two bytes as its topic number. Too near
// the text's end it takes the end byte, and the text as the viewer reads it ends only if the
// filler byte happens to be another. The position of that start in the decoded text, or
// `textSize` when the text has its end byte.
size_t StartOverEnd(const std::string& decoded, size_t textSize) {
  size_t start = textSize;
  for (size_t p = 0; p < decoded.size(); ++p) {
    const auto b = static_cast<uint8_t>(decoded[p]);
    if (b == EndByte) return textSize;
    if (b != XrefStart) continue;
    if (p < textSize) start = p;
    p += XrefNumberSize;
  }
  return start;
}

bool Compiler::DecodeLine(const std::string& raw, Pos first, Chars& out) {
  out.First = first;
  bool ok = true;
  for (size_t i = 0; i < raw.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(std::string_view(raw).substr(i), cp);
    if (n <= 0) {
      Error(out.At(out.Cp.size()), "invalid UTF-8");
      ok = false;
      out.Cp.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.Cp.push_back(static_cast<uint32_t>(cp));
    i += static_cast<size_t>(n);
  }
  return ok;
}

void Compiler::ReadFile(uint32_t file, bool head) {
  const std::string& text = sources_[file].Text;
  size_t start = head ? 0 : bodyStart_[file];
  if (head && text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // Until a @topic line of this file is read: also in the second pass, when the first one
  // could not be read.
  bool fileHead = true;
  bool strayText = false;
  std::string raw;
  for (uint32_t line = head ? 1 : static_cast<uint32_t>(bodyLine_[file]); start < text.size() && !full_;
       ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const size_t lineStart = start;
    raw.assign(text, start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Blanks at the end of a line are invisible in an editor and in the window: drop them.
    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
    if (head && raw.compare(0, 6, "@topic") == 0 && (raw.size() == 6 || raw[6] == ' ')) {
      bodyStart_[file] = lineStart;
      bodyLine_[file] = line;
      return;
    }
    Chars c;
    if (!DecodeLine(raw, {file, line, 1}, c)) {
      namesLost_ = namesLost_ || (raw.compare(0, 6, "@topic") == 0 && (raw.size() == 6 || raw[6] == ' '));
      continue;
    }
    if (!c.Cp.empty() && c.Cp[0] == '@' && !(c.Cp.size() > 1 && c.Cp[1] == '@')) {
      if (c.Cp.size() > 1 && c.Cp[1] == '#') continue;
      Directive(c, fileHead);
      continue;
    }
    if (!c.Cp.empty() && c.Cp[0] == '@') {  // "@@": a body line starting with '@'
      c.Cp.erase(c.Cp.begin());
      c.First.Col = 2;
    }
    if (fileHead) {
      if (!IsBlank(c) && !strayText) Error(c.First, "text before the first @topic");
      strayText = strayText || !IsBlank(c);
      continue;
    }
    BodyLine(c);
  }
  if (head) bodyStart_[file] = text.size();
  if (!head) EndTopic();
}

void Compiler::BodyLine(const Chars& c) {
  TopicSrc& t = topics_.back();
  if (t.NoText || t.HasSame) {
    if (!IsBlank(c))
      Error(c.First, t.NoText ? "a @notext topic has no text" : "a @sametext topic has no text of its own");
    return;
  }
  if (IsBlank(c)) {  // kept back: blank lines at the end of a topic are dropped
    if (!blanks_.empty() && blanks_.back().first + blanks_.back().second == c.First.Line)
      ++blanks_.back().second;
    else
      blanks_.push_back({c.First.Line, 1});
    return;
  }
  t.HasBody = true;
  PutBlanks(t);
  bool noLineEnd = false;
  Inline(c, 0, c.Cp.size(), false, t, &noLineEnd);
  if (!noLineEnd) Put(t, LineEnd, c.At(c.Cp.size()));
}

// The end of the topic being read: its layout is checked while the source position of every
// byte is at hand.
void Compiler::EndTopic() {
  blanks_.clear();
  if (!open_) return;
  open_ = false;
  TopicSrc& t = topics_.back();
  if (!t.NoText && !t.HasSame && t.Size < TextCap) {
    where_.push_back(t.At);  // the end byte
    const uint8_t width = static_cast<uint8_t>(width_ >= 0 ? width_ : DefaultWinWidth);
    for (const TextIssue& i : LayoutIssues(t.Text + '\0', width)) Warn(where_[i.Offset], i.Text);
  }
  where_.clear();
  t.Text.shrink_to_fit();  // what it grew by while the topic was read
}

bool Compiler::Number(const Chars& c, size_t from, uint32_t lo, uint32_t hi, uint32_t& value,
                      const char* what) {
  size_t i = from;
  while (i < c.Cp.size() && c.Cp[i] == ' ') ++i;
  size_t end = c.Cp.size();
  while (end > i && c.Cp[end - 1] == ' ') --end;
  uint64_t v = 0;
  bool ok = i < end;
  for (size_t k = i; k < end && ok; ++k) {
    ok = c.Cp[k] >= '0' && c.Cp[k] <= '9';
    v = v * 10 + (c.Cp[k] - '0');
    if (v > 0xFFFFFFFF) ok = false;
  }
  if (!ok || v < lo || v > hi) {
    Error(c.At(i),
          std::string(what) + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// Length of the escape at c[i] ('\'), 0 when it is not one; `byte` gets its value.
size_t Compiler::Escape(const Chars& c, size_t i, size_t end, uint8_t& byte) {
  if (i + 1 >= end) return 0;
  const uint32_t n = c.Cp[i + 1];
  if (n == '\\' || n == '[' || n == ']' || n == '{' || n == '}' || n == '|') {
    byte = static_cast<uint8_t>(n);
    return 2;
  }
  if (n == 'x' && i + 3 < end && IsHex(c.Cp[i + 2]) && IsHex(c.Cp[i + 3])) {
    byte = static_cast<uint8_t>(HexVal(c.Cp[i + 2]) * 16 + HexVal(c.Cp[i + 3]));
    return 4;
  }
  return 0;
}

// The code page 437 byte of character i. In body text the glyphs of the control bytes are refused,
// since their bytes would act as codes.
bool Compiler::Byte(const Chars& c, size_t i, bool inText, uint8_t& byte) {
  const uint32_t cp = c.Cp[i];
  const int b = Cp437FromUnicode(cp);
  if (b < 0) {
    if (cp == '\t')
      Error(c.At(i), "a tab character; use spaces");
    else if (cp < 0x20 || cp == 0x7F)
      Error(c.At(i), "control character " + CodePoint(cp) + "; write it as \\xHH");
    else if (cp != 0xFFFD)
      Error(c.At(i), "character " + CodePoint(cp) + " has no code page 437 form");
    return false;
  }
  byte = static_cast<uint8_t>(b);
  if (inText && IsControlByte(byte)) {
    Error(c.At(i), "character " + CodePoint(cp) + " stands for a control byte of help text; write it as " +
                       HexByte(byte));
    return false;
  }
  return true;
}

}  // namespace vel::velc::compiling
