// The library's plan: which document keeps which name, where each reference leads, which
// documents share a help file (by group, then by the NameSize their names need, each file within
// the format's limits), and the topic numbers of each file with its stubs for references into
// other files. The topics' texts are library_topics.cpp's; writing the files is library_write.cpp's.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "platform/platform.h"
#include "tools/velc/library_plan.h"

namespace vel::velc {
namespace {

// "foo(3)" names a page of section 3, also one of section "3type"; "foo(3type)" only that one.
bool SectionMatches(const std::string& page, const std::string& wanted) {
  return page.compare(0, wanted.size(), wanted) == 0;
}

std::string PartSuffix(size_t k) { return ", " + std::to_string(k + 1); }

bool Fits(size_t topics, size_t nameSize) { return topics <= MaxTopics && topics * nameSize <= MaxTableBytes; }

}  // namespace

// A file being filled: its names, its topics so far, and the stubs it would need now, each with
// the longest name it could take.
struct Filling {
  uint16_t File = 0;
  std::set<std::string> Names;
  std::map<Target, size_t> Stubs;
  size_t Topics = 0, NameSize = MinNameSize;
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

}  // namespace vel::velc
