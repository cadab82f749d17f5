// Shared by the help file store tests: a fixture that starts from a fresh platform, opens help
// files put into the in-memory file system, and checks at the end that every heap block and file
// taken was given back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "tests/support/support.h"

namespace vel::test {

inline writer::Topic TextTopic(const std::string& name, const std::string& text) {
  return {name, text, true};
}

inline writer::HelpSource Source(std::vector<writer::Topic> topics) {
  writer::HelpSource s;
  s.Topics = std::move(topics);
  return s;
}

// The unpacked text at the start of TextBuf, without its end byte. The two bytes after a
// cross-reference start are taken whole, as the layout takes them.
inline std::string LoadedText(const HelpFile* help) {
  std::string out;
  const uint8_t* t = help->TextBuf;
  const uint32_t size = help->Header.MaxTopicSize;
  for (uint32_t i = 0; i < size && t[i] != EndByte;) {
    uint32_t n = t[i] == XrefStart ? 3 : 1;
    for (uint32_t k = 0; k < n && i < size; ++k, ++i) out += static_cast<char>(t[i]);
  }
  return out;
}

// An environment block in the DOS layout: the strings, a second zero, the count and the path.
inline std::string EnvBlockOf(const std::vector<std::string>& vars, const std::string& program) {
  std::string block;
  for (const std::string& v : vars) block += v + '\0';
  if (vars.empty()) block += '\0';
  block += '\0';
  block += std::string("\x01\x00", 2);
  block += program + '\0';
  return block;
}

inline void UseEnv(const std::string& block, uint16_t version = 0x0500) {
  SetEnvironment(reinterpret_cast<const uint8_t*>(block.data()), block.size(), version);
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    FrameHelpWindows = true;
    ShowPageMarks = true;
    held_ = GetHeapStats().Blocks;
  }

  void TearDown() override {
    CloseHelp(help);
    EXPECT_EQ(help, nullptr);
    EXPECT_EQ(GetHeapStats().Blocks, held_) << "heap blocks still held";
    EXPECT_EQ(GetHeapStats().WrongSizeFrees, 0u);
    EXPECT_EQ(OpenFileCount(), 0);
    ResetPlatform();
  }

  uint16_t Open(const writer::Bytes& bytes, uint8_t colLimit = 3) {
    AddHelpFile("VEL.HLP", bytes);
    return OpenHelp(PStr("VEL.HLP"), 5, 2, 12, colLimit, Colors, help);
  }

  // Opens a file built from the source; fails the test when it does not open.
  void OpenSource(const writer::HelpSource& source) {
    std::string error;
    writer::Bytes bytes = writer::BuildHelpFile(source, &error);
    ASSERT_FALSE(bytes.empty()) << error;
    ASSERT_EQ(Open(bytes), 0);
  }

  static constexpr uint8_t Colors[8] = {0x1E, 0x1F, 0x70, 0x1B, 0x2F, 0x4F, 0x3E, 0x71};
  HelpFile* help = nullptr;

 private:
  uint32_t held_ = 0;
};

}  // namespace vel::test
