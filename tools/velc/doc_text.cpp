// Runs of document text filled into lines of a window's width, the references they hold kept on
// the lines their characters land on. Shared by the HTML pages and the Info manuals.
#include <algorithm>

#include "tools/velc/docs.h"

namespace vel::velc {

void TrimLine(TextLine& line) {
  while (!line.Text.empty() && line.Text.back() == ' ') line.Text.pop_back(), line.Attr.pop_back();
  for (TextRef& r : line.Refs) r.Len = std::min(r.Len, line.Text.size() - std::min(r.Col, line.Text.size()));
  std::erase_if(line.Refs, [](const TextRef& r) { return r.Len == 0; });
}

void FillLines(const TextLine& run, const std::string& first, const std::string& lead, unsigned cols,
               std::vector<TextLine>& out) {
  const std::string& text = run.Text;
  const size_t n = text.size();
  size_t at = 0;
  bool opening = true;
  while (true) {
    while (at < n && text[at] == ' ') ++at;
    if (at >= n) break;
    // A lead takes at most half the window, so that text keeps room beside it.
    const std::string& whole = opening ? first : lead;
    const std::string l = whole.substr(0, std::min<size_t>(whole.size(), cols / 2));
    const size_t room = std::max<size_t>(cols - l.size(), 1);
    size_t end = n;
    if (n - at > room) {
      const size_t blank = text.rfind(' ', at + room);
      end = blank != std::string::npos && blank > at ? blank : at + room;
    }
    TextLine line{l + text.substr(at, end - at), std::string(l.size(), '\0') + run.Attr.substr(at, end - at), {}};
    for (const TextRef& r : run.Refs) {
      const size_t a = std::max(r.Col, at), b = std::min(r.Col + r.Len, end);
      if (a < b) line.Refs.push_back({l.size() + a - at, b - a, r.Target});
    }
    TrimLine(line);
    out.push_back(std::move(line));
    opening = false;
    at = end;
  }
}

}  // namespace vel::velc
