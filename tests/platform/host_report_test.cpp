// The cursor position report as it comes back from the terminal, among typed keys and with
// numbers of any length.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"

namespace vel {
namespace {

TEST(CursorReport, FoundAmongKeysWithNumbersSaturated) {
  const std::string digits(40, '9');
  struct {
    std::string bytes;
    bool found;
    int row, col;
    size_t at, end;
  } cases[] = {
      {"\x1b[12;40R", true, 12, 40, 0, 8},
      {"ab\x1b[3;1Rcd", true, 3, 1, 2, 8},
      {"\x1b[A\x1b[7;9R", true, 7, 9, 3, 9},     // a key's sequence before it
      {"\x1b[1;5\x1b[2;6R", true, 2, 6, 5, 11},  // a broken report, then the answer
      {"\x1b[99999999999;99999999999R", true, MaxReportNumber, MaxReportNumber, 0, 26},
      {"\x1b[" + digits + ";" + digits + "R", true, MaxReportNumber, MaxReportNumber, 0, 84},
      {"\x1b[;5R", false, 0, 0, 0, 0},  // a number is missing
      {"\x1b[5;R", false, 0, 0, 0, 0},
      {"\x1b[5;6", false, 0, 0, 0, 0},  // not ended yet
      {"\x1b[5;6~", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int row = 0, col = 0;
    size_t at = 0, end = 0;
    EXPECT_EQ(FindCursorReport(c.bytes, row, col, at, end), c.found) << testing::PrintToString(c.bytes);
    if (!c.found) continue;
    EXPECT_EQ(row, c.row) << testing::PrintToString(c.bytes);
    EXPECT_EQ(col, c.col) << testing::PrintToString(c.bytes);
    EXPECT_EQ(at, c.at) << testing::PrintToString(c.bytes);
    EXPECT_EQ(end, c.end) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace vel
