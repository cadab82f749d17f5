// Shared by the viewer's tests: a help file written with the help writer and opened through the
// in-memory file system, the program's start-up state, and a key reader that photographs the
// screen each time the loop asks for a key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/keys.h"
#include "pick/pick.h"
#include "tests/support/support.h"
#include "viewer/viewer.h"
#include "window/window.h"

namespace vel::test {

// The colours the application gives, except that the three attribute switches get their own
// colours here so that a switch can be told from a cross-reference.
inline constexpr uint8_t TestColors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x5F, 0x6F, 0x3F};

// Screens seen by the loop, one before each key it read.
inline std::vector<std::vector<uint8_t>> Shots;
inline uint16_t PhotographingReader() {
  Shots.push_back(SnapshotScreen());
  return WaitKeyCode();
}

// Cells of two screens that differ, as (row, col) pairs.
inline std::vector<std::pair<int, int>> Differences(const std::vector<uint8_t>& a,
                                                    const std::vector<uint8_t>& b) {
  std::vector<std::pair<int, int>> out;
  const int cols = ScreenCols();
  for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
      int cell = static_cast<int>(i / 2);
      out.emplace_back(cell / cols + 1, cell % cols + 1);
    }
  }
  return out;
}

// The characters of a screen photograph from (row, col).
inline std::string ShotText(const std::vector<uint8_t>& shot, int row, int col, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(shot[((row - 1) * ScreenCols() + col - 1 + i) * 2]);
  return s;
}
inline uint8_t ShotAttr(const std::vector<uint8_t>& shot, int row, int col) {
  return shot[((row - 1) * ScreenCols() + col - 1) * 2 + 1];
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    ResetKeyTables();
    ShadowsOn = false;
    HelpKeyReader = WaitKeyCode;
    Pick.KeyReader = WaitKeyCode;
    Pick.Columns = 1;
    Shots.clear();
  }
  void TearDown() override {
    if (help != nullptr) CloseHelp(help);
    EXPECT_EQ(TopWindow, nullptr);
    EXPECT_EQ(GetHeapStats().Blocks, 0u);
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
    EXPECT_EQ(BoxChars, InitialBoxChars);
  }
  // Writes the file and opens it with the help window from (left, top) down to `bottom`.
  void Open(const writer::HelpSource& src, uint8_t left = 5, uint8_t top = 3, uint8_t bottom = 12,
            const uint8_t* colors = TestColors) {
    std::string error;
    writer::Bytes bytes = writer::BuildHelpFile(src, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    AddHelpFile("VEL.HLP", bytes);
    ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), left, top, bottom, 3, colors, help), 0);
  }
  // Heap blocks held now beyond those of the open help file.
  uint32_t BlocksBeyondHelp() const { return GetHeapStats().Blocks - HelpBlocks; }
  void NoteHelpBlocks() { HelpBlocks = GetHeapStats().Blocks; }

  HelpFile* help = nullptr;
  uint32_t HelpBlocks = 0;
};

}  // namespace vel::test
