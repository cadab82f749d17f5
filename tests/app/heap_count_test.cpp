// Once the first frame is up, keys cost no heap: every allocation of the program is counted
// (the global operator new is replaced in this file, which only counts) together with the
// AllocBlock requests, and a key source notes both before it hands out each key. A key may take
// blocks only where the program opens a window or reads the topic list tables; nothing at all
// may be allocated past AllocBlock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "keys/keys.h"
#include "platform/host/host.h"
#include "tests/support/support.h"
#include "window/window.h"

namespace {

std::atomic<uint64_t> NewCalls{0};

void* CountedNew(std::size_t size) {
  NewCalls.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void* CountedAlignedNew(std::size_t size, std::align_val_t align) {
  NewCalls.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = CountedNew(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = CountedAlignedNew(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
// The replacements hand out malloc's blocks, so free is the matching release; GCC cannot see
// that through the replaced operators.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace vel {
namespace {

using namespace vel::test;

// What a key may take: nothing, the blocks of one window with its stack entry, or those and
// the two topic list tables (names and index order).
enum Allowed : uint8_t { Nothing, Window, TablesAndWindow, Tables };

struct Step {
  uint16_t Key;
  Allowed May;
  const char* What;
};

// The counts as the key source found them when each key was asked for.
struct Counts {
  uint64_t News = 0;
  uint32_t Requests = 0;
  uint64_t Screen = 0;  // a hash of the cells, to see that the key did something
};
constexpr size_t MaxSteps = 64;
Counts Seen[MaxSteps];
const Step* Script = nullptr;
size_t ScriptLength = 0;
size_t Asked = 0;

uint64_t ScreenHash() {
  uint64_t h = 14695981039346656037u;
  const uint8_t* cells = ScreenCells();
  for (size_t i = 0; i < size_t{2} * ScreenCols() * ScreenRows(); ++i) h = (h ^ cells[i]) * 1099511628211u;
  return h;
}

uint16_t CountingKey() {
  if (Asked < MaxSteps)
    Seen[Asked] = {NewCalls.load(std::memory_order_relaxed), GetHeapStats().Requests, ScreenHash()};
  const size_t i = Asked++;
  return i < ScriptLength ? Script[i].Key : uint16_t{KeyEsc};
}

// A topic of five pages in the help window below row 5, with cross-references on every page,
// and 100 more topics, so that both topic lists scroll.
writer::Bytes CountFile() {
  writer::HelpSource src;
  src.WinWidth = 40;
  std::string text;
  for (int line = 0; line < 80; ++line) {
    text += "line " + std::to_string(line);
    if (line % 3 == 0)
      text.append(" ").append(writer::Xref(2, "first")).append(" and ").append(writer::Xref(3, "second"));
    text += '\r';
  }
  src.Topics.push_back({"Printf", text, true});
  for (int i = 0; i < 100; ++i) src.Topics.push_back({"topic" + std::to_string(100 + i), "text\r", true});
  return writer::BuildHelpFile(src);
}

// The AllocBlock requests of opening one titled window with a shadow, as the help window and
// the topic index have.
uint32_t WindowRequests() {
  const bool shadows = ShadowsOn;
  ShadowsOn = true;
  const uint32_t before = GetHeapStats().Requests;
  FramedWindow* w = nullptr;
  EXPECT_TRUE(BuildWindow(w, 10, 6, 49, 22, true, 0x1E, 0x7E, 0x0E, PStr(" Title ")));
  EXPECT_TRUE(OpenWindow(w));
  const uint32_t requests = GetHeapStats().Requests - before;
  CloseTopWindow();
  FreeWindow(w);
  ShadowsOn = shadows;
  return requests;
}

class HeapCount : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatform();
    ResetKeyTables();
    AddHelpFile("VEL.HLP", CountFile());
    window_ = WindowRequests();
  }
  void TearDown() override {
    EXPECT_EQ(GetHeapStats().Blocks, 0u);
    EXPECT_EQ(TopWindow, nullptr);
  }

  // Runs the program from a cursor on `word` at row 5 with `steps` as keys (and Esc after
  // them), then checks what each key took up to the next key read.
  void RunAndCheck(const char* word, const std::vector<Step>& steps) {
    ASSERT_LT(steps.size(), MaxSteps);
    PutText(PStr(word), 5, 1, 0x07);
    MoveCursor(1, 5);
    Script = steps.data();
    ScriptLength = steps.size();
    Asked = 0;
    SetKeySource(CountingKey);
    EXPECT_EQ(RunShell(), 0);
    SetKeySource(nullptr);
    // Every scripted key but the last is followed by another read, which measured it.
    ASSERT_GT(Asked, steps.size() - 1);
    for (size_t i = 0; i < steps.size() && i + 1 < Asked; ++i) {
      const Counts& a = Seen[i];
      const Counts& b = Seen[i + 1];
      const uint32_t requests = b.Requests - a.Requests;
      uint32_t allowed = 0;
      if (steps[i].May == Window || steps[i].May == TablesAndWindow) allowed += window_;
      if (steps[i].May == Tables || steps[i].May == TablesAndWindow) allowed += 2;
      EXPECT_EQ(requests, allowed) << "key " << i << ": " << steps[i].What;
      // Each AllocBlock request takes one allocation; anything more is hidden allocation.
      EXPECT_EQ(b.News - a.News, uint64_t{requests}) << "key " << i << ": " << steps[i].What;
      // Each key of the scripts changes what is shown, so a key that did nothing is noticed.
      EXPECT_NE(a.Screen, b.Screen) << "key " << i << ": " << steps[i].What;
    }
  }

  uint32_t window_ = 0;
};

TEST_F(HeapCount, KeysInTheHelpWindowAndItsTopicListTakeNothing) {
  ASSERT_GT(window_, 0u);
  RunAndCheck("printf", {
                            {KeyPgDn, Nothing, "PgDn"},
                            {KeyPgDn, Nothing, "PgDn"},
                            {KeyPgUp, Nothing, "PgUp"},
                            {KeyRight, Nothing, "Right"},
                            {KeyRight, Nothing, "Right"},
                            {KeyLeft, Nothing, "Left"},
                            {KeyDown, Nothing, "Down"},
                            {KeyUp, Nothing, "Up"},
                            {KeyEnd, Nothing, "End"},
                            {KeyHome, Nothing, "Home"},
                            {KeyF1, Tables, "F1, the first time: the tables"},
                            {KeyDown, Nothing, "Down in the list"},
                            {KeyRight, Nothing, "Right in the list"},
                            {KeyPgDn, Nothing, "PgDn in the list"},
                            {KeyLeft, Nothing, "Left in the list"},
                            {KeyUp, Nothing, "Up in the list"},
                            {KeyPgUp, Nothing, "PgUp in the list"},
                            {KeyAltF1, Nothing, "back from the list to the topic"},
                            {KeyPgDn, Nothing, "PgDn after the list"},
                            {KeyF1, Nothing, "F1 again: the tables are held"},
                            {KeyPgDn, Nothing, "PgDn in the list again"},
                            {KeyEsc, Nothing, "Esc"},
                        });
}

TEST_F(HeapCount, KeysInTheTopicIndexTakeOnlyTheWindowsItOpens) {
  RunAndCheck("nothing", {
                             {KeyDown, Nothing, "Down in the index"},
                             {KeyDown, Nothing, "Down in the index"},
                             {KeyUp, Nothing, "Up in the index"},
                             {KeyPgDn, Nothing, "PgDn in the index"},
                             {KeyPgUp, Nothing, "PgUp in the index"},
                             {KeyUp, Nothing, "Up in the index, to Printf"},
                             {KeyEnter, Window, "Enter: the help window"},
                             {KeyPgDn, Nothing, "PgDn in the help window"},
                             {KeyRight, Nothing, "Right in the help window"},
                             {KeyEsc, TablesAndWindow, "Esc: the index again"},
                             {KeyPgDn, Nothing, "PgDn in the index again"},
                             {KeyEsc, Nothing, "Esc"},
                         });
}

// The terminal's side of a key: once the first frames have been sent, drawing what a key
// changed and sending it takes no memory either.
TEST(HostFrames, FramesAfterTheFirstTakeNothing) {
  ResetPlatform();
  StartOutput(OutputStyle{});
  SetTerminalSize(80, 25);
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  // The first, full frame, then one with colours and a window's worth of text.
  ASSERT_TRUE(Flush(fd));
  for (uint8_t row = 2; row <= 22; ++row) PutText(std::string(64, '\xCD'), row, 10, 0x7E);
  ASSERT_TRUE(Flush(fd));
  const struct {
    const char* text;
    uint8_t color;
  } changes[] = {
      {"page two of the topic", 0x1E}, {"a selected reference", 0x4E}, {"\x18\x19 for more", 0x7E}};
  for (const auto& c : changes) {
    PutText(c.text, 5, 12, c.color);
    MoveCursor(12, 5);
    const uint64_t before = NewCalls.load(std::memory_order_relaxed);
    ASSERT_TRUE(Flush(fd));
    EXPECT_EQ(NewCalls.load(std::memory_order_relaxed) - before, 0u) << c.text;
  }
  close(fd);
}

}  // namespace
}  // namespace vel
