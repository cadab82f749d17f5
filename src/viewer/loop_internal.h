// Private to the viewer: the text byte reader and the colour switch shared by layout and drawing,
// and the state of one help command loop, shared by loop.cpp and the topic list command in
// topiclist.cpp.
#pragma once

#include <cstdint>

#include "viewer/viewer.h"

namespace vel {

// The byte at `pos` of the topic text. A text without an end code ends where TextBuf ends: every
// byte past it reads as the end code.
inline uint8_t TextByte(const HelpFile* help, uint32_t pos) {
  return pos < help->Header.MaxTopicSize ? help->TextBuf[pos] : uint8_t{EndByte};
}

// A walk over the topic text in TextBuf in the help window's colours and page rows, from its
// first byte; the drawing moves it to the start of a page.
TextWalk HelpTextWalk(const HelpFile* help, const PageLayout& layout);

// True when page `page` was laid out, so that PageStart and PageColors hold entries for it.
inline bool PageLaidOut(const PageLayout& layout, uint8_t page) {
  return page >= 1 && page <= layout.PageCount;
}

// Everything one call of HelpLoop owns. The topic list tables, when ListHeld, are List, also
// shown in TopicListNames and TopicListOrder.
struct HelpLoopState {
  HelpFile* Help = nullptr;
  uint16_t Topic = 0;
  uint8_t PendingSpot = 0;
  PageLayout Layout;
  FramedWindow* Window = nullptr;
  bool MarksShown = false;
  bool ListHeld = false;
  TopicTables List;
  bool Result = false;
  bool Done = false;
};

// MarksShown for the topic now laid out.
inline bool WantMarks(const HelpLoopState& s) { return s.Help->ShowMarks && s.Layout.PageCount > 1; }

// Shows `topic` of the file at hand, or, through HelpLinks, what it stands for in another file,
// which becomes the file at hand with a way back in its history. False when it cannot be shown.
bool ShowTarget(HelpLoopState& s, uint16_t topic);

// Command::TopicList: the topic list inside the help window.
void TopicList(HelpLoopState& s);
// Gives back the topic list tables if this loop holds them.
void ReleaseTopicList(HelpLoopState& s);

}  // namespace vel
