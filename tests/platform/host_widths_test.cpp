// The terminal widths vel keeps, against the C library's own count in its UTF-8 locale, which is
// what tmux and the terminals on this system go by.
#include <gtest/gtest.h>
#include <locale.h>
#include <wchar.h>

#include "platform/host/host.h"

namespace vel {
namespace {

TEST(CellWidth, AgreesWithTheSystemForEveryCodePoint) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "no C.UTF-8 locale";
  const locale_t old = uselocale(utf8);
  int wrong = 0;
  for (char32_t cp = 0x20; cp <= 0x10FFFF && wrong < 10; ++cp) {
    if (cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;  // controls: the screen never holds them
    const int w = wcwidth(static_cast<wchar_t>(cp));
    const int want = w < 0 ? 1 : w;
    if (CellWidth(cp) != want) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(cp) << ": " << CellWidth(cp) << " against "
                    << want;
      ++wrong;
    }
  }
  uselocale(old);
  freelocale(utf8);
  // A few by name: a combining accent, a CJK ideograph, an emoji, the zero-width joiner.
  EXPECT_EQ(CellWidth(0x0301), 0);
  EXPECT_EQ(CellWidth(0x4E2D), 2);
  EXPECT_EQ(CellWidth(0x1F600), 2);
  EXPECT_EQ(CellWidth(0x200D), 0);
  EXPECT_EQ(CellWidth('a'), 1);
}

}  // namespace
}  // namespace vel
