// The Devhelp books of the machine (/usr/share/devhelp/books) rendered one page after another
// on one thread, as velc --devhelp renders them on every core: what bench/docs.py compares the
// import with. Skipped when the books are missing.
#ifdef VEL_DOCS_IMPORT
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/velc/docs.h"

namespace {

void BooksRenderedOneAfterAnother(benchmark::State& state) {
  std::vector<vel::velc::Book> books;
  for (const std::string& file : vel::velc::FindBooks("/usr/share/devhelp/books")) {
    vel::velc::Book b;
    std::string why;
    if (vel::velc::ReadBook(file, b, why)) books.push_back(std::move(b));
  }
  if (books.empty()) {
    state.SkipWithError("no Devhelp books in /usr/share/devhelp/books");
    return;
  }
  size_t pages = 0;
  for (auto _ : state) {
    std::vector<std::string> unread;
    const std::vector<vel::velc::TextDoc> docs = vel::velc::BookDocs(books, 56, 1, unread);
    pages = docs.size();
    benchmark::DoNotOptimize(docs.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BooksRenderedOneAfterAnother)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
#endif
