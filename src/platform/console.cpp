// Console text output on the in-memory screen: at the cursor in CurrentColor, CR and LF as line
// end, wrapping and scrolling inside TextArea. A bounded transcript keeps what was written so
// the host can repeat it on the real terminal once the program's own screen is gone.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace vel {

namespace {

// The first TranscriptSize bytes written since InitScreen; later output is dropped quietly.
constexpr size_t TranscriptSize = 4096;
char Transcript[TranscriptSize];
size_t TranscriptLen = 0;

void Record(std::string_view text) {
  size_t n = std::min(text.size(), TranscriptSize - TranscriptLen);
  std::memcpy(Transcript + TranscriptLen, text.data(), n);
  TranscriptLen += n;
}

// The cursor in area coordinates, pulled inside the area when it stands outside it.
struct AreaPos {
  int Col, Row, Width, Height;
};

AreaPos Where(const Rect& area) {
  int width = std::max(std::min<int>(area.Right, ScreenCols()) - area.Left + 1, 1);
  int height = std::max(std::min<int>(area.Bottom, ScreenRows()) - area.Top + 1, 1);
  int col = std::clamp(CursorCol() - area.Left + 1, 1, width);
  int row = std::clamp(CursorRow() - area.Top + 1, 1, height);
  return {col, row, width, height};
}

void LineFeed(AreaPos& pos) {
  if (pos.Row < pos.Height) {
    ++pos.Row;
  } else {
    ScrollTextAreaUp();
  }
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  Record(text);
  Rect area = TextArea();
  if (area.Left > area.Right || area.Top > area.Bottom) return;
  AreaPos pos = Where(area);
  for (char c : text) {
    switch (c) {
      case '\r':
        pos.Col = 1;
        break;
      case '\n':
        LineFeed(pos);
        break;
      case '\b':
        if (pos.Col > 1) --pos.Col;
        break;
      case '\a':
        break;
      default:
        PutText(std::string_view(&c, 1), static_cast<uint8_t>(area.Top + pos.Row - 1),
                static_cast<uint8_t>(area.Left + pos.Col - 1), CurrentColor());
        if (++pos.Col > pos.Width) {  // the cursor wraps at once, as on the PC
          pos.Col = 1;
          LineFeed(pos);
        }
    }
  }
  MoveCursor(static_cast<uint8_t>(area.Left + pos.Col - 1), static_cast<uint8_t>(area.Top + pos.Row - 1));
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  ConsoleWrite("\r\n");
}

std::string_view ConsoleTranscript() { return {Transcript, TranscriptLen}; }
void ClearConsoleTranscript() { TranscriptLen = 0; }

}  // namespace vel
