// The whole program on the in-memory platform: a help file and a screen row from the input,
// then a bounded key sequence from the input through the help loop, the index and the lists.
//
// Input: 2 bytes help file length L, L bytes help file, cursor column, cursor row, 80 bytes of
// the cursor's row, then key codes of 2 bytes each (at most 256 keys; Esc after them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "keys/keys.h"
#include "platform/platform.h"
#include "window/window.h"

using namespace vel;

namespace {

const uint8_t* Keys = nullptr;
size_t KeyCount = 0;
size_t NextKey = 0;
size_t EscsGiven = 0;

uint16_t FuzzKey() {
  if (NextKey < KeyCount) {
    uint16_t key = static_cast<uint16_t>(Keys[2 * NextKey] | Keys[2 * NextKey + 1] << 8);
    ++NextKey;
    return key;
  }
  // Every loop ends on Esc; a run that keeps asking has hung.
  if (++EscsGiven > 10000) __builtin_trap();
  return 0x011B;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t fileLen = data[0] | data[1] << 8;
  if (size < 2 + fileLen + 2 + 80) return 0;
  const uint8_t* file = data + 2;
  const uint8_t* rest = file + fileLen;
  size_t restLen = size - 2 - fileLen;

  InitScreen(80, 25);
  UseMemoryFiles(true);
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", file, fileLen);
  ResetKeyTables();

  uint8_t col = static_cast<uint8_t>(rest[0] % 80 + 1);
  uint8_t row = static_cast<uint8_t>(rest[1] % 25 + 1);
  PStr line = PStr::FromBytes(rest + 2, 80);
  PutText(line, row, 1, 0x07);
  MoveCursor(col, row);

  Keys = rest + 82;
  KeyCount = (restLen - 82) / 2;
  if (KeyCount > 256) KeyCount = 256;
  NextKey = 0;
  EscsGiven = 0;
  SetKeySource(FuzzKey);

  std::vector<uint8_t> before(ScreenCells(), ScreenCells() + 80 * 25 * 2);
  (void)RunShell();
  // Everything given back, no window left, and the screen as it was apart from messages.
  if (GetHeapStats().Blocks != 0 || OpenFileCount() != 0 || TopWindow != nullptr) __builtin_trap();
  if (ConsoleTranscript().empty() && std::memcmp(before.data(), ScreenCells(), before.size()) != 0)
    __builtin_trap();
  return 0;
}
