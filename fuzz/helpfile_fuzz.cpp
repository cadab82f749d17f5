// Any bytes as VEL.HLP: open it, read every topic's name and text, and search it with both
// matchers, for a word taken from the file's own first bytes and for the word under a cursor
// on a screen row made of them. A loaded text always ends with an end byte the layout sees.
#include <cstddef>
#include <cstdint>

#include "app/app.h"
#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "tests/seams/seams.h"

using namespace vel;

namespace {

// The end byte within the buffer, stepping over the two number bytes of a cross-reference start.
bool EndsInBuffer(const HelpFile* help) {
  uint32_t i = 0;
  while (i < help->Header.MaxTopicSize) {
    if (help->TextBuf[i] == EndByte) return true;
    i += TextStep(help->TextBuf[i]);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitScreen(80, 25);
    UseMemoryFiles(true);
    started = true;
  }
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", data, size);
  ResetHeapStats();

  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, help) == 0) {
    const HelpFileHeader& h = help->Header;
    if (h.IndexCount > h.TopicCount) __builtin_trap();
    if (help->IndexCols > 3 || (help->IndexCols != 0 && (h.NameSize < 2 || h.WinWidth < 4))) __builtin_trap();
    // Topic numbers just outside the range are refused; inside it, the first 256 topics and the
    // last one are read (a topic may unpack into a buffer of 64 KiB).
    const uint32_t count = h.TopicCount;
    for (uint32_t n = 0; n <= count + 1; n = n == 257 && count > 257 ? count : n + 1) {
      const auto topic = static_cast<uint16_t>(n);
      PStr name = TopicName(help, topic);
      if (name.Len() >= (h.NameSize > 0 ? h.NameSize : 1)) __builtin_trap();
      if (LoadTopic(help, topic) && (n == 0 || n > count || !EndsInBuffer(help))) __builtin_trap();
    }
    PStr word = PStr::FromBytes(data, size < 8 ? size : 8);
    (void)FindTopic(help, word, NameEquals);
    (void)FindTopic(help, word, NameContains);
    (void)FindTopic(help, word, nullptr);
    InitScreen(80, 25);
    PutText(PStr::FromBytes(data, size < 80 ? size : 80), 1, 1, 0x07);
    const auto col = static_cast<uint8_t>(size > 28 ? data[size - 1] % 82 : 1);
    (void)TopicAtCursor(help, col, 1, true, NameEquals);
    (void)TopicAtCursor(help, col, 1, false, NameContains);
    CloseHelp(help);
  }
  const HeapStats heap = GetHeapStats();
  if (heap.Blocks != 0 || heap.WrongSizeFrees != 0 || OpenFileCount() != 0) __builtin_trap();
  return 0;
}
