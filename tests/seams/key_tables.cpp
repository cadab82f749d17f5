// The key tables as the program starts with them, kept before any test changes them, so that
// each test can start from them again.
#include <array>
#include <cstring>

#include "keys/keys.h"
#include "tests/seams/seams.h"

namespace vel {

namespace {

// The tables are constant-initialised, so they hold their start contents when this copy is made.
template <uint16_t Size>
std::array<uint8_t, Size> Copy(const uint8_t* table) {
  std::array<uint8_t, Size> copy;
  std::memcpy(copy.data(), table, Size);
  return copy;
}

const std::array<uint8_t, HelpKeysSize> StartHelp = Copy<HelpKeysSize>(StoredHelpKeys.Keys);
const std::array<uint8_t, PickKeysSize> StartPick = Copy<PickKeysSize>(StoredPickKeys.Keys);

}  // namespace

const uint8_t* StartHelpKeys() { return StartHelp.data(); }
const uint8_t* StartPickKeys() { return StartPick.data(); }

void ResetKeyTables() {
  std::memcpy(HelpKeys, StartHelp.data(), HelpKeysSize);
  std::memcpy(PickKeys, StartPick.data(), PickKeysSize);
}

}  // namespace vel
