// vel: pop-up help for the word under the text cursor, or for a word given on the command line.
// Reads the command line, starts the host terminal, runs the shell on it and gives the terminal
// back as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app.h"
#include "platform/host/host.h"

namespace {

constexpr const char* Usage =
    "Usage: vel [--cursor COL,ROW] [WORD]\n"
    "       vel [--cursor COL,ROW] -- WORD\n"
    "       vel [-s LIST] -k WORD | -K TEXT | -w [WORD]\n"
    "\n"
    "Shows help on the word under the text cursor, from the help file VEL.HLP (looked for\n"
    "in the current directory, beside the program, along PATH, then in ../share/vel from\n"
    "the program's directory). With no topic for the word, the list of all topics comes up.\n"
    "Inside tmux, vel reads the pane it runs in, or the pane a popup was opened over.\n"
    "\n"
    "With a library of help files (the *.hlp files of the directories in VELPATH, or of\n"
    "vel in the XDG data directories), vel looks in your VEL.HLP, then the library, then\n"
    "the installed VEL.HLP, as man looks up a name; under the cursor it takes the whole\n"
    "identifier (pthread_create, apt-get, std::vector).\n"
    "\n"
    "WORD gives help on that word instead, taken whole (vel size_t looks for size_t);\n"
    "use -- before a word that starts with '-'. Editors can call vel this way, as vim's\n"
    "keywordprg.\n"
    "\n"
    "When standard input is not a terminal and the cursor is known, vel reads the screen\n"
    "it pops up over from standard input (UTF-8 text with SGR colours, as tmux capture-pane\n"
    "-e and kitty write it); the cursor comes from --cursor or from KITTY_PIPE_DATA. Keys\n"
    "still come from the terminal.\n"
    "\n"
    "Help window keys: arrows select a cross-reference, Enter follows it, PgUp/PgDn turn\n"
    "pages, Home/End go to the first/last page, Alt-F1 goes back, F1 lists all topics,\n"
    "Esc leaves.\n"
    "\n"
    "Options:\n"
    "  -s LIST           look in these sections of the library only, in this order\n"
    "                    (3,2 as man -s takes it)\n"
    "  -k WORD           list the topics whose names or one-line descriptions hold WORD,\n"
    "                    as man -k; Enter shows one, Esc leaves\n"
    "  -K TEXT           list the topics whose text holds TEXT, as man -K, with the line\n"
    "                    that holds it; Enter shows the topic at that line\n"
    "  -w [WORD]         print the help file and topic vel WORD would show; alone, where\n"
    "                    vel looks for VEL.HLP and the help files in the order searched\n"
    "  --cursor COL,ROW  the cursor of the screen on standard input, from 1,1\n"
    "  --tmux-buffer NAME\n"
    "                    with --cursor: the screen is in tmux's paste buffer NAME (as\n"
    "                    capture-pane -e writes it) instead; the buffer is then deleted\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

// After a usage error: the usage lines of the text above, and where the rest is told.
constexpr std::string_view UsageLines =
    std::string_view(Usage).substr(0, std::string_view(Usage).find("\n\n") + 1);
constexpr const char* TryHelp = "Try 'vel --help' for more information.\n";

// Writes `text` to standard output and closes it; 1 with a message when that failed (a full
// disk, a closed pipe), else 0.
int Print(const char* text) {
  errno = 0;
  const bool ok = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout);
  const int error = errno;
  if (std::fclose(stdout) == 0 && ok) return 0;
  std::fprintf(stderr, "vel: cannot write to standard output: %s\n",
               std::strerror(error != 0   ? error
                             : errno != 0 ? errno
                                          : EIO));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const vel::CommandLine line = vel::ParseCommandLine(argc, argv);
  if (!line.Error.empty()) {
    std::fprintf(stderr, "vel: %s\n%.*s%s", vel::Printable(line.Error).c_str(),
                 static_cast<int>(UsageLines.size()), UsageLines.data(), TryHelp);
    return 2;
  }
  if (line.Help) return Print(Usage);
  if (line.Version) return Print("vel 1.0.0\n");
  const vel::PStr word = vel::CallersWord(line.Word);
  if (line.Find == 'w') {
    int code = 0;
    const std::string text = vel::WhichHelp(line.HaveWord ? &word : nullptr, line.Sections, code);
    if (code != 0 && line.HaveWord) std::fprintf(stderr, "vel: no topic for %s\n", vel::Printable(line.Word).c_str());
    return Print(text.c_str()) != 0 ? 1 : code;
  }
  vel::TopicSearch search;
  if (line.Find == 'k' || line.Find == 'K') {
    if (line.Find == 'k' ? !vel::FindTopics(search, word, line.Sections) : !vel::FindText(search, word)) {
      std::fprintf(stderr, "vel: no help file found\n");
      return 1;
    }
    if (search.Found.empty()) {
      std::fprintf(stderr, "vel: nothing appropriate for %s\n", vel::Printable(line.Word).c_str());
      vel::EndTopicSearch(search);
      return 1;
    }
  }
  std::string error;
  vel::HostStart start;
  start.HaveCursor = line.HaveCursor;
  start.CursorCol = line.CursorCol;
  start.CursorRow = line.CursorRow;
  start.Buffer = line.Buffer;
  if (vel::StartHost(start, error) != 0) {
    std::fprintf(stderr, "vel: %s\n", vel::Printable(error).c_str());
    vel::EndTopicSearch(search);
    return 1;
  }
  int code = 0;
  if (line.Find == 'k' || line.Find == 'K') {
    code = vel::ShowFoundTopics(search, vel::PStr(" ").Append(word).Append(" "));
    vel::EndTopicSearch(search);
  } else {
    code = vel::RunShell(line.HaveWord ? &word : nullptr, line.Sections);
  }
  vel::StopHost();
  vel::EndOfSignal();
  return code;
}
