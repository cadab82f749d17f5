// The library: which files it holds and in what order, and which page a word finds, as man finds
// names: a fixture table of small libraries in the in-memory file system, written with the help
// writer and the index writer. Also the words taken under the cursor for a library lookup.
#include "tests/helpfile/fixture.h"
#include "tests/helpfile/library_fixture.h"

namespace vel::test {
namespace {

class LibraryTest : public HelpTest {
 protected:
  void TearDown() override {
    CloseLibrary(lib);
    HelpTest::TearDown();
  }
  // The environment: VELPATH when given, the program in /usr/bin.
  void Env(std::vector<std::string> vars) {
    block_ = EnvBlockOf(vars, "/usr/bin/vel");
    UseEnv(block_);
    UseMemoryFiles(true);
  }
  bool Find() {
    CloseLibrary(lib);
    return FindLibrary(lib, LibraryOpen{5, 2, 12, 3, {}});
  }
  // What the words find: "FILE: TEXT" of the topic, "" for nothing.
  std::string Look(std::vector<std::string> words, const std::string& sections = "") {
    PStr w[MaxCandidates];
    for (size_t i = 0; i < words.size(); ++i) w[i] = PStr(words[i]);
    const LibraryHit hit = LookUpWords(lib, w, static_cast<uint8_t>(words.size()), sections);
    if (hit.Source == NoSource) return "";
    HelpFile* file = LibraryFile(lib, hit.Source);
    if (!file || !LoadTopic(file, hit.Topic)) return "unreadable";
    return LoadedText(file);
  }

  Library lib;
  std::string block_;
};

const std::vector<HlpFile> ManPages = {
    {"man1.hlp", {{"printf", "1"}, {"ls", "1"}, {"apt-get", "8"}}},
    {"man2.hlp", {{"exit", "2"}, {"_exit", "2"}, {"write", "2"}, {"readdir", "2"}}},
    {"man3.hlp", {{"exit", "3"}, {"printf", "3"}, {"error", "3"}, {"readdir", "3"}, {"Foo", "3"}, {"foo", "3"}}},
    {"perl.hlp", {{"Error", "3pm"}, {"pthread_create_helper", "3pm"}}},
};

TEST_F(LibraryTest, WordsFindThePageManWould) {
  Env({"VELPATH=/lib"});
  PutDir("/lib", ManPages);
  ASSERT_TRUE(Find());
  struct {
    std::vector<std::string> words;
    const char* sections;
    const char* page;
  } cases[] = {
      {{"exit"}, "", "exit(3) in man3.hlp"},  // 3 comes before 2 in man's order
      {{"readdir"}, "", "readdir(3) in man3.hlp"},
      {{"printf"}, "", "printf(1) in man1.hlp"},
      {{"printf"}, "3,2", "printf(3) in man3.hlp"},  // as man -s 3,2
      {{"exit"}, "2,3", "exit(2) in man2.hlp"},
      {{"exit"}, "1", ""},                             // no exit in section 1
      {{"error"}, "", "error(3) in man3.hlp"},         // not Perl's Error.3pm
      {{"Error"}, "", "error(3) in man3.hlp"},         // rank first, case after
      {{"Error"}, "3pm", "Error(3pm) in perl.hlp"},
      {{"Error"}, "5,3", "error(3) in man3.hlp"},      // 3 takes its subsections, in rank order
      {{"ERROR"}, "3pm,3", "Error(3pm) in perl.hlp"},  // the list's order before rank
      {{"Foo"}, "", "Foo(3) in man3.hlp"},             // same rank: the exact case
      {{"foo"}, "", "foo(3) in man3.hlp"},
      {{"APT-GET"}, "", "apt-get(8) in man1.hlp"},
      {{"pthread_create"}, "", "pthread_create_helper(3pm) in perl.hlp"},  // contained
      {{"_exi"}, "", "_exit(2) in man2.hlp"},
      {{"xit"}, "", "exit(3) in man3.hlp"},  // contained: the shortest name, then rank
      {{"nothing"}, "", ""},
      // Widest first: an equal name for any word before a containing one for any.
      {{"pthread_create", "exit"}, "", "exit(3) in man3.hlp"},
      {{"std::exit", "exit", "std"}, "", "exit(3) in man3.hlp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Look(c.words, c.sections), c.page) << c.words[0] << " -s " << c.sections;
  }
}

TEST_F(LibraryTest, OwnVelHlpFirstInstalledOneLast) {
  Env({"VELPATH=/lib", "PATH=/home/u/bin"});
  PutDir("/lib", ManPages);
  PutVelHlp("/usr/bin/../share/vel/VEL.HLP", {"exit", "Guide", "printf_family"});
  ASSERT_TRUE(Find());
  // The installed file comes after the library: man's exit, the guide's own topic.
  EXPECT_EQ(Look({"exit"}), "exit(3) in man3.hlp");
  EXPECT_EQ(Look({"guide"}), "Guide() in VEL.HLP");
  // An equal name in the installed file before one that contains the word in the library.
  EXPECT_EQ(Look({"printf_family"}), "printf_family() in VEL.HLP");

  PutVelHlp("/home/u/bin/VEL.HLP", {"exit", "exit_group"});  // the user's own, along PATH
  ASSERT_TRUE(Find());
  ASSERT_EQ(lib.Sources.front().Place, SourcePlace::Own);
  ASSERT_EQ(lib.Sources.back().Place, SourcePlace::Installed);
  EXPECT_EQ(Look({"exit"}), "exit() in VEL.HLP");
  EXPECT_EQ(Look({"exit"}, "2"), "exit() in VEL.HLP");  // -s is for man pages
  EXPECT_EQ(Look({"write"}), "write(2) in man2.hlp");
  EXPECT_EQ(Look({"exit_g"}), "exit_group() in VEL.HLP");  // containing: the earlier place first
}

TEST_F(LibraryTest, FilesTheIndexDoesNotCoverAsTheyAreAreSearchedDirectly) {
  Env({"VELPATH=/none:/plain:/stale:/broken"});
  PutDir("/plain", {{"a.hlp", {{"alpha", "1"}}}}, Index::None);
  PutDir("/broken", {{"b.hlp", {{"beta", "1"}}}}, Index::Damaged);
  PutDir("/stale", {{"old.hlp", {{"gamma", "1"}}}, {"kept.hlp", {{"delta", "1"}, {"gamma", "8"}}}});
  // After the index: old.hlp rewritten with other names, new.hlp added, kept.hlp untouched.
  const HlpFile changed{"old.hlp", {{"epsilon", "1"}}};
  AddHelpFile("/stale/old.hlp", HelpOf(changed));
  AddHelpFile("/stale/new.hlp", HelpOf({"new.hlp", {{"zeta", "1"}}}));
  ASSERT_TRUE(Find());
  ASSERT_EQ(lib.Dirs.size(), 3u);  // /none holds nothing
  EXPECT_FALSE(lib.Dirs[0].Indexed);
  EXPECT_TRUE(lib.Dirs[1].Indexed);
  EXPECT_FALSE(lib.Dirs[2].Indexed);
  EXPECT_EQ(Look({"alpha"}), "alpha(1) in a.hlp");
  EXPECT_EQ(Look({"beta"}), "beta(1) in b.hlp");
  EXPECT_EQ(Look({"epsilon"}), "epsilon(1) in old.hlp");
  EXPECT_EQ(Look({"zeta"}), "zeta(1) in new.hlp");
  EXPECT_EQ(Look({"delta"}), "delta(1) in kept.hlp");
  EXPECT_EQ(Look({"gamma"}), "gamma(8) in kept.hlp");  // the index's old gamma(1) is not taken

  // A changed time alone is a change too; a covered file that is gone is not looked for.
  ClearMemoryFiles();
  PutDir("/stale", {{"kept.hlp", {{"delta", "1"}}}, {"gone.hlp", {{"eta", "1"}}}}, Index::Written, "gone.hlp");
  SetMemoryFileTime("/stale/kept.hlp", 5);
  ASSERT_TRUE(Find());
  ASSERT_EQ(lib.Sources.size(), 1u);
  EXPECT_EQ(lib.Sources[0].Covered, -1);
  EXPECT_EQ(Look({"delta"}), "delta(1) in kept.hlp");
  EXPECT_EQ(Look({"eta"}), "");
}

// Without its index, a file velc named for a section (man3.hlp, man3-2.hlp) is searched as that
// section's, so that -s still leaves out the other sections' pages of the same name.
TEST_F(LibraryTest, ASectionsFileSearchedDirectlyKeepsItsSection) {
  Env({"VELPATH=/lib"});
  PutDir("/lib", {{"man1.hlp", {{"printf", "1"}}}, {"man2.hlp", {{"exit", "2"}, {"printf", "3"}}},
                  {"man3-2.hlp", {{"exit", "3"}, {"printf", "3"}}}, {"manual.hlp", {{"exit", "9"}}}},
         Index::Damaged);
  ASSERT_TRUE(Find());
  ASSERT_FALSE(lib.Dirs[0].Indexed);
  const struct {
    const char* word;
    const char* sections;
    const char* page;
  } cases[] = {
      {"printf", "3", "printf(3) in man3-2.hlp"},  // not man2.hlp's printf, a topic in section 2's file
      {"exit", "2", "exit(2) in man2.hlp"},
      {"exit", "3,2", "exit(3) in man3-2.hlp"},
      {"exit", "4", "exit(9) in manual.hlp"},  // a file of no section stands after the sections named
      {"printf", "", "printf(1) in man1.hlp"},
  };
  for (const auto& c : cases) EXPECT_EQ(Look({c.word}, c.sections), c.page) << c.word << " -s " << c.sections;
}

// Without an index a stub cannot be followed: the page it stands for, in a later file, is found
// instead of it (a stub is left out of its file's topic list).
TEST_F(LibraryTest, WithoutTheIndexAPageComesBeforeAStubOfTheSameName) {
  Env({"VELPATH=/lib"});
  PutDir("/lib", {{"man3.hlp", {{"exit", "3"}}}}, Index::None);
  writer::HelpSource stubs;
  stubs.Topics = {{"exit", "exit(3) is in the help file man3.hlp.", true}, {"ls", "ls(1) in man1.hlp", true}};
  stubs.IndexOrder = {2, 1};
  stubs.IndexCount = 1;
  std::string error;
  const writer::Bytes bytes = writer::BuildHelpFile(stubs, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  AddHelpFile("/lib/man1.hlp", bytes);
  ASSERT_TRUE(Find());
  EXPECT_EQ(Look({"exit"}), "exit(3) in man3.hlp");
  EXPECT_EQ(Look({"ls"}), "ls(1) in man1.hlp");
}

TEST_F(LibraryTest, WithoutLibraryFilesThereIsNoLibrary) {
  Env({"VELPATH=/lib"});
  AddHelpFile("/lib/vel.idx", BuildLibraryIndex({}));
  AddHelpFile("/lib/VEL.HLP", HelpOf({"VEL.HLP", {{"x", ""}}}));  // not a *.hlp name
  AddHelpFile("/lib/notes.hlp.txt", {'x'});
  EXPECT_FALSE(Find());
  EXPECT_TRUE(lib.Sources.empty());

  // The XDG directories when VELPATH is unset: the data home, then each data directory.
  Env({"HOME=/home/u", "XDG_DATA_DIRS=/opt/share:relative:/usr/share"});
  PutDir("/usr/share/vel", {{"sys.hlp", {{"exit", "2"}}}});
  PutDir("/home/u/.local/share/vel", {{"mine.hlp", {{"exit", "3"}}}});
  ASSERT_TRUE(Find());
  ASSERT_EQ(lib.Dirs.size(), 2u);
  EXPECT_EQ(lib.Dirs[0].Path, "/home/u/.local/share/vel");
  EXPECT_EQ(lib.Dirs[1].Path, "/usr/share/vel");
  Env({"HOME=/home/u", "XDG_DATA_HOME=/xdg"});
  PutDir("/xdg/vel", {{"x.hlp", {{"exit", "3"}}}});
  ASSERT_TRUE(Find());
  EXPECT_EQ(lib.Dirs[0].Path, "/xdg/vel");
  EXPECT_EQ(lib.Dirs[1].Path, "/usr/share/vel");  // the default data directories
}

TEST_F(LibraryTest, StubsLeadToTheirTargets) {
  Env({"VELPATH=/lib"});
  // man3.hlp refers to write(2) through a stub topic of its own (topic 7).
  std::vector<HlpFile> files = ManPages;
  files[2].Pages.push_back({"write", "2"});
  PutDir("/lib", files, Index::Written, "", {{2, 7, 1, 3}});
  ASSERT_TRUE(Find());
  EXPECT_EQ(Look({"write"}), "write(2) in man2.hlp");  // a stub has no key

  HelpFile* man3File = LibraryFile(lib, 2);
  ASSERT_NE(man3File, nullptr);
  PlaceHelpWindow(man3File, 7, 4, 15);
  uint16_t topic = 7;
  HelpFile* to = FollowStub(lib, man3File, topic);
  ASSERT_NE(to, man3File);
  EXPECT_EQ(topic, 3);
  EXPECT_EQ(SourceOfFile(lib, to), 1);
  EXPECT_EQ(to->WinLeft, 7);  // placed as the file it was reached from
  EXPECT_EQ(to->WinTop, 4);
  EXPECT_EQ(to->WinRows, 12);
  ASSERT_TRUE(LoadTopic(to, topic));
  EXPECT_EQ(LoadedText(to), "write(2) in man2.hlp");
  topic = 2;  // no stub
  EXPECT_EQ(FollowStub(lib, man3File, topic), man3File);
  EXPECT_EQ(topic, 2);
}

TEST(SectionPlace, AsManTakesAList) {
  struct {
    const char* list;
    const char* section;
    uint8_t place;
  } cases[] = {
      {"", "3", 0},       {"3,2", "3", 0},     {"3,2", "2", 1},         {"3,2", "3pm", 0}, {"3pm", "3", NoSection},
      {"3,2", "1", NoSection}, {"3,,2", "2", 1}, {"3,2", "", 2}, {"3PM", "3pm", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SectionPlace(c.list, PStr(c.section)), c.place) << c.list << " " << c.section;
}

TEST(Candidates, TheWholeIdentifierFromAnyLetter) {
  ResetPlatform();
  struct {
    std::string row;
    std::string name;  // the first candidate from every character of it
    std::vector<std::string> then;  // the candidates after it, from its first character
  } cases[] = {
      {"  rc = pthread_create(&t, NULL, run, arg);", "pthread_create", {"pthread"}},
      {"  clock_gettime(CLOCK_MONOTONIC, &ts);", "clock_gettime", {"clock"}},
      {"  signal(SIGCHLD, reap);", "SIGCHLD", {}},
      {"static uint32_t crc;", "uint32_t", {"uint"}},
      {"$ sudo apt-get install mandoc", "apt-get", {"apt"}},
      {"/usr/lib/x86_64-linux-gnu", "x86_64-linux-gnu", {"x86_64", "x"}},
      {"CXX=g++ make", "g++", {"g"}},
      {"$ python3.11 -m venv", "python3.11", {"python3", "python"}},
      {"  std::vector<int> v;", "std::vector", {"std"}},
  };
  for (const auto& c : cases) {
    FillScreen({std::string(80, ' ')});
    FillScreen({c.row});
    const size_t at = c.row.find(c.name);
    ASSERT_NE(at, std::string::npos);
    for (size_t i = 0; i < c.name.size(); ++i) {
      PStr words[MaxCandidates];
      const uint8_t n = CandidatesAt(static_cast<uint8_t>(at + i + 1), 1, words);
      ASSERT_GE(n, 1) << c.row;
      EXPECT_EQ(words[0].View(), c.name) << c.row << " @" << i;
      if (i == 0) {
        std::vector<std::string> rest;
        for (uint8_t k = 1; k < n; ++k) rest.emplace_back(words[k].View());
        EXPECT_EQ(rest, c.then) << c.row;
      }
    }
  }
  struct {
    const char* row;
    uint8_t col;
    std::vector<std::string> words;
  } edges[] = {
      {"see ls.", 6, {"ls.", "ls"}},               // trailing punctuation dropped after
      {"see ls.", 7, {"ls.", "ls"}},
      {"printf(\"%d\")", 7, {"printf"}},            // on the bracket: the name to its left
      {"  std::vector<int>::push_back", 22, {"push_back", "push"}},
      {"a::b", 2, {"a::b", "a"}},
      {"x ::y", 3, {"x"}},                          // a colon that joins nothing: step left
      {"1234 5678", 3, {}},                          // digits alone are no name
      {"   word", 1, {}},
  };
  for (const auto& e : edges) {
    FillScreen({std::string(80, ' ')});
    FillScreen({e.row});
    PStr words[MaxCandidates];
    const uint8_t n = CandidatesAt(e.col, 1, words);
    std::vector<std::string> got;
    for (uint8_t k = 0; k < n; ++k) got.emplace_back(words[k].View());
    EXPECT_EQ(got, e.words) << e.row << " @" << int(e.col);
  }
}

}  // namespace
}  // namespace vel::test
