// Diagnostics of velc: collected while compiling, decompiling or checking, printed by the
// command line in the usual FILE:LINE:COL form.
#include "platform/platform.h"
#include "tools/velc/velc.h"

namespace vel::velc {

// Errors and warnings have separate quotas of MaxShown, so a flood of warnings cannot crowd out an
// error. A diagnostic past its quota is still counted but not stored.
void Diags::Keep(Diag d) {
  size_t& count = d.Error ? errors_ : warnings_;
  if (count++ < MaxShown) List.push_back(std::move(d));
}

void Diags::Add(bool error, const std::string& file, uint32_t line, uint32_t col, const std::string& text) {
  Keep(Diag{error, file, line, col, 0, text});
}

void Diags::AddTopic(bool error, const std::string& file, uint32_t topic, const std::string& text) {
  Keep(Diag{error, file, 0, 0, topic, text});
}

std::string FormatDiag(const Diag& d) {
  std::string s = d.File;
  if (d.Line != 0) s.append(":").append(std::to_string(d.Line)).append(":").append(std::to_string(d.Col));
  s += d.Error ? ": error: " : ": warning: ";
  if (d.Topic != 0) s += "topic " + std::to_string(d.Topic) + ": ";
  return Printable(s + d.Text);
}

// Subtracts what List holds from the full counts. An entry put in List without going through Keep
// would make these unsigned differences wrap.
std::string HiddenCount(const Diags& diags) {
  size_t errors = 0;
  for (const Diag& d : diags.List) errors += d.Error ? 1 : 0;
  const size_t moreErrors = diags.Errors() - errors;
  // With 7 entries listed, 3 of them errors, 4 warnings are shown; a total of 6 leaves 2 more.
  const size_t moreWarnings = diags.Warnings() - (diags.List.size() - errors);
  auto count = [](size_t n, const char* what) {
    return std::to_string(n) + " more " + what + (n == 1 ? "" : "s");
  };
  if (moreErrors == 0 && moreWarnings == 0) return "";
  std::string s = "velc: ";
  if (moreErrors != 0) s += count(moreErrors, "error");
  if (moreErrors != 0 && moreWarnings != 0) s += " and ";
  if (moreWarnings != 0) s += count(moreWarnings, "warning");
  return s + " not shown";
}

}  // namespace vel::velc
