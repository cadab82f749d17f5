// Runs of document text filled into lines of a window's width, the references they hold kept on
// the lines their characters land on. Shared by the HTML pages and the Info manuals.
#include <algorithm>

#include "tools/velc/docs.h"

namespace vel::velc {

void FillLines(const TextLine& run, const std::string& first, const std::string& lead, unsigned cols,
               std::vector<TextLine>& out) {
  const std::string& text = run.Text;
  const size_t n = text.size();
  size_t at = 0;
  bool opening = true;
  while (true) {
    while (at < n && text[at] == ' ') ++at;
    if (at >= n) break;
    const std::string& l = opening ? first : lead;
    const size_t room = cols > l.size() + 8 ? cols - l.size() : 8;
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
    while (!line.Text.empty() && line.Text.back() == ' ') line.Text.pop_back(), line.Attr.pop_back();
    out.push_back(std::move(line));
    opening = false;
    at = end;
  }
}

}  // namespace vel::velc
