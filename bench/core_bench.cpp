// Benchmarks of the core's hot paths: unpacking a topic, laying it out, searching the largest
// name table, drawing a page, and reading a command from either key table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpfile/helpfile.h"
#include "keys/keys.h"
#include "platform/platform.h"
#include "tools/helpwriter/helpwriter.h"
#include "viewer/viewer.h"
#include "window/window.h"

using namespace vel;

namespace {

const uint8_t HelpColors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};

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

void BM_UnpackText(benchmark::State& state) {
  std::string text = MixedText(65535 / 2);
  std::vector<std::string> texts = {text};
  std::vector<uint8_t> table = writer::BestCharTable(texts);
  uint8_t charTable[16] = {};
  std::memcpy(charTable, table.data(), table.size() < 16 ? table.size() : 16);
  writer::Bytes packed = writer::PackText(charTable, text);
  packed.resize(packed.size() < 65535 ? packed.size() : 65535);
  std::vector<uint8_t> buffer(65535);
  uint16_t len = static_cast<uint16_t>(packed.size());
  for (auto _ : state) {
    std::memcpy(buffer.data() + buffer.size() - len, packed.data(), len);
    UnpackText(charTable, len, buffer.data() + buffer.size() - len, buffer.data(), 65535);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65535);
}
BENCHMARK(BM_UnpackText);

void BM_MemcpyCeiling(benchmark::State& state) {
  std::vector<uint8_t> from(65535, 'x'), to(65535);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 65535);
}
BENCHMARK(BM_MemcpyCeiling);

// A help file whose first topic has 19 full pages with 50 cross-references spread over them.
HelpFile* OpenLongTopic() {
  writer::HelpSource src;
  src.WinWidth = 64;
  std::string text;
  int spots = 0;
  for (int line = 0; line < 19 * 19; ++line) {
    text += "A line of topic text that fills most of the row ";
    if (line % 7 == 0 && spots < 50) {
      text += writer::Xref(2, "reference");
      ++spots;
    }
    text += '\r';
  }
  src.Topics = {{"Long", text, true}, {"Other", "x\r", true}};
  writer::Bytes bytes = writer::BuildHelpFile(src);
  UseMemoryFiles(true);
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", bytes.data(), bytes.size());
  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, HelpColors, help) != 0) return nullptr;
  if (!LoadTopic(help, 1)) CloseHelp(help);
  return help;
}

void BM_LayOutTopic(benchmark::State& state) {
  InitScreen(80, 25);
  HelpFile* help = OpenLongTopic();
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
  HelpFile* help = OpenLongTopic();
  if (!help) {
    state.SkipWithError("no help file");
    return;
  }
  PageLayout layout;
  layout.CodeColors[1] = layout.CodeColors[2] = layout.CodeColors[3] = 0x2E;
  LayOutTopic(help, layout);
  FramedWindow* win = nullptr;
  if (!BuildWindow(win, 10, 2, 73, 22, true, 0x1E, 0x7E, 0x0E, PStr(" Long ")) || !OpenWindow(win)) {
    state.SkipWithError("no window");
    return;
  }
  layout.SelSpot = 1;
  for (auto _ : state) {
    DrawPage(help, layout);
    benchmark::ClobberMemory();
  }
  CloseTopWindow();
  FreeWindow(win);
  CloseHelp(help);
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
  writer::Bytes bytes = writer::BuildHelpFile(src);
  UseMemoryFiles(true);
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", bytes.data(), bytes.size());
  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, HelpColors, help) != 0) return nullptr;
  return help;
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
  static const uint16_t keys[] = {0x1011, 0x2E03, 0x1C0D, 0x011B, 0x3C00};  // Ctrl-Q Ctrl-C, Enter, Esc, F2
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
