// The topic list inside the help window (Command::TopicList): the pick list runs in the help
// window's text area with the title " Topics ", the help's back keys bound to ListBack while it runs. The
// tables are read once per help loop and given back when it ends; the list is the pick layer's.
#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

namespace {

// Reads the tables into the topic list state, once per help loop.
bool HoldTables(HelpLoopState& s) {
  if (s.ListHeld) return true;
  if (!ReadTopicTables(s.Help, s.List)) return false;
  ListTopicTables(s.Help, s.List);
  s.ListHeld = true;
  return true;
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
    case Command::ChooseItem:
      PushHistory(s.Help, s.Topic, s.Layout.CurPage, s.Layout.SelSpot);
      if (!ShowTarget(s, ListedTopic(choice))) s.Done = true;
      break;
    case Command::ListBack:
    case Command::None:  // the list could not be shown: the help goes on unchanged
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
  FindCommandKeys(HelpKeys, Command::BackTopic, keyCount, key1, key2);
  if (keyCount == 0) return;
  if (!AddPickBinding(Command::ListBack, keyCount, key1, key2)) return;
  if (HoldTables(s)) ActOnList(s, RunList(s));
  // Disables the entry again; the next list reuses its place.
  (void)AddPickBinding(Command::None, keyCount, key1, key2);
}

void ReleaseTopicList(HelpLoopState& s) {
  if (!s.ListHeld) return;
  UnlistTopicTables();
  ReleaseTopicTables(s.List);
  s.ListHeld = false;
}

}  // namespace vel
