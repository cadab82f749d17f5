// vel: pop-up help for the word under the text cursor. Starts the host terminal, runs the shell
// on it and gives the terminal back as it was.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/host/host.h"

namespace {

constexpr const char* Usage =
    "Usage: vel\n"
    "\n"
    "Shows help on the word under the text cursor, from the help file VEL.HLP (looked for\n"
    "in the current directory, beside the program, along PATH, then in ../share/vel from\n"
    "the program's directory). With no topic for the word, the list of all topics comes up.\n"
    "Inside tmux, vel reads the pane it runs in, or the pane a popup was opened over.\n"
    "\n"
    "Help window keys: arrows select a cross-reference, Enter follows it, PgUp/PgDn turn\n"
    "pages, Home/End go to the first/last page, Alt-F1 goes back, F1 lists all topics,\n"
    "Esc leaves.\n"
    "\n"
    "Options:\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("vel 1.0.0");
      return 0;
    }
  }
  std::string error;
  if (vel::StartHost(error) != 0) {
    std::fprintf(stderr, "vel: %s\n", error.c_str());
    return 1;
  }
  int code = vel::RunShell();
  vel::StopHost();
  return code;
}
