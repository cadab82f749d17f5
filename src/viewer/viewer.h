// The help viewer: a topic laid out into pages, drawn in the help window, the help command loop
// with its cross-reference moves and history, the topic index and the topic list inside help.
#pragma once

#include <cstdint>

#include "helpfile/helpfile.h"
#include "keys/keys.h"
#include "pick/pick.h"
#include "platform/platform.h"
#include "window/window.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// layout.cpp

// One recorded cross-reference. Row and Col are where its text begins, counted inside the
// window's text area; OpenPos is the text position of its opening delimiter.
struct XrefSpot {
  uint8_t Page = 0;
  uint8_t Row = 0;
  uint8_t Col = 0;
  uint8_t Length = 0;
  uint16_t OpenPos = 0;
  uint16_t Target = 0;
};

// A topic divided into pages. Arrays are numbered from 1 as in the text (index 0 is unused):
// PageStart[k] is where page k begins and PageStart[PageCount + 1] is just past its last byte.
struct PageLayout {
  uint8_t LeftCol = 2;
  uint8_t RightCol = 0;
  uint8_t CurPage = 1;
  uint8_t PageCount = 0;
  uint16_t PageStart[PageSlots + 1] = {};
  ColorStack PageColors[PageSlots + 1] = {};
  uint8_t SelSpot = 0;
  uint8_t SpotCount = 0;
  XrefSpot Spots[MaxSpots + 1] = {};
  uint8_t CodeColors[4] = {};  // entries 1 to 3, for the attribute switches
  uint8_t DrawnPage = 0;
};

// Lays out the text in help->TextBuf for the help window; CurPage 1, SelSpot 0, DrawnPage 0.
void LayOutTopic(const HelpFile* help, PageLayout& layout);

// ---------------------------------------------------------------------------------------------
// draw.cpp

// The words of the PgUp/PgDn field, of which the field always takes four characters each.
extern PStr PageUpMark;
extern PStr PageDownMark;

void DrawPage(const HelpFile* help, const PageLayout& layout);
void DrawSpot(const HelpFile* help, const PageLayout& layout, uint8_t spot);
void DrawPageMarks(const HelpFile* help, const PageLayout& layout);
// The topic's name with a blank before and after; empty when the name is empty.
PStr TopicTitle(HelpFile* help, uint16_t topic);
void RetitleWindow(const HelpFile* help, const PageLayout& layout, const PStr& title);

// ---------------------------------------------------------------------------------------------
// loop.cpp

// What the shell gives the help command loop when topics lie in more than one file (a library).
// Null without one: then every topic shown is a topic of the file at hand.
struct FileLinks {
  // The file and topic that topic `topic` of `help` stands for (a stub for a page of another
  // file): that file, placed as `help`, with `topic` set; `help` itself for a topic of its own.
  HelpFile* (*Resolve)(HelpFile* help, uint16_t& topic);
  // A file's number, for the way back to it, and the open file of a number (null when none).
  uint16_t (*NumberOf)(const HelpFile* help);
  HelpFile* (*FileNumbered)(uint16_t number);
};
extern const FileLinks* HelpLinks;

// Whether the text cursor is hidden while the help window is open (it is), and the key reader
// the loop reads HelpKeys with (the keyboard's WaitKeyCode unless a test puts in a script).
extern bool HideHelpCursor;
extern KeyReader HelpKeyReader;

// True when the topic was shown and the user left it; false when it (or a topic reached from it)
// cannot be shown.
bool ViewTopic(HelpFile* help, uint16_t topic);
bool HelpLoop(HelpFile* help, uint16_t topic, uint8_t startPage, uint8_t startSpot);
bool ShowTopicInWindow(HelpFile* help, PageLayout& layout, uint16_t topic);
uint8_t FirstSpotOnPage(const PageLayout& layout);
void StepSpot(PageLayout& layout, int d);
void MoveSpotAcross(const HelpFile* help, PageLayout& layout, int d);
void MoveSpotUpDown(const HelpFile* help, PageLayout& layout, int d);
void PushHistory(HelpFile* help, uint16_t topic, uint8_t page, uint8_t spot);
HistoryEntry PopHistory(HelpFile* help);  // only when the history is not empty

// ---------------------------------------------------------------------------------------------
// index.cpp

// The header of both topic lists.
extern PStr TopicListTitle;
// Topic list state shared by the topic index and the topic list inside help.
extern uint8_t* TopicListNames;
extern uint16_t* TopicListOrder;
extern uint8_t TopicListNameSize;
extern uint16_t TopicListCount;  // entries of TopicListOrder (TopicCount), to keep reads inside it

// The name table and the index order table of a help file as two heap blocks, taken with
// NamesTaken and OrderTaken bytes (0: no block).
struct TopicTables {
  uint8_t* Names = nullptr;
  uint8_t* Order = nullptr;
  uint16_t NamesTaken = 0;
  uint16_t OrderTaken = 0;
};

// Reads both tables. A table whose size does not fit in 16 bits is refused rather than read
// short, so that no item is ever looked up past its block. On failure nothing is held.
bool ReadTopicTables(HelpFile* help, TopicTables& tables);
// Gives back the blocks taken, whatever was taken.
void ReleaseTopicTables(TopicTables& tables);
// Makes the tables the topic list state for `help`.
void ListTopicTables(const HelpFile* help, const TopicTables& tables);
// Leaves the topic list state holding no tables.
void UnlistTopicTables();
// The topic number at place `item` of TopicListOrder, or 0 outside the table or when no table is
// held.
uint16_t ListedTopic(uint16_t item);
PStr TopicItemText(uint16_t item);
PickColors TopicListColors(const HelpFile* help);
// The topic chosen in a list of all listed topics, or 0.
uint16_t TopicIndex(HelpFile* help, uint8_t left, uint8_t top, uint8_t bottom, uint8_t columns);

}  // namespace vel
