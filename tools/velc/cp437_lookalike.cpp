// UTF-8 text in code page 437 for the documents that velc imports (man pages, Info manuals,
// HTML books): characters the code page has as its bytes, those it lacks as look-alikes
// ("--" for an em dash, the base letter of an accented one) or '?'. The strict mapping a help
// source's characters go through is cp437.cpp's.
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "tools/velc/man.h"

namespace vel::velc {
namespace {

// Look-alikes for what the formatter writes that code page 437 lacks.
struct LookAlike {
  uint32_t Cp;
  const char* Text;
};
constexpr LookAlike LookAlikes[] = {
    {0x00A0, " "},   {0x2010, "-"},    {0x2011, "-"},   {0x2012, "-"}, {0x2013, "-"}, {0x2014, "--"},
    {0x2015, "--"},  {0x2212, "-"},    {0x2018, "'"},   {0x2019, "'"}, {0x201A, ","}, {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},   {0x2026, "..."}, {0x00B4, "'"}, {0x00D7, "x"}, {0x00A9, "(C)"},
    {0x00AE, "(R)"}, {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x27E8, "<"}, {0x27E9, ">"}, {0x2039, "<"},
    {0x203A, ">"},   {0x00A7, "S"},    {0x2032, "'"},   {0x2033, "\""}, {0x2217, "*"}, {0x2044, "/"},
    {0x00F0, "d"},   {0x00D0, "D"},    {0x00F8, "o"},   {0x00D8, "O"}, {0x0142, "l"}, {0x0141, "L"},
    {0x0111, "d"},   {0x0110, "D"},    {0x0131, "i"},   {0x0127, "h"}, {0x0126, "H"}, {0x00FE, "th"},
    {0x00DE, "Th"},  {0x0153, "oe"},   {0x0152, "OE"},  {0x014B, "n"}, {0x014A, "N"}, {0x25E6, "o"},
    {0x2023, ">"},   {0x21D2, "=>"},   {0x2016, "||"},  {0x00B8, ","}, {0x00A8, "\""}, {0x00AF, "-"},
    {0x00B9, "1"},   {0x00B3, "3"},    {0x00BE, "3/4"}, {0x00A6, "|"}, {0x00AD, "-"},  {0x2260, "!="},
    {0x223C, "~"},   {0x02DC, "~"},    {0x02C6, "^"},   {0x2009, " "},
};

// The letters that the accented Latin letters code page 437 lacks are written on (U+00C0 to
// U+024F, U+1E00 to U+1EFF; a blank where there is none, or code page 437 has the letter).
struct AccentRow {
  uint32_t First;
  const char* Bases;
};
constexpr AccentRow Accented[] = {
    {0x00C0,
     "AAAA    E EEIIII  OOOO   UUU Y     a                 o       y  "
     "AaAaAaCcCcCcCcDd  EeEeEeEeEeGgGgGgGgHh  IiIiIiIiI   JjKk LlLlLl "
     "   NnNnNn   OoOoOo  RrRrRrSsSsSsSsTtTt  UuUuUuUuUuUuWwYyYZzZzZz "
     "                                Oo             Uu               "
     "             AaIiOoUuUuUuUuUu AaAa    GgKkOoOo  j   Gg  NnAa    "
     "AaAaEeEeIiIiOoOoRrRrUuUuSsTt  Hh      AaEeOoOoOoOoYy            "
     "                "},
    {0x1E00,
     "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"
     "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"
     "WwWwWwWwWwXxXxYyZzZzZzhtwy      AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
     "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy      "},
};

}  // namespace

std::vector<uint32_t> Utf8Characters(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const int n = DecodeUtf8(std::string_view(s).substr(i), cp);
    out.push_back(n > 0 ? static_cast<uint32_t>(cp) : 0xFFFD);
    i += n > 0 ? static_cast<size_t>(n) : 1;
  }
  return out;
}

std::string Cp437Of(uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return std::string(1, static_cast<char>(cp));
  for (const LookAlike& l : LookAlikes)
    if (l.Cp == cp) return l.Text;
  const int b = Cp437FromUnicode(cp);
  if (b < 0)
    for (const AccentRow& r : Accented)
      if (cp >= r.First && cp - r.First < std::char_traits<char>::length(r.Bases) && r.Bases[cp - r.First] != ' ')
        return std::string(1, r.Bases[cp - r.First]);
  if (b < 0 || b <= XrefDelim || b == PageBreak || b == LineEnd) return "?";
  return std::string(1, static_cast<char>(b));
}

std::string Cp437Text(const std::string& utf8) {
  std::string out;
  for (uint32_t cp : Utf8Characters(utf8)) out += Cp437Of(cp);
  return out;
}

}  // namespace vel::velc
