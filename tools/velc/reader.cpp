// The bounds-checked reader of help files: the nibble decoder with the in-place rule of the
// viewer's loader, and a help file taken apart into its header, names, index entries, order and
// decoded texts. Judging the limits is left to check.cpp.
#include <cstring>

#include "app/app.h"
#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Le32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Decodes like the viewer's UnpackText. With `room` not 0, stops at the first write past the
// buffer or onto an unfetched stored byte. `need`, when given, gets the smallest room that the
// whole text needs.
Unpack Decode(const uint8_t table[16], const uint8_t* stored, size_t len, uint32_t room, std::string& out,
              uint64_t* need) {
  out.clear();
  if (need) *need = len;
  if (room != 0 && room < len) return Unpack::Overrun;
  const uint64_t base = room - (room != 0 ? len : 0);  // buffer offset of the first stored byte
  size_t k = 0;                                        // index of the stored byte being taken
  bool pending = false;                                // its high nibble is still to come
  uint8_t cur = 0;
  auto take = [&]() -> int {
    if (pending) {
      pending = false;
      ++k;
      return cur >> 4;
    }
    if (k >= len) return -1;
    cur = stored[k];
    pending = true;
    return cur & 15;
  };
  while (k < len) {
    int code = take();
    uint8_t byte = 0;
    if (code == 15) {
      int lo = take();
      int hi = take();
      if (lo < 0 || hi < 0) return Unpack::EscapeCut;
      byte = static_cast<uint8_t>(hi * 16 + lo);
    } else {
      byte = table[code];
    }
    const uint64_t d = out.size();
    const size_t unfetched = pending ? k + 1 : k;  // the first stored byte not yet fetched
    if (need) {
      uint64_t n = d + 1;
      if (unfetched < len) n = std::max<uint64_t>(n, d + len - unfetched + 1);
      *need = std::max(*need, n);
    }
    if (room != 0) {
      if (d >= room) return Unpack::Overrun;
      if (unfetched < len && d >= base + unfetched) return Unpack::Overtake;
    }
    out += static_cast<char>(byte);
  }
  return Unpack::Ok;
}

}  // namespace

Unpack DecodeInPlace(const uint8_t charTable[16], const uint8_t* stored, size_t len, uint32_t room,
                     std::string& out) {
  return Decode(charTable, stored, len, room, out, nullptr);
}

uint32_t SmallestRoom(const uint8_t charTable[16], const uint8_t* stored, size_t len) {
  std::string out;
  uint64_t need = 0;
  if (Decode(charTable, stored, len, 0, out, &need) != Unpack::Ok) return 0;
  return need > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(need);
}

FileModel ReadHelpImage(const std::string& file, const Bytes& bytes, Diags& diags) {
  FileModel m;
  if (bytes.size() < HeaderSize) {
    diags.Add(true, file, 0, 0,
              "the file has " + std::to_string(bytes.size()) + " bytes, fewer than the 28 of the header");
    return m;
  }
  if (std::memcmp(bytes.data(), "TPH2", 4) != 0) {
    diags.Add(true, file, 0, 0, "not a help file: it does not start with \"TPH2\"");
    return m;
  }
  HelpFileHeader& h = m.Header;
  std::memcpy(h.Magic, bytes.data(), 4);
  h.TopicCount = Le16(bytes, 4);
  h.MaxTopicSize = Le16(bytes, 6);
  h.IndexCount = Le16(bytes, 8);
  h.NameSize = bytes[10];
  h.WinWidth = bytes[11];
  std::memcpy(h.CharTable, bytes.data() + 12, 16);

  const uint64_t count = h.TopicCount;
  const uint64_t names = HeaderSize;
  const uint64_t index = names + count * h.NameSize;
  const uint64_t order = index + count * 6;
  const uint64_t tablesEnd = order + count * 2;
  if (bytes.size() < tablesEnd) {
    diags.Add(true, file, 0, 0,
              "the tables of " + std::to_string(count) + " topics end at byte " + std::to_string(tablesEnd) +
                  ", past the end of the file (" + std::to_string(bytes.size()) + " bytes)");
    return m;
  }
  m.NameFillers.assign(bytes.begin() + static_cast<long>(names), bytes.begin() + static_cast<long>(index));
  m.Topics.resize(count);
  for (uint32_t n = 1; n <= count; ++n) {
    FileTopic& t = m.Topics[n - 1];
    if (h.NameSize > 0) {
      const size_t at = names + (n - 1) * h.NameSize;
      t.NameLen = bytes[at];
      const size_t len = std::min<size_t>(t.NameLen, h.NameSize - 1u);
      t.Name.assign(reinterpret_cast<const char*>(bytes.data() + at + 1), len);
    }
    const size_t at = index + (n - 1) * 6;
    t.TextPos = Le32(bytes, at);
    t.TextLen = Le16(bytes, at + 4);
    t.HasText = t.TextPos != NoText;
    if (!t.HasText) continue;
    if (uint64_t{t.TextPos} + t.TextLen > bytes.size()) {
      diags.AddTopic(true, file, n,
                     "its text (" + std::to_string(t.TextLen) + " bytes at " + std::to_string(t.TextPos) +
                         ") lies outside the file (" + std::to_string(bytes.size()) + " bytes)");
      continue;
    }
    t.Stored.assign(bytes.begin() + t.TextPos, bytes.begin() + t.TextPos + t.TextLen);
    if (Decode(h.CharTable, t.Stored.data(), t.Stored.size(), 0, t.Decoded, nullptr) == Unpack::EscapeCut) {
      diags.AddTopic(true, file, n, "its text ends in the middle of an escape");
      continue;
    }
    t.Readable = true;
  }
  m.Order.resize(count);
  for (size_t i = 0; i < count; ++i) m.Order[i] = Le16(bytes, order + i * 2);
  m.Readable = true;
  return m;
}

std::vector<TextIssue> LayoutIssues(const std::string& text, uint8_t winWidth) {
  constexpr uint32_t RowsPerPage = 19;  // the shell's window: 21 rows, framed
  constexpr uint32_t PageSlots = 20;
  constexpr uint32_t MaxSpots = 50;
  constexpr size_t MaxDepth = 6;
  std::vector<TextIssue> issues;
  const uint32_t leftCol = 2;
  const uint32_t rightCol = winWidth >= 3 ? winWidth - 3u : 0;
  size_t p = 0, s = 0;
  uint32_t row = 0, col = leftCol, pages = 0, spots = 0;
  // The viewer closes the top colour level whenever a switch or delimiter has its colour,
  // whichever code opened it; with the shell's colours all four are the same.
  const uint8_t codeColor[6] = {0, HelpColors[5], HelpColors[6], HelpColors[7], 0, HelpColors[4]};
  struct Level {
    uint8_t Color;
    uint8_t Kind;  // what opened it: 1, 2, 3, or 5 for a cross-reference
  };
  std::vector<Level> levels;
  bool deepSaid = false, mixSaid = false, wide = false, done = false;
  bool xrefSaid = false;  // the current cross-reference has had its highlight warning
  int xref = 0;           // 1: after a cross-reference start, 2: inside its shown text
  auto endPage = [&](size_t at) {
    if (pages + 1 < PageSlots) {
      ++pages;
      s = at + 1;
      row = 0;
      return;
    }
    issues.push_back({s, "the text has more than 19 pages; from here on it is not shown"});
    done = true;
  };
  auto toggle = [&](uint8_t kind) {
    if (!levels.empty() && levels.back().Color == codeColor[kind]) {
      const uint8_t opened = levels.back().Kind;
      levels.pop_back();
      if (opened == kind || (xref != 0 && xrefSaid)) return;
      if (xref == 2 && kind != XrefDelim) {
        xrefSaid = true;
        issues.push_back({p,
                          "a highlight switch inside a cross-reference's text ends its colour in the "
                          "viewer's colours"});
      } else if (kind == XrefDelim) {
        xrefSaid = true;
        issues.push_back({p,
                          "a cross-reference inside a highlight ends the highlight and is shown in the "
                          "text colour in the viewer's colours"});
      } else if (opened != XrefDelim && !mixSaid) {
        mixSaid = true;
        issues.push_back({p, "this switch ends the highlight {" + std::to_string(opened) +
                                 "} opened: the viewer shows the three highlights in one colour"});
      }
    } else if (levels.size() < MaxDepth) {
      levels.push_back({codeColor[kind], kind});
    } else if (!deepSaid) {
      issues.push_back({p, "more than 6 colour levels are open; this switch is ignored"});
      deepSaid = true;
    }
  };
  for (; p < text.size() && !done; ++p) {
    const auto b = static_cast<uint8_t>(text[p]);
    switch (b) {
      case 1:
      case 2:
      case 3:
        toggle(b);
        break;
      case XrefDelim:
        if (xref == 1) xrefSaid = false;
        toggle(b);
        if (xref == 1) {
          xref = 2;
        } else if (xref == 2) {
          xref = 0;
        }
        break;
      case XrefStart:
        if (++spots == MaxSpots + 1)
          issues.push_back(
              {p, "more than 50 cross-references; this one and the later ones cannot be selected"});
        xref = 1;
        p += 2;
        break;
      case LineEnd:
        ++row;
        col = leftCol;
        wide = false;
        if (row >= RowsPerPage) endPage(p);
        break;
      case PageBreak:
        if (p == s) {
          s = p + 1;
        } else {
          col = leftCol;
          wide = false;
          endPage(p);
        }
        break;
      case EndByte:
        if (p + 1 < text.size())
          issues.push_back({p, "a zero byte ends the text here; what follows is never shown"});
        if (p != s) endPage(p);
        done = true;
        break;
      default:
        if (col > rightCol && !wide) {
          issues.push_back({p, "the line is wider than the " +
                                   std::to_string(winWidth >= 4 ? winWidth - 4 : 0) +
                                   " text columns of the window; the rest of it is cut off"});
          wide = true;
        }
        ++col;
        break;
    }
  }
  return issues;
}

}  // namespace vel::velc
