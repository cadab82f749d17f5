// The library writer: documents into help files that each keep the format's limits and check
// clean, every name a topic of its whole name, names that documents share in different files,
// references across files through stubs that the index follows, the index itself, and a library
// brought up to date by running again.
#include "tools/velc/library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tools/velc/man.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using velc::Bytes;
using velc::Diags;
using velc::Document;

std::string Joined(const Diags& d) {
  std::string s;
  for (const auto& x : d.List) s += velc::FormatDiag(x) + "\n";
  return s;
}

Document Doc(const std::string& name, const std::string& section, std::vector<std::string> listed = {},
             std::vector<std::string> lines = {"text"}) {
  Document d;
  d.Source = "man" + section.substr(0, 1) + "/" + name + "." + section;
  d.Names = {name};
  d.OwnNames = 1;
  for (std::string& n : listed) d.Names.push_back(std::move(n));
  d.Section = section;
  d.Group = section.substr(0, 1);
  d.Description = "the page of " + name;
  d.Rank = velc::ManRank(velc::SectionOrder("/nonexistent"), section, 0);
  for (const std::string& l : lines) d.Lines.push_back({l, std::string(l.size(), '\0')});
  // Every "name(section)" of its lines a reference, as the man import finds them.
  for (size_t l = 0; l < d.Lines.size(); ++l)
    for (const velc::PageRef& r : velc::FindPageRefs(d.Lines[l].Text))
      d.Refs.push_back({l, r.Col, r.Len, r.Name, r.Section, ""});
  return d;
}

// A library folder written from documents, read back: each file's topics, and the index.
struct Library {
  std::string Dir;
  velc::LibraryResult Result;
  velc::Report Report;
  std::map<std::string, velc::FileModel> Files;  // by name
  std::vector<IndexEntry> Keys;
  std::vector<IndexedFile> Covered;

  std::string Stem = "man";

  explicit Library(const std::string& dir) : Dir(dir) {}
  bool Write(const std::vector<Document>& docs) {
    velc::LibraryOptions o;
    o.Output = Dir;
    o.Stem = Stem;
    o.Threads = 3;
    velc::LibraryWriter writer(o);
    for (const Document& d : docs) writer.Add(velc::PrepareDocument(d));
    std::string why;
    Report = velc::Report();
    if (!writer.Write(Result, Report, why)) {
      ADD_FAILURE() << why;
      return false;
    }
    Files.clear();
    for (const velc::LibraryFile& f : Result.Files) {
      std::ifstream in(Dir + "/" + f.Name, std::ios::binary);
      const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
      Diags read, check;
      Files[f.Name] = velc::ReadHelpImage(f.Name, bytes, read);
      EXPECT_TRUE(velc::CheckHelpFile(f.Name, bytes, check)) << Joined(check);
      EXPECT_EQ(check.Warnings(), 0u) << Joined(check);
    }
    Keys.clear();
    Covered.clear();
    LibraryIndex index;
    if (!OpenLibraryIndex(Dir + "/vel.idx", index)) {
      ADD_FAILURE() << "no index";
      return false;
    }
    uint32_t pos = index.FilesPos;
    for (uint16_t f = 0; f < index.FileCount; ++f) {
      PStr name;
      FileInfo info;
      EXPECT_TRUE(ReadIndexedFile(index, pos, name, info));
      Covered.push_back({std::string(name.View()), info.Size, info.MTime});
    }
    for (uint32_t i = 0; i < index.KeyCount; ++i) {
      IndexEntry e;
      EXPECT_TRUE(ReadIndexEntry(index, i, e));
      Keys.push_back(e);
    }
    CloseLibraryIndex(index);
    return true;
  }
  // The topic's name in the file an index entry names.
  const velc::FileTopic& TopicOf(const IndexEntry& e) const {
    return Files.at(Covered.at(e.File).Name).Topics.at(e.Topic - 1u);
  }
  std::vector<IndexEntry> Named(const std::string& name) const {
    std::vector<IndexEntry> out;
    for (const IndexEntry& e : Keys)
      if (e.Kind == NameKey && e.Name.View() == name) out.push_back(e);
    return out;
  }
};

class LibraryWriter : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vel-lib-XXXXXX";
    Dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string Dir;
};

// A file whose topic list inside the help window would cut a name is said in the report, with
// the width that shows every name whole; at that width nothing is said.
TEST_F(LibraryWriter, ATopicListThatCutsNamesIsWarnedOf) {
  for (const int width : {40, 41}) {
    velc::LibraryOptions o;
    o.Output = Dir;
    o.Stem = "man";
    o.WinWidth = static_cast<uint8_t>(width);
    velc::LibraryWriter writer(o);
    writer.Add(velc::PrepareDocument(Doc("EXIT_SUCCESS", "3", {"fopen", "printf", "strlen"})));
    velc::LibraryResult result;
    velc::Report report;
    std::string why;
    ASSERT_TRUE(writer.Write(result, report, why)) << why;
    const std::vector<std::string> lines = report.Lines();
    if (width == 41) {
      EXPECT_EQ(lines, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("man3.hlp: the topic list inside the help window (F1) shows names of at most 11 "
                            "characters in its 3 columns, and a listed name has 12: it is cut; --width 41"),
              std::string::npos)
        << lines[0];
  }
}

// The cases a machine's manual brings, in one library: every name is a key of its whole name,
// the key leads to a topic of that name, and each file keeps the format's limits and checks
// clean (Library::Write).
TEST_F(LibraryWriter, EveryNameIsATopicOfItsWholeName) {
  std::vector<Document> docs;
  // Many one-part pages of long names beside short ones: at 200 characters a file holds 326
  // topics, so these need several files of their own.
  for (int i = 0; i < 700; ++i) docs.push_back(Doc(std::string(190, 'x') + "_" + std::to_string(1000 + i), "3pm"));
  // More short names than one file holds (10,923 topics at most).
  for (int i = 0; i < 12000; ++i)
    docs.push_back(Doc(std::string("n").append(std::to_string(100000 + i)), "3"));
  // Names two pages share: exit in sections 2 and 3, Error and error; names of one page that
  // differ only in case, _exit and _Exit, which find its one topic.
  docs.push_back(Doc("exit", "2", {"_exit", "_Exit"}, {"the system call"}));
  docs.push_back(Doc("exit", "3", {}, {"the library call"}));
  docs.push_back(Doc("Error", "3pm", {}, {"the Perl module"}));
  docs.push_back(Doc("error", "3", {}, {"the C function"}));
  // A name of 254 characters, the most a topic's name holds.
  docs.push_back(Doc(std::string(254, 'L'), "3"));
  Library lib(Dir);
  ASSERT_TRUE(lib.Write(docs));
  EXPECT_GT(lib.Files.size(), 4u);
  EXPECT_EQ(lib.Report.Lines(), std::vector<std::string>{});
  std::set<std::string> inFiles;
  for (const auto& [name, model] : lib.Files) {
    ASSERT_TRUE(model.Readable) << name;
    EXPECT_LE(size_t{model.Header.TopicCount} * model.Header.NameSize, 65535u) << name;
  }
  size_t keys = 0;
  for (const IndexEntry& e : lib.Keys) {
    EXPECT_TRUE(CompareNoCase(PStr(lib.TopicOf(e).Name), e.Name)) << e.Name.View();
    keys += 1;
  }
  EXPECT_EQ(lib.Named("_Exit").at(0).Topic, lib.Named("_exit").at(0).Topic);
  size_t names = 0;
  for (const Document& d : docs) names += d.Names.size();
  EXPECT_EQ(keys, names);
  for (const Document& d : docs)
    for (const std::string& n : d.Names) EXPECT_FALSE(lib.Named(n).empty()) << n;

  // Each page that shares a name keeps it, in another file than the other, with man's rank.
  const auto exits = lib.Named("exit");
  ASSERT_EQ(exits.size(), 2u);
  EXPECT_NE(exits[0].File, exits[1].File);
  std::map<std::string, uint16_t> rank;
  for (const IndexEntry& e : exits) {
    rank[std::string(e.Section.View())] = e.Rank;
    EXPECT_EQ(lib.TopicOf(e).Decoded.substr(0, 4), "the ");
    EXPECT_EQ(e.Description.View(), "the page of exit");
  }
  EXPECT_LT(rank["3"], rank["2"]);  // man's order: 1 n l 8 3 0 2 ...
  const auto errors = lib.Named("Error"), lower = lib.Named("error");
  ASSERT_EQ(errors.size(), 1u);
  ASSERT_EQ(lower.size(), 1u);
  EXPECT_NE(errors[0].File, lower[0].File);
  EXPECT_EQ(lib.TopicOf(errors[0]).Decoded.substr(0, 15), "the Perl module");
  EXPECT_EQ(lib.TopicOf(lower[0]).Decoded.substr(0, 14), "the C function");
}

// A reference to a page of the same file is a cross-reference to it; one to a page in another
// file leads to a stub topic of the referring file, named as the page, whose text names the page
// and its file, and which the index's stub table maps to the page's topic.
TEST_F(LibraryWriter, ReferencesAcrossFilesGoThroughStubs) {
  std::vector<Document> docs = {
      Doc("printf", "3", {"fprintf"}, {"see write(2), puts(3) and gone(3)"}),
      Doc("puts", "3", {}, {"see printf(3)"}),
      Doc("write", "2", {}, {"see fprintf(3)"}),
  };
  Library lib(Dir);
  ASSERT_TRUE(lib.Write(docs));
  ASSERT_EQ(lib.Files.size(), 2u);
  const velc::FileModel& man3 = lib.Files.at("man3.hlp");
  const velc::FileModel& man2 = lib.Files.at("man2.hlp");
  auto topic = [](const velc::FileModel& m, const std::string& name) {
    for (size_t i = 0; i < m.Topics.size(); ++i)
      if (m.Topics[i].Name == name) return static_cast<uint16_t>(i + 1);
    return uint16_t{0};
  };
  const std::string& printf = man3.Topics.at(topic(man3, "printf") - 1u).Decoded;
  const std::string want = "see " + writer::Xref(topic(man3, "write"), "write(2)") + ", " +
                           writer::Xref(topic(man3, "puts"), "puts(3)") + " and gone(3)\r";
  EXPECT_EQ(printf.substr(0, want.size()), want);
  // The stub: named as the page, not listed, its one line naming page and file.
  const uint16_t stub = topic(man3, "write");
  ASSERT_NE(stub, 0);
  EXPECT_GT(stub, man3.Header.IndexCount);
  EXPECT_EQ(man3.Topics[stub - 1u].Decoded.substr(0, 39), "write(2) is in the help file man2.hlp.\r");
  // From man2, fprintf leads to printf's topic through a stub named fprintf.
  const uint16_t back = topic(man2, "fprintf");
  ASSERT_NE(back, 0);
  ASSERT_EQ(lib.Result.Stubs.size(), 2u);
  std::map<std::string, uint16_t> file;
  for (uint16_t f = 0; f < lib.Covered.size(); ++f) file[lib.Covered[f].Name] = f;
  for (const velc::LibraryStub& s : lib.Result.Stubs) {
    if (s.File == file["man3.hlp"]) {
      EXPECT_EQ(s.Topic, stub);
      EXPECT_EQ(s.TargetFile, file["man2.hlp"]);
      EXPECT_EQ(s.TargetTopic, topic(man2, "write"));
    } else {
      EXPECT_EQ(s.Topic, back);
      EXPECT_EQ(s.TargetFile, file["man3.hlp"]);
      EXPECT_EQ(s.TargetTopic, topic(man3, "fprintf"));
    }
  }
  uint16_t tf = 0, tt = 0;
  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex(Dir + "/vel.idx", index));
  EXPECT_TRUE(FindStub(index, file["man3.hlp"], stub, tf, tt));
  EXPECT_EQ(tf, file["man2.hlp"]);
  EXPECT_EQ(tt, topic(man2, "write"));
  CloseLibraryIndex(index);
  // Stubs have no keys: write is found once, in man2.
  ASSERT_EQ(lib.Named("write").size(), 1u);
  EXPECT_EQ(lib.Covered[lib.Named("write")[0].File].Name, "man2.hlp");
}

// The same documents give the same bytes, index included; a run after pages went away writes
// fewer files and removes the library's files that no longer belong, and nothing else: another
// import's files stay, and so do their names and stubs in the index.
TEST_F(LibraryWriter, RunningAgainBringsTheLibraryUpToDate) {
  Library lib(Dir);
  // Two documents of another import, grep referring to sed by its Id, in files of their own, so
  // that the reference is a stub.
  std::vector<Document> info = {Doc("grep", "info", {}, {"see sed"}), Doc("sed", "info")};
  info[0].Refs = {{0, 4, 3, "", "", "(sed)"}};
  info[1].Id = "(sed)";
  info[1].Group = "other";
  lib.Stem = "info-";
  ASSERT_TRUE(lib.Write(info));
  lib.Stem = "man";
  std::vector<Document> docs;
  for (int i = 0; i < 12000; ++i)
    docs.push_back(Doc(std::string("n").append(std::to_string(100000 + i)), "3"));
  docs.push_back(Doc("ls", "1"));
  std::ofstream(Dir + "/notes.hlp") << "a file of the user's";
  std::ofstream(Dir + "/manual.hlp") << "another";
  ASSERT_TRUE(lib.Write(docs));
  auto bytes = [&]() {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(Dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      all[e.path().filename()] = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return all;
  };
  const auto first = bytes();
  EXPECT_EQ(first.size(), 9u);  // man1, man3, man3-2, the index and the grams, info's two, the user's two
  ASSERT_TRUE(lib.Write(docs));
  EXPECT_EQ(bytes(), first);

  docs.resize(100);
  ASSERT_TRUE(lib.Write(docs));
  EXPECT_EQ(lib.Result.Removed, (std::vector<std::string>{"man1.hlp", "man3-2.hlp"}));
  std::set<std::string> left;
  for (const auto& [name, text] : bytes()) left.insert(name);
  EXPECT_EQ(left, (std::set<std::string>{"info-i.hlp", "info-other.hlp", "man3.hlp", "manual.hlp", "notes.hlp",
                                         "vel.grams", "vel.idx"}));
  std::vector<std::string> covered;
  for (const IndexedFile& f : lib.Covered) covered.push_back(f.Name);
  EXPECT_EQ(covered, (std::vector<std::string>{"man3.hlp", "info-i.hlp", "info-other.hlp"}));
  ASSERT_EQ(lib.Named("grep").size(), 1u);
  EXPECT_EQ(lib.Named("grep")[0].File, 1);
  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex(Dir + "/vel.idx", index));
  ASSERT_EQ(index.StubCount, 1u);
  IndexStub stub;
  ASSERT_TRUE(ReadIndexStub(index, 0, stub));
  CloseLibraryIndex(index);
  EXPECT_EQ(stub.File, 1);
  EXPECT_EQ(stub.TargetFile, 2);
  EXPECT_EQ(stub.TargetTopic, lib.Named("sed")[0].Topic);
}

// Imports of other kinds write files of their own stems into the same folder: each run's index
// goes on covering the others' files while they are as it saw them, with their keys and stubs.
TEST_F(LibraryWriter, ImportsOfOtherKindsShareTheIndex) {
  Library man(Dir);
  ASSERT_TRUE(man.Write({Doc("printf", "3"), Doc("ls", "1")}));
  Library info(Dir);
  info.Stem = "info-";
  Document node = Doc("(tiny)Top", "");
  node.Group = "tiny";
  node.Id = "top";
  Document other = Doc("(tiny)Next", "");
  other.Group = "tiny";
  other.Lines = {{"back to top", std::string(11, '\0')}};
  other.Refs = {{0, 8, 3, "", "", "top"}};
  ASSERT_TRUE(info.Write({node, other}));
  auto names = [](const Library& lib) {
    std::set<std::string> out;
    for (const IndexEntry& e : lib.Keys)
      if (e.Kind == NameKey) out.insert(lib.Covered.at(e.File).Name + ":" + std::string(e.Name.View()));
    return out;
  };
  EXPECT_EQ(names(info), (std::set<std::string>{"info-tiny.hlp:(tiny)Next", "info-tiny.hlp:(tiny)Top",
                                                "man1.hlp:ls", "man3.hlp:printf"}));
  // The man pages again: the Info manual's keys stay, its file still covered.
  ASSERT_TRUE(man.Write({Doc("printf", "3"), Doc("ls", "1")}));
  EXPECT_EQ(names(man), names(info));
  // A file changed since the index saw it is no longer covered; the rest is.
  std::ofstream(Dir + "/man1.hlp", std::ios::app) << "x";
  ASSERT_TRUE(info.Write({node, other}));
  EXPECT_EQ(names(info),
            (std::set<std::string>{"info-tiny.hlp:(tiny)Next", "info-tiny.hlp:(tiny)Top", "man3.hlp:printf"}));
}

}  // namespace
}  // namespace vel
