// Benchmarks of the help compiler: compiling a source of 1,000 and 5,000 topics whose
// cross-references name their targets in another letter case (the slow way to a name), and
// decompiling the file it gives; compiling, checking and decompiling one text that every topic
// of a full file shares. Each reports its time per topic and the peak of heap memory it
// holds beyond its input, per byte of that input.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tools/velc/velc.h"

// The heap in use and its peak, kept by the program's own operator new and delete so that a
// benchmark can tell what one call holds at most. The benchmarks run on one thread.
namespace {
size_t heapNow = 0;
size_t heapPeak = 0;
}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  heapNow += malloc_usable_size(p);
  if (heapNow > heapPeak) heapPeak = heapNow;
  return p;
}

// The blocks come from malloc above, so free is their match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  heapNow -= malloc_usable_size(p);
  std::free(p);
}
#pragma GCC diagnostic pop

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace vel;

// A source of `topics` topics of about 1.5 KB each, 20 cross-references apiece to topics spread
// over the whole file, every target written in upper case where the name is mixed.
std::string ManyTopics(int topics) {
  std::string s = "@width 70\n";
  uint32_t seed = 12345;
  auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
  for (int n = 1; n <= topics; ++n) {
    s += "@topic Entry " + std::to_string(n) + "\n";
    for (int line = 0; line < 20; ++line) {
      s += "Text of the topic that runs on; see [[ENTRY " +
           std::to_string(next() % static_cast<uint32_t>(topics) + 1) + "]] for more.\n";
    }
    s += "\n";
  }
  return s;
}

// Runs `work` and returns the peak heap it held beyond what was in use before.
template <typename Work>
size_t PeakOf(Work&& work) {
  const size_t before = heapNow;
  heapPeak = heapNow;
  work();
  return heapPeak - before;
}

void BM_VelcCompile(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  const std::vector<velc::SourceFile> sources = {{"bench.vhs", ManyTopics(topics)}};
  size_t peak = 0;
  for (auto _ : state) {
    velc::Bytes out;
    velc::Diags diags;
    bool ok = false;
    peak = PeakOf([&] { ok = velc::CompileSources(sources, out, diags); });
    if (!ok || diags.List.size() != 0) {
      static std::string first;
      first = "the source does not compile cleanly: " + velc::FormatDiag(diags.List.at(0));
      state.SkipWithError(first.c_str());
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["s_per_topic"] =
      benchmark::Counter(topics, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["source_bytes"] = static_cast<double>(sources[0].Text.size());
  state.counters["heap_per_source_byte"] =
      static_cast<double>(peak) / static_cast<double>(sources[0].Text.size());
}
BENCHMARK(BM_VelcCompile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Decompiling includes compiling the result back to compare it with the file.
void BM_VelcDecompile(benchmark::State& state) {
  const int topics = static_cast<int>(state.range(0));
  velc::Bytes file;
  velc::Diags compiled;
  if (!velc::CompileSources({{"bench.vhs", ManyTopics(topics)}}, file, compiled)) {
    state.SkipWithError("the source does not compile");
    return;
  }
  size_t peak = 0;
  for (auto _ : state) {
    std::string source;
    velc::Diags diags;
    bool ok = false;
    peak = PeakOf([&] { ok = velc::DecompileHelpFile("bench.hlp", file, source, diags); });
    if (!ok || diags.List.size() != 0) {
      state.SkipWithError("the file does not decompile cleanly");
      return;
    }
    benchmark::DoNotOptimize(source.data());
  }
  state.counters["s_per_topic"] =
      benchmark::Counter(topics, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["heap_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(file.size());
}
BENCHMARK(BM_VelcDecompile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// As many topics as a file holds (10,923), all but one with @sametext to the one text of 63 KB:
// each step handles that text once, so its time and heap follow the input's size, not the
// topics times the text.
std::string SharedText() {
  // Names of three letters, so that the name table holds them all.
  auto name = [](int n) { return std::string{char('a' + n / 676), char('a' + n / 26 % 26), char('a' + n % 26)}; };
  std::string s = "@topic aaa\n";
  for (int line = 0; s.size() < 63000; ++line) s += "line " + std::to_string(line) + " of the one text\n";
  for (int n = 1; n < 10923; ++n) s += "@topic " + name(n) + "\n@sametext aaa\n";
  return s;
}

template <typename Step>
void SharedTextStep(benchmark::State& state, Step&& step) {
  const std::string source = SharedText();
  velc::Bytes file;
  velc::Diags compiled;
  if (!velc::CompileSources({{"bench.vhs", source}}, file, compiled)) {
    state.SkipWithError("the source does not compile");
    return;
  }
  size_t peak = 0;
  for (auto _ : state) {
    bool ok = false;
    peak = PeakOf([&] { ok = step(source, file); });
    if (!ok) {
      state.SkipWithError("the step fails");
      return;
    }
  }
  state.counters["input_bytes"] = static_cast<double>(source.size());
  state.counters["heap_per_input_byte"] = static_cast<double>(peak) / static_cast<double>(source.size());
}

void BM_VelcSharedTextCompile(benchmark::State& state) {
  SharedTextStep(state, [](const std::string& source, const velc::Bytes&) {
    velc::Bytes out;
    velc::Diags diags;
    return velc::CompileSources({{"bench.vhs", source}}, out, diags);
  });
}
BENCHMARK(BM_VelcSharedTextCompile)->Unit(benchmark::kMillisecond);

void BM_VelcSharedTextCheck(benchmark::State& state) {
  SharedTextStep(state, [](const std::string&, const velc::Bytes& file) {
    velc::Diags diags;
    return velc::CheckHelpFile("bench.hlp", file, diags);
  });
}
BENCHMARK(BM_VelcSharedTextCheck)->Unit(benchmark::kMillisecond);

void BM_VelcSharedTextDecompile(benchmark::State& state) {
  SharedTextStep(state, [](const std::string&, const velc::Bytes& file) {
    std::string source;
    velc::Diags diags;
    return velc::DecompileHelpFile("bench.hlp", file, source, diags) && diags.List.empty();
  });
}
BENCHMARK(BM_VelcSharedTextDecompile)->Unit(benchmark::kMillisecond);

}  // namespace
