// velc's compiler, directives: a line that starts with '@' names a directive, which the table
// below gives to its handler. A file's head holds the file-level settings (@width, @namesize,
// @maxtopicsize, @chartable, @order, @ordertail, @notopics); @topic starts a topic, and
// @unlisted, @notext, @sametext and @page stand inside one.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/compiler.h"

namespace vel::velc::compiling {

namespace {

// The end of a line's argument, without the blanks after it.
size_t ArgEnd(const Chars& c, size_t arg) {
  size_t end = c.Cp.size();
  while (end > arg && c.Cp[end - 1] == ' ') --end;
  return end;
}

}  // namespace

const Compiler::DirectiveRow Compiler::Directives[] = {
    {"topic", &Compiler::TopicDirective},         {"unlisted", &Compiler::FlagDirective},
    {"notext", &Compiler::FlagDirective},         {"sametext", &Compiler::SameTextDirective},
    {"page", &Compiler::PageDirective},           {"width", &Compiler::SizeDirective},
    {"namesize", &Compiler::SizeDirective},       {"maxtopicsize", &Compiler::SizeDirective},
    {"notopics", &Compiler::NoTopicsDirective},   {"order", &Compiler::OrderDirective},
    {"ordertail", &Compiler::OrderTailDirective}, {"chartable", &Compiler::CharTableDirective},
};

void Compiler::Directive(const Chars& c, bool& fileHead) {
  size_t i = 1;
  std::string name;
  while (i < c.Cp.size() && c.Cp[i] != ' ') name += static_cast<char>(c.Cp[i] < 0x80 ? c.Cp[i] : '?'), ++i;
  size_t arg = i;
  while (arg < c.Cp.size() && c.Cp[arg] == ' ') ++arg;
  DirectiveLine d{c, "@" + name, arg, arg == c.Cp.size(), fileHead};
  for (const DirectiveRow& row : Directives)
    if (name == row.Name) return (this->*row.Take)(d);
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch);
  const bool caseOnly =
      lower != name && std::any_of(std::begin(Directives), std::end(Directives),
                                   [&](const DirectiveRow& row) { return lower == row.Name; });
  Error(c.First,
        "unknown directive " + d.At + (caseOnly ? "; directive names are lower case: @" + lower : ""));
}

bool Compiler::InTopic(const DirectiveLine& d) {
  if (d.FileHead) Error(d.C.First, d.At + " outside a topic");
  return !d.FileHead;
}

bool Compiler::AtHead(const DirectiveLine& d) {
  if (!d.FileHead) Error(d.C.First, d.At + " must come before the first @topic of a file");
  return d.FileHead;
}

bool Compiler::NoArgument(const DirectiveLine& d) {
  if (!d.NoArg) Error(d.C.At(d.Arg), d.At + " takes no argument");
  return d.NoArg;
}

// The topic being read may have text of its own: it is no @notext or @sametext topic.
bool Compiler::TakesText(const DirectiveLine& d) {
  const TopicSrc& t = topics_.back();
  if (!t.NoText && !t.HasSame) return true;
  Error(d.C.First, t.NoText ? "a @notext topic has no text" : "a @sametext topic has no text of its own");
  return false;
}

void Compiler::TopicDirective(DirectiveLine& d) {
  const Chars& c = d.C;
  TopicSrc t;
  t.At = c.First;
  const size_t end = ArgEnd(c, d.Arg);
  if (!Name(c, d.Arg, end, t.Name)) {
    t.Name.clear();
    namesLost_ = true;
  }
  EndTopic();
  // A topic past the most the text index can hold ends the reading: nothing after it is built,
  // and the names it and later topics would have had are not known.
  if (topics_.size() == MaxTopics) {
    Error(c.First,
          "more than " + std::to_string(MaxTopics) +
              " topics: the text index would exceed 16-bit offsets; nothing after this line is read");
    full_ = true;
    namesLost_ = true;
    return;
  }
  if (d.Arg == end) Warn(c.First, "the topic has an empty name");
  exact_.emplace(t.Name, static_cast<uint16_t>(topics_.size() + 1));
  topics_.push_back(std::move(t));
  open_ = true;
  d.FileHead = false;
}

// @unlisted and @notext.
void Compiler::FlagDirective(DirectiveLine& d) {
  if (!InTopic(d) || !NoArgument(d)) return;
  TopicSrc& t = topics_.back();
  if (t.HasBody) {
    Error(d.C.First, d.At + " must come right after @topic");
    return;
  }
  (d.At == "@unlisted" ? t.Unlisted : t.NoText) = true;
}

void Compiler::SameTextDirective(DirectiveLine& d) {
  if (!InTopic(d)) return;
  const Chars& c = d.C;
  TopicSrc& t = topics_.back();
  if (d.NoArg) {
    Error(c.First, "@sametext takes a topic name");
  } else if (t.HasBody || t.NoText || t.HasSame) {
    Error(c.First, "@sametext must come right after @topic (or @unlisted), once, in a topic with text");
  } else if (Name(c, d.Arg, ArgEnd(c, d.Arg), t.SameAs)) {
    t.HasSame = true;
    t.SameAt = c.At(d.Arg);
  }
}

void Compiler::PageDirective(DirectiveLine& d) {
  if (!InTopic(d) || !NoArgument(d) || !TakesText(d)) return;
  TopicSrc& t = topics_.back();
  t.HasBody = true;
  PutBlanks(t);
  Put(t, PageBreak, d.C.First);
}

// @width, @namesize and @maxtopicsize.
void Compiler::SizeDirective(DirectiveLine& d) {
  if (!AtHead(d)) return;
  const Chars& c = d.C;
  const bool w = d.At == "@width", m = d.At == "@maxtopicsize";
  uint32_t v = 0;
  if (!Number(c, d.Arg,
              w   ? MinWinWidth
              : m ? 0
                  : MinNameSize,
              m   ? MaxTextBytes
              : w ? MaxWinWidth
                  : MaxNameSize,
              v, d.At.c_str()))
    return;
  int& slot = w ? width_ : m ? maxTopicSize_ : nameSize_;
  if (slot >= 0 && slot != static_cast<int>(v))
    Error(c.First, d.At + " is given twice with different values");
  else if (const std::string wide = WideWindowIssue(d.At + " " + std::to_string(v), v);
           w && slot < 0 && !wide.empty())
    Warn(c.First, wide);
  slot = static_cast<int>(v);
  if (w) widthAt_ = c.First;
  if (d.At == "@namesize") nameSizeAt_ = c.First;
}

void Compiler::NoTopicsDirective(DirectiveLine& d) {
  if (!AtHead(d) || !NoArgument(d)) return;
  notopics_ = true;
  notopicsAt_ = d.C.First;
}

void Compiler::OrderDirective(DirectiveLine& d) {
  if (!AtHead(d)) return;
  const Chars& c = d.C;
  if (d.NoArg) {
    Error(c.First, "@order takes a topic name");
    return;
  }
  OrderRef r;
  r.Name.First = c.At(d.Arg);
  r.Name.Cp.assign(c.Cp.begin() + static_cast<long>(d.Arg),
                   c.Cp.begin() + static_cast<long>(ArgEnd(c, d.Arg)));
  order_.push_back(std::move(r));
}

void Compiler::OrderTailDirective(DirectiveLine& d) {
  if (!AtHead(d)) return;
  const Chars& c = d.C;
  if (!hasTail_) tailAt_ = c.First;
  hasTail_ = true;
  for (size_t k = d.Arg; k < c.Cp.size();) {
    size_t e = k;
    while (e < c.Cp.size() && c.Cp[e] != ' ') ++e;
    Chars word;
    word.First = c.At(k);
    word.Cp.assign(c.Cp.begin() + static_cast<long>(k), c.Cp.begin() + static_cast<long>(e));
    uint32_t v = 0;
    if (Number(word, 0, 0, MaxTopicNumber, v, "@ordertail")) tail_.push_back(static_cast<uint16_t>(v));
    k = e;
    while (k < c.Cp.size() && c.Cp[k] == ' ') ++k;
  }
}

void Compiler::CharTableDirective(DirectiveLine& d) {
  if (!AtHead(d)) return;
  const Chars& c = d.C;
  std::vector<uint8_t> table;
  size_t k = d.Arg;
  for (; k + 1 < c.Cp.size() && IsHex(c.Cp[k]) && IsHex(c.Cp[k + 1]); k += 2) {
    table.push_back(static_cast<uint8_t>(HexVal(c.Cp[k]) * 16 + HexVal(c.Cp[k + 1])));
    while (k + 2 < c.Cp.size() && c.Cp[k + 2] == ' ') ++k;
  }
  while (k < c.Cp.size() && c.Cp[k] == ' ') ++k;
  if (table.size() != CharTableSize || k != c.Cp.size()) {
    Error(c.First, "@chartable takes 16 bytes in hex");
    return;
  }
  charTable_ = table;
}

}  // namespace vel::velc::compiling
