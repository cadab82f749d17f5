// Benchmarks of the core's hot paths: unpacking a topic, laying it out, searching the largest
// name table, drawing a page, and reading a command from either key table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/fixture.h"
#include "helpfile/helpfile.h"
#include "keys/keys.h"
#include "platform/platform.h"
#include "tools/helpwriter/helpwriter.h"
#include "viewer/viewer.h"
#include "window/window.h"

using namespace vel;

namespace {

using bench::OpenBytes;

// A text of `size` unpacked bytes (end byte included) in which a quarter of the bytes need
// escapes, as in a topic with punctuation and digits.
std::string MixedText(size_t size) {
  std::string text;
  const char* common = "etaoin shrdlu\r";
  for (size_t i = 0; text.size() + 1 < size; ++i)
    text += (i % 4 == 3) ? static_cast<char>('0' + i % 10) : common[i % 14];
  text += '\0';
  return text;
}

// The largest topic: 65,535 unpacked bytes or, when the text's last codes would overtake its
// stored bytes in a buffer that size, the longest that unpacks in place there; unpacked from the
// end of a 65,535-byte buffer as LoadTopic does.
void BM_UnpackText(benchmark::State& state) {
  std::string text;
  uint8_t charTable[16] = {};
  for (size_t size = 65535; size > 65000; --size) {
    text = MixedText(size);
    std::vector<uint8_t> table = writer::BestCharTable({text.substr(0, text.size() - 1)});
    std::memset(charTable, 0, sizeof charTable);
    std::memcpy(charTable, table.data(), table.size() < 16 ? table.size() : 16);
    if (writer::InPlaceSize(charTable, text) <= 65535) break;
  }
  const writer::Bytes packed = writer::PackText(charTable, text);
  if (packed.size() > 65535 || writer::InPlaceSize(charTable, text) > 65535) {
    state.SkipWithError("the topic does not unpack in place in 65,535 bytes");
    return;
  }
  std::vector<uint8_t> buffer(65535);
  const auto len = static_cast<uint16_t>(packed.size());
  uint8_t* stored = buffer.data() + buffer.size() - len;
  std::memcpy(stored, packed.data(), len);
  UnpackText(charTable, len, stored, buffer.data(), 65535);
  if (std::memcmp(buffer.data(), text.data(), text.size()) != 0) {
    state.SkipWithError("the topic did not unpack to its text");
    return;
  }
  for (auto _ : state) {
    std::memcpy(stored, packed.data(), len);
    UnpackText(charTable, len, stored, buffer.data(), 65535);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["topic_bytes"] = static_cast<double>(text.size());
  state.counters["packed_bytes"] = len;
}
BENCHMARK(BM_UnpackText);

// The ceiling for UnpackText: copying the same number of bytes. Both buffers lie in one block,
// 64-byte aligned and half a page apart modulo 4096: two blocks taken one after the other would
// lie a few bytes apart modulo 4096, where the processor takes each load for one that may
// depend on the store before it (4K aliasing), and the copy runs at a fraction of its speed.
void BM_MemcpyCeiling(benchmark::State& state) {
  constexpr size_t Size = 65535, Apart = 65536 + 2048;
  std::vector<uint8_t> block(Apart + Size + 64, 'x');
  const auto base = reinterpret_cast<uintptr_t>(block.data());
  uint8_t* from = block.data() + ((64 - base % 64) % 64);
  uint8_t* to = from + Apart;
  for (auto _ : state) {
    std::memcpy(to, from, Size);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65535);
}
BENCHMARK(BM_MemcpyCeiling);

void BM_LayOutTopic(benchmark::State& state) {
  InitScreen(80, 25);
  HelpFile* help = bench::OpenLongTopic();
  if (!help) {
    state.SkipWithError("no help file");
    return;
  }
  PageLayout layout;
  for (auto _ : state) {
    LayOutTopic(help, layout);
    benchmark::DoNotOptimize(layout);
  }
  state.counters["pages"] = layout.PageCount;
  state.counters["spots"] = layout.SpotCount;
  CloseHelp(help);
}
BENCHMARK(BM_LayOutTopic);

void BM_DrawPage(benchmark::State& state) {
  InitScreen(80, 25);
  bench::LongTopicWindow w;
  if (!w.Open()) {
    state.SkipWithError("no help window");
    w.Close();
    return;
  }
  w.Layout.SelSpot = 1;
  for (auto _ : state) {
    DrawPage(w.Help, w.Layout);
    benchmark::ClobberMemory();
  }
  w.Close();
}
BENCHMARK(BM_DrawPage);

// The largest name table the format allows: 257 names of 255 bytes, 65,535 bytes in all.
HelpFile* OpenLargestNameTable() {
  writer::HelpSource src;
  src.NameSize = 255;
  for (int i = 0; i < 257; ++i) {
    std::string name(200, 'n');
    name += std::to_string(i);
    src.Topics.push_back({name, "x\r", true});
  }
  src.Topics.back().Name = std::string(200, 'n') + "target";
  return OpenBytes(writer::BuildHelpFile(src));
}

void FindBench(benchmark::State& state, NameMatcher matcher, const char* word) {
  InitScreen(80, 25);
  HelpFile* help = OpenLargestNameTable();
  if (!help) {
    state.SkipWithError("no help file");
    return;
  }
  PStr w(word);
  if (matcher == NameEquals) w = PStr(std::string(200, 'n') + word);
  for (auto _ : state) benchmark::DoNotOptimize(FindTopic(help, w, matcher));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65535);
  CloseHelp(help);
}
void BM_FindEqualsLast(benchmark::State& s) { FindBench(s, NameEquals, "target"); }
void BM_FindEqualsNone(benchmark::State& s) { FindBench(s, NameEquals, "absent"); }
void BM_FindContainsLast(benchmark::State& s) { FindBench(s, NameContains, "target"); }
void BM_FindContainsNone(benchmark::State& s) { FindBench(s, NameContains, "absent"); }
BENCHMARK(BM_FindEqualsLast);
BENCHMARK(BM_FindEqualsNone);
BENCHMARK(BM_FindContainsLast);
BENCHMARK(BM_FindContainsNone);

// Keys that need the longest walk: the last entry of each table, and a two-key sequence.
const uint16_t* KeyCursor = nullptr;
uint16_t NextBenchKey() { return *KeyCursor++; }

void ReadBench(benchmark::State& state, KeyArray table) {
  static const uint16_t keys[] = {KeyCtrlQ, KeyCtrlC, KeyEnter, KeyEsc, KeyF2};
  uint16_t last = 0;
  for (auto _ : state) {
    KeyCursor = keys;
    benchmark::DoNotOptimize(ReadCommand(table, NextBenchKey, last));
    benchmark::DoNotOptimize(ReadCommand(table, NextBenchKey, last));
    benchmark::DoNotOptimize(ReadCommand(table, NextBenchKey, last));
    benchmark::DoNotOptimize(ReadCommand(table, NextBenchKey, last));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}
void BM_ReadCommandHelp(benchmark::State& s) { ReadBench(s, HelpKeys); }
void BM_ReadCommandPick(benchmark::State& s) { ReadBench(s, PickKeys); }
BENCHMARK(BM_ReadCommandHelp);
BENCHMARK(BM_ReadCommandPick);

}  // namespace
