// The help file store: the VEL.HLP format, opening and locating the file, loading and unpacking
// topics, and finding the topic for a word. Nothing here writes to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// The file format (format.cpp): the one definition of it. The store reads files through it; the
// writer and velc in tools/ build and take them apart with it.

// The header: the file's first 28 bytes.
inline constexpr uint16_t HeaderSize = 28;
// The magic, as text for messages and as the header's bytes.
inline constexpr std::string_view HelpMagicText = "TPH2";
inline constexpr uint8_t HelpMagic[4] = {
    static_cast<uint8_t>(HelpMagicText[0]), static_cast<uint8_t>(HelpMagicText[1]),
    static_cast<uint8_t>(HelpMagicText[2]), static_cast<uint8_t>(HelpMagicText[3])};
inline constexpr uint8_t CharTableSize = 16;
// Where each field of the header lies; 16-bit fields are little-endian.
enum : uint8_t {
  MagicAt = 0,
  TopicCountAt = 4,
  MaxTopicSizeAt = 6,
  IndexCountAt = 8,
  NameSizeAt = 10,
  WinWidthAt = 11,
  CharTableAt = 12,
};

// The header as a record. OpenHelp keeps it as read except that it clamps IndexCount to
// TopicCount.
struct HelpFileHeader {
  uint8_t Magic[4];  // "TPH2"
  uint16_t TopicCount;
  uint16_t MaxTopicSize;
  uint16_t IndexCount;
  uint8_t NameSize;
  uint8_t WinWidth;
  uint8_t CharTable[CharTableSize];  // entry 15 is never read: code 15 is the escape
};

// A TextIndex entry: 32-bit TextPos, then 16-bit TextLen.
inline constexpr uint8_t IndexEntrySize = 6;
enum : uint8_t { TextPosAt = 0, TextLenAt = 4 };
inline constexpr uint8_t OrderEntrySize = 2;    // an IndexOrder entry: a 16-bit topic number
inline constexpr uint32_t NoText = 0xFFFFFFFF;  // TextPos of a topic without text
struct TopicIndexEntry {
  uint32_t TextPos;
  uint16_t TextLen;
};

// The limits every help file keeps. Each table is read as one block and addressed by 16-bit
// offsets; topic numbers, stored and unpacked text sizes and the text buffer are 16-bit; a name
// entry holds its length byte and at least one character, and a window is at least its frame
// and its margins wide.
inline constexpr uint32_t MaxTableBytes = 0xFFFF;
inline constexpr uint32_t MaxTopicNumber = 0xFFFF;
inline constexpr uint32_t MaxTextBytes = 0xFFFF;
// The most topics whose TextIndex entries all lie at 16-bit offsets: 10923.
inline constexpr uint32_t MaxTopics = MaxTableBytes / IndexEntrySize + 1;
inline constexpr uint8_t MinNameSize = 2;
inline constexpr uint8_t MaxNameSize = 255;
inline constexpr uint8_t MaxNameLength = MaxNameSize - 1;
inline constexpr uint8_t MinWinWidth = 4;
inline constexpr uint8_t MaxWinWidth = 255;

// The magic compared as two 16-bit words, 5054h at offset 0 and 3248h at offset 2.
bool HasMagic(const uint8_t* bytes);
bool HasMagic(const HelpFileHeader& h);
// The header from its 28 stored bytes, and the 28 bytes of a header.
HelpFileHeader HeaderFrom(const uint8_t* bytes);
void StoreHeader(const HelpFileHeader& h, uint8_t* bytes);
// A TextIndex entry from its 6 stored bytes, and the 6 bytes of an entry.
TopicIndexEntry IndexEntryFrom(const uint8_t* bytes);
void StoreIndexEntry(const TopicIndexEntry& e, uint8_t* bytes);
uint16_t Load16(const uint8_t* bytes);
uint32_t Load32(const uint8_t* bytes);
uint64_t Load64(const uint8_t* bytes);
void Store16(uint16_t v, uint8_t* bytes);
void Store32(uint32_t v, uint8_t* bytes);
void Store64(uint64_t v, uint8_t* bytes);

// Where the tables and their entries lie, for topic n from 1 and IndexOrder entry i from 1.
// Computed in 32 bits, so that a header with large counts yields the true offset rather than a
// wrapped one.
uint32_t NameTablePos();
uint32_t NamePos(const HelpFileHeader& h, uint16_t n);
uint32_t TextIndexPos(const HelpFileHeader& h);
uint32_t IndexEntryPos(const HelpFileHeader& h, uint16_t n);
uint32_t IndexOrderPos(const HelpFileHeader& h);
uint32_t OrderEntryPos(const HelpFileHeader& h, uint16_t i);
uint32_t TablesEnd(const HelpFileHeader& h);  // where the topic texts may begin
uint32_t NameTableSize(const HelpFileHeader& h);
// The offset of the last TextIndex entry within its table (0 for no topics).
uint32_t LastIndexOffset(const HelpFileHeader& h);

// The unpacked text: control bytes. 1 to 3 switch a highlight on or back off; a cross-reference
// start is followed by the target's 16-bit number, low byte first, which is never read as text.
enum : uint8_t {
  EndByte = 0,
  FirstSwitch = 1,
  LastSwitch = 3,
  XrefStart = 4,
  XrefDelim = 5,
  PageBreak = 12,
  LineEnd = 13,
};
inline constexpr uint8_t XrefNumberSize = 2;
// How far a reader of a text steps from a byte: past a cross-reference start's number.
constexpr uint32_t TextStep(uint8_t b) { return b == XrefStart ? 1u + XrefNumberSize : 1u; }
// True for the bytes that are not shown as characters.
constexpr bool IsControlByte(uint8_t b) { return b <= XrefDelim || b == PageBreak || b == LineEnd; }

// The stored text: 4-bit codes, each byte's low nibble first. Codes 0 to 14 stand for their
// CharTable entry; the escape is followed by the low and then the high nibble of a literal byte.
inline constexpr uint8_t EscapeCode = 15;

// The code of `ch`: the first CharTable entry from 0 to 14 that holds it, or EscapeCode.
uint8_t CodeOf(const uint8_t charTable[16], uint8_t ch);
// The number of stored bytes for `len` unpacked bytes (end byte included).
uint32_t PackedSize(const uint8_t charTable[16], const uint8_t* text, uint32_t len);
// Packs `len` unpacked bytes into PackedSize bytes at `out`. When the codes end on a low nibble,
// the high nibble of the last byte is filler: the code of the end byte when the table has one,
// else 0 (never the escape).
void PackText(const uint8_t charTable[16], const uint8_t* text, uint32_t len, uint8_t* out);

// The codes of a stored text in the order the format takes them. A stored byte is fetched whole
// before its first code is used.
struct NibbleReader {
  const uint8_t* Stored = nullptr;
  uint32_t Len = 0;
  uint32_t At = 0;       // the stored byte being taken
  bool Pending = false;  // its high nibble is still to come
  uint8_t Cur = 0;

  bool More() const { return At < Len; }
  uint32_t CodesLeft() const { return 2 * (Len - At) - (Pending ? 1u : 0u); }
  uint32_t Fetched() const { return At + (Pending ? 1u : 0u); }  // stored bytes fetched so far
  // The next code; only while More().
  uint8_t Take() {
    if (Pending) {
      Pending = false;
      ++At;
      return static_cast<uint8_t>(Cur >> 4);
    }
    Cur = Stored[At];
    Pending = true;
    return static_cast<uint8_t>(Cur & 0x0F);
  }
};

// The next unpacked byte; false when the stored bytes end inside an escape.
[[nodiscard]] inline bool NextByte(NibbleReader& r, const uint8_t charTable[16], uint8_t& byte) {
  const uint8_t c = r.Take();
  if (c != EscapeCode) {
    byte = charTable[c];
    return true;
  }
  if (r.CodesLeft() < 2) return false;
  const uint8_t lo = r.Take();
  const uint8_t hi = r.Take();
  byte = static_cast<uint8_t>(hi << 4 | lo);
  return true;
}

// How an unpacking in place ends: well, at an escape cut off by the end of the stored bytes, at
// a byte that would land past the buffer, or at one that would land on a stored byte not yet
// fetched.
enum class Unpack : uint8_t { Ok, EscapeCut, Overrun, Overtake };

// The in-place rule. The `len` stored bytes lie at offset `base` of a buffer of `room` bytes and
// unpack to its start (in the file's own case they end the buffer: base = room - len). Unpacked
// byte j may be written, once `fetched` stored bytes have been taken, when it lies inside the
// buffer and on no stored byte still waiting to be fetched.
constexpr Unpack InPlaceCheck(uint32_t j, uint32_t room, uint64_t base, uint32_t len, uint32_t fetched) {
  if (j >= room) return Unpack::Overrun;
  if (j >= base + fetched && j < base + len) return Unpack::Overtake;
  return Unpack::Ok;
}
// The smallest room in which unpacked byte j meets the rule once `fetched` of `len` stored bytes
// have been taken (the stored bytes ending the buffer).
constexpr uint64_t InPlaceRoom(uint32_t j, uint32_t len, uint32_t fetched) {
  const uint64_t fits = uint64_t{j} + 1;
  return fetched < len ? fits + (len - fetched) : fits;
}

// The bounds-checked reading mode: decodes `len` stored bytes as the store's unpacker does into
// `out` (room for 2 x len bytes; nullptr keeps none), and reports instead of guarding. With
// `room` not 0 the stored bytes are taken to end a buffer of `room` bytes, as in the store, and
// decoding stops at the first fault of the in-place rule. `count` gets the number of bytes decoded up to the
// fault (a filler byte included); `need`, when given, the smallest room that the bytes decoded need.
Unpack DecodeText(const uint8_t charTable[16], const uint8_t* stored, uint32_t len, uint32_t room,
                  uint8_t* out, uint32_t& count, uint64_t* need = nullptr);
// The smallest buffer in which the stored text unpacks in place; 0 when an escape is cut off.
uint32_t SmallestRoom(const uint8_t charTable[16], const uint8_t* stored, uint32_t len);

// ---------------------------------------------------------------------------------------------
// The help window and its topic list (geometry.cpp): what the viewer lays out and shows in, and
// what velc checks a file against. The shell, the viewer and velc all take it from here.

// Fixed values of the shell's open: the help window's left column, top and bottom rows (21
// rows), the most columns of the topic list inside it, and the help colours.
inline constexpr uint8_t OpenLeft = 10;
inline constexpr uint8_t OpenTop = 2;
inline constexpr uint8_t OpenBottom = 22;
inline constexpr uint8_t OpenColumns = 3;
inline constexpr uint8_t HelpColors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
// The columns of the PC screen, and the widest help window, frame included, that it shows from
// OpenLeft (71). On the PC's screen a wider window is not moved, so it cannot be shown there.
inline constexpr uint8_t PcScreenCols = 80;
inline constexpr uint8_t PcWinWidth = PcScreenCols - OpenLeft + 1;

// The layout's fixed tables: page slots (19 pages: the last entry holds the end of page 19),
// recorded cross-references and open colour levels.
inline constexpr uint8_t PageSlots = 20;
inline constexpr uint8_t MaxPages = PageSlots - 1;
inline constexpr uint8_t MaxSpots = 50;
inline constexpr uint8_t MaxColorDepth = 6;
// The rows of text on a page of a help window of `winRows` rows: all but its frame lines.
constexpr uint16_t PageRows(uint8_t winRows) { return static_cast<uint16_t>(winRows - 2); }
// The columns of a help window WinWidth wide where its text stands: from LeftCol, one blank
// column inside its left edge, to RightCol, one inside its right edge. The window's inside, framed
// or not, is WinWidth - 2 columns wide.
inline constexpr uint8_t LeftCol = 2;
constexpr uint8_t RightCol(uint8_t winWidth) { return static_cast<uint8_t>(winWidth - 3); }
constexpr uint8_t InsideCols(uint8_t winWidth) { return static_cast<uint8_t>(winWidth - 2); }
// The characters of a line the window shows, LeftCol to RightCol: WinWidth - 4.
constexpr uint8_t TextCols(uint8_t winWidth) { return static_cast<uint8_t>(winWidth >= 4 ? winWidth - 4 : 0); }

// The topic list inside the help window: IndexCols columns of (WinWidth - 4) div (NameSize - 1),
// at most `limit`; 0 (the list is not offered) when NameSize is below 2 or WinWidth below 4.
uint8_t ListColumns(uint8_t winWidth, uint8_t nameSize, uint8_t limit);
// The width of one of its columns: the window's inside divided among them, as the pick list
// divides it. An item is a blank and a name, so it holds names of one character fewer.
uint8_t ListItemWidth(uint8_t winWidth, uint8_t columns);
// The longest name that list shows whole (0 when it is not offered).
uint8_t LongestWholeName(uint8_t winWidth, uint8_t nameSize, uint8_t limit);
// The topic index in a window of its own: `columns` columns of NameSize + 1 (a blank, a name of
// at most NameSize - 1 and at least one blank), frame included.
constexpr uint32_t IndexWindowWidth(uint8_t nameSize, uint8_t columns) {
  return uint32_t{columns} * (nameSize + 1u) + 2u;
}

// ---------------------------------------------------------------------------------------------
// The library index (index_format.cpp): the one definition of the file velc writes beside the
// help files of a library directory, and its reader. docs/library.md gives the byte layout. All
// integers are little-endian; names are upper-cased with UpperCaseString for the keys.

inline constexpr const char* LibraryIndexName = "vel.idx";
inline constexpr const char* LibraryFileSuffix = ".hlp";
inline constexpr uint8_t IndexMagic[4] = {'V', 'L', 'X', '1'};
inline constexpr uint8_t IndexHeaderSize = 32;
enum : uint8_t {
  IndexMagicAt = 0,
  IndexFileCountAt = 4,
  IndexKeyCountAt = 8,
  IndexStubCountAt = 12,
  IndexFilesAt = 16,
  IndexSlotsAt = 20,
  IndexStubsAt = 24,
  IndexSizeAt = 28,
};
// A file table entry: 64-bit size, 64-bit modification time, then the base name as a
// length-prefixed string.
inline constexpr uint8_t IndexFileFixed = 16;
// A key record: kind, file, topic, rank, then four length-prefixed strings (key, name, section,
// description). A key slot is the record's 32-bit position; a stub entry four 16-bit numbers.
inline constexpr uint8_t KeyRecordFixed = 7;
inline constexpr uint16_t KeyRecordMax = KeyRecordFixed + 4 * 256;
inline constexpr uint8_t KeySlotSize = 4;
inline constexpr uint8_t StubEntrySize = 8;
// What a key stands for. A name key is a topic's whole name; the other kinds come after name
// keys of the same key, in kind order (a suffix key is the part of a C++ name after a "::").
enum : uint8_t { NameKey = 0, SuffixKey = 1 };
// The rank of a name from a file that is not made of man pages: after every section.
inline constexpr uint16_t NoRank = 0xFFFF;

// One help file of the directory as the index saw it.
struct IndexedFile {
  std::string Name;  // the base name, "man3-02.hlp"
  uint64_t Size = 0;
  uint64_t MTime = 0;  // nanoseconds since 1970, as FileStat reports it
};
// A name of a covered file. Stubs are not given as keys.
struct IndexKey {
  uint8_t Kind = NameKey;
  uint16_t File = 0;        // from 0, in the order of the files given
  uint16_t Topic = 0;       // from 1
  uint16_t Rank = NoRank;   // lower wins
  std::string Name;         // in its own case; at most 255 bytes
  std::string Key;          // empty: the name (the writer upper-cases it either way)
  std::string Section;      // "3", "3pm"; "" for a file not made of man pages
  std::string Description;  // one line; at most 255 bytes
};
// A stub topic of one file that stands for a topic of another file of the same directory.
struct IndexStub {
  uint16_t File = 0, Topic = 0;
  uint16_t TargetFile = 0, TargetTopic = 0;
};
struct LibraryIndexSource {
  std::vector<IndexedFile> Files;
  std::vector<IndexKey> Keys;
  std::vector<IndexStub> Stubs;
};
// The bytes of an index; empty, with a message in `error`, when the source breaks a limit (a
// string above 255 bytes, a file or topic number out of range, two stubs for one topic).
std::vector<uint8_t> BuildLibraryIndex(const LibraryIndexSource& source, std::string* error = nullptr);
// A file of the directory as the index records it, from the file system (0 or an error code).
uint16_t StatIndexedFile(const std::string& dir, const std::string& name, IndexedFile& file);

// An open index. Every read is bounded by the file's real size; a header whose tables do not lie
// inside it is refused at the open.
struct LibraryIndex {
  FileVar File;
  uint64_t Size = 0;
  uint16_t FileCount = 0;
  uint32_t KeyCount = 0;
  uint32_t StubCount = 0;
  uint32_t FilesPos = 0;
  uint32_t SlotsPos = 0;
  uint32_t StubsPos = 0;
};
// A key record as read.
struct IndexEntry {
  uint8_t Kind = NameKey;
  uint16_t File = 0;
  uint16_t Topic = 0;
  uint16_t Rank = NoRank;
  PStr Key, Name, Section, Description;
};

// False, holding nothing, when the file is missing or its header is damaged.
[[nodiscard]] bool OpenLibraryIndex(std::string_view path, LibraryIndex& index);
void CloseLibraryIndex(LibraryIndex& index);
// The file table, entry by entry from the first: `pos` starts at index.FilesPos and moves past
// the entry read. False at a damaged entry.
[[nodiscard]] bool ReadIndexedFile(LibraryIndex& index, uint32_t& pos, PStr& name, FileInfo& info);
// The whole file table in a few reads, entry n (from 0) after entry n - 1; false at a damaged
// entry (those before it have been given).
using FileVisitor = void (*)(uint16_t n, const PStr& name, const FileInfo& info, void* context);
[[nodiscard]] bool ReadIndexedFiles(LibraryIndex& index, FileVisitor each, void* context);
// Record i (from 0) in key order; false when it cannot be read whole.
[[nodiscard]] bool ReadIndexEntry(LibraryIndex& index, uint32_t i, IndexEntry& entry);
// The first record whose key is not below `key` (upper-cased by the caller), by binary search;
// KeyCount when there is none, and also when a record on the way cannot be read.
uint32_t FirstKeyAtLeast(LibraryIndex& index, const PStr& key);
// Calls `each` for every key record in key order, read a block at a time from the first record to
// the end of the index, until `each` yields false or a record is damaged; false when the records
// could not be read to their end (no heap for the block, a damaged record).
using IndexVisitor = bool (*)(const IndexEntry& entry, void* context);
bool ScanIndexEntries(LibraryIndex& index, IndexVisitor each, void* context);
// Stub i (from 0) in table order; false when it cannot be read.
[[nodiscard]] bool ReadIndexStub(LibraryIndex& index, uint32_t i, IndexStub& stub);
// The topic a stub stands for; false when (file, topic) is no stub.
bool FindStub(LibraryIndex& index, uint16_t file, uint16_t topic, uint16_t& targetFile,
              uint16_t& targetTopic);
// Key order: bytes compared unsigned, a key before the longer ones it begins.
int CompareKeys(const PStr& a, const PStr& b);

// ---------------------------------------------------------------------------------------------
// Walking a topic's text (walk.cpp): the one reading of its control bytes, columns, pages and
// colour levels. The layout records pages and cross-references from it, the drawing puts the
// characters of one page on the screen, and velc says what the viewer would drop or colour
// otherwise; each adds only what it does at a step.

// The colours in force while a text is read. Levels[0] is the base (the text colour); the colour
// in force is Levels[Depth].
struct ColorStack {
  uint8_t Depth = 0;
  uint8_t Levels[MaxColorDepth + 1] = {};
};
// Closes the top level when it holds `color`, else opens a level with it if there is room.
// -1 when a level was closed, +1 when one was opened, 0 when the stack is full.
int SwitchColor(ColorStack& stack, uint8_t color);

// A walk over an unpacked text. The caller sets the text, the colours and the rows of a page,
// and where to start (a whole text from position 0, or one laid-out page from its start with its
// colours); each TakeStep reads one byte and says what it was. Bytes past Size read as the end
// byte, so a text without one ends where its buffer does.
struct TextWalk {
  const uint8_t* Text = nullptr;
  uint32_t Size = 0;
  uint8_t CodeColors[4] = {};  // entries 1 to 3, for the attribute switches
  uint8_t XrefColor = 0;
  uint16_t RowsPerPage = 0;
  // Whether the walk divides the text into pages. Without, a line end only moves to the next
  // row, and a page break ends the walk as the end byte does.
  bool Paging = true;

  uint32_t Pos = 0;        // the next byte to read
  uint32_t PageFirst = 0;  // where the page being read began
  uint32_t Row = 0;        // from 0 within the page
  uint32_t Col = LeftCol;  // where the next character stands
  ColorStack Running;
  ColorStack PageStack;   // the colours in force where the page being read began
  uint8_t PageCount = 0;  // pages ended so far
  bool Done = false;
};

// What one step read. For a character, Row and Col are where it stands; for a cross-reference
// start, where its text begins, and Target its topic number. A switch or delimiter's Change is
// SwitchColor's. A page was ended at this byte when PageEnded holds: page PageCount of the
// walk, from EndedFirst to just past this byte, begun with the colours EndedStack. A page that
// would be the twentieth is Dropped instead, from EndedFirst, and the walk is done.
struct WalkStep {
  uint8_t Byte = 0;
  uint32_t At = 0;
  uint32_t Row = 0, Col = 0;
  uint16_t Target = 0;
  int Change = 0;
  bool PageEnded = false;
  bool Dropped = false;
  uint32_t EndedFirst = 0;
  ColorStack EndedStack;
};

// Starts a walk over the whole text, in the base colour, from position 0.
void StartWalk(TextWalk& walk, const uint8_t* text, uint32_t size, uint8_t baseColor);
// Reads the next byte; only while !walk.Done.
WalkStep TakeStep(TextWalk& walk);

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

// Help system settings, read at open: whether help windows (and the topic index) have a frame,
// and whether a framed help window shows the PgUp/PgDn field. Both are on unless a test turns
// them off; nothing in vel changes them.
extern bool FrameHelpWindows;
extern bool ShowPageMarks;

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

// The same on a file named by its path, which is opened as it stands, without a search.
[[nodiscard]] uint16_t OpenHelpAt(std::string_view path, uint8_t left, uint8_t top, uint8_t bottom,
                                  uint8_t colLimit, const uint8_t colors[8], HelpFile*& help);

// Which of the places LocateFile tries: all of them; the user's own (as named, beside the program,
// along PATH); or only the installed copy.
enum class HelpPlaces : uint8_t { All, Own, Installed };
// The name as given, then in the running program's directory, then along PATH, and last (host
// only) in the data directory of an installation, InstalledDataDir from the program's directory.
// `path` is the file found, or the name unchanged. On the host convention a path may be longer than a PStr.
// `tried`, when given, gets every place tried, in order, the one found last.
bool LocateFile(const PStr& name, std::string& path, HelpPlaces places = HelpPlaces::All,
                std::vector<std::string>* tried = nullptr);
bool FileExists(std::string_view path);

// ---------------------------------------------------------------------------------------------
// The library (library.cpp): the help files of VELPATH's directories, or of the XDG data
// directories, with the user's VEL.HLP before them and the installed one after, and the lookup of
// a word in all of them as man looks up a name. Files are opened when they are searched or shown,
// each with its two heap blocks; a directory's index stays open for the run.

inline constexpr uint16_t NoSource = 0xFFFF;
enum class SourcePlace : uint8_t { Own, Library, Installed };

// One help file that a lookup may search.
struct LibrarySource {
  std::string Path;
  SourcePlace Place = SourcePlace::Library;
  uint16_t Dir = 0;          // the directory of a library file
  int32_t Covered = -1;      // its number in the directory's index, when the index covers it as it is
  HelpFile* Help = nullptr;  // while open
  uint16_t OpenCode = 0;     // a failed open's code: the file is not tried again
};
struct LibraryDir {
  std::string Path;
  bool Indexed = false;
  LibraryIndex Index;
  std::vector<uint16_t> SourceOf;  // the index's file n: its source, NoSource when missing or changed
};
// The parameters of OpenHelp for every file the library opens.
struct LibraryOpen {
  uint8_t Left = 0, Top = 0, Bottom = 0, ColLimit = 0;
  uint8_t Colors[8] = {};
  // Entries 5 to 7 for the files of the library itself, whose highlights (a man page's bold and
  // underlined text) are then told apart from its cross-references; the VEL.HLP files keep Colors.
  uint8_t Highlights[3] = {};
};
struct Library {
  std::vector<LibraryDir> Dirs;
  std::vector<LibrarySource> Sources;  // in search order
  LibraryOpen Open;
};
// A topic found: the source that holds it and its number there; Source NoSource for none.
struct LibraryHit {
  uint16_t Source = NoSource;
  uint16_t Topic = 0;
};

// The directories a library is looked for in: VELPATH's when it is set, else the XDG data
// directories with "vel" appended.
std::vector<std::string> LibraryDirs();
// True when there is at least one library file; `lib` then holds the sources, and the caller
// closes it with CloseLibrary. False holds nothing: the design's single VEL.HLP is all there is.
[[nodiscard]] bool FindLibrary(Library& lib, const LibraryOpen& open);
// Closes every file and index the library holds.
void CloseLibrary(Library& lib);
// The open file of a source, opened now if need be; null when it cannot be opened (`code`, when
// given, gets the open's result).
HelpFile* LibraryFile(Library& lib, uint16_t source, uint16_t* code = nullptr);
// The source of an open file, NoSource for a file the library did not open.
uint16_t SourceOfFile(const Library& lib, const HelpFile* help);
// Closes every open file but those of the two sources given.
void KeepLibraryFiles(Library& lib, uint16_t a, uint16_t b);
// Looks the words up, widest first: an equal name for any word in any source before a name that
// contains one. Among equal names the user's VEL.HLP, then the library (the lowest section place
// in `sections` when it is not empty, as man -s takes a list such as "3,2"; then rank; then the
// exact case; then the earlier file), then the installed VEL.HLP.
LibraryHit LookUpWords(Library& lib, const PStr* words, uint8_t count, std::string_view sections);
// The names of the library's indexes that end with the word after a "::" (push_back:
// std::vector::push_back, std::deque::push_back), each once with the topic the lookup would
// show for it, in the lookup's order (section place, rank), then by name; at most
// MaxNameChoices. None when the word is itself a whole name in an index.
inline constexpr uint8_t MaxNameChoices = 64;
struct NameChoice {
  PStr Name;
  LibraryHit Hit;
};
uint8_t SuffixChoices(Library& lib, const PStr& word, std::string_view sections,
                      NameChoice (&choices)[MaxNameChoices]);
// Where a stub topic of `help` leads: the file of its target, placed as `help`, with `topic` set
// to the target's number; `help` itself, `topic` unchanged, for a topic that is no stub or whose
// target cannot be reached.
HelpFile* FollowStub(Library& lib, HelpFile* help, uint16_t& topic);
// The place of a section in a list such as "3,2" (a piece takes the sections it begins: "3" takes
// "3pm"): 0 for the first piece; the number of pieces for a name without a section; NoSection
// when the list leaves the section out. An empty list takes every section at place 0.
inline constexpr uint8_t NoSection = 0xFF;
uint8_t SectionPlace(std::string_view sections, const PStr& section);

// ---------------------------------------------------------------------------------------------
// Loading and unpacking (load.cpp, unpack.cpp)

// Topic n's name (n from 1 to TopicCount), or the empty string when it cannot be read.
PStr TopicName(HelpFile* help, uint16_t n);
// True when topic n's unpacked text, ending with its end byte, stands at the start of TextBuf.
[[nodiscard]] bool LoadTopic(HelpFile* help, uint16_t n);
// Seeks and reads exactly `size` bytes; a short read counts as a failure.
[[nodiscard]] bool ReadAt(FileVar& file, uint32_t pos, void* buffer, uint16_t size);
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
// The words a library lookup tries for a screen position, widest first, each once: the identifier
// with the characters of command names and "::" joins, the same without trailing punctuation,
// the plain identifier (letters, digits, '_'), then WordAt's word. Yields how many (up to 4).
inline constexpr uint8_t MaxCandidates = 4;
uint8_t CandidatesAt(uint8_t col, uint8_t row, PStr (&words)[MaxCandidates]);

// ---------------------------------------------------------------------------------------------
// The text grams of a library directory (grams.cpp): one set of bits for each text of its help
// files, which a search of the whole library reads before it unpacks a text. docs/library.md
// gives the layout; all integers are little-endian.

inline constexpr const char* GramIndexName = "vel.grams";
inline constexpr uint8_t GramMagic[4] = {'V', 'L', 'G', '1'};
inline constexpr uint8_t GramHeaderSize = 24;
inline constexpr uint8_t GramBitsLog2 = 12;
inline constexpr uint16_t GramBytes = (1u << GramBitsLog2) / 8;  // 512
inline constexpr uint16_t GramEntrySize = 4 + GramBytes;       // file, topic, the bits

// A text's text as a search reads it: upper-cased (UpperCaseChar), without control bytes, each
// run of blanks and line ends one blank. `where`, when given, gets each character's place in the
// text, `lines` where each line starts.
void FoldText(const uint8_t* text, uint32_t size, std::string& folded, std::vector<uint32_t>* where = nullptr,
              std::vector<uint32_t>* lines = nullptr);
// Sets the bit of every run of three characters of a folded text.
void AddGrams(std::string_view folded, uint8_t* bits);
// False when a folded query has a run of three characters whose bit is not set: the text cannot
// hold it. A query of fewer than three characters may be in any text.
bool MayHoldGrams(std::string_view query, const uint8_t* bits);

// One text of a covered file: its file (from 0, in the file table's order), the first topic
// that has it, and its bits.
struct GramEntry {
  uint16_t File = 0;
  uint16_t Topic = 0;
  uint8_t Bits[GramBytes] = {};
};
std::vector<uint8_t> BuildGramIndex(const std::vector<IndexedFile>& files, const std::vector<GramEntry>& entries);

// An open gram file; every read is bounded by its real size.
struct GramIndex {
  FileVar File;
  uint64_t Size = 0;
  uint16_t FileCount = 0;
  uint32_t EntryCount = 0;
  uint32_t FilesPos = 0;
  uint32_t EntriesPos = 0;
};
// False, holding nothing, when the file is missing or its header is damaged.
[[nodiscard]] bool OpenGramIndex(std::string_view path, GramIndex& index);
void CloseGramIndex(GramIndex& index);
// The files it covers, as they were when it was written; false at a damaged entry.
bool ReadGramFiles(GramIndex& index, std::vector<IndexedFile>& files);
// Calls `each` with every entry in order, a block at a time, until it yields false; false when
// the entries could not be read to their end.
using GramVisitor = bool (*)(uint16_t file, uint16_t topic, const uint8_t* bits, void* context);
bool ScanGramEntries(GramIndex& index, GramVisitor each, void* context);

}  // namespace vel
