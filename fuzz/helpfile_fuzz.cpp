// Any bytes as VEL.HLP: open it, read every topic's name and text, and search it with both
// matchers for a word taken from the file's own first bytes.
#include <cstddef>
#include <cstdint>

#include "helpfile/helpfile.h"
#include "platform/platform.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitScreen(80, 25);
    UseMemoryFiles(true);
    started = true;
  }
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", data, size);

  static const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, colors, help) == 0) {
    uint16_t count = help->Header.TopicCount;
    // Topic numbers just outside the range are refused; inside it, every topic is read.
    for (uint32_t n = 0; n <= static_cast<uint32_t>(count) + 1 && n <= 2048; ++n) {
      PStr name = TopicName(help, static_cast<uint16_t>(n));
      (void)name;
      (void)LoadTopic(help, static_cast<uint16_t>(n));
    }
    PStr word = PStr::FromBytes(data, size < 8 ? size : 8);
    (void)FindTopic(help, word, NameEquals);
    (void)FindTopic(help, word, NameContains);
    (void)FindTopic(help, word, nullptr);
    CloseHelp(help);
  }
  if (GetHeapStats().Blocks != 0 || OpenFileCount() != 0) __builtin_trap();
  return 0;
}
