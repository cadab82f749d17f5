// Small libraries for tests: help files of man-page-like topics, written with the help writer,
// and their directory's index, written with the index writer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "tests/support/support.h"

namespace vel::test {

// man's section order of a Debian manpath configuration, as velc ranks sections.
inline uint16_t RankOf(const std::string& section) {
  static const char* Order[] = {"1", "n", "l", "8", "3", "2", "3posix", "3pm", "3perl", "3am", "5", "4", "9", "6", "7"};
  for (uint16_t i = 0; i < std::size(Order); ++i) {
    if (section == Order[i]) return i;
  }
  return section.empty() ? NoRank : 100;
}

// A page of a library file: its name and section ("" for a file not made of man pages), and its
// text (by default "NAME(SECTION) in FILE").
struct Page {
  std::string Name;
  std::string Section;
  std::string Text = "";
};
struct HlpFile {
  std::string Name;  // base name, "man3.hlp"
  std::vector<Page> Pages;
  uint8_t WinWidth = 60;
};
enum class Index { Written, None, Damaged };

// A help file whose topic n is Pages[n - 1], with the text "NAME(SECTION) in FILE".
inline writer::Bytes HelpOf(const HlpFile& f) {
  writer::HelpSource src;
  src.WinWidth = f.WinWidth;
  for (const Page& p : f.Pages)
    src.Topics.push_back({p.Name, p.Text.empty() ? p.Name + "(" + p.Section + ") in " + f.Name : p.Text, true});
  std::string error;
  writer::Bytes bytes = writer::BuildHelpFile(src, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// The files of a library directory as velc leaves them: each help file, then its index (the
// file named in `gone` is indexed but left out). Stubs are (file, topic, target file, target
// topic); a stub topic has no key. `put` gets each file's name and bytes, and yields the time the
// file system gives it.
template <class Put>
void LibraryDir(const std::vector<HlpFile>& files, Put put, Index index = Index::Written, const std::string& gone = "",
                const std::vector<IndexStub>& stubs = {}) {
  LibraryIndexSource src;
  src.Stubs = stubs;
  for (const HlpFile& f : files) {
    const writer::Bytes bytes = HelpOf(f);
    const uint64_t mtime = f.Name != gone ? put(f.Name, bytes) : 0;
    const auto n = static_cast<uint16_t>(src.Files.size());
    src.Files.push_back({f.Name, bytes.size(), mtime});
    for (size_t t = 0; t < f.Pages.size(); ++t) {
      const auto topic = static_cast<uint16_t>(t + 1);
      const bool stub = std::any_of(stubs.begin(), stubs.end(), [&](const IndexStub& st) {
        return st.File == n && st.Topic == topic;
      });
      if (stub) continue;
      const std::string& name = f.Pages[t].Name;
      src.Keys.push_back({NameKey, n, topic, RankOf(f.Pages[t].Section), name, "", f.Pages[t].Section, ""});
      // A C++ name also by each part after a "::", as velc writes it.
      for (size_t at = name.find("::"); at != std::string::npos && at + 2 < name.size(); at = name.find("::", at + 2))
        src.Keys.push_back({SuffixKey, n, topic, RankOf(f.Pages[t].Section), name, name.substr(at + 2),
                            f.Pages[t].Section, ""});
    }
  }
  if (index == Index::None) return;
  std::vector<uint8_t> bytes = BuildLibraryIndex(src);
  if (index == Index::Damaged) bytes.resize(bytes.size() - 1);
  (void)put(LibraryIndexName, bytes);
}

// The same in the in-memory file system, in directory `dir`.
inline void PutDir(const std::string& dir, const std::vector<HlpFile>& files, Index index = Index::Written,
                   const std::string& gone = "", const std::vector<IndexStub>& stubs = {}) {
  LibraryDir(
      files,
      [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        AddHelpFile(dir + "/" + name, bytes);
        return uint64_t{0};
      },
      index, gone, stubs);
}

inline void PutVelHlp(const std::string& path, const std::vector<std::string>& names) {
  HlpFile f{"VEL.HLP", {}};
  for (const std::string& n : names) f.Pages.push_back({n, ""});
  AddHelpFile(path, HelpOf(f));
}

}  // namespace vel::test
