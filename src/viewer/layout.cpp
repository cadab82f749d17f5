// Page layout: one pass over the unpacked topic text that records where each page starts, the
// colours in force there, and where every cross-reference stands. Drawing is left to draw.cpp;
// the text itself was put into TextBuf by the help file store.
#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

namespace {

// Rows and columns of a cross-reference beyond 255 are kept at 255, which lies past any window,
// so such a cross-reference is never drawn at a wrong place.
uint8_t Clamp8(uint32_t v) { return v > 0xFF ? 0xFF : static_cast<uint8_t>(v); }

struct Pass {
  uint32_t Pos = 0;        // p
  uint32_t PageFirst = 0;  // s
  uint32_t Row = 0;        // r, from 0 within the page
  uint32_t Col = 0;        // c
  ColorStack Running;
  ColorStack PageStartStack;
  bool Done = false;
};

// Ends the page being built at `end` (the byte that ended it). A twentieth page is dropped and
// ends the pass.
void EndPage(const HelpFile* help, PageLayout& layout, Pass& pass, uint32_t end) {
  if (layout.PageCount + 1 >= PageSlots) {
    pass.Done = true;
    return;
  }
  uint8_t n = ++layout.PageCount;
  uint32_t next = end + 1;
  if (next > help->Header.MaxTopicSize) next = help->Header.MaxTopicSize;  // ended by the buffer's end
  layout.PageStart[n] = static_cast<uint16_t>(pass.PageFirst);
  layout.PageColors[n] = pass.PageStartStack;
  layout.PageStart[n + 1] = static_cast<uint16_t>(next);
  pass.PageFirst = end + 1;
  pass.Row = 0;
  pass.PageStartStack = pass.Running;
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

void LayOutTopic(const HelpFile* help, PageLayout& layout) {
  layout.LeftCol = 2;
  layout.RightCol = static_cast<uint8_t>(help->Header.WinWidth - 3);
  layout.CurPage = 1;
  layout.PageCount = 0;
  layout.SelSpot = 0;
  layout.SpotCount = 0;
  layout.DrawnPage = 0;

  const uint16_t rowsPerPage = PageRows(help->WinRows);
  const uint8_t xrefColor = help->Colors[4];
  Pass pass;
  pass.Col = layout.LeftCol;
  pass.Running.Levels[0] = help->Colors[1];
  pass.PageStartStack = pass.Running;

  while (!pass.Done) {
    uint32_t p = pass.Pos;
    uint8_t b = TextByte(help, p);
    switch (b) {
      case 1:
      case 2:
      case 3:
        SwitchColor(pass.Running, layout.CodeColors[b]);
        break;
      case XrefDelim:
        if (SwitchColor(pass.Running, xrefColor) < 0 && layout.SpotCount > 0) {
          XrefSpot& spot = layout.Spots[layout.SpotCount];
          if (p > spot.OpenPos) spot.Length = Clamp8(p - spot.OpenPos - 1);
        }
        break;
      case XrefStart:
        if (layout.SpotCount < MaxSpots) {
          XrefSpot& spot = layout.Spots[++layout.SpotCount];
          spot.Page = static_cast<uint8_t>(layout.PageCount + 1);
          spot.Row = Clamp8(pass.Row + 1);
          spot.Col = Clamp8(pass.Col);
          spot.Length = 0;
          spot.OpenPos = static_cast<uint16_t>(p + TextStep(XrefStart));
          spot.Target = static_cast<uint16_t>(TextByte(help, p + 1) | TextByte(help, p + 2) << 8);
        }
        pass.Pos += XrefNumberSize;  // the target number is never read as codes
        break;
      case LineEnd:
        ++pass.Row;
        pass.Col = layout.LeftCol;
        if (pass.Row >= rowsPerPage) EndPage(help, layout, pass, p);
        break;
      case PageBreak:
        if (p == pass.PageFirst) {
          pass.PageFirst = p + 1;  // nothing on the page yet: no empty page
        } else {
          pass.Col = layout.LeftCol;
          EndPage(help, layout, pass, p);
        }
        break;
      case EndByte:
        if (p != pass.PageFirst) EndPage(help, layout, pass, p);
        pass.Done = true;
        break;
      default:
        ++pass.Col;
        break;
    }
    ++pass.Pos;
  }
}

}  // namespace vel
