// Any bytes as a help file. One that velc's checker passes decompiles into a source that compiles
// to a file with the same topics: names, texts as the viewer reads them, the topic list, WinWidth
// and NameSize. When the decompiler does not warn, the bytes are the same too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/velc/velc.h"

using namespace vel;

namespace {

[[noreturn]] void Fail(const char* what, const velc::Diags* diags = nullptr) {
  std::fprintf(stderr, "roundtrip_fuzz: %s\n", what);
  if (diags)
    for (const velc::Diag& d : diags->List) std::fprintf(stderr, "  %s\n", velc::FormatDiag(d).c_str());
  std::abort();
}

// The text up to and with its end byte, as the layout reads it: the two bytes of a
// cross-reference's target are never codes. Empty when there is no end byte.
std::string ShownText(const std::string& decoded) {
  for (size_t p = 0; p < decoded.size(); ++p) {
    const auto b = static_cast<uint8_t>(decoded[p]);
    if (b == EndByte) return decoded.substr(0, p + 1);
    if (b == XrefStart) p += XrefNumberSize;
  }
  return {};
}

void Compare(const velc::FileModel& a, const velc::FileModel& b) {
  const HelpFileHeader& ha = a.Header;
  const HelpFileHeader& hb = b.Header;
  if (!b.Readable) Fail("the file compiled from the source cannot be read");
  if (ha.TopicCount != hb.TopicCount) Fail("TopicCount differs");
  if (ha.WinWidth != hb.WinWidth) Fail("WinWidth differs");
  if (ha.NameSize != hb.NameSize) Fail("NameSize differs");
  if (ha.IndexCount != hb.IndexCount) Fail("IndexCount differs");
  for (size_t i = 0; i < ha.IndexCount; ++i)
    if (a.Order[i] != b.Order[i]) Fail("the topic list's order differs");
  for (size_t n = 0; n < a.Topics.size(); ++n) {
    const velc::FileTopic& ta = a.Topics[n];
    const velc::FileTopic& tb = b.Topics[n];
    if (ta.Name != tb.Name) Fail("a name differs");
    if (ta.HasText != tb.HasText) Fail("a topic gains or loses its text");
    if (ta.HasText && ShownText(ta.Decoded) != ShownText(tb.Decoded)) Fail("a topic's text differs");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const velc::Bytes file(data, data + size);
  velc::Diags check;
  if (!velc::CheckHelpFile("fuzz.hlp", file, check)) return 0;

  std::string source;
  velc::Diags back;
  if (!velc::DecompileHelpFile("fuzz.hlp", file, source, back) || back.Errors() != 0)
    Fail("a file that passes the checker does not decompile", &back);
  velc::Bytes again;
  velc::Diags compiled;
  if (!velc::CompileSources({{"back.vhs", source}}, again, compiled))
    Fail("the decompiled source does not compile", &compiled);
  if (back.Warnings() == 0 && again != file) Fail("the bytes differ without a warning");
  velc::Diags quiet;
  Compare(velc::ReadHelpImage("fuzz.hlp", file, quiet), velc::ReadHelpImage("back.hlp", again, quiet));
  velc::Diags recheck;
  if (!velc::CheckHelpFile("back.hlp", again, recheck))
    Fail("the recompiled file fails the checker", &recheck);
  return 0;
}
