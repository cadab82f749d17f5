// Page layout: one walk over the unpacked topic text that records where each page starts, the
// colours in force there, and where every cross-reference stands. The walk is the help file
// layer's; drawing is left to draw.cpp, and the text was put into TextBuf by the store.
#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

namespace {

// Rows and columns of a cross-reference beyond 255 are kept at 255, which lies past any window,
// so such a cross-reference is never drawn at a wrong place.
uint8_t Clamp8(uint32_t v) { return v > 0xFF ? 0xFF : static_cast<uint8_t>(v); }

void RecordSpot(PageLayout& layout, const WalkStep& step) {
  if (layout.SpotCount >= MaxSpots) return;
  XrefSpot& spot = layout.Spots[++layout.SpotCount];
  spot.Page = static_cast<uint8_t>(layout.PageCount + 1);
  spot.Row = Clamp8(step.Row + 1);
  spot.Col = Clamp8(step.Col);
  spot.Length = 0;
  spot.OpenPos = static_cast<uint16_t>(step.At + TextStep(XrefStart));
  spot.Target = step.Target;
}

// The closing delimiter of the most recent cross-reference gives it its length.
void CloseSpot(PageLayout& layout, const WalkStep& step) {
  if (layout.SpotCount == 0) return;
  XrefSpot& spot = layout.Spots[layout.SpotCount];
  if (step.At > spot.OpenPos) spot.Length = Clamp8(step.At - spot.OpenPos - 1);
}

void RecordPage(const HelpFile* help, PageLayout& layout, const WalkStep& step) {
  const uint8_t n = ++layout.PageCount;
  uint32_t next = step.At + 1;
  if (next > help->Header.MaxTopicSize) next = help->Header.MaxTopicSize;  // ended by the buffer's end
  layout.PageStart[n] = static_cast<uint16_t>(step.EndedFirst);
  layout.PageColors[n] = step.EndedStack;
  layout.PageStart[n + 1] = static_cast<uint16_t>(next);
}

}  // namespace

TextWalk HelpTextWalk(const HelpFile* help, const PageLayout& layout) {
  TextWalk walk;
  StartWalk(walk, help->TextBuf, help->Header.MaxTopicSize, help->Colors[1]);
  for (int i = 1; i <= 3; ++i) walk.CodeColors[i] = layout.CodeColors[i];
  walk.XrefColor = help->Colors[4];
  walk.RowsPerPage = PageRows(help->WinRows);
  return walk;
}

void LayOutTopic(const HelpFile* help, PageLayout& layout) {
  layout.LeftCol = LeftCol;
  layout.RightCol = RightCol(help->Header.WinWidth);
  layout.CurPage = 1;
  layout.PageCount = 0;
  layout.SelSpot = 0;
  layout.SpotCount = 0;
  layout.DrawnPage = 0;

  TextWalk walk = HelpTextWalk(help, layout);
  while (!walk.Done) {
    const WalkStep step = TakeStep(walk);
    if (step.Byte == XrefStart) RecordSpot(layout, step);
    if (step.Byte == XrefDelim && step.Change < 0) CloseSpot(layout, step);
    if (step.PageEnded) RecordPage(help, layout, step);
  }
}

}  // namespace vel
