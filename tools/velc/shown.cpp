// What vel would show of a help file in the help window the shell opens, for velc's warnings:
// a window wider than an 80-column screen shows, a topic list that cuts names, and what the
// viewer's walk of a text would drop, cut or colour otherwise. The window and the walk are the
// help file layer's; reading the file is reader.cpp's.
#include <algorithm>
#include <iterator>

#include "tools/velc/velc.h"

namespace vel::velc {

ShownWindow ShellWindow() {
  ShownWindow w;
  w.PageRows = PageRows(static_cast<uint8_t>(OpenBottom - OpenTop + 1));
  std::copy(std::begin(HelpColors), std::end(HelpColors), w.Colors);
  return w;
}

std::string WideWindowIssue(const std::string& what, unsigned winWidth) {
  if (winWidth <= PcWinWidth) return "";
  return what + " is more than an " + std::to_string(PcScreenCols) +
         "-column screen shows: vel opens the help window at column " + std::to_string(OpenLeft) +
         ", where " + std::to_string(PcWinWidth) + " columns fit, and this one ends on column " +
         std::to_string(OpenLeft + winWidth - 1);
}

namespace {

// The longest name among the topics the list shows (its first IndexCount places), 0 when the
// file's tables cannot be read.
size_t LongestListedName(const Bytes& file) {
  if (file.size() < HeaderSize) return 0;
  const HelpFileHeader h = HeaderFrom(file.data());
  if (h.NameSize < MinNameSize || file.size() < IndexOrderPos(h) + uint64_t{h.TopicCount} * OrderEntrySize)
    return 0;
  size_t longest = 0;
  const uint16_t listed = std::min(h.IndexCount, h.TopicCount);
  for (uint16_t i = 1; i <= listed; ++i) {
    const uint16_t n = Load16(file.data() + OrderEntryPos(h, i));
    if (n == 0 || n > h.TopicCount) continue;
    longest = std::max<size_t>(longest, std::min<size_t>(file[NamePos(h, n)], h.NameSize - 1u));
  }
  return longest;
}

}  // namespace

std::string ListCutIssue(const std::string& setting, const Bytes& file) {
  const size_t longest = LongestListedName(file);
  if (longest == 0) return "";
  const HelpFileHeader h = HeaderFrom(file.data());
  const uint8_t columns = ListColumns(h.WinWidth, h.NameSize, OpenColumns);
  const uint8_t whole = LongestWholeName(h.WinWidth, h.NameSize, OpenColumns);
  if (columns == 0 || whole >= longest) return "";
  // The nearest width that shows them whole, the wider one when two are as near.
  auto fits = [&](int w) {
    return w >= MinWinWidth && w <= MaxWinWidth &&
           LongestWholeName(static_cast<uint8_t>(w), h.NameSize, OpenColumns) >= longest;
  };
  int better = 0;
  for (int d = 1; d <= MaxWinWidth && better == 0; ++d) {
    if (fits(h.WinWidth + d))
      better = h.WinWidth + d;
    else if (fits(h.WinWidth - d))
      better = h.WinWidth - d;
  }
  std::string text = "the topic list inside the help window (F1) shows names of at most " +
                     std::to_string(whole) + " characters in its " + std::to_string(columns) +
                     (columns == 1 ? " column" : " columns") + ", and a listed name has " +
                     std::to_string(longest) + ": it is cut";
  if (better != 0) text += "; " + setting + " " + std::to_string(better) + " shows every name whole";
  return text;
}

std::vector<TextIssue> LayoutIssues(const std::string& text, uint8_t winWidth, const ShownWindow& window,
                                    TextShape* shape) {
  const std::string maxPages = std::to_string(MaxPages);
  std::vector<TextIssue> issues;
  const uint32_t rightCol = winWidth >= 3 ? RightCol(winWidth) : 0;
  // The viewer closes the top colour level whenever a switch or delimiter has its colour,
  // whichever code opened it; with the shell's colours all four are the same.
  const uint8_t* colors = window.Colors;
  TextWalk walk;
  StartWalk(walk, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
            colors[1]);
  for (int k = 1; k <= 3; ++k) walk.CodeColors[k] = colors[4 + k];
  walk.XrefColor = colors[4];
  walk.RowsPerPage = window.PageRows;
  // What opened each level of the walk's colour stack (1, 2, 3, or 5 for a cross-reference),
  // and where.
  struct Level {
    uint8_t Kind = 0;
    size_t At = 0;
  } levels[MaxColorDepth + 1];
  bool deepSaid = false, mixSaid = false, wide = false, cut = false;
  size_t wideAt = 0, wideLines = 0;  // the first wide line's message, and how many there are
  bool xrefSaid = false;             // the current cross-reference has had its highlight warning
  int xref = 0;                      // 1: after a cross-reference start, 2: inside its shown text
  uint32_t spots = 0;
  // A switch or delimiter as the walk took it.
  auto toggle = [&](const WalkStep& step) {
    const uint8_t kind = step.Byte;
    if (step.Change > 0) {
      levels[walk.Running.Depth] = {kind, step.At};
      return;
    }
    if (step.Change == 0) {
      if (!deepSaid)
        issues.push_back({step.At, "more than " + std::to_string(MaxColorDepth) +
                                       " colour levels are open; this switch is ignored"});
      deepSaid = true;
      return;
    }
    const uint8_t opened = levels[walk.Running.Depth + 1].Kind;
    if (opened == kind || (xref != 0 && xrefSaid)) return;
    if (xref == 2 && kind != XrefDelim) {
      xrefSaid = true;
      issues.push_back({step.At,
                        "a highlight switch inside a cross-reference's text ends its colour in the "
                        "viewer's colours"});
    } else if (kind == XrefDelim) {
      xrefSaid = true;
      issues.push_back({step.At,
                        "a cross-reference inside a highlight ends the highlight and is shown in the "
                        "text colour in the viewer's colours"});
    } else if (opened != XrefDelim && !mixSaid) {
      mixSaid = true;
      issues.push_back({step.At, "this switch ends the highlight {" + std::to_string(opened) +
                                     "} opened: the viewer shows the three highlights in one colour"});
    }
  };
  while (!walk.Done && walk.Pos < text.size()) {
    const WalkStep step = TakeStep(walk);
    switch (step.Byte) {
      case FirstSwitch:
      case FirstSwitch + 1:
      case LastSwitch:
        toggle(step);
        break;
      case XrefDelim:
        if (xref == 1) xrefSaid = false;
        toggle(step);
        if (xref == 1) {
          xref = 2;
        } else if (xref == 2) {
          xref = 0;
        }
        break;
      case XrefStart:
        if (shape) shape->Xrefs.push_back({walk.PageCount + 1u, step.Row + 1, step.Col, step.Target});
        if (++spots == MaxSpots + 1u)
          issues.push_back(
              {step.At, "more than " + std::to_string(MaxSpots) +
                            " cross-references; this one and the later ones cannot be selected"});
        xref = 1;
        break;
      case LineEnd:
      case PageBreak:
        wide = false;
        break;
      case EndByte:
        if (step.At + 1 < text.size())
          issues.push_back({step.At, "a zero byte ends the text here; what follows is never shown"});
        break;
      default:
        if (step.Col > rightCol && !wide) {
          if (wideLines++ == 0) {
            wideAt = issues.size();
            issues.push_back({step.At, "the line is wider than the " +
                                           std::to_string(TextCols(winWidth)) +
                                           " text columns of the window; the rest of it is cut off"});
          }
          wide = true;
        }
        break;
    }
    if (step.PageEnded && shape) shape->PageStarts.push_back(step.EndedFirst);
    if (step.Dropped) {
      issues.push_back(
          {step.EndedFirst, "the text has more than " + maxPages + " pages; from here on it is not shown"});
      cut = true;
    }
  }
  // One message for all the wide lines of a text.
  if (wideLines > 1)
    issues[wideAt].Text += " (and " + std::to_string(wideLines - 1) + " more line" +
                           (wideLines > 2 ? "s" : "") + " of this topic)";
  // A highlight left on colours the rest of the topic, up to its end.
  for (uint8_t d = 1; d <= walk.Running.Depth && !cut; ++d) {
    if (levels[d].Kind == XrefDelim) continue;
    issues.push_back(
        {levels[d].At, "the highlight {" + std::to_string(levels[d].Kind) +
                           "} switched on here is never switched off; the rest of the topic shows in it"});
    break;
  }
  if (shape) shape->Pages = walk.PageCount;
  return issues;
}

}  // namespace vel::velc
