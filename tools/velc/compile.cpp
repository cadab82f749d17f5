// velc's compiler: help sources (UTF-8, one topic after another) to help file bytes. Parsing,
// name resolution and the checks an author needs live here; packing and laying out the file are
// the help writer's.
//
// One pass reads the file-level directives of every source, a second the topics. Each body line
// becomes text bytes as it is read and each topic is laid out as soon as it ends, so what is held
// is the unpacked texts and the cross-references to names not seen yet (resolved once every name
// is known through hash maps), not the lines or a position per byte of every topic.
#include <algorithm>
#include <unordered_map>

#include "platform/platform.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

struct Pos {
  uint32_t File = 0;
  uint32_t Line = 0;
  uint32_t Col = 0;
};

// A source line decoded into characters; Col of character i is First + i.
struct Chars {
  std::vector<uint32_t> Cp;
  Pos First;
  Pos At(size_t i) const { return {First.File, First.Line, First.Col + static_cast<uint32_t>(i)}; }
};

// No topic may unpack to more than 65535 bytes; a text is kept up to this size and only counted
// beyond it.
constexpr size_t TextCap = 0x10000;

struct TopicSrc {
  std::string Name;
  Pos At;
  bool Unlisted = false;
  bool NoText = false;
  bool HasBody = false;  // a non-blank body line has been seen
  // @sametext: the topic shows the text of the topic of this name, which is stored once.
  std::string SameAs;
  Pos SameAt;
  bool HasSame = false;
  uint16_t SameTopic = 0;  // the topic SameAs names, once found
  std::string Text;  // the unpacked text without its end byte, up to TextCap bytes
  size_t Size = 0;   // its length, also past TextCap
  // Where each \x04 written as an escape stands: offset in Text and source position.
  std::vector<std::pair<uint32_t, Pos>> RawStarts;
};

// A cross-reference to a name that no earlier topic has exactly: resolved once all are read.
struct LateRef {
  uint32_t Topic;  // index in topics_
  uint32_t At;     // offset of the number's low byte in the text
  uint32_t Name;   // index in lateNames_
  Pos P;
};

struct OrderRef {
  Chars Name;
};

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

class Compiler {
 public:
  Compiler(const std::vector<SourceFile>& sources, Diags& diags) : sources_(sources), diags_(diags) {}
  bool Run(Bytes& out, writer::HelpSource* meant);

 private:
  void Error(const Pos& p, const std::string& text) { Say(true, p, text); }
  void Warn(const Pos& p, const std::string& text) { Say(false, p, text); }
  void Say(bool error, const Pos& p, const std::string& text) {
    diags_.Add(error, sources_[p.File].Name, p.Line, p.Col, text);
  }

  // The file-level directives of a source (`head`), or its topics from the first @topic on.
  void ReadFile(uint32_t file, bool head);
  bool DecodeLine(const std::string& raw, Pos first, Chars& out);
  void Directive(const Chars& line, bool& fileHead);
  bool Number(const Chars& c, size_t from, uint32_t lo, uint32_t hi, uint32_t& value, const char* what);
  size_t Escape(const Chars& c, size_t i, size_t end, uint8_t& byte);
  void BadEscape(const Chars& c, size_t i, size_t end) {
    if (i + 1 < end && c.Cp[i + 1] == 'x')
      Error(c.At(i), "a hex escape \\xHH needs two hex digits");
    else
      Error(c.At(i), "unknown escape; write \\\\ for a backslash");
  }
  bool Byte(const Chars& c, size_t i, bool inText, uint8_t& byte);
  bool Name(const Chars& c, size_t from, size_t end, std::string& out);
  bool TopicNumber(const Chars& c, size_t from, size_t end, uint32_t& n);
  uint16_t Resolve(const std::string& name) const;
  std::string Nearest(const std::string& name) const;

  void BodyLine(const Chars& c);
  void EndTopic();
  bool Inline(const Chars& c, size_t from, size_t end, bool inXref, TopicSrc& t, bool* noLineEnd);
  size_t Xref(const Chars& c, size_t at, size_t end, TopicSrc& t);
  void Put(TopicSrc& t, uint8_t byte, const Pos& p) {
    if (t.Size++ >= TextCap) return;
    t.Text += static_cast<char>(byte);
    where_.push_back(p);
  }
  void PutBlanks(TopicSrc& t) {
    for (const auto& [first, count] : blanks_)
      for (uint32_t k = 0; k < count; ++k) Put(t, LineEnd, {t.At.File, first + k, 1});
    blanks_.clear();
  }
  void ResolveLate();
  void TakeSameTexts();
  bool MakeOrder(std::vector<uint16_t>& order, uint16_t& count);

  const std::vector<SourceFile>& sources_;
  Diags& diags_;
  std::vector<TopicSrc> topics_;
  // The first topic of each name (filled as topics are read), and of each name in upper case
  // (once all are read).
  std::unordered_map<std::string, uint16_t> exact_, upper_;
  std::vector<LateRef> late_;
  std::vector<std::pair<Pos, uint32_t>> lateNumbers_;
  std::vector<std::string> lateNames_;
  std::unordered_map<std::string, uint32_t> lateIds_;
  // The topic being read: where each byte of its text came from, and the blank lines not yet
  // followed by text (dropped at its end).
  std::vector<Pos> where_;
  std::vector<std::pair<uint32_t, uint32_t>> blanks_;  // runs: first line, count
  std::vector<size_t> bodyStart_, bodyLine_;  // per source: offset and number of its first @topic line
  bool notopics_ = false;
  Pos notopicsAt_;
  // A @topic line in error: its topic's name is not known, so a name that finds nothing may be
  // that topic's and is not an error of its own.
  bool namesLost_ = false;
  bool open_ = false;  // the last topic is being read
  bool full_ = false;  // a topic past MaxTopics was met: nothing more is read
  int width_ = -1, nameSize_ = -1, maxTopicSize_ = -1;
  Pos widthAt_, nameSizeAt_;
  std::vector<uint8_t> charTable_;
  std::vector<OrderRef> order_;
  std::vector<uint16_t> tail_;
  bool hasTail_ = false;
  Pos tailAt_;
};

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
    const uint8_t width = static_cast<uint8_t>(width_ >= 0 ? width_ : 64);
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

void Compiler::Directive(const Chars& c, bool& fileHead) {
  size_t i = 1;
  std::string name;
  while (i < c.Cp.size() && c.Cp[i] != ' ') name += static_cast<char>(c.Cp[i] < 0x80 ? c.Cp[i] : '?'), ++i;
  size_t arg = i;
  while (arg < c.Cp.size() && c.Cp[arg] == ' ') ++arg;
  const bool noArg = arg == c.Cp.size();
  const std::string at = "@" + name;
  auto inTopic = [&]() {
    if (fileHead) Error(c.First, at + " outside a topic");
    return !fileHead;
  };
  auto atHead = [&]() {
    if (!fileHead) Error(c.First, at + " must come before the first @topic of a file");
    return fileHead;
  };
  auto none = [&]() {
    if (!noArg) Error(c.At(arg), at + " takes no argument");
    return noArg;
  };
  uint32_t v = 0;
  if (name == "topic") {
    TopicSrc t;
    t.At = c.First;
    size_t end = c.Cp.size();
    while (end > arg && c.Cp[end - 1] == ' ') --end;
    if (!Name(c, arg, end, t.Name)) {
      t.Name.clear();
      namesLost_ = true;
    }
    EndTopic();
    // A topic past the most the text index can hold ends the reading: nothing after it is built,
    // and the names it and later topics would have had are not known.
    if (topics_.size() == MaxTopics) {
      Error(c.First, "more than " + std::to_string(MaxTopics) +
                         " topics: the text index would exceed 16-bit offsets; nothing after this line is read");
      full_ = true;
      namesLost_ = true;
      return;
    }
    if (arg == end) Warn(c.First, "the topic has an empty name");
    exact_.emplace(t.Name, static_cast<uint16_t>(topics_.size() + 1));
    topics_.push_back(std::move(t));
    open_ = true;
    fileHead = false;
  } else if (name == "unlisted" || name == "notext") {
    if (!inTopic() || !none()) return;
    TopicSrc& t = topics_.back();
    if (t.HasBody) {
      Error(c.First, at + " must come right after @topic");
      return;
    }
    (name == "unlisted" ? t.Unlisted : t.NoText) = true;
  } else if (name == "sametext") {
    if (!inTopic()) return;
    TopicSrc& t = topics_.back();
    size_t end = c.Cp.size();
    while (end > arg && c.Cp[end - 1] == ' ') --end;
    if (noArg) {
      Error(c.First, "@sametext takes a topic name");
    } else if (t.HasBody || t.NoText || t.HasSame) {
      Error(c.First, "@sametext must come right after @topic (or @unlisted), once, in a topic with text");
    } else if (Name(c, arg, end, t.SameAs)) {
      t.HasSame = true;
      t.SameAt = c.At(arg);
    }
  } else if (name == "page") {
    if (!inTopic() || !none()) return;
    if (topics_.back().NoText || topics_.back().HasSame) {
      Error(c.First, topics_.back().NoText ? "a @notext topic has no text"
                                           : "a @sametext topic has no text of its own");
      return;
    }
    TopicSrc& t = topics_.back();
    t.HasBody = true;
    PutBlanks(t);
    Put(t, PageBreak, c.First);
  } else if (name == "width" || name == "namesize" || name == "maxtopicsize") {
    if (!atHead()) return;
    const bool w = name == "width", m = name == "maxtopicsize";
    if (!Number(c, arg, w ? 4 : m ? 0 : 2, m ? 0xFFFF : 255, v, at.c_str())) return;
    int& slot = w ? width_ : m ? maxTopicSize_ : nameSize_;
    if (slot >= 0 && slot != static_cast<int>(v))
      Error(c.First, at + " is given twice with different values");
    else if (const std::string wide = WideWindowIssue(at + " " + std::to_string(v), v);
             w && slot < 0 && !wide.empty())
      Warn(c.First, wide);
    slot = static_cast<int>(v);
    if (w) widthAt_ = c.First;
    if (name == "namesize") nameSizeAt_ = c.First;
  } else if (name == "notopics") {
    if (atHead() && none()) {
      notopics_ = true;
      notopicsAt_ = c.First;
    }
  } else if (name == "order") {
    if (!atHead()) return;
    if (noArg) {
      Error(c.First, "@order takes a topic name");
      return;
    }
    size_t end = c.Cp.size();
    while (end > arg && c.Cp[end - 1] == ' ') --end;
    OrderRef r;
    r.Name.First = c.At(arg);
    r.Name.Cp.assign(c.Cp.begin() + static_cast<long>(arg), c.Cp.begin() + static_cast<long>(end));
    order_.push_back(std::move(r));
  } else if (name == "ordertail") {
    if (!atHead()) return;
    if (!hasTail_) tailAt_ = c.First;
    hasTail_ = true;
    for (size_t k = arg; k < c.Cp.size();) {
      size_t e = k;
      while (e < c.Cp.size() && c.Cp[e] != ' ') ++e;
      Chars word;
      word.First = c.At(k);
      word.Cp.assign(c.Cp.begin() + static_cast<long>(k), c.Cp.begin() + static_cast<long>(e));
      if (Number(word, 0, 0, 0xFFFF, v, "@ordertail")) tail_.push_back(static_cast<uint16_t>(v));
      k = e;
      while (k < c.Cp.size() && c.Cp[k] == ' ') ++k;
    }
  } else if (name == "chartable") {
    if (!atHead()) return;
    std::vector<uint8_t> table;
    size_t k = arg;
    for (; k + 1 < c.Cp.size() && IsHex(c.Cp[k]) && IsHex(c.Cp[k + 1]); k += 2) {
      table.push_back(static_cast<uint8_t>(HexVal(c.Cp[k]) * 16 + HexVal(c.Cp[k + 1])));
      while (k + 2 < c.Cp.size() && c.Cp[k + 2] == ' ') ++k;
    }
    while (k < c.Cp.size() && c.Cp[k] == ' ') ++k;
    if (table.size() != 16 || k != c.Cp.size()) {
      Error(c.First, "@chartable takes 16 bytes in hex");
      return;
    }
    charTable_ = table;
  } else {
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch);
    const char* known[] = {"topic",    "unlisted", "notext",    "sametext",  "page",         "width",
                           "namesize", "order",    "ordertail", "chartable", "maxtopicsize", "notopics"};
    const bool caseOnly =
        lower != name && std::find(std::begin(known), std::end(known), lower) != std::end(known);
    Error(c.First,
          "unknown directive " + at + (caseOnly ? "; directive names are lower case: @" + lower : ""));
  }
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

bool Compiler::Name(const Chars& c, size_t from, size_t end, std::string& out) {
  out.clear();
  bool ok = true;
  for (size_t i = from; i < end;) {
    uint8_t b = 0;
    if (c.Cp[i] == '\\') {
      size_t n = Escape(c, i, end, b);
      if (n == 0) {
        BadEscape(c, i, end);
        ok = false;
        ++i;
        continue;
      }
      out += static_cast<char>(b);
      i += n;
      continue;
    }
    if (Byte(c, i, false, b))
      out += static_cast<char>(b);
    else
      ok = false;
    ++i;
  }
  return ok;
}

// "#N": a topic number written directly.
bool Compiler::TopicNumber(const Chars& c, size_t from, size_t end, uint32_t& n) {
  if (end - from < 2 || c.Cp[from] != '#') return false;
  uint64_t v = 0;
  for (size_t i = from + 1; i < end; ++i) {
    if (c.Cp[i] < '0' || c.Cp[i] > '9') return false;
    v = std::min<uint64_t>(v * 10 + (c.Cp[i] - '0'), 0x100000);
  }
  n = static_cast<uint32_t>(v);
  return true;
}

// The topic a name means: the first with exactly that name, else the first equal ignoring case.
uint16_t Compiler::Resolve(const std::string& name) const {
  if (auto it = exact_.find(name); it != exact_.end()) return it->second;
  if (auto it = upper_.find(UpperCaseText(name)); it != upper_.end()) return it->second;
  return 0;
}

// The edit distance of a and b when it is at most k, else k + 1: the cells within k of the
// diagonal, given up on as soon as a whole row is past k.
size_t Distance(const std::string& a, const std::string& b, size_t k) {
  const size_t la = a.size(), lb = b.size(), far = k + 1;
  if ((la > lb ? la - lb : lb - la) > k) return far;
  std::vector<size_t> prev(lb + 1, far), cur(lb + 1, far);
  for (size_t j = 0; j <= std::min(lb, k); ++j) prev[j] = j;
  for (size_t i = 1; i <= la; ++i) {
    const size_t from = i > k ? i - k : 0, to = std::min(lb, i + k);
    if (from > 0) cur[from - 1] = far;
    if (from == 0) cur[0] = i;
    size_t least = from == 0 ? i : far;
    for (size_t j = std::max<size_t>(from, 1); j <= to; ++j) {
      const size_t sub = prev[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub, far});
      least = std::min(least, cur[j]);
    }
    if (to < lb) cur[to + 1] = far;
    if (least > k) return far;
    std::swap(prev, cur);
  }
  return prev[lb];
}

// "; did you mean "NAME"?" for the topic whose name is nearest to `name` ignoring case (the first
// of the nearest), when one is within an edit or two; empty otherwise. A name as many edits away
// as the target is long has nothing in common with it (any one-letter name is an edit from any
// other), so the edits stay fewer than the target's characters.
std::string Compiler::Nearest(const std::string& name) const {
  const std::string key = UpperCaseText(name);
  if (key.size() < 2) return "";
  const size_t k = key.size() <= 3 ? 1 : 2;
  size_t best = k + 1;
  const TopicSrc* found = nullptr;
  for (const TopicSrc& t : topics_) {
    const size_t d = Distance(key, UpperCaseText(t.Name), best - 1);
    if (d < best) best = d, found = &t;
    if (best == 1) break;  // nothing nearer is left: equal names resolve
  }
  return found ? "; did you mean \"" + Utf8(found->Name) + "\"?" : "";
}

void Compiler::ResolveLate() {
  for (const auto& [p, n] : lateNumbers_)
    if (n > topics_.size())
      Warn(p, "cross-reference to topic number " + std::to_string(n) + ", which does not exist");
  size_t suggested = 0;  // each suggestion scans every name: a few are enough
  for (const LateRef& r : late_) {
    const std::string& name = lateNames_[r.Name];
    const uint16_t n = Resolve(name);
    if (n == 0) {
      if (namesLost_) continue;
      const bool suggest = diags_.Room() && suggested++ < 20;
      Error(r.P, "unknown cross-reference target \"" + Utf8(name) + "\"" + (suggest ? Nearest(name) : ""));
      continue;
    }
    std::string& text = topics_[r.Topic].Text;
    if (r.At + 1 < text.size()) {
      text[r.At] = static_cast<char>(n & 0xFF);
      text[r.At + 1] = static_cast<char>(n >> 8);
    }
  }
}

size_t Compiler::Xref(const Chars& c, size_t at, size_t end, TopicSrc& t) {
  size_t close = end, bar = end;
  for (size_t j = at + 2; j < end;) {
    if (c.Cp[j] == '\\') {
      uint8_t b = 0;
      j += std::max<size_t>(Escape(c, j, end, b), 2);
      continue;
    }
    if (c.Cp[j] == ']' && j + 1 < end && c.Cp[j + 1] == ']') {
      close = j;
      break;
    }
    if (c.Cp[j] == '|' && bar == end) bar = j;
    ++j;
  }
  const Pos p = c.At(at);
  if (close == end) {
    Error(p, "a cross-reference without its closing ]]");
    return end;
  }
  const size_t targetEnd = std::min(bar, close);
  uint32_t n = 0;
  std::string target;
  if (TopicNumber(c, at + 2, targetEnd, n)) {
    if (n > 0xFFFF) {
      Error(p, "a topic number above 65535");
      return close + 2;
    }
    if (n == 0)
      Warn(p, "cross-reference to topic number 0, which does not exist");
    else if (n > topics_.size())
      lateNumbers_.push_back({p, n});  // a later topic may have it
  } else {
    if (!Name(c, at + 2, targetEnd, target)) return close + 2;
    // The first topic of exactly this name, when it is an earlier one, is the target for good;
    // any other name waits until every topic is known.
    if (auto it = exact_.find(target); it != exact_.end()) {
      n = it->second;
    } else {
      auto [id, fresh] = lateIds_.emplace(target, static_cast<uint32_t>(lateNames_.size()));
      if (fresh) lateNames_.push_back(target);
      const size_t low = t.Size + 1;
      late_.push_back({static_cast<uint32_t>(topics_.size() - 1),
                       static_cast<uint32_t>(std::min<size_t>(low, TextCap)), id->second, p});
    }
  }
  Put(t, XrefStart, p);
  Put(t, static_cast<uint8_t>(n & 0xFF), p);
  Put(t, static_cast<uint8_t>(n >> 8), p);
  Put(t, XrefDelim, p);
  if (bar == end) {  // shown as written: the name, or "#N"
    std::string shown = target;
    for (size_t i = at + 2; target.empty() && i < close; ++i) shown += static_cast<char>(c.Cp[i]);
    for (char ch : shown) {
      const auto b = static_cast<uint8_t>(ch);
      if (b <= 5 || b == PageBreak || b == LineEnd) {
        Error(p, "the target's name holds a control byte; write [[Target|text]]");
        break;
      }
      Put(t, b, p);
    }
  } else {
    Inline(c, bar + 1, close, true, t, nullptr);
  }
  Put(t, XrefDelim, c.At(close));
  return close + 2;
}

bool Compiler::Inline(const Chars& c, size_t from, size_t end, bool inXref, TopicSrc& t, bool* noLineEnd) {
  bool ok = true;
  for (size_t i = from; i < end;) {
    const uint32_t cp = c.Cp[i];
    uint8_t b = 0;
    if (cp == '\\') {
      if (i + 1 == end && noLineEnd) {
        *noLineEnd = true;
        return ok;
      }
      size_t n = Escape(c, i, end, b);
      if (n == 0) {
        BadEscape(c, i, end);
        ok = false;
        ++i;
        continue;
      }
      if (b == XrefStart && t.Size < TextCap)
        t.RawStarts.push_back({static_cast<uint32_t>(t.Text.size()), c.At(i)});
      Put(t, b, c.At(i));
      i += n;
    } else if (cp == '[' && i + 1 < end && c.Cp[i + 1] == '[') {
      if (inXref) {
        Error(c.At(i), "a cross-reference inside a cross-reference");
        return false;
      }
      i = Xref(c, i, end, t);
    } else if (cp == '{' && i + 2 < end && c.Cp[i + 1] >= '1' && c.Cp[i + 1] <= '3' && c.Cp[i + 2] == '}') {
      Put(t, static_cast<uint8_t>(c.Cp[i + 1] - '0'), c.At(i));
      i += 3;
    } else {
      if (Byte(c, i, true, b))
        Put(t, b, c.At(i));
      else
        ok = false;
      ++i;
    }
  }
  return ok;
}

// Every @sametext topic finds the topic it names, which must be a topic with a text of its own;
// the file stores that text once for both, so it is neither copied nor checked again.
void Compiler::TakeSameTexts() {
  for (TopicSrc& t : topics_) {
    if (!t.HasSame) continue;
    uint16_t n = 0;
    // "#N" is topic N, as in a cross-reference: a decompiled source names a topic so when its
    // name finds another.
    if (t.SameAs.size() >= 2 && t.SameAs[0] == '#' &&
        std::all_of(t.SameAs.begin() + 1, t.SameAs.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const size_t v = t.SameAs.size() > 6 ? 0 : std::stoul(t.SameAs.substr(1));
      if (v == 0 || v > topics_.size()) {
        Error(t.SameAt, "@sametext names topic number " + t.SameAs.substr(1) + ", which does not exist");
        continue;
      }
      n = static_cast<uint16_t>(v);
    } else if ((n = Resolve(t.SameAs)) == 0) {
      if (!namesLost_)
        Error(t.SameAt, "@sametext names an unknown topic \"" + Utf8(t.SameAs) + "\"" +
                            (diags_.Room() ? Nearest(t.SameAs) : ""));
      continue;
    }
    const TopicSrc& from = topics_[n - 1];
    if (from.NoText || from.HasSame) {
      Error(t.SameAt, "@sametext names topic \"" + Utf8(from.Name) + "\", which has no text of its own");
      continue;
    }
    t.SameTopic = n;
  }
}

bool Compiler::MakeOrder(std::vector<uint16_t>& order, uint16_t& count) {
  const size_t topics = topics_.size();
  if (order_.empty()) {
    for (size_t i = 0; i < topics; ++i)
      if (!topics_[i].Unlisted) order.push_back(static_cast<uint16_t>(i + 1));
    std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
      return NameBefore(topics_[a - 1].Name, topics_[b - 1].Name);
    });
  }
  bool ok = true;
  for (const OrderRef& r : order_) {
    uint32_t n = 0;
    std::string name;
    if (TopicNumber(r.Name, 0, r.Name.Cp.size(), n)) {
      if (n == 0 || n > topics) {
        Error(r.Name.First, "@order names topic number " + std::to_string(n) + ", which does not exist");
        ok = false;
      }
    } else if (Name(r.Name, 0, r.Name.Cp.size(), name)) {
      n = Resolve(name);
      if (n == 0) {
        if (!namesLost_)
          Error(r.Name.First, "@order names an unknown topic \"" + Utf8(name) + "\"" +
                                  (diags_.Room() ? Nearest(name) : ""));
        ok = false;
      }
    } else {
      ok = false;
    }
    order.push_back(static_cast<uint16_t>(n));
  }
  if (order.size() > topics) {
    Error(order_[topics].Name.First, "the topic list names more entries than there are topics");
    return false;
  }
  count = static_cast<uint16_t>(order.size());
  if (hasTail_) {
    if (tail_.size() != topics - order.size()) {
      Error(tailAt_, "@ordertail needs " + std::to_string(topics - order.size()) + " entries");
      return false;
    }
    order.insert(order.end(), tail_.begin(), tail_.end());
  }
  return ok;
}

bool Compiler::Run(Bytes& out, writer::HelpSource* meant) {
  bodyStart_.assign(sources_.size(), 0);
  bodyLine_.assign(sources_.size(), 1);
  for (uint32_t f = 0; f < sources_.size(); ++f) ReadFile(f, true);
  for (uint32_t f = 0; f < sources_.size(); ++f) ReadFile(f, false);
  // Every later check runs over what was read, errors or not, so that one run says all it can.

  const size_t count = topics_.size();
  // A help file without topics finds nothing: an empty source is a mistake unless it says so.
  if (count == 0 && !notopics_ && !namesLost_)
    diags_.Add(true, sources_.empty() ? "velc" : sources_[0].Name, 0, 0,
               "no @topic: the help file would have no topics (write @notopics if that is meant)");
  if (count != 0 && notopics_) Error(notopicsAt_, "@notopics in a source with topics");
  size_t longest = 0;
  for (size_t i = 0; i < count; ++i) {
    const TopicSrc& t = topics_[i];
    longest = std::max(longest, t.Name.size());
    if (t.Name.size() > 255) Error(t.At, "the name is longer than 255 characters");
    const auto n = static_cast<uint16_t>(i + 1);  // at most MaxTopics
    auto [it, fresh] = upper_.emplace(UpperCaseText(t.Name), n);
    if (!fresh)
      Warn(t.At, "topic " + std::to_string(i + 1) + " has the same name as topic " +
                     std::to_string(it->second) + " (ignoring case); a search finds topic " +
                     std::to_string(it->second) + " first");
  }
  const size_t nameSize = nameSize_ >= 0 ? static_cast<size_t>(nameSize_)
                                         : std::min<size_t>(std::max<size_t>(longest + 1, 2), 255);
  for (const TopicSrc& t : topics_)
    if (t.Name.size() <= 255 && t.Name.size() + 1 > nameSize)
      Error(t.At, "the name has " + std::to_string(t.Name.size()) + " characters; NameSize " +
                      std::to_string(nameSize) + " holds at most " + std::to_string(nameSize - 1));
  // Said at the first topic whose name no longer fits, unless @namesize set the size.
  if (count * nameSize > MaxTableBytes)
    Error(nameSize_ >= 0 ? nameSizeAt_ : topics_[MaxTableBytes / nameSize].At,
          "the name table (" + std::to_string(count) + " topics x NameSize " + std::to_string(nameSize) +
              ") exceeds " + std::to_string(MaxTableBytes) + " bytes");

  ResolveLate();
  TakeSameTexts();
  std::vector<uint16_t> order;
  uint16_t indexCount = 0;
  const bool ordered = MakeOrder(order, indexCount);

  writer::HelpSource src;
  src.WinWidth = static_cast<uint8_t>(width_ >= 0 ? width_ : 64);
  src.NameSize = static_cast<uint8_t>(nameSize);
  if (charTable_.empty()) {
    std::vector<std::string> texts;
    for (TopicSrc& t : topics_)
      if (!t.NoText && !t.HasSame) texts.push_back(std::move(t.Text));
    src.CharTable = writer::BestCharTable(texts);
    auto next = texts.begin();
    for (TopicSrc& t : topics_)
      if (!t.NoText && !t.HasSame) t.Text = std::move(*next++);
  } else {
    src.CharTable = charTable_;
  }
  const uint8_t* table = src.CharTable->data();
  uint32_t need = 0;
  std::string withEnd, decoded;
  for (TopicSrc& t : topics_) {
    if (t.NoText || t.HasSame) {
      src.Topics.push_back({std::move(t.Name), "", !t.NoText, t.SameTopic});
      continue;
    }
    if (t.Size >= TextCap) {
      Error(t.At,
            "the topic is " + std::to_string(t.Size + 1) + " bytes unpacked; it must stay within 65535");
      continue;
    }
    withEnd.assign(t.Text).push_back('\0');
    const size_t unpacked = withEnd.size() + (withEnd.size() % 2);  // the filler comes with an odd code count
    const Bytes packed = writer::PackText(table, withEnd);
    const size_t stored = packed.size();
    const uint32_t room = SmallestRoom(table, packed.data(), static_cast<uint32_t>(stored));
    // Only a start written as \x04 can take the end byte: a cross-reference's own is followed by
    // its delimiter.
    size_t start = t.Text.size();
    if (!t.RawStarts.empty()) {
      DecodeInPlace(table, packed.data(), packed.size(), 0, decoded);
      start = StartOverEnd(decoded, t.Text.size());
    }
    if (start < t.Text.size()) {
      Pos at = t.At;
      for (const auto& [offset, p] : t.RawStarts)
        if (offset == start) at = p;
      Error(at,
            "this cross-reference start (\\x04) takes the text's end byte as its topic number; "
            "give it two bytes of a number");
    }
    if (stored > 0xFFFF || unpacked > 0xFFFF)
      Error(t.At, "the topic is " + std::to_string(stored) + " bytes stored and " + std::to_string(unpacked) +
                      " unpacked; each must stay within 65535");
    else if (room > 0xFFFF)
      Error(t.At,
            "the topic needs a buffer of " + std::to_string(room) + " bytes to unpack in place, over 65535");
    else if (maxTopicSize_ >= 0 && room > static_cast<uint32_t>(maxTopicSize_))
      Error(t.At, "the topic needs a buffer of " + std::to_string(room) + " bytes, more than @maxtopicsize");
    need = std::max(need, room);
    src.Topics.push_back({std::move(t.Name), std::move(t.Text), true});
  }
  if (!ordered || diags_.Errors() > 0) return false;
  src.MaxTopicSize = static_cast<uint16_t>(maxTopicSize_ >= 0 ? static_cast<uint32_t>(maxTopicSize_) : need);
  order.resize(count, 0);  // entries past IndexCount are never shown
  src.IndexOrder = order;
  src.IndexCount = indexCount;
  std::string error;
  out = writer::BuildHelpFile(src, &error);
  if (out.empty()) {
    diags_.Add(true, sources_.empty() ? "velc" : sources_[0].Name, 0, 0, error);
    return false;
  }
  if (const std::string cut = ListCutIssue("@width", out); !cut.empty()) {
    if (width_ >= 0)
      Warn(widthAt_, cut);
    else
      diags_.Add(false, sources_.empty() ? "velc" : sources_[0].Name, 0, 0, cut);
  }
  if (meant) *meant = std::move(src);
  return true;
}

}  // namespace

// As UpperCaseText(a) < UpperCaseText(b), without making the two keys for every comparison of a sort.
bool NameBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return UpperCaseChar(static_cast<uint8_t>(x)) < UpperCaseChar(static_cast<uint8_t>(y));
  });
}

bool CompileSources(const std::vector<SourceFile>& sources, Bytes& out, Diags& diags,
                    writer::HelpSource* meant) {
  out.clear();
  Compiler c(sources, diags);
  const size_t before = diags.Errors(), first = diags.List.size();
  const bool ok = c.Run(out, meant) && diags.Errors() == before;
  // The checks run in passes; the author reads the messages in the order of the sources.
  auto file = [&](const Diag& d) {
    size_t i = 0;
    while (i < sources.size() && sources[i].Name != d.File) ++i;
    return i;
  };
  std::stable_sort(diags.List.begin() + static_cast<long>(first), diags.List.end(),
                   [&](const Diag& a, const Diag& b) {
                     const size_t fa = file(a), fb = file(b);
                     if (fa != fb) return fa < fb;
                     return a.Line != b.Line ? a.Line < b.Line : a.Col < b.Col;
                   });
  return ok;
}

}  // namespace vel::velc
