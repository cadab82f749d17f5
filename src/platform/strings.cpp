// Length-prefixed strings, the one upper-casing of the system, byte search and the path helpers
// in both conventions. Nothing here touches the screen, the heap or the file system.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace vel {

namespace {

// Upper case of 0x81..0xA7, indexed from 0x81; codes without a capital map to themselves.
constexpr uint8_t AccentUpper[0xA7 - 0x81 + 1] = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45,  // 81 to 88
    0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90,  // 89 to 90
    0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59,  // 91 to 98
    0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0x41,  // 99 to A0
    0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // A1 to A7
};

PathStyle Convention = PathStyle::Host;

bool IsSeparator(uint8_t ch, PathStyle style) {
  return style == PathStyle::Dos ? ch == '\\' || ch == ':' : ch == '/';
}

}  // namespace

PStr::PStr(std::string_view text) {
  size_t n = std::min<size_t>(text.size(), MaxStrLen);
  std::memcpy(Data + 1, text.data(), n);
  Data[0] = static_cast<uint8_t>(n);
}

PStr PStr::FromBytes(const uint8_t* bytes, size_t count) {
  return PStr(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

PStr PStr::FromStored(const uint8_t* stored, size_t room) {
  if (room == 0) return PStr();
  size_t len = std::min<size_t>(stored[0], room - 1);
  return FromBytes(stored + 1, len);
}

PStr& PStr::Append(std::string_view text) {
  size_t n = std::min<size_t>(text.size(), MaxStrLen - Data[0]);
  std::memcpy(Data + 1 + Data[0], text.data(), n);
  Data[0] = static_cast<uint8_t>(Data[0] + n);
  return *this;
}

PStr& PStr::Append(const PStr& text) {
  PStr copy = text;  // the text may be this string itself
  return Append(copy.View());
}

PStr& PStr::Append(uint8_t ch) {
  if (Data[0] < MaxStrLen) Data[++Data[0]] = ch;
  return *this;
}

uint8_t UpperCaseChar(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  if (ch >= 0x81 && ch <= 0xA7) return AccentUpper[ch - 0x81];
  return ch;
}

PStr UpperCaseString(const PStr& s) {
  PStr out = s;
  for (size_t i = 1; i <= out.Len(); ++i) out[i] = UpperCaseChar(out[i]);
  return out;
}

size_t ReadDecimal(std::string_view s, uint64_t most, uint64_t& value) {
  size_t n = 0;
  value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(s[n] - '0'), most);
    ++n;
  }
  return n;
}

std::string UpperCaseText(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) c = static_cast<char>(UpperCaseChar(static_cast<uint8_t>(c)));
  return upper;
}

PStr RepeatChar(uint8_t ch, uint8_t count) {
  PStr out;
  std::memset(out.Data + 1, ch, count);
  out.SetLen(count);
  return out;
}

PStr PadRight(const PStr& s, uint8_t width) {
  PStr out = s;
  while (out.Len() < width) out.Append(uint8_t{' '});
  return out;
}

bool CompareNoCase(const PStr& a, const PStr& b) {
  if (a.Len() != b.Len()) return false;
  for (size_t i = 1; i <= a.Len(); ++i) {
    if (UpperCaseChar(a[i]) != UpperCaseChar(b[i])) return false;
  }
  return true;
}

int32_t FindBytes(const uint8_t* hay, size_t hayLen, const uint8_t* needle, size_t needleLen) {
  if (needleLen == 0 || needleLen > hayLen) return -1;
  size_t last = std::min<size_t>(hayLen - needleLen, 0x7FFFFFFF);
  for (size_t i = 0; i <= last; ++i) {
    if (hay[i] == needle[0] && std::memcmp(hay + i, needle, needleLen) == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

PathStyle PathConvention() { return Convention; }
void SetPathConvention(PathStyle style) { Convention = style; }

// Dos: the last backslash or colon decides (a drive root keeps its backslash, a bare drive its
// colon). Host: the last '/', kept only when it is the root.
std::string DirectoryOf(std::string_view path, PathStyle style) {
  size_t at = 0;  // position of the last separator, counted from 1; 0 for none
  for (size_t i = path.size(); i >= 1; --i) {
    if (IsSeparator(static_cast<uint8_t>(path[i - 1]), style)) {
      at = i;
      break;
    }
  }
  if (at <= 1) return std::string(path.substr(0, at));
  bool keep = style == PathStyle::Dos && (path[at - 1] == ':' || path[at - 2] == ':');
  return std::string(path.substr(0, keep ? at : at - 1));
}

std::string_view InstalledDataDir(PathStyle style) { return style == PathStyle::Host ? "../share/vel" : ""; }

std::string WithBackslash(std::string_view dir, PathStyle style) {
  std::string out(dir);
  if (!dir.empty() && !IsSeparator(static_cast<uint8_t>(dir.back()), style)) {
    out += style == PathStyle::Dos ? '\\' : '/';
  }
  return out;
}

void SplitPathList(std::string_view value, PathStyle style, void (*piece)(std::string_view, void*),
                   void* context) {
  const char sep = style == PathStyle::Dos ? ';' : ':';
  size_t start = 0;
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] != sep) continue;
    const size_t n = i - start;
    if (n > 0 && (style == PathStyle::Host || n <= MaxStrLen)) piece(value.substr(start, n), context);
    start = i + 1;
  }
}

}  // namespace vel
