// The key tables as stored in the built program: each behind its identification text, with the
// listed start contents, and as the running program starts with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keys/keys.h"
#include "tests/keys/listed_tables.h"
#include "tests/seams/seams.h"

namespace vel {
namespace {

// Every place where `needle` occurs in `hay`.
std::vector<size_t> FindAll(const std::string& hay, const std::string& needle) {
  std::vector<size_t> found;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    found.push_back(at);
  return found;
}

// The tables must be found in the program file behind their texts, so that a patched copy of
// the program changes its keys.
TEST(StoredKeys, TablesStandBehindTheirTextsInTheProgram) {
  const char* dir = std::getenv("VEL_BUILD_DIR");
  if (dir == nullptr) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  std::ifstream in(std::string(dir) + "/vel", std::ios::binary);
  if (!in) GTEST_SKIP() << "the vel program is not built";
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  struct {
    const char* id;
    const std::vector<uint8_t>& listed;
  } tables[] = {{"tphelp key array", test::ListedHelpKeys}, {"tppick key array", test::ListedPickKeys}};
  for (const auto& t : tables) {
    const std::string text = std::string(1, '\x10') + t.id;
    const std::vector<size_t> found = FindAll(image, text);
    ASSERT_EQ(found.size(), 1u) << t.id;
    const size_t start = found[0] + text.size();
    ASSERT_LE(start + t.listed.size(), image.size()) << t.id;
    EXPECT_EQ(image.substr(start, t.listed.size()), std::string(t.listed.begin(), t.listed.end())) << t.id;
  }
}

TEST(StoredKeys, TheProgramStartsWithTheListedTables) {
  EXPECT_EQ(std::vector<uint8_t>(StartHelpKeys(), StartHelpKeys() + HelpKeysSize), test::ListedHelpKeys);
  EXPECT_EQ(std::vector<uint8_t>(StartPickKeys(), StartPickKeys() + PickKeysSize), test::ListedPickKeys);
}

}  // namespace
}  // namespace vel
