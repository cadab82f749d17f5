// velc's compiler, shared by the files of its steps: the records a source is read into and the
// Compiler that reads them. compile_lines.cpp reads lines and escapes, compile_directives.cpp the
// directives by their table, compile_markup.cpp the markup of body text, compile_resolve.cpp the
// names, shared texts and the topic list order, and compile.cpp assembles the file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/velc/velc.h"

namespace vel::velc::compiling {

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

// No topic may unpack to more than MaxTextBytes; a text is kept up to one byte more and only
// counted beyond it.
constexpr size_t TextCap = MaxTextBytes + 1;
// The help window's width when a source gives no @width.
constexpr uint8_t DefaultWinWidth = 64;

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
  std::string Text;        // the unpacked text without its end byte, up to TextCap bytes
  size_t Size = 0;         // its length, also past TextCap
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

bool IsBlank(const Chars& c);
bool IsHex(uint32_t c);
int HexVal(uint32_t c);
// A name of code page 437 bytes as the UTF-8 text of a message.
std::string Utf8(const std::string& cp437);
// A cross-reference start written as \x04 takes the next two bytes as its topic number. Too near
// the text's end it takes the end byte, and the text as the viewer reads it ends only if the
// filler byte happens to be another. The position of that start in the decoded text, or
// `textSize` when the text has its end byte.
size_t StartOverEnd(const std::string& decoded, size_t textSize);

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
  // A directive line: one handler for each directive, found by name in the table.
  void Directive(const Chars& line, bool& fileHead);
  struct DirectiveLine {
    const Chars& C;
    std::string At;  // "@" and the directive's name
    size_t Arg;      // where its argument starts (the line's end when it has none)
    bool NoArg;
    bool& FileHead;  // no @topic line of this file read yet
  };
  using DirectiveHandler = void (Compiler::*)(DirectiveLine& d);
  struct DirectiveRow {
    const char* Name;
    DirectiveHandler Take;
  };
  static const DirectiveRow Directives[];
  // The checks directives share: in a topic, in a file's head, without an argument.
  bool InTopic(const DirectiveLine& d);
  bool AtHead(const DirectiveLine& d);
  bool NoArgument(const DirectiveLine& d);
  bool TakesText(const DirectiveLine& d);
  void TopicDirective(DirectiveLine& d);
  void FlagDirective(DirectiveLine& d);
  void SameTextDirective(DirectiveLine& d);
  void PageDirective(DirectiveLine& d);
  void SizeDirective(DirectiveLine& d);
  void NoTopicsDirective(DirectiveLine& d);
  void OrderDirective(DirectiveLine& d);
  void OrderTailDirective(DirectiveLine& d);
  void CharTableDirective(DirectiveLine& d);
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
  size_t CheckNames();
  void ChooseCharTable(writer::HelpSource& src);
  uint32_t PackTopics(writer::HelpSource& src);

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

}  // namespace vel::velc::compiling
