// velc's compiler: help sources (UTF-8, one topic after another) to help file bytes. Parsing,
// name resolution and the checks an author needs live in the compile_*.cpp files of each step;
// this one runs them and assembles the file, whose packing and layout are the help writer's.
//
// One pass reads the file-level directives of every source, a second the topics. Each body line
// becomes text bytes as it is read and each topic is laid out as soon as it ends, so what is held
// is the unpacked texts and the cross-references to names not seen yet (resolved once every name
// is known through hash maps), not the lines or a position per byte of every topic.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/compiler.h"

namespace vel::velc {

namespace compiling {

// The checks of the names once all are read, in topic order: what no name table holds, and
// names that a search takes for one. The NameSize of the file.
size_t Compiler::CheckNames() {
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
    if (t.Name.size() > MaxStrLen)
      Error(t.At, "the name is longer than " + std::to_string(MaxStrLen) + " characters");
    const auto n = static_cast<uint16_t>(i + 1);  // at most MaxTopics
    auto [it, fresh] = upper_.emplace(UpperCaseText(t.Name), n);
    if (!fresh)
      Warn(t.At, "topic " + std::to_string(i + 1) + " has the same name as topic " +
                     std::to_string(it->second) + " (ignoring case); a search finds topic " +
                     std::to_string(it->second) + " first");
  }
  const size_t nameSize = nameSize_ >= 0
                              ? static_cast<size_t>(nameSize_)
                              : std::min<size_t>(std::max<size_t>(longest + 1, MinNameSize), MaxNameSize);
  for (const TopicSrc& t : topics_)
    if (t.Name.size() <= MaxStrLen && t.Name.size() + 1 > nameSize)
      Error(t.At, "the name has " + std::to_string(t.Name.size()) + " characters; NameSize " +
                      std::to_string(nameSize) + " holds at most " + std::to_string(nameSize - 1));
  // Said at the first topic whose name no longer fits, unless @namesize set the size.
  if (count * nameSize > MaxTableBytes)
    Error(nameSize_ >= 0 ? nameSizeAt_ : topics_[MaxTableBytes / nameSize].At,
          "the name table (" + std::to_string(count) + " topics x NameSize " + std::to_string(nameSize) +
              ") exceeds " + std::to_string(MaxTableBytes) + " bytes");
  return nameSize;
}

// The CharTable given, or the one that packs the texts smallest.
void Compiler::ChooseCharTable(writer::HelpSource& src) {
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
}

// Each topic's text with its end byte, packed and checked against the format's sizes and the
// in-place rule, into `src`. The buffer the largest of them needs to unpack in place.
uint32_t Compiler::PackTopics(writer::HelpSource& src) {
  const uint8_t* table = src.CharTable->data();
  uint32_t need = 0;
  std::string withEnd, decoded;
  for (TopicSrc& t : topics_) {
    if (t.NoText || t.HasSame) {
      src.Topics.push_back({std::move(t.Name), "", !t.NoText, t.SameTopic});
      continue;
    }
    if (t.Size >= TextCap) {
      Error(t.At, "the topic is " + std::to_string(t.Size + 1) + " bytes unpacked; it must stay within " +
                      std::to_string(MaxTextBytes));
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
    if (stored > MaxTextBytes || unpacked > MaxTextBytes)
      Error(t.At, "the topic is " + std::to_string(stored) + " bytes stored and " + std::to_string(unpacked) +
                      " unpacked; each must stay within " + std::to_string(MaxTextBytes));
    else if (room > MaxTextBytes)
      Error(t.At, "the topic needs a buffer of " + std::to_string(room) + " bytes to unpack in place, over " +
                      std::to_string(MaxTextBytes));
    else if (maxTopicSize_ >= 0 && room > static_cast<uint32_t>(maxTopicSize_))
      Error(t.At, "the topic needs a buffer of " + std::to_string(room) + " bytes, more than @maxtopicsize");
    need = std::max(need, room);
    src.Topics.push_back({std::move(t.Name), std::move(t.Text), true});
  }
  return need;
}

bool Compiler::Run(Bytes& out, writer::HelpSource* meant) {
  bodyStart_.assign(sources_.size(), 0);
  bodyLine_.assign(sources_.size(), 1);
  for (uint32_t f = 0; f < sources_.size(); ++f) ReadFile(f, true);
  for (uint32_t f = 0; f < sources_.size(); ++f) ReadFile(f, false);
  // Every later check runs over what was read, errors or not, so that one run says all it can.

  const size_t count = topics_.size();
  const size_t nameSize = CheckNames();
  ResolveLate();
  TakeSameTexts();
  std::vector<uint16_t> order;
  uint16_t indexCount = 0;
  const bool ordered = MakeOrder(order, indexCount);

  writer::HelpSource src;
  src.WinWidth = static_cast<uint8_t>(width_ >= 0 ? width_ : DefaultWinWidth);
  src.NameSize = static_cast<uint8_t>(nameSize);
  ChooseCharTable(src);
  const uint32_t need = PackTopics(src);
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

}  // namespace compiling

// As UpperCaseText(a) < UpperCaseText(b), without making the two keys for every comparison of a sort.
bool NameBefore(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return UpperCaseChar(static_cast<uint8_t>(x)) < UpperCaseChar(static_cast<uint8_t>(y));
  });
}

bool CompileSources(const std::vector<SourceFile>& sources, Bytes& out, Diags& diags,
                    writer::HelpSource* meant) {
  out.clear();
  compiling::Compiler c(sources, diags);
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
