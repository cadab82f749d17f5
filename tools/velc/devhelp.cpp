// Devhelp books: the XML index of a book (its chapters and its keywords, each linking to a page
// beside it) read with libxml2, and the pages it leads to rendered into documents on several
// threads, every link between them resolved to the name of the topic that shows its page.
#include <dirent.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tools/velc/docs.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {







bool BookFile(const std::string& name) { return EndsWith(name, ".devhelp2") || EndsWith(name, ".devhelp"); }

// A link of the index as the page's absolute path: relative to the book's base, without its
// #fragment.
std::string FragmentOf(const std::string& link) {
  const size_t hash = link.find('#');
  return hash == std::string::npos ? "" : link.substr(hash + 1);
}

std::string PageOf(const std::string& base, const std::string& link) {
  std::string page = link.substr(0, link.find('#'));
  if (page.empty()) return "";
  if (page[0] != '/') page = base + "/" + page;
  std::string out;  // "./" and "a/../" taken out, as the renderer resolves links
  std::vector<std::string> parts;
  std::stringstream in(page);
  for (std::string part; std::getline(in, part, '/');) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  for (const std::string& p : parts) out += "/" + p;
  return out;
}

void ReadChapters(const xmlNode* n, const std::string& base, Book& book, int depth) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (XmlName(n) == "sub") {
      const std::string page = PageOf(base, XmlAttribute(n, "link"));
      const std::string name = Cp437Text(XmlAttribute(n, "name"));
      if (!page.empty() && !name.empty()) book.Chapters.push_back({name, page});
    }
    if (depth < 64) ReadChapters(n->children, base, book, depth + 1);
  }
}

bool ReadAll(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

}  // namespace

bool ReadBook(const std::string& path, Book& book, std::string& why) {
  book = {};
  book.Path = path;
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    why = "it is not XML";
    return false;
  }
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (!root || XmlName(root) != "book") {
    xmlFreeDoc(doc);
    why = "it is no Devhelp book (no <book> element)";
    return false;
  }
  book.Name = XmlAttribute(root, "name");
  if (book.Name.empty()) {
    book.Name = BaseName(path);
    book.Name.resize(book.Name.rfind('.'));
  }
  book.Name = Cp437Text(book.Name);
  book.Title = Cp437Text(XmlAttribute(root, "title"));
  std::string base = XmlAttribute(root, "base");
  if (base.empty()) base = DirName(path);
  book.Start = PageOf(base, XmlAttribute(root, "link"));
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (XmlName(n) == "chapters") ReadChapters(n->children, base, book, 0);
    if (XmlName(n) != "functions") continue;
    for (const xmlNode* k = n->children; k; k = k->next) {
      if (k->type != XML_ELEMENT_NODE || (XmlName(k) != "keyword" && XmlName(k) != "function")) continue;
      const std::string link = XmlAttribute(k, "link");
      BookKeyword kw{Cp437Text(XmlAttribute(k, "name")), XmlAttribute(k, "type"), PageOf(base, link), FragmentOf(link)};
      // gtk-doc writes a function's keyword as "g_strdup ()": the name is the identifier.
      if (kw.Name.size() > 3 && EndsWith(kw.Name, " ()")) kw.Name.resize(kw.Name.size() - 3);
      if (!kw.Name.empty() && kw.Name.size() <= 254 && !kw.Page.empty()) book.Keywords.push_back(std::move(kw));
    }
  }
  xmlFreeDoc(doc);
  return true;
}

std::vector<std::string> FindBooks(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& e : DirEntries(dir))
    if (BookFile(e)) found.push_back(dir + "/" + e);
  if (!found.empty()) return found;
  for (const char* sub : {"/books", "/devhelp/books"}) {
    const std::string books = dir + sub;
    if (!IsDirectory(books)) continue;
    for (const std::string& e : DirEntries(books))
      for (const std::string& f : DirEntries(books + "/" + e))
        if (BookFile(f)) found.push_back(books + "/" + e + "/" + f);
  }
  if (found.empty())  // a folder of books: DIR/NAME/NAME.devhelp2
    for (const std::string& e : DirEntries(dir))
      if (IsDirectory(dir + "/" + e))
        for (const std::string& f : DirEntries(dir + "/" + e))
          if (BookFile(f)) found.push_back(dir + "/" + e + "/" + f);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<TextDoc> BookDocs(const std::vector<Book>& books, unsigned cols, unsigned threads,
                              std::vector<std::string>& warnings) {
  // The pages in the order their first keyword comes, each with its names and the anchors its
  // keywords lead to; then the pages only chapters lead to.
  struct Section {
    std::string Fragment;
    std::vector<std::string> Names;
  };
  struct Page {
    std::string Path, Origin;
    std::vector<std::string> Names;  // of the whole page
    std::vector<Section> Sections;   // in the order of their first keyword
  };
  std::vector<Page> pages;
  std::map<std::string, size_t> byPath;
  std::set<std::string> taken;     // names given already
  std::set<std::string> sections;  // "PATH#ANCHOR" that a keyword leads to
  auto add = [&](const std::string& path, const std::string& fragment, const std::string& name,
                 const std::string& origin) {
    auto [it, fresh] = byPath.emplace(path, pages.size());
    if (fresh) pages.push_back({path, origin, {}, {}});
    Page& p = pages[it->second];
    std::vector<std::string>* names = &p.Names;
    if (!fragment.empty()) {
      auto s = std::find_if(p.Sections.begin(), p.Sections.end(), [&](const Section& x) { return x.Fragment == fragment; });
      if (s == p.Sections.end()) s = p.Sections.insert(p.Sections.end(), Section{fragment, {}});
      names = &s->Names;
      sections.insert(path + "#" + fragment);
    }
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
    taken.insert(name);
  };
  for (const Book& b : books)
    for (const BookKeyword& k : b.Keywords) add(k.Page, k.Fragment, k.Name, b.Name);
  for (const Book& b : books)
    for (const BookChapter& c : b.Chapters)
      if (!byPath.count(c.Page) && !taken.count(c.Name)) add(c.Page, "", c.Name, b.Name);

  // A link to an anchor that a keyword leads to names that part; other links name the page.
  // Links to pages of no keyword or chapter stay plain text.
  const LinkTarget target = [&](const std::string& path, const std::string& fragment) -> std::string {
    if (!fragment.empty() && sections.count(path + "#" + fragment)) return path + "#" + fragment;
    const auto it = byPath.find(path);
    if (it == byPath.end()) return "";
    // A page whose keywords all lead to its anchors is reached at the first of them.
    const Page& p = pages[it->second];
    return p.Names.empty() && !p.Sections.empty() ? path + "#" + p.Sections[0].Fragment : path;
  };

  xmlInitParser();  // once, before the threads parse
  std::vector<std::vector<TextDoc>> docs(pages.size());
  std::vector<std::string> why(pages.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::string html;
    for (size_t i; (i = next.fetch_add(1)) < pages.size();) {
      const Page& p = pages[i];
      HtmlText text;
      if (!ReadAll(p.Path, html)) {
        why[i] = "cannot be read";
        continue;
      }
      if (!RenderHtml(html, p.Path, cols, target, text)) {
        why[i] = "holds no text";
        continue;
      }
      // Each keyword's anchor starts its part, which ends where the next one's starts.
      std::map<std::string, size_t> at;
      for (const auto& [name, line] : text.Anchors) at.emplace(name, line);
      std::vector<std::pair<size_t, const Section*>> starts;
      std::vector<std::string> whole = p.Names;
      for (const Section& s : p.Sections) {
        const auto it = at.find(s.Fragment);
        if (it != at.end()) starts.emplace_back(it->second, &s);
        else whole.insert(whole.end(), s.Names.begin(), s.Names.end());  // the page lacks it
      }
      std::stable_sort(starts.begin(), starts.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      const std::string description = text.Description.empty() ? text.Title : text.Description;
      auto make = [&](std::vector<std::string> names, const std::string& id, size_t from, size_t to) {
        while (from < to && text.Lines[from].Text.empty()) ++from;
        while (to > from && text.Lines[to - 1].Text.empty()) --to;
        if (names.empty() || from == to) return;
        TextDoc d;
        d.Path = p.Path;
        d.Id = id;
        d.Names = std::move(names);
        d.Origin = p.Origin;
        d.Description = description;
        d.Lines.assign(text.Lines.begin() + static_cast<long>(from), text.Lines.begin() + static_cast<long>(to));
        docs[i].push_back(std::move(d));
      };
      make(whole, p.Path, 0, text.Lines.size());
      std::vector<std::string> names;  // of anchors on one line, which share a part
      for (size_t k = 0; k < starts.size(); ++k) {
        names.insert(names.end(), starts[k].second->Names.begin(), starts[k].second->Names.end());
        if (k + 1 < starts.size() && starts[k + 1].first == starts[k].first) continue;
        const size_t to = k + 1 < starts.size() ? starts[k + 1].first : text.Lines.size();
        make(std::move(names), p.Path + "#" + starts[k].second->Fragment, starts[k].first, to);
        names.clear();
      }
    }
  };
  threads = std::clamp(threads, 1u, 64u);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  std::vector<TextDoc> out;
  out.reserve(docs.size());
  for (size_t i = 0; i < docs.size(); ++i) {
    if (!why[i].empty()) {
      const Page& p = pages[i];
      const std::string& name = p.Names.empty() ? p.Sections[0].Names[0] : p.Names[0];
      warnings.push_back(p.Path + ": " + why[i] + " (" + name + ")");
      continue;
    }
    for (TextDoc& d : docs[i]) out.push_back(std::move(d));
  }
  return out;
}

}  // namespace vel::velc
