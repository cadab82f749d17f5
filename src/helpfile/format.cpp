// The help file format: the header's fields, where the tables lie, and the nibble packing with
// its in-place rule, for every reader and writer of help files. Guards that the store adds for
// broken files stay with the store (unpack.cpp); here a fault is reported, not mended.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "helpfile/helpfile.h"

namespace vel {

namespace {

constexpr uint16_t MagicWord(uint8_t lo, uint8_t hi) { return static_cast<uint16_t>(lo | hi << 8); }

}  // namespace

// Assembled byte by byte, so neither the host's byte order nor the alignment of `bytes` matters:
// 34h 12h gives 1234h.
uint16_t Load16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t Load32(const uint8_t* bytes) { return Load16(bytes) | uint32_t{Load16(bytes + 2)} << 16; }

uint64_t Load64(const uint8_t* bytes) { return Load32(bytes) | uint64_t{Load32(bytes + 4)} << 32; }

void Store64(uint64_t v, uint8_t* bytes) {
  Store32(static_cast<uint32_t>(v & 0xFFFFFFFF), bytes);
  Store32(static_cast<uint32_t>(v >> 32), bytes + 4);
}

void Store16(uint16_t v, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(v & 0xFF);
  bytes[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint32_t v, uint8_t* bytes) {
  Store16(static_cast<uint16_t>(v & 0xFFFF), bytes);
  Store16(static_cast<uint16_t>(v >> 16), bytes + 2);
}

bool HasMagic(const uint8_t* bytes) {
  return Load16(bytes + MagicAt) == MagicWord(HelpMagic[0], HelpMagic[1]) &&
         Load16(bytes + MagicAt + 2) == MagicWord(HelpMagic[2], HelpMagic[3]);
}

bool HasMagic(const HelpFileHeader& h) { return HasMagic(h.Magic); }

// Copies fields without checking anything: all 28 bytes must be there, and the magic and counts
// are the caller's to test. OpenHelp rejects a short read before this call and a bad magic after
// it.
HelpFileHeader HeaderFrom(const uint8_t* bytes) {
  HelpFileHeader h;
  std::memcpy(h.Magic, bytes + MagicAt, sizeof h.Magic);
  h.TopicCount = Load16(bytes + TopicCountAt);
  h.MaxTopicSize = Load16(bytes + MaxTopicSizeAt);
  h.IndexCount = Load16(bytes + IndexCountAt);
  h.NameSize = bytes[NameSizeAt];
  h.WinWidth = bytes[WinWidthAt];
  std::memcpy(h.CharTable, bytes + CharTableAt, CharTableSize);
  return h;
}

void StoreHeader(const HelpFileHeader& h, uint8_t* bytes) {
  std::memcpy(bytes + MagicAt, h.Magic, sizeof h.Magic);
  Store16(h.TopicCount, bytes + TopicCountAt);
  Store16(h.MaxTopicSize, bytes + MaxTopicSizeAt);
  Store16(h.IndexCount, bytes + IndexCountAt);
  bytes[NameSizeAt] = h.NameSize;
  bytes[WinWidthAt] = h.WinWidth;
  std::memcpy(bytes + CharTableAt, h.CharTable, CharTableSize);
}

TopicIndexEntry IndexEntryFrom(const uint8_t* bytes) {
  return {Load32(bytes + TextPosAt), Load16(bytes + TextLenAt)};
}

void StoreIndexEntry(const TopicIndexEntry& e, uint8_t* bytes) {
  Store32(e.TextPos, bytes + TextPosAt);
  Store16(e.TextLen, bytes + TextLenAt);
}

uint32_t NameTablePos() { return HeaderSize; }

// Topic numbers start at 1; 0 would wrap the subtraction. With NameSize 10, topic 3 lies at 28 + 2
// * 10 = 48.
uint32_t NamePos(const HelpFileHeader& h, uint16_t n) {
  return NameTablePos() + uint32_t{n - 1u} * h.NameSize;
}

uint32_t TextIndexPos(const HelpFileHeader& h) { return NameTablePos() + NameTableSize(h); }

uint32_t IndexEntryPos(const HelpFileHeader& h, uint16_t n) {
  return TextIndexPos(h) + uint32_t{n - 1u} * IndexEntrySize;
}

// The tables follow one another without gaps: names, TextIndex, IndexOrder. For 3 topics and
// NameSize 10 they start at 28, 58 and 76, and TablesEnd is 82.
uint32_t IndexOrderPos(const HelpFileHeader& h) {
  return TextIndexPos(h) + uint32_t{h.TopicCount} * IndexEntrySize;
}

uint32_t OrderEntryPos(const HelpFileHeader& h, uint16_t i) {
  return IndexOrderPos(h) + uint32_t{i - 1u} * OrderEntrySize;
}

uint32_t TablesEnd(const HelpFileHeader& h) {
  return IndexOrderPos(h) + uint32_t{h.TopicCount} * OrderEntrySize;
}

uint32_t NameTableSize(const HelpFileHeader& h) { return uint32_t{h.TopicCount} * h.NameSize; }

uint32_t LastIndexOffset(const HelpFileHeader& h) {
  // Without the test, no topics would make the subtraction wrap to a huge offset.
  return h.TopicCount == 0 ? 0 : (h.TopicCount - 1u) * uint32_t{IndexEntrySize};
}

uint8_t CodeOf(const uint8_t charTable[16], uint8_t ch) {
  for (uint8_t c = 0; c < EscapeCode; ++c) {
    if (charTable[c] == ch) return c;
  }
  return EscapeCode;
}

namespace {

// The code of every byte under a table, as CodeOf gives it: the table is searched once for a text
// instead of once for each of its bytes.
struct Codes {
  uint8_t Of[256];
  explicit Codes(const uint8_t charTable[16]) {
    std::fill(std::begin(Of), std::end(Of), EscapeCode);
    // Running downwards lets a lower code overwrite a higher one: a byte held by entries 2 and 7
    // ends up with 2, as in CodeOf.
    for (int c = EscapeCode - 1; c >= 0; --c) Of[charTable[c]] = static_cast<uint8_t>(c);  // the first wins
  }
};

}  // namespace

uint32_t PackedSize(const uint8_t charTable[16], const uint8_t* text, uint32_t len) {
  const Codes codes(charTable);
  uint64_t count = 0;
  // A byte outside the table costs three codes, the escape and two nibbles. Four table bytes and
  // one other make 7 codes, rounded up to 4 stored bytes.
  for (uint32_t i = 0; i < len; ++i) count += codes.Of[text[i]] == EscapeCode ? 3 : 1;
  return static_cast<uint32_t>((count + 1) / 2);
}

void PackText(const uint8_t charTable[16], const uint8_t* text, uint32_t len, uint8_t* out) {
  uint32_t at = 0;
  bool high = false;
  auto put = [&](uint8_t code) {
    if (high) {
      out[at++] |= static_cast<uint8_t>(code << 4);
    } else {
      // Assigning the low nibble also clears the high one, so `out` needs no zeroing before the
      // OR. Codes 2, 15, 10, 7 (a table byte, then a literal 7Ah) become F2h 7Ah.
      out[at] = code;
    }
    high = !high;
  };
  const Codes codes(charTable);
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t c = codes.Of[text[i]];
    put(c);
    if (c == EscapeCode) {
      put(static_cast<uint8_t>(text[i] & 0x0F));
      put(static_cast<uint8_t>(text[i] >> 4));
    }
  }
  if (high) {
    const uint8_t filler = CodeOf(charTable, EndByte);
    // An escape as filler would have no nibbles after it, and DecodeText would report EscapeCut.
    put(filler == EscapeCode ? 0 : filler);
  }
}

Unpack DecodeText(const uint8_t charTable[16], const uint8_t* stored, uint32_t len, uint32_t room,
                  uint8_t* out, uint32_t& count, uint64_t* need) {
  count = 0;
  if (need) *need = len;
  // Must come before `base` is computed, since room - len would wrap.
  if (room != 0 && room < len) return Unpack::Overrun;
  const uint64_t base = room != 0 ? room - len : 0;
  NibbleReader r{stored, len};
  while (r.More()) {
    uint8_t byte = 0;
    if (!NextByte(r, charTable, byte)) return Unpack::EscapeCut;
    // Checked after NextByte, so the stored bytes just taken count as free. The need can exceed
    // the unpacked length: for 5 stored bytes holding four plain codes and then two escapes, byte
    // 3 is written with 2 fetched and needs 4 + 3 = 7, though only 6 bytes come out.
    if (need) *need = std::max(*need, InPlaceRoom(count, len, r.Fetched()));
    if (room != 0) {
      if (Unpack fault = InPlaceCheck(count, room, base, len, r.Fetched()); fault != Unpack::Ok) return fault;
    }
    if (out) out[count] = byte;
    ++count;
  }
  return Unpack::Ok;
}

uint32_t SmallestRoom(const uint8_t charTable[16], const uint8_t* stored, uint32_t len) {
  uint32_t count = 0;
  uint64_t need = 0;
  // A dry run: room 0 turns the in-place checks off and nothing is written, so a cut escape is the
  // only possible fault.
  if (DecodeText(charTable, stored, len, 0, nullptr, count, &need) != Unpack::Ok) return 0;
  // Capped, because cutting to 32 bits could turn a huge need into a small one.
  return need > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(need);
}

}  // namespace vel
