// Test support: a scripted keyboard, the in-memory screen read back as text, help files written
// to the in-memory file system, and temporary directories on disk.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/seams/seams.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel::test {

// Key codes are the platform's (KeyUp, KeyEsc, ...).
// The key code of a printable character (scan code 0).
inline uint16_t Ch(char c) { return static_cast<uint8_t>(c); }

// From now on WaitKeyCode takes its keys from this script. When the script runs out it yields Esc,
// and after 1000 such keys it fails the test and keeps yielding Esc.
void ScriptKeys(std::initializer_list<uint16_t> keys);
void ScriptKeys(const std::vector<uint16_t>& keys);
size_t KeysLeft();  // keys of the script not read yet
size_t KeysRead();  // keys read since the script was set

// A fresh 80x25 (or other) screen, colour mode, heap accounting reset, key tables and window
// state as at program start is the job of each layer's own fixture; this one resets the platform.
void ResetPlatform(uint8_t cols = 80, uint8_t rows = 25);

// Row `row` of the screen as text (CP437 bytes as chars), ScreenCols() long.
std::string ScreenLine(uint8_t row);
// `count` cells from (row, col) as text.
std::string ScreenText(uint8_t row, uint8_t col, uint8_t count);
// The attribute bytes of `count` cells from (row, col).
std::vector<uint8_t> ScreenAttrs(uint8_t row, uint8_t col, uint8_t count);
// A copy of every cell, for comparing the screen before and after.
std::vector<uint8_t> SnapshotScreen();
// Writes `text` (one string per row, from row 1, column 1) onto the screen in colour 07h.
void FillScreen(const std::vector<std::string>& rows);

// Puts a help file into the in-memory file system under `name` and switches it on.
void AddHelpFile(const std::string& name, const writer::Bytes& bytes);

// A temporary directory that is removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;  // full path
 private:
  std::string path_;
};

}  // namespace vel::test
