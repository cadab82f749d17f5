// Rendered man pages as lines of code page 437 text with highlights: the formatter's overstrikes
// (c BS c for bold, _ BS c for underlined) read back, the header and footer lines dropped, wide
// literal lines wrapped, and the names of the NAME section picked out.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {

constexpr uint32_t Backspace = 8;

// The characters of the formatter's UTF-8 output; a byte that is not UTF-8 reads as U+FFFD.
std::vector<uint32_t> Characters(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(std::string_view(s).substr(i), cp);
    out.push_back(n > 0 ? static_cast<uint32_t>(cp) : 0xFFFD);
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return out;
}

// Look-alikes for what the formatter writes that code page 437 lacks.
struct LookAlike {
  uint32_t Cp;
  const char* Text;
};
constexpr LookAlike LookAlikes[] = {
    {0x00A0, " "},   {0x2010, "-"},    {0x2011, "-"},   {0x2012, "-"}, {0x2013, "-"}, {0x2014, "--"},
    {0x2015, "--"},  {0x2212, "-"},    {0x2018, "'"},   {0x2019, "'"}, {0x201A, ","}, {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},   {0x2026, "..."}, {0x00B4, "'"}, {0x00D7, "x"}, {0x00A9, "(C)"},
    {0x00AE, "(R)"}, {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x27E8, "<"}, {0x27E9, ">"}, {0x2039, "<"},
    {0x203A, ">"},   {0x0101, "a"},    {0x016B, "u"},   {0x00A7, "S"}, {0x2032, "'"}, {0x2033, "\""},
};

// The code page 437 text of one character: its byte, a look-alike, or '?'. Bytes that are control
// codes of a help text never come out.
std::string Cp437Of(uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return std::string(1, static_cast<char>(cp));
  for (const LookAlike& l : LookAlikes)
    if (l.Cp == cp) return l.Text;
  const int b = Cp437FromUnicode(cp);
  if (b < 0 || b <= XrefDelim || b == PageBreak || b == LineEnd) return "?";
  return std::string(1, static_cast<char>(b));
}

bool Blank(const ManLine& l) { return l.Text.find_first_not_of(' ') == std::string::npos; }

// One output line into lines of at most `cols` characters: broken at the last blank that leaves
// a piece of some length, the pieces after the first indented two beyond the line's indent.
void Wrap(ManLine line, unsigned cols, std::vector<ManLine>& out) {
  if (cols < 8) cols = 8;
  // A boxed table's row (the formatter sets tables a column or two wider than the text) moves
  // into its indent rather than losing its right edge to the next line.
  const size_t start = line.Text.find_first_not_of(' ');
  const auto first = static_cast<uint8_t>(start < line.Text.size() ? line.Text[start] : ' ');
  if (line.Text.size() > cols && first >= 0xB3 && first <= 0xDA && line.Text.size() - cols <= start) {
    line.Text.erase(0, line.Text.size() - cols);
    line.Attr.erase(0, line.Attr.size() - cols);
  }
  const size_t indent = std::min<size_t>(line.Text.find_first_not_of(' '), cols / 2);
  const std::string lead(indent + 2, ' ');
  bool opening = true;
  while (line.Text.size() > cols) {
    size_t cut = cols;
    const size_t least = (opening ? indent : lead.size()) + cols / 4;
    const size_t blank = line.Text.rfind(' ', cols);
    if (blank != std::string::npos && blank > least) cut = blank;
    ManLine piece{line.Text.substr(0, cut), line.Attr.substr(0, cut)};
    while (!piece.Text.empty() && piece.Text.back() == ' ') piece.Text.pop_back(), piece.Attr.pop_back();
    out.push_back(std::move(piece));
    size_t rest = cut;
    while (rest < line.Text.size() && line.Text[rest] == ' ') ++rest;
    line.Text = lead + line.Text.substr(rest);
    line.Attr = std::string(lead.size(), '\0') + line.Attr.substr(rest);
    opening = false;
  }
  out.push_back(std::move(line));
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "printf, fprintf - formatted output" gives printf and fprintf; items holding blanks are prose.
std::vector<std::string> NameLineNames(const std::string& joined) {
  std::string head = joined;
  for (const char* dash : {" - ", " -- "}) {
    const size_t at = head.find(dash);
    if (at != std::string::npos) head = head.substr(0, at);
  }
  if (head.size() >= 2 && head.compare(head.size() - 2, 2, " -") == 0) head.resize(head.size() - 2);
  std::vector<std::string> names;
  size_t from = 0;
  while (from <= head.size()) {
    size_t comma = head.find(',', from);
    if (comma == std::string::npos) comma = head.size();
    const std::string name = Trim(head.substr(from, comma - from));
    if (!name.empty() && name.find(' ') == std::string::npos &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    from = comma + 1;
  }
  return names;
}

// "printf, fprintf - formatted output" gives "formatted output".
std::string NameLineDescription(const std::string& joined) {
  size_t at = std::string::npos, len = 0;
  for (const char* dash : {" - ", " -- "})
    if (const size_t d = joined.find(dash); d < at) at = d, len = std::char_traits<char>::length(dash);
  return at == std::string::npos ? "" : Trim(joined.substr(at + len));
}

bool NameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == '+' || c == ':';
}

bool Lead(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool ParseRendered(const std::string& utf8, unsigned cols, std::vector<ManLine>& lines,
                   std::vector<std::string>& names, Unshown* lost, std::string* description) {
  lines.clear();
  names.clear();
  if (description) description->clear();
  const std::vector<uint32_t> cps = Characters(utf8);
  std::vector<ManLine> raw;
  std::vector<Unshown> rawLost;  // for each line of raw
  ManLine cur;
  Unshown curLost;
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    if (cp == '\n') {
      while (!cur.Text.empty() && cur.Text.back() == ' ') cur.Text.pop_back(), cur.Attr.pop_back();
      raw.push_back(std::move(cur));
      rawLost.push_back(curLost);
      cur = {};
      curLost = {};
      continue;
    }
    bool bold = false, under = false;
    while (i + 2 < cps.size() && cps[i + 1] == Backspace) {
      const uint32_t over = cps[i + 2];
      if (cp == '_' && over != '_') {
        under = true;
        cp = over;
      } else if (over == '_' && cp != '_') {
        under = true;
      } else if (over == cp) {
        bold = true;
      } else {
        cp = over;
      }
      i += 2;
    }
    if (cp < 0x20 || cp == 0x7F) continue;
    const std::string text = Cp437Of(cp);
    if (text == "?" && cp != '?' && curLost.Count++ == 0) curLost.First = cp;
    cur.Text += text;
    cur.Attr.append(text.size(), static_cast<char>(bold ? 1 : under ? 2 : 0));
  }
  if (!cur.Text.empty()) {
    raw.push_back(std::move(cur));
    rawLost.push_back(curLost);
  }

  // The first and the last line that hold text are the header and the footer.
  size_t first = 0, last = raw.size();
  while (first < last && Blank(raw[first])) ++first;
  while (last > first && Blank(raw[last - 1])) --last;
  if (last - first < 3) return false;
  ++first;
  --last;
  while (first < last && Blank(raw[first])) ++first;
  while (last > first && Blank(raw[last - 1])) --last;
  if (first == last) return false;

  bool blank = false;
  for (size_t i = first; i < last; ++i) {
    if (raw[i].Text == "NAME" && names.empty()) {
      std::string joined;
      for (size_t k = i + 1; k < last && !raw[k].Text.empty() && raw[k].Text[0] == ' '; ++k) {
        joined += ' ';
        joined += Trim(raw[k].Text);
      }
      names = NameLineNames(Trim(joined));
      if (description) *description = NameLineDescription(Trim(joined));
    }
    if (lost && rawLost[i].Count > 0) {
      if (lost->Count == 0) lost->First = rawLost[i].First;
      lost->Count += rawLost[i].Count;
    }
    if (blank && Blank(raw[i])) continue;  // one blank line is enough
    blank = Blank(raw[i]);
    Wrap(std::move(raw[i]), cols, lines);
  }
  return true;
}

std::string Cp437Text(const std::string& utf8) {
  std::string out;
  for (uint32_t cp : Characters(utf8)) out += Cp437Of(cp);
  return out;
}

std::vector<PageRef> FindPageRefs(const std::string& line) {
  std::vector<PageRef> refs;
  for (size_t open = line.find('('); open != std::string::npos; open = line.find('(', open + 1)) {
    size_t close = open + 1;
    if (close >= line.size() || line[close] < '1' || line[close] > '9') continue;
    while (close < line.size() &&
           ((line[close] >= 'a' && line[close] <= 'z') || (line[close] >= '0' && line[close] <= '9')))
      ++close;
    if (close >= line.size() || line[close] != ')') continue;
    size_t start = open;
    while (start > 0 && NameChar(line[start - 1])) --start;
    while (start < open && !Lead(line[start])) ++start;
    if (start == open) continue;
    if (!refs.empty() && start < refs.back().Col + refs.back().Len) continue;
    refs.push_back({start, close + 1 - start, line.substr(start, open - start),
                    line.substr(open + 1, close - open - 1)});
  }
  return refs;
}

}  // namespace vel::velc
