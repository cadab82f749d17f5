// velc --check: every limit of the format that a help file breaks (errors), and what the
// viewer would quietly drop or cut when showing it in the shell's window (warnings).
#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/platform.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

std::string Num(uint64_t n) { return std::to_string(n); }

void CheckTables(const std::string& file, const FileModel& m, Diags& diags) {
  const HelpFileHeader& h = m.Header;
  if (h.NameSize < MinNameSize)
    diags.Add(true, file, 0, 0,
              "NameSize is " + Num(h.NameSize) + "; it must be at least " + Num(MinNameSize));
  if (NameTableSize(h) > MaxTableBytes)
    diags.Add(true, file, 0, 0,
              "the name table (" + Num(h.TopicCount) + " x " + Num(h.NameSize) + " bytes) exceeds " +
                  Num(MaxTableBytes) + " bytes");
  if (LastIndexOffset(h) > MaxTableBytes)
    diags.Add(true, file, 0, 0, "the text index of " + Num(h.TopicCount) + " topics exceeds 16-bit offsets");
  if (h.WinWidth < MinWinWidth)
    diags.Add(true, file, 0, 0,
              "WinWidth is " + Num(h.WinWidth) + "; it must be at least " + Num(MinWinWidth));
  if (const std::string wide = WideWindowIssue("WinWidth " + Num(h.WinWidth), h.WinWidth); !wide.empty())
    diags.Add(false, file, 0, 0, wide);
  if (h.IndexCount > h.TopicCount)
    diags.Add(true, file, 0, 0,
              "IndexCount is " + Num(h.IndexCount) + ", more than the " + Num(h.TopicCount) + " topics");
  const size_t shown = std::min<size_t>(h.IndexCount, h.TopicCount);
  for (size_t i = 0; i < shown; ++i)
    if (m.Order[i] == 0 || m.Order[i] > h.TopicCount)
      diags.Add(true, file, 0, 0,
                "IndexOrder entry " + Num(i + 1) + " is " + Num(m.Order[i]) + ", not a topic");
}

// The text up to its end byte read the way the layout reads it (the two bytes of a
// cross-reference's target are never codes); warns of targets that are not topics. Such a target
// breaks no limit of the format (the viewer refuses it when it is followed), and velc itself
// compiles "[[#N|...]]" to any N with the same warning, so that every file round-trips.
bool ScanText(const std::string& file, uint32_t n, const FileTopic& t, uint16_t count, std::string& text,
              Diags& diags) {
  const std::string& d = t.Decoded;
  for (size_t p = 0; p < d.size(); ++p) {
    const auto b = static_cast<uint8_t>(d[p]);
    if (b == EndByte) {
      text = d.substr(0, p + 1);
      return true;
    }
    if (b != XrefStart) continue;
    if (p + XrefNumberSize >= d.size()) {
      diags.AddTopic(true, file, n,
                     "a cross-reference at text byte " + Num(p) + " is cut off by the text's end");
      return false;
    }
    const uint16_t target = Load16(reinterpret_cast<const uint8_t*>(d.data()) + p + 1);
    if (target == 0 || target > count)
      diags.AddTopic(false, file, n,
                     "the cross-reference at text byte " + Num(p) + " leads to topic " + Num(target) +
                         ", which does not exist");
    p += XrefNumberSize;
  }
  diags.AddTopic(true, file, n, "its text has no end byte");
  return false;
}

void CheckTopic(const std::string& file, const FileModel& m, uint32_t n, Diags& diags) {
  const HelpFileHeader& h = m.Header;
  const FileTopic& t = m.Topics[n - 1];
  if (h.NameSize >= 1 && t.NameLen > h.NameSize - 1)
    diags.AddTopic(
        true, file, n,
        "its name length " + Num(t.NameLen) + " exceeds NameSize - 1 (" + Num(h.NameSize - 1) + ")");
  // A text that an earlier topic's entry points at too has been checked with that topic.
  if (!t.HasText || t.Shares != 0) return;
  if (t.TextLen == 0) diags.AddTopic(true, file, n, "its stored length is 0");
  if (t.TextLen > h.MaxTopicSize)
    diags.AddTopic(
        true, file, n,
        "its stored length " + Num(t.TextLen) + " exceeds MaxTopicSize (" + Num(h.MaxTopicSize) + ")");
  if (!t.Readable) return;
  if (t.TextLen > 0 && t.TextLen <= h.MaxTopicSize) {
    const uint32_t need = SmallestRoom(h.CharTable, t.Stored.data(), static_cast<uint32_t>(t.Stored.size()));
    if (t.Decoded.size() > h.MaxTopicSize)
      diags.AddTopic(true, file, n,
                     "its unpacked text (" + Num(t.Decoded.size()) + " bytes) overruns MaxTopicSize (" +
                         Num(h.MaxTopicSize) + ")");
    else if (need > h.MaxTopicSize)
      diags.AddTopic(true, file, n,
                     "unpacking it in a buffer of MaxTopicSize (" + Num(h.MaxTopicSize) +
                         ") bytes overtakes its stored bytes; it needs " + Num(need));
  }
  std::string text;
  if (!ScanText(file, n, t, h.TopicCount, text, diags)) return;
  for (const TextIssue& i : LayoutIssues(text, h.WinWidth))
    diags.AddTopic(false, file, n, i.Text + " (text byte " + Num(i.Offset) + ")");
}

}  // namespace

bool CheckHelpFile(const std::string& file, const HelpImage& bytes, Diags& diags) {
  const size_t before = diags.Errors();
  // One topic's text at a time: a file may point many entries at large texts.
  FileModel m = ReadHelpImage(file, bytes, diags, false);
  if (!m.Readable) return false;
  CheckTables(file, m, diags);
  if (const std::string cut = ListCutIssue("WinWidth", bytes.Head()); !cut.empty())
    diags.Add(false, file, 0, 0, cut);
  std::unordered_map<std::string, uint32_t> firstOf;  // upper-cased name: the first topic of it
  for (uint32_t n = 1; n <= m.Topics.size(); ++n) {
    FileTopic& t = m.Topics[n - 1];
    if (auto [it, fresh] = firstOf.emplace(UpperCaseText(t.Name), n); !fresh)
      diags.AddTopic(false, file, n,
                     "it has the same name as topic " + Num(it->second) +
                         " (ignoring case); a search finds topic " + Num(it->second) + " first");
    if (t.Readable && t.Shares == 0) TakeText(m.Header, bytes, t);
    CheckTopic(file, m, n, diags);
    DropText(t);
  }
  return diags.Errors() == before;
}

}  // namespace vel::velc
