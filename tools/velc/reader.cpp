// The bounds-checked reader of help files: the nibble decoder with the in-place rule of the
// viewer's loader, and a help file taken apart into its header, names, index entries, order and
// decoded texts. Judging the limits is left to check.cpp.
#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

// Decodes the whole text into `out`, or up to the first fault of the in-place rule in a buffer of
// `room` bytes when `room` is not 0.
Unpack Decode(const uint8_t table[16], const uint8_t* stored, size_t len, uint32_t room, std::string& out) {
  // A stored byte holds two nibbles and a decoded byte takes at least one of them, so twice the
  // length is room enough: 3 stored bytes can give at most 6.
  out.assign(2 * len, '\0');
  uint32_t count = 0;
  const Unpack result = DecodeText(table, stored, static_cast<uint32_t>(len), room,
                                   reinterpret_cast<uint8_t*>(out.data()), count);
  // Cuts the unused zeros off. After a fault `count` covers the bytes decoded before it, so the
  // caller still gets that part.
  out.resize(count);
  return result;
}

}  // namespace

// Nothing is unpacked over its own input here: `out` is a separate buffer, and `room` only tells
// the decoder which layout to judge.
Unpack DecodeInPlace(const uint8_t charTable[16], const uint8_t* stored, size_t len, uint32_t room,
                     std::string& out) {
  return Decode(charTable, stored, len, room, out);
}

HelpImage::HelpImage(Bytes head, std::map<uint64_t, Bytes> pieces, uint64_t size)
    : owned_(std::move(head)), pieces_(std::move(pieces)), size_(size) {}

uint64_t HelpImage::End() const {
  return pieces_.empty() ? head_->size() : pieces_.rbegin()->first + pieces_.rbegin()->second.size();
}

const uint8_t* HelpImage::At(uint64_t pos, size_t len) const {
  if (pos + len <= head_->size()) return head_->data() + pos;
  auto it = pieces_.upper_bound(pos);
  if (it == pieces_.begin()) return nullptr;
  --it;
  if (pos + len > it->first + it->second.size()) return nullptr;
  return it->second.data() + (pos - it->first);
}

uint64_t HelpImage::FirstDifference(const Bytes& other) const {
  uint64_t at = 0;
  auto compare = [&](uint64_t from, const Bytes& piece) {
    if (at < from) return false;  // a byte where the file was not read
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), other.size() - from));
    at = static_cast<uint64_t>(std::mismatch(piece.begin(), piece.begin() + static_cast<long>(n),
                                             other.begin() + static_cast<long>(from))
                                   .first -
                               piece.begin()) +
         from;
    return at == from + piece.size();
  };
  bool same = compare(0, *head_);
  for (auto it = pieces_.begin(); same && it != pieces_.end() && it->first <= other.size(); ++it)
    same = compare(it->first, it->second);
  return same && other.size() == End() ? NoDifference : std::min<uint64_t>(at, other.size());
}

void TakeText(const HelpFileHeader& h, const HelpImage& bytes, FileTopic& t) {
  const uint8_t* stored = bytes.At(t.TextPos, t.TextLen);
  t.Stored.assign(stored, stored + t.TextLen);
  Decode(h.CharTable, t.Stored.data(), t.Stored.size(), 0, t.Decoded);
}

void DropText(FileTopic& t) {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  Bytes().swap(t.Stored);
  std::string().swap(t.Decoded);
}

FileModel ReadHelpImage(const std::string& file, const HelpImage& image, Diags& diags, bool texts) {
  FileModel m;
  const Bytes& bytes = image.Head();
  if (bytes.size() < HeaderSize) {
    diags.Add(true, file, 0, 0,
              "the file has " + std::to_string(image.Size()) + " bytes, fewer than the " +
                  std::to_string(HeaderSize) + " of the header");
    return m;
  }
  if (!HasMagic(bytes.data())) {
    diags.Add(true, file, 0, 0,
              "not a help file: it does not start with \"" + std::string(HelpMagicText) + "\"");
    return m;
  }
  const HelpFileHeader& h = m.Header = HeaderFrom(bytes.data());
  const uint32_t count = h.TopicCount;
  const uint32_t tablesEnd = TablesEnd(h);
  if (bytes.size() < tablesEnd) {
    diags.Add(true, file, 0, 0,
              "the tables of " + std::to_string(count) + " topics end at byte " + std::to_string(tablesEnd) +
                  ", past the end of the file (" + std::to_string(image.Size()) + " bytes)");
    return m;
  }
  m.NameFillers.assign(bytes.begin() + NameTablePos(), bytes.begin() + TextIndexPos(h));
  m.Topics.resize(count);
  std::unordered_map<uint64_t, uint32_t> firstAt;  // TextPos and TextLen: the first topic of them
  for (uint32_t n = 1; n <= count; ++n) {
    FileTopic& t = m.Topics[n - 1];
    const auto number = static_cast<uint16_t>(n);
    if (h.NameSize > 0) {
      const uint8_t* entry = bytes.data() + NamePos(h, number);
      t.NameLen = entry[0];
      const size_t len = std::min<size_t>(t.NameLen, h.NameSize - 1u);
      t.Name.assign(reinterpret_cast<const char*>(entry + 1), len);
    }
    const TopicIndexEntry e = IndexEntryFrom(bytes.data() + IndexEntryPos(h, number));
    t.TextPos = e.TextPos;
    t.TextLen = e.TextLen;
    t.HasText = t.TextPos != NoText;
    if (!t.HasText) continue;
    if (auto [it, fresh] = firstAt.emplace(uint64_t{t.TextPos} << 16 | t.TextLen, n); !fresh) {
      const FileTopic& first = m.Topics[it->second - 1];
      t.Shares = it->second;
      t.Readable = first.Readable;
      if (!t.Readable) diags.AddTopic(true, file, n, "its text is that of topic " + std::to_string(it->second) + ", which cannot be read");
      if (t.Readable && texts) t.Stored = first.Stored, t.Decoded = first.Decoded;
      continue;
    }
    const uint8_t* stored = image.At(t.TextPos, t.TextLen);
    if (!stored) {
      diags.AddTopic(true, file, n,
                     "its text (" + std::to_string(t.TextLen) + " bytes at " + std::to_string(t.TextPos) +
                         ") lies outside the file (" + std::to_string(image.Size()) + " bytes)");
      continue;
    }
    uint32_t decoded = 0;
    if (DecodeText(h.CharTable, stored, t.TextLen, 0, nullptr, decoded) == Unpack::EscapeCut) {
      diags.AddTopic(true, file, n, "its text ends in the middle of an escape");
      continue;
    }
    t.Readable = true;
    if (texts) TakeText(h, image, t);
  }
  m.Order.resize(count);
  for (uint32_t i = 1; i <= count; ++i)
    m.Order[i - 1] = Load16(bytes.data() + OrderEntryPos(h, static_cast<uint16_t>(i)));
  m.Readable = true;
  return m;
}

}  // namespace vel::velc
