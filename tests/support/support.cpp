// Test support: the scripted keyboard, the screen read back as text, help files in the in-memory
// file system and temporary directories. Each layer's fixture resets its own state on top.
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace vel::test {

namespace {

// Keys past the end of a script: a loop that still reads after this many has not stopped.
constexpr size_t MaxEscAfterScript = 1000;

// ScriptedKey is installed as a plain function, so its state lives here. ScriptKeys resets all
// five variables together.
std::vector<uint16_t> Script;
size_t ScriptPos = 0;
size_t Reads = 0;
size_t EscYields = 0;
bool Reported = false;

uint16_t ScriptedKey() {
  // The Esc keys after the script count as well: five reads of a two-key script make KeysRead 5
  // and KeysLeft 0.
  ++Reads;
  if (ScriptPos < Script.size()) return Script[ScriptPos++];
  // The 1001st extra Esc reports the failure, once per script. Esc is still returned afterwards,
  // so that the loop under test has a chance to end.
  if (++EscYields > MaxEscAfterScript && !Reported) {
    Reported = true;
    ADD_FAILURE() << "the key script ran out " << MaxEscAfterScript << " keys ago and keys are still read";
  }
  return KeyEsc;
}

}  // namespace

void ScriptKeys(const std::vector<uint16_t>& keys) {
  Script = keys;
  ScriptPos = 0;
  Reads = 0;
  EscYields = 0;
  Reported = false;
  SetKeySource(ScriptedKey);
}

void ScriptKeys(std::initializer_list<uint16_t> keys) { ScriptKeys(std::vector<uint16_t>(keys)); }

// ScriptPos stops at the script's size, so the subtraction cannot wrap.
size_t KeysLeft() { return Script.size() - ScriptPos; }
size_t KeysRead() { return Reads; }

void ResetPlatform(uint8_t cols, uint8_t rows) {
  InitScreen(cols, rows);
  SetVideoMode(3);
  SetInColorCard(false);
  FailAllocAt(0);
  ResetHeapStats();
  // Handles still open keep their slots through this; only closing them frees one of the 20.
  ClearMemoryFiles();
  UseMemoryFiles(false);
  SetEnvironment(nullptr, 0, 0);
  SetBreakCheck(true);
  SetMousePresent(false);
  // A test of Dos paths has to set its convention after this call.
  SetPathConvention(PathStyle::Host);
  BoxChars = InitialBoxChars;
  // With an empty script a read gets Esc at once.
  ScriptKeys({});
}

std::string ScreenText(uint8_t row, uint8_t col, uint8_t count) {
  return std::string(GetScreenText(row, col, count).View());
}

std::string ScreenLine(uint8_t row) { return ScreenText(row, 1, ScreenCols()); }

std::vector<uint8_t> ScreenAttrs(uint8_t row, uint8_t col, uint8_t count) {
  std::vector<uint8_t> attrs;
  // Stops at the right edge, so the result can be shorter than count: 5 cells from column 79 of 80
  // give 2.
  for (int i = 0; i < count && col + i <= ScreenCols(); ++i) {
    attrs.push_back(CellAttr(row, static_cast<uint8_t>(col + i)));
  }
  return attrs;
}

std::vector<uint8_t> SnapshotScreen() {
  const uint8_t* cells = ScreenCells();
  // Two bytes a cell, character then attribute: 80x25 gives 4000. The written marks are not part
  // of it.
  return std::vector<uint8_t>(cells, cells + size_t{ScreenCols()} * ScreenRows() * 2);
}

void FillScreen(const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size() && i < ScreenRows(); ++i) {
    PutText(rows[i], static_cast<uint8_t>(i + 1), 1, 0x07);
  }
}

void AddHelpFile(const std::string& name, const writer::Bytes& bytes) {
  AddMemoryFile(name, bytes.data(), bytes.size());
  // From here names are no longer looked up on disk, until ResetPlatform switches back.
  UseMemoryFiles(true);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vel-test-XXXXXX").string();
  // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
  // removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
  EXPECT_FALSE(path_.empty()) << "no temporary directory";
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::filesystem::path full = std::filesystem::path(path_) / name;
  std::error_code ec;
  // The name may contain subdirectories. An error here is not checked by itself, as opening the
  // file then fails.
  std::filesystem::create_directories(full.parent_path(), ec);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << full;
  return full.string();
}

}  // namespace vel::test
