// HTML pages as lines of code page 437 text at a given width, read with libxml2's HTML parser
// (which copes with the tag soup of real pages as browsers do): the page's own content without
// its site navigation, headings, filled paragraphs, lists, preformatted blocks, tables in columns,
// and links to other pages as references. Which topic a link names is the caller's to say.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "tools/velc/docs.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {

constexpr unsigned Gap = 2;             // between the columns of a table
constexpr unsigned NarrowestColumn = 6; // a column is not squeezed below this
constexpr unsigned DeepestTable = 4;    // tables nested deeper are read as blocks
constexpr unsigned TabStop = 8;


bool HasToken(std::string_view list, const char* token) {
  const size_t n = std::strlen(token);
  for (size_t at = list.find(token); at != std::string_view::npos; at = list.find(token, at + 1)) {
    const bool start = at == 0 || list[at - 1] == ' ' || list[at - 1] == '\t';
    const bool end = at + n == list.size() || list[at + n] == ' ' || list[at + n] == '\t';
    if (start && end) return true;
  }
  return false;
}

// Parts of a page that belong to the site, not to the page: navigation, headers and footers,
// scripts, forms, and what the page itself hides.
bool Skipped(const xmlNode* n) {
  static const char* const Tags[] = {"script", "style", "head",   "nav",    "header", "footer", "noscript", "form",
                                     "button", "input", "select", "iframe", "svg",    "object", "textarea", "title"};
  const char* tag = n->name ? reinterpret_cast<const char*>(n->name) : "";
  for (const char* t : Tags)
    if (std::strcmp(tag, t) == 0) return true;
  if (!n->properties) return false;
  static const char* const Classes[] = {"navbar",  "t-navbar", "navigation", "navheader",   "navfooter",
                                        "footer",  "printfooter", "catlinks", "toc",        "editsection",
                                        "noprint", "sidebar",  "breadcrumbs", "t-example-live-link"};
  const std::string_view cls = XmlAttributeView(n, "class");
  if (!cls.empty())
    for (const char* c : Classes)
      if (HasToken(cls, c)) return true;
  static const char* const Ids[] = {"siteSub", "contentSub", "footer", "catlinks", "toc", "jump-to-nav", "sidebar"};
  const std::string_view id = XmlAttributeView(n, "id");
  if (!id.empty())
    for (const char* i : Ids)
      if (id == i) return true;
  const std::string_view style = XmlAttributeView(n, "style");
  if (style.find("display") == std::string_view::npos) return false;
  std::string flat(style);
  flat.erase(std::remove(flat.begin(), flat.end(), ' '), flat.end());
  return flat.find("display:none") != std::string::npos;
}

// The element that holds the page's own content: #content, #main, <main> or role=main, else
// the body.
const xmlNode* FindContent(const xmlNode* n, int depth = 0) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string_view id = XmlAttributeView(n, "id");
    if (id == "content" || id == "main" || XmlName(n) == "main" || XmlAttributeView(n, "role") == "main") return n;
    if (depth < 64)
      if (const xmlNode* in = FindContent(n->children, depth + 1)) return in;
  }
  return nullptr;
}

const xmlNode* FindTag(const xmlNode* n, const char* tag, int depth = 0) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (XmlName(n) == tag) return n;
    if (depth < 64)
      if (const xmlNode* in = FindTag(n->children, tag, depth + 1)) return in;
  }
  return nullptr;
}

bool Space(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Characters that take no room and have no look-alike: left out rather than shown as '?'.
bool Invisible(uint32_t c) { return (c >= 0x200B && c <= 0x200F) || c == 0xFEFF || c == 0x00AD || c == 0x2060; }

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "a/./b/../c" as "a/c"; a path that climbs above the root stays at the root.
std::string Normalized(const std::string& path) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(from, slash - from);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    from = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// The page a link leads to, as an absolute path without its #fragment (`self` for a link into
// the same page), and the fragment; "" for a link to another site.
std::string LinkedPage(const std::string& dir, const std::string& self, const std::string& href,
                       std::string& fragment) {
  fragment.clear();
  const size_t colon = href.find(':');
  if (colon != std::string::npos && href.find('/') > colon) return "";  // http:, mailto:, ...
  const size_t hash = href.find('#');
  if (hash != std::string::npos) fragment = PercentDecoded(href.substr(hash + 1));
  std::string page = href.substr(0, href.find_first_of("#?"));
  if (page.empty()) return hash == 0 ? self : "";
  page = PercentDecoded(page);
  return Normalized(page[0] == '/' ? page : dir + "/" + page);
}

struct Span {
  size_t From, To;
  std::string Target;
};

// Lays out a page or a part of one (a table's cell) at `cols` columns. Inline text gathers in
// a run with its highlights and link spans until a block ends it; then it is filled into lines.
class Renderer {
 public:
  Renderer(unsigned cols, const std::string& dir, const std::string& self, const LinkTarget& target,
           unsigned tables)
      : cols_(std::max(cols, 1u)), dir_(dir), self_(self), target_(target), tables_(tables) {}

  void Children(const xmlNode* n) {
    for (; n; n = n->next) Node(n);
  }

  std::vector<TextLine> Finish() {
    Break();
    while (!lines_.empty() && lines_.back().Text.empty()) lines_.pop_back();
    return std::move(lines_);
  }

  std::string Title;        // the first heading's text
  std::string Description;  // the first paragraph's
  std::vector<std::pair<std::string, size_t>> Anchors;

 private:
  void Node(const xmlNode* n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) Text(reinterpret_cast<const char*>(n->content));
      return;
    }
    if (n->type != XML_ELEMENT_NODE || Skipped(n)) return;
    const std::string tag = XmlName(n);
    if (tables_ == 0 && n->properties) Anchor(n, tag);
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return Heading(n);
    if (tag == "p") return Paragraph(n);
    if (tag == "br") return Break();
    if (tag == "pre") return Pre(n);
    if (tag == "ul" || tag == "ol" || tag == "menu" || tag == "dir") return List(n, tag == "ol");
    if (tag == "li") return Item(n, "* ");
    if (tag == "dd" || tag == "blockquote") return Indented(n, 4);
    if (tag == "table" && tables_ < DeepestTable) return Table(n);
    if (tag == "hr") return Break(), GapLine();
    if (tag == "a") return Link(n);
    const bool block = tag == "div" || tag == "dl" || tag == "dt" || tag == "table" || tag == "tr" ||
                       tag == "section" || tag == "article" || tag == "center" || tag == "figure" ||
                       tag == "address" || tag == "caption" || tag == "tbody" || tag == "thead";
    const int bold = tag == "b" || tag == "strong" || tag == "dt" || tag == "th";
    const int under = tag == "i" || tag == "em" || tag == "var" || tag == "cite" || tag == "dfn";
    if (block) Break();
    bold_ += bold;
    under_ += under;
    Children(n->children);
    bold_ -= bold;
    under_ -= under;
    if (block) Break();
    if (tag == "td" || tag == "th") Text(" ");  // cells of a table read as blocks
  }

  void Heading(const xmlNode* n) {
    Break();
    GapLine();
    const size_t from = text_.size();
    ++bold_;
    Children(n->children);
    --bold_;
    if (Title.empty()) Title = Trimmed(text_.substr(from));
    Break();
    GapLine();
  }

  // Paragraphs are set apart by a blank line, except inside a table's cell, where they are the
  // lines of one declaration as often as they are paragraphs.
  void Paragraph(const xmlNode* n) {
    Break();
    if (tables_ == 0) GapLine();
    Children(n->children);
    if (Description.empty()) Description = FirstSentence(Trimmed(text_));
    Break();
    if (tables_ == 0) GapLine();
  }

  void Pre(const xmlNode* n) {
    Break();
    GapLine();
    pre_ = true;
    Children(n->children);
    Break();
    pre_ = false;
    GapLine();
  }

  void List(const xmlNode* n, bool numbered) {
    Break();
    unsigned k = 0;
    for (const xmlNode* c = n->children; c; c = c->next) {
      if (c->type == XML_ELEMENT_NODE && XmlName(c) == "li" && !Skipped(c))
        Item(c, numbered ? std::to_string(++k) + ". " : "* ");
      else
        Node(c);
    }
    Break();
  }

  void Item(const xmlNode* n, const std::string& mark) {
    Break();
    indent_ += static_cast<unsigned>(mark.size());
    mark_ = mark;
    Children(n->children);
    Break();
    mark_.clear();
    indent_ -= static_cast<unsigned>(mark.size());
  }

  void Indented(const xmlNode* n, unsigned by) {
    Break();
    indent_ += by;
    Children(n->children);
    Break();
    indent_ -= by;
  }

  // The line an id or a named anchor starts on: that of the text gathered, else the next one.
  void Anchor(const xmlNode* n, const std::string& tag) {
    std::string_view name = XmlAttributeView(n, "id");
    if (name.empty() && tag == "a") name = XmlAttributeView(n, "name");
    if (name.empty()) return;
    const bool gap = gap_ && !lines_.empty() && !lines_.back().Text.empty();
    Anchors.emplace_back(std::string(name), lines_.size() + (gap ? 1 : 0));
  }

  // A link inside a link (which HTML forbids, but pages hold) adds nothing to the outer one.
  void Link(const xmlNode* n) {
    if (linking_) return Children(n->children);
    std::string fragment;
    const std::string page = LinkedPage(dir_, self_, XmlAttribute(n, "href"), fragment);
    std::string target = page.empty() || !target_ ? "" : target_(page, fragment);
    if (target == self_) target.clear();  // the page itself, which the reader is on
    const size_t from = text_.size();
    linking_ = true;
    Children(n->children);
    linking_ = false;
    if (target.empty()) return;
    size_t a = from, b = text_.size();
    while (a < b && text_[a] == ' ') ++a;
    while (b > a && text_[b - 1] == ' ') --b;
    if (a < b) spans_.push_back({a, b, target});
  }

  // A text node's characters: blanks folded into one outside preformatted text.
  void Text(const char* utf8) {
    const std::string_view s(utf8);
    std::string piece;  // UTF-8 of characters that are not blanks
    auto put = [&] {
      if (piece.empty()) return;
      const std::string cp = Cp437Text(piece);
      text_ += cp;
      attr_.append(cp.size(), static_cast<char>(bold_ > 0 ? 1 : under_ > 0 ? 2 : 0));
      piece.clear();
    };
    for (size_t i = 0; i < s.size();) {
      char32_t c = 0;
      const int len = DecodeUtf8(s.substr(i), c);
      const size_t step = len > 0 ? static_cast<size_t>(len) : 1;
      if (len <= 0) c = 0xFFFD;
      if (pre_ && (c == '\n' || c == '\t')) {
        put();
        text_ += static_cast<char>(c);
        attr_ += '\0';
      } else if (Space(c) || c == 0xA0) {
        put();
        if (pre_ || c == 0xA0 || (!text_.empty() && text_.back() != ' ')) text_ += ' ', attr_ += '\0';
      } else if (c > 0x20 && c < 0x7F) {  // most of a page: itself in code page 437
        put();
        text_ += static_cast<char>(c);
        attr_ += static_cast<char>(bold_ > 0 ? 1 : under_ > 0 ? 2 : 0);
      } else if (!Invisible(c) && c >= 0x20) {
        piece.append(s.substr(i, step));
      }
      i += step;
    }
    put();
  }

  // A blank line before what comes next, unless one is there already.
  void GapLine() { gap_ = true; }

  // A line of a table's row that the cells could not keep within the window (only cells too
  // narrow for a single character do that) is filled again rather than let run past it.
  void Emit(TextLine line) {
    TrimLine(line);
    if (line.Text.size() > cols_) {
      std::vector<TextLine> pieces;
      FillLines(line, "", "", cols_, pieces);
      for (TextLine& p : pieces) Emit(std::move(p));
      return;
    }
    if (gap_ && !lines_.empty() && !lines_.back().Text.empty()) lines_.push_back({});
    gap_ = false;
    lines_.push_back(std::move(line));
  }

  // Ends the run: filled into lines, or in preformatted text cut at its line ends.
  void Break() {
    if (pre_) return BreakPre();
    if (text_.find_first_not_of(' ') != std::string::npos) {
      TextLine run{text_, attr_, {}};
      for (const Span& s : spans_) run.Refs.push_back({s.From, s.To - s.From, s.Target});
      std::string lead(Indent(), ' '), first = lead;
      if (!mark_.empty() && lead.size() >= mark_.size()) first.replace(lead.size() - mark_.size(), mark_.size(), mark_);
      std::vector<TextLine> lines;
      FillLines(run, first, lead, cols_, lines);
      for (TextLine& l : lines) Emit(std::move(l));
      mark_.clear();
    }
    Clear();
  }

  // The indent as far as the window allows: at most half of it.
  unsigned Indent() const { return std::min(indent_, cols_ / 2); }
  unsigned Room() const { return cols_ - Indent(); }

  void BreakPre() {
    size_t at = 0;
    const size_t n = text_.size(), room = Room();
    if (n > 0 && text_[0] == '\n') at = 1;  // the line end that follows <pre>
    while (at < n) {
      size_t end = text_.find('\n', at);
      if (end == std::string::npos) end = n;
      // Tabs to blanks, then lines too wide for the window cut and continued.
      std::string t, a;
      std::vector<size_t> from;  // the run's position of each character of t
      for (size_t i = at; i < end; ++i) {
        const size_t count = text_[i] == '\t' ? TabStop - t.size() % TabStop : 1;
        for (size_t k = 0; k < count; ++k) t += text_[i] == '\t' ? ' ' : text_[i], a += attr_[i], from.push_back(i);
      }
      // A line too wide goes on below, indented, from its last blank that leaves a third of it.
      size_t done = 0;
      const size_t indent = std::min(t.find_first_not_of(' '), room / 2);
      do {
        const size_t lead = done == 0 || room <= indent + 5 ? 0 : indent + 4, fits = room - lead;
        if (lead > 0)
          while (done < t.size() && t[done] == ' ') ++done;
        size_t take = std::min(fits, t.size() - done);
        if (done + take < t.size()) {
          const size_t blank = t.rfind(' ', done + take);
          if (blank != std::string::npos && blank > done + fits / 3) take = blank + 1 - done;
        }
        const std::string pad(Indent() + lead, ' ');
        TextLine l{pad + t.substr(done, take), std::string(pad.size(), '\0') + a.substr(done, take), {}};
        for (const Span& s : spans_) {
          size_t c0 = SIZE_MAX, c1 = 0;
          for (size_t k = done; k < done + take; ++k)
            if (from[k] >= s.From && from[k] < s.To) c0 = std::min(c0, k), c1 = k + 1;
          if (c0 < c1) l.Refs.push_back({pad.size() + c0 - done, c1 - c0, s.Target});
        }
        Emit(std::move(l));
        done += take;
      } while (done < t.size() && t.find_first_not_of(' ', done) != std::string::npos);
      at = end + 1;
    }
    Clear();
  }

  void Clear() {
    text_.clear();
    attr_.clear();
    spans_.clear();
  }

  struct Cell {
    const xmlNode* Node;
    unsigned Col, Span;
    std::vector<TextLine> Lines;
    unsigned Width = 0;  // its widest line
  };

  std::vector<TextLine> CellLines(const xmlNode* n, unsigned cols, bool head) {
    Renderer r(cols, dir_, self_, target_, tables_ + 1);
    r.bold_ = head;
    r.Children(n->children);
    std::vector<TextLine> lines = r.Finish();
    while (!lines.empty() && lines.front().Text.empty()) lines.erase(lines.begin());
    return lines;
  }

  static unsigned Widest(const std::vector<TextLine>& lines) {
    size_t w = 0;
    for (const TextLine& l : lines) w = std::max(w, l.Text.size());
    return static_cast<unsigned>(w);
  }

  static void Rows(const xmlNode* n, std::vector<const xmlNode*>& rows) {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || Skipped(n)) continue;
      const std::string tag = XmlName(n);
      if (tag == "tr") rows.push_back(n);
      else if (tag == "thead" || tag == "tbody" || tag == "tfoot") Rows(n->children, rows);
    }
  }

  // A table in columns: each column as wide as its widest cell, the widest columns narrowed
  // while the table is wider than the window; cells that span columns take their room. A table
  // that cannot be narrowed enough is read cell after cell.
  void Table(const xmlNode* n) {
    Break();
    std::vector<const xmlNode*> trs;
    Rows(n->children, trs);
    std::vector<std::vector<Cell>> rows;
    unsigned ncols = 0;
    for (const xmlNode* tr : trs) {
      std::vector<Cell> row;
      unsigned col = 0;
      for (const xmlNode* c = tr->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || (XmlName(c) != "td" && XmlName(c) != "th") || Skipped(c)) continue;
        const std::string span = XmlAttribute(c, "colspan");
        const unsigned s = std::clamp(span.empty() ? 1 : std::atoi(span.c_str()), 1, 64);
        Cell cell{c, col, static_cast<unsigned>(s), CellLines(c, cols_, XmlName(c) == "th")};
        cell.Width = Widest(cell.Lines);
        row.push_back(std::move(cell));
        col += static_cast<unsigned>(s);
      }
      ncols = std::max(ncols, col);
      rows.push_back(std::move(row));
    }
    if (ncols == 0) return;
    std::vector<unsigned> width(ncols, 0);
    for (const auto& row : rows)
      for (const Cell& c : row)
        if (c.Span == 1) width[c.Col] = std::max(width[c.Col], c.Width);
    auto total = [&] {
      unsigned sum = 0, shown = 0;
      for (unsigned w : width) sum += w, shown += w > 0;
      return sum + (shown > 1 ? (shown - 1) * Gap : 0);
    };
    const unsigned room = Room();
    while (total() > room) {
      auto widest = std::max_element(width.begin(), width.end());
      if (*widest <= NarrowestColumn) break;
      --*widest;
    }
    if (total() > room) return Stacked(rows);
    // Where each column starts; a cell spanning columns reaches to the end of its last one.
    std::vector<unsigned> start(ncols + 1, 0);
    for (unsigned c = 0, at = 0; c < ncols; ++c) {
      start[c] = at;
      if (width[c] > 0) at += width[c] + Gap;
      start[c + 1] = at;
    }
    bool tall = false;
    for (auto& row : rows)
      for (Cell& c : row) {
        const unsigned end = std::min(c.Col + c.Span, ncols);
        // A cell in the last column may take the rest of the row.
        const unsigned w = end == ncols ? room - std::min(room, start[c.Col])
                           : start[end] - start[c.Col] >= Gap ? start[end] - start[c.Col] - Gap : 0;
        if (c.Width > w) c.Lines = CellLines(c.Node, std::max(w, 1u), XmlName(c.Node) == "th");
        tall = tall || c.Lines.size() > 1;
      }
    GapLine();
    bool firstRow = true;
    for (const auto& row : rows) {
      size_t height = 0;
      for (const Cell& c : row) height = std::max(height, c.Lines.size());
      if (height == 0) continue;
      if (tall && !firstRow) GapLine();
      firstRow = false;
      for (size_t k = 0; k < height; ++k) {
        TextLine line;
        for (const Cell& c : row) {
          if (k >= c.Lines.size()) continue;
          const TextLine& part = c.Lines[k];
          const size_t at = Indent() + start[c.Col];
          if (line.Text.size() < at) line.Attr.append(at - line.Text.size(), '\0'), line.Text.resize(at, ' ');
          for (const TextRef& r : part.Refs) line.Refs.push_back({at + r.Col, r.Len, r.Target});
          line.Text += part.Text;
          line.Attr += part.Attr;
        }
        Emit(std::move(line));
      }
    }
    GapLine();
  }

  void Stacked(const std::vector<std::vector<Cell>>& rows) {
    for (const auto& row : rows) {
      for (const Cell& c : row) {
        for (const TextLine& l : CellLines(c.Node, Room(), XmlName(c.Node) == "th")) {
          TextLine line{std::string(Indent(), ' ') + l.Text, std::string(Indent(), '\0') + l.Attr, {}};
          for (const TextRef& r : l.Refs) line.Refs.push_back({Indent() + r.Col, r.Len, r.Target});
          Emit(std::move(line));
        }
      }
      GapLine();
    }
  }

  static std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  }

  static std::string FirstSentence(const std::string& s) {
    const size_t stop = s.find(". ");
    return stop == std::string::npos ? s : s.substr(0, stop + 1);
  }

  unsigned cols_;
  const std::string& dir_;
  const std::string& self_;
  const LinkTarget& target_;
  unsigned tables_;  // tables this one lies in
  std::string text_, attr_;
  std::vector<Span> spans_;
  unsigned indent_ = 0;
  std::string mark_;
  bool pre_ = false, gap_ = false, linking_ = false;
  int bold_ = 0, under_ = 0;
  std::vector<TextLine> lines_;
};

}  // namespace

bool RenderHtml(const std::string& html, const std::string& path, unsigned cols, const LinkTarget& target,
                HtmlText& out) {
  out = {};
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      HTML_PARSE_NOBLANKS | HTML_PARSE_COMPACT;
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(std::min<size_t>(html.size(), INT32_MAX)),
                                  path.c_str(), nullptr, options);
  if (!doc) return false;
  const xmlNode* root = xmlDocGetRootElement(doc);
  const xmlNode* content = FindContent(root);
  if (!content) content = FindTag(root, "body");
  if (!content) content = root;
  const std::string dir = DirName(path);
  Renderer r(cols, dir, path, target, 0);
  if (content) r.Children(content->children);
  out.Lines = r.Finish();
  out.Anchors = std::move(r.Anchors);
  for (auto& a : out.Anchors) a.second = std::min(a.second, out.Lines.size());
  out.Title = r.Title;
  out.Description = r.Description;
  if (out.Title.empty())
    if (const xmlNode* t = FindTag(root, "title")) {
      xmlChar* s = xmlNodeGetContent(t);
      if (s) out.Title = Cp437Text(reinterpret_cast<const char*>(s));
      xmlFree(s);
    }
  xmlFreeDoc(doc);
  return !out.Lines.empty();
}

}  // namespace vel::velc
