// velc's compiler, markup: the names, topic numbers, cross-references and highlight switches
// of body text, turned into the text's control bytes. A cross-reference to a name not read yet
// is kept for compile_resolve.cpp.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/compiler.h"

namespace vel::velc::compiling {

bool Compiler::Name(const Chars& c, size_t from, size_t end, std::string& out) {
  out.clear();
  bool ok = true;
  for (size_t i = from; i < end;) {
    uint8_t b = 0;
    if (c.Cp[i] == '\\') {
      size_t n = Escape(c, i, end, b);
      if (n == 0) {
        BadEscape(c, i, end);
        ok = false;
        ++i;
        continue;
      }
      out += static_cast<char>(b);
      i += n;
      continue;
    }
    if (Byte(c, i, false, b))
      out += static_cast<char>(b);
    else
      ok = false;
    ++i;
  }
  return ok;
}

// "#N": a topic number written directly.
bool Compiler::TopicNumber(const Chars& c, size_t from, size_t end, uint32_t& n) {
  if (end - from < 2 || c.Cp[from] != '#') return false;
  uint64_t v = 0;
  for (size_t i = from + 1; i < end; ++i) {
    if (c.Cp[i] < '0' || c.Cp[i] > '9') return false;
    v = std::min<uint64_t>(v * 10 + (c.Cp[i] - '0'), 0x100000);
  }
  n = static_cast<uint32_t>(v);
  return true;
}

size_t Compiler::Xref(const Chars& c, size_t at, size_t end, TopicSrc& t) {
  size_t close = end, bar = end;
  for (size_t j = at + 2; j < end;) {
    if (c.Cp[j] == '\\') {
      uint8_t b = 0;
      j += std::max<size_t>(Escape(c, j, end, b), 2);
      continue;
    }
    if (c.Cp[j] == ']' && j + 1 < end && c.Cp[j + 1] == ']') {
      close = j;
      break;
    }
    if (c.Cp[j] == '|' && bar == end) bar = j;
    ++j;
  }
  const Pos p = c.At(at);
  if (close == end) {
    Error(p, "a cross-reference without its closing ]]");
    return end;
  }
  const size_t targetEnd = std::min(bar, close);
  uint32_t n = 0;
  std::string target;
  if (TopicNumber(c, at + 2, targetEnd, n)) {
    if (n > MaxTopicNumber) {
      Error(p, "a topic number above " + std::to_string(MaxTopicNumber));
      return close + 2;
    }
    if (n == 0)
      Warn(p, "cross-reference to topic number 0, which does not exist");
    else if (n > topics_.size())
      lateNumbers_.push_back({p, n});  // a later topic may have it
  } else {
    if (!Name(c, at + 2, targetEnd, target)) return close + 2;
    // The first topic of exactly this name, when it is an earlier one, is the target for good;
    // any other name waits until every topic is known.
    if (auto it = exact_.find(target); it != exact_.end()) {
      n = it->second;
    } else {
      auto [id, fresh] = lateIds_.emplace(target, static_cast<uint32_t>(lateNames_.size()));
      if (fresh) lateNames_.push_back(target);
      const size_t low = t.Size + 1;
      late_.push_back({static_cast<uint32_t>(topics_.size() - 1),
                       static_cast<uint32_t>(std::min<size_t>(low, TextCap)), id->second, p});
    }
  }
  Put(t, XrefStart, p);
  Put(t, static_cast<uint8_t>(n & 0xFF), p);
  Put(t, static_cast<uint8_t>(n >> 8), p);
  Put(t, XrefDelim, p);
  if (bar == end) {  // shown as written: the name, or "#N"
    std::string shown = target;
    for (size_t i = at + 2; target.empty() && i < close; ++i) shown += static_cast<char>(c.Cp[i]);
    for (char ch : shown) {
      const auto b = static_cast<uint8_t>(ch);
      if (b <= 5 || b == PageBreak || b == LineEnd) {
        Error(p, "the target's name holds a control byte; write [[Target|text]]");
        break;
      }
      Put(t, b, p);
    }
  } else {
    Inline(c, bar + 1, close, true, t, nullptr);
  }
  Put(t, XrefDelim, c.At(close));
  return close + 2;
}

bool Compiler::Inline(const Chars& c, size_t from, size_t end, bool inXref, TopicSrc& t, bool* noLineEnd) {
  bool ok = true;
  for (size_t i = from; i < end;) {
    const uint32_t cp = c.Cp[i];
    uint8_t b = 0;
    if (cp == '\\') {
      if (i + 1 == end && noLineEnd) {
        *noLineEnd = true;
        return ok;
      }
      size_t n = Escape(c, i, end, b);
      if (n == 0) {
        BadEscape(c, i, end);
        ok = false;
        ++i;
        continue;
      }
      if (b == XrefStart && t.Size < TextCap)
        t.RawStarts.push_back({static_cast<uint32_t>(t.Text.size()), c.At(i)});
      Put(t, b, c.At(i));
      i += n;
    } else if (cp == '[' && i + 1 < end && c.Cp[i + 1] == '[') {
      if (inXref) {
        Error(c.At(i), "a cross-reference inside a cross-reference");
        return false;
      }
      i = Xref(c, i, end, t);
    } else if (cp == '{' && i + 2 < end && c.Cp[i + 1] >= '1' && c.Cp[i + 1] <= '3' && c.Cp[i + 2] == '}') {
      Put(t, static_cast<uint8_t>(c.Cp[i + 1] - '0'), c.At(i));
      i += 3;
    } else {
      if (Byte(c, i, true, b))
        Put(t, b, c.At(i));
      else
        ok = false;
      ++i;
    }
  }
  return ok;
}

}  // namespace vel::velc::compiling
