// The help writer: packs topic texts against a CharTable and lays out a whole help file (header,
// name table, text index, index order, texts). A tool, so plain std containers; it checks only the
// hard limits of the format and leaves soft ones (IndexCount, MaxTopicSize) to the caller.
#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <set>
#include <string_view>

#include "platform/platform.h"
#include "tools/helpwriter/helpwriter.h"

namespace vel::writer {

namespace {

constexpr uint8_t Escape = 15;
constexpr uint32_t NoTextPos = 0xFFFFFFFF;
constexpr size_t HeaderBytes = 28;

// The code of `ch` in the table, or Escape when it has none.
uint8_t CodeOf(const uint8_t charTable[16], uint8_t ch) {
  for (uint8_t c = 0; c < Escape; ++c) {
    if (charTable[c] == ch) return c;
  }
  return Escape;
}

// The nibble codes of a text, filler not included.
std::vector<uint8_t> Codes(const uint8_t charTable[16], const std::string& text) {
  std::vector<uint8_t> codes;
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    uint8_t c = CodeOf(charTable, b);
    codes.push_back(c);
    if (c == Escape) {
      codes.push_back(static_cast<uint8_t>(b & 0x0F));
      codes.push_back(static_cast<uint8_t>(b >> 4));
    }
  }
  return codes;
}

void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

Bytes Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return {};
}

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
  std::string out;
  out += static_cast<char>(4);
  out += static_cast<char>(target & 0xFF);
  out += static_cast<char>(target >> 8);
  out += static_cast<char>(5);
  out += text;
  out += static_cast<char>(5);
  return out;
}

std::vector<uint8_t> BestCharTable(const std::vector<std::string>& texts) {
  std::array<uint32_t, 256> count{};
  std::set<std::string_view> seen;
  for (const std::string& text : texts) {
    if (!seen.insert(text).second) continue;  // stored once, so counted once
    for (char ch : text) ++count[static_cast<uint8_t>(ch)];
    ++count[0];  // the end byte
  }
  std::vector<uint8_t> bytes;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 0) bytes.push_back(static_cast<uint8_t>(b));
  }
  std::stable_sort(bytes.begin(), bytes.end(), [&](uint8_t a, uint8_t b) { return count[a] > count[b]; });
  if (bytes.size() > 15) bytes.resize(15);
  bytes.resize(16, 0);
  return bytes;
}

Bytes PackText(const uint8_t charTable[16], const std::string& textWithEnd) {
  std::vector<uint8_t> codes = Codes(charTable, textWithEnd);
  if (codes.size() % 2 != 0) {
    uint8_t filler = CodeOf(charTable, 0);
    codes.push_back(filler == Escape ? 0 : filler);
  }
  Bytes out;
  for (size_t i = 0; i < codes.size(); i += 2)
    out.push_back(static_cast<uint8_t>(codes[i] | (codes[i + 1] << 4)));
  return out;
}

// Runs the reader's decoder over the packed text with the stored bytes at the end of a buffer of
// size M: writing unpacked byte j is safe when j < M and it lands on a stored byte already
// fetched, that is j - (M - len) < fetched. The smallest M for which every write is safe.
uint32_t InPlaceSize(const uint8_t charTable[16], const std::string& textWithEnd) {
  Bytes stored = PackText(charTable, textWithEnd);
  const uint32_t len = static_cast<uint32_t>(stored.size());
  uint32_t need = len;
  uint32_t at = 0;       // stored byte being taken
  bool pending = false;  // its high nibble is still to come
  uint32_t written = 0;
  auto take = [&]() {
    uint8_t c = pending ? static_cast<uint8_t>(stored[at] >> 4) : static_cast<uint8_t>(stored[at] & 0x0F);
    if (pending) ++at;
    pending = !pending;
    return c;
  };
  while (at < len) {
    if (take() == Escape) {
      take();
      take();
    }
    uint32_t fetched = at + (pending ? 1 : 0);
    need = std::max(need, written + 1);                  // the byte fits
    need = std::max(need, written + len - fetched + 1);  // and lands on a fetched byte
    ++written;
  }
  return need;
}

Bytes BuildHelpFile(const HelpSource& source, std::string* error) {
  const std::vector<Topic>& topics = source.Topics;
  if (topics.size() > 0xFFFF) return Fail(error, "more than 65535 topics");
  const auto count = static_cast<uint16_t>(topics.size());

  size_t longest = 0;
  for (const Topic& t : topics) longest = std::max(longest, t.Name.size());
  size_t nameSize = source.NameSize != 0 ? source.NameSize : std::max<size_t>(longest + 1, 2);
  if (nameSize > 255) return Fail(error, "a topic name is longer than 254 characters");
  if (longest + 1 > nameSize) return Fail(error, "a topic name is too long for NameSize");
  if (count > 0 && (count - 1) * 6 > 0xFFFF) return Fail(error, "the text index exceeds 16-bit offsets");
  if (size_t{count} * nameSize > 0xFFFF) return Fail(error, "the name table exceeds 65535 bytes");

  std::vector<uint8_t> table(16, 0);
  if (source.CharTable) {
    if (source.CharTable->size() != 15 && source.CharTable->size() != 16) {
      return Fail(error, "a CharTable has 15 or 16 bytes");
    }
    std::copy(source.CharTable->begin(), source.CharTable->end(), table.begin());
  } else {
    std::vector<std::string> texts;
    for (const Topic& t : topics) {
      if (t.HasText) texts.push_back(t.Text);
    }
    table = BestCharTable(texts);
  }

  // Topics with the same text share its stored bytes: the first of them stores the text, the
  // others point at it.
  std::vector<Bytes> packed(topics.size());
  std::vector<size_t> owner(topics.size());  // the topic whose stored bytes topic i uses
  std::map<std::string_view, size_t> first;
  uint32_t maxSize = 0;
  for (size_t i = 0; i < topics.size(); ++i) {
    if (!topics[i].HasText) continue;
    auto [it, fresh] = first.emplace(topics[i].Text, i);
    owner[i] = it->second;
    if (!fresh) continue;
    std::string text = topics[i].Text + '\0';
    packed[i] = PackText(table.data(), text);
    if (packed[i].size() > 0xFFFF) return Fail(error, "a stored text exceeds 65535 bytes");
    maxSize = std::max(maxSize, InPlaceSize(table.data(), text));
  }
  if (source.MaxTopicSize) maxSize = *source.MaxTopicSize;
  if (maxSize > 0xFFFF) return Fail(error, "a topic needs a buffer beyond 65535 bytes");

  std::vector<uint16_t> order = source.IndexOrder.empty() ? SortedByName(topics) : source.IndexOrder;
  if (order.size() > count) return Fail(error, "IndexOrder is longer than the topic list");
  const uint16_t indexCount = source.IndexCount.value_or(static_cast<uint16_t>(order.size()));
  order.resize(count, 0);

  Bytes out = {'T', 'P', 'H', '2'};
  Put16(out, count);
  Put16(out, static_cast<uint16_t>(maxSize));
  Put16(out, indexCount);
  out.push_back(static_cast<uint8_t>(nameSize));
  out.push_back(source.WinWidth);
  out.insert(out.end(), table.begin(), table.end());

  for (const Topic& t : topics) {
    size_t start = out.size();
    out.push_back(static_cast<uint8_t>(t.Name.size()));
    out.insert(out.end(), t.Name.begin(), t.Name.end());
    out.resize(start + nameSize, 0);
  }

  uint64_t pos = HeaderBytes + uint64_t{count} * (nameSize + 6 + 2);
  std::vector<uint32_t> textPos(topics.size(), NoTextPos);
  for (size_t i = 0; i < topics.size(); ++i) {
    if (!topics[i].HasText) {
      Put32(out, NoTextPos);
      Put16(out, 0);
      continue;
    }
    const size_t o = owner[i];
    if (o == i) {
      if (pos + packed[i].size() >= NoTextPos) return Fail(error, "the file exceeds 4 GiB");
      textPos[i] = static_cast<uint32_t>(pos);
      pos += packed[i].size();
    }
    Put32(out, textPos[o]);
    Put16(out, static_cast<uint16_t>(packed[o].size()));
  }

  for (uint16_t n : order) Put16(out, n);
  for (const Bytes& p : packed) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace vel::writer
