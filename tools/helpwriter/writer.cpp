// The help writer: packs topic texts against a CharTable and lays out a whole help file (header,
// name table, text index, index order, texts). A tool, so plain std containers; it checks only the
// hard limits of the format and leaves soft ones (IndexCount, MaxTopicSize) to the caller.
#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <string_view>
#include <unordered_map>

#include "helpfile/helpfile.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel::writer {

namespace {

// The empty result is the failure signal a caller tests for; the message is optional because error
// may be null.
Bytes Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return {};
}

// Topic numbers start at 1, hence the a - 1 when a name is looked up. Names equal in upper case
// keep topic order through the stable sort: "b", "A", "a" gives 2, 3, 1.
std::vector<uint16_t> SortedByName(const std::vector<Topic>& topics) {
  std::vector<uint16_t> order(topics.size());
  std::iota(order.begin(), order.end(), uint16_t{1});
  std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
    PStr ka = UpperCaseString(PStr(topics[a - 1].Name));
    PStr kb = UpperCaseString(PStr(topics[b - 1].Name));
    return ka.View() < kb.View();
  });
  return order;
}

}  // namespace

std::string Xref(uint16_t target, const std::string& text) {
  uint8_t number[XrefNumberSize];
  Store16(target, number);
  std::string out;
  out += static_cast<char>(XrefStart);
  // The length is passed explicitly because a number byte may be 0: target 3 is stored as 3, 0.
  out.append(reinterpret_cast<const char*>(number), XrefNumberSize);
  out += static_cast<char>(XrefDelim);
  out += text;
  out += static_cast<char>(XrefDelim);
  return out;
}

namespace {

// BestCharTable over texts held elsewhere, which are not copied.
std::vector<uint8_t> BestCharTableOf(const std::vector<std::string_view>& texts) {
  std::array<uint32_t, 256> count{};
  std::set<std::string_view> seen;
  for (std::string_view text : texts) {
    if (!seen.insert(text).second) continue;  // stored once, so counted once
    for (char ch : text) ++count[static_cast<uint8_t>(ch)];
    ++count[EndByte];
  }
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 0) bytes.push_back(static_cast<uint8_t>(b));
  }
  std::stable_sort(bytes.begin(), bytes.end(), [&](uint8_t a, uint8_t b) { return count[a] > count[b]; });
  if (bytes.size() > EscapeCode) bytes.resize(EscapeCode);
  bytes.resize(CharTableSize, 0);
  return bytes;
}

}  // namespace

std::vector<uint8_t> BestCharTable(const std::vector<std::string>& texts) {
  return BestCharTableOf(std::vector<std::string_view>(texts.begin(), texts.end()));
}

Bytes PackText(const uint8_t charTable[16], const std::string& textWithEnd) {
  const auto* text = reinterpret_cast<const uint8_t*>(textWithEnd.data());
  const auto len = static_cast<uint32_t>(textWithEnd.size());
  Bytes out(PackedSize(charTable, text, len));
  // The qualifier is needed: inside this namespace the bare name means the function being defined.
  vel::PackText(charTable, text, len, out.data());
  return out;
}

uint32_t InPlaceSize(const uint8_t charTable[16], const std::string& textWithEnd) {
  const Bytes stored = PackText(charTable, textWithEnd);
  return SmallestRoom(charTable, stored.data(), static_cast<uint32_t>(stored.size()));
}

Bytes BuildHelpFile(const HelpSource& source, std::string* error) {
  const std::vector<Topic>& topics = source.Topics;
  if (topics.size() > MaxTopicNumber)
    return Fail(error, "more than " + std::to_string(MaxTopicNumber) + " topics");
  HelpFileHeader h = {};
  std::copy(std::begin(HelpMagic), std::end(HelpMagic), h.Magic);
  h.TopicCount = static_cast<uint16_t>(topics.size());
  h.WinWidth = source.WinWidth;

  size_t longest = 0;
  for (const Topic& t : topics) longest = std::max(longest, t.Name.size());
  size_t nameSize = source.NameSize != 0 ? source.NameSize : std::max<size_t>(longest + 1, MinNameSize);
  if (nameSize > MaxNameSize)
    return Fail(error, "a topic name is longer than " + std::to_string(MaxNameLength) + " characters");
  if (longest + 1 > nameSize) return Fail(error, "a topic name is too long for NameSize");
  h.NameSize = static_cast<uint8_t>(nameSize);
  if (LastIndexOffset(h) > MaxTableBytes) return Fail(error, "the text index exceeds 16-bit offsets");
  if (NameTableSize(h) > MaxTableBytes)
    return Fail(error, "the name table exceeds " + std::to_string(MaxTableBytes) + " bytes");

  if (source.CharTable) {
    if (source.CharTable->size() != EscapeCode && source.CharTable->size() != CharTableSize) {
      return Fail(error, "a CharTable has 15 or 16 bytes");
    }
    std::copy(source.CharTable->begin(), source.CharTable->end(), h.CharTable);
  } else {
    std::vector<std::string_view> texts;
    for (const Topic& t : topics) {
      if (t.HasText && t.SameAs == 0) texts.push_back(t.Text);
    }
    const std::vector<uint8_t> best = BestCharTableOf(texts);
    std::copy(best.begin(), best.end(), h.CharTable);
  }

  // Topics with the same text share its stored bytes: the first of them stores the text, the
  // others point at it.
  std::vector<Bytes> packed(topics.size());
  std::vector<size_t> owner(topics.size());  // the topic whose stored bytes topic i uses
  std::unordered_map<std::string_view, size_t> first;
  uint32_t maxSize = 0;
  for (size_t i = 0; i < topics.size(); ++i) {
    if (!topics[i].HasText || topics[i].SameAs != 0) continue;
    auto [it, fresh] = first.emplace(topics[i].Text, i);
    owner[i] = it->second;
    if (!fresh) continue;
    std::string text = topics[i].Text + '\0';
    packed[i] = PackText(h.CharTable, text);
    if (packed[i].size() > MaxTextBytes)
      return Fail(error, "a stored text exceeds " + std::to_string(MaxTextBytes) + " bytes");
    maxSize = std::max(maxSize,
                       SmallestRoom(h.CharTable, packed[i].data(), static_cast<uint32_t>(packed[i].size())));
  }
  for (size_t i = 0; i < topics.size(); ++i) {
    const uint16_t same = topics[i].SameAs;
    if (!topics[i].HasText || same == 0) continue;
    if (same > topics.size() || !topics[same - 1].HasText || topics[same - 1].SameAs != 0)
      return Fail(error, "topic " + std::to_string(i + 1) + " shares the text of topic " + std::to_string(same) +
                             ", which has no text of its own");
    owner[i] = owner[same - 1];
  }
  if (source.MaxTopicSize) maxSize = *source.MaxTopicSize;
  if (maxSize > MaxTextBytes)
    return Fail(error, "a topic needs a buffer beyond " + std::to_string(MaxTextBytes) + " bytes");
  h.MaxTopicSize = static_cast<uint16_t>(maxSize);

  std::vector<uint16_t> order = source.IndexOrder.empty() ? SortedByName(topics) : source.IndexOrder;
  if (order.size() > h.TopicCount) return Fail(error, "IndexOrder is longer than the topic list");
  h.IndexCount = source.IndexCount.value_or(static_cast<uint16_t>(order.size()));
  order.resize(h.TopicCount, 0);

  Bytes out(TablesEnd(h), 0);
  StoreHeader(h, out.data());
  // Topic numbers run to 65535, so the loops count in 32 bits.
  for (uint32_t n = 1; n <= h.TopicCount; ++n) {
    const std::string& name = topics[n - 1].Name;
    uint8_t* entry = out.data() + NamePos(h, static_cast<uint16_t>(n));
    entry[0] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), entry + 1);
  }

  // A text is stored where the first topic showing it comes, which may come before its owner.
  uint64_t pos = out.size();
  std::vector<uint32_t> textPos(topics.size(), NoText);
  std::vector<size_t> stored;  // owners in the order their texts are stored
  for (uint32_t n = 1; n <= h.TopicCount; ++n) {
    const size_t i = n - 1;
    TopicIndexEntry e = {NoText, 0};
    if (topics[i].HasText) {
      const size_t o = owner[i];
      if (textPos[o] == NoText) {
        if (pos + packed[o].size() >= NoText) return Fail(error, "the file exceeds 4 GiB");
        textPos[o] = static_cast<uint32_t>(pos);
        pos += packed[o].size();
        stored.push_back(o);
      }
      e = {textPos[o], static_cast<uint16_t>(packed[o].size())};
    }
    StoreIndexEntry(e, out.data() + IndexEntryPos(h, static_cast<uint16_t>(n)));
  }

  for (uint32_t i = 1; i <= h.TopicCount; ++i)
    Store16(order[i - 1], out.data() + OrderEntryPos(h, static_cast<uint16_t>(i)));
  out.reserve(static_cast<size_t>(pos));
  for (const size_t o : stored) out.insert(out.end(), packed[o].begin(), packed[o].end());
  return out;
}

}  // namespace vel::writer
