// The host's parsers of what the terminal and tmux send back, on any bytes: the cursor position
// report among keys, a pane capture (as `tmux capture-pane -e` gives it) loaded and drawn again,
// and the key decoder fed keys with the terminal's answers mixed in.
//   byte 0 % 3 == 0: the rest is the terminal's answer to the cursor report;
//   byte 0 % 3 == 1: bytes 1 and 2 give the screen's size, the rest is the capture;
//   byte 0 % 3 == 2: the rest is split at each 0xFF; between the pieces come answers a terminal
//                    gives (a cursor report with numbers from the piece, device attributes, a
//                    colour report, a focus event), and everything goes through the decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

using namespace vel;

namespace {

void Report(std::string_view bytes) {
  int row = -1, col = -1;
  size_t at = 0, end = 0;
  if (!FindCursorReport(bytes, row, col, at, end)) return;
  if (row < 0 || col < 0 || row > MaxReportNumber || col > MaxReportNumber) __builtin_trap();
  if (at >= end || end > bytes.size() || bytes[at] != '\x1b' || bytes[end - 1] != 'R') __builtin_trap();
}

void Capture(uint8_t cols, uint8_t rows, std::string_view text) {
  InitScreen(cols, rows);
  StartOutput({cols % 2 == 0, rows % 3 == 0});
  LoadCapture(text);
  std::string out;
  RenderFrame(out);  // every kept cell drawn back in its start form
  Invalidate();
  out.clear();
  RenderFrame(out);
}

// Keys with answers between them, in one read and in reads of one byte, with and without keys
// coming whole: the decoder always runs dry, and no key is 0.
void Keys(std::string_view input) {
  static const char* const Answers[] = {"\x1b[?62;22c",
                                        "\x1b[>41;380;0c",
                                        "\x1b]11;rgb:0000/0000/0000\x07",
                                        "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",
                                        "\x1b[I",
                                        "\x1b[O",
                                        "\x1bP1$r0m\x1b\\"};
  std::string stream;
  size_t piece = 0;
  for (size_t from = 0; from <= input.size(); ++piece) {
    const size_t cut = std::min(input.find('\xff', from), input.size());
    const std::string_view keys = input.substr(from, cut - from);
    stream.append(keys);
    stream += "\x1b[" + std::to_string(keys.size() * 37 % 300) + ";" + std::to_string(piece) + "R";
    stream += Answers[piece % (sizeof Answers / sizeof Answers[0])];
    from = cut + 1;
  }
  for (const bool whole : {false, true})
    for (const size_t step : {stream.size(), size_t{1}}) {
      KeyDecoder d;
      d.SetWholeSequences(whole);
      for (size_t at = 0; at < stream.size(); at += step) {
        d.Feed(std::string_view(stream).substr(at, step), Ms{0});
        while (const auto key = d.Next(Ms{0}))
          if (*key == 0) __builtin_trap();
      }
      while (const auto key = d.Next(EscWait))
        if (*key == 0) __builtin_trap();
      if (d.Pending()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 16)) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      Report(rest);
      break;
    case 1:
      Capture(static_cast<uint8_t>(data[1] % 255 + 1), static_cast<uint8_t>(data[2] % 255 + 1),
              rest.substr(2));
      break;
    default:
      Keys(rest);
      break;
  }
  return 0;
}
