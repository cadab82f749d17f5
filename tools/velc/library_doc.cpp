// One document made ready for the library writer: its lines split into parts that read to their
// end in the smallest help window, and each part encoded as topic text with its highlights and
// with its references held by number, for the writer to resolve once every document is known.
#include <algorithm>
#include <string_view>

#include "tools/velc/library.h"
#include "helpfile/helpfile.h"

namespace vel::velc {
namespace {

// The help window's pages follow the cursor row: on a 25-row screen they hold 6 rows (cursor on
// row 11) to 20. A topic is cut to what 19 pages of the smallest window hold, so that in every
// window each part reads to its end and its cross-reference to the next part.
constexpr size_t SmallestPage = 6;
constexpr size_t LinesPerTopic = SmallestPage * (PageSlots - 1);
constexpr size_t RefsPerTopic = MaxSpots;  // the cross-references the layout records
// Unpacked text of a topic, which keeps its stored text and in-place buffer within 16 bits.
constexpr size_t TextPerTopic = 32768;
// The line that leads on: a cross-reference around "continued: " and a name, at most.
constexpr size_t ContinuedBytes = 5 + 11 + MaxNameLength + 1;
constexpr size_t MaxRefs = 0xFFFF;  // a reference's number in its placeholder is 16 bits

bool Blank(const DocLine& l) { return l.Text.find_first_not_of(' ') == std::string::npos; }

struct Part {
  size_t From, To;  // lines
};

// The references of each line, in column order, none overlapping another or leaving its line.
std::vector<std::vector<const DocRef*>> RefsByLine(const Document& doc) {
  std::vector<const DocRef*> sorted;
  for (const DocRef& r : doc.Refs)
    if (r.Line < doc.Lines.size() && r.Len > 0 && r.Col + r.Len <= doc.Lines[r.Line].Text.size())
      sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(), [](const DocRef* a, const DocRef* b) {
    return a->Line != b->Line ? a->Line < b->Line : a->Col < b->Col;
  });
  std::vector<std::vector<const DocRef*>> out(doc.Lines.size());
  size_t kept = 0;
  for (const DocRef* r : sorted) {
    std::vector<const DocRef*>& line = out[r->Line];
    if (kept == MaxRefs || (!line.empty() && r->Col < line.back()->Col + line.back()->Len)) continue;
    line.push_back(r);
    ++kept;
  }
  return out;
}

// A heading: a line of text that starts in the first column, as a man page's section names do.
bool Heading(const DocLine& l) { return !l.Text.empty() && l.Text[0] != ' '; }

// A heading a long document lists: one in capitals and highlighted throughout, as a man page's
// section names are ("RETURN VALUE"), not a line of text that starts in the first column nor a
// plain line in capitals (a program's output "D::~D" in a code block, a table's rule "____").
bool Listed(const DocLine& l) {
  if (!Heading(l) || std::any_of(l.Text.begin(), l.Text.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return false;
  for (size_t i = 0; i < l.Text.size(); ++i)
    if (l.Text[i] != ' ' && (i >= l.Attr.size() || l.Attr[i] == 0)) return false;
  return true;
}

// What a part must leave for lines that go before its own: lines, cross-references, bytes.
struct Room {
  size_t Lines = 0, Refs = 0, Bytes = 0;
};
// The most headings the first part of a long document lists.
constexpr size_t MaxListedHeadings = 24;

// A line after which the next may stand in another part: it ends a sentence, a clause or a line
// of code, or it is a row of a table (text in columns) with the next row at its indent.
bool EndsItem(const DocLine& line, const DocLine& next) {
  const std::string& t = line.Text;
  const size_t last = t.find_last_not_of(' ');
  if (last == std::string::npos) return true;
  if (std::string_view(".:;,{}").find(t[last]) != std::string_view::npos) return t.compare(last > 1 ? last - 2 : 0, 3, "...") != 0;
  if (last > 0 && t[last - 1] == '*' && t[last] == '/') return true;
  const size_t indent = t.find_first_not_of(' ');
  const bool columns = t.find("  ", indent) < last;
  return columns && next.Text.find_first_not_of(' ') == indent;
}

// Where a part that may take the lines from `at` up to `end` ends: before the last blank line or
// heading in its second half, so that it ends with a paragraph; failing that, after the last line
// that ends an item (EndsItem); only failing both, where the room ends.
size_t PartEnd(const std::vector<DocLine>& lines, size_t at, size_t end) {
  if (end >= lines.size()) return end;
  const size_t least = at + (end - at) / 2;
  for (size_t b = end; b > least; --b)
    if (Blank(lines[b]) || Heading(lines[b])) return b;
  for (size_t b = end; b > least; --b)
    if (EndsItem(lines[b - 1], lines[b])) return b;
  return end;
}

// Parts of at most LinesPerTopic lines, RefsPerTopic cross-references and TextPerTopic bytes of
// text, a continued part's last line being its cross-reference to the next part; a continued
// part starts at a line with text and ends where a paragraph ends (PartEnd). A line with more
// references than a topic records keeps the first ones.
std::vector<Part> Split(const std::vector<DocLine>& lines, std::vector<std::vector<const DocRef*>>& refs,
                        const Room& kept = {}) {
  const size_t n = lines.size();
  // What a line takes in the text, at most: its characters and line end, a switch at each change
  // of highlight and two around it, each cross-reference's six bytes.
  auto bytes = [&](size_t l) {
    size_t b = lines[l].Text.size() + 1 + 6 * refs[l].size();
    for (size_t i = 0; i < lines[l].Attr.size(); ++i)
      b += (i == 0 ? lines[l].Attr[i] != 0 : lines[l].Attr[i] != lines[l].Attr[i - 1]) ? 2 : 0;
    return b + 1;
  };
  std::vector<Part> parts;
  if (n == 0) parts.push_back({0, 0});
  size_t at = 0;
  while (at < n) {
    // The first part keeps room for what goes before its lines.
    const Room room = at == 0 ? kept : Room{};
    size_t count = room.Refs, text = room.Bytes, end = at;
    for (; end < n; ++end) {
      count += refs[end].size();
      text += bytes(end);
      if (end - at + 1 + room.Lines > LinesPerTopic || count > RefsPerTopic || text > TextPerTopic) break;
    }
    if (end == n) {
      parts.push_back({at, n});
      break;
    }
    // Room for the line that leads on: one line, one cross-reference, its text.
    count = room.Refs;
    text = room.Bytes;
    end = at;
    while (end < n && end - at + 1 + room.Lines < LinesPerTopic && count + refs[end].size() + 1 <= RefsPerTopic &&
           text + bytes(end) + ContinuedBytes <= TextPerTopic) {
      count += refs[end].size();
      text += bytes(end++);
    }
    if (end == at) {  // one line with more references than a topic records: the rest stay text
      refs[at].resize(RefsPerTopic - 1);
      continue;
    }
    end = PartEnd(lines, at, end);
    parts.push_back({at, end});
    at = end;
    while (at < n && Blank(lines[at])) ++at;
  }
  return parts;
}

// The text of one part, its references as placeholders numbered from `next`.
std::string Encode(const std::vector<DocLine>& lines, const std::vector<std::vector<const DocRef*>>& refs,
                   Part part, PreparedDoc& out) {
  std::string t;
  for (size_t l = part.From; l < part.To; ++l) {
    const DocLine& line = lines[l];
    std::string attr = line.Attr;
    attr.resize(line.Text.size(), '\0');
    // A blank between two runs of one highlight takes it, which saves two switches.
    for (size_t i = 1; i + 1 < attr.size(); ++i)
      if (line.Text[i] == ' ' && attr[i] == 0 && attr[i - 1] != 0 && attr[i - 1] == attr[i + 1])
        attr[i] = attr[i - 1];
    char on = 0;
    size_t next = 0;  // the next reference of the line
    for (size_t i = 0; i < line.Text.size();) {
      if (next < refs[l].size() && refs[l][next]->Col == i) {
        const DocRef& r = *refs[l][next++];
        const size_t number = out.Refs.size();
        out.Refs.push_back({r.Name, r.Section, r.Target});
        const char was = on;
        if (on) t += on, on = 0;  // a cross-reference inside a highlight would end it
        t += static_cast<char>(XrefStart);
        t += static_cast<char>(number & 0xFF);
        t += static_cast<char>(number >> 8);
        t += was;
        t += line.Text.substr(i, r.Len);
        t += static_cast<char>(XrefDelim);
        i += r.Len;
        continue;
      }
      const char a = attr[i];
      if (a != on) {
        if (on) t += on;
        if (a) t += a;
        on = a;
      }
      t += line.Text[i++];
    }
    if (on) t += on;
    t += static_cast<char>(LineEnd);
  }
  return t;
}

}  // namespace

PreparedDoc PrepareDocument(Document doc) {
  PreparedDoc out;
  out.Source = std::move(doc.Source);
  out.Id = std::move(doc.Id);
  out.Section = std::move(doc.Section);
  out.Group = std::move(doc.Group);
  out.Description = std::move(doc.Description);
  out.Rank = doc.Rank;
  // Names of 1 to 254 characters, each once; an own name stays own.
  const size_t own = std::min(doc.OwnNames, doc.Names.size());
  for (size_t i = 0; i < doc.Names.size(); ++i) {
    const std::string& n = doc.Names[i];
    if (n.empty() || n.size() > MaxNameLength || std::find(out.Names.begin(), out.Names.end(), n) != out.Names.end())
      continue;
    out.Names.push_back(n);
    if (i < own) ++out.OwnNames;
  }
  std::vector<std::vector<const DocRef*>> refs = RefsByLine(doc);
  std::vector<Part> parts = Split(doc.Lines, refs);
  // A long document's first part opens with its headings, each leading to the part it begins
  // in: room for one line each, a blank line after them, and their cross-references.
  if (parts.size() > 1) {
    std::vector<size_t> headings;
    for (size_t l = 0; l < doc.Lines.size() && headings.size() < MaxListedHeadings; ++l)
      if (Listed(doc.Lines[l])) headings.push_back(l);
    Room room{headings.size() + 1, headings.size(), 1};
    for (size_t l : headings) room.Bytes += doc.Lines[l].Text.size() + 16;
    if (headings.size() > 1) {
      parts = Split(doc.Lines, refs, room);
      for (size_t l : headings) {
        size_t k = 0;
        while (k + 1 < parts.size() && parts[k + 1].From <= l) ++k;
        const size_t last = doc.Lines[l].Text.find_last_not_of(' ');
        out.Headings.push_back({doc.Lines[l].Text.substr(0, last + 1), k});
      }
    }
  }
  for (const Part& p : parts) {
    out.Parts.push_back(Encode(doc.Lines, refs, p, out));
    out.Parts.back().shrink_to_fit();  // held until the file is written: no room to grow
  }
  return out;
}

}  // namespace vel::velc
