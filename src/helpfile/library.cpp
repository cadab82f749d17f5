// The library: which help files there are (the user's VEL.HLP, the *.hlp files of the library's
// directories, the installed VEL.HLP), which of them each directory's index covers as they are,
// and the lookup of a word in all of them. Files are opened only to be searched or shown; what a
// lookup found is the shell's to show.
#include <algorithm>
#include <tuple>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

constexpr const char* OwnName = "VEL.HLP";
// Equal keys examined in one index for one word, so that a damaged index cannot hold a lookup.
constexpr uint32_t MaxEqualKeys = 4096;

struct DirList {
  std::vector<std::string>* Dirs;
  bool Absolute;  // XDG: a relative directory is not taken
};

void AddDir(std::string_view dir, void* context) {
  auto* list = static_cast<DirList*>(context);
  if (list->Absolute && dir.front() != '/') return;
  const std::string d = list->Absolute ? WithBackslash(dir, PathConvention()) + "vel" : std::string(dir);
  if (std::find(list->Dirs->begin(), list->Dirs->end(), d) == list->Dirs->end()) list->Dirs->push_back(d);
}

}  // namespace

std::vector<std::string> LibraryDirs() {
  std::vector<std::string> dirs;
  std::string_view value;
  if (EnvValue("VELPATH", value)) {
    DirList list{&dirs, false};
    SplitPathList(value, PathConvention(), AddDir, &list);
    return dirs;
  }
  DirList list{&dirs, true};
  std::string home;
  if (EnvValue("XDG_DATA_HOME", value) && !value.empty()) {
    home = value;
  } else if (EnvValue("HOME", value) && !value.empty()) {
    home = WithBackslash(value, PathConvention()) + ".local/share";
  }
  if (!home.empty()) AddDir(home, &list);
  if (!EnvValue("XDG_DATA_DIRS", value) || value.empty()) value = "/usr/local/share:/usr/share";
  SplitPathList(value, PathConvention(), AddDir, &list);
  return dirs;
}

namespace {

void AddHelpName(std::string_view name, void* context) {
  const std::string_view suffix = LibraryFileSuffix;
  if (name.size() > suffix.size() && name.ends_with(suffix))
    static_cast<std::vector<std::string>*>(context)->emplace_back(name);
}

struct Listed {
  std::string Name;
  FileInfo Info;
};

// The directory's help files that are regular files, in byte order of their names.
std::vector<Listed> HelpFilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (ListDirectory(dir, AddHelpName, &names) != 0) return {};
  std::sort(names.begin(), names.end());
  std::vector<Listed> files;
  for (const std::string& name : names) {
    FileInfo info;
    if (PathStat(WithBackslash(dir, PathConvention()) + name, info) == 0) files.push_back({name, info});
  }
  return files;
}

struct Coverage {
  Library* Lib;
  uint16_t Dir;
  const std::vector<Listed>* Files;
  uint16_t FirstSource;
};

// Index file n is covered when the directory holds it with the size and time the index saw.
void Cover(uint16_t n, const PStr& name, const FileInfo& info, void* context) {
  auto& c = *static_cast<Coverage*>(context);
  LibraryDir& dir = c.Lib->Dirs[c.Dir];
  const std::vector<Listed>& files = *c.Files;
  const auto it = std::lower_bound(files.begin(), files.end(), name.View(),
                                   [](const Listed& f, std::string_view v) { return f.Name < v; });
  if (it == files.end() || it->Name != name.View()) return;
  const auto k = static_cast<size_t>(it - files.begin());
  LibrarySource& source = c.Lib->Sources[c.FirstSource + k];
  if (it->Info.Size == info.Size && it->Info.MTime == info.MTime && source.Covered < 0) {
    source.Covered = n;
    dir.SourceOf[n] = static_cast<uint16_t>(c.FirstSource + k);
  }
}

// Reads the directory's index and marks the files it covers as they are; an index that cannot be
// read whole is dropped, and the files are searched by their own name tables.
void ReadCoverage(Library& lib, uint16_t dirNo, const std::vector<Listed>& files, uint16_t firstSource) {
  LibraryDir& dir = lib.Dirs[dirNo];
  if (!OpenLibraryIndex(WithBackslash(dir.Path, PathConvention()) + LibraryIndexName, dir.Index)) return;
  dir.SourceOf.assign(dir.Index.FileCount, NoSource);
  Coverage c{&lib, dirNo, &files, firstSource};
  if (!ReadIndexedFiles(dir.Index, Cover, &c)) {
    CloseLibraryIndex(dir.Index);
    dir.SourceOf.clear();
    for (size_t k = 0; k < files.size(); ++k) lib.Sources[firstSource + k].Covered = -1;
    return;
  }
  dir.Indexed = true;
}

void AddLocated(Library& lib, HelpPlaces places, SourcePlace place) {
  std::string path;
  if (!LocateFile(PStr(OwnName), path, places)) return;
  LibrarySource source;
  source.Path = path;
  source.Place = place;
  lib.Sources.push_back(source);
}

// How good a candidate is; lower wins, field by field.
struct Score {
  uint8_t Kind = 0xFF;
  uint8_t Section = NoSection;
  uint16_t Length = 0;  // for names that contain the word: the shorter first
  uint16_t Rank = NoRank;
  uint8_t CaseDiffers = 1;
  uint16_t Source = NoSource;
  uint16_t Topic = 0;
  auto Key() const { return std::tie(Kind, Section, Length, Rank, CaseDiffers, Source, Topic); }
  bool Beats(const Score& o) const { return Source != NoSource && (o.Source == NoSource || Key() < o.Key()); }
};

struct Search {
  Library* Lib;
  const PStr* Word;
  PStr Key;  // the word upper-cased
  bool Contains;
  std::string_view Sections;
  uint16_t Dir;
  Score Best;
};

void Consider(Search& s, const IndexEntry& e) {
  const LibraryDir& dir = s.Lib->Dirs[s.Dir];
  if (e.File >= dir.SourceOf.size() || dir.SourceOf[e.File] == NoSource || e.Topic == 0) return;
  Score c;
  c.Section = SectionPlace(s.Sections, e.Section);
  if (c.Section == NoSection) return;
  c.Kind = e.Kind == NameKey ? 0 : 1;
  c.Length = s.Contains ? e.Name.Len() : 0;
  c.Rank = e.Rank;
  c.CaseDiffers = e.Name == *s.Word ? 0 : 1;
  c.Source = dir.SourceOf[e.File];
  c.Topic = e.Topic;
  if (!c.Beats(s.Best)) return;
  // An index that names a topic its file lacks is not taken at its word.
  const HelpFile* help = LibraryFile(*s.Lib, c.Source);
  if (help && e.Topic <= help->Header.TopicCount) s.Best = c;
}

bool ConsiderContaining(const IndexEntry& e, void* context) {
  auto& s = *static_cast<Search*>(context);
  if (FindBytes(e.Key.Chars(), e.Key.Len(), s.Key.Chars(), s.Key.Len()) >= 0) Consider(s, e);
  return true;
}

// The place in `sections` of a file searched without its index: velc names a section's files
// after it (man3.hlp, man3-2.hlp hold section 3 and its subsections, so "3pm" takes them too);
// a file of another name (manual.hlp) stands after every section named.
uint8_t FileSectionPlace(std::string_view sections, const std::string& path) {
  const std::string_view base = std::string_view(path).substr(path.rfind('/') + 1);
  const size_t end = base.find_first_of("-.");
  if (sections.empty() || base.rfind("man", 0) != 0 || end == std::string_view::npos || end <= 3 ||
      base[3] < '0' || base[3] > '9')
    return SectionPlace(sections, PStr());
  const std::string_view section = base.substr(3, end - 3);
  uint8_t place = 0;
  for (size_t from = 0; from <= sections.size();) {
    const size_t comma = std::min(sections.find(',', from), sections.size());
    const std::string_view piece = sections.substr(from, comma - from);
    from = comma + 1;
    if (piece.empty()) continue;
    if (piece.rfind(section, 0) == 0 || section.rfind(piece, 0) == 0) return place;
    if (place < NoSection - 1) ++place;
  }
  return NoSection;
}

// True when topic n is in the file's topic list. The topics a file leaves out of it are the
// ones reached only from others: a long page's later parts, and stubs, which stand for a page in
// another file and need the index to lead there.
bool TopicListed(HelpFile* help, uint16_t n) {
  const HelpFileHeader& h = help->Header;
  const uint32_t size = uint32_t{h.IndexCount} * OrderEntrySize;
  if (size > MaxTableBytes) return true;
  uint8_t* block = nullptr;
  uint16_t taken = 0;
  bool listed = false;
  if (ReadHelpBlock(help, IndexOrderPos(h), static_cast<uint16_t>(size), block, taken))
    for (uint32_t i = 0; i < h.IndexCount && !listed; ++i)
      listed = (block[i * OrderEntrySize] | block[i * OrderEntrySize + 1] << 8) == n;
  if (taken != 0) FreeBlock(block, taken);
  return listed;
}

// A file without an index, or changed since: its own name table, as the design's search reads it.
void SearchDirectly(Search& s, uint16_t source) {
  const uint8_t section = FileSectionPlace(s.Sections, s.Lib->Sources[source].Path);
  if (section == NoSection) return;
  HelpFile* help = LibraryFile(*s.Lib, source);
  if (!help) return;
  const uint16_t topic = FindTopic(help, *s.Word, s.Contains ? NameContains : NameEquals);
  if (topic == 0) return;
  const PStr name = TopicName(help, topic);
  Score c;
  c.Kind = 0;
  c.Section = section;
  c.Length = s.Contains ? name.Len() : 0;
  c.CaseDiffers = name == *s.Word ? 0 : 1;
  c.Source = source;
  c.Topic = topic;
  // A page of its file's list before a stub of the same name that cannot be followed.
  c.Rank = TopicListed(help, topic) ? NoRank - 1 : NoRank;
  if (c.Beats(s.Best)) s.Best = c;
}

LibraryHit SearchLibrary(Library& lib, const PStr& word, bool contains, std::string_view sections) {
  Search s{&lib, &word, UpperCaseString(word), contains, sections, 0, Score()};
  for (uint16_t d = 0; d < lib.Dirs.size(); ++d) {
    s.Dir = d;
    LibraryDir& dir = lib.Dirs[d];
    if (dir.Indexed && contains) {
      (void)ScanIndexEntries(dir.Index, ConsiderContaining, &s);
    } else if (dir.Indexed) {
      IndexEntry e;
      for (uint32_t i = FirstKeyAtLeast(dir.Index, s.Key), n = 0;
           n < MaxEqualKeys && ReadIndexEntry(dir.Index, i, e) && CompareKeys(e.Key, s.Key) == 0; ++i, ++n)
        Consider(s, e);
    }
  }
  for (uint16_t k = 0; k < lib.Sources.size(); ++k) {
    const LibrarySource& source = lib.Sources[k];
    if (source.Place == SourcePlace::Library && source.Covered < 0) SearchDirectly(s, k);
  }
  return s.Best.Source == NoSource ? LibraryHit() : LibraryHit{s.Best.Source, s.Best.Topic};
}

// A name that ends with the word after a "::", and how the lookup would rank it.
struct Suffixed {
  Score Rank;
  PStr Name;
};

LibraryHit SearchPlace(Library& lib, SourcePlace place, const PStr& word, bool contains) {
  for (uint16_t k = 0; k < lib.Sources.size(); ++k) {
    if (lib.Sources[k].Place != place) continue;
    HelpFile* help = LibraryFile(lib, k);
    const uint16_t topic = help ? FindTopic(help, word, contains ? NameContains : NameEquals) : 0;
    if (topic != 0) return {k, topic};
  }
  return {};
}

}  // namespace

uint8_t SectionPlace(std::string_view sections, const PStr& section) {
  if (sections.empty()) return 0;
  uint8_t place = 0;
  size_t from = 0;
  for (;;) {
    const size_t comma = std::min(sections.find(',', from), sections.size());
    const std::string_view piece = sections.substr(from, comma - from);
    if (!piece.empty()) {
      if (section.Empty()) {
        // counted below: a name without a section stands after every piece
      } else if (piece.size() <= section.Len()) {
        bool begins = true;
        for (size_t i = 0; i < piece.size(); ++i)
          begins = begins && UpperCaseChar(static_cast<uint8_t>(piece[i])) == UpperCaseChar(section[i + 1]);
        if (begins) return place;
      }
      if (place < NoSection - 1) ++place;
    }
    if (comma == sections.size()) break;
    from = comma + 1;
  }
  return section.Empty() ? place : NoSection;
}

bool FindLibrary(Library& lib, const LibraryOpen& open) {
  lib = Library();
  lib.Open = open;
  // The directories first: without a library file the user's VEL.HLP is not looked for here,
  // and the one open that follows finds it as it always has.
  std::vector<std::pair<std::string, std::vector<Listed>>> dirs;
  size_t count = 0;
  for (const std::string& path : LibraryDirs()) {
    std::vector<Listed> files = HelpFilesIn(path);
    if (files.empty() || count + files.size() >= NoSource - 2) continue;
    count += files.size();
    dirs.emplace_back(path, std::move(files));
  }
  if (dirs.empty()) return false;
  AddLocated(lib, HelpPlaces::Own, SourcePlace::Own);
  for (const auto& [path, files] : dirs) {
    const auto dirNo = static_cast<uint16_t>(lib.Dirs.size());
    lib.Dirs.push_back(LibraryDir{path, false, LibraryIndex(), {}});
    const auto first = static_cast<uint16_t>(lib.Sources.size());
    for (const Listed& f : files) {
      LibrarySource source;
      source.Path = WithBackslash(path, PathConvention()) + f.Name;
      source.Dir = dirNo;
      lib.Sources.push_back(source);
    }
    ReadCoverage(lib, dirNo, files, first);
  }
  AddLocated(lib, HelpPlaces::Installed, SourcePlace::Installed);
  return true;
}

void CloseLibrary(Library& lib) {
  for (LibrarySource& source : lib.Sources) CloseHelp(source.Help);
  for (LibraryDir& dir : lib.Dirs) CloseLibraryIndex(dir.Index);
  lib = Library();
}

HelpFile* LibraryFile(Library& lib, uint16_t source, uint16_t* code) {
  if (source >= lib.Sources.size()) {
    if (code) *code = HelpNotFound;
    return nullptr;
  }
  LibrarySource& s = lib.Sources[source];
  if (!s.Help && s.OpenCode == 0) {
    const LibraryOpen& o = lib.Open;
    uint8_t colors[8];
    std::copy(std::begin(o.Colors), std::end(o.Colors), colors);
    if (s.Place == SourcePlace::Library && o.Highlights[0] != 0)
      std::copy(std::begin(o.Highlights), std::end(o.Highlights), colors + 5);
    s.OpenCode = OpenHelpAt(s.Path, o.Left, o.Top, o.Bottom, o.ColLimit, colors, s.Help);
  }
  if (code) *code = s.OpenCode;
  return s.Help;
}

uint16_t SourceOfFile(const Library& lib, const HelpFile* help) {
  for (uint16_t k = 0; help && k < lib.Sources.size(); ++k) {
    if (lib.Sources[k].Help == help) return k;
  }
  return NoSource;
}

void KeepLibraryFiles(Library& lib, uint16_t a, uint16_t b) {
  for (uint16_t k = 0; k < lib.Sources.size(); ++k) {
    if (k != a && k != b) CloseHelp(lib.Sources[k].Help);
  }
}

LibraryHit LookUpWords(Library& lib, const PStr* words, uint8_t count, std::string_view sections) {
  for (const bool contains : {false, true}) {
    for (uint8_t w = 0; w < count; ++w) {
      if (words[w].Empty()) continue;
      LibraryHit hit = SearchPlace(lib, SourcePlace::Own, words[w], contains);
      if (hit.Source == NoSource) hit = SearchLibrary(lib, words[w], contains, sections);
      if (hit.Source == NoSource) hit = SearchPlace(lib, SourcePlace::Installed, words[w], contains);
      if (hit.Source != NoSource) return hit;
    }
  }
  return {};
}

uint8_t SuffixChoices(Library& lib, const PStr& word, std::string_view sections,
                      NameChoice (&choices)[MaxNameChoices]) {
  Search s{&lib, &word, UpperCaseString(word), false, sections, 0, Score()};
  Suffixed found[MaxNameChoices];
  uint8_t count = 0;
  for (uint16_t d = 0; d < lib.Dirs.size(); ++d) {
    LibraryDir& dir = lib.Dirs[d];
    if (!dir.Indexed) continue;
    s.Dir = d;
    IndexEntry e;
    for (uint32_t i = FirstKeyAtLeast(dir.Index, s.Key), n = 0;
         n < MaxEqualKeys && ReadIndexEntry(dir.Index, i, e) && CompareKeys(e.Key, s.Key) == 0; ++i, ++n) {
      if (e.Kind == NameKey) return 0;  // the word is a whole name: it is shown
      if (e.Kind != SuffixKey) continue;
      s.Best = Score();
      Consider(s, e);
      if (s.Best.Source == NoSource) continue;
      // A name found in two places keeps its better one.
      uint8_t k = 0;
      while (k < count && !(found[k].Name == e.Name)) ++k;
      if (k < count) {
        if (s.Best.Beats(found[k].Rank)) found[k].Rank = s.Best;
      } else if (count < MaxNameChoices) {
        found[count++] = Suffixed{s.Best, e.Name};
      }
    }
  }
  std::sort(found, found + count, [](const Suffixed& a, const Suffixed& b) {
    return std::tie(a.Rank.Section, a.Rank.Rank) < std::tie(b.Rank.Section, b.Rank.Rank) ||
           (std::tie(a.Rank.Section, a.Rank.Rank) == std::tie(b.Rank.Section, b.Rank.Rank) &&
            CompareKeys(UpperCaseString(a.Name), UpperCaseString(b.Name)) < 0);
  });
  for (uint8_t k = 0; k < count; ++k) choices[k] = NameChoice{found[k].Name, {found[k].Rank.Source, found[k].Rank.Topic}};
  return count;
}

HelpFile* FollowStub(Library& lib, HelpFile* help, uint16_t& topic) {
  const uint16_t from = SourceOfFile(lib, help);
  if (from == NoSource || lib.Sources[from].Covered < 0) return help;
  LibraryDir& dir = lib.Dirs[lib.Sources[from].Dir];
  uint16_t file = 0, target = 0;
  if (!dir.Indexed || !FindStub(dir.Index, static_cast<uint16_t>(lib.Sources[from].Covered), topic, file, target))
    return help;
  if (file >= dir.SourceOf.size() || dir.SourceOf[file] == NoSource) return help;
  HelpFile* to = LibraryFile(lib, dir.SourceOf[file]);
  if (!to || target == 0 || target > to->Header.TopicCount) return help;
  PlaceHelpWindow(to, help->WinLeft, help->WinTop, static_cast<uint8_t>(help->WinTop + help->WinRows - 1));
  topic = target;
  return to;
}

}  // namespace vel
