// Info manuals as documents: the text cut into nodes at their separators, and each node made a
// document: its header's Next, Prev and Up, menu items and *Note references as references to
// other nodes, index nodes read for the names they give other nodes, and paragraphs too wide for
// the window filled again. Reading the manual's files is info_read.cpp's.
#include <algorithm>
#include <map>

#include "tools/velc/docs.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {

constexpr char IndexMark[] = "\0\b[index\0\b]";  // makeinfo's mark of an index node
constexpr size_t IndexMarkSize = sizeof IndexMark - 1;
constexpr size_t MaxName = 254;
// Info fills its paragraphs at 72 columns: a line this long is one of a paragraph's.
constexpr size_t FilledLine = 50;

std::string Collapsed(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Node {
  std::string Name, Next, Prev, Up;
  std::string Body;  // UTF-8, the header line taken off
  bool Index = false;
};

// The text after a menu item's or a reference's label: "NODE." "NODE," "NODE\t" or, for the
// "LABEL::" form, the label itself. `at` is just past the label's colon; `end` gets the end of
// what was read. The node is empty when none can be read.
std::string NodeAfter(const std::string& t, size_t labelFrom, size_t colon, size_t& end) {
  if (colon + 1 < t.size() && t[colon + 1] == ':') {
    end = colon + 2;
    return Collapsed(t.substr(labelFrom, colon - labelFrom));
  }
  size_t a = colon + 1;
  while (a < t.size() && (t[a] == ' ' || t[a] == '\n' || t[a] == '\t')) ++a;
  size_t b = a;
  if (b < t.size() && t[b] == '(') b = t.find(')', b) == std::string::npos ? b : t.find(')', b) + 1;
  while (b < t.size() && t[b] != '.' && t[b] != ',' && t[b] != '\t' && t[b] != '\n') ++b;
  // A node name may wrap onto the next line, but a period ends it.
  if (b < t.size() && t[b] == '\n') {
    size_t c = b + 1;
    while (c < t.size() && t[c] != '.' && t[c] != ',' && t[c] != '\t' && t[c] != '\n') ++c;
    if (c < t.size() && t[c] != '\n') b = c;
  }
  end = b < t.size() ? b + 1 : b;
  return Collapsed(t.substr(a, b - a));
}

struct Found {
  size_t From, To;  // in the body
  std::string Node;
};

// Menu items ("* NAME::", "* LABEL: NODE.") at the start of lines and "*Note" references
// anywhere, with the part of the body each covers.
std::vector<Found> References(const std::string& t) {
  std::vector<Found> out;
  for (size_t i = 0; i < t.size(); ++i) {
    const bool line = i == 0 || t[i - 1] == '\n';
    size_t labelFrom;
    if (line && t.compare(i, 2, "* ") == 0 && t.compare(i, 7, "* Menu:") != 0) {
      labelFrom = i + 2;
    } else if (t.compare(i, 5, "*Note") == 0 || t.compare(i, 5, "*note") == 0) {
      labelFrom = i + 5;
      while (labelFrom < t.size() && (t[labelFrom] == ' ' || t[labelFrom] == '\n')) ++labelFrom;
    } else {
      continue;
    }
    // The label ends at its colon; one that does not end within two lines is no reference.
    size_t colon = labelFrom, lines = 0;
    while (colon < t.size() && t[colon] != ':' && lines < 2) lines += t[colon++] == '\n';
    if (colon >= t.size() || t[colon] != ':') continue;
    size_t end = colon;
    const std::string node = NodeAfter(t, labelFrom, colon, end);
    if (node.empty() || node.size() > MaxName) continue;
    out.push_back({i, end, node});
    i = end - 1;
  }
  return out;
}

// "* ENTRY: NODE.   (line 12)" in an index node: the entry names the node.
void IndexEntries(const std::string& t, std::vector<std::pair<std::string, std::string>>& out) {
  size_t from = 0;
  while (from < t.size()) {
    size_t end = t.find('\n', from);
    if (end == std::string::npos) end = t.size();
    const std::string line = t.substr(from, end - from);
    from = end + 1;
    if (line.compare(0, 2, "* ") != 0 || line.compare(0, 7, "* Menu:") == 0) continue;
    size_t tail = line.rfind("(line");
    if (tail == std::string::npos) tail = line.size();
    size_t dot = line.find_last_of(".", tail);
    if (dot == std::string::npos || dot < 3) continue;
    // The entry ends at the last ": " before the node's name.
    size_t colon = line.rfind(": ", dot);
    if (colon == std::string::npos || colon < 2) continue;
    std::string entry = Collapsed(line.substr(2, colon - 2));
    const std::string node = Collapsed(line.substr(colon + 2, dot - colon - 2));
    // "ls <1>" is the second entry of the same name.
    const size_t angle = entry.rfind(" <");
    if (angle != std::string::npos && entry.back() == '>') entry.resize(angle);
    if (!entry.empty() && !node.empty()) out.emplace_back(entry, node);
  }
}

// An index's entries without their "(line N)" and the blanks that lined up the nodes' names:
// "* ls:  ls invocation." fits the window where the columns of 79 would not.
std::string CompactIndex(const std::string& body) {
  std::string out;
  size_t from = 0;
  while (from < body.size()) {
    size_t end = body.find('\n', from);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(from, end - from);
    from = end + 1;
    if (line.compare(0, 2, "* ") == 0 && line.compare(0, 7, "* Menu:") != 0) {
      const size_t tail = line.rfind("(line");
      if (tail != std::string::npos) line.resize(tail);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      const size_t colon = line.rfind(": ");
      if (colon != std::string::npos) {
        const size_t node = line.find_first_not_of(' ', colon + 1);
        if (node != std::string::npos) line = line.substr(0, colon + 1) + "  " + line.substr(node);
      }
    }
    out += line;
    if (end < body.size()) out += '\n';
  }
  return out;
}

std::vector<Node> Nodes(const std::string& text) {
  std::vector<Node> nodes;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(InfoSeparator, at);
    if (end == std::string::npos) end = text.size();
    std::string chunk = text.substr(at, end - at);
    at = end + 1;
    if (!chunk.empty() && chunk[0] == '\n') chunk.erase(0, 1);
    if (chunk.compare(0, 5, "File:") != 0 && chunk.find("Node:") == std::string::npos) continue;
    const size_t eol = chunk.find('\n');
    const std::string header = chunk.substr(0, eol);
    Node n;
    n.Name = InfoHeaderField(header, "Node");
    if (n.Name.empty() || n.Name.size() > MaxName) continue;
    n.Next = InfoHeaderField(header, "Next");
    n.Prev = InfoHeaderField(header, "Prev");
    n.Up = InfoHeaderField(header, "Up");
    n.Body = eol == std::string::npos ? "" : chunk.substr(eol + 1);
    const std::string mark(IndexMark, IndexMarkSize);
    for (size_t m; (m = n.Body.find(mark)) != std::string::npos;) {
      n.Index = true;
      n.Body.erase(m, mark.size());
    }
    if (n.Index) n.Body = CompactIndex(n.Body);
    // Other marks ("\0\b[image ...\0\b]") are taken out whole.
    for (size_t m; (m = n.Body.find(std::string("\0\b[", 3))) != std::string::npos;) {
      const size_t close = n.Body.find(std::string("\0\b]", 3), m);
      n.Body.erase(m, close == std::string::npos ? std::string::npos : close + 3 - m);
    }
    nodes.push_back(std::move(n));
  }
  return nodes;
}

size_t Indent(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? s.size() : a;
}

bool Underline(const std::string& s, size_t above) {
  if (s.size() < 3 || above == 0 || s.size() + 2 < above || s.size() > above + 2) return false;
  const char c = s[0];
  return (c == '*' || c == '=' || c == '-' || c == '.') && s.find_first_not_of(c) == std::string::npos;
}

bool Bullet(const std::string& s, size_t indent) {
  return s.compare(indent, 2, "* ") == 0 || s.compare(indent, 2, "- ") == 0 ||
         s.compare(indent, 4, "\xE2\x80\xA2 ") == 0;
}

// The body's lines in code page 437, each with the references that lie on it, the titles bold
// and their underlines dropped. A paragraph (lines of one indent) with a line too wide for
// `cols` is filled again at that indent.
std::vector<TextLine> BodyLines(const std::string& body, const std::vector<Found>& refs, const std::string& manual,
                               unsigned cols) {
  struct Raw {
    size_t From, To;  // in the body
    std::string Text;
  };
  std::vector<Raw> raw;
  for (size_t at = 0; at <= body.size();) {
    size_t end = body.find('\n', at);
    if (end == std::string::npos) end = body.size();
    raw.push_back({at, end, body.substr(at, end - at)});
    at = end + 1;
  }
  while (!raw.empty() && raw.back().Text.find_first_not_of(" \t\r") == std::string::npos) raw.pop_back();

  // One line in code page 437, the references on it at their columns there.
  auto convert = [&](const Raw& r, char attr) {
    TextLine l;
    std::vector<size_t> col(r.Text.size() + 1, 0);  // body offset within the line to column
    for (size_t i = 0; i < r.Text.size();) {
      size_t step = 1;
      const auto c = static_cast<unsigned char>(r.Text[i]);
      if (c >= 0xC0) step = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      step = std::min(step, r.Text.size() - i);
      for (size_t k = 0; k < step; ++k) col[i + k] = l.Text.size();
      std::string piece = r.Text[i] == '\t' ? std::string(8 - l.Text.size() % 8, ' ') : Cp437Text(r.Text.substr(i, step));
      if (r.Text[i] == '\r') piece.clear();
      l.Text += piece;
      i += step;
    }
    col[r.Text.size()] = l.Text.size();
    l.Attr.assign(l.Text.size(), attr);
    for (const Found& f : refs) {
      const size_t a = std::max(f.From, r.From), b = std::min(f.To, r.To);
      if (a >= b) continue;
      const size_t c0 = col[a - r.From], c1 = col[b - r.From];
      const std::string node = Cp437Text(f.Node);
      if (c0 < c1) l.Refs.push_back({c0, c1 - c0, node[0] == '(' ? node : InfoTopicName(manual, node)});
    }
    TrimLine(l);
    return l;
  };

  std::vector<TextLine> lines;
  for (size_t i = 0; i < raw.size();) {
    const std::string& t = raw[i].Text;
    if (t.find_first_not_of(" \t\r") == std::string::npos) {
      if (!lines.empty() && !lines.back().Text.empty()) lines.push_back({});
      ++i;
      continue;
    }
    if (i + 1 < raw.size() && Underline(raw[i + 1].Text, t.size())) {
      lines.push_back(convert(raw[i], 1));
      i += 2;
      continue;
    }
    // The paragraph: this line and those after it at the text's indent (below a bullet, its
    // text's; below a filled first line, the second line's, which Info indents less for a
    // paragraph and more for an item of a table), as long as the line above is filled: a short
    // line ends a row of a table or an example.
    const size_t indent = Indent(t);
    size_t hang = Bullet(t, indent) ? indent + 2 : indent;
    if (hang == indent && t.size() >= FilledLine && i + 1 < raw.size() &&
        raw[i + 1].Text.find_first_not_of(" \t\r") != std::string::npos)
      hang = Indent(raw[i + 1].Text);
    size_t j = i + 1;
    while (j < raw.size()) {
      const std::string& u = raw[j].Text;
      if (u.find_first_not_of(" \t\r") == std::string::npos || Indent(u) != hang || Bullet(u, hang) ||
          raw[j - 1].Text.size() < FilledLine)
        break;
      ++j;
    }
    std::vector<TextLine> para;
    bool wide = false;
    for (size_t k = i; k < j; ++k) {
      para.push_back(convert(raw[k], 0));
      wide = wide || para.back().Text.size() > cols;
    }
    if (!wide) {
      for (TextLine& l : para) lines.push_back(std::move(l));
    } else {
      TextLine run;
      for (TextLine& l : para) {
        const size_t skip = std::min(run.Text.empty() ? indent : hang, l.Text.size());
        if (!run.Text.empty()) run.Text += ' ', run.Attr += '\0';
        for (const TextRef& r : l.Refs)
          if (r.Col >= skip) run.Refs.push_back({run.Text.size() + r.Col - skip, r.Len, r.Target});
        run.Text += l.Text.substr(skip);
        run.Attr += l.Attr.substr(skip);
      }
      // References cut by a line end are one reference again.
      std::vector<TextRef> joined;
      for (const TextRef& r : run.Refs) {
        if (!joined.empty() && joined.back().Target == r.Target && joined.back().Col + joined.back().Len + 1 == r.Col)
          joined.back().Len += 1 + r.Len;
        else
          joined.push_back(r);
      }
      run.Refs = std::move(joined);
      FillLines(run, std::string(std::min<size_t>(indent, cols / 2), ' '),
                std::string(std::min<size_t>(hang, cols / 2), ' '), cols, lines);
    }
    i = j;
  }
  while (!lines.empty() && lines.back().Text.empty()) lines.pop_back();
  return lines;
}

// "Next: Sorting  Prev: Intro  Up: Top", each a reference.
TextLine Links(const Node& n, const std::string& manual) {
  TextLine l;
  for (const auto& [label, node] : {std::pair<const char*, const std::string*>{"Next: ", &n.Next},
                                    {"Prev: ", &n.Prev},
                                    {"Up: ", &n.Up}}) {
    if (node->empty()) continue;
    if (!l.Text.empty()) l.Text += "   ";
    l.Text += label;
    const std::string shown = Cp437Text(*node);
    const std::string target = (*node)[0] == '(' ? shown : InfoTopicName(manual, shown);
    l.Refs.push_back({l.Text.size(), shown.size(), target});
    l.Text += shown;
  }
  l.Attr.assign(l.Text.size(), '\0');
  return l;
}

}  // namespace

// The value of "Node: VALUE," in a node's header line.
std::string InfoHeaderField(const std::string& header, const char* field) {
  const std::string key = std::string(field) + ":";
  size_t at = 0;
  while ((at = header.find(key, at)) != std::string::npos) {
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ',' || header[at - 1] == '\t') break;
    ++at;
  }
  if (at == std::string::npos) return "";
  at += key.size();
  while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
  const size_t end = header.find_first_of(",\t", at);
  return Collapsed(header.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

std::string InfoTopicName(const std::string& manual, const std::string& node) { return "(" + manual + ")" + node; }

std::vector<TextDoc> InfoDocs(const std::string& manual, const std::string& path, const std::string& text,
                          unsigned cols) {
  const std::string m = Cp437Text(manual);
  std::vector<Node> nodes = Nodes(text);
  std::map<std::string, size_t> byName;
  for (size_t i = 0; i < nodes.size(); ++i) byName.emplace(nodes[i].Name, i);

  std::vector<TextDoc> docs(nodes.size());
  std::vector<bool> kept(nodes.size(), false);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    if (i != byName[n.Name]) continue;  // a node of the same name came first
    TextDoc& d = docs[i];
    d.Path = path;
    d.Origin = m;
    const std::string name = Cp437Text(n.Name);
    d.Names.push_back(InfoTopicName(m, name));
    d.Id = d.Names[0];
    if (n.Name == "Top") d.Names.push_back("(" + m + ")");
    TextLine links = Links(n, m);
    if (!links.Text.empty()) d.Lines.push_back(std::move(links)), d.Lines.push_back({});
    for (TextLine& l : BodyLines(n.Body, References(n.Body), m, cols)) d.Lines.push_back(std::move(l));
    // Titles and links too wide for the window go on below.
    std::vector<TextLine> fitted;
    for (TextLine& l : d.Lines) {
      if (l.Text.size() <= cols) fitted.push_back(std::move(l));
      else FillLines(l, std::string(Indent(l.Text), ' '), std::string(Indent(l.Text), ' '), cols, fitted);
    }
    d.Lines = std::move(fitted);
    d.Description = name;
    kept[i] = true;
  }
  // Index entries name the nodes they point at, in the order of the index.
  for (const Node& n : nodes) {
    if (!n.Index) continue;
    std::vector<std::pair<std::string, std::string>> entries;
    IndexEntries(n.Body, entries);
    for (const auto& [entry, node] : entries) {
      const auto it = byName.find(node);
      if (it == byName.end()) continue;
      std::vector<std::string>& names = docs[it->second].Names;
      const std::string e = Cp437Text(entry);
      if (e.size() <= MaxName && std::find(names.begin(), names.end(), e) == names.end()) names.push_back(e);
    }
  }
  std::vector<TextDoc> out;
  for (size_t i = 0; i < docs.size(); ++i)
    if (kept[i]) out.push_back(std::move(docs[i]));
  return out;
}

}  // namespace vel::velc
