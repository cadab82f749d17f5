// From rendered man pages to the topics of one help file: which page a name finds, how a long
// page is split into continued topics, which NameSize keeps the most whole pages and names
// within the format's limits, and the topic texts with their highlights and cross-references.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "tools/velc/man.h"
#include "viewer/viewer.h"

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
// The line that leads on, at most: a cross-reference's five code bytes, "continued: ", a name
// (shorter than a name entry) and the line end.
constexpr size_t ContinuedBytes = 5 + 11 + MaxNameSize + 1;

std::string Key(const std::string& name) {
  std::string k = name;
  for (char& c : k) c = static_cast<char>(UpperCaseChar(static_cast<uint8_t>(c)));
  return k;
}

// "foo(3)" names a page of section 3, also one of section "3type"; "foo(3type)" only that one.
bool SectionMatches(const std::string& page, const std::string& wanted) {
  return page.compare(0, wanted.size(), wanted) == 0;
}

struct Ref {
  size_t Col, Len;
  size_t Page;       // the page it leads to
  std::string Name;  // the name as written, which may have a topic of its own
};

struct Part {
  size_t From, To;  // lines
};

struct PagePlan {
  std::vector<std::string> Names;      // names this page owns; the first is its own
  std::vector<std::vector<Ref>> Refs;  // per line
  std::vector<Part> Parts;
  bool Kept = false;
  std::vector<bool> NameKept;
  std::string CutName;              // the topic's name when none of its names fits NameSize
  std::vector<uint16_t> PartTopic;  // part 0: the topic of its first kept name
  std::vector<std::string> PartName;
};

bool Blank(const ManLine& l) { return l.Text.find_first_not_of(' ') == std::string::npos; }

// A name cut to `fits` characters: its first `head`, "...", and its end, so that pages of one
// family keep names apart ("pthread_m...etpshared"); only its start when that leaves too little.
std::string CutAt(const std::string& name, size_t fits, size_t head) {
  if (name.size() <= fits) return name;
  if (fits <= 5) return name.substr(0, fits);
  return name.substr(0, head) + "..." + name.substr(name.size() - (fits - 3 - head));
}

// The places to cut a name for `fits` characters: the middle first, then ever further from it.
std::vector<size_t> Heads(size_t fits) {
  if (fits <= 5) return {fits};
  const size_t middle = (fits - 3) / 2, last = fits - 4;
  std::vector<size_t> heads{middle};
  for (size_t d = 1; heads.size() < last; ++d) {
    if (middle + d <= last) heads.push_back(middle + d);
    if (d < middle) heads.push_back(middle - d);
  }
  return heads;
}

// `name` numbered, "pthrea...par~2" then "~3" and so on, cut to leave room for the number and
// `suffix`: the first whose key no name in `used` has; empty when none fits in `fits` characters.
std::string Numbered(const std::string& name, size_t fits, const std::string& suffix,
                     const std::set<std::string>& used) {
  for (unsigned k = 2; k < 100000; ++k) {
    const std::string tag = "~" + std::to_string(k) + suffix;
    if (tag.size() > fits) break;
    const size_t left = fits - tag.size();
    const std::string n = CutAt(name, left, Heads(left)[0]) + tag;
    if (!used.count(Key(n))) return n;
  }
  return "";
}

class Planner {
 public:
  Planner(const std::vector<ManPage>& pages, uint8_t width, std::vector<Diag>& diags)
      : pages_(pages), width_(width), diags_(diags), plans_(pages.size()) {}
  bool Run(writer::HelpSource& out, ManSummary* summary);

 private:
  struct Choice {
    unsigned NameSize = 0;
    size_t Pages = 0, Names = 0;
    size_t WholeParts = 0;  // continued parts named "NAME, N" with the name whole
  };
  void Claim();
  void FindRefs();
  void Split(size_t p);
  Choice Try(unsigned s, bool apply);
  void Distinguish(size_t fits);
  std::string PartName(size_t p, size_t k, unsigned s, std::set<std::string>& used) const;
  std::string Text(size_t p, size_t k) const;
  void Warn(size_t p, const std::string& text) {
    diags_.push_back(Diag{false, pages_[p].Path, 0, 0, 0, text});
  }

  const std::vector<ManPage>& pages_;
  uint8_t width_;
  std::vector<Diag>& diags_;
  std::vector<PagePlan> plans_;
  std::map<std::string, std::pair<size_t, size_t>> owner_;  // name key: page, index in its Names
  std::map<std::string, uint16_t> topicOf_;                 // name key: its topic, when kept
};

// A name finds one page: a file's own name first (memcpy finds memcpy.3, not the page that lists
// it among others), earlier pages before later ones. A page whose own name an earlier page took
// is named with its section, "readdir(3)", so that it keeps a topic of its own.
void Planner::Claim() {
  auto take = [&](size_t p, const std::string& name) {
    if (name.empty() || name.size() > 254) return false;
    auto [it, fresh] = owner_.emplace(Key(name), std::make_pair(p, plans_[p].Names.size()));
    if (fresh) plans_[p].Names.push_back(name);
    return fresh;
  };
  for (size_t p = 0; p < pages_.size(); ++p) {
    for (size_t f = 0; f < pages_[p].Files.size(); ++f) {
      const std::string& name = pages_[p].Files[f];
      if (!take(p, name) && f == 0) take(p, name + "(" + pages_[p].Section + ")");
    }
  }
  for (size_t p = 0; p < pages_.size(); ++p)
    for (const std::string& name : pages_[p].Names) take(p, name);
}

// "strncpy(3)" leads to the page that owns the name, when its section is the one named; a page
// named with its section is found by that name.
void Planner::FindRefs() {
  for (size_t p = 0; p < pages_.size(); ++p) {
    PagePlan& plan = plans_[p];
    plan.Refs.resize(pages_[p].Lines.size());
    for (size_t l = 0; l < pages_[p].Lines.size(); ++l) {
      for (const PageRef& r : FindPageRefs(pages_[p].Lines[l].Text)) {
        auto it = owner_.find(Key(r.Name + "(" + r.Section + ")"));
        if (it == owner_.end()) {
          it = owner_.find(Key(r.Name));
          if (it != owner_.end() && !SectionMatches(pages_[it->second.first].Section, r.Section))
            it = owner_.end();
        }
        if (it == owner_.end() || it->second.first == p) continue;
        const auto [page, index] = it->second;
        plan.Refs[l].push_back({r.Col, r.Len, page, plans_[page].Names[index]});
      }
    }
  }
}

// Parts of at most LinesPerTopic lines, RefsPerTopic cross-references and TextPerTopic bytes of
// text, a continued part's last line being its cross-reference to the next part; a continued
// part starts at a line with text.
void Planner::Split(size_t p) {
  const std::vector<ManLine>& lines = pages_[p].Lines;
  PagePlan& plan = plans_[p];
  const size_t n = lines.size();
  // What a line takes in the text, at most: its characters and line end, a switch at each change
  // of highlight and two around it, each cross-reference's five bytes.
  auto bytes = [&](size_t l) {
    size_t b = lines[l].Text.size() + 1 + 5 * plan.Refs[l].size();
    for (size_t i = 0; i < lines[l].Attr.size(); ++i)
      b += (i == 0 ? lines[l].Attr[i] != 0 : lines[l].Attr[i] != lines[l].Attr[i - 1]) ? 2 : 0;
    return b + 1;
  };
  if (n == 0) plan.Parts.push_back({0, 0});
  size_t at = 0;
  while (at < n) {
    size_t refs = 0, text = 0, end = at;
    for (; end < n; ++end) {
      refs += plan.Refs[end].size();
      text += bytes(end);
      if (end - at + 1 > LinesPerTopic || refs > RefsPerTopic || text > TextPerTopic) break;
    }
    if (end == n) {
      plan.Parts.push_back({at, n});
      return;
    }
    // Room for the line that leads on: one line, one cross-reference, its text.
    refs = text = 0;
    end = at;
    while (end < n && end - at + 1 < LinesPerTopic && refs + plan.Refs[end].size() + 1 <= RefsPerTopic &&
           text + bytes(end) + ContinuedBytes <= TextPerTopic) {
      refs += plan.Refs[end].size();
      text += bytes(end++);
    }
    if (end == at) {  // one line with more references than a topic records: the rest stay text
      plan.Refs[at].resize(RefsPerTopic - 1);
      continue;
    }
    plan.Parts.push_back({at, end});
    at = end;
    while (at < n && Blank(lines[at])) ++at;
  }
}

std::string Planner::PartName(size_t p, size_t k, unsigned s, std::set<std::string>& used) const {
  const size_t room = s - 1u;
  std::string base = plans_[p].CutName.empty() ? plans_[p].Names[0] : plans_[p].CutName;
  for (size_t i = 0; i < plans_[p].Names.size(); ++i)
    if (plans_[p].NameKept[i]) {
      base = plans_[p].Names[i];
      break;
    }
  const std::string suffix = ", " + std::to_string(k + 1);
  std::string name = base.size() + suffix.size() <= room ? base + suffix
                     : suffix.size() < room              ? base.substr(0, room - suffix.size()) + suffix
                                                         : suffix.substr(0, room);
  // Bases cut to the same start ("pthread_attr_, 2" of two pages) are cut in the middle instead,
  // or numbered.
  const size_t left = room > suffix.size() ? room - suffix.size() : 0;
  for (size_t head : Heads(left)) {
    if (left == 0 || !used.count(Key(name))) break;
    name = CutAt(base, left, head) + suffix;
  }
  if (used.count(Key(name)))
    if (std::string n = Numbered(base, room, suffix, used); !n.empty()) name = std::move(n);
  used.insert(Key(name));
  return name;
}

// The pages and names kept at NameSize s: every page, as long as the name table has room for its
// topics (pages of many parts, then later pages go first when it has not), under its first name
// that fits or else its own name cut short; then as many of its other names as the table still
// has room for, in page order. A name longer than NameSize - 1 is left out, never its page. The
// NameSize chosen keeps the most names, of those the most pages, and of those the most continued
// parts under their page's whole name ("strtol, 2", not "strt, 2"), so that a continuation is cut
// only where a larger NameSize would cost names or pages.
Planner::Choice Planner::Try(unsigned s, bool apply) {
  const size_t room = std::min<size_t>(MaxTopics, MaxTableBytes / s);
  std::vector<size_t> keep;
  size_t needed = 0;
  for (size_t p = 0; p < pages_.size(); ++p) {
    if (plans_[p].Names.empty()) continue;
    keep.push_back(p);
    needed += plans_[p].Parts.size();
  }
  std::vector<size_t> byCost(keep.rbegin(), keep.rend());  // among equals, later pages go first
  std::stable_sort(byCost.begin(), byCost.end(),
                   [&](size_t a, size_t b) { return plans_[a].Parts.size() > plans_[b].Parts.size(); });
  std::vector<bool> dropped(pages_.size(), false);
  for (size_t i = 0; needed > room && i < byCost.size(); ++i) {
    dropped[byCost[i]] = true;
    needed -= plans_[byCost[i]].Parts.size();
  }
  Choice c;
  c.NameSize = s;
  size_t free = room - needed;
  for (size_t p : keep) {
    if (dropped[p]) continue;
    ++c.Pages;
    PagePlan& plan = plans_[p];
    bool first = true;
    if (apply) plan.NameKept.assign(plan.Names.size(), false);
    for (size_t i = 0; i < plan.Names.size(); ++i) {
      if (plan.Names[i].size() >= s || (!first && free == 0)) continue;
      if (first)
        for (size_t k = 1; k < plan.Parts.size(); ++k)
          c.WholeParts += plan.Names[i].size() + 2 + std::to_string(k + 1).size() < s ? 1 : 0;
      if (!first) --free;
      first = false;
      ++c.Names;
      if (apply) plan.NameKept[i] = true;
    }
    if (apply) {
      plan.Kept = true;
      plan.CutName = first ? CutAt(plan.Names[0], s - 1u, Heads(s - 1u)[0]) : std::string();
    }
  }
  if (!apply) return c;
  Distinguish(s - 1u);
  const std::string size = "NameSize " + std::to_string(s);
  const std::string full = "the name table has room for " + std::to_string(room) + " topics at " + size;
  for (size_t p = 0; p < pages_.size(); ++p) {
    const PagePlan& plan = plans_[p];
    if (!plan.Kept) {
      if (plan.Names.empty())
        Warn(p, "left out the page: each of its names finds a page found before it");
      else
        Warn(p, "left out the page (" + std::to_string(plan.Parts.size()) + " topics): " + full);
      continue;
    }
    for (size_t i = 0; i < plan.Names.size(); ++i) {
      const std::string& n = plan.Names[i];
      if (plan.NameKept[i]) continue;
      std::string why = n.size() >= s ? "it has " + std::to_string(n.size()) + " characters, and " + size +
                                            " holds " + std::to_string(s - 1)
                                      : full;
      if (i == 0 && !plan.CutName.empty()) why += "; the page's topic is named \"" + plan.CutName + "\"";
      Warn(p, "left out the name \"" + n + "\": " + why);
    }
  }
  return c;
}

// Names cut alike would give different pages one topic name: the pages of such a group are all
// cut at the place nearest the middle where their names differ (and differ from every name kept),
// "pthread_a...aram" and "pthread_s...aram"; failing that, the later ones get a number.
void Planner::Distinguish(size_t fits) {
  std::set<std::string> used;
  for (const PagePlan& plan : plans_)
    for (size_t i = 0; plan.Kept && i < plan.Names.size(); ++i)
      if (plan.NameKept[i]) used.insert(Key(plan.Names[i]));
  std::map<std::string, size_t> groupOf;
  std::vector<std::vector<size_t>> groups;
  for (size_t p = 0; p < plans_.size(); ++p) {
    if (!plans_[p].Kept || plans_[p].CutName.empty()) continue;
    auto [it, fresh] = groupOf.emplace(Key(plans_[p].CutName), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(p);
  }
  for (const std::vector<size_t>& group : groups) {
    bool done = false;
    for (size_t head : Heads(fits)) {
      std::set<std::string> keys;
      for (size_t p : group) {
        const std::string k = Key(CutAt(plans_[p].Names[0], fits, head));
        if (used.count(k) || !keys.insert(k).second) break;
      }
      if (keys.size() < group.size()) continue;
      for (size_t p : group) plans_[p].CutName = CutAt(plans_[p].Names[0], fits, head);
      used.insert(keys.begin(), keys.end());
      done = true;
      break;
    }
    for (size_t i = 0; !done && i < group.size(); ++i) {
      PagePlan& plan = plans_[group[i]];
      if (i > 0 || used.count(Key(plan.CutName))) {
        const std::string n = Numbered(plan.Names[0], fits, "", used);
        if (!n.empty()) plan.CutName = n;  // else no name of `fits` characters is left
      }
      used.insert(Key(plan.CutName));
    }
  }
}

std::string Planner::Text(size_t p, size_t k) const {
  const PagePlan& plan = plans_[p];
  const Part part = plan.Parts[k];
  std::string t;
  auto xref = [&](uint16_t target, const std::string& shown) {
    t += static_cast<char>(XrefStart);
    t += static_cast<char>(target & 0xFF);
    t += static_cast<char>(target >> 8);
    t += static_cast<char>(XrefDelim);
    t += shown;
    t += static_cast<char>(XrefDelim);
  };
  for (size_t l = part.From; l < part.To; ++l) {
    const ManLine& line = pages_[p].Lines[l];
    std::string attr = line.Attr;
    // A blank between two runs of one highlight takes it, which saves two switches.
    for (size_t i = 1; i + 1 < attr.size(); ++i)
      if (line.Text[i] == ' ' && attr[i] == 0 && attr[i - 1] != 0 && attr[i - 1] == attr[i + 1])
        attr[i] = attr[i - 1];
    char on = 0;
    size_t next = 0;  // the next cross-reference of the line
    const std::vector<Ref>& refs = plan.Refs[l];
    for (size_t i = 0; i < line.Text.size();) {
      while (next < refs.size() && refs[next].Col < i) ++next;
      if (next < refs.size() && refs[next].Col == i && plans_[refs[next].Page].Kept) {
        const Ref& r = refs[next++];
        if (on) t += on, on = 0;  // a cross-reference inside a highlight would end it
        auto it = topicOf_.find(Key(r.Name));
        xref(it != topicOf_.end() ? it->second : plans_[r.Page].PartTopic[0], line.Text.substr(i, r.Len));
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
  if (k + 1 < plan.Parts.size()) {
    xref(plan.PartTopic[k + 1], "continued: " + plan.PartName[k + 1]);
    t += static_cast<char>(LineEnd);
  }
  return t;
}

bool Planner::Run(writer::HelpSource& out, ManSummary* summary) {
  Claim();
  FindRefs();
  for (size_t p = 0; p < pages_.size(); ++p) Split(p);
  Choice best;
  for (unsigned s = MinNameSize; s <= MaxNameSize; ++s) {
    const Choice c = Try(s, false);
    if (std::tie(c.Names, c.Pages, c.WholeParts) > std::tie(best.Names, best.Pages, best.WholeParts))
      best = c;
  }
  if (best.Pages == 0) return false;
  const unsigned s = best.NameSize;
  Try(s, true);

  struct Named {
    std::string Name;
    size_t Page;
  };
  std::vector<Named> named;
  for (size_t p = 0; p < pages_.size(); ++p) {
    if (!plans_[p].CutName.empty()) named.push_back({plans_[p].CutName, p});
    for (size_t i = 0; i < plans_[p].Names.size(); ++i)
      if (plans_[p].Kept && plans_[p].NameKept[i]) named.push_back({plans_[p].Names[i], p});
  }
  std::stable_sort(named.begin(), named.end(),
                   [](const Named& a, const Named& b) { return Key(a.Name) < Key(b.Name); });
  for (PagePlan& plan : plans_) plan.PartTopic.assign(plan.Parts.size(), 0);
  for (size_t i = 0; i < named.size(); ++i) {
    const auto n = static_cast<uint16_t>(i + 1);
    if (named[i].Name != plans_[named[i].Page].CutName) topicOf_[Key(named[i].Name)] = n;
    PagePlan& plan = plans_[named[i].Page];
    const auto first = std::find(plan.NameKept.begin(), plan.NameKept.end(), true);
    const std::string& title = first == plan.NameKept.end()
                                   ? plan.CutName
                                   : plan.Names[static_cast<size_t>(first - plan.NameKept.begin())];
    if (named[i].Name == title) plan.PartTopic[0] = n;
  }
  std::set<std::string> used;  // every topic's name, no two alike
  for (const Named& n : named) used.insert(Key(n.Name));
  uint16_t next = static_cast<uint16_t>(named.size() + 1);
  for (size_t p = 0; p < pages_.size(); ++p) {
    PagePlan& plan = plans_[p];
    if (!plan.Kept) continue;
    plan.PartName.assign(plan.Parts.size(), std::string());
    for (size_t k = 1; k < plan.Parts.size(); ++k) {
      plan.PartTopic[k] = next++;
      plan.PartName[k] = PartName(p, k, s, used);
    }
  }

  out = writer::HelpSource{};
  out.WinWidth = width_;
  out.NameSize = static_cast<uint8_t>(s);
  std::vector<std::string> first(pages_.size());
  for (size_t p = 0; p < pages_.size(); ++p)
    if (plans_[p].Kept) first[p] = Text(p, 0);
  for (const Named& n : named) out.Topics.push_back({n.Name, first[n.Page], true});
  for (size_t p = 0; p < pages_.size(); ++p)
    for (size_t k = 1; plans_[p].Kept && k < plans_[p].Parts.size(); ++k)
      out.Topics.push_back({plans_[p].PartName[k], Text(p, k), true});
  for (size_t i = 1; i <= named.size(); ++i) out.IndexOrder.push_back(static_cast<uint16_t>(i));
  out.IndexOrder.resize(out.Topics.size(), 0);  // continued parts are reached from the part before
  out.IndexCount = static_cast<uint16_t>(named.size());
  if (summary) {
    summary->Pages = best.Pages;
    summary->Names = best.Names;
    summary->Topics = out.Topics.size();
    summary->NameSize = s;
    for (const PagePlan& plan : plans_) {
      summary->LeftOutPages += plan.Kept ? 0 : 1;
      summary->LeftOutNames += plan.Names.size();
    }
    summary->LeftOutNames -= best.Names;
  }
  return true;
}

}  // namespace

bool BuildManHelp(const std::vector<ManPage>& pages, uint8_t winWidth, writer::HelpSource& out,
                  std::vector<Diag>& diags, ManSummary* summary) {
  return Planner(pages, winWidth, diags).Run(out, summary);
}

}  // namespace vel::velc
