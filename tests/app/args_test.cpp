// The command line: the forms vel takes and the usage errors it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace vel {
namespace {

// Puts a program name in front, since ParseCommandLine takes a count and an array laid out as main
// gets them; an empty list becomes a count of 1. The vector is taken by value, so the insertion
// leaves the caller's table as it was.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "vel");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, WordsOptionsAndTheEndOfOptions) {
  struct Case {
    std::vector<const char*> args;
    bool haveWord;
    const char* word;
    bool help;
  } cases[] = {
      {{}, false, "", false},
      {{"printf"}, true, "printf", false},
      {{"size_t"}, true, "size_t", false},
      {{"--", "-n"}, true, "-n", false},          // a word that starts with '-'
      {{"--", "--help"}, true, "--help", false},  // after -- nothing is an option
      {{"-"}, true, "-", false},                  // a lone '-' is no option
      {{""}, true, "", false},                    // an empty word: no topic for it
      {{"--help", "x"}, true, "x", true},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    // The row with no arguments has no element 0 to read, so it gets a label of its own.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.Error, "") << what;
    // Word alone cannot tell {} from {""}: both leave it empty, and just the second sets HaveWord.
    EXPECT_EQ(line.HaveWord, c.haveWord) << what;
    EXPECT_EQ(line.Word, c.word) << what;
    EXPECT_EQ(line.Help, c.help) << what;
    EXPECT_FALSE(line.HaveCursor) << what;
  }
}

TEST(CommandLine, SectionsAsManTakesThem) {
  struct Case {
    std::vector<const char*> args;
    const char* sections;  // nullptr: refused
    const char* word;
  } cases[] = {
      {{"-s", "3,2", "printf"}, "3,2", "printf"},
      {{"-s3", "printf"}, "3", "printf"},
      {{"--sections=3pm,1ssl", "x"}, "3pm,1ssl", "x"},
      {{"--sections", "2", "x"}, "2", "x"},
      {{"--", "-s", "3"}, nullptr, ""},  // after -- it is a word, and one word only
      {{"-s"}, nullptr, ""},
      {{"-s", ","}, nullptr, ""},
      {{"-s", "3;rm"}, nullptr, ""},
      {{"-s", ""}, nullptr, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    const std::string what = c.args[0] + std::string(" ") + (c.args.size() > 1 ? c.args[1] : "");
    if (!c.sections) {
      EXPECT_NE(line.Error, "") << what;
      continue;
    }
    EXPECT_EQ(line.Error, "") << what;
    EXPECT_EQ(line.Sections, c.sections) << what;
    EXPECT_EQ(line.Word, c.word) << what;
  }
}

TEST(CommandLine, TheCursorOfAHandedScreen) {
  struct Case {
    std::vector<const char*> args;
    // Column first, as typed: "5,3" is column 5, row 3. Zero is free to mark a refusal because a
    // position of 0 is itself refused, as the "0,3" row shows.
    int col, row;  // 0: refused
  } cases[] = {
      {{"--cursor", "5,3"}, 5, 3},
      {{"--cursor=1,1", "word"}, 1, 1},
      {{"--cursor", "255,255"}, 255, 255},
      {{"--cursor", "281,300"}, 281, 300},  // a terminal larger than the in-memory screen
      {{"--cursor", "65535,1"}, 65535, 1},
      {{"--cursor", "0,3"}, 0, 0},
      {{"--cursor", "65536,1"}, 0, 0},
      {{"--cursor", "5"}, 0, 0},
      {{"--cursor", "5,"}, 0, 0},
      {{"--cursor", "-1,2"}, 0, 0},
      {{"--cursor", "99999999999999999999,2"}, 0, 0},
      {{"--cursor"}, 0, 0},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    // Labels a row by the option's value where that is an argument of its own; the lone --cursor
    // has no second element and is labelled by itself.
    const std::string what = c.args.size() > 1 ? c.args[1] : c.args[0];
    if (c.col == 0) {
      // For a refused row just the presence of a message counts; the other fields are left
      // unchecked.
      EXPECT_NE(line.Error, "") << what;
      continue;
    }
    EXPECT_EQ(line.Error, "") << what;
    EXPECT_TRUE(line.HaveCursor) << what;
    EXPECT_EQ(line.CursorCol, c.col) << what;
    EXPECT_EQ(line.CursorRow, c.row) << what;
  }
}

TEST(CommandLine, TheTmuxBufferThatHoldsTheScreen) {
  struct Case {
    std::vector<const char*> args;
    const char* buffer;  // nullptr: refused
  } cases[] = {
      {{"--cursor", "5,3", "--tmux-buffer", "vel123"}, "vel123"},
      {{"--tmux-buffer=vel7", "--cursor=1,1", "--", "word"}, "vel7"},
      {{"--", "--tmux-buffer", "x"}, nullptr},  // a word, then a second one
      {{"--tmux-buffer"}, nullptr},
      {{"--tmux-buffer="}, nullptr},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    if (c.buffer == nullptr) {
      // There is no buffer name to print here, so the argument count tells the rows apart: 3 for
      // the one with two words, 1 for the others.
      EXPECT_NE(line.Error, "") << c.args.size();
      continue;
    }
    EXPECT_EQ(line.Error, "");
    EXPECT_EQ(line.Buffer, c.buffer);
  }
  // The same start as the refused row above, without the "x": after -- the option's name is a
  // plain word, and one word is accepted.
  EXPECT_EQ(Parse({"--", "--tmux-buffer"}).Word, "--tmux-buffer");
}

TEST(CommandLine, UnknownOptionsAndSecondWordsAreUsageErrors) {
  struct Case {
    std::vector<const char*> args;
    const char* names;  // what the message quotes
  } cases[] = {
      {{"--bogus"}, "--bogus"},     {{"-x"}, "-x"},          {{"printf", "--bogus"}, "--bogus"},
      {{"printf", "puts"}, "puts"}, {{"--", "a", "b"}, "b"},
  };
  for (const auto& c : cases) {
    const CommandLine line = Parse(c.args);
    // An accepted line fails here too: its empty Error does not contain the name, so find gives
    // npos.
    EXPECT_NE(line.Error.find(c.names), std::string::npos) << line.Error;
  }
}

TEST(CommandLine, TheWordInCodePage437) {
  struct Case {
    std::string utf8, cp437;
  } cases[] = {
      {"size_t", "size_t"},
      {"caf\xc3\xa9", "caf\x82"},          // é is 82h
      {"\xe6\x97\xa5\xe6\x9c\xac", "??"},  // no form in code page 437
      {"a\xff"
       "b\xc3",
       "a?b?"},  // not UTF-8, and a character cut short
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  // The string is built within the full expression, while the temporary that CallersWord returns
  // is still alive.
  for (const auto& c : cases) EXPECT_EQ(std::string(CallersWord(c.utf8).View()), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace vel
