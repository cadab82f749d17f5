// The text grams of a library directory (vel.grams): for every text of its help files, a set of
// bits, one for each run of three characters it holds as a search reads it, so that a search of
// the whole library unpacks only the texts that may hold what it looks for. The one definition
// of the folding that both velc (writing) and vel (searching) use, and of the file's layout
// (docs/library.md).
#include <algorithm>
#include <cstring>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

// The bit of three folded characters: a multiplicative hash cut to the set's size.
uint32_t GramBit(uint8_t a, uint8_t b, uint8_t c) {
  const uint32_t key = (uint32_t{a} << 16) | (uint32_t{b} << 8) | c;
  return (key * 2654435761u) >> (32 - GramBitsLog2);
}

bool Fits(uint64_t size, uint64_t pos, uint64_t count, uint64_t each) {
  return pos <= size && count <= (size - pos) / each;
}

}  // namespace

void FoldText(const uint8_t* text, uint32_t size, std::string& folded, std::vector<uint32_t>* where,
              std::vector<uint32_t>* lines) {
  folded.clear();
  if (where) where->clear();
  if (lines) lines->assign(1, 0);
  TextWalk walk;
  StartWalk(walk, text, size, 0);
  walk.Paging = false;
  while (!walk.Done) {
    const WalkStep step = TakeStep(walk);
    const bool blank = step.Byte == LineEnd || step.Byte == ' ';
    if (step.Byte == LineEnd && lines) lines->push_back(walk.Pos);
    if (!blank && (step.Byte <= XrefDelim || step.Byte == PageBreak)) continue;
    if (blank && (folded.empty() || folded.back() == ' ')) continue;
    folded += blank ? ' ' : static_cast<char>(UpperCaseChar(step.Byte));
    if (where) where->push_back(step.At);
  }
}

void AddGrams(std::string_view folded, uint8_t* bits) {
  for (size_t i = 0; i + 2 < folded.size(); ++i) {
    const uint32_t bit = GramBit(static_cast<uint8_t>(folded[i]), static_cast<uint8_t>(folded[i + 1]),
                                 static_cast<uint8_t>(folded[i + 2]));
    bits[bit >> 3] = static_cast<uint8_t>(bits[bit >> 3] | (1u << (bit & 7)));
  }
}

bool MayHoldGrams(std::string_view query, const uint8_t* bits) {
  for (size_t i = 0; i + 2 < query.size(); ++i) {
    const uint32_t bit = GramBit(static_cast<uint8_t>(query[i]), static_cast<uint8_t>(query[i + 1]),
                                 static_cast<uint8_t>(query[i + 2]));
    if ((bits[bit >> 3] & (1u << (bit & 7))) == 0) return false;
  }
  return true;
}

std::vector<uint8_t> BuildGramIndex(const std::vector<IndexedFile>& files, const std::vector<GramEntry>& entries) {
  std::vector<uint8_t> out(GramHeaderSize, 0);
  std::memcpy(out.data(), GramMagic, sizeof GramMagic);
  Store16(static_cast<uint16_t>(files.size()), out.data() + 4);
  Store32(static_cast<uint32_t>(entries.size()), out.data() + 8);
  Store32(static_cast<uint32_t>(out.size()), out.data() + 12);
  for (const IndexedFile& f : files) {
    uint8_t fixed[16];
    Store64(f.Size, fixed);
    Store64(f.MTime, fixed + 8);
    out.insert(out.end(), fixed, fixed + 16);
    out.push_back(static_cast<uint8_t>(std::min<size_t>(f.Name.size(), MaxStrLen)));
    out.insert(out.end(), f.Name.begin(), f.Name.begin() + out.back());
  }
  Store32(static_cast<uint32_t>(out.size()), out.data() + 16);
  for (const GramEntry& e : entries) {
    uint8_t head[4];
    Store16(e.File, head);
    Store16(e.Topic, head + 2);
    out.insert(out.end(), head, head + 4);
    out.insert(out.end(), e.Bits, e.Bits + GramBytes);
  }
  Store32(static_cast<uint32_t>(out.size()), out.data() + 20);
  return out;
}

bool OpenGramIndex(std::string_view path, GramIndex& index) {
  index = GramIndex();
  if (FileOpen(index.File, path) != 0) return false;
  FileInfo info;
  uint8_t h[GramHeaderSize];
  bool ok = FileStat(index.File, info) == 0 && info.Size >= GramHeaderSize && info.Size <= 0xFFFFFFFFu &&
            ReadAt(index.File, 0, h, GramHeaderSize) && std::memcmp(h, GramMagic, sizeof GramMagic) == 0 &&
            Load32(h + 20) == info.Size;
  if (ok) {
    index.Size = info.Size;
    index.FileCount = Load16(h + 4);
    index.EntryCount = Load32(h + 8);
    index.FilesPos = Load32(h + 12);
    index.EntriesPos = Load32(h + 16);
    ok = Fits(index.Size, index.FilesPos, index.FileCount, 17) &&
         Fits(index.Size, index.EntriesPos, index.EntryCount, GramEntrySize);
  }
  if (!ok) CloseGramIndex(index);
  return ok;
}

void CloseGramIndex(GramIndex& index) {
  if (index.File.IsOpen()) (void)FileClose(index.File);
  index = GramIndex();
}

bool ReadGramFiles(GramIndex& index, std::vector<IndexedFile>& files) {
  files.clear();
  uint64_t pos = index.FilesPos;
  for (uint16_t n = 0; n < index.FileCount; ++n) {
    uint8_t fixed[17];
    if (pos + sizeof fixed > index.EntriesPos || !ReadAt(index.File, static_cast<uint32_t>(pos), fixed, sizeof fixed))
      return false;
    IndexedFile f;
    f.Size = Load64(fixed);
    f.MTime = Load64(fixed + 8);
    f.Name.resize(fixed[16]);
    if (pos + sizeof fixed + fixed[16] > index.EntriesPos ||
        (fixed[16] > 0 && !ReadAt(index.File, static_cast<uint32_t>(pos + sizeof fixed),
                                   reinterpret_cast<uint8_t*>(f.Name.data()), fixed[16])))
      return false;
    pos += sizeof fixed + fixed[16];
    files.push_back(std::move(f));
  }
  return true;
}

bool ScanGramEntries(GramIndex& index, GramVisitor each, void* context) {
  constexpr uint16_t PerBlock = 0xFFFF / GramEntrySize;
  uint8_t* block = nullptr;
  if (!AllocBlock(block, PerBlock * GramEntrySize)) return false;
  bool ok = true;
  for (uint32_t at = 0; ok && at < index.EntryCount;) {
    const uint32_t n = std::min<uint32_t>(PerBlock, index.EntryCount - at);
    ok = ReadAt(index.File, index.EntriesPos + at * GramEntrySize, block, static_cast<uint16_t>(n * GramEntrySize));
    for (uint32_t i = 0; ok && i < n; ++i) {
      const uint8_t* e = block + i * GramEntrySize;
      if (!each(Load16(e), Load16(e + 2), e + 4, context)) at = index.EntryCount;
    }
    at += n;
  }
  FreeBlock(block, PerBlock * GramEntrySize);
  return ok;
}

}  // namespace vel
