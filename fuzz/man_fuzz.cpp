// Any bytes as the output of the man page formatter, for up to eight pages (split at zero
// bytes; the first byte sets the window's width). Whatever velc --man makes of them is a help
// file that velc's checker passes without an error and that decompiles into a source compiling
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/velc/man.h"

using namespace vel;

namespace {

[[noreturn]] void Fail(const char* what, const velc::Diags* diags = nullptr) {
  std::fprintf(stderr, "man_fuzz: %s\n", what);
  if (diags)
    for (const velc::Diag& d : diags->List) std::fprintf(stderr, "  %s\n", velc::FormatDiag(d).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto width = static_cast<uint8_t>(20 + data[0] % 236);
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<velc::ManPage> pages;
  size_t from = 0;
  for (int i = 0; i < 8 && from <= all.size(); ++i) {
    size_t end = all.find('\0', from);
    if (end == std::string::npos) end = all.size();
    velc::ManPage page;
    if (velc::ParseRendered(all.substr(from, end - from), width - 4u, page.Lines, page.Names)) {
      for (const velc::ManLine& l : page.Lines)
        if (l.Text.size() > width - 4u || l.Text.size() != l.Attr.size())
          Fail("a line is wider than the window");
      page.Path = "p" + std::to_string(i);
      page.Section = i % 2 ? "3" : "2";
      page.Files = {page.Names.empty() ? "page" + std::to_string(i) : page.Names.back()};
      pages.push_back(std::move(page));
    }
    from = end + 1;
  }
  writer::HelpSource source;
  velc::Report report;
  std::string notFit;
  if (!velc::BuildManHelp(pages, width, source, report, notFit)) {
    // Names that a name table cannot hold are said so (a library holds them); nothing else fails.
    if (!pages.empty() && notFit.find("do not fit one help file") == std::string::npos)
      Fail("pages with names gave no help file");
    return 0;
  }
  std::string why;
  const velc::Bytes file = writer::BuildHelpFile(source, &why);
  if (file.empty()) Fail(why.c_str());
  velc::Diags check;
  if (!velc::CheckHelpFile("man.hlp", file, check) || check.Errors() > 0)
    Fail("the checker finds errors", &check);
  std::string text;
  velc::Diags d;
  if (!velc::DecompileHelpFile("man.hlp", file, text, d) || !d.List.empty()) Fail("decompiling warns", &d);
  velc::Bytes again;
  velc::Diags c;
  if (!velc::CompileSources({{"man.vhs", text}}, again, c)) Fail("the source does not compile", &c);
  if (again != file) Fail("the source compiles to other bytes");
  return 0;
}
