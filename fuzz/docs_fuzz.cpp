// Any bytes as an HTML page or an Info manual (the first byte chooses, and sets the window's
// width). What velc --devhelp and --info make of them keeps to the window: no line wider than
// it, a highlight for every character, and references inside their lines, apart and not empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/velc/docs.h"

#ifdef VEL_DOCS_IMPORT

using namespace vel;

namespace {

void Check(const std::vector<velc::TextLine>& lines, unsigned cols) {
  for (const velc::TextLine& l : lines) {
    if (l.Text.size() > cols || l.Attr.size() != l.Text.size()) {
      std::fprintf(stderr, "docs_fuzz: a line of %zu characters (%zu highlights) in %u columns\n", l.Text.size(),
                   l.Attr.size(), cols);
      std::abort();
    }
    size_t end = 0;
    for (const velc::TextRef& r : l.Refs) {
      if (r.Len == 0 || r.Col < end || r.Col + r.Len > l.Text.size() || r.Target.empty()) {
        std::fprintf(stderr, "docs_fuzz: a reference at %zu+%zu on a line of %zu\n", r.Col, r.Len, l.Text.size());
        std::abort();
      }
      end = r.Col + r.Len;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned cols = 16u + data[0] % 120u;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 0x80) {
    for (const velc::TextDoc& d : velc::InfoDocs("fuzz", "fuzz.info", input, cols)) Check(d.Lines, cols);
  } else {
    velc::HtmlText out;
    const velc::LinkTarget target = [](const std::string& page, const std::string& fragment) {
      return (page.size() + fragment.size()) % 2 ? page + "#" + fragment : "";
    };
    if (velc::RenderHtml(input, "/d/page.html", cols, target, out)) Check(out.Lines, cols);
  }
  return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }  // velc without libxml2
#endif
