// The library writer's plan and its files: which document keeps which name, where each
// reference leads, which documents share a help file (by group, then by the NameSize their names
// need, each file within the format's limits), the topics of each file with its stubs for
// references into other files, and the files written side by side with the stale ones removed.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "platform/platform.h"
#include "tools/velc/library.h"

namespace vel::velc {
namespace {

constexpr uint16_t NoFile = 0xFFFF;
constexpr size_t NoName = static_cast<size_t>(-1);

// "foo(3)" names a page of section 3, also one of section "3type"; "foo(3type)" only that one.
bool SectionMatches(const std::string& page, const std::string& wanted) {
  return page.compare(0, wanted.size(), wanted) == 0;
}

std::string PartSuffix(size_t k) { return ", " + std::to_string(k + 1); }

bool Fits(size_t topics, size_t nameSize) { return topics <= MaxTopics && topics * nameSize <= MaxTableBytes; }

// Where a reference leads: a document and the name of it that was referred to (NoName: the
// document's title).
struct Target {
  size_t Doc = NoName, Name = NoName;
  bool operator<(const Target& o) const { return std::tie(Doc, Name) < std::tie(o.Doc, o.Name); }
  bool operator==(const Target& o) const { return Doc == o.Doc && Name == o.Name; }
};

struct DocPlan {
  std::vector<size_t> Kept;             // indexes of the names given topics, own names first
  std::vector<std::string> TopicName;   // for each kept name: its topic's name
  // Names that differ from a kept one only in case ("_Exit" beside "_exit"): the name's index and
  // the kept one's, whose topic the index gives them.
  std::vector<std::pair<size_t, size_t>> Aliases;
  std::vector<Target> RefTo;            // for each reference
  uint16_t File = NoFile;
  std::vector<uint16_t> NameTopic;      // for each name of the document, 0 when not kept
  std::vector<uint16_t> PartTopic;      // part 0: the topic of its first kept name
  std::vector<std::string> PartName;
};

struct FilePlan {
  std::string Name;
  std::vector<size_t> Docs;  // in the order they came
  unsigned NameSize = 0;
  std::vector<std::string> Topics;  // names, topic n at n - 1
  size_t Named = 0;                 // the first Named topics are listed
  std::map<Target, uint16_t> Stubs; // references into other files: the stub topic
  std::vector<Target> StubOrder;
};

// A file being filled: its names, its topics so far, and the stubs it would need now, each with
// the longest name it could take.
struct Filling {
  uint16_t File = 0;
  std::set<std::string> Names;
  std::map<Target, size_t> Stubs;
  size_t Topics = 0, NameSize = MinNameSize;
};

class Planner {
 public:
  Planner(std::vector<PreparedDoc>& docs, const LibraryOptions& options, Report& report)
      : docs_(docs), options_(options), report_(report), plans_(docs.size()) {}

  bool PlanOne(std::string& why);
  bool PlanLibrary(std::string& why);
  // The file's help source. It takes the texts of the file's documents, which are gone after it.
  writer::HelpSource Source(size_t f);
  std::string StubText(const Target& t) const;
  const std::vector<FilePlan>& Files() const { return files_; }
  const DocPlan& Plan(size_t d) const { return plans_[d]; }

 private:
  std::vector<size_t> ByRank() const;
  void ClaimOne();
  void ClaimLibrary();
  void Resolve();
  size_t Need(size_t d) const;
  bool Join(size_t d, Filling& f);
  void FillGroup(const std::vector<size_t>& docs);
  bool Number(size_t f, std::string& why);
  std::string Text(size_t d, size_t k) const;
  std::string FirstName(size_t d) const { return plans_[d].TopicName.empty() ? "" : plans_[d].TopicName[0]; }

  std::vector<PreparedDoc>& docs_;
  const LibraryOptions& options_;
  Report& report_;
  std::vector<DocPlan> plans_;
  std::vector<FilePlan> files_;
};

// The documents in the order they win a name in: rank, then the order they came in.
std::vector<size_t> Planner::ByRank() const {
  std::vector<size_t> order(docs_.size());
  for (size_t d = 0; d < order.size(); ++d) order[d] = d;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return docs_[a].Rank < docs_[b].Rank; });
  return order;
}

// One file holds every name once: a name finds the best-ranked document that has it as its own
// (memcpy finds memcpy.3, not the page that lists it), else the first that lists it. A document
// whose own name a better one took is named with its section, "readdir(3)", so that it keeps a
// topic of its own.
void Planner::ClaimOne() {
  std::set<std::string> taken;
  const std::vector<size_t> order = ByRank();
  auto take = [&](size_t d, size_t i, const std::string& name) {
    if (name.size() > MaxNameLength || !taken.insert(UpperCaseText(name)).second) return false;
    plans_[d].Kept.push_back(i);
    plans_[d].TopicName.push_back(name);
    return true;
  };
  for (size_t d : order)
    for (size_t i = 0; i < docs_[d].OwnNames; ++i)
      if (!take(d, i, docs_[d].Names[i]) && i == 0) take(d, i, docs_[d].Names[i] + "(" + docs_[d].Section + ")");
  for (size_t d : order)
    for (size_t i = docs_[d].OwnNames; i < docs_[d].Names.size(); ++i) take(d, i, docs_[d].Names[i]);
}

// A library keeps every own name whole, documents that share one going to different files; a
// listed name is kept unless a document of its section has it as its own or listed it first.
void Planner::ClaimLibrary() {
  std::set<std::string> owned, listed;  // section and key
  for (size_t d = 0; d < docs_.size(); ++d)
    for (size_t i = 0; i < docs_[d].OwnNames; ++i) owned.insert(docs_[d].Section + '\0' + UpperCaseText(docs_[d].Names[i]));
  for (size_t d : ByRank()) {
    std::map<std::string, size_t> mine;  // no two topics of one document alike
    for (size_t i = 0; i < docs_[d].Names.size(); ++i) {
      const std::string key = UpperCaseText(docs_[d].Names[i]);
      const std::string where = docs_[d].Section + '\0' + key;
      if (auto it = mine.find(key); it != mine.end()) {
        plans_[d].Aliases.emplace_back(i, it->second);
        continue;
      }
      if (i >= docs_[d].OwnNames && (owned.count(where) || !listed.insert(where).second)) continue;
      mine.emplace(key, plans_[d].Kept.size());
      plans_[d].Kept.push_back(i);
      plans_[d].TopicName.push_back(docs_[d].Names[i]);
    }
  }
}

// Each reference to the best-ranked document that kept the name in the section named, or to the
// document of its Target; one that leads nowhere or to its own document stays text.
void Planner::Resolve() {
  std::map<std::string, std::vector<Target>> byKey;
  std::map<std::string, size_t> byId;
  for (size_t d : ByRank()) {
    for (size_t i : plans_[d].Kept) byKey[UpperCaseText(docs_[d].Names[i])].push_back({d, i});
    if (!docs_[d].Id.empty()) byId.emplace(docs_[d].Id, d);
  }
  for (size_t d = 0; d < docs_.size(); ++d) {
    DocPlan& plan = plans_[d];
    plan.RefTo.assign(docs_[d].Refs.size(), Target{});
    for (size_t r = 0; r < docs_[d].Refs.size(); ++r) {
      const PreparedDoc::Ref& ref = docs_[d].Refs[r];
      Target to;
      if (!ref.Target.empty()) {
        if (auto it = byId.find(ref.Target); it != byId.end()) to.Doc = it->second;
      } else if (auto it = byKey.find(UpperCaseText(ref.Name)); it != byKey.end()) {
        for (const Target& t : it->second)
          if (SectionMatches(docs_[t.Doc].Section, ref.Section)) {
            to = t;
            break;
          }
      }
      if (to.Doc != d && to.Doc != NoName && !plans_[to.Doc].Kept.empty()) plan.RefTo[r] = to;
    }
  }
}

// The NameSize a document's own topics need: its names and its continued parts' names.
size_t Planner::Need(size_t d) const {
  size_t longest = 1;
  for (const std::string& n : plans_[d].TopicName) longest = std::max(longest, n.size());
  if (docs_[d].Parts.size() > 1)
    longest = std::max(longest, std::min<size_t>(MaxNameLength, FirstName(d).size() + PartSuffix(docs_[d].Parts.size()).size()));
  return longest + 1;
}

// Adds document d to the file when the format's limits hold with the stubs it brings (and those
// of the file it makes direct); false when it does not fit.
bool Planner::Join(size_t d, Filling& f) {
  const DocPlan& plan = plans_[d];
  std::map<Target, size_t> fresh;
  for (const Target& t : plan.RefTo) {
    if (t.Doc == NoName || plans_[t.Doc].File == f.File || f.Stubs.count(t)) continue;
    const std::string& n = t.Name == NoName ? FirstName(t.Doc) : docs_[t.Doc].Names[t.Name];
    fresh.emplace(t, n.size() + docs_[t.Doc].Section.size() + 2 + 3);  // "name(section)~N"
  }
  size_t direct = 0;
  for (const auto& [t, len] : f.Stubs) direct += t.Doc == d ? 1 : 0;
  const size_t topics = f.Topics + plan.TopicName.size() + docs_[d].Parts.size() - 1 + fresh.size() - direct;
  size_t size = std::max(f.NameSize, Need(d));
  for (const auto& [t, len] : fresh) size = std::max(size, std::min<size_t>(MaxNameSize, len + 1));
  if (!Fits(topics, size)) return false;
  for (auto it = f.Stubs.begin(); it != f.Stubs.end();) it = it->first.Doc == d ? f.Stubs.erase(it) : std::next(it);
  f.Stubs.insert(fresh.begin(), fresh.end());
  f.Topics = topics;
  f.NameSize = size;
  for (const std::string& n : plan.TopicName) f.Names.insert(UpperCaseText(n));
  plans_[d].File = f.File;
  files_[f.File].Docs.push_back(d);
  return true;
}

// The documents of one group into files: by the NameSize they need (in steps, so that short
// names share a file of small entries), then by name, each into the file being filled while the
// format's limits hold. A document that shares a name with one in that file goes to an earlier
// file of the group that has room, else to a file after it.
void Planner::FillGroup(const std::vector<size_t>& group) {
  static constexpr size_t Steps[] = {12, 16, 20, 24, 32, 40, 48, 64, 96, 128, 192, 256};
  std::vector<size_t> steps(docs_.size());
  std::vector<std::string> keys(docs_.size());
  for (size_t d : group) {
    steps[d] = static_cast<size_t>(std::lower_bound(std::begin(Steps), std::end(Steps), Need(d)) - std::begin(Steps));
    keys[d] = UpperCaseText(FirstName(d));
  }
  std::vector<size_t> pending(group);
  std::stable_sort(pending.begin(), pending.end(),
                   [&](size_t a, size_t b) { return std::tie(steps[a], keys[a]) < std::tie(steps[b], keys[b]); });
  const std::string& groupName = docs_[group[0]].Group;
  std::vector<Filling> filling;
  auto open = [&]() {
    const size_t n = filling.size() + 1;
    files_.push_back(FilePlan{});
    files_.back().Name = options_.Stem + groupName + (n > 1 ? "-" + std::to_string(n) : "") + LibraryFileSuffix;
    filling.push_back(Filling{});
    filling.back().File = static_cast<uint16_t>(files_.size() - 1);
  };
  auto clashes = [&](size_t d, const Filling& f) {
    for (const std::string& n : plans_[d].TopicName)
      if (f.Names.count(UpperCaseText(n))) return true;
    return false;
  };
  while (!pending.empty()) {
    std::vector<size_t> later;
    open();
    for (size_t d : pending) {
      if (clashes(d, filling.back())) {
        bool placed = false;
        for (size_t i = 0; !placed && i + 1 < filling.size(); ++i)
          placed = !clashes(d, filling[i]) && Join(d, filling[i]);
        if (!placed) later.push_back(d);
        continue;
      }
      if (Join(d, filling.back())) continue;
      if (filling.back().Topics > 0) {
        open();
        if (Join(d, filling.back())) continue;
      }
      report_.Fault("documents too large for one help file, left out", docs_[d].Source);
    }
    pending.swap(later);
  }
}

// Topic numbers in a file: its documents' names in name order (the topic list), then the
// continued parts, then the stubs; NameSize for the longest.
bool Planner::Number(size_t f, std::string& why) {
  FilePlan& file = files_[f];
  struct Named {
    std::string Name;
    size_t Doc, Index;  // Index: into the document's kept names
  };
  std::vector<Named> named;
  for (size_t d : file.Docs)
    for (size_t i = 0; i < plans_[d].Kept.size(); ++i) named.push_back({plans_[d].TopicName[i], d, i});
  std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return UpperCaseText(a.Name) < UpperCaseText(b.Name); });
  std::set<std::string> used;
  for (const Named& n : named) {
    DocPlan& plan = plans_[n.Doc];
    const auto topic = static_cast<uint16_t>(file.Topics.size() + 1);
    file.Topics.push_back(n.Name);
    used.insert(UpperCaseText(n.Name));
    plan.NameTopic.resize(docs_[n.Doc].Names.size(), 0);
    plan.NameTopic[plan.Kept[n.Index]] = topic;
    if (n.Index == 0) plan.PartTopic.assign(docs_[n.Doc].Parts.size(), 0), plan.PartTopic[0] = topic;
  }
  file.Named = named.size();
  // A name no other topic of the file has: as it is, else numbered.
  auto unique = [&](std::string name) {
    if (name.size() > MaxNameLength) name.resize(MaxNameLength);
    for (unsigned k = 2; used.count(UpperCaseText(name)); ++k) {
      const std::string tag = "~" + std::to_string(k);
      name = name.substr(0, std::min(name.size(), MaxNameLength - tag.size())) + tag;
    }
    used.insert(UpperCaseText(name));
    file.Topics.push_back(name);
    return static_cast<uint16_t>(file.Topics.size());
  };
  for (size_t d : file.Docs) {
    DocPlan& plan = plans_[d];
    plan.PartName.assign(docs_[d].Parts.size(), std::string());
    for (size_t k = 1; k < docs_[d].Parts.size(); ++k) {
      std::string base = FirstName(d);
      const std::string suffix = PartSuffix(k);
      base.resize(std::min(base.size(), MaxNameLength - suffix.size()));
      plan.PartTopic[k] = unique(base + suffix);
      plan.PartName[k] = file.Topics.back();
    }
  }
  for (size_t d : file.Docs)
    for (const Target& t : plans_[d].RefTo) {
      if (t.Doc == NoName || plans_[t.Doc].File == f || file.Stubs.count(t)) continue;
      const std::string& n = t.Name == NoName ? FirstName(t.Doc) : docs_[t.Doc].Names[t.Name];
      const std::string name = used.count(UpperCaseText(n)) ? n + "(" + docs_[t.Doc].Section + ")" : n;
      file.Stubs[t] = unique(name);
      file.StubOrder.push_back(t);
    }
  size_t longest = 1;
  for (const std::string& n : file.Topics) longest = std::max(longest, n.size());
  file.NameSize = static_cast<unsigned>(longest + 1);
  if (Fits(file.Topics.size(), file.NameSize)) return true;
  why = std::to_string(file.Topics.size()) + " topics with names of up to " + std::to_string(longest) +
        " characters do not fit one help file (" + std::to_string(file.Topics.size()) + " x NameSize " +
        std::to_string(file.NameSize) + " is more than " + std::to_string(MaxTableBytes) + " bytes of names)";
  return false;
}

bool Planner::PlanOne(std::string& why) {
  ClaimOne();
  Resolve();
  files_.push_back(FilePlan{});
  files_[0].Name = options_.Output;
  for (size_t d = 0; d < docs_.size(); ++d) {
    if (plans_[d].Kept.empty()) {
      report_.Warn("pages left out: each of their names finds a page before them", docs_[d].Source);
      continue;
    }
    plans_[d].File = 0;
    files_[0].Docs.push_back(d);
  }
  if (files_[0].Docs.empty()) {
    why = "no page has a name";
    return false;
  }
  return Number(0, why);
}

bool Planner::PlanLibrary(std::string& why) {
  ClaimLibrary();
  Resolve();
  std::vector<std::string> groups;
  std::map<std::string, std::vector<size_t>> members;
  for (size_t d = 0; d < docs_.size(); ++d) {
    if (plans_[d].Kept.empty()) {
      report_.Fault("documents without a name, left out", docs_[d].Source);
      continue;
    }
    auto [it, fresh] = members.try_emplace(docs_[d].Group);
    if (fresh) groups.push_back(docs_[d].Group);
    it->second.push_back(d);
  }
  for (const std::string& g : groups) FillGroup(members[g]);
  files_.erase(std::remove_if(files_.begin(), files_.end(), [](const FilePlan& f) { return f.Docs.empty(); }),
               files_.end());
  for (size_t f = 0; f < files_.size(); ++f)
    for (size_t d : files_[f].Docs) plans_[d].File = static_cast<uint16_t>(f);
  if (files_.empty()) {
    why = "no document has a name";
    return false;
  }
  for (size_t f = 0; f < files_.size(); ++f)
    if (!Number(f, why)) return false;
  return true;
}

void AppendXref(std::string& t, uint16_t target, const std::string& shown) {
  t += static_cast<char>(XrefStart);
  t += static_cast<char>(target & 0xFF);
  t += static_cast<char>(target >> 8);
  t += static_cast<char>(XrefDelim);
  t += shown;
  t += static_cast<char>(XrefDelim);
}

// Part k of a document as its topic's text: references that lead into the file become
// cross-references to their topic, those into other files to the file's stub, the rest text in
// the highlight around them; a part but the last ends with the line that leads on.
std::string Planner::Text(size_t d, size_t k) const {
  const DocPlan& plan = plans_[d];
  const FilePlan& file = files_[plan.File];
  const std::string& in = docs_[d].Parts[k];
  std::string t;
  t.reserve(in.size() + 64);
  // The first part of a long document opens with its headings, as many on a line as the window's
  // text holds, each leading to its part ("ERRORS (2)").
  if (k == 0) {
    const size_t cols = options_.WinWidth > 4 ? options_.WinWidth - 4u : 1u;
    size_t col = 0;
    for (const PreparedDoc::Heading& h : docs_[d].Headings) {
      const std::string shown = (h.Part == 0 ? h.Text : h.Text + " (" + std::to_string(h.Part + 1) + ")").substr(0, cols);
      if (col > 0 && col + 2 + shown.size() > cols) t += static_cast<char>(LineEnd), col = 0;
      if (col > 0) t += "  ", col += 2;
      AppendXref(t, plan.PartTopic[h.Part], shown);
      col += shown.size();
    }
    if (!docs_[d].Headings.empty()) t += std::string(2, static_cast<char>(LineEnd));
  }
  char reopen = 0;  // a highlight a plain reference goes on in: its switch after the reference is dropped
  for (size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (c != static_cast<char>(XrefStart)) {
      if (reopen && c == reopen) {
        reopen = 0;
        ++i;
        continue;
      }
      if (reopen) t += reopen;  // the highlight ends at the reference
      reopen = 0;
      t += c;
      ++i;
      continue;
    }
    if (reopen) t += reopen, reopen = 0;
    const size_t number = static_cast<uint8_t>(in[i + 1]) | static_cast<size_t>(static_cast<uint8_t>(in[i + 2])) << 8;
    const char was = in[i + 3];
    const size_t end = in.find(static_cast<char>(XrefDelim), i + 4);
    const std::string shown = in.substr(i + 4, end - i - 4);
    i = end + 1;
    const Target to = plan.RefTo[number];
    if (to.Doc == NoName) {
      if (was && !t.empty() && t.back() == was) {
        t.pop_back();  // back into the highlight the reference stood in
        reopen = was;
      }
      t += shown;
      continue;
    }
    uint16_t topic = 0;
    if (plans_[to.Doc].File == plan.File) {
      topic = to.Name == NoName ? plans_[to.Doc].PartTopic[0] : plans_[to.Doc].NameTopic[to.Name];
      if (topic == 0) topic = plans_[to.Doc].PartTopic[0];
    } else {
      topic = file.Stubs.at(to);
    }
    AppendXref(t, topic, shown);
  }
  if (reopen) t += reopen;
  if (k + 1 < docs_[d].Parts.size()) {
    // A cross-reference stays on its line: a name too long for the window's text leads on by the
    // part's number alone.
    std::string next = "continued: " + plan.PartName[k + 1];
    if (next.size() > TextCols(options_.WinWidth)) next = "continued: part " + std::to_string(k + 2);
    AppendXref(t, plan.PartTopic[k + 1], next);
    t += static_cast<char>(LineEnd);
  }
  return t;
}

// "write(2) is in the help file man2.hlp.", on one line when the window's text columns hold it,
// else the page's name on lines of its own.
std::string Planner::StubText(const Target& t) const {
  const std::string& n = t.Name == NoName ? FirstName(t.Doc) : docs_[t.Doc].Names[t.Name];
  const std::string page = n + "(" + docs_[t.Doc].Section + ")";
  const std::string where = "is in the help file " + files_[plans_[t.Doc].File].Name + ".";
  const size_t cols = std::max<size_t>(TextCols(options_.WinWidth), 1);
  const auto end = static_cast<char>(LineEnd);
  if (page.size() + 1 + where.size() <= cols) return page + " " + where + end;
  std::string text;
  for (size_t at = 0; at < page.size(); at += cols) text += page.substr(at, cols) + end;
  return text + where.substr(0, cols) + end;
}

writer::HelpSource Planner::Source(size_t f) {
  const FilePlan& file = files_[f];
  writer::HelpSource out;
  out.WinWidth = options_.WinWidth;
  out.NameSize = static_cast<uint8_t>(file.NameSize);
  out.Topics.resize(file.Topics.size());
  for (size_t n = 0; n < file.Topics.size(); ++n) out.Topics[n].Name = file.Topics[n];
  // Every name of a document shows its first part, stored once; each part's text moves from the
  // document into the file's source, so that a text is held once however far the writing is.
  for (size_t d : file.Docs) {
    const DocPlan& plan = plans_[d];
    const uint16_t first = plan.PartTopic[0];
    for (size_t k = 0; k < plan.PartTopic.size(); ++k) {
      out.Topics[plan.PartTopic[k] - 1].Text = Text(d, k);
      std::string().swap(docs_[d].Parts[k]);
    }
    for (uint16_t topic : plan.NameTopic)
      if (topic && topic != first) out.Topics[topic - 1].SameAs = first;
  }
  for (const auto& [t, topic] : file.Stubs) out.Topics[topic - 1].Text = StubText(t);
  for (size_t i = 1; i <= file.Named; ++i) out.IndexOrder.push_back(static_cast<uint16_t>(i));
  out.IndexOrder.resize(out.Topics.size(), 0);  // parts and stubs are reached from other topics
  out.IndexCount = static_cast<uint16_t>(file.Named);
  return out;
}

// Library files of this writer's form: STEM, a group of letters and digits, maybe "-N", ".hlp".
bool OfTheLibrary(const std::string& name, const std::string& stem) {
  const std::string ext = ".hlp";
  if (name.size() <= stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  const std::string mid = name.substr(stem.size(), name.size() - stem.size() - ext.size());
  const size_t dash = mid.rfind('-');
  const std::string group = dash == std::string::npos ? mid : mid.substr(0, dash);
  const std::string number = dash == std::string::npos ? "2" : mid.substr(dash + 1);
  auto all = [](const std::string& s, bool digits) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
      return (c >= '0' && c <= '9') || (!digits && c >= 'a' && c <= 'z');
    });
  };
  return all(group, false) && all(number, true);
}


// What the folder's index holds of the files that other imports wrote (not of this writer's
// form, not written now) and that are as it recorded them, renumbered after this run's files;
// and the files of this writer's form it covers that this run did not write.
void ReadEarlierIndex(const std::string& dir, const std::string& stem, const std::set<std::string>& written,
                      LibraryIndexSource& kept, std::vector<std::string>& stale) {
  LibraryIndex old;
  if (!OpenLibraryIndex(dir + "/" + LibraryIndexName, old)) return;
  std::vector<int> number(old.FileCount, -1);
  uint32_t pos = old.FilesPos;
  for (uint16_t f = 0; f < old.FileCount; ++f) {
    PStr stored;
    FileInfo info;
    if (!ReadIndexedFile(old, pos, stored, info)) break;
    const std::string name(stored.View());
    IndexedFile now;
    if (written.count(name)) continue;
    if (OfTheLibrary(name, stem)) {
      stale.push_back(name);
    } else if (StatIndexedFile(dir, name, now) == 0 && now.Size == info.Size && now.MTime == info.MTime) {
      number[f] = static_cast<int>(kept.Files.size());
      kept.Files.push_back(now);
    }
  }
  for (uint32_t i = 0; i < old.KeyCount; ++i) {
    IndexEntry e;
    if (!ReadIndexEntry(old, i, e)) break;
    if (e.File >= number.size() || number[e.File] < 0) continue;
    kept.Keys.push_back(IndexKey{e.Kind, static_cast<uint16_t>(number[e.File]), e.Topic, e.Rank, std::string(e.Name.View()),
                                 std::string(e.Key.View()), std::string(e.Section.View()),
                                 std::string(e.Description.View())});
  }
  for (uint32_t i = 0; i < old.StubCount; ++i) {
    IndexStub st;
    if (!ReadIndexStub(old, i, st)) break;
    if (st.File < number.size() && st.TargetFile < number.size() && number[st.File] >= 0 && number[st.TargetFile] >= 0)
      kept.Stubs.push_back(IndexStub{static_cast<uint16_t>(number[st.File]), st.Topic,
                                     static_cast<uint16_t>(number[st.TargetFile]), st.TargetTopic});
  }
  CloseLibraryIndex(old);
  std::sort(stale.begin(), stale.end());
}

// The index of a library folder, written once its files are: every name a key (a C++ name also
// by each part after a "::"), every stub, each file with the size and time it has now; after
// them what `kept` holds of other imports' files.
bool WriteIndex(const std::string& dir, const LibraryResult& r, const LibraryIndexSource& kept, std::string& why) {
  LibraryIndexSource index;
  for (const LibraryFile& f : r.Files) {
    IndexedFile file;
    if (const uint16_t code = StatIndexedFile(dir, f.Name, file); code != 0) {
      why = dir + "/" + f.Name + ": cannot read it back (error " + std::to_string(code) + ")";
      return false;
    }
    index.Files.push_back(std::move(file));
  }
  const auto ours = static_cast<uint16_t>(index.Files.size());
  for (const LibraryName& n : r.Names) {
    IndexKey key;
    key.File = n.File;
    key.Topic = n.Topic;
    key.Rank = static_cast<uint16_t>(std::min<uint32_t>(n.Rank, NoRank));
    key.Name = n.Name;
    key.Section = n.Section.substr(0, MaxStrLen);
    key.Description = n.Description.substr(0, MaxStrLen);
    index.Keys.push_back(key);
    key.Kind = SuffixKey;
    for (size_t at = n.Name.find("::"); at != std::string::npos; at = n.Name.find("::", at + 2))
      if (at + 2 < n.Name.size()) {
        key.Key = n.Name.substr(at + 2);
        index.Keys.push_back(key);
      }
  }
  for (const LibraryStub& s : r.Stubs) index.Stubs.push_back(IndexStub{s.File, s.Topic, s.TargetFile, s.TargetTopic});
  index.Files.insert(index.Files.end(), kept.Files.begin(), kept.Files.end());
  for (IndexKey k : kept.Keys) {
    k.File = static_cast<uint16_t>(k.File + ours);
    index.Keys.push_back(std::move(k));
  }
  for (IndexStub s : kept.Stubs) {
    s.File = static_cast<uint16_t>(s.File + ours);
    s.TargetFile = static_cast<uint16_t>(s.TargetFile + ours);
    index.Stubs.push_back(s);
  }
  std::string fault;
  const std::vector<uint8_t> bytes = BuildLibraryIndex(index, &fault);
  const std::string path = dir + "/" + LibraryIndexName;
  if (bytes.empty()) {
    why = path + ": " + fault;
    return false;
  }
  if (!Holds(path, bytes) && !WriteOutput(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), fault)) {
    why = path + ": cannot write it: " + fault;
    return false;
  }
  return true;
}

}  // namespace

bool Holds(const std::string& path, const Bytes& bytes) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) != bytes.size())
    return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> have(bytes.size());
  return in.read(have.data(), static_cast<std::streamsize>(have.size())) &&
         std::equal(have.begin(), have.end(), bytes.begin(), [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool LibraryWriter::BuildOne(writer::HelpSource& out, Report& report, std::string& why) {
  Planner planner(docs_, options_, report);
  if (!planner.PlanOne(why)) return false;
  out = planner.Source(0);
  return true;
}

bool LibraryWriter::Write(LibraryResult& result, Report& report, std::string& why) {
  Planner planner(docs_, options_, report);
  result = LibraryResult{};
  result.Documents = docs_.size();
  if (options_.OneFile) {
    if (!planner.PlanOne(why)) {
      why += "; a library of several files holds them: give a directory, -o DIR";
      return false;
    }
  } else if (!planner.PlanLibrary(why)) {
    return false;
  }
  const std::vector<FilePlan>& files = planner.Files();
  const std::string dir = options_.OneFile ? "" : options_.Output + "/";
  result.Files.resize(files.size());
  std::vector<std::string> errors(files.size()), cuts(files.size());
  // Each file is built and written on its own: the plan is fixed, so the bytes do not depend on
  // which thread writes which.
  std::atomic<size_t> next{0};
  auto work = [&]() {
    for (size_t f; (f = next++) < files.size();) {
      const writer::HelpSource source = planner.Source(f);
      std::string fault;
      const Bytes bytes = writer::BuildHelpFile(source, &fault);
      LibraryFile& out = result.Files[f];
      out.Name = files[f].Name;
      out.Documents = files[f].Docs.size();
      out.Topics = files[f].Topics.size();
      out.Names = files[f].Named;
      out.Stubs = files[f].Stubs.size();
      out.NameSize = files[f].NameSize;
      out.Bytes = bytes.size();
      if (!bytes.empty()) cuts[f] = ListCutIssue("--width", bytes);
      if (bytes.empty())
        errors[f] = files[f].Name + ": " + fault;
      else if (Holds(dir + files[f].Name, bytes))
        continue;  // as it was: its time stays, and with it the index's record of it
      else if (!WriteOutput(dir + files[f].Name, reinterpret_cast<const char*>(bytes.data()), bytes.size(), fault))
        errors[f] = dir + files[f].Name + ": cannot write it: " + fault;
    }
  };
  std::vector<std::thread> pool;
  // A few at a time: each file's texts are held two or three times over while it is packed.
  constexpr unsigned AtOnce = 2;
  for (unsigned t = 1; t < std::min<size_t>({options_.Threads, AtOnce, files.size()}); ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  for (const std::string& e : errors)
    if (!e.empty()) {
      why = e;
      return false;
    }
  for (size_t f = 0; f < files.size(); ++f)
    if (!cuts[f].empty())
      report.Warn("help files whose topic list inside the help window cuts a listed name",
                  files[f].Name + ": " + cuts[f]);
  for (size_t d = 0; d < docs_.size(); ++d) {
    const DocPlan& plan = planner.Plan(d);
    if (plan.File == NoFile) continue;
    for (size_t i : plan.Kept)
      result.Names.push_back(LibraryName{docs_[d].Names[i], plan.File, plan.NameTopic[i], docs_[d].Section,
                                         docs_[d].Description, docs_[d].Rank});
    for (const auto& [name, kept] : plan.Aliases)
      result.Names.push_back(LibraryName{docs_[d].Names[name], plan.File, plan.NameTopic[plan.Kept[kept]],
                                         docs_[d].Section, docs_[d].Description, docs_[d].Rank});
  }
  for (size_t f = 0; f < files.size(); ++f)
    for (const Target& t : files[f].StubOrder)
      result.Stubs.push_back(LibraryStub{static_cast<uint16_t>(f), files[f].Stubs.at(t), planner.Plan(t.Doc).File,
                                         t.Name == NoName ? planner.Plan(t.Doc).PartTopic[0]
                                                          : planner.Plan(t.Doc).NameTopic[t.Name]});
  if (options_.OneFile) return true;
  // The index that was there says which files earlier runs wrote: those of this writer's form
  // that this run did not write are removed; those of other imports are kept in the new index
  // while they are as it saw them.
  std::set<std::string> written;
  for (const FilePlan& f : files) written.insert(f.Name);
  LibraryIndexSource index;
  std::vector<std::string> stale;
  ReadEarlierIndex(options_.Output, options_.Stem, written, index, stale);
  if (!WriteIndex(options_.Output, result, index, why)) return false;
  for (const std::string& s : stale)
    if (unlink((dir + s).c_str()) == 0) result.Removed.push_back(s);
  return WriteGramIndex(options_.Output, why);
}

}  // namespace vel::velc
