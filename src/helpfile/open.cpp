// Opening, checking and closing a help file, and locating it: as named, beside the running
// program, along PATH, then (host) in the installation's data directory. Two heap blocks per open
// file, the record and TextBuf, both held until CloseHelp. Nothing here writes to the screen;
// failures are codes for the shell to report.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "helpfile/helpfile.h"

namespace vel {

bool FrameHelpWindows = true;
bool ShowPageMarks = true;

namespace {

constexpr uint16_t RecordSize = sizeof(HelpFile);
static_assert(sizeof(HelpFile) <= MaxBlockBytes);

// The environment strings end at the first pair of zero bytes, looked for within this many bytes.
// The host's block may be larger than DOS allows, so there the whole block counts.
constexpr size_t DosEnvSearch = 32767;
// The program's path, after the strings and the count, ends with a zero byte within this many
// bytes (DOS); on the host within the longest path the system takes.
constexpr size_t DosProgramPathRoom = 100;
constexpr size_t HostProgramPathRoom = PATH_MAX;

// A directory and the name as one path. On the Dos convention false when it would not fit a
// string (a cut path could name another file); the host takes paths of any length, and the
// file system refuses what it cannot take.
bool JoinPath(std::string_view dir, const PStr& name, std::string& path) {
  path = WithBackslash(dir, PathConvention());
  path += name.View();
  return PathConvention() == PathStyle::Host || path.size() <= MaxStrLen;
}

// Found and opened are one step, so the file read is the file that was found.
// The places a LocateFile tries, when its caller asked for them.
std::vector<std::string>* Tried = nullptr;

bool OpenCandidate(std::string_view path, FileVar& file) {
  if (Tried && !path.empty()) Tried->emplace_back(path);
  return !path.empty() && FileOpen(file, path) == 0;
}

struct PathSearch {
  const PStr* Name;
  std::string* Path;
  FileVar* File;
  bool Found;
};

void TryPathPiece(std::string_view dir, void* context) {
  auto* search = static_cast<PathSearch*>(context);
  if (search->Found) return;
  std::string candidate;
  if (JoinPath(dir, *search->Name, candidate) && OpenCandidate(candidate, *search->File)) {
    *search->Path = candidate;
    search->Found = true;
  }
}

// The directory of the running program; false when there is no program path within its room.
bool ProgramDir(const uint8_t* env, size_t size, size_t stringsEnd, std::string& dir) {
  const size_t start = stringsEnd + 4;  // the two zero bytes and the 16-bit count
  if (start >= size) return false;
  const size_t room = PathConvention() == PathStyle::Dos ? DosProgramPathRoom : HostProgramPathRoom;
  const uint8_t zero = 0;
  int32_t len = FindBytes(env + start, std::min(room, size - start), &zero, 1);
  if (len < 0) return false;
  std::string_view program(reinterpret_cast<const char*>(env + start), static_cast<size_t>(len));
  dir = DirectoryOf(program, PathConvention());
  return true;
}

// The copy an installation put in its data directory, found from the program's directory.
bool InstalledCandidate(const std::string& programDir, const PStr& name, std::string& path) {
  const std::string_view data = InstalledDataDir(PathConvention());
  return !data.empty() &&
         JoinPath(WithBackslash(programDir, PathConvention()) + std::string(data), name, path);
}

// The value of the upper-case PATH variable; false when there is none. Only a match at the start
// of a variable counts: MYPATH= is passed over.
bool FindPathValue(const uint8_t* env, size_t stringsEnd, std::string_view& value) {
  static const uint8_t Key[] = {'P', 'A', 'T', 'H', '='};
  size_t from = 0;
  while (from < stringsEnd) {
    int32_t k = FindBytes(env + from, stringsEnd - from, Key, sizeof Key);
    if (k < 0) return false;
    size_t at = from + static_cast<size_t>(k);
    if (at == 0 || env[at - 1] == 0) {
      const uint8_t* start = env + at + sizeof Key;
      const uint8_t zero = 0;
      // The strings end with a zero at stringsEnd, so the value's zero is always found.
      auto len = static_cast<size_t>(FindBytes(start, stringsEnd + 1 - (at + sizeof Key), &zero, 1));
      value = std::string_view(reinterpret_cast<const char*>(start), len);
      return true;
    }
    from = at + 1;
  }
  return false;
}

// The name as given, then beside the program, then along PATH, then (host) the installed copy,
// each of them as `places` asks; the file found is left open.
bool LocateAndOpen(const PStr& name, std::string& path, FileVar& file, HelpPlaces places = HelpPlaces::All) {
  path = name.View();
  const bool own = places != HelpPlaces::Installed;
  if (own && OpenCandidate(path, file)) return true;

  const uint8_t* env = EnvBlock();
  const size_t size = EnvBlockSize();
  const size_t search = PathConvention() == PathStyle::Dos ? std::min(size, DosEnvSearch) : size;
  static const uint8_t Pair[] = {0, 0};
  const int32_t end = FindBytes(env, search, Pair, sizeof Pair);
  if (end < 0) return false;
  const auto stringsEnd = static_cast<size_t>(end);

  std::string programDir, candidate;
  const bool haveProgram = DosVersion() >= 0x0300 && ProgramDir(env, size, stringsEnd, programDir);
  if (own && haveProgram && JoinPath(programDir, name, candidate) && OpenCandidate(candidate, file)) {
    path = candidate;
    return true;
  }

  std::string_view value;
  if (own && FindPathValue(env, stringsEnd, value)) {
    PathSearch found{&name, &path, &file, false};
    SplitPathList(value, PathConvention(), TryPathPiece, &found);
    if (found.Found) return true;
  }

  // Last, so that a copy in any of the places above wins over the installed one.
  if (places != HelpPlaces::Own && haveProgram && InstalledCandidate(programDir, name, candidate) &&
      OpenCandidate(candidate, file)) {
    path = candidate;
    return true;
  }
  return false;
}

void ReleaseRecord(HelpFile*& record, bool fileOpen) {
  if (fileOpen) (void)FileClose(record->File);
  FreeBlock(record, RecordSize);
}

// The rest of an open, on a file found and opened: the header read and checked, the two blocks
// taken, the record filled. The file is closed on failure.
uint16_t OpenFound(FileVar file, uint8_t left, uint8_t top, uint8_t bottom, uint8_t colLimit,
                   const uint8_t colors[8], HelpFile*& help);

}  // namespace

bool HelpOk(const HelpFile* help) { return help && HasMagic(help->Header); }

uint16_t OpenHelp(const PStr& name, uint8_t left, uint8_t top, uint8_t bottom, uint8_t colLimit,
                  const uint8_t colors[8], HelpFile*& help) {
  const PStr wanted = name;
  uint8_t colorCopy[8];
  std::memcpy(colorCopy, colors, sizeof colorCopy);
  help = nullptr;

  // The file is opened where it is found, not looked up and then opened again by name.
  std::string path;
  FileVar file;
  if (!LocateAndOpen(wanted, path, file)) return HelpNotFound;
  return OpenFound(file, left, top, bottom, colLimit, colorCopy, help);
}

uint16_t OpenHelpAt(std::string_view path, uint8_t left, uint8_t top, uint8_t bottom, uint8_t colLimit,
                    const uint8_t colors[8], HelpFile*& help) {
  help = nullptr;
  FileVar file;
  if (uint16_t err = FileOpen(file, path); err != 0) return err;
  return OpenFound(file, left, top, bottom, colLimit, colors, help);
}

namespace {

uint16_t OpenFound(FileVar file, uint8_t left, uint8_t top, uint8_t bottom, uint8_t colLimit,
                   const uint8_t colors[8], HelpFile*& help) {
  uint8_t colorCopy[8];
  std::memcpy(colorCopy, colors, sizeof colorCopy);
  HelpFile* record = nullptr;
  if (!AllocBlock(record, RecordSize)) {
    (void)FileClose(file);
    return HelpNoHeap;
  }
  new (record) HelpFile();
  record->InMemory = false;
  record->File = file;

  uint16_t got = 0;
  uint8_t stored[HeaderSize];
  if (uint16_t err = FileRead(record->File, stored, HeaderSize, got); err != 0) {
    ReleaseRecord(record, true);
    return err;
  }
  if (got < HeaderSize) {
    ReleaseRecord(record, true);
    return HelpShortHeader;
  }
  record->Header = HeaderFrom(stored);
  if (!HasMagic(record->Header)) {
    ReleaseRecord(record, true);
    return HelpBadMagic;
  }
  if (!AllocBlock(record->TextBuf, record->Header.MaxTopicSize)) {
    ReleaseRecord(record, true);
    return HelpNoHeap;
  }

  HelpFileHeader& h = record->Header;
  // Guard: the topic list offers no more topics than the file has.
  if (h.IndexCount > h.TopicCount) h.IndexCount = h.TopicCount;
  record->IndexCols = ListColumns(h.WinWidth, h.NameSize, colLimit);

  record->WinTop = top;
  record->WinLeft = left;
  record->WinRows = static_cast<uint8_t>(bottom - top + 1);
  std::memcpy(record->Colors, colorCopy, sizeof colorCopy);
  record->BoxChars = BoxChars;
  record->Framed = FrameHelpWindows;
  record->ShowMarks = FrameHelpWindows && ShowPageMarks;
  record->HistHead = 0;
  record->HistTail = 0;
  help = record;
  return 0;
}

}  // namespace

void PlaceHelpWindow(HelpFile* help, uint8_t left, uint8_t top, uint8_t bottom) {
  if (!HelpOk(help)) return;
  help->WinTop = top;
  help->WinLeft = left;
  help->WinRows = static_cast<uint8_t>(bottom - top + 1);
}

void CloseHelp(HelpFile*& help) {
  if (!HelpOk(help)) return;
  if (!help->InMemory && help->File.IsOpen()) (void)FileClose(help->File);
  FreeBlock(help->TextBuf, help->Header.MaxTopicSize);
  FreeBlock(help, RecordSize);
}

bool FileExists(std::string_view path) {
  FileVar file;
  if (!OpenCandidate(path, file)) return false;
  (void)FileClose(file);
  return true;
}

bool LocateFile(const PStr& name, std::string& path, HelpPlaces places, std::vector<std::string>* tried) {
  FileVar file;
  Tried = tried;
  const bool found = LocateAndOpen(name, path, file, places);
  Tried = nullptr;
  if (!found) return false;
  (void)FileClose(file);
  return true;
}

}  // namespace vel
