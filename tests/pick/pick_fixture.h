// Shared by the pick list's tests: item texts of the test's choosing, a key reader that notes
// what the screen and the switches were each time the loop asked for a key, and a fixture that
// starts from the program's start-up state and checks that every block was given back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/keys.h"
#include "pick/pick.h"
#include "tests/support/support.h"
#include "window/window.h"

namespace vel::test {

// Item n's text is Items[n - 1] when the test set one, else "i" and the number.
inline std::vector<std::string> Items;
inline PStr ItemOf(uint16_t item) {
  if (item >= 1 && item <= Items.size()) return PStr(Items[item - 1u]);
  return PStr(std::string("i").append(std::to_string(item)));
}

// What the loop left on the screen and in the switches when it asked for a key.
struct Seen {
  std::vector<uint8_t> Screen;
  bool Break;
  bool CursorHidden;
  bool Pointer;
  uint8_t Col, Row;
};
inline std::vector<Seen> Reads;
inline uint16_t WatchingReader() {
  Reads.push_back({SnapshotScreen(), BreakCheck(), CursorHidden(), PointerShown(), CursorCol(), CursorRow()});
  return WaitKeyCode();
}

// Characters and attributes of a noted screen, from (row, col), absolute.
inline std::string ShotText(const Seen& seen, int row, int col, int count) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += static_cast<char>(seen.Screen[((row - 1) * ScreenCols() + col - 1 + i) * 2]);
  return s;
}
inline uint8_t ShotAttr(const Seen& seen, int row, int col) {
  return seen.Screen[((row - 1) * ScreenCols() + col - 1) * 2 + 1];
}

inline constexpr PickColors TestPickColors = {{0x1F, 0x1E, 0x70, 0x4F, 0x2A, 0x3B}};
inline constexpr uint8_t WinText = 0x17;
inline constexpr uint8_t WinFrame = 0x1B;

class PickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    ResetKeyTables();
    ShadowsOn = false;
    Pick = PickList{};
    Pick.KeyReader = WatchingReader;
    LastPickCommand = 0;
    Items.clear();
    Reads.clear();
  }
  void TearDown() override {
    while (TopWindow != nullptr) {
      FramedWindow* w = CloseTopWindow();
      FreeWindow(w);
    }
    ResetKeyTables();
    EXPECT_EQ(GetHeapStats().Blocks, 0u) << "heap blocks still held";
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
  }

  // A window opened with an inner area of `width` x `height` cells whose top-left inner cell is
  // at (left + 1, top + 1) when framed, (left, top) when not.
  static FramedWindow* OpenInner(uint8_t width, uint8_t height, bool framed = true, uint8_t left = 3,
                                 uint8_t top = 2) {
    const int b = framed ? 2 : 0;
    FramedWindow* w = nullptr;
    EXPECT_TRUE(BuildWindow(w, left, top, static_cast<uint8_t>(left + width - 1 + b),
                            static_cast<uint8_t>(top + height - 1 + b), framed, WinText, WinFrame, 0x70,
                            PStr()));
    if (w != nullptr) {
      EXPECT_TRUE(OpenWindow(w));
    }
    return w;
  }

  // A screen full of text, so that cells written and cells given back can be told apart.
  static void FillWithText() {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
      std::string row;
      for (int c = 0; c < 80; ++c) row += static_cast<char>('a' + (r * 3 + c) % 26);
      rows.push_back(row);
    }
    FillScreen(rows);
  }
};

}  // namespace vel::test
