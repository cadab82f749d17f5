// vel -k and -K as the command line runs them, over the library that VELPATH names (a folder that
// velc --man wrote; without VELPATH the benchmarks are skipped): the names and descriptions of
// the index searched for a word, and every text of the library for a phrase. Each reports the
// topics found.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/app.h"
#include "tests/seams/seams.h"

namespace {

using vel::PStr;
using vel::TopicSearch;

template <bool (*Find)(TopicSearch&, const PStr&)>
void Search(benchmark::State& state, const char* what) {
  if (std::getenv("VELPATH") == nullptr) {
    state.SkipWithError("VELPATH names no library");
    return;
  }
  vel::UseMemoryFiles(false);  // the files of the library, not another benchmark's
  size_t found = 0;
  for (auto _ : state) {
    TopicSearch s;
    if (!Find(s, PStr(what))) state.SkipWithError("no help file");
    found = s.Found.size();
    vel::EndTopicSearch(s);
  }
  state.counters["found"] = static_cast<double>(found);
}

bool ByName(TopicSearch& s, const PStr& word) { return vel::FindTopics(s, word, {}); }

void BM_FindByName(benchmark::State& state) { Search<ByName>(state, "thread"); }
void BM_FindText(benchmark::State& state) { Search<vel::FindText>(state, "noncanonical mode"); }

}  // namespace

BENCHMARK(BM_FindByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);
