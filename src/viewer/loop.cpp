// The help command loop: one framed window that shows a topic page by page, the moves of the
// cross-reference selection, following and going back through the history ring of the help
// file. The topic list command lives in topiclist.cpp; windows and keys are other layers'.
#include <cstdlib>

#include "viewer/loop_internal.h"
#include "viewer/viewer.h"

namespace vel {

bool HideHelpCursor = true;
KeyReader HelpKeyReader = WaitKeyCode;

namespace {

uint8_t NextSlot(uint8_t i) { return i + 1 >= HistorySlots ? 0 : static_cast<uint8_t>(i + 1); }
uint8_t PrevSlot(uint8_t i) { return i == 0 ? HistorySlots - 1 : static_cast<uint8_t>(i - 1); }

bool OnPage(const PageLayout& layout, uint8_t spot) {
  return spot >= 1 && spot <= layout.SpotCount && PageLaidOut(layout, layout.CurPage) &&
         layout.Spots[spot].Page == layout.CurPage;
}

// The page to show differs from the page drawn. A pending selection is taken only when it
// stands on this page, so a stale or made-up number never indexes the table.
void DrawCurrentPage(HelpLoopState& s) {
  PageLayout& layout = s.Layout;
  layout.SelSpot = OnPage(layout, s.PendingSpot) ? s.PendingSpot : FirstSpotOnPage(layout);
  s.PendingSpot = 0;
  DrawPage(s.Help, layout);
  // A page that was not laid out stays an empty window, without the PgUp/PgDn field.
  if (s.MarksShown && PageLaidOut(layout, layout.CurPage)) DrawPageMarks(s.Help, layout);
  layout.DrawnPage = layout.CurPage;
}

void Leave(HelpLoopState& s) {
  PushHistory(s.Help, s.Topic, s.Layout.CurPage, s.Layout.SelSpot);
  s.Result = true;
  s.Done = true;
}

bool OpenHelpWindow(HelpLoopState& s);

// A history entry of topic 0 is the way back to a file left for another one: its Page and Spot
// hold that file's number from HelpLinks, low byte first. Only a link puts one in the ring.
uint16_t FileNumberOf(const HistoryEntry& e) { return static_cast<uint16_t>(e.Page | e.Spot << 8); }

// Puts the way to file `to` into the history of file `in`.
void PushWayTo(HelpFile* in, const HelpFile* to) {
  const uint16_t n = HelpLinks->NumberOf(to);
  PushHistory(in, 0, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8));
}

// The window for the file now at hand: the same one when the files agree on its shape.
bool ReshapeWindow(HelpLoopState& s, const HelpFile* from) {
  const HelpFile* to = s.Help;
  if (to->Header.WinWidth == from->Header.WinWidth && to->Framed == from->Framed && to->WinLeft == from->WinLeft &&
      to->WinTop == from->WinTop && to->WinRows == from->WinRows)
    return true;
  CloseTopWindow();
  FreeWindow(s.Window);
  return OpenHelpWindow(s);
}

// Makes `to` the file at hand; the topic list tables of the file left are given back.
bool EnterFile(HelpLoopState& s, HelpFile* to) {
  if (to == s.Help) return true;
  ReleaseTopicList(s);
  const HelpFile* from = s.Help;
  s.Help = to;
  return ReshapeWindow(s, from);
}

void Follow(HelpLoopState& s) {
  if (s.Layout.SelSpot == 0) return;
  PushHistory(s.Help, s.Topic, s.Layout.CurPage, s.Layout.SelSpot);
  if (!ShowTarget(s, s.Layout.Spots[s.Layout.SelSpot].Target)) s.Done = true;
}

// Going back over a way back to another file: that file is at hand again, and its own last entry
// is the one to show. False when there is none (the way back is spent) or it cannot be opened.
bool BackAcrossFiles(HelpLoopState& s, HistoryEntry& entry) {
  for (uint8_t hops = 0; entry.Topic == 0 && HelpLinks && hops < HistorySlots; ++hops) {
    HelpFile* to = HelpLinks->FileNumbered(FileNumberOf(entry));
    if (!HelpOk(to) || to->HistHead == to->HistTail) return false;
    if (!EnterFile(s, to)) {
      s.Done = true;
      return false;
    }
    entry = PopHistory(s.Help);
  }
  return true;
}

void GoBack(HelpLoopState& s) {
  if (s.Help->HistHead == s.Help->HistTail) return;
  HistoryEntry entry = PopHistory(s.Help);
  if (!BackAcrossFiles(s, entry)) return;
  s.Topic = entry.Topic;
  s.PendingSpot = entry.Spot;
  if (!ShowTopicInWindow(s.Help, s.Layout, s.Topic)) {
    s.Done = true;
    return;
  }
  s.Layout.CurPage = entry.Page;
  s.MarksShown = WantMarks(s);
}

void Carry(HelpLoopState& s, uint8_t command) {
  PageLayout& layout = s.Layout;
  switch (command) {
    case Command::XrefUp:
      MoveSpotUpDown(s.Help, layout, -1);
      break;
    case Command::XrefDown:
      MoveSpotUpDown(s.Help, layout, +1);
      break;
    case Command::PrevPage:
      if (layout.CurPage > 1) --layout.CurPage;
      break;
    case Command::NextPage:
      if (layout.CurPage < layout.PageCount) ++layout.CurPage;
      break;
    case Command::XrefLeft:
      MoveSpotAcross(s.Help, layout, -1);
      break;
    case Command::XrefRight:
      MoveSpotAcross(s.Help, layout, +1);
      break;
    case Command::LeaveHelp:
      Leave(s);
      break;
    case Command::FollowXref:
      Follow(s);
      break;
    case Command::BackTopic:
      GoBack(s);
      break;
    case Command::FirstPage:
      layout.CurPage = 1;
      break;
    case Command::LastPage:
      layout.CurPage = layout.PageCount;
      break;
    case Command::TopicList:
      TopicList(s);
      break;
    default:
      if (command >= Command::FirstLeave && command <= Command::LastLeave) Leave(s);
      break;  // every other number does nothing
  }
}

// Builds and opens the help window with the topic's title; false with nothing held on failure.
bool OpenHelpWindow(HelpLoopState& s) {
  const HelpFile* help = s.Help;
  const uint8_t width = help->Header.WinWidth;
  uint8_t right = static_cast<uint8_t>(help->WinLeft + width - (help->Framed ? 1 : 3));
  uint8_t bottom = static_cast<uint8_t>(help->WinTop + help->WinRows - 1);
  if (!BuildWindow(s.Window, help->WinLeft, help->WinTop, right, bottom, help->Framed, help->Colors[1],
                   help->Colors[0], help->Colors[2], TopicTitle(s.Help, s.Topic)))
    return false;
  if (OpenWindow(s.Window)) return true;
  FreeWindow(s.Window);
  return false;
}

}  // namespace

const FileLinks* HelpLinks = nullptr;

bool ShowTarget(HelpLoopState& s, uint16_t topic) {
  if (HelpLinks) {
    HelpFile* from = s.Help;
    HelpFile* to = HelpLinks->Resolve(from, topic);
    if (!HelpOk(to)) return false;
    if (to != from) {
      if (!EnterFile(s, to)) return false;
      PushWayTo(to, from);
    }
  }
  s.Topic = topic;
  if (!ShowTopicInWindow(s.Help, s.Layout, s.Topic)) return false;
  s.MarksShown = WantMarks(s);
  return true;
}

bool ViewTopic(HelpFile* help, uint16_t topic) { return HelpLoop(help, topic, 1, 0); }

bool HelpLoop(HelpFile* help, uint16_t topic, uint8_t startPage, uint8_t startSpot) {
  if (!HelpOk(help) || topic == 0 || topic > help->Header.TopicCount) return false;
  HelpFile* const caller = help;
  if (HelpLinks) help = HelpLinks->Resolve(help, topic);  // a stub chosen in an index: its page
  if (!HelpOk(help)) return false;
  // Large (a PageLayout with its tables), and kept out of the heap on purpose.
  HelpLoopState s;
  s.Help = help;
  s.Topic = topic;
  for (int i = 1; i <= 3; ++i) s.Layout.CodeColors[i] = help->Colors[4 + i];
  const BoxSet savedBox = BoxChars;
  if (!LoadTopic(help, topic)) return false;
  LayOutTopic(help, s.Layout);
  s.Layout.CurPage = startPage;
  s.PendingSpot = startSpot;
  s.MarksShown = WantMarks(s);
  BoxChars = help->BoxChars;

  if (OpenHelpWindow(s)) {
    if (HideHelpCursor) HideCursor();
    while (!s.Done) {
      // DrawnPage 0 means nothing drawn: page 0 (End on an empty topic) is drawn again too.
      if (s.Layout.CurPage != s.Layout.DrawnPage || s.Layout.DrawnPage == 0) DrawCurrentPage(s);
      uint16_t lastKey = 0;
      Carry(s, ReadCommand(HelpKeys, HelpKeyReader, lastKey));
    }
    ReleaseTopicList(s);
    if (s.Window) {  // a window for another file's shape may have failed to open
      CloseTopWindow();
      FreeWindow(s.Window);
    }
  }
  // Left in another file: the caller's file gets the way there, so that Alt-F1 in the next help
  // on it brings back the topic left, as it does within one file.
  if (HelpLinks && s.Help != caller) PushWayTo(caller, s.Help);
  BoxChars = savedBox;
  return s.Result;
}

bool ShowTopicInWindow(HelpFile* help, PageLayout& layout, uint16_t topic) {
  if (topic == 0 || topic > help->Header.TopicCount) return false;
  if (!LoadTopic(help, topic)) return false;
  LayOutTopic(help, layout);
  RetitleWindow(help, layout, TopicTitle(help, topic));
  return true;
}

uint8_t FirstSpotOnPage(const PageLayout& layout) {
  for (uint8_t k = 1; k <= layout.SpotCount; ++k)
    if (OnPage(layout, k)) return k;
  return 0;
}

void StepSpot(PageLayout& layout, int d) {
  const uint8_t start = layout.SelSpot;
  if (start == 0 || start > layout.SpotCount) return;
  do {
    int next = layout.SelSpot + d;
    if (next < 1) next = layout.SpotCount;
    if (next > layout.SpotCount) next = 1;
    layout.SelSpot = static_cast<uint8_t>(next);
  } while (layout.SelSpot != start && layout.Spots[layout.SelSpot].Page != layout.CurPage);
}

void MoveSpotAcross(const HelpFile* help, PageLayout& layout, int d) {
  const uint8_t old = layout.SelSpot;
  StepSpot(layout, d);
  if (layout.SelSpot == old) return;
  DrawSpot(help, layout, old);
  DrawSpot(help, layout, layout.SelSpot);
}

void MoveSpotUpDown(const HelpFile* help, PageLayout& layout, int d) {
  const uint8_t old = layout.SelSpot;
  if (old == 0 || old > layout.SpotCount) return;
  const XrefSpot& from = layout.Spots[old];
  do {
    StepSpot(layout, d);
  } while (layout.SelSpot != old && layout.Spots[layout.SelSpot].Row == from.Row);
  if (layout.SelSpot == old) return;

  const uint8_t row = layout.Spots[layout.SelSpot].Row;
  if (static_cast<int16_t>(d * layout.Spots[layout.SelSpot].Col) < static_cast<int16_t>(d * from.Col)) {
    // On the reached row the column nearest to old's wins; ties go to the first met in travel.
    uint8_t best = layout.SelSpot;
    int bestGap = std::abs(layout.Spots[best].Col - from.Col);
    for (;;) {
      const uint8_t here = layout.SelSpot;
      StepSpot(layout, d);
      if (layout.SelSpot == here || layout.Spots[layout.SelSpot].Row != row) break;  // the step is taken back
      int gap = std::abs(layout.Spots[layout.SelSpot].Col - from.Col);
      if (gap < bestGap) {
        best = layout.SelSpot;
        bestGap = gap;
      }
    }
    layout.SelSpot = best;
  }
  if (layout.SelSpot == old) return;
  DrawSpot(help, layout, old);
  DrawSpot(help, layout, layout.SelSpot);
}

void PushHistory(HelpFile* help, uint16_t topic, uint8_t page, uint8_t spot) {
  help->History[help->HistHead] = HistoryEntry{topic, page, spot};
  help->HistHead = NextSlot(help->HistHead);
  if (help->HistHead == help->HistTail) help->HistTail = NextSlot(help->HistTail);
}

HistoryEntry PopHistory(HelpFile* help) {
  help->HistHead = PrevSlot(help->HistHead);
  return help->History[help->HistHead];
}

}  // namespace vel
