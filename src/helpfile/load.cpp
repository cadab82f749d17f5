// The readers of an open help file: one topic's name, one topic's text into TextBuf, and whole
// blocks for the search and the topic list. Every read seeks first; nothing is cached. None of
// them reports a code: they yield an empty string or false.
#include "helpfile/helpfile.h"

namespace vel {

bool ReadAt(FileVar& file, uint32_t pos, void* buffer, uint16_t size) {
  if (FileSeek(file, pos) != 0) return false;
  uint16_t got = 0;
  return FileRead(file, buffer, size, got) == 0 && got == size;
}

PStr TopicName(HelpFile* help, uint16_t n) {
  if (!help || help->Header.NameSize == 0 || !help->File.IsOpen()) return PStr();
  if (n == 0 || n > help->Header.TopicCount) return PStr();
  uint8_t entry[MaxNameSize];
  const uint8_t size = help->Header.NameSize;
  if (!ReadAt(help->File, NamePos(help->Header, n), entry, size)) return PStr();
  return PStr::FromStored(entry, size);  // guard: a length byte above NameSize - 1 reads only the entry
}

bool LoadTopic(HelpFile* help, uint16_t n) {
  if (!help || !help->File.IsOpen() || !help->TextBuf) return false;
  const HelpFileHeader& h = help->Header;
  if (n == 0 || n > h.TopicCount) return false;
  uint8_t stored[IndexEntrySize];
  if (!ReadAt(help->File, IndexEntryPos(h, n), stored, IndexEntrySize)) return false;
  const TopicIndexEntry entry = IndexEntryFrom(stored);
  if (entry.TextPos == NoText || entry.TextLen > h.MaxTopicSize) return false;
  if (entry.TextLen == 0) return false;  // guard: a topic with text stores at least one byte
  uint8_t* text = help->TextBuf + (h.MaxTopicSize - entry.TextLen);
  if (!ReadAt(help->File, entry.TextPos, text, entry.TextLen)) return false;
  UnpackText(h.CharTable, entry.TextLen, text, help->TextBuf, h.MaxTopicSize);
  return true;
}

bool ReadHelpBlock(HelpFile* help, uint32_t pos, uint16_t size, uint8_t*& block, uint16_t& taken) {
  block = nullptr;
  taken = 0;
  if (!help || !help->File.IsOpen()) return false;
  if (size == 0) return true;  // guard: nothing to read takes no block, so none can be left behind
  if (!AllocBlock(block, size)) return false;
  taken = size;
  return ReadAt(help->File, pos, block, size);
}

}  // namespace vel
