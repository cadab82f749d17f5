// The command line: `vel`, `vel WORD`, `vel -- WORD`, `-s LIST`, `--cursor COL,ROW`, `--tmux-buffer NAME`,
// `--help`, `--version`,
// and the caller's word in the screen's code page. Parsing only: what the forms mean is the
// shell's and the host's business.
#include <cstring>
#include <string_view>

#include "app/app.h"

namespace vel {

namespace {

// A positive decimal number of at most five digits, 1 to MaxCoordinate; 0 when it is not one.
uint16_t Coordinate(std::string_view s) {
  uint64_t v = 0;
  if (s.empty() || s.size() > 5 || ReadDecimal(s, MaxCoordinate + 1, v) != s.size()) return 0;
  return v >= 1 && v <= MaxCoordinate ? static_cast<uint16_t>(v) : 0;
}

bool ParseCursor(std::string_view value, CommandLine& line) {
  const size_t comma = value.find(',');
  if (comma == std::string_view::npos) return false;
  line.CursorCol = Coordinate(value.substr(0, comma));
  line.CursorRow = Coordinate(value.substr(comma + 1));
  line.HaveCursor = line.CursorCol != 0 && line.CursorRow != 0;
  return line.HaveCursor;
}

// Sections separated by commas, each of letters and digits ("3,2", "3pm,1ssl"); empty pieces are
// passed over, but one section at least is named.
bool SectionList(std::string_view value) {
  if (value.size() > MaxStrLen) return false;
  bool any = false;
  for (const char c : value) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && c != ',') return false;
    any = any || alnum;
  }
  return any;
}

}  // namespace

PStr CallersWord(std::string_view utf8) {
  PStr out;
  while (!utf8.empty() && out.Len() < MaxStrLen) {
    char32_t cp = 0;
    const int len = DecodeUtf8(utf8, cp);
    uint8_t ch = NoCp437;
    if (len <= 0 || !UnicodeToCp437(cp, ch)) ch = NoCp437;
    utf8.remove_prefix(len <= 0 ? 1 : static_cast<size_t>(len));
    out.Append(ch);
  }
  return out;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool words = false;  // after "--" every argument is a word
  const auto fail = [&](std::string error) {
    line.Error = std::move(error);
    return line;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!words && arg == "--") {
      words = true;
    } else if (!words && arg == "--help") {
      line.Help = true;
    } else if (!words && arg == "--version") {
      line.Version = true;
    } else if (!words && (arg == "--cursor" || arg.starts_with("--cursor="))) {
      std::string_view value;
      if (arg.size() > 8) {
        value = arg.substr(9);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return fail("--cursor needs COL,ROW");
      }
      if (!ParseCursor(value, line))
        return fail("--cursor needs COL,ROW from 1 to " + std::to_string(MaxCoordinate) + ", not '" +
                    std::string(value) + "'");
    } else if (!words && (arg == "--tmux-buffer" || arg.starts_with("--tmux-buffer="))) {
      if (arg.size() > 13) {
        line.Buffer = arg.substr(14);
      } else if (i + 1 < argc) {
        line.Buffer = argv[++i];
      } else {
        return fail("--tmux-buffer needs the name of a buffer");
      }
      if (line.Buffer.empty()) return fail("--tmux-buffer needs the name of a buffer");
    } else if (!words && (arg == "-s" || arg == "--sections" || arg.starts_with("--sections=") ||
                          (arg.starts_with("-s") && !arg.starts_with("--")))) {
      std::string_view value;
      if (arg.starts_with("--sections=")) {
        value = arg.substr(11);
      } else if (arg.size() > 2 && arg[1] == 's') {
        value = arg.substr(2);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return fail("-s needs a list of sections, as 3,2");
      }
      if (!SectionList(value))
        return fail("-s needs a list of sections such as 3,2 (letters and digits), not '" + std::string(value) + "'");
      line.Sections = value;
    } else if (!words && (arg == "-k" || arg == "-K" || arg == "-w")) {
      if (line.Find != 0) return fail("-k, -K and -w exclude each other");
      line.Find = arg[1];
      if (arg != "-w") {
        if (i + 1 == argc || argv[i + 1][0] == 0) return fail(std::string(arg) + " needs a word to look for");
        line.HaveWord = true;
        line.Word = argv[++i];
      }
    } else if (!words && arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option '" + std::string(arg) + "'");
    } else if (line.HaveWord) {
      return fail("one word at most, not '" + line.Word + "' and '" + std::string(arg) + "'");
    } else {
      line.HaveWord = true;
      line.Word = arg;
    }
  }
  return line;
}

}  // namespace vel
