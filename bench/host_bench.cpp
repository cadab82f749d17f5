// Benchmarks of the terminal mirror: what a page turn, a selection move, the window appearing
// and leaving, and a full repaint cost in time and in bytes sent to the terminal. The bytes are
// reported as counters (bytes per frame) beside bounds worked out from the cells concerned.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/fixture.h"
#include "platform/host/host.h"

using namespace vel;

namespace {

// An 80x25 screen full of text in the terminal's default colour, mirrored and shown once, as
// when vel starts over a shell.
void StartShownScreen() {
  InitScreen(80, 25);
  for (uint8_t row = 1; row <= 25; ++row)
    PutText(PStr("int main(void) { printf(\"%d\\n\", 42); return 0; }  /* some C text here */"), row, 1,
            0x07);
  StartOutput({true, false});
  std::string out;
  RenderFrame(out);
}

// Sends the screen as it is now and gives the number of bytes that took.
size_t FrameBytes() {
  std::string out;
  RenderFrame(out);
  return out.size();
}

// The first two spots on one page, and the page.
bool TwoSpotsOnOnePage(const PageLayout& layout, uint8_t& a, uint8_t& b) {
  for (uint8_t i = 1; i < layout.SpotCount; ++i)
    if (layout.Spots[i].Page == layout.Spots[i + 1].Page) {
      a = i;
      b = static_cast<uint8_t>(i + 1);
      return true;
    }
  return false;
}

// The most a redraw of one cross-reference may send: a cursor move (ESC [ rr ; cc H), a colour
// change (ESC [ 0 ; fg ; bg m) and one byte per cell (the text is ASCII).
size_t SpotBound(const XrefSpot& spot) { return 8 + 11 + spot.Length; }

// DrawPage and the frame it makes: turning between two pages of the long topic.
void BM_HostPageTurn(benchmark::State& state) {
  StartShownScreen();
  bench::LongTopicWindow w;
  if (!w.Open()) {
    state.SkipWithError("no help window");
    w.Close();
    return;
  }
  DrawPage(w.Help, w.Layout);
  [[maybe_unused]] size_t first = FrameBytes();
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    w.Layout.CurPage = w.Layout.CurPage == 1 ? 2 : 1;
    DrawPage(w.Help, w.Layout);
    out.clear();
    RenderFrame(out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Every cell of the window's inside drawn anew (all changed): the bound for a page turn.
  for (uint8_t row = 3; row <= 21; ++row) PutText(PStr(std::string(62, '#')), row, 11, 0x4F);
  [[maybe_unused]] size_t blank = FrameBytes();
  DrawPage(w.Help, w.Layout);
  const size_t inside = FrameBytes();
  Invalidate();
  const size_t repaint = FrameBytes();
  state.counters["bytes_per_turn"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["inside_repaint_bytes"] = static_cast<double>(inside);
  state.counters["full_repaint_bytes"] = static_cast<double>(repaint);
  w.Close();
}
BENCHMARK(BM_HostPageTurn);

// A selection move: the two cross-references redrawn with DrawSpot, and the frame.
void BM_HostSelectionMove(benchmark::State& state) {
  StartShownScreen();
  bench::LongTopicWindow w;
  uint8_t a = 0, b = 0;
  if (!w.Open() || !TwoSpotsOnOnePage(w.Layout, a, b)) {
    state.SkipWithError("no help window with two spots on a page");
    w.Close();
    return;
  }
  w.Layout.CurPage = w.Layout.Spots[a].Page;
  w.Layout.SelSpot = a;
  DrawPage(w.Help, w.Layout);
  [[maybe_unused]] size_t first = FrameBytes();
  size_t bytes = 0, most = 0;
  std::string out;
  for (auto _ : state) {
    const uint8_t from = w.Layout.SelSpot, to = from == a ? b : a;
    w.Layout.SelSpot = to;
    DrawSpot(w.Help, w.Layout, from);
    DrawSpot(w.Help, w.Layout, to);
    out.clear();
    RenderFrame(out);
    bytes += out.size();
    most = std::max(most, out.size());
    benchmark::DoNotOptimize(out.data());
  }
  Invalidate();
  const size_t repaint = FrameBytes();
  state.counters["bytes_per_move"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["most_bytes"] = static_cast<double>(most);
  state.counters["bound_bytes"] =
      static_cast<double>(SpotBound(w.Layout.Spots[a]) + SpotBound(w.Layout.Spots[b]));
  state.counters["full_repaint_bytes"] = static_cast<double>(repaint);
  w.Close();
}
BENCHMARK(BM_HostSelectionMove);

// The help window appearing over the text (frame, shadow, first page) and leaving again.
void BM_HostWindowOpenClose(benchmark::State& state) {
  StartShownScreen();
  HelpFile* help = bench::OpenLongTopic();
  if (!help) {
    state.SkipWithError("no help file");
    return;
  }
  PageLayout layout;
  layout.CodeColors[1] = layout.CodeColors[2] = layout.CodeColors[3] = 0x2E;
  LayOutTopic(help, layout);
  FramedWindow* win = nullptr;
  if (!BuildWindow(win, 10, 2, 73, 22, true, 0x1E, 0x7E, 0x0E, PStr(" Long "))) {
    state.SkipWithError("no window");
    CloseHelp(help);
    return;
  }
  size_t appear = 0, leave = 0;
  std::string out;
  for (auto _ : state) {
    if (!OpenWindow(win)) {
      state.SkipWithError("the window did not open");
      break;
    }
    DrawPage(help, layout);
    out.clear();
    RenderFrame(out);
    appear += out.size();
    CloseTopWindow();
    out.clear();
    RenderFrame(out);
    leave += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  Invalidate();
  const size_t repaint = FrameBytes();
  const auto n = static_cast<double>(state.iterations());
  state.counters["appear_bytes"] = static_cast<double>(appear) / n;
  state.counters["leave_bytes"] = static_cast<double>(leave) / n;
  state.counters["full_repaint_bytes"] = static_cast<double>(repaint);
  FreeWindow(win);
  CloseHelp(help);
}
BENCHMARK(BM_HostWindowOpenClose);

// A full repaint of the screen: what a frame costs when the terminal's state is unknown.
void BM_HostFullRepaint(benchmark::State& state) {
  StartShownScreen();
  bench::LongTopicWindow w;
  if (!w.Open()) {
    state.SkipWithError("no help window");
    w.Close();
    return;
  }
  DrawPage(w.Help, w.Layout);
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    Invalidate();
    out.clear();
    RenderFrame(out);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  w.Close();
}
BENCHMARK(BM_HostFullRepaint);

}  // namespace

namespace {

// A sequence that never ends (ESC [ and n digits) fed in reads of 256 bytes, as a terminal
// would give it, with the keys asked for after each read: the work must grow with n, not n².
void BM_KeyDecoderEndlessSequence(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  const std::string bytes = "\x1b[" + std::string(n, '7') + "A\x1b[B";
  for (auto _ : state) {
    KeyDecoder d;
    size_t keys = 0;
    for (size_t at = 0; at < bytes.size(); at += 256) {
      d.Feed(std::string_view(bytes).substr(at, 256), Ms(0));
      while (d.Next(Ms(0))) ++keys;
    }
    if (keys != 1) state.SkipWithError("the sequence was not dropped whole");
    benchmark::DoNotOptimize(keys);
  }
  state.SetComplexityN(static_cast<int64_t>(n));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_KeyDecoderEndlessSequence)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

}  // namespace

namespace {

// The first frame of the help window on a blank screen of cols x rows: its bytes should hardly
// grow with the screen, since the blanks around the window cost nothing.
void BM_HostFirstFrameOnABlankScreen(benchmark::State& state) {
  const auto cols = static_cast<uint8_t>(state.range(0)), rows = static_cast<uint8_t>(state.range(1));
  bench::LongTopicWindow w;
  InitScreen(cols, rows);
  if (!w.Open()) {
    state.SkipWithError("no help window");
    w.Close();
    return;
  }
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    InitScreen(cols, rows);
    StartOutput({true, false});
    DrawPage(w.Help, w.Layout);
    out.clear();
    RenderFrame(out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  w.Close();
}
BENCHMARK(BM_HostFirstFrameOnABlankScreen)->Args({80, 25})->Args({255, 255});

}  // namespace

namespace {

// Loading tmux's capture of a full 255x255 pane, every cell in a colour of its own (argument 1,
// as a picture drawn in 24-bit colour gives) or in one of eight (argument 0): the cost should
// stay about the same, since each colour is looked up, not searched for.
void BM_HostLoadCapture(benchmark::State& state) {
  const bool manyColours = state.range(0) != 0;
  std::string capture;
  for (int r = 0; r < 255; ++r) {
    for (int c = 0; c < 255; ++c) {
      const int k = manyColours ? r * 255 + c : (r * 255 + c) % 8;
      capture += "\x1b[38;2;" + std::to_string(k & 0xFF) + ";" + std::to_string(k >> 8) + ";1mx";
    }
    capture += '\n';
  }
  for (auto _ : state) {
    InitScreen(255, 255);
    StartOutput({true, false});
    LoadCapture(capture);
    benchmark::DoNotOptimize(ScreenCells());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
}
BENCHMARK(BM_HostLoadCapture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 500x300 pane of text in eight colours with the cursor at column 400, row 250: the screen is
// the view of 255x255 cells around it, and the rest is kept to be drawn back. Loading it and the
// first frame, which draws the whole pane (bytes counted).
void BM_HostLoadWidePane(benchmark::State& state) {
  std::string capture;
  for (int r = 0; r < 300; ++r) {
    for (int c = 0; c < 500; c += 10) capture += "\x1b[3" + std::to_string((r + c / 10) % 8) + "mtext word";
    capture += '\n';
  }
  size_t bytes = 0;
  std::string out;
  for (auto _ : state) {
    InitScreen(255, 255);
    StartOutput({true, false});
    SetTerminalSize(500, 300);
    SetView(ViewStart(400, 500, 255), ViewStart(250, 300, 255));
    LoadCapture(capture);
    out.clear();
    RenderFrame(out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  state.counters["capture_bytes"] = static_cast<double>(capture.size());
}
BENCHMARK(BM_HostLoadWidePane)->Unit(benchmark::kMillisecond);

}  // namespace
