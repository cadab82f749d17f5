// Any bytes as a help source through velc's compiler. Its messages never carry a control
// character, however hostile the source. Whatever it accepts must be a help file that
// velc's checker passes, that the viewer opens, whose every topic loads with exactly the text the
// compiler meant and whose every name is found, and that decompiles to a source compiling back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "helpfile/helpfile.h"
#include "platform/platform.h"
#include "tests/seams/seams.h"
#include "tools/velc/velc.h"

using namespace vel;

namespace {

[[noreturn]] void Fail(const char* what, const velc::Diags* diags = nullptr) {
  std::fprintf(stderr, "velc_fuzz: %s\n", what);
  if (diags)
    for (const velc::Diag& d : diags->List) std::fprintf(stderr, "  %s\n", velc::FormatDiag(d).c_str());
  std::abort();
}

void CheckInViewer(const velc::Bytes& file, const writer::HelpSource& meant) {
  ClearMemoryFiles();
  AddMemoryFile("VEL.HLP", file.data(), file.size());
  ResetHeapStats();
  HelpFile* help = nullptr;
  if (OpenHelp(PStr("VEL.HLP"), OpenLeft, OpenTop, OpenBottom, OpenColumns, HelpColors, help) != 0)
    Fail("the viewer does not open the file");
  const HelpFileHeader& h = help->Header;
  const size_t count = meant.Topics.size();
  if (h.TopicCount != count || h.WinWidth != meant.WinWidth || h.NameSize != meant.NameSize ||
      h.IndexCount != meant.IndexCount.value_or(0))
    Fail("the header is not what the compiler meant");
  for (size_t n = 1; n <= count; ++n) {
    const writer::Topic& named = meant.Topics[n - 1];
    // A topic sharing another's text shows that text.
    const writer::Topic& t = named.SameAs != 0 ? meant.Topics[named.SameAs - 1] : named;
    const auto topic = static_cast<uint16_t>(n);
    if (TopicName(help, topic).View() != named.Name) Fail("a topic's name differs");
    const bool loaded = LoadTopic(help, topic);
    if (loaded != t.HasText)
      Fail(t.HasText ? "a topic with text does not load" : "a topic without text loads");
    if (loaded && (t.Text.size() + 1 > h.MaxTopicSize ||
                   std::memcmp(help->TextBuf, t.Text.c_str(), t.Text.size() + 1) != 0))
      Fail("a topic unpacks to another text than the compiler meant");
  }
  // A search finds the first topic of a name; with names repeating ignoring case that may be an
  // earlier one. An empty name is never found.
  for (size_t n = 1; n <= count; ++n) {
    const PStr name(meant.Topics[n - 1].Name);
    if (name.Empty()) continue;
    const uint16_t found = FindTopic(help, name, NameEquals);
    if (found == 0 || found > n || !CompareNoCase(TopicName(help, found), name)) Fail("a name is not found");
  }
  CloseHelp(help);
  const HeapStats heap = GetHeapStats();
  if (heap.Blocks != 0 || heap.WrongSizeFrees != 0 || OpenFileCount() != 0) Fail("a block or file is left");
}

// Whatever the source holds, a message shows no control character and no byte that is not
// UTF-8, and no more than the limit of errors and of warnings is kept.
void CheckMessages(const velc::Diags& diags) {
  size_t errors = 0;
  for (const velc::Diag& d : diags.List) {
    errors += d.Error ? 1 : 0;
    const std::string line = velc::FormatDiag(d);
    if (Printable(line) != line) Fail("a message carries a control character or a raw byte", &diags);
    for (const char c : line)
      if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) Fail("a message carries a control character", &diags);
  }
  if (errors > velc::Diags::MaxShown || diags.List.size() - errors > velc::Diags::MaxShown)
    Fail("more messages are kept than the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    InitScreen(80, 25);
    UseMemoryFiles(true);
    started = true;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  velc::Bytes file;
  velc::Diags diags;
  writer::HelpSource meant;
  const bool ok = velc::CompileSources({{"fuzz.vhs", text}}, file, diags, &meant);
  if (ok != (diags.Errors() == 0)) Fail("the result disagrees with the errors reported", &diags);
  CheckMessages(diags);
  if (!ok) return 0;
  if (writer::BuildHelpFile(meant) != file) Fail("the file is not the writer's file of what was meant");

  velc::Diags check;
  if (!velc::CheckHelpFile("fuzz.hlp", file, check)) Fail("velc's checker rejects what velc wrote", &check);
  CheckInViewer(file, meant);

  std::string source;
  velc::Diags back;
  if (!velc::DecompileHelpFile("fuzz.hlp", file, source, back) || back.Warnings() != 0 || back.Errors() != 0)
    Fail("a compiled file does not decompile cleanly", &back);
  velc::Bytes again;
  velc::Diags againDiags;
  if (!velc::CompileSources({{"back.vhs", source}}, again, againDiags) || again != file)
    Fail("the decompiled source does not compile back to the same bytes", &againDiags);
  return 0;
}
