// The shell over a library: the word under the cursor looked up in every file, the topic shown
// from the file that holds it, the viewer's links between files (stubs and the way back), and the
// topic index of the first file searched when nothing matched.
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
  KeepLibraryFiles(lib, firstSource, hit.Source);
  HelpFile* help = hit.Source != NoSource ? LibraryFile(lib, hit.Source) : nullptr;
  if (help) {
    FitOpenPlacement(help);
    if (ShowAtCursor(help, hit.Topic)) return;
  }
  TopicIndexLoop(first);
}

}  // namespace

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
