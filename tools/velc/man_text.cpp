// Rendered man pages as lines of code page 437 text with highlights: the formatter's overstrikes
// (c BS c for bold, _ BS c for underlined) read back, the header and footer lines dropped, wide
// literal lines wrapped, and the names of the NAME section picked out. Each character's code page 437
// form comes from cp437_lookalike.cpp.
#include <algorithm>
#include <cstdint>
#include <string>

#include "tools/velc/man.h"

namespace vel::velc {
namespace {

constexpr uint32_t Backspace = 8;

bool Blank(const ManLine& l) { return l.Text.find_first_not_of(' ') == std::string::npos; }

size_t IndentOf(const ManLine& l) {
  const size_t at = l.Text.find_first_not_of(' ');
  return at == std::string::npos ? l.Text.size() : at;
}

// A boxed table's row starts with a frame character.
bool TableRow(const ManLine& l) {
  const size_t start = IndentOf(l);
  const auto first = static_cast<uint8_t>(start < l.Text.size() ? l.Text[start] : ' ');
  return first >= 0xB3 && first <= 0xDA;
}

// The formatter's indent of a section's text (it is run with indent=3).
constexpr size_t BodyIndent = 3;
// What marks a line that goes on in the next, where no parenthesis shows it: code page 437's
// right arrow, which no page's code holds (a backslash would read as part of a C or shell line).
constexpr char Continued = '\x1A';

// A literal block (an example, a structure) with a line too wide for the window (as the formatter
// set it: `set` holds each line's characters) moves left as a whole, as far as the section's text, so that its lines keep their shape where they can. The
// block is the run of lines, blank ones among them, indented at least as far as the paragraph of
// its wide line; what is indented less (the prose around it, a list's tags) bounds it.
void ShiftWideBlocks(std::vector<ManLine>& lines, const std::vector<size_t>& set, size_t first, size_t last,
                     unsigned cols) {
  for (size_t i = first; i < last; ++i) {
    if (set[i] <= cols || TableRow(lines[i])) continue;
    size_t a = i, b = i + 1;
    while (a > first && !Blank(lines[a - 1])) --a;
    while (b < last && !Blank(lines[b])) ++b;
    size_t least = SIZE_MAX;
    for (size_t k = a; k < b; ++k) least = std::min(least, IndentOf(lines[k]));
    if (least <= BodyIndent) {
      i = b;
      continue;
    }
    while (a > first && (Blank(lines[a - 1]) || IndentOf(lines[a - 1]) >= least)) --a;
    while (b < last && (Blank(lines[b]) || IndentOf(lines[b]) >= least)) ++b;
    size_t widest = 0;
    for (size_t k = a; k < b; ++k) widest = std::max(widest, lines[k].Text.size());
    const size_t shift = std::min(widest - cols, least - BodyIndent);
    for (size_t k = a; k < b; ++k) {
      if (Blank(lines[k])) continue;
      lines[k].Text.erase(0, shift);
      lines[k].Attr.erase(0, shift);
    }
    i = b;
  }
}

// Where a line wider than `cols` breaks: after the last comma that leaves a fair first piece,
// else at the last blank, so that no word or token is cut; 0 when the line has no blank to
// break at in reach.
size_t BreakAt(const std::string& text, size_t from, unsigned cols) {
  size_t blank = 0, comma = 0;
  for (size_t p = from + 1; p <= cols && p < text.size(); ++p) {
    if (text[p] != ' ' || text[p - 1] == ' ') continue;
    blank = p;
    if (text[p - 1] == ',') comma = p;
  }
  return comma > from + (cols - from) / 2 ? comma : blank;
}

// What a piece of a code line leaves open: a parenthesis, a comment to its end ('*') or a line
// comment ('/'); the rest of the line goes on at the column after Col.
struct Opener {
  size_t Col;
  char Kind;
};

void ScanOpeners(const std::string& t, size_t from, size_t to, std::vector<Opener>& open) {
  for (size_t c = from; c < to; ++c) {
    const char ch = t[c], next = c + 1 < t.size() ? t[c + 1] : ' ';
    const char top = open.empty() ? 0 : open.back().Kind;
    if (ch == '(') {
      open.push_back({c, '('});
    } else if (ch == ')' && top == '(') {
      open.pop_back();
    } else if (ch == '/' && (next == '*' || next == '/')) {
      open.push_back({c + 2, next});
      ++c;
    } else if (ch == '*' && next == '/' && top == '*') {
      open.pop_back();
      ++c;
    }
  }
}

// One output line into lines of at most `cols` characters, no token cut where a blank is in
// reach. A piece inside an open parenthesis or comment goes on under it, as a long prototype is
// written; any other piece ends in a continuation mark and goes on indented four beyond the line.
// `open` holds the columns of the parentheses and comments the lines before left open (a
// prototype written over several lines), and gets those this one leaves open.
void Wrap(ManLine line, unsigned cols, std::vector<ManLine>& out, std::vector<Opener>& open) {
  if (cols < 8) cols = 8;
  // A boxed table's row (the formatter sets tables a column or two wider than the text) moves
  // into its indent rather than losing its right edge to the next line.
  size_t start = IndentOf(line);
  if (line.Text.size() > cols && TableRow(line) && line.Text.size() - cols <= start) {
    line.Text.erase(0, line.Text.size() - cols);
    line.Attr.erase(0, line.Attr.size() - cols);
    start = IndentOf(line);
  }
  // A line set further in than half the window moves left as far as that, before it is broken.
  if (line.Text.size() > cols && start > cols / 2) {
    const size_t by = std::min(start - cols / 2, line.Text.size() - cols);
    line.Text.erase(0, by);
    line.Attr.erase(0, by);
    start -= by;
  }
  // Blanks that line up a comment or a column give way first, two kept between the pieces.
  while (line.Text.size() > cols && !TableRow(line)) {
    size_t widest = 0, at = 0;
    for (size_t c = start, run = 0; c < line.Text.size(); ++c) {
      run = line.Text[c] == ' ' ? run + 1 : 0;
      if (run > widest) widest = run, at = c;
    }
    if (widest <= 2) break;
    line.Text.erase(at, 1);
    line.Attr.erase(at, 1);
  }
  // A line that goes on a parenthesis of the lines before stands where the page put it, and so do
  // its pieces.
  for (Opener& o : open) o.Col = std::min(o.Col, start > 0 ? start - 1 : 0);
  const size_t indent = std::min<size_t>(start, cols / 2);
  const size_t hanging = std::min<size_t>(indent + 4, cols / 2);
  size_t from = indent;  // where this piece's own text starts
  while (line.Text.size() > cols) {
    // The piece up to `cut`, the parentheses it leaves open, and the column the rest goes on at
    // under the innermost of them (0 for none that leaves the rest room).
    std::vector<Opener> opened;
    auto under = [&](size_t cut) {
      opened = open;
      ScanOpeners(line.Text, from, cut, opened);
      if (opened.empty()) return size_t{0};
      size_t rest = cut;
      while (rest < line.Text.size() && line.Text[rest] == ' ') ++rest;
      // What must fit there, with room for a mark should the line go on further still: the next
      // argument whole under a parenthesis, the next word under a comment.
      size_t end = line.Text.find(opened.back().Kind == '(' ? ',' : ' ', rest);
      end = end == std::string::npos ? line.Text.size() : end + 1;
      const size_t col = opened.back().Col + 1;
      return col + (end - rest) + 2 <= cols ? col : 0;
    };
    size_t cut = BreakAt(line.Text, from, cols);
    size_t lead = cut == 0 ? 0 : under(cut);
    if (lead == 0 && cut > cols - 2) {  // room for the mark
      const size_t earlier = BreakAt(line.Text, from, cols - 2), over = cut + 2 - cols;
      if (earlier == 0 && cut != 0 && from >= over && IndentOf(line) >= over) {
        // One token from far in: the line moves left by what the mark needs.
        line.Text.erase(0, over);
        line.Attr.erase(0, over);
        cut -= over;
        from -= over;
      } else {
        cut = earlier;
      }
    }
    const bool hard = cut == 0;  // a token as wide as the window: cut where it must be
    if (hard) cut = cols - 1;
    if (lead == 0) lead = hard ? (under(cut), 0) : under(cut);
    ManLine piece{line.Text.substr(0, cut), line.Attr.substr(0, cut)};
    while (!piece.Text.empty() && piece.Text.back() == ' ') piece.Text.pop_back(), piece.Attr.pop_back();
    if (lead == 0) {
      if (!hard) piece.Text += ' ', piece.Attr += '\0';
      piece.Text += Continued, piece.Attr += '\0';
      lead = hanging;
    }
    open = opened;
    size_t rest = cut;
    while (rest < line.Text.size() && line.Text[rest] == ' ') ++rest;
    out.push_back(std::move(piece));
    line.Text = std::string(lead, ' ') + line.Text.substr(rest);
    line.Attr = std::string(lead, '\0') + line.Attr.substr(rest);
    from = lead;
  }
  // What this line leaves open past its end: a line comment ends with it.
  ScanOpeners(line.Text, from, line.Text.size(), open);
  const auto comment = std::find_if(open.begin(), open.end(), [](const Opener& o) { return o.Kind == '/'; });
  open.erase(comment, open.end());
  out.push_back(std::move(line));
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "printf, fprintf - formatted output" gives printf and fprintf; items holding blanks are prose.
std::vector<std::string> NameLineNames(const std::string& joined) {
  // The names end at the first dash ("Encode::MIME::NAME -- - internally used").
  std::string head = joined.substr(0, std::min(joined.find(" - "), joined.find(" -- ")));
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
  const std::vector<uint32_t> cps = Utf8Characters(utf8);
  std::vector<ManLine> raw;
  std::vector<Unshown> rawLost;  // for each line of raw
  std::vector<size_t> rawWidth;  // the characters the formatter set it in, before look-alikes
  ManLine cur;
  Unshown curLost;
  size_t curWidth = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    uint32_t cp = cps[i];
    if (cp == '\n') {
      while (!cur.Text.empty() && cur.Text.back() == ' ') cur.Text.pop_back(), cur.Attr.pop_back();
      raw.push_back(std::move(cur));
      rawLost.push_back(curLost);
      rawWidth.push_back(curWidth);
      cur = {};
      curLost = {};
      curWidth = 0;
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
    ++curWidth;
  }
  if (!cur.Text.empty()) {
    raw.push_back(std::move(cur));
    rawLost.push_back(curLost);
    rawWidth.push_back(curWidth);
  }

  // The first and the last line that hold text are the header and the footer, each with the
  // line or two that a long page name makes it wrap onto, up to the blank line the formatter
  // sets between them and the text.
  constexpr size_t FrameLines = 3;
  size_t first = 0, last = raw.size();
  while (first < last && Blank(raw[first])) ++first;
  while (last > first && Blank(raw[last - 1])) --last;
  if (last - first < 3) return false;
  size_t head = first + 1, foot = last - 1;
  while (head < foot && !Blank(raw[head]) && head - first < FrameLines) ++head;
  if (head < foot && !Blank(raw[head])) head = first + 1;  // no blank after it: text follows
  while (foot > head && !Blank(raw[foot - 1]) && last - foot < FrameLines) --foot;
  if (foot > head && !Blank(raw[foot - 1])) foot = last - 1;
  first = head;
  last = foot;
  while (first < last && Blank(raw[first])) ++first;
  while (last > first && Blank(raw[last - 1])) --last;
  if (first == last) return false;

  ShiftWideBlocks(raw, rawWidth, first, last, cols);
  bool blank = false;
  std::vector<Opener> open;  // parentheses and comments left open by the lines since a blank one
  auto put = [&](ManLine l) {
    if (Blank(l)) open.clear();
    Wrap(std::move(l), cols, lines, open);
  };
  // The last words of a line of running text that the formatter filled to the width and
  // look-alikes of more than one character ("--" for a dash) made too wide: they go on in the
  // next line of the paragraph, as the formatter would have set them.
  ManLine carry;
  size_t carryIndent = 0;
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
    ManLine line = std::move(raw[i]);
    bool filled = rawWidth[i] <= cols;
    if (!carry.Text.empty()) {
      if (!Blank(line) && IndentOf(line) == carryIndent) {
        line.Text = carry.Text + " " + line.Text.substr(carryIndent);
        line.Attr = carry.Attr + '\0' + line.Attr.substr(carryIndent);
        filled = true;
      } else {
        put(std::move(carry));
        blank = false;
      }
      carry = {};
    }
    if (blank && Blank(line)) continue;  // one blank line is enough
    blank = Blank(line);
    const size_t indent = IndentOf(line);
    const size_t cut = filled && line.Text.size() > cols ? BreakAt(line.Text, indent, cols) : 0;
    if (cut != 0) {
      const size_t rest = line.Text.find_first_not_of(' ', cut);
      carry.Text = std::string(indent, ' ') + line.Text.substr(rest);
      carry.Attr = std::string(indent, '\0') + line.Attr.substr(rest);
      carryIndent = indent;
      line.Text.resize(cut);
      line.Attr.resize(cut);
    }
    put(std::move(line));
  }
  if (!carry.Text.empty()) put(std::move(carry));
  return true;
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
