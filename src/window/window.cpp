// Framed windows and the stack of open windows. Building takes every block a window needs;
// opening saves the cells it covers and draws it; closing gives the screen back exactly. The
// cells, the cursor and the frame drawing are the platform's.
#include "window/window.h"

#include <cstring>
#include <new>

namespace vel {

WindowStackEntry* WindowStack = nullptr;
FramedWindow* TopWindow = nullptr;
bool ShadowsOn = false;
uint8_t DefaultShadowColor = 0x07;

namespace {

constexpr BoxSet BlankBoxChars = {{' ', ' ', ' ', ' ', ' ', ' '}};

uint8_t Width(const FramedWindow& w) { return static_cast<uint8_t>(w.OuterRight - w.OuterLeft + 1); }

Rect Outer(const FramedWindow& w) { return Rect{w.OuterLeft, w.OuterTop, w.OuterRight, w.OuterBottom}; }
Rect Inner(const FramedWindow& w) { return Rect{w.InnerLeft, w.InnerTop, w.InnerRight, w.InnerBottom}; }

// The two parts of the shadow area in the order ShadowSave holds them: the row below the
// window, shifted two columns right, then the two columns right of the window on every row.
Rect ShadowBelow(const FramedWindow& w) {
  uint8_t row = static_cast<uint8_t>(w.OuterBottom + 1);
  return Rect{static_cast<uint8_t>(w.OuterLeft + 2), row, static_cast<uint8_t>(w.OuterRight + 2), row};
}
Rect ShadowRight(const FramedWindow& w) {
  return Rect{static_cast<uint8_t>(w.OuterRight + 1), w.OuterTop, static_cast<uint8_t>(w.OuterRight + 2),
              w.OuterBottom};
}

void SaveShadow(const FramedWindow& w) {
  SaveRect(ShadowBelow(w), w.ShadowSave);
  SaveRect(ShadowRight(w), w.ShadowSave + Width(w) * 2);
}

void RestoreShadow(const FramedWindow& w) {
  RestoreRect(ShadowBelow(w), w.ShadowSave);
  RestoreRect(ShadowRight(w), w.ShadowSave + Width(w) * 2);
}

// Only attributes change, so the text beneath shows through in the shadow colour. The top row
// of the right-hand strip is saved but not painted.
void PaintShadow(const FramedWindow& w) {
  PaintColor(static_cast<uint8_t>(w.OuterBottom + 1), static_cast<uint8_t>(w.OuterLeft + 2), Width(w),
             w.ShadowColor);
  for (int row = w.OuterTop + 1; row <= w.OuterBottom; ++row)
    PaintColor(static_cast<uint8_t>(row), static_cast<uint8_t>(w.OuterRight + 1), 2, w.ShadowColor);
}

// The frame is drawn with the window's own characters; the global set is put back afterwards.
void DrawFrame(const FramedWindow& w) {
  PStr header;
  if (w.HeaderText != nullptr) header = PStr::FromStored(w.HeaderText, w.HeaderText[0] + 1u);
  BoxSet saved = BoxChars;
  BoxChars = w.BoxChars;
  DrawBox(w.OuterLeft, w.OuterTop, w.OuterRight, w.OuterBottom, w.FrameColor, w.HeaderColor, header);
  BoxChars = saved;
}

void TakeCursor(FramedWindow& w) {
  w.CursorTop = CursorTopLine();
  w.CursorBottom = CursorBottomLine();
  w.CursorCol = w.InnerLeft;
  w.CursorRow = w.InnerTop;
}

}  // namespace

bool BuildWindow(FramedWindow*& window, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, bool framed,
                 uint8_t textColor, uint8_t frameColor, uint8_t headerColor, const PStr& header) {
  window = nullptr;
  // Corners in the wrong order or off the screen are refused before anything is taken, so no
  // size is computed from them and nothing is ever drawn outside the screen.
  if (left > right || top > bottom) return false;
  if (left < 1 || top < 1 || right > ScreenCols() || bottom > ScreenRows()) return false;
  uint32_t width = right - left + 1u;
  uint32_t height = bottom - top + 1u;
  // On a screen larger than the PC's the saved blocks could pass the heap's 16-bit limit.
  if (width * 2 * height > MaxBlockBytes || (2 * height + width) * 2 > MaxBlockBytes) return false;

  FramedWindow* w = nullptr;
  if (!AllocBlock(w, sizeof(FramedWindow))) return false;
  new (w) FramedWindow{};  // every pointer none, so a later failure gives back exactly what was taken
  w->CoveredSize = static_cast<uint16_t>(width * 2 * height);

  bool ok = AllocBlock(w->Covered, w->CoveredSize);
  if (ok && !header.Empty()) {
    ok = AllocBlock(w->HeaderText, static_cast<uint16_t>(header.Len() + 1));
    if (ok) std::memcpy(w->HeaderText, header.Data, header.Len() + 1u);
  }
  bool shadowFits = right + 2 <= ScreenCols() && bottom < ScreenRows();
  if (ok && shadowFits && ShadowsOn) {
    w->ShadowSaveSize = static_cast<uint16_t>((2 * height + width) * 2);
    ok = AllocBlock(w->ShadowSave, w->ShadowSaveSize);
    w->ShadowColor = AdaptColor(DefaultShadowColor);
    w->HasShadow = ok;
  }
  if (!ok) {
    FreeWindow(w);
    return false;
  }

  w->TextColor = AdaptColor(textColor);
  w->HeaderColor = AdaptColor(headerColor);
  bool hasFrame = framed && width >= 3 && height >= 3;
  if (hasFrame) {
    w->InnerLeft = static_cast<uint8_t>(left + 1);
    w->InnerTop = static_cast<uint8_t>(top + 1);
    w->InnerRight = static_cast<uint8_t>(right - 1);
    w->InnerBottom = static_cast<uint8_t>(bottom - 1);
    w->BoxChars = BoxChars;
    w->FrameColor = AdaptColor(frameColor);
  } else {
    w->InnerLeft = left;
    w->InnerTop = top;
    w->InnerRight = right;
    w->InnerBottom = bottom;
    w->BoxChars = BlankBoxChars;
    w->FrameColor = w->TextColor;
  }
  w->OuterLeft = left;
  w->OuterTop = top;
  w->OuterRight = right;
  w->OuterBottom = bottom;
  w->HasFrame = hasFrame;
  w->Active = false;
  TakeCursor(*w);
  window = w;
  return true;
}

bool OpenWindow(FramedWindow* window) {
  if (window == nullptr || window->Active) return false;
  WindowStackEntry* entry = nullptr;
  if (!AllocBlock(entry, sizeof(WindowStackEntry))) return false;
  entry->Window = window;
  entry->Next = WindowStack;
  WindowStack = entry;

  FramedWindow& w = *window;
  // Taken before the cursor is hidden, so the shape put back later is the visible one.
  w.Prior.TextArea = TextArea();
  w.Prior.CursorTop = CursorTopLine();
  w.Prior.CursorBottom = CursorBottomLine();
  w.Prior.CursorCol = CursorCol();
  w.Prior.CursorRow = CursorRow();
  w.Prior.CurrentColor = CurrentColor();
  HideCursor();

  SaveRect(Outer(w), w.Covered);
  if (w.HasShadow) SaveShadow(w);
  SetCurrentColor(w.TextColor);
  SetTextArea(Inner(w));
  if (w.HasFrame) DrawFrame(w);
  ClearTextArea();
  if (w.HasShadow) PaintShadow(w);

  SetCursorShape(w.CursorTop, w.CursorBottom);
  MoveCursor(w.CursorCol, w.CursorRow);
  TopWindow = window;
  w.Active = true;
  return true;
}

FramedWindow* CloseTopWindow() {
  FramedWindow* window = TopWindow;
  if (window == nullptr) return nullptr;
  FramedWindow& w = *window;
  TakeCursor(w);  // a window opened again comes back with the shape it had when it closed
  HideCursor();
  if (w.HasShadow) RestoreShadow(w);
  RestoreRect(Outer(w), w.Covered);

  SetCurrentColor(w.Prior.CurrentColor);
  SetTextArea(w.Prior.TextArea);
  SetCursorShape(w.Prior.CursorTop, w.Prior.CursorBottom);
  MoveCursor(w.Prior.CursorCol, w.Prior.CursorRow);

  w.Active = false;
  WindowStackEntry* entry = WindowStack;
  WindowStack = entry->Next;
  FreeBlock(entry, sizeof(WindowStackEntry));
  TopWindow = WindowStack != nullptr ? WindowStack->Window : nullptr;
  return window;
}

void FreeWindow(FramedWindow*& window) {
  if (window == nullptr) return;
  // An open window is closed first when it is the top one. One lower in the stack is left
  // alone: freeing it would leave the stack pointing at a block given back, and closing it out
  // of order would restore the screen wrongly.
  if (window->Active) {
    if (window != TopWindow) return;
    CloseTopWindow();
  }
  FramedWindow* w = window;
  if (w->HeaderText != nullptr) FreeBlock(w->HeaderText, static_cast<uint16_t>(w->HeaderText[0] + 1));
  if (w->Covered != nullptr) FreeBlock(w->Covered, w->CoveredSize);
  if (w->ShadowSave != nullptr) FreeBlock(w->ShadowSave, w->ShadowSaveSize);
  FreeBlock(window, sizeof(FramedWindow));
}

}  // namespace vel
