// velc --man: the formatter's output read back into highlighted lines, references to other
// pages, the plan that turns pages into topics (names, shared texts, continued parts, NameSize),
// and the whole import with the real mandoc on pages written here.
#include "tools/velc/man.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/platform.h"
#include "tests/e2e/tmux_driver.h"
#include "tests/support/support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using velc::Bytes;
using velc::Diags;
using velc::ManLine;
using velc::ManPage;

std::string Joined(const std::vector<velc::Diag>& list) {
  std::string s;
  for (const auto& x : list) s += velc::FormatDiag(x) + "\n";
  return s;
}
std::string Joined(const Diags& d) { return Joined(d.List); }

std::string Bold(const std::string& s) {
  std::string out;
  for (char c : s) out += std::string{c, '\b', c};
  return out;
}

std::string Under(const std::string& s) {
  std::string out;
  for (char c : s) out += std::string{'_', '\b', c};
  return out;
}

TEST(ManText, OverstrikesHeaderFooterNamesAndLookAlikes) {
  const std::string rendered =
      "foo(3)        Library Functions Manual \xE2\x98\x83      foo(3)\n"
      "\n" +
      Bold("NAME") +
      "\n"
      "   foo, bar_baz, foo - do things\n"
      "\n\n\n" +
      Bold("DESCRIPTION") + "\n   " + Under("x") + " is " + Bold("bold") +
      "\xE2\x80\x90\xE2\x80\x94\xC2\xB1\xE2\x80\xA6   \n"
      "   why? \xE4\xB8\xAD\xFF\xE4\xB8\xAD\n"
      "\n"
      "Linux man-pages 6.03      2023-01-26        foo(3)\n";
  std::vector<ManLine> lines;
  std::vector<std::string> names;
  velc::Unshown lost;
  ASSERT_TRUE(velc::ParseRendered(rendered, 60, lines, names, &lost));
  EXPECT_EQ(names, (std::vector<std::string>{"foo", "bar_baz"}));
  std::vector<std::string> texts;
  for (const ManLine& l : lines) texts.push_back(l.Text);
  // Header and footer gone, three blank lines kept as one, the trailing blanks dropped.
  EXPECT_EQ(texts, (std::vector<std::string>{"NAME", "   foo, bar_baz, foo - do things", "", "DESCRIPTION",
                                             "   x is bold---\xF1...", "   why? ???"}));
  // What has no form in the text, a byte that is not UTF-8 among it; not the header's snowman.
  EXPECT_EQ(lost.Count, 3u);
  EXPECT_EQ(lost.First, 0x4E2Du);
  EXPECT_EQ(lines[0].Attr, std::string(4, '\1'));
  EXPECT_EQ(lines[4].Attr, std::string("\0\0\0\2\0\0\0\0\1\1\1\1\0\0\0\0\0\0\0", 19));

  std::vector<ManLine> none;
  EXPECT_FALSE(velc::ParseRendered("()   ()\n\n   ()\n", 60, none, names));
  EXPECT_FALSE(velc::ParseRendered("", 60, none, names));
}

// The lines ParseRendered makes of a page whose text is `body`, between a header and a footer.
std::vector<std::string> Parsed(const std::vector<std::string>& body, unsigned cols) {
  std::string rendered = "h(1)  h(1)\n\n";
  for (const std::string& l : body) rendered += l + "\n";
  std::vector<ManLine> lines;
  std::vector<std::string> names;
  EXPECT_TRUE(velc::ParseRendered(rendered + "\nfoot\n", cols, lines, names));
  std::vector<std::string> texts;
  for (const ManLine& l : lines) {
    EXPECT_EQ(l.Text.size(), l.Attr.size()) << l.Text;
    texts.push_back(l.Text);
  }
  return texts;
}

TEST(ManText, CodeLinesBreakBetweenTokensAndGoOnUnderTheirParenthesis) {
  struct {
    std::vector<std::string> in, out;
  } cases[] = {
      // After the comma, under the opening parenthesis.
      {{"   int open(const char *pathname, int flags, mode_t mode);"},
       {"   int open(const char *pathname,", "            int flags, mode_t mode);"}},
      // A prototype the page writes over two lines: the second goes on where it stands.
      {{"   int callrpc(char *host,", "               unsigned long prognum, unsigned long versnum);"},
       {"   int callrpc(char *host,", "               unsigned long prognum,", "               unsigned long versnum);"}},
      // A comment goes on under its text.
      {{"   #include <fcntl.h> /* Definition of O_* flags */"},
       {"   #include <fcntl.h> /* Definition of", "                         O_* flags */"}},
      // Nothing open: the piece is marked as going on, the rest indented further.
      {{"   how.flags = O_RDWR; how.resolve = RESOLVE_IN_ROOT;"},
       {"   how.flags = O_RDWR; how.resolve = \x1A", "       RESOLVE_IN_ROOT;"}},
      // A token wider than the window is cut, and marked.
      {{"  " + std::string(50, 'x')}, {"  " + std::string(37, 'x') + "\x1A", "      " + std::string(13, 'x')}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> got = Parsed(c.in, 40);
    EXPECT_EQ(got, c.out) << c.in[0];
    for (const std::string& l : got) EXPECT_LE(l.size(), 40u) << l;
  }
}

TEST(ManText, AWideLiteralBlockMovesLeftWholeBeforeAnythingWraps) {
  const std::vector<std::string> page = {
      "   The example:",                                   // prose, where the block may move to
      "",
      "       struct open_how how = { .flags = O_RDWR,",  // the block, its lines at 7 and beyond
      "                               .resolve = RESOLVE };",
      "",
      "       return 0;",
      "   More prose.",
  };
  // 52 columns, 2 too many for 50: the block moves 2 left, the prose stays.
  EXPECT_EQ(Parsed(page, 50), (std::vector<std::string>{"   The example:", "", "     struct open_how how = { .flags = O_RDWR,",
                                                        "                             .resolve = RESOLVE };", "",
                                                        "     return 0;", "   More prose."}));
  // No further than the prose's indent: then the wide line wraps, under its brace's line.
  const std::vector<std::string> narrow = Parsed(page, 40);
  EXPECT_EQ(narrow[2], "   struct open_how how = { .flags = \x1A");
  for (const std::string& l : narrow) EXPECT_LE(l.size(), 40u) << l;
}

TEST(ManText, RunningTextThatLookAlikesMakeTooWideFlowsOn) {
  // Set in 20 columns with a one-character dash, which is two here: the last word goes on in the
  // paragraph's next line, and then in a line of its own.
  EXPECT_EQ(Parsed({"   aaaa bbbb\xE2\x80\x94" "cccc dd", "   eeee ffff gg\xE2\x80\x94hh", "", "   next"}, 20),
            (std::vector<std::string>{"   aaaa bbbb--cccc", "   dd eeee ffff", "   gg--hh", "", "   next"}));
}

TEST(ManText, AHeaderAndFooterThatWrapGoWhole) {
  std::vector<ManLine> lines;
  std::vector<std::string> names;
  auto texts = [&] {
    std::vector<std::string> t;
    for (const ManLine& l : lines) t.push_back(l.Text);
    return t;
  };
  ASSERT_TRUE(velc::ParseRendered("sched_rr_get_interval(2)  System Calls Manual\n"
                                  "                      sched_rr_get_interval(2)\n\n"
                                  "NAME\n   text\n\n"
                                  "Linux man-pages 6.03   2022-10-30\n"
                                  "                      sched_rr_get_interval(2)\n",
                                  56, lines, names));
  EXPECT_EQ(texts(), (std::vector<std::string>{"NAME", "   text"}));
  // Text that runs up to the last line keeps all but that line.
  ASSERT_TRUE(velc::ParseRendered("h(1)  h(1)\n\nNAME\n   a\n   b\nfoot\n", 56, lines, names));
  EXPECT_EQ(texts(), (std::vector<std::string>{"NAME", "   a", "   b"}));
}

TEST(ManText, CharactersWithAClearLookAlikeUseIt) {
  struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"\xE2\x88\x97", "*"}, {"\xC3\xB0", "d"}, {"\xC3\xB8", "o"}, {"\xC5\x84", "n"},  // asterisk operator, eth, o slash, n acute
      {"\xC4\x87", "c"},     {"\xC5\xA1", "s"}, {"\xC5\x81", "L"}, {"\xE1\xBA\xBD", "e"},  // c acute, s caron, L stroke, e tilde
      {"\xC3\xA9", "\x82"},  {"\xC5\x93", "oe"},                   // code page 437's own e acute; oe ligature
      {"\xE4\xB8\xAD", "?"},                                       // no look-alike: counted
  };
  for (const auto& c : cases) EXPECT_EQ(velc::Cp437Text(c.utf8), c.cp437) << c.utf8;
}

TEST(ManText, ABoxedTableRowMovesIntoItsIndent) {
  // Two columns too wide for 40: the row keeps one line and its right edge.
  const std::string row = "   \xE2\x94\x82" + std::string(37, 'x') + "\xE2\x94\x82";
  std::vector<ManLine> lines;
  std::vector<std::string> names;
  ASSERT_TRUE(velc::ParseRendered("h(1)  h(1)\n\n" + row + "\n\nfoot\n", 40, lines, names));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Text, " \xB3" + std::string(37, 'x') + "\xB3");
  EXPECT_EQ(lines[0].Attr.size(), 40u);
}

TEST(ManText, ReferencesToOtherPages) {
  struct Case {
    std::string Line;
    std::vector<std::string> Refs;  // name(section) at its column
  };
  const Case cases[] = {
      {"see strcpy(3), bar_baz(3type) and printf.h(3head).",
       {"4 strcpy 3", "15 bar_baz 3type", "34 printf.h 3head"}},
      {"f(x) and (3) and g(0) and h(3 and --exit(2)", {"36 exit 2"}},
      {"memcpy(3)memmove(3)", {"0 memcpy 3", "9 memmove 3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const velc::PageRef& r : velc::FindPageRefs(c.Line)) {
      got.push_back(std::to_string(r.Col) + " " + r.Name + " " + r.Section);
      EXPECT_EQ(c.Line.substr(r.Col, r.Len), r.Name + "(" + r.Section + ")");
    }
    EXPECT_EQ(got, c.Refs) << c.Line;
  }
}

ManLine Plain(const std::string& text) { return {text, std::string(text.size(), '\0')}; }

ManPage Page(const std::string& path, const std::string& section, std::vector<std::string> files,
             std::vector<std::string> names, std::vector<std::string> lines) {
  ManPage p;
  p.Path = path;
  p.Section = section;
  p.Files = std::move(files);
  p.Names = std::move(names);
  for (const std::string& l : lines) p.Lines.push_back(Plain(l));
  return p;
}

struct Built {
  Bytes File;
  velc::FileModel Model;
  velc::Report R;  // the import's report
  // The topic of a name, 0 when none has it.
  uint16_t Topic(const std::string& name) const {
    for (size_t i = 0; i < Model.Topics.size(); ++i)
      if (Model.Topics[i].Name == name) return static_cast<uint16_t>(i + 1);
    return 0;
  }
  const velc::FileTopic& Of(const std::string& name) const { return Model.Topics.at(Topic(name) - 1); }
};

Built Build(const std::vector<ManPage>& pages, uint8_t width = 64) {
  Built b;
  writer::HelpSource src;
  std::string why;
  EXPECT_TRUE(velc::BuildManHelp(pages, width, src, b.R, why)) << why;
  b.File = writer::BuildHelpFile(src, &why);
  EXPECT_FALSE(b.File.empty()) << why;
  Diags read;
  b.Model = velc::ReadHelpImage("m.hlp", b.File, read);
  EXPECT_EQ(read.List.size(), 0u) << Joined(read);
  return b;
}

// The file passes the checker, and decompiling it gives a source that compiles to its bytes.
void ExpectCheckedAndRoundTrips(const Bytes& file) {
  Diags check;
  EXPECT_TRUE(velc::CheckHelpFile("m.hlp", file, check)) << Joined(check);
  std::string source;
  Diags d;
  ASSERT_TRUE(velc::DecompileHelpFile("m.hlp", file, source, d)) << Joined(d);
  EXPECT_EQ(d.List.size(), 0u) << Joined(d);
  Bytes again;
  Diags c;
  ASSERT_TRUE(velc::CompileSources({{"m.vhs", source}}, again, c)) << Joined(c);
  EXPECT_EQ(again, file);
}

// The cross-references of a decoded text: target and shown text.
std::vector<std::pair<uint16_t, std::string>> Xrefs(const std::string& t) {
  std::vector<std::pair<uint16_t, std::string>> out;
  for (size_t p = 0; p + 3 < t.size(); ++p) {
    if (t[p] != XrefStart) continue;
    const auto target =
        static_cast<uint16_t>(static_cast<uint8_t>(t[p + 1]) | static_cast<uint8_t>(t[p + 2]) << 8);
    const size_t end = t.find(static_cast<char>(XrefDelim), p + 4);
    out.emplace_back(target, t.substr(p + 4, end - p - 4));
    p = end;
  }
  return out;
}

// A decoded text up to its end byte, as the layout reads it: a cross-reference's number bytes
// are never the end.
std::string UpToEnd(const std::string& t) {
  for (size_t p = 0; p < t.size(); p += t[p] == XrefStart ? 3 : 1)
    if (t[p] == '\0') return t.substr(0, p);
  return t;
}

TEST(ManPlan, EveryNameFindsItsPageWhoseTextIsStoredOnce) {
  const std::vector<ManPage> pages = {
      Page("man2/readdir.2", "2", {"readdir"}, {"readdir"}, {"the system call"}),
      Page("man3/stpncpy.3", "3", {"stpncpy", "strncpy"}, {"stpncpy", "strncpy"}, {"copy with truncation"}),
      Page("man3/string.3", "3", {"string"}, {"string", "memcpy", "stpncpy", "strlen"}, {"all of them"}),
      Page("man3/memcpy.3", "3", {"memcpy"}, {"memcpy"}, {"copy memory"}),
      Page("man3/readdir.3", "3", {"readdir"}, {"readdir"}, {"the library call"}),
  };
  Built b = Build(pages);
  ASSERT_TRUE(b.Model.Readable);
  EXPECT_EQ(b.R.Lines(), std::vector<std::string>{});
  struct Want {
    std::string Name, Text;
  };
  const Want wants[] = {
      {"stpncpy", "copy with truncation"},
      {"strncpy", "copy with truncation"},
      {"string", "all of them"},
      {"strlen", "all of them"},
      {"memcpy", "copy memory"},  // its own page, not the list of
                                  // string.3
      {"readdir", "the system call"},
      {"readdir(3)", "the library call"},
  };
  for (const Want& w : wants) {
    ASSERT_NE(b.Topic(w.Name), 0) << w.Name;
    EXPECT_EQ(b.Of(w.Name).Decoded.substr(0, w.Text.size()), w.Text) << w.Name;
  }
  EXPECT_EQ(b.Model.Topics.size(), 7u);
  EXPECT_EQ(b.Of("stpncpy").TextPos, b.Of("strncpy").TextPos);
  EXPECT_EQ(b.Of("string").TextPos, b.Of("strlen").TextPos);
  EXPECT_NE(b.Of("string").TextPos, b.Of("memcpy").TextPos);
  // The topic list holds every name, in name order.
  std::vector<std::string> listed;
  for (size_t i = 0; i < b.Model.Header.IndexCount; ++i)
    listed.push_back(b.Model.Topics[b.Model.Order[i] - 1].Name);
  EXPECT_EQ(listed, (std::vector<std::string>{"memcpy", "readdir", "readdir(3)", "stpncpy", "string",
                                              "strlen", "strncpy"}));
  ExpectCheckedAndRoundTrips(b.File);
}

TEST(ManPlan, ReferencesLeadToPagesInTheFileAndHighlightsStaySeparate) {
  std::vector<ManPage> pages = {
      Page("man3/a.3", "3", {"a"}, {"a"}, {"see strcpy(3), printf(1), a(3) and gone(3)", "ctime(3type)"}),
      Page("man3/strcpy.3", "3", {"strcpy"}, {"strcpy"}, {"x"}),
      Page("man3/printf.3", "3", {"printf"}, {"printf"}, {"x"}),
      Page("man3/tm.3type", "3type", {"tm"}, {"tm", "ctime"}, {"x"}),
  };
  // "see" bold, "strcpy(3)" bold too, a blank between two underlined words underlined with them.
  pages[0].Lines[0].Attr.replace(0, 13, std::string(13, '\1'));
  pages[0].Lines.push_back({"one two", std::string("\2\2\2\0\2\2\2", 7)});
  Built b = Build(pages);
  const std::string& text = b.Of("a").Decoded;
  const auto refs = Xrefs(text);
  ASSERT_EQ(refs.size(), 2u) << text;  // printf(1) is no page of the file, a(3) the page itself
  EXPECT_EQ(refs[0], (std::pair<uint16_t, std::string>{b.Topic("strcpy"), "strcpy(3)"}));
  EXPECT_EQ(refs[1], (std::pair<uint16_t, std::string>{b.Topic("ctime"), "ctime(3type)"}));
  // The highlight ends before the cross-reference, which has the cross-reference colour.
  EXPECT_EQ(text.substr(0, 6), "\1see \1");
  EXPECT_NE(text.find("\2one two\2\r"), std::string::npos);
  ExpectCheckedAndRoundTrips(b.File);
}

TEST(ManPlan, LongPagesContinueInTopicsThatFitTheSmallestWindow) {
  std::vector<std::string> lines;
  // The first lines hold so many references that they end parts sooner than the lines do.
  size_t written = 0;
  for (int i = 0; i < 400; ++i) {
    const int n = i < 100 ? 2 : i % 10 == 0 ? 1 : 0;
    std::string line = i % 7 == 3 ? "" : "line " + std::to_string(i);
    for (int k = 0; k < n && !line.empty(); ++k, ++written) line += " b(3)";
    lines.push_back(line);
  }
  std::vector<ManPage> pages = {Page("man3/a.3", "3", {"a"}, {"a", "alias"}, lines),
                                Page("man3/b.3", "3", {"b"}, {"b"}, {"b"})};
  Built b = Build(pages);
  // Follow the parts from the page's own topic: the last line of each is its way on.
  std::string all;
  size_t seen = 0;
  uint16_t n = b.Topic("a");
  std::vector<std::string> names;
  for (int guard = 0; n != 0 && guard < 50; ++guard) {
    const std::string& t = b.Model.Topics[n - 1].Decoded;
    names.push_back(b.Model.Topics[n - 1].Name);
    const auto refs = Xrefs(t);
    EXPECT_LE(refs.size(), 50u);
    for (const auto& r : refs) seen += r.first == b.Topic("b") ? 1 : 0;
    EXPECT_LE(std::count(t.begin(), t.end(), '\r'), 6 * 19) << names.back();  // 19 pages of 6 rows
    n = 0;
    std::string body = UpToEnd(t);
    if (!refs.empty() && refs.back().second.rfind("continued: ", 0) == 0) {
      n = refs.back().first;
      EXPECT_EQ(refs.back().second, "continued: " + b.Model.Topics[n - 1].Name);
      body.resize(body.size() - (4 + refs.back().second.size() + 1 + 1));  // its line
    }
    all += body;
  }
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "a");
  for (size_t k = 1; k < names.size(); ++k) EXPECT_EQ(names[k], "a, " + std::to_string(k + 1));
  EXPECT_EQ(b.Model.Topics.size(), 2 + names.size());  // a, alias, b and the continued parts
  // Nothing is lost: every line comes back in order (the blank lines that would open a part
  // dropped), each reference to b a cross-reference to it.
  std::string want;
  for (const std::string& l : lines) want += l + "\r";
  std::string got;
  for (size_t p = 0; p < all.size(); ++p) {
    if (all[p] == '\x04') {
      p += 3;
      continue;
    }
    if (all[p] != '\x05') got += all[p];
  }
  std::string wantNoGaps = want, gotNoGaps = got;
  for (std::string* s : {&wantNoGaps, &gotNoGaps})
    for (size_t at; (at = s->find("\r\r")) != std::string::npos;) s->erase(at, 1);
  EXPECT_EQ(gotNoGaps, wantNoGaps);
  EXPECT_EQ(seen, written);
  EXPECT_EQ(b.Of("alias").TextPos, b.Of("a").TextPos);
  // The parts are reached through their predecessors, not listed.
  EXPECT_EQ(b.Model.Header.IndexCount, 3u);
  ExpectCheckedAndRoundTrips(b.File);
}

TEST(ManPlan, AHeavilyHighlightedPageStaysWithinATopicsBytes) {
  // Every character switches between bold and underlined: three bytes of text each, so that 100
  // lines of 250 would make a topic too large to unpack in 65,535 bytes.
  ManPage page = Page("man3/a.3", "3", {"a"}, {"a"}, {});
  for (int l = 0; l < 100; ++l) {
    ManLine line{std::string(250, 'x'), std::string(250, '\1')};
    for (size_t i = 1; i < line.Attr.size(); i += 2) line.Attr[i] = '\2';
    page.Lines.push_back(line);
  }
  Built b = Build({page}, 255);
  ASSERT_TRUE(b.Model.Readable);
  ASSERT_GE(b.Model.Topics.size(), 3u);
  for (const velc::FileTopic& t : b.Model.Topics) EXPECT_LE(t.Decoded.size(), 32768u + 300) << t.Name;
  ExpectCheckedAndRoundTrips(b.File);
}

// One file holds every name whole, NameSize set by the longest; pages that would need a name
// table beyond the format's limit are refused as one file, with the way to a library.
TEST(ManPlan, OneFileKeepsEveryNameWholeOrIsRefused) {
  std::vector<ManPage> pages;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "page" + std::to_string(10000 + i);  // 9 characters
    pages.push_back(
        Page("man3/" + name + ".3", "3", {name}, {name, name + "_a"}, {"text " + std::to_string(i)}));
  }
  pages[7].Names.push_back("another_long_name");
  Built b = Build(pages);
  ASSERT_TRUE(b.Model.Readable);
  EXPECT_EQ(b.Model.Header.NameSize, 18);
  EXPECT_EQ(b.Model.Topics.size(), 3001u);
  EXPECT_EQ(b.Of("another_long_name").TextPos, b.Of("page10007").TextPos);

  // 3002 topics need NameSize 29 for the long name: 87,058 bytes of names.
  pages.push_back(Page("man3/long.3", "3", {"a_name_much_too_long_to_keep"}, {}, {"the long one"}));
  writer::HelpSource src;
  velc::Report report;
  std::string why;
  EXPECT_FALSE(velc::BuildManHelp(pages, 64, src, report, why));
  EXPECT_EQ(why,
            "3002 topics with names of up to 28 characters do not fit one help file (3002 x NameSize 29 is more "
            "than 65535 bytes of names)");
}

// A long page's continued parts are named after the page, "strtol, 2", with its whole name: the
// NameSize chosen makes room for them as long as that costs no name (the cut that a full name
// table forces is in the test after this one).
TEST(ManPlan, ALongPagesFirstPartListsItsHeadingsLeadingToTheirParts) {
  std::vector<std::string> lines = {"NAME", "   long - a long page", "", "DESCRIPTION"};
  for (int i = 0; i < 300; ++i) lines.push_back(i % 5 == 4 ? "" : "   line " + std::to_string(i) + ".");
  lines.insert(lines.end(), {"Not a heading, though in the first column", "D::~D", "________", "SEE ALSO", "   b(3)"});
  ManPage page = Page("man3/long.3", "3", {"long"}, {"long"}, lines);
  // Headings are bold, as the formatter sets them; a plain line in capitals (a program's output,
  // a table's rule) is none.
  for (ManLine& l : page.Lines)
    if (l.Text == "NAME" || l.Text == "DESCRIPTION" || l.Text == "SEE ALSO") l.Attr.assign(l.Text.size(), '\1');
  Built b = Build({page, Page("man3/b.3", "3", {"b"}, {"b"}, {"b"})});
  const auto refs = Xrefs(b.Model.Topics[b.Topic("long") - 1].Decoded);
  ASSERT_GE(refs.size(), 3u);
  EXPECT_EQ(refs[0], std::make_pair(b.Topic("long"), std::string("NAME")));
  EXPECT_EQ(refs[1], std::make_pair(b.Topic("long"), std::string("DESCRIPTION")));
  // SEE ALSO begins in the last part, which its cross-reference leads to, named with its number.
  const std::string& shown = refs[2].second;
  const std::string last = "long, " + shown.substr(shown.find('(') + 1, shown.size() - shown.find('(') - 2);
  EXPECT_EQ(refs[2].second.rfind("SEE ALSO (", 0), 0u) << refs[2].second;
  EXPECT_EQ(b.Model.Topics[refs[2].first - 1].Name, last);
  EXPECT_NE(UpToEnd(b.Model.Topics[refs[2].first - 1].Decoded).find("SEE ALSO"), std::string::npos);
  for (const auto& r : refs) {
    EXPECT_EQ(r.second.find("Not a heading"), std::string::npos);
    EXPECT_EQ(r.second.find("D::~D"), std::string::npos);
    EXPECT_EQ(r.second.find("____"), std::string::npos);
  }
}

TEST(ManPlan, ALongPageBreaksBetweenParagraphsOrAfterATableRow) {
  // Paragraphs of seven lines whose sentences end only at their last line; then a table of
  // rows with no blank line between them.
  velc::Document doc;
  doc.Names = {"long"};
  for (int p = 0; p < 30; ++p) {
    for (int l = 0; l < 7; ++l)
      doc.Lines.push_back({"   paragraph " + std::to_string(p) + " line " + std::to_string(l) + (l == 6 ? " ends." : ""), ""});
    doc.Lines.push_back({"", ""});
  }
  for (int r = 0; r < 300; ++r) doc.Lines.push_back({"   row" + std::to_string(r) + "    value", ""});
  const velc::PreparedDoc out = velc::PrepareDocument(doc);
  ASSERT_GT(out.Parts.size(), 3u);
  for (size_t k = 1; k < out.Parts.size(); ++k) {
    const std::string first = out.Parts[k].substr(0, out.Parts[k].find('\r'));
    const std::string last = out.Parts[k - 1].substr(out.Parts[k - 1].rfind('\r', out.Parts[k - 1].size() - 2) + 1);
    EXPECT_TRUE(first.find(" line 0") != std::string::npos || first.rfind("   row", 0) == 0) << k << ": " << first;
    EXPECT_TRUE(last.find(" ends.") != std::string::npos || last.rfind("   row", 0) == 0) << k << ": " << last;
  }
}

TEST(ManPlan, ContinuedPartsKeepThePagesWholeName) {
  const struct {
    std::vector<std::string> Names;  // the page's own name first
    size_t Lines;
    unsigned NameSize;  // the smallest that holds every part's name
  } cases[] = {
      // The longest name has 7 characters, "strtol, 2" 9.
      {{"strtol", "strtoll", "strtoq"}, 300, 10},
      // "abcdefg, 10" and later parts need one character more than "abcdefg, 9".
      {{"abcdefg"}, 1300, 12},
      // "continued: " and the name are wider than the window's 60 text columns: the line leads
      // on by the part's number.
      {{std::string(50, 'n')}, 300, 54},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < c.Lines; ++i) lines.push_back("line " + std::to_string(i));
    const std::string& name = c.Names[0];
    Built b = Build({Page("man3/" + name + ".3", "3", {name}, c.Names, lines)});
    ASSERT_TRUE(b.Model.Readable);
    EXPECT_EQ(b.Model.Header.NameSize, c.NameSize) << name;
    EXPECT_EQ(b.R.Lines(), std::vector<std::string>{});
    // From every name's topic, the chain of parts: each leads on to "NAME, N" by that name.
    for (const std::string& start : c.Names) {
      std::vector<std::string> chain;
      for (uint16_t n = b.Topic(start); n != 0 && chain.size() < 20;) {
        chain.push_back(b.Model.Topics[n - 1].Name);
        const auto refs = Xrefs(b.Model.Topics[n - 1].Decoded);
        n = 0;
        if (!refs.empty() && refs.back().second.rfind("continued: ", 0) == 0) {
          n = refs.back().first;
          const std::string part = std::to_string(chain.size() + 1);
          const std::string next = "continued: " + name + ", " + part;
          EXPECT_EQ(refs.back().second, next.size() <= 60 ? next : "continued: part " + part);
        }
      }
      ASSERT_GE(chain.size(), c.Lines / 114) << start;
      for (size_t k = 1; k < chain.size(); ++k) EXPECT_EQ(chain[k], name + ", " + std::to_string(k + 1));
    }
    ExpectCheckedAndRoundTrips(b.File);
  }
}

// ---------------------------------------------------------------------------------------------
// The import itself, with mandoc.

bool HaveMandoc() { return std::system("command -v mandoc >/dev/null 2>&1") == 0; }

class ManImport : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMandoc()) GTEST_SKIP() << "mandoc is not installed";
    char tmpl[] = "/tmp/vel-man-XXXXXX";
    Dir = mkdtemp(tmpl);
    fs::create_directories(Dir + "/man3");
    fs::create_directories(Dir + "/man7");
    // The user's library, where an import without -o goes.
    setenv("XDG_DATA_HOME", (Dir + "/data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream(Dir + "/" + rel) << text;
  }
  int Velc(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int rc = velc::RunVelc(args, out, err);
    Err = err.str();
    return rc;
  }
  Bytes Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
  }
  std::string Dir, Err;
};

const char* AlphaPage =
    ".TH ALPHA 3 2024-01-01 test\n"
    ".SH NAME\n"
    "alpha, alpha_r \\- the first letter\n"
    ".SH DESCRIPTION\n"
    ".B alpha\n"
    "comes before\n"
    ".IR beta (3).\n"
    ".SH SEE ALSO\n"
    ".BR beta (3),\n"
    ".BR queue (7)\n";

TEST_F(ManImport, PagesLinksAndBrokenPagesFromAFolder) {
  Write("man3/alpha.3", AlphaPage);
  Write("man3/beta.3", ".TH BETA 3\n.SH NAME\nbeta \\- the second\n.SH DESCRIPTION\nSee\n.BR alpha (3).\n");
  Write("man3/alias.3", ".so man3/alpha.3\n");  // read from the top of the tree, as man reads it
  fs::create_symlink("alpha.3", Dir + "/man3/gamma.3");
  Write("man3/broken.3.gz", "\x1f\x8b\x08\x00 not gzip at all");
  Write("man3/notes.txt", "not a page");
  Write("man3/caf\xC3\xA9.3", ".TH C 3\n.SH DESCRIPTION\nno NAME section\n");  // a UTF-8 file name
  const std::string out = Dir + "/VEL.HLP";
  // The page that cannot be rendered fails the run unless skipped pages may be.
  ASSERT_EQ(Velc({"--man", Dir, "-o", out}), 1) << Err;
  EXPECT_EQ(Err.find("velc: warning: pages that cannot be rendered, skipped: " + Dir + "/man3/broken.3.gz (mandoc: "), 0u)
      << Err;
  EXPECT_NE(Err.find("\nvelc: " + out + ": 4 pages, 6 names, 6 topics, NameSize 8, "), std::string::npos) << Err;
  EXPECT_NE(Err.find(" bytes; skipped 1 (see above)\n"), std::string::npos) << Err;
  EXPECT_EQ(Err.find("notes"), std::string::npos) << Err;
  ASSERT_EQ(Velc({"--man", "--keep-going", Dir, "-o", out}), 0) << Err;
  const Bytes file = Read(out);
  Diags d;
  const velc::FileModel m = velc::ReadHelpImage(out, file, d);
  ASSERT_TRUE(m.Readable);
  std::map<std::string, uint32_t> pos;
  for (const velc::FileTopic& t : m.Topics) pos[t.Name] = t.TextPos;
  EXPECT_EQ(pos.size(), 6u);            // alias, alpha, alpha_r, beta, gamma and the page named by its file
  EXPECT_EQ(pos.count("caf\x82"), 1u);  // in code page 437
  EXPECT_EQ(pos["alpha"], pos["alpha_r"]);
  EXPECT_EQ(pos["alpha"], pos["gamma"]);
  EXPECT_EQ(pos["alpha"], pos["alias"]);
  EXPECT_NE(pos["alpha"], pos["beta"]);
  ASSERT_TRUE(pos.count("alpha"));
  const std::string& alpha = m.Topics[0].Name == "alias" ? m.Topics[0].Decoded : m.Topics[1].Decoded;
  const auto refs = Xrefs(alpha);
  ASSERT_EQ(refs.size(), 2u) << alpha;  // beta twice; queue(7) is no page of the file
  for (const auto& r : refs) EXPECT_EQ(m.Topics[r.first - 1].Name, "beta");
  EXPECT_NE(alpha.find("\1alpha\1"), std::string::npos);  // bold
  ExpectCheckedAndRoundTrips(file);
}

TEST_F(ManImport, CompressedPagesAreReadAsTheyAre) {
  struct Kind {
    const char* Suffix;
    const char* Compress;  // a shell command from standard input to standard output
  };
  const Kind kinds[] = {{".gz", "gzip -c"},
                        {".bz2", "bzip2 -c"},
                        {".xz", "xz -c"},
                        {".lzma", "xz --format=lzma -c"},
                        {".zst", "zstd -qc"}};
  std::vector<std::string> want;
  for (const Kind& k : kinds) {
    const std::string program = std::string(k.Compress).substr(0, std::string(k.Compress).find(' '));
    if (std::system(("command -v " + program + " >/dev/null").c_str()) != 0) continue;
    const std::string name = std::string("page_") + (k.Suffix + 1);
    Write("man3/" + name + ".3", ".TH P 3\n.SH NAME\n" + name + " \\- a page\n");
    ASSERT_EQ(std::system(("cd " + e2e::Quote(Dir) + "/man3 && " + k.Compress + " < " + name + ".3 > " +
                           name + ".3" + k.Suffix + " && rm " + name + ".3")
                              .c_str()),
              0);
    want.push_back(name);
  }
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(Velc({"--man", Dir, "-o", Dir + "/VEL.HLP"}), 0) << Err;
  EXPECT_EQ(Err.rfind("velc: " + Dir + "/VEL.HLP: " + std::to_string(want.size()) + " pages, ", 0), 0u) << Err;
  EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
  Diags d;
  const velc::FileModel m = velc::ReadHelpImage("x", Read(Dir + "/VEL.HLP"), d);
  std::vector<std::string> names;
  for (const velc::FileTopic& t : m.Topics) {
    names.push_back(t.Name);
    EXPECT_NE(t.Decoded.find("- a page"), std::string::npos) << t.Name;
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

// A manual tree with what a machine's manual path brings, imported whole (every section, no -o:
// the user's library), one row per case, each checked in the library's index and its files.
TEST_F(ManImport, AManualPathIntoTheUsersLibrary) {
  auto page = [&](const std::string& rel, const std::string& names, const std::string& text = "") {
    fs::create_directories(fs::path(Dir + "/" + rel).parent_path());
    Write(rel, ".TH P 1\n.SH NAME\n" + names + " \\- a page\n.SH DESCRIPTION\n" + text + "\n");
  };
  // man2/mq_open.2 links to the page of section 3: the page is mq_open(3).
  page("man3/mq_open.3", "mq_open");
  fs::create_directories(Dir + "/man2");
  fs::create_symlink("../man3/mq_open.3", Dir + "/man2/mq_open.2");
  // exit in sections 2 and 3 (man's order puts 3 first); Error(3pm) beside error(3).
  page("man2/exit.2", "exit, _exit", "See mq_open(3) and exit(3).");
  page("man3/exit.3", "exit");
  page("man3/Error.3pm", "Error");
  page("man3/error.3", "error");
  // Many one-part pages of long names beside the short ones, more than one file holds.
  std::vector<std::string> longNames;
  for (int i = 0; i < 300; ++i) {
    longNames.push_back("Long::" + std::string(200, 'n') + std::to_string(1000 + i));
    page("man3/long" + std::to_string(i) + ".3pm", longNames.back());
  }
  setenv("MANPATH", Dir.c_str(), 1);
  const int rc = Velc({"--man"});
  unsetenv("MANPATH");
  ASSERT_EQ(rc, 0) << Err;
  const std::string lib = Dir + "/data/vel";
  EXPECT_NE(Err.find("velc: " + lib + ": 305 pages, 606 names, "), std::string::npos) << Err;

  LibraryIndex index;
  ASSERT_TRUE(OpenLibraryIndex(lib + "/vel.idx", index));
  std::vector<std::string> files;
  uint32_t pos = index.FilesPos;
  for (uint16_t f = 0; f < index.FileCount; ++f) {
    PStr name;
    FileInfo info;
    ASSERT_TRUE(ReadIndexedFile(index, pos, name, info));
    files.emplace_back(name.View());
  }
  struct Key {
    std::string File, Section;
    uint16_t Topic, Rank;
  };
  std::multimap<std::string, Key> keys;
  for (uint32_t i = 0; i < index.KeyCount; ++i) {
    IndexEntry e;
    ASSERT_TRUE(ReadIndexEntry(index, i, e));
    if (e.Kind == NameKey)
      keys.emplace(std::string(e.Name.View()), Key{files.at(e.File), std::string(e.Section.View()), e.Topic, e.Rank});
  }
  CloseLibraryIndex(index);
  auto sections = [&](const std::string& name) {
    std::vector<std::string> out;
    for (auto [it, end] = keys.equal_range(name); it != end; ++it) out.push_back(it->second.Section);
    std::sort(out.begin(), out.end());
    return out;
  };
  const struct {
    const char* Name;
    std::vector<std::string> Sections;
  } rows[] = {
      {"mq_open", {"3"}},  // through the link too, once
      {"exit", {"2", "3"}},
      {"_exit", {"2"}},
      {"Error", {"3pm"}},
      {"error", {"3"}},
  };
  for (const auto& row : rows) EXPECT_EQ(sections(row.Name), row.Sections) << row.Name;
  for (const std::string& n : longNames) EXPECT_EQ(sections(n), std::vector<std::string>{"3pm"}) << n;
  std::set<std::string> longFiles;
  for (const std::string& n : longNames) longFiles.insert(keys.find(n)->second.File);
  EXPECT_GE(longFiles.size(), 2u);
  const auto e2 = keys.equal_range("exit");
  const Key a = e2.first->second, b = std::next(e2.first)->second;
  EXPECT_NE(a.File, b.File);
  EXPECT_LT(a.Section == "3" ? a.Rank : b.Rank, a.Section == "3" ? b.Rank : a.Rank);

  // exit(2)'s references: mq_open(3) and exit(3) lead to their pages, in man3.hlp, through stubs
  // of man2.hlp named as the pages.
  Diags d;
  const velc::FileModel man2 = velc::ReadHelpImage("man2.hlp", Read(lib + "/man2.hlp"), d);
  ASSERT_TRUE(man2.Readable);
  const Key exit2 = a.Section == "2" ? a : b;
  const auto refs = Xrefs(man2.Topics.at(exit2.Topic - 1u).Decoded);
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(UpToEnd(man2.Topics.at(refs[0].first - 1u).Decoded), "mq_open(3) is in the help file man3.hlp.\r");
  EXPECT_EQ(UpToEnd(man2.Topics.at(refs[1].first - 1u).Decoded), "exit(3) is in the help file man3.hlp.\r");
}

TEST_F(ManImport, SectionsFromTheManualPathAndAMissingFormatter) {
  Write("man3/alpha.3", AlphaPage);
  Write("man7/queue.7", ".TH QUEUE 7\n.SH NAME\nqueue \\- lists\n");
  const char* oldPath = std::getenv("PATH");
  const std::string path = oldPath ? oldPath : "";
  setenv("MANPATH", Dir.c_str(), 1);
  ASSERT_EQ(Velc({"--man", "3,7", "-o", Dir + "/VEL.HLP"}), 0) << Err;
  Diags d;
  const velc::FileModel m = velc::ReadHelpImage("x", Read(Dir + "/VEL.HLP"), d);
  std::vector<std::string> names;
  for (const velc::FileTopic& t : m.Topics) names.push_back(t.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "alpha_r", "queue"}));
  EXPECT_EQ(Xrefs(m.Topics[0].Decoded).size(), 1u);  // queue(7) now

  setenv("PATH", Dir.c_str(), 1);
  EXPECT_EQ(Velc({"--man", "3", "-o", Dir + "/other.hlp"}), 1);
  setenv("PATH", path.c_str(), 1);
  unsetenv("MANPATH");
  EXPECT_NE(Err.find("install the package \"mandoc\""), std::string::npos) << Err;
  EXPECT_FALSE(fs::exists(Dir + "/other.hlp"));

  EXPECT_EQ(Velc({"--man", "3", "-o"}), 2);
  EXPECT_EQ(Velc({"--man", "3", "--exclude", "pm", "-o", "x"}), 2);
  EXPECT_EQ(Velc({"--man", "3", "--width", "5", "-o", "x"}), 2);
}

// A --width that an 80-column screen cannot show where vel opens the window is warned of; the
// file is written all the same.
TEST_F(ManImport, AWindowWiderThanAnEightyColumnScreenShowsIsWarnedOf) {
  Write("man3/alpha.3", AlphaPage);
  for (const auto& [width, warned] : {std::pair{"71", false}, {"72", true}}) {
    const std::string out = Dir + "/w" + width + ".hlp";
    ASSERT_EQ(Velc({"--man", "--width", width, Dir, "-o", out}), 0) << Err;
    const std::string warning =
        "velc: warning: the help window: --width " + std::string(width) + " is more than an 80-column screen shows";
    EXPECT_EQ(Err.find(warning) != std::string::npos, warned) << Err;
    EXPECT_EQ(Read(out).at(11), std::stoi(width));
  }
}

// An output that is one of the pages, under its own path or through a link, is refused before
// anything is written; one that cannot take the file fails the import.
TEST_F(ManImport, AnOutputThatIsAPageOrCannotBeWrittenFails) {
  Write("man3/alpha.3", AlphaPage);
  fs::create_symlink("man3/alpha.3", Dir + "/out.hlp");
  const Bytes before = Read(Dir + "/man3/alpha.3");
  for (const std::string& output : {Dir + "/man3/alpha.3", Dir + "/out.hlp"}) {
    EXPECT_EQ(Velc({"--man", Dir, "-o", output}), 1);
    EXPECT_EQ(
        Err, output + ": error: cannot write it: it is the same file as the page " + Dir + "/man3/alpha.3\n");
  }
  EXPECT_EQ(Read(Dir + "/man3/alpha.3"), before);
  EXPECT_EQ(Velc({"--man", Dir, "-o", "/dev/full"}), 1);
  EXPECT_EQ(Err, "velc: error: /dev/full: cannot write it: not a regular file\n");
}

// Characters code page 437 cannot show are said once for each page, with their count and the
// first of them.
TEST_F(ManImport, CharactersWithoutACodePage437FormAreSaidOncePerPage) {
  Write("man3/alpha.3", AlphaPage);
  Write("man3/han.3",
        ".TH HAN 3\n.SH NAME\nhan \\- one\n.SH DESCRIPTION\n\xE4\xB8\xAD \xE2\x98\x83 \xE4\xB8\xAD\n");
  Write("man3/one.3", ".TH ONE 3\n.SH NAME\none \\- two\n.SH DESCRIPTION\nsnow \xE2\x98\x83\n");
  ASSERT_EQ(Velc({"--man", Dir, "-o", Dir + "/VEL.HLP"}), 0) << Err;
  EXPECT_EQ(Err.substr(0, Err.find('\n') + 1),
            "velc: warning: pages with characters that code page 437 has no form or look-alike for, shown as '?' "
            "(2): " +
                Dir + "/man3/han.3 (3 characters, the first U+4E2D); " + Dir +
                "/man3/one.3 (1 character, the first U+2603)\n");
}

TEST_F(ManImport, TheSummaryShowsTheOutputsNameEscaped) {
  Write("man3/alpha.3", AlphaPage);
  std::ostringstream out, err;
  ASSERT_EQ(velc::RunManImport({"--man", Dir, "-o", Dir + "/\x1b[2J.hlp"}, out, err, true), 0) << err.str();
  EXPECT_NE(err.str().find("velc: " + Dir + "/U+001B[2J.hlp: 1 page, 2 names, "), std::string::npos)
      << err.str();
  EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
}

// A page past a bound of the formatter (its time, its output, its memory) is said with its path
// and the bound, and skipped; the rest are imported and the summary counts what was skipped. The
// bounds are lowered here so that each page meets its own at once.
TEST_F(ManImport, APagePastAFormatterBoundIsSkipped) {
  Write("man3/alpha.3", AlphaPage);
  Write("man3/spin.3", ".TH S 3\n.while 1 .nr i +1\n");
  std::string tall = ".TH T 3\n.SH NAME\ntall \\- many lines\n.SH DESCRIPTION\n";
  for (int i = 0; i < 4000; ++i) tall += "line " + std::to_string(i) + "\n.br\n";
  Write("man3/tall.3", tall);
  Write("man3/grow.3", ".TH G 3\n.SH NAME\ngrow \\- g\n.SH DESCRIPTION\n.while 1 \\{\\\nhello world\n.\\}\n");
  const velc::RenderLimits saved = velc::PageLimits;
  velc::PageLimits.Time = std::chrono::milliseconds(1500);
  velc::PageLimits.Output = 32 * 1024;
  velc::PageLimits.Memory = uint64_t{48} << 20;
  std::ostringstream out, err;
  const int rc = velc::RunManImport({"--man", Dir, "-o", Dir + "/VEL.HLP"}, out, err, true);
  velc::PageLimits = saved;
  EXPECT_EQ(rc, 1) << err.str();  // pages were skipped
  for (const std::string& said : {
           "velc: warning: pages that cannot be rendered, skipped (3): " + Dir +
               "/man3/grow.3 (mandoc: Cannot allocate memory, with 48 MB to use); " + Dir +
               "/man3/spin.3 (it took more than 1500 ms); " + Dir +
               "/man3/tall.3 (its text is more than 32768 bytes)\n",
           std::string("1 page, 2 names, "),
           std::string("; skipped 3 (see above)\n"),
       })
    EXPECT_NE(err.str().find(said), std::string::npos) << said << "\n" << err.str();
}

// A folder whose man* links lead back up or to itself is walked once: each page is found once.
TEST_F(ManImport, LinksBackToAWalkedFolderAreNotWalkedAgain) {
  Write("man3/alpha.3", AlphaPage);
  fs::create_directory_symlink("..", Dir + "/man3/manup");
  fs::create_directory_symlink(".", Dir + "/man3/manself");
  fs::create_directory_symlink(Dir, Dir + "/man7/mantop");
  alarm(60);  // without the check the walk is exponential in the links' depth
  std::ostringstream out, err;
  EXPECT_EQ(velc::RunManImport({"--man", Dir, "-o", Dir + "/VEL.HLP"}, out, err, true), 0) << err.str();
  alarm(0);
  EXPECT_NE(err.str().find("VEL.HLP: 1 page, 2 names, 2 topics"), std::string::npos) << err.str();
}

TEST_F(ManImport, ProgressOnATerminalAndQuietElsewhere) {
  const char* build = std::getenv("VEL_BUILD_DIR");
  if (!build || !fs::exists(fs::path(build) / "velc")) GTEST_SKIP() << "velc is not built";
  if (!e2e::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Write("man3/alpha.3", AlphaPage);
  Write("man3/beta.3", ".TH BETA 3\n.SH NAME\nbeta \\- the second\n");
  const std::string velc = std::string(build) + "/velc";
  std::string piped;
  ASSERT_EQ(e2e::RunProgram({"sh", "-c",
                             e2e::Quote(velc) + " --man " + e2e::Quote(Dir) + " -o " +
                                 e2e::Quote(Dir + "/piped.hlp") + " 2>&1"},
                            &piped),
            0);
  EXPECT_EQ(piped.find("rendering"), std::string::npos) << piped;
  EXPECT_EQ(piped.rfind("velc: " + Dir + "/piped.hlp: 2 pages, 3 names, 3 topics, NameSize 8, ", 0), 0u) << piped;
  e2e::Tmux t;
  ASSERT_TRUE(t.Start("velc", e2e::Quote(velc) + " --man " + e2e::Quote(Dir) + " -o " +
                                  e2e::Quote(Dir + "/VEL.HLP") + "; exec sleep 1000"));
  EXPECT_TRUE(t.WaitForText("velc", "velc: rendering man pages: 2 of 2")) << t.Capture("velc", false);
  EXPECT_TRUE(t.WaitForText("velc", "VEL.HLP: 2 pages, 3 names, 3 topics, NameSize 8"))
      << t.Capture("velc", false);
}

}  // namespace
}  // namespace vel
