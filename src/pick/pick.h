// The pick list: a numbered list of items in one or more columns inside a framed window, with a
// highlight the user moves until choosing an item or leaving.
#pragma once

#include <cstdint>

#include "keys/keys.h"
#include "platform/platform.h"
#include "window/window.h"

namespace vel {

// The caller's routine giving the text of item n (counted from 1).
using ItemTextFn = PStr (*)(uint16_t item);

// Window text, frame, header, selected item, and two colours carried with the set.
struct PickColors {
  uint8_t C[6];
};

// ---------------------------------------------------------------------------------------------
// layout.cpp

// The pick list's module state. Columns is the caller's (1 at start); every other field is set
// up by an entry point and put back as it was when that entry point returns.
struct PickList {
  uint8_t Columns = 1;
  vel::KeyReader KeyReader = WaitKeyCode;  // unless a test replaced it
  ItemTextFn ItemText = nullptr;
  uint16_t Width = 0;
  uint16_t Rows = 0;
  uint16_t MarkRow = 0;
  uint16_t MarkCol = 0;
  uint16_t ItemCount = 0;
  uint16_t RowsPerColumn = 0;
  uint8_t ItemWidth = 0;
  bool Wrap = false;
  bool MarksOn = false;
  uint8_t MarkWidth = 0;  // 0, 5 (short marks) or 14 (long marks)
  PickColors Colors = {};
};
extern PickList Pick;
extern uint8_t LastPickCommand;  // the command that ended the most recent command loop

// Pick.Columns, with 0 (the caller's mistake) taken as 1 so that nothing divides by zero.
uint16_t ColumnCount();
// Pick.RowsPerColumn, with 0 taken as 1 likewise.
uint16_t ItemsPerColumn();

void SavePickState(PickList& saved);
void RestorePickState(const PickList& saved);
// Lays out a call in `window` (opened if it is not), or with the Width and Rows stored in Pick
// when window is none. False when the window is not open afterwards, no row can be shown, or
// itemText is missing.
bool SetUpPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors);
void PlaceSelection(uint16_t choice, uint16_t& row, uint16_t& top);
void DrawPickItem(uint16_t item, uint16_t row, uint16_t col, uint8_t color);
void DrawPickColumns(uint16_t top, uint8_t color);
void DrawMoreMarks(uint16_t top, uint8_t color);

// ---------------------------------------------------------------------------------------------
// loop.cpp

// Runs the command loop in an open window. The outcome is in choice, row and LastPickCommand.
void RunPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors,
                 uint16_t& choice, uint16_t& row);
// Draws the list as the loop would show it, with no highlight and no marks.
void DrawPickList(FramedWindow* window, ItemTextFn itemText, uint16_t itemCount, const PickColors& colors,
                  uint16_t choice, uint16_t row);
// Builds a window no larger than asked and just high enough, runs the loop in it and removes it.
// False when the list cannot be shown. True does not mean that an item was chosen: that is
// LastPickCommand Command::ChooseItem.
bool PickItem(ItemTextFn itemText, uint16_t itemCount, uint8_t left, uint8_t top, uint8_t right,
              uint8_t bottom, bool framed, const PickColors& colors, const PStr& header, uint16_t& choice);

}  // namespace vel
