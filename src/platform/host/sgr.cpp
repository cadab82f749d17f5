// SGR both ways: the colours and attributes of a captured screen's sequences read into a cell's
// style, that style turned into the PC attribute nearest to it and written back as the shortest
// parameters that set it from the default; and the sequence that draws a PC attribute.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/host_parts.h"

namespace vel {

uint8_t NearestPcColor(uint8_t r, uint8_t g, uint8_t b) {
  static constexpr uint8_t Palette[16][3] = {
      {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
  };
  uint8_t best = 0;
  long bestDist = -1;
  for (uint8_t i = 0; i < 16; ++i) {
    const long dr = r - Palette[i][0], dg = g - Palette[i][1], db = b - Palette[i][2];
    const long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

namespace {

// The ANSI index's PC colour: the colour bits reversed, bright kept.
uint8_t PcOfAnsi(uint8_t n) { return static_cast<uint8_t>(SwapRedBlue[n & 7] | (n & 8)); }

uint8_t PcOf(const TermColour& c, uint8_t fallback) {
  if (c.Type == TermColour::Default) return fallback;
  if (c.Type == TermColour::Rgb) return NearestPcColor(c.R, c.G, c.B);
  if (c.Index < 16) return PcOfAnsi(c.Index);
  if (c.Index >= 232) {
    const auto v = static_cast<uint8_t>(8 + 10 * (c.Index - 232));
    return NearestPcColor(v, v, v);
  }
  static constexpr uint8_t Level[6] = {0, 95, 135, 175, 215, 255};
  const int i = c.Index - 16;
  return NearestPcColor(Level[i / 36], Level[(i / 6) % 6], Level[i % 6]);
}

// Appends ';' and the parameter: a capture's every cell may bring a colour, so no formatting
// machinery.
void AppendParam(std::string& out, int n) {
  char digits[12];
  out += ';';
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

void AppendColour(std::string& out, const TermColour& c, int base) {
  if (c.Type == TermColour::Indexed && c.Index < 8) {
    AppendParam(out, base + c.Index);
  } else if (c.Type == TermColour::Indexed && c.Index < 16) {
    AppendParam(out, base + 60 + c.Index - 8);
  } else if (c.Type == TermColour::Indexed) {
    AppendParam(out, base + 8);
    AppendParam(out, 5);
    AppendParam(out, c.Index);
  } else if (c.Type == TermColour::Rgb) {
    AppendParam(out, base + 8);
    AppendParam(out, 2);
    for (const uint8_t v : {c.R, c.G, c.B}) AppendParam(out, v);
  }
}

}  // namespace

uint8_t AttrOf(const CellStyle& s) {
  const bool plain = s.Fg.Type == TermColour::Default && s.Bg.Type == TermColour::Default && !s.Reverse &&
                     !s.Bold && !s.Hidden;
  if (plain) return 0x07;
  uint8_t fg = PcOf(s.Fg, 7), bg = PcOf(s.Bg, 0);
  if (s.Bold && fg < 8 && (s.Fg.Type == TermColour::Default || s.Fg.Index < 8))
    fg = static_cast<uint8_t>(fg | 8);
  if (s.Reverse) std::swap(fg, bg);
  if (s.Hidden) fg = bg;
  return static_cast<uint8_t>(bg << 4 | fg);
}

std::string StyleSgr(const CellStyle& s) {
  std::string out;
  if (s.Bold) out += ";1";
  if (s.Dim) out += ";2";
  if (s.Italic) out += ";3";
  if (s.Underline == 1) out += ";4";
  if (s.Underline > 1) out += ";4:" + std::to_string(s.Underline);
  if (s.Blink) out += ";5";
  if (s.Reverse) out += ";7";
  if (s.Hidden) out += ";8";
  if (s.Strike) out += ";9";
  if (s.Overline) out += ";53";
  AppendColour(out, s.Fg, 30);
  AppendColour(out, s.Bg, 40);
  if (s.UnderlineColour.Type == TermColour::Indexed) {
    out += ";58;5;" + std::to_string(s.UnderlineColour.Index);  // no short form
  } else {
    AppendColour(out, s.UnderlineColour, 50);
  }
  return out.empty() ? out : out.substr(1);
}

void ApplySgr(CellStyle& s, std::string_view params) {
  std::vector<int> p;
  std::vector<bool> sub;  // the parameter was joined to the one before by ':'
  int value = -1;
  bool joined = false;
  for (size_t i = 0; i <= params.size(); ++i) {
    const char c = i < params.size() ? params[i] : ';';
    if (c >= '0' && c <= '9') {
      value =
          std::min((value < 0 ? 0 : value * 10) + (c - '0'), 99999);  // saturates: no colour is that large
      continue;
    }
    p.push_back(value < 0 ? 0 : value);
    sub.push_back(joined);
    joined = c == ':';
    value = -1;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    const auto extended = [&](TermColour& c) {
      // 38;5;n and 38;2;r;g;b, also with colons (38:2::r:g:b carries a colour space id).
      size_t j = i + 1;
      if (j >= p.size()) return;
      if (p[j] == 5 && j + 1 < p.size()) {
        c = {TermColour::Indexed, static_cast<uint8_t>(p[j + 1] & 0xFF)};
        i = j + 1;
      } else if (p[j] == 2) {
        const bool colons = sub[j];
        size_t k = j + 1;
        if (colons && k + 3 < p.size() && sub[k + 3]) ++k;  // skip the colour space
        if (k + 2 < p.size()) {
          c = {TermColour::Rgb, 0, static_cast<uint8_t>(p[k] & 0xFF), static_cast<uint8_t>(p[k + 1] & 0xFF),
               static_cast<uint8_t>(p[k + 2] & 0xFF)};
          i = k + 2;
        }
      }
    };
    if (i > 0 && sub[i]) continue;  // a sub-parameter not handled below
    // The sub-parameter of this one (4:3), or -1.
    const int subValue = i + 1 < p.size() && sub[i + 1] ? p[i + 1] : -1;
    switch (v) {
      case 0:
        s = CellStyle{};
        break;
      case 1:
        s.Bold = true;
        break;
      case 2:
        s.Dim = true;
        break;
      case 3:
        s.Italic = true;
        break;
      case 4:
        s.Underline = subValue < 0 ? 1 : static_cast<uint8_t>(std::min(subValue, 5));
        break;
      case 5:
        // tmux 3.3 writes overline as 5:3 in its captures.
        if (subValue == 3)
          s.Overline = true;
        else
          s.Blink = true;
        break;
      case 6:
        s.Blink = true;
        break;
      case 53:
        s.Overline = true;
        break;
      case 55:
        s.Overline = false;
        break;
      case 58:
        extended(s.UnderlineColour);
        break;
      case 59:
        s.UnderlineColour = {};
        break;
      case 7:
        s.Reverse = true;
        break;
      case 8:
        s.Hidden = true;
        break;
      case 9:
        s.Strike = true;
        break;
      case 21:
        s.Underline = 2;
        break;
      case 24:
        s.Underline = 0;
        break;
      case 22:
        s.Bold = s.Dim = false;
        break;
      case 23:
        s.Italic = false;
        break;
      case 25:
        s.Blink = false;
        break;
      case 27:
        s.Reverse = false;
        break;
      case 28:
        s.Hidden = false;
        break;
      case 29:
        s.Strike = false;
        break;
      case 38:
        extended(s.Fg);
        break;
      case 39:
        s.Fg = {};
        break;
      case 48:
        extended(s.Bg);
        break;
      case 49:
        s.Bg = {};
        break;
      default:
        if (v >= 30 && v <= 37)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 30)};
        else if (v >= 40 && v <= 47)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 40)};
        else if (v >= 90 && v <= 97)
          s.Fg = {TermColour::Indexed, static_cast<uint8_t>(v - 90 + 8)};
        else if (v >= 100 && v <= 107)
          s.Bg = {TermColour::Indexed, static_cast<uint8_t>(v - 100 + 8)};
        break;
    }
  }
}

std::string AttrSgr(uint8_t attr, bool mono) {
  if (attr == 0x07) return "0";
  std::string sgr = "0";
  if (mono) {
    const int fg = attr & 7, bg = (attr >> 4) & 7;
    // Bright shows as bold: a bright foreground, and the top bit, which the colour screen
    // shows as a bright background (reverse video with it is the bright reverse).
    if (attr & 0x88) sgr += ";1";
    if (bg == 7 && fg == 0)
      sgr += ";7";
    else if (fg == 0 && bg == 0)
      sgr += ";8";
    else if (fg == 1)
      sgr += ";4";
    return sgr;
  }
  const int fg = attr & 0x0F, bg = attr >> 4;
  char part[32];
  std::snprintf(part, sizeof part, ";%d;%d", (fg >= 8 ? 90 : 30) + SwapRedBlue[fg & 7],
                (bg >= 8 ? 100 : 40) + SwapRedBlue[bg & 7]);
  sgr += part;
  return sgr;
}

// A frame uses a few attributes, so the table's untouched entries take no memory.
std::string_view CachedAttrSgr(uint8_t attr, bool mono) {
  struct Made {
    uint8_t Len;    // 0: not made yet (an SGR is never empty)
    char Text[11];  // the longest is "0;97;107"
  };
  static Made table[2][256];
  Made& made = table[mono][attr];
  if (made.Len == 0) {
    const std::string sgr = AttrSgr(attr, mono);
    made.Len = static_cast<uint8_t>(std::min(sgr.size(), sizeof made.Text));
    std::copy_n(sgr.data(), made.Len, made.Text);
  }
  return {made.Text, made.Len};
}

}  // namespace vel
