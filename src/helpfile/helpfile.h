// The help file store: the VEL.HLP format, opening and locating the file, loading and unpacking
// topics, and finding the topic for a word. Nothing here writes to the screen.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// The file format (format.h lives here: the writer in tools/ uses the same records)

inline constexpr uint16_t HeaderSize = 28;
inline constexpr uint32_t NoText = 0xFFFFFFFF;  // TextPos of a topic without text

// The file's first 28 bytes, little-endian, kept as read except that OpenHelp clamps IndexCount
// to TopicCount.
#pragma pack(push, 1)
struct HelpFileHeader {
  uint8_t Magic[4];  // "TPH2"
  uint16_t TopicCount;
  uint16_t MaxTopicSize;
  uint16_t IndexCount;
  uint8_t NameSize;
  uint8_t WinWidth;
  uint8_t CharTable[16];  // entry 15 is never read: code 15 is the escape
};
struct TopicIndexEntry {
  uint32_t TextPos;
  uint16_t TextLen;
};
#pragma pack(pop)
static_assert(sizeof(HelpFileHeader) == 28);
static_assert(sizeof(TopicIndexEntry) == 6);

// Text control bytes.
enum : uint8_t {
  EndByte = 0,
  XrefStart = 4,
  XrefDelim = 5,
  PageBreak = 12,
  LineEnd = 13,
};

// Offsets of the tables, computed in 32 bits.
uint32_t NameTablePos();
uint32_t TextIndexPos(const HelpFileHeader& h);
uint32_t IndexOrderPos(const HelpFileHeader& h);

// ---------------------------------------------------------------------------------------------
// Opening, locating and closing (open.cpp)

struct HistoryEntry {
  uint16_t Topic = 0;
  uint8_t Page = 0;
  uint8_t Spot = 0;
};
inline constexpr uint8_t HistorySlots = 20;  // one slot always stays free: 19 entries at most

// One open help file. Valid while Header.Magic holds "TPH2" (HelpOk). It owns TextBuf (a block
// of Header.MaxTopicSize bytes), its file and the history ring, which is empty when HistHead
// equals HistTail.
struct HelpFile {
  uint8_t* TextBuf = nullptr;
  HelpFileHeader Header = {};
  uint8_t WinTop = 0;
  uint8_t WinLeft = 0;
  uint8_t WinRows = 0;
  uint8_t IndexCols = 0;  // columns of the topic list inside the help window; 0: not offered
  uint8_t Colors[8] = {};
  BoxSet BoxChars = {};
  bool Framed = false;
  bool ShowMarks = false;
  HistoryEntry History[HistorySlots] = {};
  uint8_t HistHead = 0;
  uint8_t HistTail = 0;
  bool InMemory = false;
  FileVar File;
};

// Help system settings, read at open.
extern bool FrameHelpWindows;  // true
extern bool ShowPageMarks;     // true

// Result codes of OpenHelp besides 0 and the operating system's own.
enum : uint16_t {
  HelpNotFound = 2,
  HelpShortHeader = 100,
  HelpBadMagic = 106,
  HelpNoHeap = 203,
};

// Locates, opens and checks a help file. 0 and `help` set to a new HelpFile, which the caller
// owns until CloseHelp; any other code leaves `help` empty and holds on to nothing.
[[nodiscard]] uint16_t OpenHelp(const PStr& name, uint8_t left, uint8_t top, uint8_t bottom, uint8_t colLimit,
                                const uint8_t colors[8], HelpFile*& help);
bool HelpOk(const HelpFile* help);
void PlaceHelpWindow(HelpFile* help, uint8_t left, uint8_t top, uint8_t bottom);
// Closes the file, gives back TextBuf and the record, and empties the reference.
void CloseHelp(HelpFile*& help);

// The name as given, then in the running program's directory, then along PATH, and last (host
// only) in the data directory of an installation, InstalledDataDir from the program's directory.
// `path` is the file found, or the name unchanged. On the host convention a path may be longer than a PStr.
bool LocateFile(const PStr& name, std::string& path);
bool FileExists(std::string_view path);

// ---------------------------------------------------------------------------------------------
// Loading and unpacking (load.cpp, unpack.cpp)

// Topic n's name (n from 1 to TopicCount), or the empty string when it cannot be read.
PStr TopicName(HelpFile* help, uint16_t n);
// True when topic n's unpacked text, ending with its end byte, stands at the start of TextBuf.
[[nodiscard]] bool LoadTopic(HelpFile* help, uint16_t n);
// The nibble decoder. `room` bounds the destination: it is the buffer's size measured from
// `dest`; decoding stops where it would write past it or past stored bytes not yet taken.
void UnpackText(const uint8_t charTable[16], uint16_t storedLen, const uint8_t* stored, uint8_t* dest,
                uint32_t room);
// Reads `size` bytes at `pos` into a new block. Whatever the result, when `taken` is not 0 the
// caller gives `block` back with FreeBlock(block, taken). A size of 0 reads nothing and takes
// nothing: true, no block, `taken` 0.
[[nodiscard]] bool ReadHelpBlock(HelpFile* help, uint32_t pos, uint16_t size, uint8_t*& block,
                                 uint16_t& taken);

// ---------------------------------------------------------------------------------------------
// Search (search.cpp)

// A word character is one that UpperCaseChar maps into A to Z.
bool IsWordChar(uint8_t ch);

// Takes a topic name and a word, in that order.
using NameMatcher = bool (*)(const PStr& name, const PStr& word);
bool NameEquals(const PStr& name, const PStr& word);
bool NameContains(const PStr& name, const PStr& word);

// The first topic, in topic order, whose name the matcher accepts (NameEquals when none is
// given); 0 when none does or the names cannot be read.
uint16_t FindTopic(HelpFile* help, const PStr& word, NameMatcher matcher);
// The topic for the word at an absolute screen position; 0 when there is no word or no topic.
uint16_t TopicAtCursor(HelpFile* help, uint8_t col, uint8_t row, bool stepLeft, NameMatcher matcher);
// The word that TopicAtCursor would look for (empty when there is none).
PStr WordAt(uint8_t col, uint8_t row, bool stepLeft);

}  // namespace vel
