// The manual pages in man/: they list the options that the programs' --help lists and mandoc's
// lint finds nothing in them; and vel(1) and the README give the tmux binding of docs/tmux.md.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/e2e/tmux_driver.h"
#include "tests/install/install_fixture.h"

namespace vel::test {
namespace {

using Options = std::set<std::string>;

// The options a page describes: the Fl arguments of the item lines of its OPTIONS section
// (".It Fl -cursor Ar col,row" is --cursor, ".It Fl o Ar file" is -o).
Options PageOptions(const std::string& page) {
  Options found;
  bool inOptions = false;
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".Sh ", 0) == 0) inOptions = line == ".Sh OPTIONS";
    if (!inOptions || line.rfind(".It ", 0) != 0) continue;
    std::istringstream words(line);
    std::string word, previous;
    while (words >> word) {
      if (previous == "Fl") found.insert("-" + word);
      previous = word;
    }
  }
  return found;
}

// The options a --help text names: in its usage, the lines up to the first blank one, every word
// that starts with a dash after a blank, a bracket or a bar ("--cursor", "-o", and "--" standing
// alone; not the dash of "Alt-F1"); below, the first word of each line that starts with blanks
// and a dash, as a list of options does ("  --help   show this text").
Options HelpOptions(const std::string& help) {
  static const std::regex Option(R"((?:^|[\s\[|(])(--(?:[A-Za-z][\w-]*)?|-[A-Za-z][\w-]*)(?=$|[\s\]|),=]))");
  static const std::regex Listed(R"(^\s+(-[-\w]*))");
  Options found;
  bool usage = true;
  for (const std::string& line : Lines(help)) {
    if (line.empty()) usage = false;
    std::smatch m;
    if (usage) {
      for (std::sregex_iterator it(line.begin(), line.end(), Option), end; it != end; ++it)
        found.insert((*it)[1].str());
    } else if (std::regex_search(line, m, Listed)) {
      found.insert(m[1].str());
    }
  }
  return found;
}

std::string Show(const Options& options) {
  std::string s;
  for (const std::string& o : options) s += o + " ";
  return s;
}

TEST(ManPages, OptionReadersSeeWhatTheyShould) {
  EXPECT_EQ(PageOptions(".Sh SYNOPSIS\n.It Fl -x\n.Sh OPTIONS\n.Bl -tag\n.It Fl -help\n"
                        ".It Fl o Ar file\n.It Fl h , Fl -version\n.It Fl -\n.El\n.Sh FILES\n.It Fl -y\n"),
            (Options{"--help", "-o", "-h", "--version", "--"}));
  EXPECT_EQ(HelpOptions("Usage: vel [--cursor COL,ROW] [--] [WORD]\n  -o FILE  cross-reference, Alt-F1\n"
                        "  --help | --version\n\nAs tmux capture-pane\n-e writes it.\nOptions:\n"
                        "  --width N  the width\n    -x\n"),
            (Options{"--cursor", "--", "-o", "--help", "--version", "--width", "-x"}));
}

TEST(ManPages, ListTheOptionsOfHelp) {
  const fs::path build = BuildDir();
  if (build.empty()) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  for (const char* program : {"vel", "velc"}) {
    const fs::path page = SourceDir() / "man" / (std::string(program) + ".1");
    ASSERT_TRUE(fs::exists(page)) << page;
    std::string help;
    ASSERT_EQ(e2e::RunProgram({(build / program).string(), "--help"}, &help), 0) << program;
    const Options listed = PageOptions(ReadText(page)), offered = HelpOptions(help);
    EXPECT_FALSE(offered.empty()) << program << " --help names no option:\n" << help;
    EXPECT_EQ(listed, offered) << program << "(1) lists: " << Show(listed) << "\n"
                               << program << " --help lists: " << Show(offered);
  }
}

// mandoc's lint on both pages together. It cannot know the other page, which is not installed
// where the lint runs, nor a page this machine lacks (a dpkg that leaves manual pages out), so
// "referenced manual not found" for those is all it may say.
TEST(ManPages, MandocLintIsClean) {
  if (e2e::RunProgram({"sh", "-c", "command -v mandoc"}) != 0) GTEST_SKIP() << "mandoc is not installed";
  const fs::path man = SourceDir() / "man";
  std::string out;
  e2e::RunProgram({"sh", "-c",
                   "mandoc -T lint " + e2e::Quote((man / "vel.1").string()) + " " +
                       e2e::Quote((man / "velc.1").string()) + " 2>&1"},
                  &out);
  static const std::regex Message(R"(^mandoc: .*\.1:\d+:\d+: [A-Z]+: )");
  static const std::regex NotFound(R"(STYLE: referenced manual not found: Xr (\S+) (\d)( \(\d+ times\))?$)");
  const auto absent = [](const std::string& name, const std::string& section) {
    if (name == "vel" || name == "velc") return true;
    const std::string page = "/usr/share/man/man" + section + "/" + name + "." + section;
    return !fs::exists(page) && !fs::exists(page + ".gz");
  };
  std::string faults;
  for (const std::string& line : Lines(out)) {
    std::smatch m;
    if (!std::regex_search(line, Message)) continue;
    if (std::regex_search(line, m, NotFound) && absent(m[1], m[2])) continue;
    faults += line + "\n";
  }
  EXPECT_EQ(faults, "");
}

// The line of a text that loads vel's tmux bindings (the bindings themselves are docs/vel.tmux);
// empty when there is none.
std::string Binding(const std::string& text) {
  for (const std::string& line : Lines(text))
    if (line.rfind("source-file ", 0) == 0 && line.find("/vel.tmux") != std::string::npos) return line;
  return "";
}

TEST(Docs, TheTmuxBindingIsTheSameEverywhere) {
  const std::string documented = Binding(ReadText(SourceDir() / "docs/tmux.md"));
  ASSERT_NE(documented, "") << "docs/tmux.md has no binding";
  for (const char* file : {"man/vel.1", "README.md", "help/00-vel.vhs"})
    EXPECT_EQ(Binding(ReadText(SourceDir() / file)), documented) << file;
}

}  // namespace
}  // namespace vel::test
