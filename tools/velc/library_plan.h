// What the library writer's planning, its topic texts and its writing share: the plan of each
// document (the names it keeps, where its references lead, its file and topics) and of each
// file, and the Planner that makes them. Used by library_plan.cpp, library_topics.cpp and
// library_write.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/velc/library.h"

namespace vel::velc {

inline constexpr uint16_t NoFile = 0xFFFF;
inline constexpr size_t NoName = static_cast<size_t>(-1);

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

struct Filling;  // a file being filled (library_plan.cpp)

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

}  // namespace vel::velc
