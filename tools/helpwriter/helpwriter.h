// The help writer: turns topics (names and unpacked texts) into the bytes of a help file, with
// the nibble packing against a CharTable. Used by the tests to build fixtures and by velc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vel::writer {

using Bytes = std::vector<uint8_t>;

struct Topic {
  std::string Name;  // code page 437 bytes
  // The unpacked text without its end byte (control bytes 1-5, 12, 13 as in the file). The
  // writer appends the end byte 0.
  std::string Text;
  bool HasText = true;  // false: TextPos 0xFFFFFFFF
  // Not 0: the topic shows the text of topic SameAs, which has a text of its own, and its index
  // entry points at that text's stored bytes; Text is not read. Many topics can share one large
  // text without a copy of it for each.
  uint16_t SameAs = 0;
};

struct HelpSource {
  uint8_t WinWidth = 60;
  uint8_t NameSize = 0;                           // 0: the longest name + 1, at least 2
  std::vector<Topic> Topics;                      // topic n is Topics[n - 1]
  std::vector<uint16_t> IndexOrder;               // empty: every topic, sorted by name ignoring case
  std::optional<uint16_t> IndexCount;             // default: IndexOrder's size
  std::optional<std::vector<uint8_t>> CharTable;  // 15 (or 16) bytes; default: the best one
  std::optional<uint16_t> MaxTopicSize;           // default: the smallest that works
};

// Text helpers for building topic texts in tests: a cross-reference (4, target, 5, text, 5).
std::string Xref(uint16_t target, const std::string& text);

// The 15 most frequent bytes of all texts (given without end bytes; each counts one end byte),
// most frequent first, ties by byte value; entry 15 is 0. Fewer distinct bytes leave the rest of
// the table 0. A text given more than once counts once, as the file stores it once.
std::vector<uint8_t> BestCharTable(const std::vector<std::string>& texts);
// Packs one unpacked text (end byte included) into nibble codes, low nibble first, with escapes
// for bytes not in the table, and a filler nibble 0 when the codes end on a low nibble. The
// table's code for byte 0 is used as filler when it has one.
Bytes PackText(const uint8_t charTable[16], const std::string& textWithEnd);
// The smallest buffer in which the text unpacks in place without overtaking its stored bytes.
uint32_t InPlaceSize(const uint8_t charTable[16], const std::string& textWithEnd);

// The whole file. Topics with equal texts, or with SameAs, share one stored text: their index
// entries point at the same bytes. Fails (empty result, and a message in `error`) only when the
// source breaks a hard limit of the format (a name too long for NameSize, a table beyond 16 bits)
// or a SameAs names no topic with a text of its own.
Bytes BuildHelpFile(const HelpSource& source, std::string* error = nullptr);

}  // namespace vel::writer
