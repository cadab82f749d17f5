// The topic list inside the help window (command 13): the pick list runs in the help window's
// text area with the title " Topics ", the help's back keys bound to 17 while it runs. The
// tables are read once per help loop and given back when it ends; the list is the pick layer's.
#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

namespace {

constexpr uint8_t BackTopicCommand = 10;
constexpr uint8_t ListBackCommand = 17;
constexpr uint8_t ChooseCommand = 9;

// Reads the name table and the index order table into the topic list state. Tables whose size
// does not fit in 16 bits are refused rather than cut, so no item is ever read past its block.
bool HoldTables(HelpLoopState& s) {
  if (s.ListHeld) return true;
  HelpFile* help = s.Help;
  const HelpFileHeader& h = help->Header;
  const uint32_t namesSize = uint32_t{h.NameSize} * h.TopicCount;
  const uint32_t orderSize = uint32_t{h.TopicCount} * 2;
  if (namesSize > 0xFFFF || orderSize > 0xFFFF) return false;

  uint8_t* names = nullptr;
  uint8_t* order = nullptr;
  uint16_t namesTaken = 0;
  uint16_t orderTaken = 0;
  bool ok = ReadHelpBlock(help, NameTablePos(), static_cast<uint16_t>(namesSize), names, namesTaken) &&
            ReadHelpBlock(help, IndexOrderPos(h), static_cast<uint16_t>(orderSize), order, orderTaken);
  if (!ok) {
    if (namesTaken != 0) FreeBlock(names, namesTaken);
    if (orderTaken != 0) FreeBlock(order, orderTaken);
    return false;
  }
  TopicListNames = names;
  // The block comes from the heap, so it is aligned for 16-bit entries; the file's
  // little-endian order is the machine's.
  TopicListOrder = reinterpret_cast<uint16_t*>(order);
  TopicListCount = h.TopicCount;
  s.NamesTaken = namesTaken;
  s.OrderTaken = orderTaken;
  s.ListHeld = true;
  return true;
}

// The topic at place `item` of the index order, or 0 when the place lies outside the table.
uint16_t ListedTopic(uint16_t item) {
  if (item < 1 || item > TopicListCount) return 0;
  return TopicListOrder[item - 1];
}

// Shows the list in the help window and runs it; the outcome is in LastPickCommand.
uint16_t RunList(HelpLoopState& s) {
  HelpFile* help = s.Help;
  const uint8_t savedColumns = Pick.Columns;
  Pick.Columns = help->IndexCols;
  TopicListNameSize = help->Header.NameSize;
  RetitleWindow(help, s.Layout, TopicListTitle);
  ClearTextArea();
  const PickColors colors = TopicListColors(help);
  const uint16_t count = help->Header.IndexCount;
  DrawPickList(s.Window, TopicItemText, count, colors, 1, 1);
  uint16_t choice = 1;
  uint16_t row = 1;
  // An ending command is never 0, so 0 afterwards means the list could not be shown at all.
  LastPickCommand = 0;
  RunPickList(s.Window, TopicItemText, count, colors, choice, row);
  Pick.Columns = savedColumns;
  return choice;
}

// The topic shown stays: its title back, and the same page drawn again with the same selection.
void PutBack(HelpLoopState& s) {
  RetitleWindow(s.Help, s.Layout, TopicTitle(s.Help, s.Topic));
  s.Layout.DrawnPage = 0;
  s.PendingSpot = s.Layout.SelSpot;
  s.MarksShown = WantMarks(s);
}

void ActOnList(HelpLoopState& s, uint16_t choice) {
  switch (LastPickCommand) {
    case ChooseCommand:
      PushHistory(s.Help, s.Topic, s.Layout.CurPage, s.Layout.SelSpot);
      s.Topic = ListedTopic(choice);
      if (!ShowTopicInWindow(s.Help, s.Layout, s.Topic)) {
        s.Done = true;
        return;
      }
      s.MarksShown = WantMarks(s);
      break;
    case ListBackCommand:
    case 0:  // the list could not be shown: the help goes on unchanged
      PutBack(s);
      break;
    default:
      s.Result = true;
      s.Done = true;
      break;
  }
}

}  // namespace

void TopicList(HelpLoopState& s) {
  HelpFile* help = s.Help;
  if (help->Header.IndexCount == 0 || help->IndexCols == 0) return;
  uint8_t keyCount = 0;
  uint16_t key1 = 0;
  uint16_t key2 = 0;
  FindCommandKeys(HelpKeys, BackTopicCommand, keyCount, key1, key2);
  if (keyCount == 0) return;
  if (!AddPickBinding(ListBackCommand, keyCount, key1, key2)) return;
  if (HoldTables(s)) ActOnList(s, RunList(s));
  // Disables the entry again; the next list reuses its place.
  (void)AddPickBinding(0, keyCount, key1, key2);
}

void ReleaseTopicList(HelpLoopState& s) {
  if (!s.ListHeld) return;
  FreeBlock(TopicListNames, s.NamesTaken);
  uint8_t* order = reinterpret_cast<uint8_t*>(TopicListOrder);
  FreeBlock(order, s.OrderTaken);
  TopicListOrder = nullptr;
  TopicListCount = 0;
  s.ListHeld = false;
}

}  // namespace vel
