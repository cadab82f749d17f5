// The shell over a library: the word under the cursor looked up in every file, the topic shown
// from the file that holds it, the viewer's links between files (stubs and the way back), and the
// topic index of the first file searched when nothing matched.
#include <algorithm>

#include "app/app.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel {

namespace {

// The library of this run, for the links the viewer calls; null outside RunLibraryShell.
Library* Active = nullptr;

HelpFile* Resolve(HelpFile* help, uint16_t& topic) { return FollowStub(*Active, help, topic); }
uint16_t NumberOf(const HelpFile* help) { return SourceOfFile(*Active, help); }
HelpFile* FileNumbered(uint16_t number) { return LibraryFile(*Active, number); }

constexpr FileLinks LibraryLinks = {Resolve, NumberOf, FileNumbered};

// The first source that opens; its topic index stands when nothing matches.
HelpFile* FirstFile(Library& lib, uint16_t& source, uint16_t& code) {
  code = HelpNotFound;
  for (source = 0; source < lib.Sources.size(); ++source) {
    if (HelpFile* help = LibraryFile(lib, source, &code)) return help;
  }
  source = NoSource;
  return nullptr;
}

// The names a list of choices shows, for its item routine; null outside ChooseAmong.
const NameChoice* Choices = nullptr;
uint8_t ChoiceCount = 0;

PStr ChoiceText(uint16_t item) {
  PStr text(" ");
  if (Choices && item >= 1 && item <= ChoiceCount) text.Append(Choices[item - 1].Name);
  return text;
}

// True when `name` ends with "::" and the word, ignoring case.
bool EndsWithPart(const PStr& name, const PStr& word) {
  const size_t n = name.Len(), w = word.Len();
  if (w == 0 || n < w + 2 || name[n - w] != ':' || name[n - w - 1] != ':') return false;
  return UpperCaseString(PStr(name.View().substr(n - w))) == UpperCaseString(word);
}

}  // namespace

uint8_t NameChoicesFor(Library& lib, const PStr* words, uint8_t count, const LibraryHit& hit,
                       std::string_view sections, NameChoice (&choices)[MaxNameChoices], uint8_t& word) {
  if (hit.Source == NoSource || lib.Sources[hit.Source].Place != SourcePlace::Library) return 0;
  HelpFile* help = LibraryFile(lib, hit.Source);
  if (!help) return 0;
  const PStr name = TopicName(help, hit.Topic);
  // A wider word under the cursor that is itself the name (std::vector::push_back written out)
  // was found whole: shown at once, not listed with the other classes' push_back.
  for (uint8_t k = 0; k < count; ++k)
    if (NameEquals(name, words[k])) return 0;
  word = 0;
  while (word < count && !EndsWithPart(name, words[word])) ++word;
  if (word == count) return 0;
  const uint8_t n = SuffixChoices(lib, words[word], sections, choices);
  return n < 2 ? 0 : n;
}

namespace {

// Several names of the library end with the word after a "::" and none is the word itself
// (push_back in std::vector, std::deque, std::string): instead of the first, vel lists them in a
// window at the topic index's place, in the first file's colours and frame, headed by the word;
// each name chosen is shown by the cursor, and the list comes back until the user leaves it.
// False when the hit is not such a name, or it is the only one.
bool ChooseAmong(Library& lib, HelpFile* first, uint16_t firstSource, const PStr* words, uint8_t count,
                 const LibraryHit& hit, std::string_view sections) {
  static NameChoice choices[MaxNameChoices];
  uint8_t w = 0;
  const uint8_t n = NameChoicesFor(lib, words, count, hit, sections, choices, w);
  if (n == 0) return false;
  uint8_t longest = 0;
  for (uint8_t k = 0; k < n; ++k) longest = std::max(longest, choices[k].Name.Len());
  uint8_t left = 0, right = 0, top = 0, bottom = 0;
  const auto nameSize = static_cast<uint8_t>(std::min<size_t>(longest + 1, MaxNameSize));
  PlaceNameList(IndexWindowWidth(nameSize, 1), left, right, top, bottom);
  const PStr header = PStr(" ").Append(words[w]).Append(" ");
  uint16_t chosen = 1;
  for (;;) {
    const BoxSet savedBox = BoxChars;
    const uint8_t savedColumns = Pick.Columns;
    BoxChars = first->BoxChars;
    Pick.Columns = 1;
    Choices = choices;
    ChoiceCount = n;
    const bool picked = PickItem(ChoiceText, n, left, top, right, bottom,
                                 FrameHelpWindows, TopicListColors(first), header, chosen) &&
                        LastPickCommand == Command::ChooseItem;
    Choices = nullptr;
    ChoiceCount = 0;
    BoxChars = savedBox;
    Pick.Columns = savedColumns;
    if (!picked || chosen < 1 || chosen > n) return true;
    const LibraryHit c = choices[chosen - 1].Hit;
    KeepLibraryFiles(lib, firstSource, c.Source);
    if (HelpFile* shown = LibraryFile(lib, c.Source)) {
      FitOpenPlacement(shown);
      ShowAtCursor(shown, c.Topic);
    }
  }
}

void ShowLibraryHelp(Library& lib, HelpFile* first, uint16_t firstSource, const PStr* word,
                     std::string_view sections) {
  ShadowsOn = true;
  PStr words[MaxCandidates];
  uint8_t count = 1;
  if (word) {
    words[0] = *word;
  } else {
    count = CandidatesAt(CursorCol(), CursorRow(), words);
  }
  const LibraryHit hit = LookUpWords(lib, words, count, sections);
  if (ChooseAmong(lib, first, firstSource, words, count, hit, sections)) return;
  KeepLibraryFiles(lib, firstSource, hit.Source);
  HelpFile* help = hit.Source != NoSource ? LibraryFile(lib, hit.Source) : nullptr;
  if (help) {
    FitOpenPlacement(help);
    if (ShowAtCursor(help, hit.Topic)) return;
  }
  TopicIndexLoop(first);
}

}  // namespace

LibraryOpen ShellLibraryOpen() {
  LibraryOpen open{OpenLeft, OpenTop, OpenBottom, OpenColumns, {}, {0x1F, 0x1B, 0x1E}};
  std::copy(std::begin(HelpColors), std::end(HelpColors), open.Colors);
  return open;
}

void LinkLibrary(Library* lib) {
  Active = lib;
  HelpLinks = lib ? &LibraryLinks : nullptr;
}

int RunLibraryShell(Library& lib, const PStr* word, std::string_view sections) {
  uint16_t firstSource = NoSource, code = 0;
  HelpFile* first = FirstFile(lib, firstSource, code);
  if (!first) {
    ConsoleWriteLine(OpenMessage(code));
    CloseLibrary(lib);
    return 1;
  }
  LinkLibrary(&lib);
  if (HelpWindowFits(first)) {
    FitOpenPlacement(first);
    ShowLibraryHelp(lib, first, firstSource, word, sections);
  }
  LinkLibrary(nullptr);
  CloseLibrary(lib);
  return TopicUnshown ? 1 : 0;
}

}  // namespace vel
