// Strings, upper-casing, byte search and the path helpers in both conventions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vel {
namespace {

TEST(UpperCase, AsciiAndAccentTable) {
  for (int c = 0; c < 256; ++c) {
    uint8_t ch = static_cast<uint8_t>(c);
    // Codes 81h to A7h are left to the table and the last loop. Outside them only a to z may
    // change, each by 32: 61h becomes 41h.
    if (c >= 0x81 && c <= 0xA7) continue;
    uint8_t want = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : ch;
    EXPECT_EQ(UpperCaseChar(ch), want) << c;
  }
  // Some accented letters fall to a plain capital, so the mapping cannot be undone: 83h, 85h, A0h
  // and A6h all give 41h.
  struct {
    uint8_t from, to;
  } table[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
      {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92},
      {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41},
      {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
  };
  // Remembers which codes the table covers, so that the last loop can require the rest of the
  // range, such as 8Eh and A5h, to map to themselves.
  std::vector<bool> mapped(256);
  for (const auto& t : table) {
    EXPECT_EQ(UpperCaseChar(t.from), t.to) << std::hex << int{t.from};
    mapped[t.from] = true;
  }
  for (int c = 0x81; c <= 0xA7; ++c) {
    if (!mapped[c]) {
      EXPECT_EQ(UpperCaseChar(static_cast<uint8_t>(c)), c) << std::hex << c;
    }
  }
  EXPECT_EQ(UpperCaseString(PStr("caf\x82 x1_")).View(), "CAF\x90 X1_");
}

TEST(Strings, CompareNoCase) {
  // A prefix is not a match, and case folding follows the accent table too: 84h equals 8Eh because
  // it upper-cases to it.
  struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"Frame", "fRAME", true}, {"frame", "frames", false}, {"caf\x82", "CAF\x90", true},
      {"", "", true},           {"a", "b", false},          {"\x84", "\x8E", true},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareNoCase(PStr(c.a), PStr(c.b)), c.same) << c.a << " " << c.b;
}

TEST(Strings, FindBytes) {
  // Offsets count from 0, and an empty needle is not found, unlike with std::string::find. In
  // "aaab" the match at 0 breaks off at the third byte, so the search has to resume at 1 and not
  // after the bytes already compared. The explicit lengths keep the zero bytes in the last case.
  struct {
    std::string hay, needle;
    int32_t at;
  } cases[] = {
      {"PATH=x", "PATH=", 0},
      {"xxPATH=", "PATH=", 2},
      {"aaab", "aab", 1},
      {"abc", "abcd", -1},
      {"abc", "", -1},
      {"abc", "x", -1},
      {std::string("a\0\0b", 4), std::string("\0\0", 2), 1},
  };
  for (const auto& c : cases) {
    // The parameter must stay a reference: the pointer returned points into the caller's string,
    // and a copy would be gone before FindBytes reads it.
    auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    EXPECT_EQ(FindBytes(bytes(c.hay), c.hay.size(), bytes(c.needle), c.needle.size()), c.at) << c.hay;
  }
}

TEST(Strings, LengthLimitsAndPadding) {
  std::string longer(300, 'x');
  EXPECT_EQ(PStr(longer).Len(), 255);
  // One character short of full, so of "abc" only the a fits and the rest is dropped. Characters
  // count from 1, which makes s[255] the last one.
  PStr s(std::string(254, 'y'));
  s.Append("abc");
  EXPECT_EQ(s.Len(), 255);
  EXPECT_EQ(s[255], 'a');
  s.Append(uint8_t{'z'});
  EXPECT_EQ(s.Len(), 255);

  PStr twice("ab");
  // Source and target are the same object, so the length to copy must not grow along with the
  // result.
  twice.Append(twice);
  EXPECT_EQ(twice.View(), "abab");

  // The first byte is the stored length. With room for 4 bytes it is cut from 9 to 3; with room
  // for 0 not even the length byte counts.
  const uint8_t stored[] = {9, 'a', 'b', 'c'};  // claims more than the room holds
  EXPECT_EQ(PStr::FromStored(stored, 4).View(), "abc");
  EXPECT_EQ(PStr::FromStored(stored, 0).Len(), 0);

  EXPECT_EQ(PadRight(PStr("ab"), 5).View(), "ab   ");
  // Padding only lengthens: text already wider than the asked width comes back whole.
  EXPECT_EQ(PadRight(PStr("abcdef"), 3).View(), "abcdef");
  EXPECT_EQ(RepeatChar(0xCD, 3).View(), "\xCD\xCD\xCD");
  EXPECT_EQ(RepeatChar('x', 0).Len(), 0);
}

// The candidate next to a program: its directory, a separator where needed, then the name.
std::string Beside(const std::string& program, PathStyle style) {
  // A bare program name must give a bare candidate. The empty directory therefore gets no
  // separator, which would turn it into the root.
  return WithBackslash(DirectoryOf(program, style), style) + "VEL.HLP";
}

TEST(Paths, DirectoryOfProgram) {
  struct {
    PathStyle style;
    const char *program, *candidate;
  } cases[] = {
      {PathStyle::Dos, "C:\\TOOLS\\VIEW.EXE", "C:\\TOOLS\\VEL.HLP"},
      {PathStyle::Dos, "C:\\VIEW.EXE", "C:\\VEL.HLP"},
      {PathStyle::Dos, "C:VIEW.EXE", "C:VEL.HLP"},
      {PathStyle::Dos, "\\VIEW.EXE", "\\VEL.HLP"},
      {PathStyle::Dos, "VIEW.EXE", "VEL.HLP"},
      {PathStyle::Dos, "C:\\A\\B/VIEW.EXE", "C:\\A\\VEL.HLP"},  // '/' is no separator for Dos
      {PathStyle::Host, "/usr/local/bin/vel", "/usr/local/bin/VEL.HLP"},
      {PathStyle::Host, "/vel", "/VEL.HLP"},
      {PathStyle::Host, "vel", "VEL.HLP"},
      {PathStyle::Host, "/opt/c:d\\e/vel", "/opt/c:d\\e/VEL.HLP"},  // no drive colon, no backslash
  };
  for (const auto& c : cases) EXPECT_EQ(Beside(c.program, c.style), c.candidate) << c.program;

  EXPECT_EQ(WithBackslash("D:\\BIN\\", PathStyle::Dos), "D:\\BIN\\");
  // For Dos, "E:" means the current directory of that drive, and a backslash would change it to
  // the drive's root. For Host it is an ordinary name and gets its slash.
  EXPECT_EQ(WithBackslash("E:", PathStyle::Dos), "E:");
  EXPECT_EQ(WithBackslash("", PathStyle::Dos), "");
  EXPECT_EQ(WithBackslash("/opt/", PathStyle::Host), "/opt/");
  EXPECT_EQ(WithBackslash("E:", PathStyle::Host), "E:/");
}

std::vector<std::string> Candidates(const std::string& value, PathStyle style) {
  // The callback captures nothing, so the style and the growing list reach it through the context
  // pointer.
  struct Acc {
    PathStyle style;
    std::vector<std::string> out;
  } acc{style, {}};
  SplitPathList(
      value, style,
      [](std::string_view dir, void* context) {
        auto* a = static_cast<Acc*>(context);
        a->out.push_back(WithBackslash(dir, a->style) + "VEL.HLP");
      },
      &acc);
  return acc.out;
}

TEST(Paths, SplitPathList) {
  using V = std::vector<std::string>;
  // The lengths sit on both sides of the Dos limit: the entry of 256 is left out whole, not cut to
  // 255, and the one after it is still delivered.
  const std::string fits(255, 'a'), over(256, 'b'), huge(5000, 'c');
  // Empty entries, from a leading, doubled or trailing separator, give no candidate. The separator
  // depends on the style: under Host "C:\DOS;D:" splits at the colons into "C" and "\DOS;D".
  struct {
    std::string value;
    PathStyle style;
    V candidates;
  } cases[] = {
      {"C:\\DOS;;D:\\BIN\\;E:", PathStyle::Dos, {"C:\\DOS\\VEL.HLP", "D:\\BIN\\VEL.HLP", "E:VEL.HLP"}},
      {";C:\\X;", PathStyle::Dos, {"C:\\X\\VEL.HLP"}},
      {"", PathStyle::Dos, {}},
      {"/usr/bin::/opt/x/:", PathStyle::Host, {"/usr/bin/VEL.HLP", "/opt/x/VEL.HLP"}},
      {"C:\\DOS;D:", PathStyle::Host, {"C/VEL.HLP", "\\DOS;D/VEL.HLP"}},
      // A DOS string holds 255 characters; the host takes an entry of any length.
      {over + ";" + fits, PathStyle::Dos, {fits + "\\VEL.HLP"}},
      {over + ":" + huge, PathStyle::Host, {over + "/VEL.HLP", huge + "/VEL.HLP"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Candidates(c.value, c.style), c.candidates) << c.value.substr(0, 40);
}

}  // namespace
TEST(Strings, ReadDecimalTakesTheLeadingDigitsAndSaturates) {
  struct {
    const char* text;
    uint64_t most;
    size_t digits;
    uint64_t value;
  } cases[] = {
      {"", 99, 0, 0},
      {"x1", 99, 0, 0},
      {"007", 99, 3, 7},
      {"42;7R", 99, 2, 42},
      {"123", 99, 3, 99},  // more than `most` reads as `most`
      {"99999999999999999999999", 1ull << 40, 23, 1ull << 40},
  };
  for (const auto& c : cases) {
    uint64_t v = 12345;
    EXPECT_EQ(ReadDecimal(c.text, c.most, v), c.digits) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

}  // namespace vel
