// The bundled help file against the word rule: the cursor on any letter of an identifier that
// its topics mention finds the topic meant for that word, or the topic list, and never a topic
// whose name merely contains the word; the identifier handed over whole, as an editor or the
// mouse hands it, finds the topic that documents it. Reads the VEL.HLP built beside the tests.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpfile/fixture.h"

namespace vel {
namespace {

using namespace vel::test;

// The words that find their topic through a name that contains them, each chosen for the
// identifiers it is taken from. Every other word must find a topic of exactly its name, or of
// the whole identifier it is part of (CHAR_BIT for BIT), or none, and then vel shows the topic
// list.
const std::map<std::string, std::string> Contained = {
    {"SEEK", "SEEK_SET"},          // SEEK_SET, SEEK_CUR, SEEK_END: the origins of fseek
    {"SET", "SEEK_SET"},           // the end of SEEK_SET
    {"SIZE", "size_t"},            // size_t, SIZE_MAX, and the size parameters of that type
    {"UINT", "uint8_t"},           // uint8_t to uint64_t, uintptr_t, UINT_MAX
    {"MAX", "INT_MAX"},            // INT_MAX, LONG_MAX, ULLONG_MAX: the limits of <limits.h>
    {"SUCCESS", "EXIT_SUCCESS"},   // EXIT_SUCCESS
    {"QUICK", "quick_exit"},       // quick_exit, at_quick_exit
    {"AT", "at_quick_exit"},       // the start of at_quick_exit
    {"ALIGNED", "aligned_alloc"},  // aligned_alloc
    {"ALLOC", "aligned_alloc"},    // the end of aligned_alloc
    {"MB", "mblen"},               // MB_CUR_MAX, MB_LEN_MAX: the lengths that mblen tells
    {"TMP", "tmpnam"},             // TMP_MAX: how many names tmpnam makes
    {"POS", "fgetpos"},            // the fpos_t parameter of fgetpos and fsetpos
    {"CUR", "SEEK_CUR"},           // SEEK_CUR; the CUR of MB_CUR_MAX finds it too
    {"MIN", "INT_MIN"},            // INT_MIN, LONG_MIN and the other limits
    {"VA", "va_list"},             // va_list, va_start, va_arg, va_end, va_copy
    {"ARG", "va_arg"},             // the va_list parameter of the vprintf family
    {"WCHAR", "wchar_t"},          // wchar_t, and the parameter of that type of wctomb
    {"FILENAME", "FILENAME_MAX"},  // FILENAME_MAX, and the file names of fopen and the rest
};

// The identifiers that, handed over whole, find a topic through a name that contains them.
const std::map<std::string, std::string> WholeContained = {
    {"int8_t", "uint8_t"},  // the types of <stdint.h>
};

// The identifiers with an underscore or a digit that the topics use but the library does not
// define (a standard's year, a key, the examples' own names), and a keyword they show without
// explaining it: handed over whole, each finds nothing, and vel shows the topic list.
const std::set<std::string> NotDocumented = {
    "C11",        "C17",       "C99",   "F1",     "s1",        "s2",
    "x1",         "x2",        "by_id", "by_int", "by_locale", "restore_terminal",
    "save_state", "_Noreturn",
};

// Documented identifiers left to the topic list, since a topic of their name would catch a
// word: AS (of int_least32_t and int_fast32_t) is English, ID (of PRId64) the name of many
// variables.
const std::set<std::string> LeftToTheList = {"int_least32_t", "int_fast32_t", "PRId64"};

// The words of the identifiers that a reader puts the cursor on most, with the topic each finds.
const struct {
  const char* Identifier;
  const char* Word;
  const char* Topic;
} Landings[] = {
    {"SEEK_SET", "SEEK", "SEEK_SET"},
    {"SEEK_END", "END", "end"},
    {"SEEK_CUR", "CUR", "SEEK_CUR"},
    {"size_t", "size", "size_t"},
    {"EXIT_SUCCESS", "EXIT", "exit"},
    {"EXIT_FAILURE", "FAILURE", "EXIT_FAILURE"},
    {"uint8_t", "uint", "uint8_t"},
    {"int", "int", "int"},
    {"char", "char", "char"},
    {"buf", "buf", "buf"},
    {"fp", "fp", "fp"},
    {"RAND_MAX", "RAND", "rand"},
    {"va_list", "list", "list"},
    {"_Exit", "Exit", "exit"},
    {"gets", "gets", "gets"},
    {"BUFSIZ", "BUFSIZ", "BUFSIZ"},
    {"stderr", "stderr", "stderr"},
};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A line with its string and character literals emptied and its comments left out: their
// text is no identifier.
std::string WithoutLiterals(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line.compare(i, 2, "/*") == 0) {
      const size_t end = line.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    const char q = line[i];
    out += q;
    if (q != '"' && q != '\'') continue;
    size_t j = i + 1;
    while (j < line.size() && line[j] != q) j += line[j] == '\\' ? 2 : 1;
    if (j >= line.size()) continue;  // an apostrophe in prose
    out += q;
    i = j;
  }
  return out;
}

// The identifiers of a line, with for each whether a '(' follows it; numbers are left out.
std::vector<std::pair<std::string, bool>> Tokens(const std::string& line) {
  std::vector<std::pair<std::string, bool>> out;
  for (size_t i = 0; i < line.size();) {
    if (!IdentChar(line[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && IdentChar(line[j])) ++j;
    if (!std::isdigit(static_cast<unsigned char>(line[i])))
      out.push_back({line.substr(i, j - i), j < line.size() && line[j] == '('});
    i = j;
  }
  return out;
}

bool EndsCode(const std::string& line) {
  const size_t end = line.find_last_not_of(' ');
  return end != std::string::npos && std::string(";{})").find(line[end]) != std::string::npos;
}

// The identifiers a topic's text mentions: every one of its prototype (a first paragraph that
// declares a function, up to a remark set off by two blanks and a parenthesis), of its example
// lines and of indented lines of code; in prose, every one that is called, or that holds an
// underscore or a digit, as no English word does.
std::set<std::string> Identifiers(const std::vector<std::string>& lines) {
  std::set<std::string> out;
  auto all = [&](const std::string& line) {
    for (const auto& t : Tokens(WithoutLiterals(line))) out.insert(t.first);
  };
  bool prototype = false;
  for (const auto& t : Tokens(lines.empty() ? "" : lines[0])) prototype = prototype || t.second;
  for (size_t i = 0; prototype && i < lines.size() && !lines[i].empty(); ++i)
    all(lines[i].substr(0, lines[i].find("  (")));
  bool example = false;
  for (const std::string& line : lines) {
    const std::string code = WithoutLiterals(line);
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, 7, "Example") == 0) {
      example = true;
      all(line.substr(text + 7));
    } else if (example && line.rfind("  ", 0) == 0) {
      all(line);
    } else {
      example = false;
      if (line.rfind("  ", 0) == 0 && EndsCode(code) && code.find_first_of("(=;") != std::string::npos)
        all(line);
    }
    for (const auto& [token, called] : Tokens(code))
      if (called || token.find_first_of("_0123456789") != std::string::npos) out.insert(token);
  }
  return out;
}

// A topic's text as the reader sees it, line by line: colour switches and cross-reference
// codes take no place, a page break ends a line.
std::vector<std::string> ShownLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == XrefStart)
      i += 2;
    else if (b == LineEnd || b == PageBreak)
      lines.emplace_back();
    else if (b >= 1 && b <= 5)
      continue;
    else
      lines.back() += static_cast<char>(b);
  }
  return lines;
}

class BundledWords : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    const char* dir = std::getenv("VEL_BUILD_DIR");
    std::ifstream in(std::string(dir ? dir : "") + "/VEL.HLP", std::ios::binary);
    if (!dir || !in) GTEST_SKIP() << "no bundled VEL.HLP in the build directory";
    const writer::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(Open(bytes), 0);
    for (uint16_t n = 1; n <= help->Header.TopicCount; ++n)
      names.push_back(std::string(TopicName(help, n).View()));
    const HelpFileHeader h = HeaderFrom(bytes.data());
    for (uint16_t i = 1; i <= h.IndexCount; ++i) listed.push_back(Load16(bytes.data() + OrderEntryPos(h, i)));
  }

  // Every identifier the topics mention, with the first topic that mentions it.
  std::map<std::string, std::string> Mentioned() {
    std::map<std::string, std::string> mentionedIn;
    for (uint16_t n = 1; n <= help->Header.TopicCount; ++n) {
      if (!LoadTopic(help, n)) continue;  // a topic without text mentions nothing
      for (const std::string& id : Identifiers(ShownLines(LoadedText(help))))
        mentionedIn.emplace(id, names[n - 1]);
    }
    return mentionedIn;
  }

  // What vel shows for a word the caller hands over, as the shell asks: an equal name first,
  // then a containing one. 0 is the topic list.
  uint16_t WholeLanding(const std::string& word) {
    const PStr w(word.c_str());
    const uint16_t topic = FindTopic(help, w, NameEquals);
    return topic != 0 ? topic : FindTopic(help, w, NameContains);
  }

  // What vel shows with the cursor in column `col` of a row that holds `row`: as the shell
  // asks, an equal name first, then a containing one. "" is the topic list.
  std::string Landing(std::string row, uint8_t col, std::string& word) {
    row.resize(ScreenCols(), ' ');  // nothing of an earlier row stays beside it
    FillScreen({row});
    word = std::string(WordAt(col, 1, true).View());
    uint16_t topic = TopicAtCursor(help, col, 1, true, NameEquals);
    if (topic == 0) topic = TopicAtCursor(help, col, 1, true, NameContains);
    return topic == 0 ? "" : names[topic - 1];
  }

  std::vector<std::string> names;
  std::vector<uint16_t> listed;  // the topics of the topic list, in its order
};

TEST_F(BundledWords, EveryIdentifierOfTheTopicsFindsTheTopicMeantForIt) {
  const std::map<std::string, std::string> mentionedIn = Mentioned();
  // The identifiers of the topics are there to be found, the new ones among them.
  for (const char* id : {"SEEK_SET", "size_t", "EXIT_SUCCESS", "uint8_t", "restrict", "fp", "buf", "va_list",
                         "at_quick_exit", "mbstowcs", "strtoull", "fsetpos"})
    EXPECT_TRUE(mentionedIn.count(id)) << id;

  std::set<std::string> reported;
  std::set<std::string> unused;  // entries of Contained that no identifier has
  for (const auto& entry : Contained) unused.insert(entry.first);
  for (const auto& [id, topic] : mentionedIn) {
    for (size_t col = 1; col <= id.size(); ++col) {
      std::string word;
      const std::string found = Landing(id, static_cast<uint8_t>(col), word);
      // A one-letter word (the s of strlen(s), the t of size_t) is part of nearly every name;
      // no naming keeps it from a containing one.
      if (word.size() < 2 || !reported.insert(Upper(word)).second) continue;
      const auto meant = Contained.find(Upper(word));
      if (meant != Contained.end()) {
        EXPECT_EQ(found, meant->second) << "the word " << word << " of " << id << " in " << topic;
        unused.erase(meant->first);
      } else
        EXPECT_TRUE(found.empty() || Upper(found) == Upper(word) || Upper(found) == Upper(id))
            << "the word " << word << " of " << id << " in " << topic << " finds " << found
            << ", a name that only contains it";
    }
  }
  EXPECT_GT(reported.size(), 100u);
  EXPECT_TRUE(unused.empty()) << "no identifier has the word " << *unused.begin();
}

TEST_F(BundledWords, TheWordsReadersLookUpMostFindTheirTopics) {
  for (const auto& c : Landings) {
    const std::string id(c.Identifier);
    const size_t at = Upper(id).find(Upper(c.Word));
    ASSERT_NE(at, std::string::npos) << id;
    // Every letter of the word finds the same topic.
    for (size_t i = 0; i < std::string(c.Word).size(); ++i) {
      std::string word;
      EXPECT_EQ(Landing("  " + id + "  ", static_cast<uint8_t>(3 + at + i), word), c.Topic) << id;
      EXPECT_EQ(word, c.Word) << id;
    }
  }
}

TEST_F(BundledWords, EveryIdentifierOfTheTopicsHandedWholeFindsTheTopicThatDocumentsIt) {
  const std::map<std::string, std::string> mentionedIn = Mentioned();
  // The names the topics document under another topic's name are there to be found.
  for (const char* id : {"EXIT_FAILURE", "SEEK_END", "SEEK_CUR", "SIZE_MAX", "uint32_t", "va_list",
                         "LONG_MAX", "MB_LEN_MAX", "_IONBF", "wchar_t", "HUGE_VALL", "PRId64", "LC_COLLATE"})
    EXPECT_TRUE(mentionedIn.count(id)) << id;

  std::set<std::string> toTheList = NotDocumented;
  toTheList.insert(LeftToTheList.begin(), LeftToTheList.end());
  std::set<std::string> unused = toTheList;  // entries of the tables that no topic has
  for (const auto& entry : WholeContained) unused.insert(entry.first);
  size_t found = 0;
  for (const auto& [id, topic] : mentionedIn) {
    if (id.size() < 2) continue;  // a one-letter word is part of nearly every name
    unused.erase(id);
    const uint16_t n = WholeLanding(id);
    const std::string where = id + " (in " + topic + ")";
    if (n == 0) {
      // The words the cursor rule cuts at an underscore or a digit are the ones only an editor
      // or the mouse hands over whole: each the topics document must find its topic.
      EXPECT_TRUE(id.find_first_of("_0123456789") == std::string::npos || toTheList.count(id))
          << where << " finds no topic";
      continue;
    }
    ++found;
    EXPECT_FALSE(toTheList.count(id)) << where << " finds " << names[n - 1];
    const std::string& name = names[n - 1];
    if (Upper(name) != Upper(id)) {
      const auto meant = WholeContained.find(id);
      const auto word = Contained.find(Upper(id));
      EXPECT_TRUE((meant != WholeContained.end() && meant->second == name) ||
                  (word != Contained.end() && word->second == name))
          << where << " finds " << name << ", a name that only contains it";
      continue;
    }
    // A topic of the identifier's own name, or one that shows the text of the topic that
    // documents it: either way its text names the identifier.
    ASSERT_TRUE(LoadTopic(help, n)) << where;
    bool named = false;
    for (const std::string& line : ShownLines(LoadedText(help)))
      for (const auto& token : Tokens(line)) named = named || token.first == id;
    EXPECT_TRUE(named) << where << " finds the topic " << name << ", whose text does not name it";
  }
  EXPECT_GT(found, 100u);
  EXPECT_TRUE(unused.empty()) << "no topic mentions " << *unused.begin();
}

// A topic that only shows another's text under a name of its own is left out of the topic
// list: there every text is offered once.
TEST_F(BundledWords, TheTopicListOffersEveryTextOnce) {
  std::map<std::string, std::string> shownBy;
  for (const uint16_t n : listed) {
    if (!LoadTopic(help, n)) continue;
    const auto [it, fresh] = shownBy.emplace(LoadedText(help), names[n - 1]);
    EXPECT_TRUE(fresh) << names[n - 1] << " shows the text of " << it->second;
  }
  EXPECT_GT(shownBy.size(), 100u);
}

}  // namespace
}  // namespace vel
