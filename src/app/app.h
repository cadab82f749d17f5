// The application shell: start-up, help for the word under the cursor, the topic index loop and
// the shell's messages.
#pragma once

#include <cstdint>

#include "helpfile/helpfile.h"

namespace vel {

// ---------------------------------------------------------------------------------------------
// shell.cpp

// Fixed values of the open.
inline constexpr uint8_t HelpColors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};

// The message for an OpenHelp result other than 0.
const char* OpenMessage(uint16_t code);

// Runs the main sequence on the screen, keyboard and files in force: opens VEL.HLP, gives help
// on the word under the cursor, falls back to the topic index, closes the file. Messages go to
// the console output. The program's exit code, always 0.
int RunShell();

// ---------------------------------------------------------------------------------------------
// cursor.cpp

// Help for the word under the cursor; true when a topic was shown (TopicShown).
bool HelpAtCursor(HelpFile* help);
// The topic index loop, until the user leaves the list.
void TopicIndexLoop(HelpFile* help);

}  // namespace vel
