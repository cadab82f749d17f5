// velc --decompile: a help file back to a source that compiles to the same bytes. What velc's
// defaults would not reproduce (CharTable, MaxTopicSize, NameSize, the topic list's order and
// the unshown rest of IndexOrder) is pinned with directives; the result is compiled again and
// compared, so a file that no source can reproduce is reported rather than silently changed.
#include <algorithm>
#include <iterator>
#include <set>
#include <unordered_map>

#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

void Glyph(uint8_t b, std::string& out) {
  if (b == 0 || b == 0xFF)
    out += HexByte(b);
  else
    AppendUtf8(out, UnicodeFromCp437(b));
}

bool LooksLikeNumber(const std::string& s) {
  return s.size() >= 2 && s[0] == '#' &&
         std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct NameList {
  std::vector<std::string> List;
  // The first topic of each name, and of each name in upper case.
  std::unordered_map<std::string, uint32_t> Exact, Upper;
  void Add(const std::string& name) {
    List.push_back(name);
    const auto n = static_cast<uint32_t>(List.size());
    Exact.emplace(name, n);
    Upper.emplace(UpperCaseText(name), n);
  }
  // Like the compiler: the first exact match, else the first match ignoring case.
  uint32_t Resolve(const std::string& name) const {
    if (auto it = Exact.find(name); it != Exact.end()) return it->second;
    if (auto it = Upper.find(UpperCaseText(name)); it != Upper.end()) return it->second;
    return 0;
  }
  // How to write topic n where a name or "#N" may stand.
  std::string Ref(uint32_t n) const;
};

// A name as written after @topic, in @order and as a cross-reference's target.
std::string EscapeName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b == '\\' || b == '|' || b == ']')
      out += std::string("\\") + static_cast<char>(b);
    else if (b == ' ' && (i == 0 || i + 1 == name.size()))
      out += HexByte(b);  // would be trimmed
    else
      Glyph(b, out);
  }
  return out;
}

// An empty name is written as its number: "@order" needs a name.
std::string NameList::Ref(uint32_t n) const {
  if (n >= 1 && n <= List.size() && !List[n - 1].empty() && Resolve(List[n - 1]) == n &&
      !LooksLikeNumber(List[n - 1]))
    return EscapeName(List[n - 1]);
  return std::string("#").append(std::to_string(n));
}

// One character of body text; `next` and `after` are the bytes that follow it (or -1).
void BodyChar(uint8_t b, int next, int after, bool inXref, std::string& out) {
  if (b >= 1 && b <= 3) {
    out.append("{").append(1, static_cast<char>('0' + b)).append("}");
  } else if (b == '\\' || (inXref && (b == '|' || b == ']' || b == '['))) {
    out += std::string("\\") + static_cast<char>(b);
  } else if (b == '[' && (next == '[' || next == XrefStart)) {
    out += "\\[";
  } else if (b == '{' && next >= '1' && next <= '3' && after == '}') {
    out += "\\{";
  } else if (IsControlByte(b)) {
    out += HexByte(b);
  } else {
    Glyph(b, out);
  }
}

// The length of a cross-reference starting at t[p] (4, target, 5, text, 5), 0 when the bytes do
// not have that shape or its text holds a byte the source cannot put there.
size_t XrefLength(const std::string& t, size_t p) {
  if (p + 4 >= t.size() || t[p + 3] != XrefDelim) return 0;
  for (size_t q = p + 4; q < t.size(); ++q) {
    const auto b = static_cast<uint8_t>(t[q]);
    if (b == XrefDelim) return q - p + 1;
    if (b == EndByte || b == XrefStart || b == PageBreak || b == LineEnd) return 0;
  }
  return 0;
}

std::string XrefSource(const std::string& t, size_t p, size_t len, const NameList& names) {
  const uint32_t target = Load16(reinterpret_cast<const uint8_t*>(t.data()) + p + 1);
  const std::string shown = t.substr(p + 4, len - 5);
  const bool plain = std::none_of(shown.begin(), shown.end(), [](char c) { return c >= 1 && c <= 3; });
  if (plain && target >= 1 && !LooksLikeNumber(shown) && names.Resolve(shown) == target)
    return "[[" + EscapeName(shown) + "]]";
  std::string out = "[[" + names.Ref(target) + "|";
  for (size_t i = 0; i < shown.size(); ++i)
    BodyChar(static_cast<uint8_t>(shown[i]), i + 1 < shown.size() ? static_cast<uint8_t>(shown[i + 1]) : -1,
             i + 2 < shown.size() ? static_cast<uint8_t>(shown[i + 2]) : -1, true, out);
  return out + "]]";
}

// The body lines of a text (without its end byte).
std::vector<std::string> BodyLines(const std::string& t, const NameList& names) {
  std::vector<std::string> lines;
  std::string cur;
  bool lineStart = true;
  auto endLine = [&]() {
    if (!cur.empty() && cur.back() == ' ')
      cur.replace(cur.size() - 1, 1, HexByte(' '));  // keep it from editors
    if (!cur.empty() && cur[0] == '@') cur.insert(cur.begin(), '@');
    lines.push_back(cur);
    cur.clear();
  };
  for (size_t p = 0; p < t.size();) {
    const auto b = static_cast<uint8_t>(t[p]);
    if (b == LineEnd) {
      endLine();
      lineStart = true;
      ++p;
      continue;
    }
    if (b == PageBreak && lineStart) {
      lines.push_back("@page");
      ++p;
      continue;
    }
    lineStart = false;
    if (b == XrefStart) {
      if (size_t len = XrefLength(t, p)) {
        cur += XrefSource(t, p, len, names);
        p += len;
        continue;
      }
      const size_t end = std::min(t.size(), p + 3);  // the start byte and the two bytes of a number
      for (; p < end; ++p) cur += HexByte(static_cast<uint8_t>(t[p]));
      continue;
    }
    BodyChar(b, p + 1 < t.size() ? static_cast<uint8_t>(t[p + 1]) : -1,
             p + 2 < t.size() ? static_cast<uint8_t>(t[p + 2]) : -1, false, cur);
    ++p;
  }
  if (!lineStart) {
    cur += "\\";
    endLine();
  }
  // Blank lines at a topic's end are dropped when compiling; these hold a line end of their own.
  for (size_t k = lines.size(); k > 0 && lines[k - 1].empty(); --k) lines[k - 1] = "\\x0D\\";
  return lines;
}

// The text whose packing gives the stored bytes: the decoded bytes without their end byte, and
// without the byte that a filler nibble adds. Empty `ok` when the packing is not velc's.
std::string RecoverText(const HelpFileHeader& h, const FileTopic& t, bool& ok) {
  const std::string& d = t.Decoded;
  ok = true;
  for (size_t cut : {size_t{2}, size_t{1}}) {
    if (d.size() < cut || d[d.size() - cut] != '\0') continue;
    std::string text = d.substr(0, d.size() - cut);
    if (writer::PackText(h.CharTable, text + '\0') == t.Stored) return text;
  }
  ok = false;
  // The text as the viewer reads it: up to the end byte, which a cross-reference's two number
  // bytes never are.
  for (size_t p = 0; p < d.size(); p += TextStep(static_cast<uint8_t>(d[p])))
    if (d[p] == '\0') return d.substr(0, p);
  return d;
}

struct Pins {
  bool CharTable = false, MaxTopicSize = false, NameSize = false;
};

struct Model {
  const FileModel* File = nullptr;
  NameList Names;
  std::vector<std::string> Texts;
  std::vector<bool> Unlisted;
  std::vector<std::string> Order;  // @order lines, empty when the default order holds
  std::vector<uint16_t> Tail;      // @ordertail entries, empty when they are all 0
};

void PlanOrder(Model& m) {
  const FileModel& f = *m.File;
  const size_t count = f.Topics.size();
  const size_t shown = std::min<size_t>(f.Header.IndexCount, count);
  std::vector<uint16_t> list(f.Order.begin(), f.Order.begin() + static_cast<long>(shown));
  std::vector<uint16_t> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  bool byDefault = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
                   (sorted.empty() || (sorted.front() >= 1 && sorted.back() <= count));
  if (byDefault) {
    std::stable_sort(sorted.begin(), sorted.end(), [&](uint16_t a, uint16_t b) {
      return NameBefore(m.Names.List[a - 1], m.Names.List[b - 1]);
    });
    byDefault = sorted == list;
  }
  m.Unlisted.assign(count, false);
  if (byDefault) {
    std::set<uint16_t> in(list.begin(), list.end());
    for (size_t n = 1; n <= count; ++n) m.Unlisted[n - 1] = in.count(static_cast<uint16_t>(n)) == 0;
  } else {
    for (uint16_t n : list) m.Order.push_back(m.Names.Ref(n));
  }
  std::vector<uint16_t> tail(f.Order.begin() + static_cast<long>(shown), f.Order.end());
  if (std::any_of(tail.begin(), tail.end(), [](uint16_t n) { return n != 0; })) m.Tail = tail;
}

std::string WriteSource(const std::string& file, const Model& m, const Pins& pins) {
  const HelpFileHeader& h = m.File->Header;
  // The name as messages show it: a control character in it would act on a terminal showing the
  // source, and a line end would start a line of the source.
  std::string s = "@# Help source decompiled from " + Printable(file) + " by velc.\n";
  s += "@width " + std::to_string(h.WinWidth) + "\n";
  if (pins.NameSize) s += "@namesize " + std::to_string(h.NameSize) + "\n";
  if (pins.MaxTopicSize) s += "@maxtopicsize " + std::to_string(h.MaxTopicSize) + "\n";
  if (pins.CharTable) {
    s += "@chartable";
    for (uint8_t b : h.CharTable) s.append(" ").append(HexByte(b), 2);
    s += "\n";
  }
  if (m.File->Topics.empty()) s += "@notopics\n";
  for (const std::string& o : m.Order) s += "@order " + o + "\n";
  for (size_t i = 0; i < m.Tail.size(); i += 16) {
    s += "@ordertail";
    for (size_t k = i; k < std::min(m.Tail.size(), i + 16); ++k)
      s.append(" ").append(std::to_string(m.Tail[k]));
    s += "\n";
  }
  for (size_t i = 0; i < m.File->Topics.size(); ++i) {
    const std::string& name = m.Names.List[i];
    s += "\n@topic";
    if (!name.empty()) s.append(" ").append(EscapeName(name));
    s += "\n";
    if (m.Unlisted[i]) s += "@unlisted\n";
    if (!m.File->Topics[i].HasText) {
      s += "@notext\n";
      continue;
    }
    if (const uint32_t same = m.File->Topics[i].Shares; same != 0) {
      s.append("@sametext ").append(m.Names.Ref(same)).append("\n");
      continue;
    }
    for (const std::string& line : BodyLines(m.Texts[i], m.Names)) s += line + "\n";
  }
  return s;
}

// Where offset `at` of a help file lies, for telling what a rebuild changes.
std::string Region(const FileModel& f, size_t at) {
  const HelpFileHeader& h = f.Header;
  const size_t names = NameTablePos(), index = TextIndexPos(h), order = IndexOrderPos(h);
  if (at < HeaderSize) return "the header";
  if (at < index && h.NameSize > 0)
    return "the name of topic " + std::to_string((at - names) / h.NameSize + 1);
  if (at < order) return "the text index entry of topic " + std::to_string((at - index) / IndexEntrySize + 1);
  if (at < TablesEnd(h)) return "IndexOrder entry " + std::to_string((at - order) / OrderEntrySize + 1);
  for (size_t n = 1; n <= f.Topics.size(); ++n) {
    const FileTopic& t = f.Topics[n - 1];
    if (t.HasText && at >= t.TextPos && at < uint64_t{t.TextPos} + t.TextLen)
      return "the text of topic " + std::to_string(n);
  }
  return "the bytes after the tables";
}

}  // namespace

bool DecompileHelpFile(const std::string& file, const HelpImage& bytes, std::string& source, Diags& diags) {
  source.clear();
  const size_t before = diags.Errors();
  FileModel f = ReadHelpImage(file, bytes, diags, false);
  if (!f.Readable || diags.Errors() > before) return false;

  Model m;
  m.File = &f;
  bool canonical = true;
  for (FileTopic& t : f.Topics) {
    m.Names.Add(t.Name);
    bool ok = true;
    // A text shared with an earlier topic is that topic's: written once, as @sametext here.
    if (t.HasText && t.Shares == 0) TakeText(f.Header, bytes, t);
    m.Texts.push_back(t.HasText && t.Shares == 0 ? RecoverText(f.Header, t, ok) : std::string());
    canonical = canonical && ok;
    // The text is all that is needed of the topic's bytes from here on.
    DropText(t);
  }
  PlanOrder(m);

  // Compile without pins, pin what differs, and compile again to compare the whole file.
  Pins pins;
  Bytes again;
  for (int round = 0; round < 4; ++round) {
    source = WriteSource(file, m, pins);
    Diags quiet;
    if (!CompileSources({{file, source}}, again, quiet)) {
      std::string first;
      for (const Diag& d : quiet.List)
        if (d.Error && first.empty()) first = FormatDiag(d);
      diags.Add(false, file, 0, 0, "the source does not compile back (" + first + ")");
      return true;
    }
    const HelpFileHeader built = HeaderFrom(again.data());
    Pins next = pins;
    next.NameSize = pins.NameSize || built.NameSize != f.Header.NameSize;
    next.CharTable = pins.CharTable || !std::equal(std::begin(built.CharTable), std::end(built.CharTable),
                                                   std::begin(f.Header.CharTable));
    next.MaxTopicSize = pins.MaxTopicSize || built.MaxTopicSize != f.Header.MaxTopicSize;
    if (next.NameSize == pins.NameSize && next.CharTable == pins.CharTable &&
        next.MaxTopicSize == pins.MaxTopicSize)
      break;
    pins = next;
  }
  if (const uint64_t at = bytes.FirstDifference(again); at != HelpImage::NoDifference) {
    std::string why = canonical ? "" : "; some texts are packed differently from velc's packing";
    diags.Add(false, file, 0, 0,
              "compiling this source gives other bytes than the file's, first in " + Region(f, at) + why);
  }
  return true;
}

}  // namespace vel::velc
