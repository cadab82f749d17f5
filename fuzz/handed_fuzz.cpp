// Any screen handed on standard input through the reader of handed screens, on screens of any
// size, alone or as the view of a larger terminal, and with any wrap width (and the same bytes
// as a Linux console's dump), and any KITTY_PIPE_DATA through its parser. Nothing is read or
// written outside the screen, a wide character's second cell always follows its first, what a
// cell keeps to draw back is UTF-8 whatever bytes came (a byte that is not UTF-8 must not reach
// the terminal raw), and a parsed cursor is never negative.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/host.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 20)) return 0;
  const auto cols = static_cast<uint8_t>(data[0] % 255 + 1), rows = static_cast<uint8_t>(data[1] % 255 + 1);
  const int wrap = data[2] % 4 == 0 ? 0 : data[2];
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

  PipeData pipe;
  const std::string_view firstLine = text.substr(0, text.find('\n'));
  if (ParsePipeData(firstLine, pipe) && (pipe.Col < 0 || pipe.Row < 0 || pipe.Lines < 0 || pipe.Columns < 0))
    __builtin_trap();

  // Some screens are the view in the middle of a larger terminal.
  const int around = (data[0] ^ data[1]) % 8;
  InitScreen(cols, rows);
  StartOutput({data[2] % 2 == 0, false});
  SetTerminalSize(cols + around * 14, rows + around * 10);
  SetView(around * 7, around * 5);
  LoadHandedScreen(text, wrap);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      const OriginalCell* cell = Original(static_cast<uint8_t>(r), static_cast<uint8_t>(c));
      if (cell == nullptr) __builtin_trap();
      // The cells at the view's edges may hold the half of a wide character outside it.
      const bool edge = (c == 1 && around > 0) || (c == cols && around > 0);
      if (cell->Width == 0 && !edge &&
          (c == 1 || Original(static_cast<uint8_t>(r), static_cast<uint8_t>(c - 1))->Width != 2))
        __builtin_trap();
      if (cell->Width == 2 && c == cols) __builtin_trap();
      for (std::string_view kept = OriginalText(*cell); !kept.empty();) {
        char32_t cp = 0;
        const int len = DecodeUtf8(kept, cp);
        if (len <= 0) __builtin_trap();
        kept.remove_prefix(static_cast<size_t>(len));
      }
    }
  // The same bytes as a Linux console's dump, on the same terminal.
  InitScreen(cols, rows);
  StartOutput({true, false});
  SetTerminalSize(cols + around * 14, rows + around * 10);
  if (LoadConsole(text, data[0] + around * 40, data[1] + around * 40) &&
      (CursorCol() < 1 || CursorCol() > cols || CursorRow() < 1 || CursorRow() > rows))
    __builtin_trap();
  return 0;
}
