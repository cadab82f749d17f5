// The walk over a topic's unpacked text: control bytes, columns, rows, pages and the colour
// stack, as the viewer reads them. What is recorded, drawn or warned of at each step is the
// caller's: the layout and drawing in the viewer, and velc's checks.
#include "helpfile/helpfile.h"

namespace vel {

namespace {

uint8_t ByteAt(const TextWalk& w, uint32_t pos) { return pos < w.Size ? w.Text[pos] : uint8_t{EndByte}; }

// Ends the page being read at the step's byte. A twentieth page is dropped and ends the walk.
void EndPage(TextWalk& w, WalkStep& step) {
  step.EndedFirst = w.PageFirst;
  if (w.PageCount + 1 >= PageSlots) {
    step.Dropped = true;
    w.Done = true;
    return;
  }
  ++w.PageCount;
  step.PageEnded = true;
  step.EndedStack = w.PageStack;
  w.PageFirst = step.At + 1;
  w.Row = 0;
  w.PageStack = w.Running;
}

}  // namespace

int SwitchColor(ColorStack& stack, uint8_t color) {
  if (stack.Depth > 0 && stack.Levels[stack.Depth] == color) {
    --stack.Depth;
    return -1;
  }
  if (stack.Depth >= MaxColorDepth) return 0;
  ++stack.Depth;
  stack.Levels[stack.Depth] = color;
  return 1;
}

void StartWalk(TextWalk& w, const uint8_t* text, uint32_t size, uint8_t baseColor) {
  w.Text = text;
  w.Size = size;
  w.Pos = 0;
  w.PageFirst = 0;
  w.Row = 0;
  w.Col = LeftCol;
  w.Running = ColorStack{};
  w.Running.Levels[0] = baseColor;
  w.PageStack = w.Running;
  w.PageCount = 0;
  w.Done = false;
}

WalkStep TakeStep(TextWalk& w) {
  WalkStep step;
  const uint32_t p = w.Pos;
  step.At = p;
  step.Byte = ByteAt(w, p);
  step.Row = w.Row;
  step.Col = w.Col;
  switch (step.Byte) {
    case FirstSwitch:
    case FirstSwitch + 1:
    case LastSwitch:
      step.Change = SwitchColor(w.Running, w.CodeColors[step.Byte]);
      break;
    case XrefDelim:
      step.Change = SwitchColor(w.Running, w.XrefColor);
      break;
    case XrefStart:
      step.Target = static_cast<uint16_t>(ByteAt(w, p + 1) | ByteAt(w, p + 2) << 8);
      w.Pos += XrefNumberSize;  // the target number is never read as codes
      break;
    case LineEnd:
      ++w.Row;
      w.Col = LeftCol;
      if (w.Paging && w.Row >= w.RowsPerPage) EndPage(w, step);
      break;
    case PageBreak:
      if (!w.Paging) {
        w.Done = true;
      } else if (p == w.PageFirst) {
        w.PageFirst = p + 1;  // nothing on the page yet: no empty page
      } else {
        w.Col = LeftCol;
        EndPage(w, step);
      }
      break;
    case EndByte:
      if (w.Paging && p != w.PageFirst) EndPage(w, step);
      w.Done = true;
      break;
    default:
      ++w.Col;
      break;
  }
  ++w.Pos;
  return step;
}

}  // namespace vel
