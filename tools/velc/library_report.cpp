// Warnings in groups: each kind of message counted, with its first few examples, so that a run
// over thousands of pages says each thing once.
#include "platform/platform.h"
#include "tools/velc/library.h"

namespace vel::velc {

void Report::Add(const std::string& kind, const std::string& example, bool fault) {
  faults_ += fault ? 1 : 0;
  for (Kind& k : kinds_) {
    if (k.What != kind) continue;
    if (++k.Count <= Examples) k.Examples.push_back(example);
    return;
  }
  kinds_.push_back(Kind{kind, 1, {example}});
}

size_t Report::Count(const std::string& kind) const {
  for (const Kind& k : kinds_)
    if (k.What == kind) return k.Count;
  return 0;
}

std::vector<std::string> Report::Lines() const {
  std::vector<std::string> out;
  for (const Kind& k : kinds_) {
    std::string line = "velc: warning: " + k.What + (k.Count > 1 ? " (" + std::to_string(k.Count) + ")" : "") + ": ";
    for (size_t i = 0; i < k.Examples.size(); ++i) line += (i ? "; " : "") + k.Examples[i];
    if (k.Count > k.Examples.size()) line += "; and " + std::to_string(k.Count - k.Examples.size()) + " more";
    out.push_back(Printable(line));
  }
  return out;
}

}  // namespace vel::velc
