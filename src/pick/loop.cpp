// The pick list's command loop and its three entry points: RunPickList in the caller's open
// window, DrawPickList to show a list without running it, and PickItem in a window of its own.
// Keys come through ReadCommand and PickKeys; the layout and drawing are in layout.cpp.
#include <algorithm>
#include <cassert>

#include "pick/pick.h"

namespace vel {

namespace {

bool EndsLoop(uint8_t command) {
  return command == Command::LeaveList || command == Command::ChooseItem ||
         (command >= Command::FirstListEnd && command <= Command::LastListEnd);
}

// The selection and the row it is asked for. Moves keep the 16-bit unsigned arithmetic of the
// list: a row that runs below 1 or above the view is brought back by PlaceSelection.
struct Selection {
  uint16_t& C;
  uint16_t& R;
};

uint16_t RowInColumn(uint16_t choice) { return static_cast<uint16_t>((choice - 1) % ItemsPerColumn() + 1); }
uint16_t Less(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a - b); }
uint16_t More(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b); }

// From the top of a column to the bottom of the previous one, or from item 1 to the last.
void WrapUp(Selection s) {
  s.C = s.C == 1 ? Pick.ItemCount : Less(s.C, 1);
  s.R = Pick.Rows;
}

// From the bottom of a column to the top of the next one, or from the last item to item 1.
void WrapDown(Selection s) {
  s.C = s.C == Pick.ItemCount ? uint16_t{1} : More(s.C, 1);
  s.R = 1;
}

void MoveUp(Selection s) {
  if (RowInColumn(s.C) != 1) {
    s.C = Less(s.C, 1);
    s.R = Less(s.R, 1);
  } else if (Pick.Wrap) {
    WrapUp(s);
  }
}

void MoveDown(Selection s) {
  const uint16_t n = Pick.ItemCount;
  if (RowInColumn(s.C) != ItemsPerColumn() && s.C < n) {
    s.C = More(s.C, 1);
    s.R = More(s.R, 1);
  } else if (Pick.Wrap) {
    WrapDown(s);
  } else if (s.C == n) {
    s.R = Less(s.R, 1);  // the view moves down while the last item stays selected
  }
}

void PageUp(Selection s) {
  const uint16_t d = std::min(Less(RowInColumn(s.C), 1), Pick.Rows);
  if (d > 0) {
    s.C = Less(s.C, d);
    s.R = s.R <= d ? uint16_t{1} : Less(s.R, d);
  } else if (Pick.Wrap) {
    WrapUp(s);
  }
}

void PageDown(Selection s) {
  const uint16_t d = std::min(Less(ItemsPerColumn(), RowInColumn(s.C)), Pick.Rows);
  if (d > 0) {
    // Compared in 32 bits: the sum must not wrap onto a small item number.
    if (uint32_t{s.C} + d > Pick.ItemCount) {
      s.C = Pick.ItemCount;
      s.R = 1;
    } else {
      s.C = More(s.C, d);
      s.R = More(s.R, d);
    }
  } else if (Pick.Wrap) {
    WrapDown(s);
  }
}

void MoveLeft(Selection s) {
  const uint16_t p = ItemsPerColumn();
  if (s.C > p) {
    s.C = Less(s.C, p);
    return;
  }
  // The last column, one row higher, or with Wrap the last cell of the last column; cells past
  // the last item step back a column. In 32 bits, as K x P may pass 65535.
  uint32_t c = 0;
  if (s.C > 1) {
    c = s.C - 1u + (ColumnCount() - 1u) * uint32_t{p};
    s.R = Less(s.R, 1);
  } else if (Pick.Wrap) {
    c = uint32_t{ColumnCount()} * p;
  } else {
    return;
  }
  while (c > Pick.ItemCount) c -= p;
  s.C = static_cast<uint16_t>(c);
}

void MoveRight(Selection s) {
  const uint16_t p = ItemsPerColumn();
  const uint16_t r = RowInColumn(s.C);
  if (s.C <= Less(Pick.ItemCount, p)) {
    s.C = More(s.C, p);
  } else if (r != p) {
    s.C = More(r, 1);  // the first column, one row lower
    s.R = More(s.R, 1);
  } else if (Pick.Wrap) {
    s.C = 1;
  }
}

void Carry(uint8_t command, Selection s) {
  switch (command) {
    case Command::ItemUp:
      MoveUp(s);
      break;
    case Command::ItemDown:
      MoveDown(s);
      break;
    case Command::ItemPageUp:
      PageUp(s);
      break;
    case Command::ItemPageDown:
      PageDown(s);
      break;
    case Command::ColumnLeft:
      MoveLeft(s);
      break;
    case Command::ColumnRight:
      MoveRight(s);
      break;
    case Command::FirstItem:
      s.C = 1;
      break;
    case Command::LastItem:
      s.C = Pick.ItemCount;
      s.R = 1;
      break;
    default:  // ending commands and those with no effect
      break;
  }
}

// The marks' place on the frame line gets the frame back.
void RemoveMarks(const FramedWindow& window) {
  PutTextInArea(RepeatChar(window.BoxChars.Ch[4], Pick.MarkWidth), static_cast<uint8_t>(Pick.MarkRow),
                static_cast<uint8_t>(Pick.MarkCol), window.FrameColor);
}

// Draws and reads until an ending command; the window is open and the list set up.
void CommandLoop(const FramedWindow& window, uint16_t& choice, uint16_t& row) {
  const KeyReader reader = Pick.KeyReader != nullptr ? Pick.KeyReader : WaitKeyCode;
  uint16_t drawnTop = 0;  // nothing drawn yet
  uint16_t litItem = 0;
  uint16_t litRow = 0;
  uint16_t litCol = 0;
  bool done = false;
  while (!done) {
    uint16_t top = 0;
    PlaceSelection(choice, row, top);
    HidePointer();
    if (top != drawnTop) {
      DrawPickColumns(top, window.TextColor);
      if (Pick.MarksOn) DrawMoreMarks(top, window.FrameColor);
    } else if (choice != litItem || row != litRow) {
      DrawPickItem(litItem, litRow, litCol, window.TextColor);
    }
    drawnTop = top;
    litItem = choice;
    litRow = row;
    litCol = static_cast<uint16_t>(static_cast<uint16_t>(choice - 1) / ItemsPerColumn() * Pick.ItemWidth + 1);
    DrawPickItem(choice, row, litCol, Pick.Colors.C[3]);
    MoveCursorInArea(static_cast<uint8_t>(litCol), static_cast<uint8_t>(row));

    uint16_t key = 0;
    LastPickCommand = ReadCommand(PickKeys, reader, key);
    Carry(LastPickCommand, Selection{choice, row});
    done = EndsLoop(LastPickCommand);
  }
}

}  // namespace

void RunPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors,
                 uint16_t& choice, uint16_t& row) {
  PickList saved;
  SavePickState(saved);
  if (window == nullptr || !SetUpPickList(window, itemText, itemCount, colors)) {
    RestorePickState(saved);
    return;
  }
  // A choice outside the list would put the highlight beside the columns.
  choice = std::clamp(choice, uint16_t{1}, itemCount);
  CursorState cursor;
  SaveCursor(cursor);
  HideCursor();
  const bool breakCheck = BreakCheck();
  SetBreakCheck(false);
  const bool pointerShown = MousePresent() && PointerShown();

  CommandLoop(*window, choice, row);

  HidePointer();
  if (Pick.MarksOn) RemoveMarks(*window);
  if (pointerShown) ShowPointer();
  SetBreakCheck(breakCheck);
  RestoreCursor(cursor);
  RestorePickState(saved);
}

void DrawPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors,
                  uint16_t choice, uint16_t row) {
  const bool pointerShown = PointerShown();
  if (pointerShown) HidePointer();
  PickList saved;
  SavePickState(saved);
  if (window != nullptr && SetUpPickList(window, itemText, itemCount, colors)) {
    uint16_t top = 0;
    PlaceSelection(choice, row, top);
    DrawPickColumns(top, window->TextColor);
  }
  RestorePickState(saved);
  if (pointerShown) ShowPointer();
}

namespace {

// Sizes, builds and opens a window for the list, runs the loop in it and removes it again.
bool ShowInOwnWindow(ItemTextFn itemText, uint16_t itemCount, uint8_t left, uint8_t top, uint8_t right,
                     uint8_t bottom, bool framed, const PickColors& colors, const PStr& header,
                     uint16_t& choice) {
  const int b = framed ? 2 : 0;
  const int width = right - left + 1 - b;
  const int height = bottom - top + 1 - b;
  // A height below 1 shows no row and must not wrap into a large one. A framed window too
  // narrow for a frame is built without one; the width set up here is taken again from it.
  if (height < 1) return false;
  Pick.Width = static_cast<uint16_t>(std::max(width, 0));
  Pick.Rows = static_cast<uint16_t>(height);
  if (!SetUpPickList(nullptr, itemText, itemCount, colors)) return false;
  // Only as high as the rows needed; Rows is at most the height asked.
  const auto shrunk = static_cast<uint8_t>(top + Pick.Rows - 1 + b);
  FramedWindow* window = nullptr;
  if (!BuildWindow(window, left, top, right, shrunk, framed, colors.C[0], colors.C[1], colors.C[2], header))
    return false;
  if (!SetUpPickList(window, itemText, itemCount, colors)) {
    FreeWindow(window);
    return false;
  }
  if (choice == 0 || choice > itemCount) choice = 1;
  uint16_t row = choice;
  RunPickList(window, itemText, itemCount, colors, choice, row);
  FramedWindow* closed = CloseTopWindow();
  assert(closed == window);
  FreeWindow(closed);
  return true;
}

}  // namespace

bool PickItem(ItemTextFn itemText, uint16_t itemCount, uint8_t left, uint8_t top, uint8_t right,
              uint8_t bottom, bool framed, const PickColors& colors, const PStr& header, uint16_t& choice) {
  const bool pointerShown = PointerShown();
  if (pointerShown) HidePointer();
  PickList saved;
  SavePickState(saved);
  const bool ran =
      ShowInOwnWindow(itemText, itemCount, left, top, right, bottom, framed, colors, header, choice);
  RestorePickState(saved);
  if (pointerShown) ShowPointer();
  return ran;
}

}  // namespace vel
