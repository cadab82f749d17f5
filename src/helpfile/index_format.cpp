// The library index: its bytes as velc writes them (BuildLibraryIndex) and the reads vel makes of
// them, a record at a time, every one bounded by the file's real size. A damaged index is
// refused or yields nothing; it never yields a read outside the file.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

// ----- writing

void PutString(std::vector<uint8_t>& out, const std::string& s) {
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t b[2];
  Store16(v, b);
  out.insert(out.end(), b, b + 2);
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  Store64(v, b);
  out.insert(out.end(), b, b + 8);
}

std::vector<uint8_t> Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return {};
}

std::string KeyOf(const IndexKey& k) {
  return std::string(UpperCaseString(PStr(k.Key.empty() ? k.Name : k.Key)).View());
}

// ----- reading

// Up to `want` bytes at `pos`, as many as the file holds there; 0 when none can be read.
uint16_t ReadUpTo(LibraryIndex& index, uint64_t pos, uint8_t* buffer, uint16_t want) {
  if (pos >= index.Size) return 0;
  const auto size = static_cast<uint16_t>(std::min<uint64_t>(want, index.Size - pos));
  return ReadAt(index.File, static_cast<uint32_t>(pos), buffer, size) ? size : 0;
}

// A length-prefixed string at `at` of `n` bytes, which must lie whole inside them.
bool TakeString(const uint8_t* bytes, uint16_t n, uint16_t& at, PStr& s) {
  if (at >= n || at + 1u + bytes[at] > n) return false;
  s = PStr::FromBytes(bytes + at + 1, bytes[at]);
  at = static_cast<uint16_t>(at + 1u + bytes[at]);
  return true;
}

// A key record from its `n` bytes; `used` gets the record's length.
bool ParseRecord(const uint8_t* bytes, uint16_t n, IndexEntry& entry, uint16_t& used) {
  if (n < KeyRecordFixed) return false;
  entry.Kind = bytes[0];
  entry.File = Load16(bytes + 1);
  entry.Topic = Load16(bytes + 3);
  entry.Rank = Load16(bytes + 5);
  used = KeyRecordFixed;
  return TakeString(bytes, n, used, entry.Key) && TakeString(bytes, n, used, entry.Name) &&
         TakeString(bytes, n, used, entry.Section) && TakeString(bytes, n, used, entry.Description);
}

bool TableFits(uint64_t size, uint32_t pos, uint64_t count, uint32_t entry) {
  return pos >= IndexHeaderSize && pos <= size && count * entry <= size - pos;
}

}  // namespace

int CompareKeys(const PStr& a, const PStr& b) {
  const int c = std::memcmp(a.Chars(), b.Chars(), std::min(a.Len(), b.Len()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.Len() == b.Len() ? 0 : (a.Len() < b.Len() ? -1 : 1);
}

std::vector<uint8_t> BuildLibraryIndex(const LibraryIndexSource& source, std::string* error) {
  if (source.Files.size() > 0xFFFF) return Fail(error, "more than 65535 files");
  for (const IndexedFile& f : source.Files) {
    if (f.Name.empty() || f.Name.size() > MaxStrLen)
      return Fail(error, "a file name of 1 to " + std::to_string(MaxStrLen) + " bytes is needed");
  }
  for (const IndexKey& k : source.Keys) {
    if (k.File >= source.Files.size()) return Fail(error, "key '" + k.Name + "' names no file");
    if (k.Topic == 0) return Fail(error, "key '" + k.Name + "' has topic 0");
    if (k.Name.empty() || k.Name.size() > MaxStrLen || k.Key.size() > MaxStrLen || k.Section.size() > MaxStrLen ||
        k.Description.size() > MaxStrLen)
      return Fail(error, "key '" + k.Name.substr(0, MaxStrLen) + "' has a string of more than " +
                             std::to_string(MaxStrLen) + " bytes, or no name");
  }
  std::vector<IndexStub> stubs = source.Stubs;
  std::sort(stubs.begin(), stubs.end(), [](const IndexStub& a, const IndexStub& b) {
    return std::tie(a.File, a.Topic) < std::tie(b.File, b.Topic);
  });
  for (size_t i = 0; i < stubs.size(); ++i) {
    const IndexStub& s = stubs[i];
    if (s.File >= source.Files.size() || s.TargetFile >= source.Files.size() || s.Topic == 0 || s.TargetTopic == 0)
      return Fail(error, "a stub names no file or topic 0");
    if (i > 0 && s.File == stubs[i - 1].File && s.Topic == stubs[i - 1].Topic)
      return Fail(error, "two stubs for one topic");
  }

  // Key order: the key, then kind, rank, name, file and topic, so that equal keys stand together
  // in the order vel prefers them and the same source always gives the same bytes.
  std::vector<std::string> keys(source.Keys.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = KeyOf(source.Keys[i]);
  std::vector<uint32_t> order(source.Keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const IndexKey& x = source.Keys[a];
    const IndexKey& y = source.Keys[b];
    return std::tie(keys[a], x.Kind, x.Rank, x.Name, x.File, x.Topic) <
           std::tie(keys[b], y.Kind, y.Rank, y.Name, y.File, y.Topic);
  });

  std::vector<uint8_t> out(IndexHeaderSize, 0);
  std::memcpy(out.data() + IndexMagicAt, IndexMagic, sizeof IndexMagic);
  const auto filesPos = static_cast<uint32_t>(out.size());
  for (const IndexedFile& f : source.Files) {
    Put64(out, f.Size);
    Put64(out, f.MTime);
    PutString(out, f.Name);
  }
  const auto slotsPos = static_cast<uint32_t>(out.size());
  out.resize(out.size() + order.size() * KeySlotSize);
  const auto stubsPos = static_cast<uint32_t>(out.size());
  for (const IndexStub& s : stubs) {
    Put16(out, s.File);
    Put16(out, s.Topic);
    Put16(out, s.TargetFile);
    Put16(out, s.TargetTopic);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    const IndexKey& k = source.Keys[order[i]];
    if (out.size() > 0xFFFFFFFFu - KeyRecordMax) return Fail(error, "an index of more than 4 GB");
    Store32(static_cast<uint32_t>(out.size()), out.data() + slotsPos + i * KeySlotSize);
    out.push_back(k.Kind);
    Put16(out, k.File);
    Put16(out, k.Topic);
    Put16(out, k.Rank);
    PutString(out, keys[order[i]]);
    PutString(out, k.Name);
    PutString(out, k.Section);
    PutString(out, k.Description);
  }
  Store16(static_cast<uint16_t>(source.Files.size()), out.data() + IndexFileCountAt);
  Store32(static_cast<uint32_t>(order.size()), out.data() + IndexKeyCountAt);
  Store32(static_cast<uint32_t>(stubs.size()), out.data() + IndexStubCountAt);
  Store32(filesPos, out.data() + IndexFilesAt);
  Store32(slotsPos, out.data() + IndexSlotsAt);
  Store32(stubsPos, out.data() + IndexStubsAt);
  Store32(static_cast<uint32_t>(out.size()), out.data() + IndexSizeAt);
  return out;
}

uint16_t StatIndexedFile(const std::string& dir, const std::string& name, IndexedFile& file) {
  FileInfo info;
  const uint16_t code = PathStat(WithBackslash(dir, PathConvention()) + name, info);
  if (code != 0) return code;
  file = IndexedFile{name, info.Size, info.MTime};
  return 0;
}

bool OpenLibraryIndex(std::string_view path, LibraryIndex& index) {
  index = LibraryIndex();
  if (FileOpen(index.File, path) != 0) return false;
  FileInfo info;
  uint8_t h[IndexHeaderSize];
  bool ok = FileStat(index.File, info) == 0 && info.Size >= IndexHeaderSize && info.Size <= 0xFFFFFFFFu &&
            ReadAt(index.File, 0, h, IndexHeaderSize) && std::memcmp(h + IndexMagicAt, IndexMagic, 4) == 0 &&
            Load32(h + IndexSizeAt) == info.Size;
  if (ok) {
    index.Size = info.Size;
    index.FileCount = Load16(h + IndexFileCountAt);
    index.KeyCount = Load32(h + IndexKeyCountAt);
    index.StubCount = Load32(h + IndexStubCountAt);
    index.FilesPos = Load32(h + IndexFilesAt);
    index.SlotsPos = Load32(h + IndexSlotsAt);
    index.StubsPos = Load32(h + IndexStubsAt);
    ok = TableFits(index.Size, index.FilesPos, index.FileCount, IndexFileFixed + 1) &&
         TableFits(index.Size, index.SlotsPos, index.KeyCount, KeySlotSize) &&
         TableFits(index.Size, index.StubsPos, index.StubCount, StubEntrySize);
  }
  if (!ok) CloseLibraryIndex(index);
  return ok;
}

void CloseLibraryIndex(LibraryIndex& index) {
  if (index.File.IsOpen()) (void)FileClose(index.File);
  index = LibraryIndex();
}

bool ReadIndexedFile(LibraryIndex& index, uint32_t& pos, PStr& name, FileInfo& info) {
  uint8_t bytes[IndexFileFixed + 256];
  const uint16_t n = ReadUpTo(index, pos, bytes, sizeof bytes);
  uint16_t at = IndexFileFixed;
  if (n < IndexFileFixed || !TakeString(bytes, n, at, name) || name.Empty()) return false;
  info.Size = Load64(bytes);
  info.MTime = Load64(bytes + 8);
  pos += at;
  return true;
}

bool ReadIndexedFiles(LibraryIndex& index, FileVisitor each, void* context) {
  uint8_t block[4096];
  uint64_t pos = index.FilesPos;
  uint16_t n = 0, at = 0;
  for (uint16_t k = 0; k < index.FileCount; ++k) {
    PStr name;
    uint16_t end = static_cast<uint16_t>(at + IndexFileFixed);
    if (end > n || !TakeString(block, n, end, name)) {  // not whole in the block: read on from it
      pos += at;
      n = ReadUpTo(index, pos, block, sizeof block);
      at = 0;
      end = IndexFileFixed;
      if (n < IndexFileFixed || !TakeString(block, n, end, name)) return false;
    }
    if (name.Empty()) return false;
    const FileInfo info{Load64(block + at), Load64(block + at + 8)};
    each(k, name, info, context);
    at = end;
  }
  return true;
}

bool ReadIndexEntry(LibraryIndex& index, uint32_t i, IndexEntry& entry) {
  if (i >= index.KeyCount) return false;
  uint8_t slot[KeySlotSize];
  if (!ReadAt(index.File, index.SlotsPos + i * KeySlotSize, slot, KeySlotSize)) return false;
  uint8_t bytes[KeyRecordMax];
  const uint16_t n = ReadUpTo(index, Load32(slot), bytes, KeyRecordMax);
  uint16_t used = 0;
  return ParseRecord(bytes, n, entry, used);
}

uint32_t FirstKeyAtLeast(LibraryIndex& index, const PStr& key) {
  uint32_t lo = 0, hi = index.KeyCount;
  IndexEntry entry;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (!ReadIndexEntry(index, mid, entry)) return index.KeyCount;
    if (CompareKeys(entry.Key, key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool ScanIndexEntries(LibraryIndex& index, IndexVisitor each, void* context) {
  if (index.KeyCount == 0) return true;
  uint8_t slot[KeySlotSize];
  if (!ReadAt(index.File, index.SlotsPos, slot, KeySlotSize)) return false;
  constexpr uint16_t BlockSize = 0xFFFF;
  uint8_t* block = nullptr;
  if (!AllocBlock(block, BlockSize)) return false;
  uint64_t pos = Load32(slot);
  bool ok = true;
  uint32_t seen = 0;
  while (ok && seen < index.KeyCount) {
    const uint16_t n = ReadUpTo(index, pos, block, BlockSize);
    uint16_t at = 0, used = 0;
    IndexEntry entry;
    // A record that runs past the block is read again from its start with the next block.
    while (seen < index.KeyCount && ParseRecord(block + at, static_cast<uint16_t>(n - at), entry, used)) {
      ++seen;
      at = static_cast<uint16_t>(at + used);
      if (!each(entry, context)) {
        FreeBlock(block, BlockSize);
        return true;
      }
    }
    if (at == 0) ok = false;  // not even one whole record: damaged, or the file ends
    pos += at;
  }
  FreeBlock(block, BlockSize);
  return ok;
}

bool ReadIndexStub(LibraryIndex& index, uint32_t i, IndexStub& stub) {
  uint8_t e[StubEntrySize];
  if (i >= index.StubCount || !ReadAt(index.File, index.StubsPos + i * StubEntrySize, e, StubEntrySize)) return false;
  stub = IndexStub{Load16(e), Load16(e + 2), Load16(e + 4), Load16(e + 6)};
  return true;
}

bool FindStub(LibraryIndex& index, uint16_t file, uint16_t topic, uint16_t& targetFile, uint16_t& targetTopic) {
  const uint32_t want = uint32_t{file} << 16 | topic;
  uint32_t lo = 0, hi = index.StubCount;
  uint8_t e[StubEntrySize];
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (!ReadAt(index.File, index.StubsPos + mid * StubEntrySize, e, StubEntrySize)) return false;
    const uint32_t at = uint32_t{Load16(e)} << 16 | Load16(e + 2);
    if (at == want) {
      targetFile = Load16(e + 4);
      targetTopic = Load16(e + 6);
      return true;
    }
    if (at < want) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return false;
}

}  // namespace vel
