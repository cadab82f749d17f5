// The topic index: every listed topic name of the help file in a pick list window of its own,
// and the item routine, title, colours and table state that the topic list inside the help
// window shares with it. The list itself, its window and its keys are the pick layer's.
#include <algorithm>

#include "viewer/viewer.h"

namespace vel {

PStr TopicListTitle(" Topics ");
uint8_t* TopicListNames = nullptr;
uint16_t* TopicListOrder = nullptr;
uint8_t TopicListNameSize = 0;
uint16_t TopicListCount = 0;

bool ReadTopicTables(HelpFile* help, TopicTables& t) {
  t = TopicTables{};
  const HelpFileHeader& h = help->Header;
  const uint32_t namesSize = NameTableSize(h);
  const uint32_t orderSize = uint32_t{h.TopicCount} * OrderEntrySize;
  if (namesSize > MaxTableBytes || orderSize > MaxTableBytes) return false;
  if (ReadHelpBlock(help, NameTablePos(), static_cast<uint16_t>(namesSize), t.Names, t.NamesTaken) &&
      ReadHelpBlock(help, IndexOrderPos(h), static_cast<uint16_t>(orderSize), t.Order, t.OrderTaken))
    return true;
  ReleaseTopicTables(t);
  return false;
}

void ReleaseTopicTables(TopicTables& t) {
  FreeBlock(t.Names, t.NamesTaken);  // no block is null, which FreeBlock passes over
  FreeBlock(t.Order, t.OrderTaken);
  t = TopicTables{};
}

void ListTopicTables(const HelpFile* help, const TopicTables& t) {
  TopicListNames = t.Names;
  // Heap blocks are aligned for any type, and the file's little-endian order is the machine's.
  TopicListOrder = reinterpret_cast<uint16_t*>(t.Order);
  TopicListCount = help->Header.TopicCount;
  TopicListNameSize = help->Header.NameSize;
}

void UnlistTopicTables() {
  TopicListNames = nullptr;
  TopicListOrder = nullptr;
  TopicListCount = 0;
}

uint16_t ListedTopic(uint16_t item) {
  if (TopicListOrder == nullptr || item < 1 || item > TopicListCount) return 0;
  return TopicListOrder[item - 1];
}

// An order entry that is 0 or above the number of topics names no entry of the name table: the
// item is shown blank, and choosing it still yields that number, which the callers refuse.
PStr TopicItemText(uint16_t item) {
  PStr text(" ");
  const uint16_t topic = ListedTopic(item);
  if (topic < 1 || topic > TopicListCount || TopicListNames == nullptr) return text;
  const uint8_t* entry = TopicListNames + uint32_t{topic - 1u} * TopicListNameSize;
  return text.Append(PStr::FromStored(entry, TopicListNameSize));
}

PickColors TopicListColors(const HelpFile* help) {
  const uint8_t* c = help->Colors;
  return PickColors{{c[1], c[0], c[2], c[3], c[1], c[3]}};
}

uint16_t TopicIndex(HelpFile* help, uint8_t left, uint8_t top, uint8_t bottom, uint8_t columns) {
  uint16_t result = 0;
  if (!HelpOk(help)) return 0;
  TopicTables tables;
  if (!ReadTopicTables(help, tables)) return 0;
  const HelpFileHeader& h = help->Header;
  ListTopicTables(help, tables);
  const PickColors colors = TopicListColors(help);

  const BoxSet savedBox = BoxChars;
  const uint8_t savedColumns = Pick.Columns;
  const uint32_t right = std::min<uint32_t>(left + IndexWindowWidth(h.NameSize, columns) - 1u, ScreenCols());
  BoxChars = help->BoxChars;
  Pick.Columns = columns;
  uint16_t chosen = 1;
  // Only places that the order table holds are listed.
  const uint16_t indexCount = h.IndexCount;
  const uint16_t count = std::min(indexCount, TopicListCount);
  if (PickItem(TopicItemText, count, left, top, static_cast<uint8_t>(right), bottom, FrameHelpWindows, colors,
               TopicListTitle, chosen) &&
      LastPickCommand == Command::ChooseItem)
    result = ListedTopic(chosen);
  BoxChars = savedBox;
  Pick.Columns = savedColumns;

  UnlistTopicTables();
  ReleaseTopicTables(tables);
  return result;
}

}  // namespace vel
