// Every heap request of the main sequences fails in turn: the first, then the second, and so on
// until a run makes no request that fails. Each run must end normally, give back every block
// with its size, close the file and every window, and report what it could not show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "keys/keys.h"
#include "tests/support/support.h"
#include "window/window.h"

namespace vel {
namespace {

using namespace vel::test;

writer::Bytes SweepFile() {
  writer::HelpSource src;
  src.WinWidth = 40;
  src.Topics = {
      {"Alpha", "Alpha text\rsee " + writer::Xref(2, "Beta") + "\r", true},
      {"Beta", "Beta text\r", true},
  };
  return writer::BuildHelpFile(src);
}

struct Scenario {
  const char* name;
  const char* word;  // on row 5, cursor on its first letter
  std::vector<uint16_t> keys;
};

// Lines of the transcript that are not the "cannot show" message.
std::string OtherMessages(std::string_view transcript) {
  std::string other;
  size_t pos = 0;
  while (pos < transcript.size()) {
    size_t end = transcript.find("\r\n", pos);
    if (end == std::string_view::npos) end = transcript.size();
    std::string_view line = transcript.substr(pos, end - pos);
    if (line != "Unable to display help for topic 1" && line != "Unable to display help for topic 2")
      other.append(line).append("|");
    pos = end + 2;
  }
  return other;
}

TEST(AllocationSweep, EveryFailingRequestEndsCleanly) {
  const Scenario scenarios[] = {
      {"word found", "alpha", {KeyEsc}},
      {"word not found, index", "zzz", {KeyEnter, KeyEnter, KeyEsc, KeyEsc}},
      {"F1 inside the help", "alpha", {KeyF1, KeyDown, KeyEnter, KeyAltF1, KeyF1, KeyAltF1, KeyEsc}},
  };
  for (const auto& s : scenarios) {
    uint32_t failing = 1;
    for (;; ++failing) {
      ResetPlatform();
      ResetKeyTables();
      AddHelpFile("VEL.HLP", SweepFile());
      PutText(s.word, 5, 20, 0x07);
      MoveCursor(20, 5);
      std::vector<uint8_t> before = SnapshotScreen();
      ScriptKeys(s.keys);
      FailAllocAt(failing);
      uint32_t requestsBefore = GetHeapStats().Requests;
      const int status = RunShell();
      uint32_t requests = GetHeapStats().Requests - requestsBefore;
      FailAllocAt(0);

      SCOPED_TRACE(std::string(s.name) + ", request " + std::to_string(failing) + " fails");
      HeapStats heap = GetHeapStats();
      EXPECT_EQ(heap.Blocks, 0u);
      EXPECT_EQ(heap.Bytes, 0u);
      EXPECT_EQ(heap.WrongSizeFrees, 0u);
      EXPECT_EQ(OpenFileCount(), 0);
      EXPECT_EQ(TopWindow, nullptr);

      std::string_view transcript = ConsoleTranscript();
      if (failing <= 2) {
        // The record and the text buffer: the open fails.
        EXPECT_EQ(transcript, "Insufficient heap space available for help system.\r\n");
      } else {
        EXPECT_EQ(OtherMessages(transcript), "");
      }
      EXPECT_EQ(status, transcript.empty() ? 0 : 1);  // a failure said is a failure told
      if (transcript.empty()) {
        EXPECT_EQ(SnapshotScreen(), before);
      }
      if (requests < failing) {
        // No request failed: the full run, with nothing reported.
        EXPECT_EQ(transcript, "");
        EXPECT_EQ(KeysLeft(), 0u);
        break;
      }
      ASSERT_LT(failing, 500u) << "the sweep does not end";
    }
    EXPECT_GT(failing, 4u) << s.name;
  }
}

}  // namespace
}  // namespace vel
