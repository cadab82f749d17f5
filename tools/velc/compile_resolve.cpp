// velc's compiler, resolving: what each name means once every topic is read (the first topic
// of that name, else the first of it in any case, with the nearest name offered when none is),
// the topics that share another's text, and the order of the topic list.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/compiler.h"

namespace vel::velc::compiling {

namespace {

// The edit distance of a and b when it is at most k, else k + 1: the cells within k of the
// diagonal, given up on as soon as a whole row is past k.
size_t Distance(const std::string& a, const std::string& b, size_t k) {
  const size_t la = a.size(), lb = b.size(), far = k + 1;
  if ((la > lb ? la - lb : lb - la) > k) return far;
  std::vector<size_t> prev(lb + 1, far), cur(lb + 1, far);
  for (size_t j = 0; j <= std::min(lb, k); ++j) prev[j] = j;
  for (size_t i = 1; i <= la; ++i) {
    const size_t from = i > k ? i - k : 0, to = std::min(lb, i + k);
    if (from > 0) cur[from - 1] = far;
    if (from == 0) cur[0] = i;
    size_t least = from == 0 ? i : far;
    for (size_t j = std::max<size_t>(from, 1); j <= to; ++j) {
      const size_t sub = prev[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0);
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub, far});
      least = std::min(least, cur[j]);
    }
    if (to < lb) cur[to + 1] = far;
    if (least > k) return far;
    std::swap(prev, cur);
  }
  return prev[lb];
}

}  // namespace

// The topic a name means: the first with exactly that name, else the first equal ignoring case.
uint16_t Compiler::Resolve(const std::string& name) const {
  if (auto it = exact_.find(name); it != exact_.end()) return it->second;
  if (auto it = upper_.find(UpperCaseText(name)); it != upper_.end()) return it->second;
  return 0;
}

// "; did you mean "NAME"?" for the topic whose name is nearest to `name` ignoring case (the first
// of the nearest), when one is within an edit or two; empty otherwise. A name as many edits away
// as the target is long has nothing in common with it (any one-letter name is an edit from any
// other), so the edits stay fewer than the target's characters.
std::string Compiler::Nearest(const std::string& name) const {
  const std::string key = UpperCaseText(name);
  if (key.size() < 2) return "";
  const size_t k = key.size() <= 3 ? 1 : 2;
  size_t best = k + 1;
  const TopicSrc* found = nullptr;
  for (const TopicSrc& t : topics_) {
    const size_t d = Distance(key, UpperCaseText(t.Name), best - 1);
    if (d < best) best = d, found = &t;
    if (best == 1) break;  // nothing nearer is left: equal names resolve
  }
  return found ? "; did you mean \"" + Utf8(found->Name) + "\"?" : "";
}

void Compiler::ResolveLate() {
  for (const auto& [p, n] : lateNumbers_)
    if (n > topics_.size())
      Warn(p, "cross-reference to topic number " + std::to_string(n) + ", which does not exist");
  size_t suggested = 0;  // each suggestion scans every name: a few are enough
  for (const LateRef& r : late_) {
    const std::string& name = lateNames_[r.Name];
    const uint16_t n = Resolve(name);
    if (n == 0) {
      if (namesLost_) continue;
      const bool suggest = diags_.Room() && suggested++ < 20;
      Error(r.P, "unknown cross-reference target \"" + Utf8(name) + "\"" + (suggest ? Nearest(name) : ""));
      continue;
    }
    std::string& text = topics_[r.Topic].Text;
    if (r.At + 1 < text.size()) {
      text[r.At] = static_cast<char>(n & 0xFF);
      text[r.At + 1] = static_cast<char>(n >> 8);
    }
  }
}

// Every @sametext topic finds the topic it names, which must be a topic with a text of its own;
// the file stores that text once for both, so it is neither copied nor checked again.
void Compiler::TakeSameTexts() {
  for (TopicSrc& t : topics_) {
    if (!t.HasSame) continue;
    uint16_t n = 0;
    // "#N" is topic N, as in a cross-reference: a decompiled source names a topic so when its
    // name finds another.
    if (t.SameAs.size() >= 2 && t.SameAs[0] == '#' &&
        std::all_of(t.SameAs.begin() + 1, t.SameAs.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const size_t v = t.SameAs.size() > 6 ? 0 : std::stoul(t.SameAs.substr(1));
      if (v == 0 || v > topics_.size()) {
        Error(t.SameAt, "@sametext names topic number " + t.SameAs.substr(1) + ", which does not exist");
        continue;
      }
      n = static_cast<uint16_t>(v);
    } else if ((n = Resolve(t.SameAs)) == 0) {
      if (!namesLost_)
        Error(t.SameAt, "@sametext names an unknown topic \"" + Utf8(t.SameAs) + "\"" +
                            (diags_.Room() ? Nearest(t.SameAs) : ""));
      continue;
    }
    const TopicSrc& from = topics_[n - 1];
    if (from.NoText || from.HasSame) {
      Error(t.SameAt, "@sametext names topic \"" + Utf8(from.Name) + "\", which has no text of its own");
      continue;
    }
    t.SameTopic = n;
  }
}

bool Compiler::MakeOrder(std::vector<uint16_t>& order, uint16_t& count) {
  const size_t topics = topics_.size();
  if (order_.empty()) {
    for (size_t i = 0; i < topics; ++i)
      if (!topics_[i].Unlisted) order.push_back(static_cast<uint16_t>(i + 1));
    std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
      return NameBefore(topics_[a - 1].Name, topics_[b - 1].Name);
    });
  }
  bool ok = true;
  for (const OrderRef& r : order_) {
    uint32_t n = 0;
    std::string name;
    if (TopicNumber(r.Name, 0, r.Name.Cp.size(), n)) {
      if (n == 0 || n > topics) {
        Error(r.Name.First, "@order names topic number " + std::to_string(n) + ", which does not exist");
        ok = false;
      }
    } else if (Name(r.Name, 0, r.Name.Cp.size(), name)) {
      n = Resolve(name);
      if (n == 0) {
        if (!namesLost_)
          Error(r.Name.First, "@order names an unknown topic \"" + Utf8(name) + "\"" +
                                  (diags_.Room() ? Nearest(name) : ""));
        ok = false;
      }
    } else {
      ok = false;
    }
    order.push_back(static_cast<uint16_t>(n));
  }
  if (order.size() > topics) {
    Error(order_[topics].Name.First, "the topic list names more entries than there are topics");
    return false;
  }
  count = static_cast<uint16_t>(order.size());
  if (hasTail_) {
    if (tail_.size() != topics - order.size()) {
      Error(tailAt_, "@ordertail needs " + std::to_string(topics - order.size()) + " entries");
      return false;
    }
    order.insert(order.end(), tail_.begin(), tail_.end());
  }
  return ok;
}

}  // namespace vel::velc::compiling
