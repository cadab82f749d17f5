// The application shell: start-up, help for the word under the cursor, the topic index loop and
// the shell's messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helpfile/helpfile.h"
#include "viewer/viewer.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// args.cpp

// What the command line asks for. A word given by the caller replaces the word under the
// cursor; a cursor given (1-based, inside 1..MaxCoordinate) says where a screen handed on
// standard input has its cursor, on a terminal that may be larger than the in-memory screen.
inline constexpr unsigned MaxCoordinate = 65535;
struct CommandLine {
  bool Help = false, Version = false;
  bool HaveWord = false;
  std::string Word;  // as given, in the caller's encoding
  bool HaveCursor = false;
  uint16_t CursorCol = 0, CursorRow = 0;
  std::string Buffer;  // --tmux-buffer: the tmux paste buffer that holds the screen
  std::string Sections;  // -s: the sections of the library to look in, in order ("3,2")
  char Find = 0;         // -k, -K or -w: 'k', 'K', 'w' (the word, when given, is Word)
  std::string Error;   // not empty: a usage error, said in one line
};
CommandLine ParseCommandLine(int argc, const char* const* argv);
// The caller's word in code page 437, as the screen's characters are read: UTF-8 mapped
// character by character, anything without a form there (or not UTF-8) as the stand-in '?';
// at most 255 characters.
PStr CallersWord(std::string_view utf8);

// ---------------------------------------------------------------------------------------------
// shell.cpp

// The message for an OpenHelp result other than 0.
const char* OpenMessage(uint16_t code);

// Runs the main sequence on the screen, keyboard and files in force: opens VEL.HLP, gives help
// on the word under the cursor (or on `word`, when the caller gave one), falls back to the topic
// index, closes the file. Messages go to the console output. The program's exit code: 1 when
// the help file could not be opened or a topic could not be shown (each said in its message,
// so that an editor or a script can tell that help was missing), else 0.
int RunShell(const PStr* word = nullptr, std::string_view sections = {});

// ---------------------------------------------------------------------------------------------
// cursor.cpp

// Set when a topic could not be shown, after its message line (HelpWindowFits, HelpAtCursor,
// TopicIndexLoop); RunShell clears it at start.
extern bool TopicUnshown;
// False, after one message line naming the sizes, when the screen is too small for the help
// window at any place; then no topic can be shown.
bool HelpWindowFits(const HelpFile* help);
// Moves the placement given at open in from the edges of a screen smaller than 80x25.
void FitOpenPlacement(HelpFile* help);
// Help for the word under the cursor, or for `word` when it is given, taken whole; true when a
// topic was shown (TopicShown).
bool HelpAtCursor(HelpFile* help, const PStr* word = nullptr);
// The topic found for the word under the cursor, in the help window placed by the cursor row;
// false, after its message line, when it could not be shown.
bool ShowAtCursor(HelpFile* help, uint16_t topic);
// The topic index loop, until the user leaves the list.
void TopicIndexLoop(HelpFile* help);
// The rows the topic index stands on, moved as a small screen needs.
void IndexRows(uint8_t& top, uint8_t& bottom);
// A list of names `width` columns wide at the topic index's place, moved left as far as it needs
// to stand whole on the screen with its shadow (a list the design does not have, so it is not
// cut as the topic index is).
void PlaceNameList(uint32_t width, uint8_t& left, uint8_t& right, uint8_t& top, uint8_t& bottom);

// ---------------------------------------------------------------------------------------------
// find.cpp

// A topic found by a search: its source (of the library, or 0 for the one VEL.HLP), its number
// there, and the index record it was found through (in directory Dir), or NoRecord.
inline constexpr uint32_t NoRecord = 0xFFFFFFFF;
inline constexpr uint16_t NoOffset = 0xFFFF;
struct FoundTopic {
  uint16_t Source = 0;
  uint16_t Topic = 0;
  uint16_t Dir = 0;
  uint32_t Record = NoRecord;
  uint16_t At = NoOffset;  // where a search of the text found it in the unpacked text
};
// The most topics a search keeps: what a pick list numbers.
inline constexpr size_t MaxFound = 0xFFFF;
// A search over the library, or over the one VEL.HLP when there is no library (its Help and
// Path). Ended by EndTopicSearch.
struct TopicSearch {
  Library Lib;
  bool InLibrary = false;
  HelpFile* Help = nullptr;
  std::string Path;
  std::vector<FoundTopic> Found;
  std::vector<std::string> Lines;  // a search of the text: each found topic's name and line
};
// As man -k: every listed topic whose name, or whose one-line description in a library index,
// holds `word` (ignoring case), in `sections` when they are given; in index order, then the files
// no index covers in search order. False when no help file could be opened at all.
bool FindTopics(TopicSearch& s, const PStr& word, std::string_view sections);
// As man -K: every topic whose text holds `text` (ignoring case and highlights), each text once,
// under its first name; with the line that holds it. False when no help file could be opened.
bool FindText(TopicSearch& s, const PStr& text);
// Shows the topics found: one at once in the help window, more in a pick list (titled `header`)
// from which Enter shows each, until Esc. The exit code: 1 when there was none, or a topic could
// not be shown.
int ShowFoundTopics(TopicSearch& s, const PStr& header);
void EndTopicSearch(TopicSearch& s);
// As man -w: the help file and topic that `word` leads to ("FILE: TOPIC"; a line for each name
// when vel lists several to choose from), or, with no word, the
// places VEL.HLP was looked for, the library's directories and the help files in search order.
// `code` gets 1 when nothing was found.
std::string WhichHelp(const PStr* word, std::string_view sections, int& code);

// ---------------------------------------------------------------------------------------------
// library.cpp

// How the shell opens the files of a library: the help window's place and colours, and for the
// library's own files highlights apart from the cross-references' colour (bright white and bright
// cyan on the text's blue for bold and underlined text).
LibraryOpen ShellLibraryOpen();

// The names vel lists instead of showing `hit`, found for `words` (widest first): the library's
// names that end with the word after a "::" when the hit is one of several such names and no
// word is the name itself; `word` gets the place of the word they end with. 0 when the hit is
// shown as it is.
uint8_t NameChoicesFor(Library& lib, const PStr* words, uint8_t count, const LibraryHit& hit,
                       std::string_view sections, NameChoice (&choices)[MaxNameChoices], uint8_t& word);

// Puts the library's links between files in force for the viewer (null takes them away again).
void LinkLibrary(Library* lib);

// The main sequence over a library (FindLibrary found one), which it closes: help for the word
// under the cursor or `word`, looked up in every file of it, in `sections` when they are given
// (as man -s takes them); otherwise the topic index of the first file searched. The exit code.
int RunLibraryShell(Library& lib, const PStr* word, std::string_view sections);

}  // namespace vel
