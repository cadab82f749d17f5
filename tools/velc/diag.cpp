// Diagnostics of velc: collected while compiling, decompiling or checking, printed by the
// command line in the usual FILE:LINE:COL form.
#include "tools/velc/velc.h"

namespace vel::velc {

void Diags::Add(bool error, const std::string& file, uint32_t line, uint32_t col, const std::string& text) {
  List.push_back(Diag{error, file, line, col, 0, text});
}

void Diags::AddTopic(bool error, const std::string& file, uint32_t topic, const std::string& text) {
  List.push_back(Diag{error, file, 0, 0, topic, text});
}

size_t Diags::Errors() const {
  size_t n = 0;
  for (const auto& d : List) n += d.Error ? 1 : 0;
  return n;
}

size_t Diags::Warnings() const { return List.size() - Errors(); }

std::string FormatDiag(const Diag& d) {
  std::string s = d.File;
  if (d.Line != 0) s += ":" + std::to_string(d.Line) + ":" + std::to_string(d.Col);
  s += d.Error ? ": error: " : ": warning: ";
  if (d.Topic != 0) s += "topic " + std::to_string(d.Topic) + ": ";
  return s + d.Text;
}

}  // namespace vel::velc
