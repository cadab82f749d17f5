// Diagnostics of velc: collected while compiling, decompiling or checking, printed by the
// command line in the usual FILE:LINE:COL form.
#include "platform/platform.h"
#include "tools/velc/velc.h"

namespace vel::velc {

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

std::string HexByte(uint8_t b) {
  static const char* const hex = "0123456789ABCDEF";
  return std::string("\\x") + hex[b >> 4] + hex[b & 15];
}

std::string CodePoint(uint32_t cp) {
  static const char* const hex = "0123456789ABCDEF";
  std::string s = "U+";
  for (int shift = cp > 0xFFFFF ? 20 : cp > 0xFFFF ? 16 : 12; shift >= 0; shift -= 4)
    s += hex[(cp >> shift) & 15];
  return s;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    char32_t cp = 0;
    const int n = DecodeUtf8(std::string_view(text).substr(i), cp);
    if (n <= 0) {
      out += HexByte(b);
      ++i;
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += CodePoint(cp);
      i += static_cast<size_t>(n);
    } else {
      out.append(text, i, static_cast<size_t>(n));
      i += static_cast<size_t>(n);
    }
  }
  return out;
}
std::string FormatDiag(const Diag& d) {
  std::string s = d.File;
  if (d.Line != 0) s += ":" + std::to_string(d.Line) + ":" + std::to_string(d.Col);
  s += d.Error ? ": error: " : ": warning: ";
  if (d.Topic != 0) s += "topic " + std::to_string(d.Topic) + ": ";
  return Printable(s + d.Text);
}

std::string HiddenCount(const Diags& diags) {
  size_t errors = 0;
  for (const Diag& d : diags.List) errors += d.Error ? 1 : 0;
  const size_t moreErrors = diags.Errors() - errors;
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
