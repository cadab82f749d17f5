// The ASCII stand-ins of a terminal without UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host.h"

namespace vel {
namespace {

TEST(Glyphs, AsciiStandInsKeepFramesReadable) {
  EXPECT_EQ(AsciiFallback(0xD5), '+');
  EXPECT_EQ(AsciiFallback(0xBE), '+');
  EXPECT_EQ(AsciiFallback(0xCD), '=');
  EXPECT_EQ(AsciiFallback(0xC4), '-');
  EXPECT_EQ(AsciiFallback(0xB3), '|');
  EXPECT_EQ(AsciiFallback('x'), 'x');
  EXPECT_EQ(AsciiFallback(0x00), ' ');
  // The scroll marks of the lists, and the other arrows.
  EXPECT_EQ(std::string({AsciiFallback(0x18), AsciiFallback(0x19), AsciiFallback(0x1A), AsciiFallback(0x1B)}),
            "^v><");
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(AsciiFallback(static_cast<uint8_t>(b)));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
  }
}

}  // namespace
}  // namespace vel
