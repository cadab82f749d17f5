// The whole program on the in-memory platform: a help file, a screen row and the cursor from the
// input, one heap request that may fail, then a bounded key sequence through the help loop, the
// topic list inside help and the topic index. The input format is in inputs.h.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "fuzz/inputs.h"
#include "keys/keys.h"
#include "pick/pick.h"
#include "platform/platform.h"
#include "tests/seams/seams.h"
#include "viewer/viewer.h"
#include "window/window.h"

using namespace vel;
using namespace vel::fuzz;

namespace {

std::vector<uint16_t> Keys;
size_t NextKey = 0;
size_t EscsGiven = 0;

uint16_t FuzzKey() {
  if (NextKey < Keys.size()) return Keys[NextKey++];
  // Every loop ends on Esc; a run that keeps asking has hung.
  if (++EscsGiven > 10000) __builtin_trap();
  return vel::KeyEsc;
}

void ReadKeys(const uint8_t* bytes, size_t len) {
  Keys.clear();
  for (size_t i = 0; i < len && Keys.size() < MaxKeys; ++i) {
    const uint8_t b = bytes[i];
    if (b < KeyTableSize) {
      Keys.push_back(ProgramKeys[b]);
    } else if (b == RawKey && i + 2 < len) {
      Keys.push_back(static_cast<uint16_t>(bytes[i + 1] | bytes[i + 2] << 8));
      i += 2;
    } else {
      Keys.push_back(b);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t fileLen = data[0] | data[1] << 8;
  if (size < 2 + fileLen + ProgramFixed) return 0;
  const uint8_t* file = data + 2;
  const uint8_t* rest = file + fileLen;
  const size_t restLen = size - 2 - fileLen;

  InitScreen(80, 25);
  UseMemoryFiles(true);
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", file, fileLen);
  ResetHeapStats();
  ResetKeyTables();
  BoxChars = InitialBoxChars;

  const auto col = static_cast<uint8_t>(rest[0] % 80 + 1);
  const auto row = static_cast<uint8_t>(rest[1] % 25 + 1);
  PutText(PStr::FromBytes(rest + 3, 80), row, 1, 0x07);
  MoveCursor(col, row);
  ReadKeys(rest + ProgramFixed, restLen - ProgramFixed);
  NextKey = 0;
  EscsGiven = 0;
  SetKeySource(FuzzKey);

  const std::vector<uint8_t> before(ScreenCells(), ScreenCells() + 80 * 25 * 2);
  const uint8_t columns = Pick.Columns;
  FailAllocAt(rest[2]);
  (void)RunShell();
  FailAllocAt(0);
  // Everything given back with its size, no window left, the globals as found, and the screen
  // as it was unless a message was written.
  const HeapStats heap = GetHeapStats();
  if (heap.Blocks != 0 || heap.Bytes != 0 || heap.WrongSizeFrees != 0) __builtin_trap();
  if (OpenFileCount() != 0 || TopWindow != nullptr || WindowStack != nullptr) __builtin_trap();
  if (!(BoxChars == InitialBoxChars) || Pick.Columns != columns) __builtin_trap();
  if (TopicListOrder != nullptr || TopicListNames != nullptr) __builtin_trap();
  if (std::memcmp(HelpKeys, StartHelpKeys(), HelpKeysSize) != 0) __builtin_trap();
  if (ConsoleTranscript().empty() && std::memcmp(before.data(), ScreenCells(), before.size()) != 0)
    __builtin_trap();
  return 0;
}
