// The library written from its plan: the help files built and written side by side (a file that
// holds the same bytes left as it is), the index of the folder with what it kept of other
// imports' files, the stale files of this writer's form removed, and the text grams last.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "platform/platform.h"
#include "tools/velc/library_plan.h"

namespace vel::velc {
namespace {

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
