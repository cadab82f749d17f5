// Finding topics from the command line, as man -k and man -w find pages: the topics whose names
// or one-line descriptions hold a word, listed in a pick list from which each is read in the help
// window; and which help file and topic a word leads to, or where vel looks for help at all,
// written out as text. The lookup itself is the help file store's.
#include <algorithm>

#include "app/app.h"
#include "pick/pick.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {

namespace {

// The list window: as wide as the screen allows up to the PC screen's width, from the second row
// to the row above the last, where its shadow goes.
constexpr uint8_t ListLeft = 3;
constexpr uint8_t ListTop = 2;

// The search of this run, for the pick list's item routine.
const TopicSearch* Listed = nullptr;

void AddFound(TopicSearch& s, const FoundTopic& f) {
  if (s.Found.size() < MaxFound) s.Found.push_back(f);
}

struct IndexScan {
  TopicSearch* Search;
  uint16_t Dir;
  uint32_t Record;
  PStr Word;
  std::string_view Sections;
};

// A whole name whose name or description holds the word, in a file the index covers as it is.
bool TakeRecord(const IndexEntry& e, void* context) {
  auto* scan = static_cast<IndexScan*>(context);
  const uint32_t record = scan->Record++;
  if (e.Kind != NameKey) return true;
  const LibraryDir& dir = scan->Search->Lib.Dirs[scan->Dir];
  if (e.File >= dir.SourceOf.size() || dir.SourceOf[e.File] == NoSource) return true;
  if (!NameContains(e.Name, scan->Word) && !NameContains(e.Description, scan->Word)) return true;
  if (!scan->Sections.empty() && !e.Section.Empty() && SectionPlace(scan->Sections, e.Section) == NoSection)
    return true;
  AddFound(*scan->Search, {dir.SourceOf[e.File], e.Topic, scan->Dir, record});
  return true;
}

// The listed names of a file that holds the word, read from the file's own tables.
void ScanNames(TopicSearch& s, HelpFile* help, uint16_t source, const PStr& word) {
  TopicTables tables;
  if (!ReadTopicTables(help, tables)) return;
  const HelpFileHeader& h = help->Header;
  const auto* order = reinterpret_cast<const uint16_t*>(tables.Order);
  for (uint16_t item = 0; item < h.IndexCount && item < h.TopicCount; ++item) {
    const uint16_t topic = order[item];
    if (topic < 1 || topic > h.TopicCount) continue;
    const PStr name = PStr::FromStored(tables.Names + uint32_t{topic - 1u} * h.NameSize, h.NameSize);
    if (NameContains(name, word)) AddFound(s, {source, topic, 0, NoRecord});
  }
  ReleaseTopicTables(tables);
}

// The file's name without its directory.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "printf(3) - formatted output conversion", or a topic's name and its file's name; for a
// search of the text, the topic's name and the line that holds the text.
PStr FoundText(uint16_t item) {
  PStr text(" ");
  if (Listed == nullptr || item < 1 || item > Listed->Found.size()) return text;
  const FoundTopic& f = Listed->Found[item - 1];
  if (item <= Listed->Lines.size()) return text.Append(Listed->Lines[item - 1]);
  TopicSearch& s = *const_cast<TopicSearch*>(Listed);
  if (f.Record != NoRecord) {
    IndexEntry e;
    if (!ReadIndexEntry(s.Lib.Dirs[f.Dir].Index, f.Record, e)) return text;
    text.Append(e.Name);
    if (!e.Section.Empty()) text.Append("(").Append(e.Section).Append(")");
    if (!e.Description.Empty()) text.Append(" - ").Append(e.Description);
    return text;
  }
  HelpFile* help = s.InLibrary ? LibraryFile(s.Lib, f.Source) : s.Help;
  if (help == nullptr) return text;
  text.Append(TopicName(help, f.Topic));
  const std::string_view path = s.InLibrary ? std::string_view(s.Lib.Sources[f.Source].Path) : s.Path;
  return text.Append(" (").Append(BaseName(path)).Append(")");
}

HelpFile* FileOf(TopicSearch& s, const FoundTopic& f) {
  return s.InLibrary ? LibraryFile(s.Lib, f.Source) : s.Help;
}

// Shows one found topic in the help window at its usual place, at the page that holds what was
// found in its text; false when it could not be shown. Only the files a search is shown from stay
// open.
bool ShowFoundTopic(TopicSearch& s, const FoundTopic& f) {
  HelpFile* help = FileOf(s, f);
  if (help == nullptr) return false;
  FitOpenPlacement(help);
  uint8_t page = 1;
  if (f.At != NoOffset && LoadTopic(help, f.Topic)) {
    PageLayout layout;
    LayOutTopic(help, layout);
    for (uint8_t p = 2; p <= layout.PageCount; ++p)
      if (layout.PageStart[p] <= f.At) page = p;
  }
  const bool shown = HelpLoop(help, f.Topic, page, 0);
  if (s.InLibrary) KeepLibraryFiles(s.Lib, NoSource, NoSource);
  return shown;
}

// The first place in a topic's unpacked text (in help->TextBuf) where `query` stands, ignoring
// case, the text's control bytes and how blanks and line ends run (a phrase may go on in the next
// line); its offset and its first line, cut to the list's width. `query` is upper-cased with its
// blanks run together.
bool FindInText(const HelpFile* help, std::string_view query, uint16_t& at, std::string& line) {
  std::string folded;
  std::vector<uint32_t> where, lines;
  FoldText(help->TextBuf, help->Header.MaxTopicSize, folded, &where, &lines);
  const size_t hit = folded.find(query);
  if (hit == std::string::npos) return false;
  at = static_cast<uint16_t>(where[hit]);
  // The line that holds it, as it stands, without its control bytes.
  const uint32_t start = *(std::upper_bound(lines.begin(), lines.end(), where[hit]) - 1);
  line.clear();
  for (uint32_t i = start; i < help->Header.MaxTopicSize && line.size() < 60; ++i) {
    const uint8_t b = help->TextBuf[i];
    if (b == LineEnd || b == 0 || b == PageBreak) break;
    if (b == XrefStart) i += 2;
    if (b > XrefDelim && (b != ' ' || !line.empty())) line += static_cast<char>(b);
  }
  return true;
}

// Whether an unpacked text (up to its end byte) may hold `token`, a piece of a query without
// blanks: the token's characters side by side, ignoring case. Most texts are passed over so,
// before their control bytes are walked.
bool MayHold(const uint8_t* text, size_t size, std::string_view token, const uint8_t (&upper)[256]) {
  const auto first = static_cast<uint8_t>(token[0]);
  for (size_t i = 0; i < size && text[i] != 0; ++i) {
    if (upper[text[i]] != first) continue;
    size_t k = 1;
    while (k < token.size() && i + k < size && upper[text[i + k]] == static_cast<uint8_t>(token[k])) ++k;
    if (k == token.size()) return true;
  }
  return false;
}

// What a text search looks for: the folded query, its longest piece without blanks (which any
// text that holds the query holds whole) and the upper-casing table.
struct TextQuery {
  std::string_view Folded;
  std::string_view Token;
  uint8_t Upper[256];
};

TextQuery MakeQuery(std::string_view folded) {
  TextQuery q;
  q.Folded = folded;
  for (size_t piece = 0; piece < folded.size();) {
    const size_t end = std::min(folded.find(' ', piece), folded.size());
    if (end - piece > q.Token.size()) q.Token = folded.substr(piece, end - piece);
    piece = end + 1;
  }
  for (int c = 0; c < 256; ++c) q.Upper[c] = UpperCaseChar(static_cast<uint8_t>(c));
  return q;
}

// One text, shown under `topic`: found when it holds the query. A stub (a page of another file
// the index stands for) is no text of its own.
void TryText(TopicSearch& s, HelpFile* help, uint16_t source, uint16_t topic, const TextQuery& q) {
  if (s.InLibrary) {
    const LibrarySource& from = s.Lib.Sources[source];
    uint16_t target = 0, targetTopic = 0;
    if (from.Covered >= 0 && FindStub(s.Lib.Dirs[from.Dir].Index, static_cast<uint16_t>(from.Covered), topic,
                                      target, targetTopic))
      return;
  }
  uint16_t at = 0;
  std::string line;
  if (!LoadTopic(help, topic) || !MayHold(help->TextBuf, help->Header.MaxTopicSize, q.Token, q.Upper) ||
      !FindInText(help, q.Folded, at, line))
    return;
  s.Found.push_back({source, topic, 0, NoRecord, at});
  s.Lines.push_back(std::string(TopicName(help, topic).View()) + ": " + line);
}

// Every text of a file, each once (the names of a page share one), under its first topic.
void ScanTexts(TopicSearch& s, HelpFile* help, uint16_t source, const TextQuery& q) {
  const HelpFileHeader& h = help->Header;
  uint8_t* index = nullptr;
  uint16_t taken = 0;
  const uint32_t size = uint32_t{h.TopicCount} * IndexEntrySize;
  if (size > MaxTableBytes || !ReadHelpBlock(help, IndexEntryPos(h, 1), static_cast<uint16_t>(size), index, taken)) {
    FreeBlock(index, taken);
    return;
  }
  std::vector<std::pair<uint32_t, uint16_t>> texts;  // (position, first topic) in file order
  for (uint16_t n = 1; n <= h.TopicCount; ++n) {
    const TopicIndexEntry e = IndexEntryFrom(index + uint32_t{n - 1u} * IndexEntrySize);
    if (e.TextPos != NoText) texts.push_back({e.TextPos, n});
  }
  FreeBlock(index, taken);
  std::stable_sort(texts.begin(), texts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < texts.size() && s.Found.size() < MaxFound; ++i)
    if (i == 0 || texts[i].first != texts[i - 1].first) TryText(s, help, source, texts[i].second, q);
}

// The texts of a directory's files that its gram file covers as they are and that may hold the
// query; `covered` marks their sources, whose other texts cannot hold it.
struct GramScan {
  std::string_view Query;
  const std::vector<uint16_t>* SourceOf;
  std::vector<std::pair<uint16_t, uint16_t>>* Candidates;  // (source, topic)
};

bool TakeGram(uint16_t file, uint16_t topic, const uint8_t* bits, void* context) {
  auto* scan = static_cast<GramScan*>(context);
  if (file < scan->SourceOf->size() && (*scan->SourceOf)[file] != NoSource && MayHoldGrams(scan->Query, bits))
    scan->Candidates->push_back({(*scan->SourceOf)[file], topic});
  return true;
}

void GramCandidates(TopicSearch& s, uint16_t dir, std::string_view query, std::vector<bool>& covered,
                    std::vector<std::pair<uint16_t, uint16_t>>& candidates) {
  GramIndex grams;
  std::vector<IndexedFile> files;
  if (!OpenGramIndex(WithBackslash(s.Lib.Dirs[dir].Path, PathConvention()) + GramIndexName, grams)) return;
  if (ReadGramFiles(grams, files)) {
    std::vector<uint16_t> sourceOf(files.size(), NoSource);
    for (uint16_t source = 0; source < s.Lib.Sources.size(); ++source) {
      const LibrarySource& from = s.Lib.Sources[source];
      if (from.Place != SourcePlace::Library || from.Dir != dir) continue;
      FileInfo info;
      if (PathStat(from.Path, info) != 0) continue;
      for (size_t f = 0; f < files.size(); ++f)
        if (files[f].Name == BaseName(from.Path) && files[f].Size == info.Size && files[f].MTime == info.MTime)
          sourceOf[f] = source;
    }
    GramScan scan{query, &sourceOf, &candidates};
    const size_t before = candidates.size();
    if (ScanGramEntries(grams, TakeGram, &scan)) {
      for (uint16_t source : sourceOf)
        if (source != NoSource) covered[source] = true;
    } else {
      candidates.resize(before);  // read in part: its files are searched whole
    }
  }
  CloseGramIndex(grams);
}

// The library, or the one VEL.HLP when there is none, as vel WORD would search them; false when
// there is no help file at all.
bool OpenSearch(TopicSearch& s) {
  s.Found.clear();
  s.Lines.clear();
  const LibraryOpen open = ShellLibraryOpen();
  s.InLibrary = FindLibrary(s.Lib, open);
  return s.InLibrary || (LocateFile(PStr("VEL.HLP"), s.Path) &&
                         OpenHelpAt(s.Path, OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, s.Help) == 0);
}

}  // namespace

bool FindTopics(TopicSearch& s, const PStr& word, std::string_view sections) {
  if (!OpenSearch(s)) return false;
  if (!s.InLibrary) {
    ScanNames(s, s.Help, 0, word);
    return true;
  }
  for (uint16_t d = 0; d < s.Lib.Dirs.size(); ++d) {
    if (!s.Lib.Dirs[d].Indexed) continue;
    IndexScan scan{&s, d, 0, word, sections};
    (void)ScanIndexEntries(s.Lib.Dirs[d].Index, TakeRecord, &scan);
  }
  // What no index covers: the VEL.HLP files and library files without an index or changed since.
  for (uint16_t source = 0; source < s.Lib.Sources.size(); ++source) {
    if (s.Lib.Sources[source].Covered >= 0) continue;
    if (HelpFile* help = LibraryFile(s.Lib, source)) ScanNames(s, help, source, word);
    KeepLibraryFiles(s.Lib, NoSource, NoSource);
  }
  return true;
}

bool FindText(TopicSearch& s, const PStr& text) {
  // Upper-cased, its runs of blanks one blank, without blanks at its ends.
  std::string query;
  for (unsigned i = 1; i <= text.Len(); ++i) {
    if (text[i] != ' ') query += static_cast<char>(UpperCaseChar(text[i]));
    else if (!query.empty() && query.back() != ' ') query += ' ';
  }
  if (!query.empty() && query.back() == ' ') query.pop_back();
  if (!OpenSearch(s)) return false;
  if (query.empty()) return true;
  const TextQuery q = MakeQuery(query);
  if (!s.InLibrary) {
    ScanTexts(s, s.Help, 0, q);
    return true;
  }
  // The texts that gram files say may hold it, then every text of the files none covers.
  std::vector<bool> covered(s.Lib.Sources.size(), false);
  std::vector<std::pair<uint16_t, uint16_t>> candidates;
  for (uint16_t d = 0; d < s.Lib.Dirs.size(); ++d) GramCandidates(s, d, query, covered, candidates);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (uint16_t source = 0; source < s.Lib.Sources.size(); ++source) {
    HelpFile* help = nullptr;
    for (auto c = std::lower_bound(candidates.begin(), candidates.end(), std::make_pair(source, uint16_t{0}));
         c != candidates.end() && c->first == source && s.Found.size() < MaxFound; ++c)
      if ((help = LibraryFile(s.Lib, source)) != nullptr) TryText(s, help, source, c->second, q);
    if (!covered[source] && (help = LibraryFile(s.Lib, source)) != nullptr) ScanTexts(s, help, source, q);
    KeepLibraryFiles(s.Lib, NoSource, NoSource);
  }
  return true;
}

int ShowFoundTopics(TopicSearch& s, const PStr& header) {
  if (s.Found.empty()) return 1;
  TopicUnshown = false;
  ShadowsOn = true;
  if (s.InLibrary) LinkLibrary(&s.Lib);
  if (s.Found.size() == 1) {
    if (!ShowFoundTopic(s, s.Found[0])) TopicUnshown = true;
  } else {
    HelpFile* first = FileOf(s, s.Found[0]);
    if (first != nullptr) {
      const PickColors colors = TopicListColors(first);
      const uint8_t right = static_cast<uint8_t>(std::min<unsigned>(ScreenCols(), 78));
      const uint8_t bottom = static_cast<uint8_t>(ScreenRows() > ListTop + 3 ? ScreenRows() - 1 : ScreenRows());
      const uint8_t savedColumns = Pick.Columns;
      Pick.Columns = 1;
      Listed = &s;
      uint16_t choice = 1;
      const auto count = static_cast<uint16_t>(s.Found.size());
      while (PickItem(FoundText, count, ListLeft, ListTop, right, bottom, true, colors, header, choice) &&
             LastPickCommand == Command::ChooseItem) {
        if (!ShowFoundTopic(s, s.Found[choice - 1])) TopicUnshown = true;
      }
      Listed = nullptr;
      Pick.Columns = savedColumns;
    }
  }
  if (s.InLibrary) LinkLibrary(nullptr);
  return TopicUnshown ? 1 : 0;
}

void EndTopicSearch(TopicSearch& s) {
  if (s.InLibrary) CloseLibrary(s.Lib);
  CloseHelp(s.Help);
  s = TopicSearch();
}

std::string WhichHelp(const PStr* word, std::string_view sections, int& code) {
  code = 0;
  const LibraryOpen open = ShellLibraryOpen();
  Library lib;
  const bool inLibrary = FindLibrary(lib, open);
  std::string out;
  if (word == nullptr) {
    std::vector<std::string> tried;
    std::string found;
    const bool located = LocateFile(PStr("VEL.HLP"), found, HelpPlaces::All, &tried);
    out += "VEL.HLP looked for at:\n";
    for (const std::string& place : tried)
      out += "  " + place + (located && place == found ? "  (found)\n" : "\n");
    std::string_view velpath;
    out += EnvValue("VELPATH", velpath) ? "library directories (VELPATH):\n" : "library directories:\n";
    for (const std::string& dir : LibraryDirs()) out += "  " + dir + "\n";
    out += "help files in the order they are searched:\n";
    if (inLibrary) {
      for (const LibrarySource& source : lib.Sources) out += "  " + source.Path + "\n";
    } else if (located) {
      out += "  " + found + "\n";
    }
    if (inLibrary) CloseLibrary(lib);
    if (!inLibrary && !located) code = 1;
    return out;
  }
  PStr name;
  std::string path;
  if (inLibrary) {
    const LibraryHit hit = LookUpWords(lib, word, 1, sections);
    static NameChoice choices[MaxNameChoices];
    uint8_t w = 0;
    if (const uint8_t n = NameChoicesFor(lib, word, 1, hit, sections, choices, w); n > 0) {
      for (uint8_t k = 0; k < n; ++k) out += lib.Sources[choices[k].Hit.Source].Path + ": " + std::string(choices[k].Name.View()) + "\n";
      CloseLibrary(lib);
      return out;
    }
    if (HelpFile* help = hit.Source != NoSource ? LibraryFile(lib, hit.Source) : nullptr) {
      path = lib.Sources[hit.Source].Path;
      name = TopicName(help, hit.Topic);
    }
    CloseLibrary(lib);
  } else if (HelpFile* help = nullptr; LocateFile(PStr("VEL.HLP"), path) &&
                                       OpenHelpAt(path, OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, help) == 0) {
    uint16_t topic = FindTopic(help, *word, NameEquals);
    if (topic == 0) topic = FindTopic(help, *word, NameContains);
    if (topic != 0) name = TopicName(help, topic);
    CloseHelp(help);
  }
  if (name.Empty()) {
    code = 1;
    return "";
  }
  return path + ": " + std::string(name.View()) + "\n";
}

}  // namespace vel
