// The input formats of the fuzz targets, shared by the targets and the seed generator so that
// the seeds stay readable by the targets they are made for.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel::fuzz {

// program_fuzz: 2 bytes help file length L, L bytes help file, cursor column, cursor row, the
// number of the heap request that fails (0: none), 80 bytes of the cursor's row, then keys of
// one byte each (at most MaxKeys). A byte below KeyTableSize is ProgramKeys[byte]; RawKey is
// followed by a 16-bit key code, little-endian; any other byte is that character with scan code 0.
inline constexpr size_t ProgramFixed = 3 + 80;
inline constexpr size_t MaxKeys = 256;
inline constexpr uint8_t RawKey = 0xFF;
inline constexpr uint16_t ProgramKeys[] = {
    KeyUp,    KeyDown,  KeyLeft,  KeyRight,  //
    KeyPgUp,  KeyPgDn,  KeyHome,  KeyEnd,    //
    KeyEnter, KeyEsc,   KeyF1,    KeyAltF1,  //
    KeyCtrlQ, 0x1352,   0x2E43,   0x1372,    // R, C, r
    0x2E63,   KeyCtrlR, KeyCtrlC, 0x1205,    // c, Ctrl-E
    0x2D18,   0x1F13,   0x2004,   0x1117,    // Ctrl-X, Ctrl-S, Ctrl-D, Ctrl-W
    0x2C1A,   0xEE00,   0xED00,   0xEF00,    // Ctrl-Z, the pick list's extended codes EEh, EDh, EFh
    KeyF2,    0x0F09,   0x1E61,   0x0000,    // Tab, a, a key without any code
};
inline constexpr uint8_t KeyTableSize = sizeof ProgramKeys / sizeof ProgramKeys[0];
enum ProgramKey : uint8_t {
  PUp,
  PDown,
  PLeft,
  PRight,
  PPgUp,
  PPgDn,
  PHome,
  PEnd,
  PEnter,
  PEsc,
  PF1,
  PAltF1,
  PCtrlQ,
  PR,
  PC,
};

// layout_fuzz: help window width (the header's WinWidth), the cursor row the shell places the
// window by (1 to 25; beyond that the placement of the open), flags, then the topic text as it
// stands in TextBuf, which is exactly as large as the text.
inline constexpr size_t LayoutFixed = 3;
enum LayoutFlag : uint8_t {
  LayoutFramed = 1,  // FrameHelpWindows
  LayoutMarks = 2,   // ShowPageMarks
  LayoutWide = 4,    // a screen of 132 x 43 instead of 80 x 25
  LayoutWidest = 8,  // a screen of 255 x 40
  LayoutShort = 16,  // a screen of 12 rows, too short for the shell's window
};

// library_fuzz: the whole input is the index of /lib, whose help files are these two: man2.hlp
// (write, exit) and man3.hlp (printf, whose cross-reference leads to its topic 2, a stub for
// write(2), and exit). LibraryFuzzIndex is a sound index of them, for the seeds.
inline std::vector<writer::Bytes> LibraryFuzzFiles() {
  writer::HelpSource man2, man3;
  man2.Topics = {{"write", "write(2)\r", true}, {"exit", "exit(2)", true}};
  man3.WinWidth = 50;
  man3.Topics = {{"printf", "printf(3) see " + writer::Xref(2, "write(2)"), true},
                 {"write", "write(2) is in man2.hlp", true},
                 {"exit", "exit(3)", true}};
  return {writer::BuildHelpFile(man2), writer::BuildHelpFile(man3)};
}
inline const char* const LibraryFuzzNames[] = {"man2.hlp", "man3.hlp"};
inline std::vector<uint8_t> LibraryFuzzIndex(bool stubs) {
  const std::vector<writer::Bytes> files = LibraryFuzzFiles();
  LibraryIndexSource src;
  for (size_t i = 0; i < files.size(); ++i) src.Files.push_back({LibraryFuzzNames[i], files[i].size(), 0});
  src.Keys = {{NameKey, 0, 1, 5, "write", "", "2", "write to a file descriptor"},
              {NameKey, 0, 2, 5, "exit", "", "2", ""},
              {NameKey, 1, 1, 4, "printf", "", "3", "formatted output"},
              {NameKey, 1, 3, 4, "exit", "", "3", ""},
              {SuffixKey, 1, 1, 4, "std::printf", "printf", "", ""}};
  if (stubs) src.Stubs = {{1, 2, 0, 1}};
  return BuildLibraryIndex(src);
}

}  // namespace vel::fuzz
