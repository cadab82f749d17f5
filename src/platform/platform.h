// The services the rest of vel stands on: the PC text screen, cursor, keyboard, console output,
// mouse, heap, files, environment and string helpers. The screen lives in memory; tests drive it
// directly, and the host terminal (platform/host) mirrors it to a real terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// ---------------------------------------------------------------------------------------------
// Strings (strings.cpp)

// A length-prefixed string of up to 255 code page 437 characters. Data[0] is the length and
// s[i] is character i, counted from 1, as in the help file's name table.
inline constexpr uint8_t MaxStrLen = 255;
struct PStr {
  uint8_t Data[MaxStrLen + 1] = {};

  PStr() = default;
  PStr(std::string_view text);                                // cut to 255 characters
  static PStr FromBytes(const uint8_t* bytes, size_t count);  // cut to 255
  // Reads a stored length-prefixed string of at most `room` bytes (length byte included).
  static PStr FromStored(const uint8_t* stored, size_t room);

  uint8_t Len() const { return Data[0]; }
  bool Empty() const { return Data[0] == 0; }
  uint8_t& operator[](size_t i) { return Data[i]; }
  uint8_t operator[](size_t i) const { return Data[i]; }
  const uint8_t* Chars() const { return Data + 1; }
  std::string_view View() const { return {reinterpret_cast<const char*>(Data + 1), Data[0]}; }
  // Appends what fits; the rest is dropped quietly.
  PStr& Append(std::string_view text);
  PStr& Append(const PStr& text);
  PStr& Append(uint8_t ch);
  void SetLen(uint8_t len) { Data[0] = len; }
  bool operator==(const PStr& o) const { return View() == o.View(); }
};

// The one upper-casing of the system: a to z, and the accented letters of code page 437 from
// 0x81 to 0xA7 through the fixed table; every other character maps to itself.
uint8_t UpperCaseChar(uint8_t ch);
PStr UpperCaseString(const PStr& s);
// The same upper-casing over code page 437 text of any length (a tool's names and keys).
std::string UpperCaseText(std::string_view s);

PStr RepeatChar(uint8_t ch, uint8_t count);
// The decimal digits at the front of `s` as a number, kept at `most` when it is larger. Yields
// how many digits there were: 0 when `s` does not start with one, s.size() when it is all digits.
size_t ReadDecimal(std::string_view s, uint64_t most, uint64_t& value);
// Blanks appended up to `width`; a longer string is left as it is.
PStr PadRight(const PStr& s, uint8_t width);
// True when both have the same length and agree character by character after UpperCaseChar.
bool CompareNoCase(const PStr& a, const PStr& b);
// Index of the first occurrence of `needle` in `hay`, or -1 when there is none (or it is empty).
int32_t FindBytes(const uint8_t* hay, size_t hayLen, const uint8_t* needle, size_t needleLen);

// How paths are written. Dos: backslash separator, drive colon, ';' between PATH entries and a
// path cut to 79 characters before it reaches the file system. Host: '/', ':' between PATH
// entries, no drive colon and no cut.
enum class PathStyle : uint8_t { Dos, Host };
PathStyle PathConvention();  // Host unless a test chose otherwise
void SetPathConvention(PathStyle style);

// Paths are plain strings here: on the host convention a directory may be longer than a PStr.
std::string DirectoryOf(std::string_view path, PathStyle style);
// Where an installed program keeps its data, relative to the program's own directory: on the
// host "../share/vel" (bin/vel beside share/vel/), on Dos nothing (empty).
std::string_view InstalledDataDir(PathStyle style);
// A directory that is empty or ends with a separator (or, for Dos, a colon) is left unchanged;
// any other gets a separator appended.
std::string WithBackslash(std::string_view dir, PathStyle style);
// Calls `piece` for every non-empty entry of a PATH value, in order. On the Dos convention
// entries longer than 255 characters are skipped; the host takes entries of any length.
void SplitPathList(std::string_view value, PathStyle style, void (*piece)(std::string_view, void*),
                   void* context);

// ---------------------------------------------------------------------------------------------
// Code page 437 and UTF-8 (glyphs.cpp)

// The Unicode form of a code page 437 byte: the whole IBM PC glyph set, 01h to 1Fh and 7Fh
// included; 00h is a blank.
char32_t Cp437ToUnicode(uint8_t ch);
// The code page 437 byte showing `cp`, or false when there is none. A blank gives 20h, never 00h.
[[nodiscard]] bool UnicodeToCp437(char32_t cp, uint8_t& ch);
// What a character without a code page 437 form reads as: not a word character.
inline constexpr uint8_t NoCp437 = '?';
// Appends the UTF-8 form of `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one UTF-8 character from the front of `bytes`: its length, 0 when the bytes are an
// incomplete start, -1 when they are not UTF-8 (then one byte should be skipped).
int DecodeUtf8(std::string_view bytes, char32_t& cp);
// Text for a message: its control characters (C0, DEL and C1) written as U+00XX and its bytes
// that are not UTF-8 as \xHH, so that no byte of an argument, a source or a file name acts on the
// terminal the message is shown on. Everything else is kept as it is.
std::string Printable(std::string_view text);
// A byte as "\xHH", and a character as "U+XXXX" (four hex digits at least).
std::string HexByte(uint8_t b);
std::string CodePoint(uint32_t cp);

// ---------------------------------------------------------------------------------------------
// Text screen and cursor (screen.cpp)

constexpr int MaxScreenCols = 255;
constexpr int MaxScreenRows = 255;
// The rows of the PC screen the shell's fixed window places were chosen for: no window reaches
// below its last row but beside the cursor.
constexpr unsigned PcScreenRows = 25;

// A rectangle of the screen, absolute, counted from 1, corners included.
struct Rect {
  uint8_t Left = 1, Top = 1, Right = 80, Bottom = 25;
  bool operator==(const Rect&) const = default;
};

// Start (or restart) the in-memory screen: every cell a blank in 07h, the text area the whole
// screen, CurrentColor 07h, the cursor at (1, 1) with shape 6..7, video mode 3.
void InitScreen(uint8_t cols, uint8_t rows);
uint8_t ScreenCols();
uint8_t ScreenRows();
// The cells: ScreenCols() x ScreenRows() cells of two bytes, character then attribute, rows top
// to bottom with nothing between them.
uint8_t* ScreenCells();
// One byte a cell, in the order of ScreenCells, whose bit 0 is set where this module wrote the
// cell since InitScreen (text, colour, a frame, a clear, a scroll). A cell filled straight
// through ScreenCells has it clear, and RestoreRect gives a cell back the bit it had when
// SaveRect took it.
const uint8_t* WrittenCells();
// One byte a cell, in the order of ScreenCells: nonzero where a write of this module (text,
// colour, frame, clear, scroll, a restore from a buffer it did not fill) has been since
// InitScreen. Cells filled straight through ScreenCells read 0, and so does a cell given back
// by RestoreRect as SaveRect found it.
const uint8_t* WrittenCells();
uint8_t CellChar(uint8_t row, uint8_t col);  // 0 outside the screen
uint8_t CellAttr(uint8_t row, uint8_t col);  // 0 outside the screen
// Counts every change to the cells, the cursor or the video mode, so a renderer can tell that
// nothing happened since it last looked.
uint32_t ScreenGeneration();

Rect TextArea();
void SetTextArea(const Rect& area);  // the cursor does not move
uint8_t CurrentColor();
void SetCurrentColor(uint8_t color);

// Writes characters at an absolute row and column with the colour as given; the cursor does not
// move. Characters that would fall outside the screen are dropped.
void PutText(std::string_view text, uint8_t row, uint8_t col, uint8_t color);
void PutText(const PStr& text, uint8_t row, uint8_t col, uint8_t color);
// The same counted from the top-left cell of TextArea, the colour passed through AdaptColor.
// Not clipped to the area (the pick list writes its marks on the frame line below it).
void PutTextInArea(std::string_view text, uint8_t row, uint8_t col, uint8_t color);
void PutTextInArea(const PStr& text, uint8_t row, uint8_t col, uint8_t color);
// The characters of up to `count` cells from an absolute position, without attributes.
PStr GetScreenText(uint8_t row, uint8_t col, uint8_t count);
// Sets the attribute of `count` cells from an absolute position; the characters stay.
void PaintColor(uint8_t row, uint8_t col, uint8_t count, uint8_t color);
// Copies the rectangle's cells, row by row, to or from a buffer of width x 2 x height bytes.
void SaveRect(const Rect& r, uint8_t* buffer);
void RestoreRect(const Rect& r, const uint8_t* buffer);
// Blanks in CurrentColor over TextArea; the cursor goes to the area's top-left cell.
void ClearTextArea();
// Moves the lines of TextArea up by one; the bottom line becomes blanks in CurrentColor. The
// cursor does not move.
void ScrollTextAreaUp();

// BIOS video mode: 0 and 2 black-and-white text, 7 monochrome, 1 and 3 colour text.
uint8_t VideoMode();
void SetVideoMode(uint8_t mode);
bool InColorCard();  // a monochrome card that shows colours; never on the host
void SetInColorCard(bool present);

// The colour as the current display can show it: unchanged in colour modes; in modes 0, 2 and 7
// (unless on an InColor card) mapped to black, blue, grey and white, mode 7 also to normal,
// bright, underline or reverse video.
uint8_t AdaptColor(uint8_t color);

// The frame characters in force: top-left, bottom-left, top-right, bottom-right, horizontal,
// vertical. Initially D5h D4h B8h BEh CDh B3h.
struct BoxSet {
  uint8_t Ch[6];
  bool operator==(const BoxSet&) const = default;
};
inline constexpr BoxSet InitialBoxChars = {{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xB3}};
extern BoxSet BoxChars;
// A frame with the global BoxChars over the rectangle (at least 3 x 3), colours as given, the
// header cut to the inside width and centred in the top line (an odd spare cell goes right).
void DrawBox(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t frameColor,
             uint8_t headerColor, const PStr& header);

// Cursor: absolute position counted from 1, shape as start and end scan lines. A hidden cursor
// has bit 5 set in its start line (shape 20h..00h).
uint8_t CursorCol();
uint8_t CursorRow();
void MoveCursor(uint8_t col, uint8_t row);
void MoveCursorInArea(uint8_t col, uint8_t row);  // counted from TextArea's top-left cell
uint8_t CursorTopLine();
uint8_t CursorBottomLine();
void SetCursorShape(uint8_t top, uint8_t bottom);
void HideCursor();
bool CursorHidden();

struct CursorState {
  uint8_t Col = 1, Row = 1, Top = 6, Bottom = 7;
};
void SaveCursor(CursorState& saved);
void RestoreCursor(const CursorState& saved);

// ---------------------------------------------------------------------------------------------
// Console text output (console.cpp)

// Writes at the cursor in CurrentColor, wrapping and scrolling inside TextArea; "\r\n" ends a
// line. Everything written is also kept, so the host can repeat it on the real terminal.
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);  // the text, then CR LF
std::string_view ConsoleTranscript();          // what was written since InitScreen (bounded)
void ClearConsoleTranscript();                 // InitScreen does this

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse (keyboard.cpp)

// A key code: character code in the low byte (0 for an extended key), scan code in the high one.
using KeyReader = uint16_t (*)();

// The key codes vel reads by name, as the PC keyboard delivers them.
enum : uint16_t {
  KeyUp = 0x4800,
  KeyDown = 0x5000,
  KeyLeft = 0x4B00,
  KeyRight = 0x4D00,
  KeyPgUp = 0x4900,
  KeyPgDn = 0x5100,
  KeyHome = 0x4700,
  KeyEnd = 0x4F00,
  KeyF1 = 0x3B00,
  KeyF2 = 0x3C00,
  KeyAltF1 = 0x6800,
  KeyEsc = 0x011B,
  KeyEnter = 0x1C0D,
  KeyCtrlQ = 0x1011,
  KeyCtrlR = 0x1312,
  KeyCtrlC = 0x2E03,
};
// The two halves of a key code.
constexpr uint8_t CharCode(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t ScanCode(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

// Waits for a key and returns its code, through the key source in force.
uint16_t WaitKeyCode();
void SetKeySource(KeyReader source);
KeyReader KeySource();

// The switch that lets Ctrl-Break end the program.
bool BreakCheck();
void SetBreakCheck(bool on);

bool MousePresent();
bool PointerShown();
void ShowPointer();
void HidePointer();
void SetMousePresent(bool present);  // for tests; the host has no mouse

// ---------------------------------------------------------------------------------------------
// Heap (heap.cpp)

// The largest block the heap gives: sizes are 16-bit.
inline constexpr uint32_t MaxBlockBytes = 0xFFFF;
// Takes a block of `size` bytes; false and an empty pointer when the heap cannot supply it.
// Never stops the program.
[[nodiscard]] bool AllocBytes(void*& block, uint16_t size);
// Gives a block back with the size it was taken with and empties the pointer; an empty pointer
// is left alone.
void FreeBytes(void*& block, uint16_t size);

template <class T>
[[nodiscard]] bool AllocBlock(T*& block, uint16_t size) {
  void* p = nullptr;
  bool ok = AllocBytes(p, size);
  block = static_cast<T*>(p);
  return ok;
}
template <class T>
void FreeBlock(T*& block, uint16_t size) {
  void* p = block;
  FreeBytes(p, size);
  block = nullptr;
}

// The heap's accounting, for tests: blocks and bytes held now, requests made, and blocks given
// back with a size other than the one they were taken with.
struct HeapStats {
  uint32_t Blocks = 0;
  uint32_t Bytes = 0;
  uint32_t Requests = 0;
  uint32_t WrongSizeFrees = 0;
};
HeapStats GetHeapStats();
void ResetHeapStats();  // the counts of requests and wrong frees; held blocks stay counted
// From now on, request number n (1 for the next one) fails; 0 lets every request succeed.
void FailAllocAt(uint32_t n);

// ---------------------------------------------------------------------------------------------
// Files (files.cpp)

// Error codes in DOS terms. Every other failure is GeneralFailure, so no host error number can
// be taken for one of the help file's own codes (100, 106, 203).
enum : uint16_t {
  FileNotFound = 2,
  PathNotFound = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  GeneralFailure = 31,
};

// An open file or none. Reads use absolute byte positions.
struct FileVar {
  int Handle = -1;
  bool IsOpen() const { return Handle >= 0; }
};

// Opens an existing regular file for reading; nothing in vel writes a file. 0 or an error code:
// a FIFO, a device or a socket is FileNotFound (it holds no file to read), a directory
// AccessDenied. The path is given to the file system as it stands (the Dos convention cuts it to
// 79 characters first).
[[nodiscard]] uint16_t FileOpen(FileVar& file, std::string_view path);
[[nodiscard]] uint16_t FileSeek(FileVar& file, uint32_t pos);
// Reads up to `count` bytes; `got` is how many came. Bounded: a file that has given nothing for
// half a second, or whose wait a signal interrupts, fails the read (GeneralFailure).
[[nodiscard]] uint16_t FileRead(FileVar& file, void* buffer, uint16_t count, uint16_t& got);
uint16_t FileClose(FileVar& file);  // the file is closed afterwards whatever the result

// What the file system keeps of a file besides its bytes.
struct FileInfo {
  uint64_t Size = 0;
  uint64_t MTime = 0;  // the last modification, in nanoseconds since 1970
};
// The size and time of an open file, which bound every read of it; 0 or an error code.
[[nodiscard]] uint16_t FileStat(FileVar& file, FileInfo& info);
// The same for a regular file named by its path, without opening it.
[[nodiscard]] uint16_t PathStat(std::string_view path, FileInfo& info);
// Calls `entry` with the name of every entry of a directory but "." and "..", in the file
// system's order; 0 or an error code (a missing directory is PathNotFound).
using DirEntry = void (*)(std::string_view name, void* context);
uint16_t ListDirectory(std::string_view dir, DirEntry entry, void* context);

// The file system behind the four calls above. Each entry gets a file that is open (Open: one
// to open, and the name as the file system gets it) and yields 0 or a DOS code. The host's files
// are in force unless another is put there: tests put an in-memory one.
struct FileSystem {
  uint16_t (*Open)(FileVar& file, const char* name);
  uint16_t (*Seek)(FileVar& file, uint32_t pos);
  uint16_t (*Read)(FileVar& file, void* buffer, uint16_t count, uint16_t& got);
  uint16_t (*Close)(FileVar& file);
  uint16_t (*Stat)(FileVar& file, FileInfo& info);
  uint16_t (*PathStat)(const char* name, FileInfo& info);
  uint16_t (*List)(const char* dir, DirEntry entry, void* context);
};
void UseFileSystem(const FileSystem* files);  // nullptr: the host's files again
int OpenFileCount();                          // files FileOpen opened and FileClose has not closed yet

// ---------------------------------------------------------------------------------------------
// Environment (environment.cpp)

// The environment block in its DOS layout: NAME=value strings each ending in a zero byte, a
// second zero byte, a 16-bit count, the running program's full path and a zero byte. On the host
// it is built once from the process environment and /proc/self/exe.
const uint8_t* EnvBlock();
size_t EnvBlockSize();
// DOS version, major in the high byte: 0x0300 means 3.00. The host reports 5.00.
uint16_t DosVersion();
// Puts a block and a version in place of the host's (tests show other systems this way); the
// caller keeps the block while it is in force. A null block returns to the host's.
void UseEnvironment(const uint8_t* block, size_t size, uint16_t version);
// The value of the variable NAME (matched exactly, at the start of a variable) in the block in
// force; false when there is none.
bool EnvValue(std::string_view name, std::string_view& value);

// ---------------------------------------------------------------------------------------------
// Programs (process.cpp)

// A program to start with an argument vector, never through a shell. Args[0] names it: a name
// without a '/' is looked for along PATH. Its standard input, output and error go to the
// descriptors given (-1: /dev/null); it runs in Dir when that is not empty, with Env added to
// the environment, and with its address space and processor time capped when MemoryLimit is not 0.
struct ProgramStart {
  std::vector<std::string> Args;
  int In = -1, Out = -1, Err = -1;
  std::string Dir;
  std::vector<std::string> Env;  // NAME=value
  uint64_t MemoryLimit = 0;      // bytes
  uint32_t CpuSeconds = 0;
};
// Starts the program: its process id, or -1 with the reason in `why` (also when the program
// cannot be run: the child's failure is known before this returns). The caller waits for it.
int StartProgram(const ProgramStart& start, std::string& why);
// Waits for a started program: its exit status, -1 when it was ended by a signal.
int WaitProgram(int pid);

}  // namespace vel
