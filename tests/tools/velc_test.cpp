// The help compiler: compiled files read back by the viewer's own readers, the decompile round
// trip, the checker on malformed files, source error positions, and the packing's optimality.
#include "tools/velc/velc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "helpfile/helpfile.h"
#include "tests/support/support.h"
#include "viewer/viewer.h"

namespace vel {
namespace {

using velc::Bytes;
using velc::Diags;

// True when one message starts with `where` and holds `message` (which may end in "\n" to stand at
// the message's end).
bool Has(const Diags& d, const std::string& where, const std::string& message) {
  for (const auto& x : d.List) {
    const std::string line = velc::FormatDiag(x) + "\n";
    if (line.rfind(where, 0) == 0 && line.find(message) != std::string::npos) return true;
  }
  return false;
}

std::string Joined(const Diags& d) {
  std::string s;
  for (const auto& x : d.List) s += velc::FormatDiag(x) + "\n";
  return s;
}

Bytes Compile(const std::string& text, Diags& diags) {
  Bytes out;
  velc::CompileSources({{"t.vhs", text}}, out, diags);
  return out;
}

Bytes CompileOk(const std::string& text) {
  Diags d;
  Bytes out = Compile(text, d);
  EXPECT_EQ(d.Errors(), 0u) << Joined(d);
  return out;
}

// The viewer's layout of `text` (ending in its end byte) in a window of `winWidth` columns and
// `rows` rows, in `colors`.
PageLayout ViewerLayout(std::string text, uint8_t winWidth, uint8_t rows, const uint8_t colors[8]) {
  HelpFile help;
  help.TextBuf = reinterpret_cast<uint8_t*>(text.data());
  help.Header.MaxTopicSize = static_cast<uint16_t>(text.size());
  help.Header.WinWidth = winWidth;
  help.WinRows = rows;
  std::copy(colors, colors + 8, help.Colors);
  PageLayout layout;
  for (int i = 1; i <= 3; ++i) layout.CodeColors[i] = colors[4 + i];
  LayOutTopic(&help, layout);
  return layout;
}

const std::string C1 = "\x01", LE = "\r", PB = "\f";

TEST(Velc, CompiledFileReadsBackThroughTheViewer) {
  // A leading byte order mark, CR LF line ends and trailing blanks leave no trace in the file.
  const std::string src =
      "\xEF\xBB\xBF@width 40\r\n"
      "@topic Keys\n"
      "Press {1}F1{1} for [[index|the list]] or [[Notes]].\n"
      "A \\[[ and \\\\ and \\{1} and caf\xC3\xA9 \xE2\x86\x91\\x0C\n"
      "@page\n"
      "@@at start\\\n"
      "\n\n"
      "@topic Index\n"
      "@unlisted  \r\n"
      "All.  \r\n"
      "@topic notes\n"
      "@notext\n"
      "@topic Notes\n"
      "Exact name wins.\n";
  const Bytes bytes = CompileOk(src);
  test::ResetPlatform();
  test::AddHelpFile("VEL.HLP", bytes);
  const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
  HelpFile* help = nullptr;
  ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, colors, help), 0);
  EXPECT_EQ(help->Header.WinWidth, 40);
  EXPECT_EQ(help->Header.TopicCount, 4);
  EXPECT_EQ(help->Header.IndexCount, 3);  // Index is unlisted
  const char* names[] = {"Keys", "Index", "notes", "Notes"};
  for (uint16_t n = 1; n <= 4; ++n) EXPECT_EQ(TopicName(help, n).View(), names[n - 1]);
  const std::string keys = "Press " + C1 + "F1" + C1 + " for " + writer::Xref(2, "the list") + " or " +
                           writer::Xref(4, "Notes") + "." + LE + "A [[ and \\ and {1} and caf\x82 \x18\x0C" +
                           LE + PB + "@at start";
  const std::string texts[] = {keys, "All." + LE, "", "Exact name wins." + LE};
  for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{4}}) {
    ASSERT_TRUE(LoadTopic(help, n)) << n;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(help->TextBuf), texts[n - 1].size() + 1),
              texts[n - 1] + '\0')
        << n;
  }
  EXPECT_FALSE(LoadTopic(help, 3));  // @notext
  // The topic list: sorted ignoring case, ties by number.
  uint8_t* block = nullptr;
  uint16_t taken = 0;
  ASSERT_TRUE(ReadHelpBlock(help, IndexOrderPos(help->Header), 8, block, taken));
  const uint16_t order[] = {1, 3, 4, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(block[2 * i] | (block[2 * i + 1] << 8), order[i]) << i;
  FreeBlock(block, taken);
  CloseHelp(help);
}

// The complete example of docs/help-source.md, taken from the document as written.
TEST(Velc, DocumentedExampleCompilesAndOpens) {
  std::ifstream doc(std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) +
                    "/docs/help-source.md");
  ASSERT_TRUE(doc) << "docs/help-source.md not found beside the tests";
  const std::string text((std::istreambuf_iterator<char>(doc)), {});
  const size_t section = text.find("## A complete small example");
  ASSERT_NE(section, std::string::npos);
  const size_t open = text.find("```\n", section) + 4, close = text.find("\n```\n", open) + 1;
  ASSERT_LT(open, close);
  Diags d;
  const Bytes bytes = Compile(text.substr(open, close - open), d);
  EXPECT_EQ(d.List.size(), 0u) << Joined(d);
  test::ResetPlatform();
  test::AddHelpFile("VEL.HLP", bytes);
  const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
  HelpFile* help = nullptr;
  ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, colors, help), 0);
  EXPECT_EQ(help->Header.WinWidth, 64);
  const char* names[] = {"Getting started", "Keys", "internal note", "placeholder"};
  ASSERT_EQ(help->Header.TopicCount, 4);
  for (uint16_t n = 1; n <= 4; ++n) EXPECT_EQ(TopicName(help, n).View(), names[n - 1]);
  const std::string first = C1 + "vel" + C1 + " shows help for the word under the cursor." + LE + "See " +
                            writer::Xref(2, "Keys") + " for what you can press, or " +
                            writer::Xref(2, "the key list") + "." + LE + PB +
                            "This is the second page of the topic." + LE;
  ASSERT_TRUE(LoadTopic(help, 1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(help->TextBuf), first.size() + 1), first + '\0');
  ASSERT_TRUE(LoadTopic(help, 2));
  EXPECT_NE(std::string(reinterpret_cast<char*>(help->TextBuf)).find("A literal [[ is written"),
            std::string::npos);
  ASSERT_TRUE(LoadTopic(help, 3));
  EXPECT_FALSE(LoadTopic(help, 4));
  // The topic list as the document describes it.
  ASSERT_EQ(help->Header.IndexCount, 3);
  uint8_t* block = nullptr;
  uint16_t taken = 0;
  ASSERT_TRUE(ReadHelpBlock(help, IndexOrderPos(help->Header), 6, block, taken));
  const uint16_t order[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(block[2 * i] | (block[2 * i + 1] << 8), order[i]) << i;
  FreeBlock(block, taken);
  CloseHelp(help);
}

// Help files made by the writer, with what a source can only reach through escapes and pins.
// A cross-reference start without the shape of one, zero bytes and stray delimiters; the last
// start stands after a zero byte, which ends the text, so it needs no number bytes.
constexpr char Raw[] =
    "\x04\x0D\x00 no text\x05 \x04\x01\x00\x05"
    "a\x0D\x05\x00\x04";

std::vector<writer::HelpSource> RoundTripFixtures() {
  std::vector<writer::HelpSource> out;
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  {
    writer::HelpSource s;
    s.WinWidth = 70;
    s.Topics = {{"All bytes", every + LE + every + '\0' + "after the end", true},
                {"Odd lines", "@line\r[[not a ref\r{2} literal\\\rtrailing  \r\r\r", true},
                {"  spaced  ", "\f\f" + PB + "x\fy\r\f", true},
                {"Raw", std::string(Raw, sizeof Raw - 1), true},
                {"Refs",
                 writer::Xref(0, "none") + writer::Xref(3, "  spaced  ") + writer::Xref(9, "x|y]") +
                     writer::Xref(1, "All bytes") + writer::Xref(1, "all BYTES") + writer::Xref(2, "{1}\x02"),
                 true},
                {"#7", "", true},
                {"Empty", "\r", true},
                {"Gone", "", false}};
    out.push_back(s);
  }
  {  // a custom order, a short IndexCount, a chosen CharTable, MaxTopicSize and NameSize, duplicates
    writer::HelpSource s;
    s.WinWidth = 4;
    s.NameSize = 30;
    s.Topics = {{"b", "text b", true}, {"B", "dup", true}, {"a", "", false}, {"b", "third b", true}};
    s.IndexOrder = {4, 2, 3, 1};
    s.IndexCount = 2;
    s.CharTable = std::vector<uint8_t>{'t', 'x', 'e', 0, 'b', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE};
    s.MaxTopicSize = 999;
    out.push_back(s);
  }
  {  // an empty name in a topic list of velc's own order, and as a cross-reference's target; an
     // unlisted topic sharing the first one's text
    writer::HelpSource s;
    s.Topics = {{"", "empty name", true},
                {"b", writer::Xref(1, "") + writer::Xref(1, "shown"), true},
                {"alias", "empty name", true}};
    s.IndexOrder = {2, 1};
    out.push_back(s);
  }
  {  // no topics listed at all; no topics at all
    writer::HelpSource s;
    s.Topics = {{"x", "x", true}, {"y", "y", true}};
    s.IndexOrder = {0, 0};
    s.IndexCount = 0;
    out.push_back(s);
    out.push_back(writer::HelpSource{});
  }
  return out;
}

TEST(Velc, DecompileCompilesBackToTheSameBytes) {
  int i = 0;
  for (const writer::HelpSource& s : RoundTripFixtures()) {
    std::string error;
    const Bytes file = writer::BuildHelpFile(s, &error);
    ASSERT_FALSE(file.empty()) << error;
    std::string source;
    Diags d;
    ASSERT_TRUE(velc::DecompileHelpFile("f.hlp", file, source, d)) << Joined(d);
    for (const auto& x : d.List)
      EXPECT_EQ(x.Text.find("compil"), std::string::npos) << x.Text << "\n" << source;
    Diags again;
    EXPECT_EQ(Compile(source, again), file) << "fixture " << i << "\n" << source << Joined(again);
    ++i;
  }
}

// A topic of @sametext shows the text of the topic it names, before or after it, with the
// cross-references resolved; the file stores that text once, and velc says nothing of it.
TEST(Velc, SameTextTopicsShareTheStoredText) {
  const std::string alone = "@topic Target\nSee [[Other]] and\n@page\nmore.\n@topic Other\nx\n";
  const std::string src =
      "@topic First\n@unlisted\n@sametext target\n" + alone + "@topic Last\n@sametext Target\n";
  Diags d;
  const Bytes bytes = Compile(src, d);
  EXPECT_EQ(d.List.size(), 0u) << Joined(d);
  const HelpFileHeader h = HeaderFrom(bytes.data());
  ASSERT_EQ(h.TopicCount, 4);
  EXPECT_EQ(h.IndexCount, 3);  // First is unlisted
  const TopicIndexEntry target = IndexEntryFrom(bytes.data() + IndexEntryPos(h, 2));
  for (uint16_t n : {uint16_t{1}, uint16_t{4}}) {
    const TopicIndexEntry e = IndexEntryFrom(bytes.data() + IndexEntryPos(h, n));
    EXPECT_EQ(e.TextPos, target.TextPos) << n;
    EXPECT_EQ(e.TextLen, target.TextLen) << n;
  }
  // Against the file without them: only their names and their entries of the two tables.
  const Bytes without = CompileOk(alone);
  ASSERT_EQ(HeaderFrom(without.data()).NameSize, h.NameSize);
  EXPECT_EQ(bytes.size(), without.size() + 2 * (h.NameSize + IndexEntrySize + OrderEntrySize));
  test::ResetPlatform();
  test::AddHelpFile("VEL.HLP", bytes);
  const uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
  HelpFile* help = nullptr;
  ASSERT_EQ(OpenHelp(PStr("VEL.HLP"), 10, 2, 22, 3, colors, help), 0);
  const std::string text = "See " + writer::Xref(3, "Other") + " and" + LE + PB + "more." + LE;
  for (uint16_t n : {uint16_t{1}, uint16_t{2}, uint16_t{4}}) {
    ASSERT_TRUE(LoadTopic(help, n)) << n;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(help->TextBuf), text.size() + 1), text + '\0') << n;
  }
  CloseHelp(help);
}

// A text that many topics share is handled once: compiled into one stored text without a copy
// for each topic, its errors said once at the topic that holds it, checked once, and decompiled
// into @sametext lines, which name the topic by number where its name finds another.
TEST(Velc, SharedTextsAreHandledOnce) {
  std::string big = "@topic Big\n";
  for (int i = 0; i < 1000; ++i) big += std::string(69, static_cast<char>('A' + i % 26)) + "\n";
  Diags once;
  EXPECT_TRUE(Compile(big + "@topic B2\n@sametext Big\n@topic B3\n@sametext Big\n", once).empty());
  EXPECT_EQ(Joined(once), "t.vhs:1:1: error: the topic is 70001 bytes unpacked; it must stay within 65535\n");

  const std::string src =
      "@width 10\n@topic x\nwide line here\n@topic X\n@sametext x\n@topic x\n{1}own\n@topic y\n@unlisted\n"
      "@sametext #3\n";
  Diags d;
  writer::HelpSource meant;
  Bytes file;
  ASSERT_TRUE(velc::CompileSources({{"t.vhs", src}}, file, d, &meant)) << Joined(d);
  EXPECT_EQ(meant.Topics[1].SameAs, 1);
  EXPECT_EQ(meant.Topics[3].SameAs, 3);
  EXPECT_TRUE(meant.Topics[1].Text.empty());
  Diags check;
  EXPECT_TRUE(velc::CheckHelpFile("t.hlp", file, check));
  EXPECT_EQ(
      Joined(check),
      "t.hlp: warning: topic 1: the line is wider than the 6 text columns of the window; the rest of it "
      "is cut off (text byte 6)\n"
      "t.hlp: warning: topic 2: it has the same name as topic 1 (ignoring case); a search finds topic 1 "
      "first\n"
      "t.hlp: warning: topic 3: it has the same name as topic 1 (ignoring case); a search finds topic 1 "
      "first\n"
      "t.hlp: warning: topic 3: the highlight {1} switched on here is never switched off; the rest of the "
      "topic shows in it (text byte 0)\n");
  std::string source;
  Diags back;
  ASSERT_TRUE(velc::DecompileHelpFile("t.hlp", file, source, back)) << Joined(back);
  EXPECT_NE(source.find("@topic X\n@sametext x\n\n@topic x\n{1}own\n\n@topic y\n@unlisted\n@sametext #3\n"),
            std::string::npos)
      << source;
  EXPECT_EQ(CompileOk(source), file);
  // A number that is no topic.
  Diags none;
  EXPECT_TRUE(Compile("@topic a\nx\n@topic b\n@sametext #3\n", none).empty());
  EXPECT_EQ(Joined(none), "t.vhs:4:11: error: @sametext names topic number 3, which does not exist\n");
}

// The text of a decoded topic up to its end byte, as the layout reads it.
std::string Shown(const std::string& decoded) {
  for (size_t p = 0; p < decoded.size(); p += decoded[p] == '\x04' ? 3 : 1)
    if (decoded[p] == '\0') return decoded.substr(0, p + 1);
  return decoded;
}

// A text packed otherwise than velc packs it comes back with the same text, also when the
// number bytes of a cross-reference hold a zero.
TEST(Velc, DecompileKeepsTextsPackedOtherwise) {
  const std::string texts[] = {
      writer::Xref(0, "zero") + " q",
      writer::Xref(256, "x") + "q",
      "q" + writer::Xref(0x0C00, "y") + "\r",
      std::string("q\x04\x00\x00", 4),
  };
  for (const std::string& text : texts) {
    writer::HelpSource s;
    s.Topics = {{"t", text, true}};
    s.CharTable =
        std::vector<uint8_t>{0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
    Bytes file = writer::BuildHelpFile(s);
    ASSERT_FALSE(file.empty());
    file[12 + 14] = 'q';  // the escaped q is now in the table too: not velc's packing
    Diags d;
    const velc::FileModel before = velc::ReadHelpImage("p.hlp", file, d);
    ASSERT_TRUE(before.Readable && before.Topics[0].Readable) << Joined(d);
    ASSERT_EQ(Shown(before.Topics[0].Decoded), text + '\0');
    std::string source;
    ASSERT_TRUE(velc::DecompileHelpFile("p.hlp", file, source, d)) << Joined(d);
    Diags again;
    const velc::FileModel after = velc::ReadHelpImage("b.hlp", Compile(source, again), again);
    ASSERT_TRUE(after.Readable) << source << Joined(again);
    EXPECT_EQ(Shown(after.Topics[0].Decoded), text + '\0') << source;
  }
}

TEST(Velc, BundledHelpRoundTripsAndChecksClean) {
  const char* dir = std::getenv("VEL_BUILD_DIR");
  std::ifstream in(std::string(dir ? dir : "") + "/VEL.HLP", std::ios::binary);
  if (!dir || !in) GTEST_SKIP() << "no bundled VEL.HLP in the build directory";
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  Diags check;
  EXPECT_TRUE(velc::CheckHelpFile("VEL.HLP", file, check));
  EXPECT_EQ(check.List.size(), 0u) << Joined(check);
  std::string source;
  Diags d;
  ASSERT_TRUE(velc::DecompileHelpFile("VEL.HLP", file, source, d));
  EXPECT_EQ(d.List.size(), 0u) << Joined(d);
  Diags again;
  EXPECT_EQ(Compile(source, again), file);
}

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(Velc, CheckFindsEachBrokenLimit) {
  // Two topics: "Ab" with a cross-reference to topic 2, and "Cd" with plain text.
  writer::HelpSource s;
  s.Topics = {{"Ab", "see " + writer::Xref(2, "Cd") + "\r", true}, {"Cd", "plain text here\r", true}};
  const Bytes good = writer::BuildHelpFile(s);
  ASSERT_FALSE(good.empty());
  Diags clean;
  EXPECT_TRUE(velc::CheckHelpFile("g.hlp", good, clean)) << Joined(clean);
  EXPECT_EQ(clean.List.size(), 0u) << Joined(clean);

  const size_t nameSize = good[10];
  const size_t index = 28 + 2 * nameSize, order = index + 12;
  const uint32_t pos2 = good[index + 6] | (good[index + 7] << 8);
  const uint16_t len2 = static_cast<uint16_t>(good[index + 10] | (good[index + 11] << 8));
  const uint16_t maxSize = static_cast<uint16_t>(good[6] | (good[7] << 8));
  // A stored text of 2 bytes whose first code is an escape and whose second byte holds only
  // one more code: the escape runs past the end.
  uint8_t cut[] = {0x00, 0xF0};
  struct Case {
    const char* what;
    std::function<void(Bytes&)> breakIt;
    const char* message;
  } cases[] = {
      {"short header", [](Bytes& b) { b.resize(20); }, "fewer than the 28"},
      {"magic", [](Bytes& b) { b[3] = '1'; }, "TPH2"},
      {"tables cut off", [&](Bytes& b) { b.resize(order + 2); }, "past the end of the file"},
      {"NameSize < 2", [](Bytes& b) { b[10] = 1; }, "NameSize is 1"},
      {"WinWidth < 4", [](Bytes& b) { b[11] = 3; }, "WinWidth is 3"},
      {"name too long", [](Bytes& b) { b[28] = static_cast<uint8_t>(b[10]); }, "exceeds NameSize - 1"},
      {"IndexCount", [](Bytes& b) { Put16(b, 8, 3); }, "IndexCount is 3"},
      {"order entry 0", [&](Bytes& b) { Put16(b, order, 0); }, "IndexOrder entry 1 is 0"},
      {"order entry too big", [&](Bytes& b) { Put16(b, order + 2, 3); }, "IndexOrder entry 2 is 3"},
      {"text outside", [&](Bytes& b) { Put16(b, index + 6, static_cast<uint16_t>(b.size())); },
       "outside the file"},
      {"length 0", [&](Bytes& b) { Put16(b, index + 10, 0); }, "stored length is 0"},
      {"length > MaxTopicSize", [&](Bytes& b) { Put16(b, 6, static_cast<uint16_t>(len2 - 1)); },
       "exceeds MaxTopicSize"},
      {"overrun", [&](Bytes& b) { Put16(b, 6, static_cast<uint16_t>(maxSize - 1)); }, "MaxTopicSize"},
      {"escape cut",
       [&](Bytes& b) {
         b[pos2] = cut[0];
         b[pos2 + 1] = cut[1];
         Put16(b, index + 10, 2);
       },
       "middle of an escape"},
      {"no end byte",
       [&](Bytes& b) {
         // The last two stored bytes become four codes of the letter e.
         const auto e = static_cast<uint8_t>(std::find(&b[12], &b[27], 'e') - &b[12]);
         b[b.size() - 1] = b[b.size() - 2] = static_cast<uint8_t>(e | (e << 4));
       },
       "no end byte"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.breakIt(b);
    Diags d;
    EXPECT_FALSE(velc::CheckHelpFile("m.hlp", b, d)) << c.what;
    EXPECT_NE(Joined(d).find(c.message), std::string::npos) << c.what << "\n" << Joined(d);
  }
  // A cross-reference to a topic that does not exist breaks no limit: the viewer refuses it when
  // it is followed. The checker warns, as the compiler does for "[[#N|...]]".
  {
    Bytes b = good;
    // topic 1's text starts "see " then 4, 2, 0: point it at topic 3 by swapping in a text packed
    // with the file's own table.
    std::string t = "x" + writer::Xref(3, "y");
    t += '\0';
    Bytes p = writer::PackText(&b[12], t);
    const uint32_t pos1 = b[index] | (b[index + 1] << 8);
    std::copy(p.begin(), p.end(), b.begin() + pos1);
    Put16(b, index + 4, static_cast<uint16_t>(p.size()));
    Diags d;
    EXPECT_TRUE(velc::CheckHelpFile("m.hlp", b, d)) << Joined(d);
    EXPECT_TRUE(Has(d, "m.hlp: warning: topic 1", "leads to topic 3")) << Joined(d);
  }
  // Two topics of one name (ignoring case): a search never finds the second. The checker warns,
  // as the compiler does.
  {
    Bytes b = good;
    b[28 + nameSize + 1] = 'a';
    b[28 + nameSize + 2] = 'B';
    Diags d;
    EXPECT_TRUE(velc::CheckHelpFile("m.hlp", b, d)) << Joined(d);
    EXPECT_TRUE(Has(d, "m.hlp: warning: topic 2: it has the same name as topic 1 (ignoring case)", ""))
        << Joined(d);
  }

  // Overtaking: table characters first unpack two bytes per stored byte and catch up with the
  // stored bytes, though the whole text fits the buffer.
  {
    writer::HelpSource o;
    std::string t(40, 'q');
    for (int i = 0; i < 40; ++i) t += static_cast<char>(0x80 + i);
    o.Topics = {{"Z", t, true}};
    o.CharTable = std::vector<uint8_t>(16, 'q');
    Bytes b = writer::BuildHelpFile(o);
    Diags read;
    const velc::FileModel m = velc::ReadHelpImage("o.hlp", b, read);
    ASSERT_EQ(m.Topics.size(), 1u);
    Put16(b, 6, static_cast<uint16_t>(std::max(m.Topics[0].Decoded.size(), m.Topics[0].Stored.size())));
    Diags d;
    EXPECT_FALSE(velc::CheckHelpFile("o.hlp", b, d));
    EXPECT_NE(Joined(d).find("overtakes its stored bytes"), std::string::npos) << Joined(d);
  }
  // The name table beyond 65535 bytes: 300 topics of NameSize 255, all without text.
  {
    Bytes b(28 + 300 * (255 + 8), 0);
    std::copy_n("TPH2", 4, b.begin());
    Put16(b, 4, 300);
    b[10] = 255;
    b[11] = 60;
    for (size_t n = 0; n < 300; ++n)
      Put16(b, 28 + 300 * 255 + n * 6, 0xFFFF), Put16(b, 28 + 300 * 255 + n * 6 + 2, 0xFFFF);
    Diags d;
    EXPECT_FALSE(velc::CheckHelpFile("n.hlp", b, d));
    EXPECT_NE(Joined(d).find("exceeds 65535 bytes"), std::string::npos) << Joined(d);
  }
}

// What velc compiles without an error passes its own checker without one.
// The checker reads one text at a time: the model without texts reports the same, and each
// readable topic's text taken on its own is the text the whole model holds.
TEST(Velc, TextsReadOneAtATimeAreTheSame) {
  writer::HelpSource s;
  s.Topics = {{"A", "first", true},
              {"B", "", false},
              {"C", "third " + writer::Xref(1, "A"), true},
              {"D", "gone", true}};
  Bytes f = writer::BuildHelpFile(s);
  const HelpFileHeader h = HeaderFrom(f.data());
  Store32(static_cast<uint32_t>(f.size()), f.data() + IndexEntryPos(h, 4) + TextPosAt);  // past the end
  Diags all, lean;
  const velc::FileModel whole = velc::ReadHelpImage("f", f, all);
  velc::FileModel parts = velc::ReadHelpImage("f", f, lean, false);
  EXPECT_EQ(Joined(lean), Joined(all));
  EXPECT_TRUE(Has(lean, "f: error: topic 4", "outside the file")) << Joined(lean);
  ASSERT_EQ(parts.Topics.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    velc::FileTopic& t = parts.Topics[i];
    EXPECT_TRUE(t.Stored.empty() && t.Decoded.empty()) << i;
    EXPECT_EQ(t.Readable, whole.Topics[i].Readable) << i;
    if (!t.Readable) continue;
    velc::TakeText(parts.Header, f, t);
    EXPECT_EQ(t.Stored, whole.Topics[i].Stored) << i;
    EXPECT_EQ(t.Decoded, whole.Topics[i].Decoded) << i;
    EXPECT_NE(t.Decoded.find("ir"), std::string::npos) << i;  // "first", "third"
    velc::DropText(t);
    EXPECT_TRUE(t.Stored.empty() && t.Decoded.empty()) << i;
  }
  EXPECT_FALSE(parts.Topics[3].Readable);
}

TEST(Velc, CompiledFilesPassTheChecker) {
  const char* sources[] = {
      "@topic A\n[[#0|none]]\n",
      "@topic A\n[[#2|past the last]]\n",
      "@topic A\n[[#65535]]\n",
      "@topic A\nshared\n@topic B\nshared\n@topic C\nown\n@topic D\nshared\n",
  };
  for (const char* src : sources) {
    const Bytes file = CompileOk(src);
    ASSERT_FALSE(file.empty()) << src;
    Diags d;
    EXPECT_TRUE(velc::CheckHelpFile("c.hlp", file, d)) << src << "\n" << Joined(d);
  }
}

// A cross-reference start written as an escape too near the end takes the end byte as its
// number; it is an error when the text is then left without one. Whether the filler byte gives
// another end byte depends on the parity of the codes.
TEST(Velc, RawCrossReferenceStartNeedsItsNumber) {
  const std::string broken[][2] = {
      {"@topic a\nx\\x04\\\n", "t.vhs:2:2: error"},
      {"@topic a\nx\\x04\\x01\\\n", "t.vhs:2:2: error"},
      {"@topic a\nx\\x04\n", "t.vhs:2:2: error"},
  };
  for (const auto& c : broken) {
    Diags d;
    EXPECT_TRUE(Compile(c[0], d).empty()) << c[0];
    EXPECT_TRUE(Has(d, c[1], "takes the text's end byte")) << c[0] << Joined(d);
  }
  // With its two number bytes, after a zero byte, or with the filler byte 0 as the end byte, the
  // text ends where the viewer reads it.
  const char* fine[] = {"@topic a\nx\\x04\\x00\\x00\\\n", "@topic a\nx\\x00\\x04\\\n",
                        "@topic a\n\\x04\\x02\\\n", "@topic a\n[[a|\\x04]]\\\n"};
  for (const char* src : fine) {
    const Bytes file = CompileOk(src);
    Diags d;
    EXPECT_TRUE(velc::CheckHelpFile("f.hlp", file, d)) << src << Joined(d);
  }
}

TEST(Velc, SourceErrorsCarryTheirPosition) {
  struct Case {
    std::string text;
    const char* where;
    const char* message;
  } cases[] = {
      {"@topic A\nsee [[A]] and [[Nowhere]]\n", "t.vhs:2:15: error", "unknown cross-reference target"},
      {"@topic A\nab\xE2\x82\xAC\n", "t.vhs:2:3: error", "U+20AC has no code page 437 form"},
      {"@topic A\nhi \xF0\x9F\x98\x80\n", "t.vhs:2:4: error", "U+1F600 has no code page 437 form"},
      {"@topic \xC3\xA9t\xE2\x9C\x93\n", "t.vhs:1:10: error", "no code page 437 form"},
      // Bytes that are not UTF-8: one cut off by the line's end, an overlong form.
      {"@topic A\nab\xC3\n", "t.vhs:2:3: error", "invalid UTF-8"},
      {"@topic A\nx\xE0\x80\xAFy\n", "t.vhs:2:2: error", "invalid UTF-8"},
      {"@topic A\nx\ty\n", "t.vhs:2:2: error", "tab"},
      {"@topic A\n\xE2\x99\xA6 card\n", "t.vhs:2:1: error", "control byte"},
      {"@topic A\nbad \\q escape\n", "t.vhs:2:5: error", "unknown escape"},
      {"@topic A\nopen [[A|x\n", "t.vhs:2:6: error", "closing ]]"},
      {"@topic A\n@bold\n", "t.vhs:2:1: error", "unknown directive @bold"},
      {"@Topic A\n", "t.vhs:1:1: error", "unknown directive @Topic; directive names are lower case: @topic"},
      {"@width 3\n@topic A\n", "t.vhs:1:8: error", "@width takes a number from 4 to 255"},
      {"@topic A\n@width 40\n", "t.vhs:2:1: error", "before the first @topic"},
      {"stray\n@topic A\n", "t.vhs:1:1: error", "text before the first @topic"},
      {"@topic A\ntext\n@unlisted\n", "t.vhs:3:1: error", "right after @topic"},
      {"@topic A\n@notext\nbody\n", "t.vhs:3:1: error", "@notext topic has no text"},
      {"@topic A\n@sametext B\n", "t.vhs:2:11: error", "@sametext names an unknown topic \"B\""},
      {"@topic Keys\nx\n@topic A\n@sametext kyes\n", "t.vhs:4:11: error", "did you mean \"Keys\"?"},
      {"@topic A\n@notext\n@topic B\n@sametext A\n", "t.vhs:4:11: error",
       "\"A\", which has no text of its own"},
      {"@topic A\nx\n@topic B\n@sametext A\n@topic C\n@sametext B\n", "t.vhs:6:11: error",
       "\"B\", which has no text of its own"},
      {"@topic A\nx\n@topic B\n@sametext A\nmore\n", "t.vhs:5:1: error",
       "@sametext topic has no text of its own"},
      {"@topic A\nx\n@topic B\n@sametext A\n@page\n", "t.vhs:5:1: error", "no text of its own"},
      {"@topic A\nx\n@topic B\n@sametext\n", "t.vhs:4:1: error", "@sametext takes a topic name"},
      {"@topic A\nx\n@topic B\nbody\n@sametext A\n", "t.vhs:5:1: error", "right after @topic"},
      {"@topic A\n@notext\n@sametext A\n", "t.vhs:3:1: error", "right after @topic"},
      {"@sametext A\n@topic A\n", "t.vhs:1:1: error", "@sametext outside a topic"},
      {"@namesize 3\n@topic ABC\n", "t.vhs:2:1: error", "NameSize 3 holds at most 2"},
      {"@topic " + std::string(255, 'n') + "\n", "t.vhs:1:1: error", "NameSize"},
      {"@topic " + std::string(256, 'n') + "\n", "t.vhs:1:1: error", "longer than 255"},
      {"@order Missing\n@topic A\n", "t.vhs:1:8: error", "unknown topic"},
      // Names in messages are UTF-8 like the source, not code page 437 bytes.
      {"@topic A\n\xC3\xA9 [[Caf\xC3\xA9]]\n", "t.vhs:2:3: error", "target \"Caf\xC3\xA9\""},
      {"@order \xC3\xA9t\xC3\xA9\n@topic A\n", "t.vhs:1:8: error", "topic \"\xC3\xA9t\xC3\xA9\""},
      {"@topic A\n@topic a\n", "t.vhs:2:1: warning", "same name as topic 1"},
      // A source without topics is a mistake, unless it says that it is meant.
      {"", "t.vhs: error", "no @topic"},
      {"\xEF\xBB\xBF@width 40\n@# a comment\n", "t.vhs: error", "no @topic"},
      {"@width 30\n@notopics\n@topic A\n", "t.vhs:2:1: error", "@notopics in a source with topics"},
      {"@topic A\n@notopics\n", "t.vhs:2:1: error", "before the first @topic"},
      // A @topic line that cannot be read starts no topic.
      {"@topic \xB5\n}\n", "t.vhs:2:1: error", "text before the first @topic"},
      {"@topic A\nbad \\xZZ\n", "t.vhs:2:5: error", "a hex escape \\xHH needs two hex digits"},
      {"@topic A\n[[A|\\x4]]\n", "t.vhs:2:5: error", "a hex escape \\xHH needs two hex digits"},
      {"@topic \\xG0\n", "t.vhs:1:8: error", "a hex escape \\xHH needs two hex digits"},
      // The nearest name ignoring case, within an edit or two of the target, is offered.
      {"@topic Keys\n@topic Index\nsee [[kyes]]\n", "t.vhs:3:5: error",
       "unknown cross-reference target \"kyes\"; did you mean \"Keys\"?"},
      {"@topic keys\n[[KEYZ]]\n", "t.vhs:2:1: error", "\"KEYZ\"; did you mean \"keys\"?"},
      {"@topic Keys\n@topic Kes\n[[Kews]]\n", "t.vhs:3:1: error", "did you mean \"Keys\"?"},
      {"@order Indx\n@topic Index\n", "t.vhs:1:8: error", "unknown topic \"Indx\"; did you mean \"Index\"?"},
      {"@topic Keys\n[[Zebra]]\n", "t.vhs:2:1: error", "target \"Zebra\"\n"},
      // One edit turns any one-letter name into any other: that is no likely typo.
      {"@topic printf\n@topic Alpha\n@topic b\n[[A]]\n", "t.vhs:4:1: error", "target \"A\"\n"},
      {"@topic ab\n[[xb]]\n", "t.vhs:2:1: error", "\"xb\"; did you mean \"ab\"?"},
      {"@topic b\n[[ab]]\n", "t.vhs:2:1: error", "\"ab\"; did you mean \"b\"?"},
  };
  for (const Case& c : cases) {
    Diags d;
    Compile(c.text, d);
    EXPECT_TRUE(Has(d, c.where, c.message)) << c.text << "\n" << Joined(d);
  }
}

// One run says every error it can find: a name too long, unknown targets, a line that cannot be
// read and a bad escape together. A @topic line in error leaves its name unknown, so names that
// find nothing then are no errors of their own.
TEST(Velc, OneRunSaysEveryError) {
  Diags d;
  EXPECT_TRUE(Compile("@namesize 8\n@topic abcdefghijklmnopqrst\nsee [[gamma]] and [[Alpah]]\n@bold\n"
                      "bad \\q escape\n@topic Alpha\nx\n",
                      d)
                  .empty());
  EXPECT_EQ(Joined(d),
            "t.vhs:2:1: error: the name has 20 characters; NameSize 8 holds at most 7\n"
            "t.vhs:3:5: error: unknown cross-reference target \"gamma\"\n"
            "t.vhs:3:19: error: unknown cross-reference target \"Alpah\"; did you mean \"Alpha\"?\n"
            "t.vhs:4:1: error: unknown directive @bold\n"
            "t.vhs:5:5: error: unknown escape; write \\\\ for a backslash\n");
  Diags lost;
  EXPECT_TRUE(Compile("@order B\n@topic A\nsee [[B]]\n@topic B\xC3\n@topic C\n@sametext B\n", lost).empty());
  EXPECT_EQ(Joined(lost), "t.vhs:4:9: error: invalid UTF-8\n");
}

TEST(Velc, MessagesComeInSourceOrder) {
  Diags d;
  Bytes out;
  velc::CompileSources(
      {{"z.vhs", "@width 8\n@topic A\n1234567\n[[Nowhere]]\n@topic a\n"}, {"a.vhs", "@topic A\n"}}, out, d);
  const char* expected[] = {
      "z.vhs:3:5: warning: the line is wider", "z.vhs:4:1: error: unknown cross-reference",
      "z.vhs:5:1: warning: topic 2 has the same name", "a.vhs:1:1: warning: topic 3 has the same"};
  ASSERT_EQ(d.List.size(), std::size(expected)) << Joined(d);
  for (size_t i = 0; i < d.List.size(); ++i)
    EXPECT_EQ(velc::FormatDiag(d.List[i]).rfind(expected[i], 0), 0u) << Joined(d);
  // A source without topics of its own leaves the last topic of the one before as it was.
  Diags two;
  velc::CompileSources({{"a.vhs", "@width 8\n@topic A\n1234567\n"}, {"b.vhs", "@# none\n"}}, out, two);
  EXPECT_EQ(Joined(two),
            "a.vhs:3:5: warning: the line is wider than the 4 text columns of the window; the rest "
            "of it is cut off\n");
}

TEST(Velc, SizeLimitsOfTheFormatAreErrors) {
  // 258 topics with 254-character names: the name table needs 258 x 255 > 65535 bytes.
  std::string many;
  for (int i = 0; i < 258; ++i) many += "@topic " + std::string(250, 'a') + std::to_string(1000 + i) + "\n";
  // A topic of 70000 bytes stored.
  std::string huge = "@topic Big\n";
  for (int i = 0; i < 1000; ++i) huge += std::string(69, static_cast<char>('A' + i % 26)) + "\n";
  // Its lines are all wider than the window too, but the one error says all there is to say.
  const std::string cases[][2] = {
      {many, "exceeds 65535 bytes"},
      {huge, "t.vhs:1:1: error: the topic is 70001 bytes unpacked; it must stay within 65535"}};
  for (const auto& c : cases) {
    Diags d;
    EXPECT_TRUE(Compile(c[0], d).empty());
    EXPECT_NE(Joined(d).find(c[1]), std::string::npos) << Joined(d).substr(0, 400);
    EXPECT_EQ(d.List.size(), 1u) << Joined(d).substr(0, 400);
  }
}

// Topic counts at and around each limit: the text index (10923 topics), the name table (65535
// bytes) and 16-bit topic numbers. A topic past the index's limit is one error at its line and
// ends the reading, so nothing past it is built and names only later topics have are not errors.
TEST(Velc, TopicCountsAtAndAroundTheLimits) {
  auto name = [](size_t n, size_t letters) {
    std::string s(letters, 'a');
    for (size_t k = letters; k-- > 0; n /= 26) s[k] = static_cast<char>('a' + n % 26);
    return s;
  };
  auto source = [&](const std::string& head, size_t topics, size_t letters) {
    // Topic n on line n + 1, the first referring to the last.
    std::string s = head + "@topic " + name(0, letters) + "\n[[" + name(topics - 1, letters) + "]]\n";
    for (size_t n = 1; n < topics; ++n) s += "@topic " + name(n, letters) + "\n";
    return s;
  };
  struct Case {
    std::string head;
    size_t topics, letters;
    std::string error;  // the one error, or empty
  } cases[] = {
      {"", 10923, 3, ""},
      {"", 10924, 3, "t.vhs:10925:1: error: more than 10923 topics"},
      {"", 65535, 4, "t.vhs:10925:1: error: more than 10923 topics"},
      {"", 65536, 4, "t.vhs:10925:1: error: more than 10923 topics"},
      {"", 65537, 4, "t.vhs:10925:1: error: more than 10923 topics"},
      {"@namesize 6\n", 10922, 3, ""},
      {"@namesize 6\n", 10923, 3,
       "t.vhs:1:1: error: the name table (10923 topics x NameSize 6) exceeds 65535"},
      // NameSize 6 from the longest name: the first topic whose name does not fit is named.
      {"", 10923, 5, "t.vhs:10924:1: error: the name table (10923 topics x NameSize 6) exceeds 65535"},
      {"", 10922, 5, ""},
  };
  for (const Case& c : cases) {
    Diags d;
    const Bytes file = Compile(source(c.head, c.topics, c.letters), d);
    const std::string what = std::to_string(c.topics) + " topics " + c.head;
    if (c.error.empty()) {
      ASSERT_FALSE(file.empty()) << what << Joined(d);
      EXPECT_EQ(HeaderFrom(file.data()).TopicCount, c.topics) << what;
      continue;
    }
    EXPECT_TRUE(file.empty()) << what;
    EXPECT_EQ(d.Errors(), 1u) << what << Joined(d).substr(0, 400);
    EXPECT_EQ(Joined(d).rfind(c.error, 0), 0u) << what << Joined(d).substr(0, 400);
  }
}

TEST(Velc, WarnsWhatTheViewerWouldDrop) {
  std::string pages = "@topic P\n";
  for (int i = 0; i < 19 * 19; ++i) pages += "line\n";
  pages += "dropped\n";
  // The same with blank lines, which are kept back until text follows them: the 20th page starts
  // on one.
  const std::string blankPages = "@topic P\nx\n" + std::string(19 * 19, '\n') + "y\n\n\n";
  std::string refs = "@topic R\n";
  for (int i = 0; i < 50; ++i) refs += "[[R]]\n";
  refs += "x [[R]]\n";
  struct Case {
    std::string text;
    const char* where;
    const char* message;
  } cases[] = {
      {pages, "t.vhs:363:1: warning", "more than 19 pages"},
      {blankPages, "t.vhs:363:1: warning", "more than 19 pages"},
      {refs, "t.vhs:52:3: warning", "more than 50 cross-references"},
      // The viewer's three highlights and cross-references share one colour, and a switch closes
      // the top level by its colour: {2} ends the {1}, and the [[ ends the highlight around it.
      {"@topic D\nx {1}a{2}b{2}c{1}{3}d{2}\n", "t.vhs:2:7: warning", "ends the highlight {1} opened"},
      {"@topic H\n{1}see [[H]] here{1}\n", "t.vhs:2:8: warning", "cross-reference inside a highlight"},
      {"@width 10\n@topic W\n123456\n1234567\n", "t.vhs:4:7: warning", "wider than the 6 text columns"},
      {"@topic X\n[[X|a {1}b{1}]]\n", "t.vhs:2:7: warning", "inside a cross-reference"},
      // Every wide line of a topic in one message; a highlight that stays on to the end.
      {"@width 10\n@topic W\n1234567\n1234567\nok\n12345678\n", "t.vhs:3:7: warning",
       "wider than the 6 text columns of the window; the rest of it is cut off (and 2 more lines of this "
       "topic)\n"},
      {"@topic U\nx {2}on and\non\n", "t.vhs:2:3: warning",
       "the highlight {2} switched on here is never switched off; the rest of the topic shows in it"},
      {"@topic U\n{1}a{1} {3}b{3}{1}c\n", "t.vhs:2:16: warning", "the highlight {1} switched on here"},
  };
  for (const Case& c : cases) {
    Diags d;
    EXPECT_FALSE(Compile(c.text, d).empty());
    EXPECT_TRUE(Has(d, c.where, c.message)) << Joined(d);
    EXPECT_EQ(d.Warnings(), 1u) << Joined(d);
  }
  // The viewer's layout of those texts in the shell's window keeps what the warnings say: 19
  // pages, the 20th starting at the warned line, and 50 of the 51 cross-references.
  for (const std::string* text : std::initializer_list<const std::string*>{&pages, &blankPages, &refs}) {
    Bytes out;
    Diags d;
    writer::HelpSource meant;
    ASSERT_TRUE(velc::CompileSources({{"t.vhs", *text}}, out, d, &meant)) << Joined(d);
    const std::string& body = meant.Topics.at(0).Text;
    const PageLayout layout = ViewerLayout(body + '\0', 64, OpenBottom - OpenTop + 1, HelpColors);
    if (text == &refs) {
      EXPECT_EQ(layout.SpotCount, MaxSpots);
      EXPECT_EQ(std::count(body.begin(), body.end(), static_cast<char>(XrefStart)), MaxSpots + 1);
      continue;
    }
    // What the 20th page would show starts at the warned line 363, the 362nd of the topic.
    EXPECT_EQ(layout.PageCount, MaxPages);
    EXPECT_EQ(body.substr(layout.PageStart[MaxPages + 1]), text == &pages ? "dropped\r" : "\ry\r");
  }
  // Exactly 19 full pages, 50 references, highlights one after another and full-width lines
  // are fine.
  std::string fits = "@width 10\n@topic F\n";
  for (int i = 0; i < 19 * 19 - 1; ++i) fits += "123456  \n";
  fits += "{1}a{1}{2}b{2}[[F]]{3}c{3}\n";
  Diags d;
  Compile(fits, d);
  EXPECT_EQ(d.List.size(), 0u) << Joined(d);
}

// The checker and the viewer read a text alike: the same pages from the same places, the same
// cross-references at the same places, and a warning exactly where the layout drops pages or
// cross-references. Texts of every control byte, in windows of any height and colours that are
// alike or not.
TEST(Velc, CheckerAndLayoutAgreeOnPagesAndCrossReferences) {
  std::mt19937 rng(21);
  const uint8_t alphabet[] = {'a',       'b',       ' ',       1,       2,       3,
                              XrefStart, XrefDelim, XrefDelim, LineEnd, LineEnd, PageBreak};
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  int pagesCut = 0, xrefsCut = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t len = pick(round % 10 == 0 ? 4000 : 400);
    for (size_t i = 0; i < len; ++i) {
      // Page breaks in half of the texts only, so that the others reach 50 cross-references.
      const uint8_t b = alphabet[pick(sizeof alphabet - round % 2)];
      text += static_cast<char>(b);
      if (b == XrefStart) text += {static_cast<char>(pick(256)), static_cast<char>(pick(256))};
    }
    if (pick(20) == 0) text += '\0';  // a zero byte before the end
    text += '\0';
    const auto winWidth = static_cast<uint8_t>(4 + pick(80));
    const auto rows = static_cast<uint8_t>(3 + pick(round % 7 == 0 ? 3 : 25));
    uint8_t colors[8] = {0x7E, 0x1E, 0x0E, 0x4E, 0x2E, 0x2E, 0x2E, 0x2E};
    for (int i = 4; i < 8; ++i) colors[i] = pick(3) == 0 ? 0x3F : 0x2E;
    velc::ShownWindow window;
    window.PageRows = PageRows(rows);
    std::copy(colors, colors + 8, window.Colors);

    velc::TextShape shape;
    const auto issues = velc::LayoutIssues(text, winWidth, window, &shape);
    const PageLayout layout = ViewerLayout(text, winWidth, rows, colors);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(shape.Pages, layout.PageCount);
    ASSERT_EQ(shape.PageStarts.size(), layout.PageCount);
    for (uint8_t k = 1; k <= layout.PageCount; ++k) EXPECT_EQ(shape.PageStarts[k - 1], layout.PageStart[k]);
    ASSERT_EQ(std::min<size_t>(shape.Xrefs.size(), MaxSpots), layout.SpotCount);
    for (uint8_t k = 1; k <= layout.SpotCount; ++k) {
      const auto& x = shape.Xrefs[k - 1];
      const XrefSpot& spot = layout.Spots[k];
      EXPECT_EQ(x.Page, spot.Page);
      EXPECT_EQ(std::min<uint32_t>(x.Row, 255), spot.Row);
      EXPECT_EQ(std::min<uint32_t>(x.Col, 255), spot.Col);
      EXPECT_EQ(x.Target, spot.Target);
    }
    auto warned = [&](const std::string& what) {
      return std::any_of(issues.begin(), issues.end(),
                         [&](const velc::TextIssue& i) { return i.Text.find(what) != std::string::npos; });
    };
    EXPECT_EQ(warned("more than 50 cross-references"), shape.Xrefs.size() > MaxSpots);
    // Pages are dropped only past the 19th, from where the 19th ends.
    for (const velc::TextIssue& i : issues) {
      if (i.Text.find("more than 19 pages") == std::string::npos) continue;
      ++pagesCut;
      EXPECT_EQ(layout.PageCount, MaxPages);
      EXPECT_GE(i.Offset, layout.PageStart[MaxPages + 1]);
    }
    xrefsCut += shape.Xrefs.size() > MaxSpots;
  }
  // The texts reach both limits.
  EXPECT_GT(pagesCut, 0);
  EXPECT_GT(xrefsCut, 0);
}

// vel opens its help window at column 10: 71 columns fit an 80-column screen, 72 run off it. The
// compiler warns at the @width line, the checker for the file, and the wider file still compiles.
TEST(Velc, WarnsOfAWindowWiderThanAnEightyColumnScreenShows) {
  const std::string tail =
      " is more than an 80-column screen shows: vel opens the help window at column 10, "
      "where 71 columns fit, and this one ends on column 81\n";
  for (const auto& [width, warned] : {std::pair{71, false}, {72, true}}) {
    const std::string w = std::to_string(width);
    Diags d;
    const Bytes file = Compile("@width " + w + "\n@topic W\nx\n", d);
    ASSERT_FALSE(file.empty()) << Joined(d);
    EXPECT_EQ(Joined(d), warned ? "t.vhs:1:1: warning: @width 72" + tail : "");
    Diags c;
    EXPECT_TRUE(velc::CheckHelpFile("w.hlp", file, c));
    EXPECT_EQ(Joined(c), warned ? "w.hlp: warning: WinWidth 72" + tail : "");
  }
}

// The topic list inside the help window divides the window's inside among its columns: at
// @width 40 the 3 columns hold 12 characters, a blank and 11 of EXIT_SUCCESS. Unlisted names and
// a list that is not offered at all are no cut.
TEST(Velc, WarnsOfATopicListThatCutsNames) {
  const std::string topics = "@topic fopen\nx\n@topic printf\nx\n@topic strlen\nx\n";
  const std::string cut =
      "warning: the topic list inside the help window (F1) shows names of at most 11 characters in "
      "its 3 columns, and a listed name has 12: it is cut; ";
  struct {
    std::string head, extra, compiled, checked;
  } cases[] = {
      {"@width 40\n", "@topic EXIT_SUCCESS\nx\n", "t.vhs:1:1: " + cut + "@width 41 shows every name whole\n",
       "w.hlp: " + cut + "WinWidth 41 shows every name whole\n"},
      {"@width 41\n", "@topic EXIT_SUCCESS\nx\n", "", ""},
      {"@width 40\n", "@topic EXIT_SUCCESS\n@unlisted\nx\n", "", ""},
      {"@width 20\n", "@topic EXIT_SUCCESS_AND_MORE\nx\n", "", ""},  // 16 columns hold no column of 27
  };
  for (const auto& c : cases) {
    Diags d;
    const Bytes file = Compile(c.head + topics + c.extra, d);
    ASSERT_FALSE(file.empty()) << Joined(d);
    EXPECT_EQ(Joined(d), c.compiled) << c.head << c.extra;
    Diags k;
    EXPECT_TRUE(velc::CheckHelpFile("w.hlp", file, k));
    EXPECT_EQ(Joined(k), c.checked) << c.head << c.extra;
  }
  // Without @width (64) the message stands at the file: 3 columns of 20 cut a name of 20.
  Diags d;
  ASSERT_FALSE(Compile("@topic NAME_OF_TWENTY_CHARS\nx\n", d).empty());
  EXPECT_TRUE(Has(d, "t.vhs: warning: the topic list", "@width 65 shows every name whole")) << Joined(d);
}

// The page size and the colours come from the window checked against: other colours for the
// highlights keep a switch from ending another, and a smaller page holds fewer lines.
TEST(Velc, LayoutIssuesFollowTheWindowGiven) {
  using namespace std::string_literals;
  const std::string mixed = "x \x01"s + "a\x02" + "b\x02" + "c\x01" + '\0';
  velc::ShownWindow distinct = velc::ShellWindow();
  distinct.Colors[5] = 0x1F, distinct.Colors[6] = 0x4F, distinct.Colors[7] = 0x5F;
  const auto shell = velc::LayoutIssues(mixed, 40);
  ASSERT_EQ(shell.size(), 1u);
  EXPECT_NE(shell[0].Text.find("ends the highlight {1}"), std::string::npos) << shell[0].Text;
  EXPECT_TRUE(velc::LayoutIssues(mixed, 40, distinct).empty());

  std::string lines;
  for (int i = 0; i < 19 * 2; ++i) lines += "l\r";
  lines += "last"s + '\0';
  velc::ShownWindow small = velc::ShellWindow();
  for (const auto& [rows, dropped] : {std::pair{uint16_t{2}, true}, {uint16_t{3}, false}}) {
    small.PageRows = rows;
    const auto issues = velc::LayoutIssues(lines, 40, small);
    EXPECT_EQ(!issues.empty() && issues[0].Text.find("more than 19 pages") != std::string::npos, dropped)
        << rows;
  }
}

// Total stored bytes of the texts packed against a table.
size_t PackedSize(const std::vector<std::string>& texts, const std::vector<uint8_t>& table) {
  size_t n = 0;
  for (const std::string& t : texts) n += writer::PackText(table.data(), t + '\0').size();
  return n;
}

TEST(Velc, CharTableIsOptimalAgainstEverySubset) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    const int distinct = 15 + round % 4;  // 15 to 18 byte values, the end byte among them
    std::vector<std::string> texts(1 + round % 3);
    for (std::string& t : texts) {
      const int len = 5 + static_cast<int>(rng() % 40);  // odd and even lengths: filler or not
      for (int i = 0; i < len; ++i) {
        // Skewed frequencies so that the choice matters.
        const int v = static_cast<int>(std::min(rng() % distinct, rng() % distinct));
        t += v == 0 ? 'z' : static_cast<char>('a' + v - 1);
      }
    }
    const size_t best = PackedSize(texts, writer::BestCharTable(texts));
    std::vector<uint8_t> alphabet = {0};
    for (int v = 1; v < distinct; ++v) alphabet.push_back(static_cast<uint8_t>(v == 0 ? 'z' : 'a' + v - 1));
    alphabet[0] = 0;
    alphabet.push_back('z');
    std::sort(alphabet.begin(), alphabet.end());
    alphabet.erase(std::unique(alphabet.begin(), alphabet.end()), alphabet.end());
    // Every 15-subset of the bytes in use (or all of them when there are fewer).
    const size_t n = alphabet.size();
    std::vector<bool> pick(n, false);
    std::fill(pick.begin(), pick.begin() + static_cast<long>(std::min<size_t>(15, n)), true);
    std::sort(pick.begin(), pick.end());
    size_t brute = SIZE_MAX;
    do {
      std::vector<uint8_t> table;
      for (size_t i = 0; i < n; ++i)
        if (pick[i]) table.push_back(alphabet[i]);
      table.resize(16, table[0]);
      brute = std::min(brute, PackedSize(texts, table));
    } while (std::next_permutation(pick.begin(), pick.end()));
    EXPECT_EQ(best, brute) << "round " << round;
  }
}

TEST(Velc, MaxTopicSizeIsTheSmallestThatUnpacksInPlace) {
  // Texts heavy in bytes outside the table unpack slower than they are read and need room
  // beyond their stored length; the largest need decides.
  std::string src = "@topic A\neeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\n@topic B\n";
  for (int i = 0; i < 30; ++i)
    src += "\\x" + std::string(1, "89ABCDEF"[i % 8]) + std::string(1, "0123456789"[i % 10]);
  src += "ee\n@topic C\nshort\n";
  const Bytes file = CompileOk(src);
  Diags d;
  const velc::FileModel m = velc::ReadHelpImage("f", file, d);
  ASSERT_TRUE(m.Readable);
  const uint16_t size = m.Header.MaxTopicSize;
  int broken = 0;
  for (const velc::FileTopic& t : m.Topics) {
    std::string out;
    EXPECT_EQ(velc::DecodeInPlace(m.Header.CharTable, t.Stored.data(), t.Stored.size(), size, out),
              velc::Unpack::Ok);
    if (velc::DecodeInPlace(m.Header.CharTable, t.Stored.data(), t.Stored.size(), size - 1u, out) !=
        velc::Unpack::Ok)
      ++broken;
    EXPECT_EQ(SmallestRoom(m.Header.CharTable, t.Stored.data(), static_cast<uint32_t>(t.Stored.size())),
              writer::InPlaceSize(m.Header.CharTable, t.Decoded.substr(0, t.Decoded.find('\0') + 1)));
  }
  EXPECT_GE(broken, 1);
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Velc, CommandLine) {
  test::TempDir dir;
  const std::string bad = dir.Write("bad.vhs", Of("@topic D\n[[Nowhere]]\n"));
  const std::string good = dir.Write("good.vhs", Of("@topic A\nhi\n@topic B\n[[A]]\n@topic C\nc\n"));
  const std::string wide = dir.Write("wide.vhs", Of("@width 8\n@topic A\n12345\n"));
  const std::string hlp = dir.Path() + "/out.hlp";
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Larger than any help file: a text of 65535 bytes at the last position an index can name.
  const std::string huge = dir.Path() + "/huge.hlp";
  ASSERT_EQ(truncate(dir.Write("huge.hlp", Of("TPH2")).c_str(), 0xFFFFFFFEll + 0xFFFF + 1), 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"--version"}, 0, ""},
      {{}, 2, "no input file"},
      {{good}, 2, "no output file"},
      {{"--frob", good}, 2, "unknown option"},
      {{bad, "-o", hlp}, 1, "bad.vhs:2:1: error: unknown cross-reference target"},
      {{dir.Path() + "/missing.vhs", "-o", hlp}, 1, "cannot read"},
      {{dir.Path(), "-o", hlp}, 1, "cannot read it: Is a directory"},
      {{"--check", dir.Path()}, 1, "cannot read it: Is a directory"},
      // Neither a FIFO nor a device is read: one would block, the other never end.
      {{"--check", fifo}, 1, "fifo: error: cannot read it: not a regular file"},
      {{"--check", "/dev/zero"}, 1, "/dev/zero: error: cannot read it: not a regular file"},
      {{"--decompile", huge}, 1, "more than any help file can have"},
      // An output is a file of its own: a device is not written.
      {{good, "-o", "/dev/full"}, 1, "/dev/full: error: cannot write it: not a regular file"},
      {{good, "-o", hlp}, 0, ""},
      {{"--check", hlp}, 0, ""},
      {{"--check", hlp, good}, 2, "out.hlp is a help file; --check takes it alone"},
      // A source is checked by compiling it to nowhere.
      {{"--check", good}, 0, ""},
      {{"--check", good, bad}, 1, "bad.vhs:2:1: error: unknown cross-reference target"},
      {{"--check", wide}, 0, "wide.vhs:3:5: warning: the line is wider"},
      {{"--decompile", hlp, "-o", fifo}, 1, "fifo: error: cannot write it: not a regular file"},
      {{"--decompile", hlp, "-o", dir.Path() + "/back.vhs"}, 0, ""},
      {{dir.Path() + "/back.vhs", "-o", dir.Path() + "/back.hlp"}, 0, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(velc::RunVelc(c.args, out, err), c.code) << err.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
  }
  std::ifstream a(hlp, std::ios::binary), b(dir.Path() + "/back.hlp", std::ios::binary);
  const std::string first((std::istreambuf_iterator<char>(a)), {}),
      second((std::istreambuf_iterator<char>(b)), {});
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);

  // Bytes after the last text are not read, and decompiling says that they are not kept.
  const std::string tail = dir.Write("tail.hlp", Of(first + "junk"));
  std::ostringstream out, err;
  EXPECT_EQ(velc::RunVelc({"--decompile", tail}, out, err), 0);
  EXPECT_NE(err.str().find("4 bytes after its last text"), std::string::npos) << err.str();
  EXPECT_NE(out.str().find("@topic A\nhi\n\n@topic B\n[[A]]\n\n@topic C\nc\n"), std::string::npos)
      << out.str();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Bytes no one wrote as a source (a help file with a damaged start, a binary) are refused in one
// line instead of a message for each bad byte; an output that is one of the inputs, under any
// spelling of its path, is refused with nothing written.
TEST(Velc, InputsThatAreNoSourceAndOutputsThatAreInputs) {
  test::TempDir dir;
  const std::string good = dir.Write("good.vhs", Of("@topic A\nhi\n"));
  const std::string other = dir.Write("other.vhs", Of("@topic B\n[[A]]\n"));
  const std::string hlp = dir.Path() + "/good.hlp";
  {
    std::ostringstream out, err;
    ASSERT_EQ(velc::RunVelc({good, "-o", hlp}, out, err), 0) << err.str();
  }
  std::string damaged = ReadAll(hlp);
  damaged.replace(0, 4, "XXXX");
  dir.Write("damaged.hlp", Of(damaged));
  dir.Write("late.vhs", Of(std::string("@topic A\nhi\n") + '\0' + "\n"));
  dir.Write("latin1.vhs", Of("@topic caf\xE9\nhi\n"));
  dir.Write("second.vhs", Of("@topic A\nab\xC3\n"));
  ASSERT_EQ(link(good.c_str(), (dir.Path() + "/hard.vhs").c_str()), 0);
  ASSERT_EQ(symlink(other.c_str(), (dir.Path() + "/soft.vhs").c_str()), 0);
  const std::string& d = dir.Path();
  struct Case {
    std::vector<std::string> args;
    std::string err;  // all of it
  } cases[] = {
      {{"--check", d + "/damaged.hlp"},
       d + "/damaged.hlp: error: not a help file (no TPH2 at byte 0) and not a help source (a NUL byte on "
           "line "
           "1)\n"},
      {{"--check", d + "/late.vhs"},
       d + "/late.vhs: error: not a help file (no TPH2 at byte 0) and not a help source (a NUL byte on line "
           "3)\n"},
      {{d + "/latin1.vhs", "-o", d + "/x.hlp"},
       d + "/latin1.vhs: error: not a help file (no TPH2 at byte 0) and not a help source (invalid UTF-8 on "
           "line "
           "1)\n"},
      {{hlp, "-o", d + "/x.hlp"},
       hlp + ": error: it is a help file, not a help source (velc --decompile turns it into one)\n"},
      // Past the first line, bad bytes are a source's errors, each at its place.
      {{"--check", d + "/second.vhs"}, d + "/second.vhs:2:3: error: invalid UTF-8\n"},
      {{good, "-o", good},
       good + ": error: cannot write it: it is the same file as the input " + good + "\n"},
      {{good, "-o", d + "/./good.vhs"},
       d + "/./good.vhs: error: cannot write it: it is the same file as the input " + good + "\n"},
      {{good, other, "-o", d + "/hard.vhs"},
       d + "/hard.vhs: error: cannot write it: it is the same file as the input " + good + "\n"},
      {{good, other, "-o", d + "/soft.vhs"},
       d + "/soft.vhs: error: cannot write it: it is the same file as the input " + other + "\n"},
      {{"--decompile", hlp, "-o", hlp},
       hlp + ": error: cannot write it: it is the same file as the input " + hlp + "\n"},
  };
  const std::string before[] = {ReadAll(good), ReadAll(other), ReadAll(hlp)};
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(velc::RunVelc(c.args, out, err), 1) << err.str();
    EXPECT_EQ(err.str(), c.err);
  }
  EXPECT_EQ(ReadAll(good), before[0]);
  EXPECT_EQ(ReadAll(other), before[1]);
  EXPECT_EQ(ReadAll(hlp), before[2]);
  struct stat st;
  EXPECT_NE(stat((d + "/x.hlp").c_str(), &st), 0);
}

// The program itself, with its standard output on a full device: every output is flushed and
// closed before velc reports success.
TEST(Velc, StandardOutputOnAFullDeviceFails) {
  const char* dir = std::getenv("VEL_BUILD_DIR");
  if (!dir) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  test::TempDir tmp;
  const std::string src = tmp.Write("t.vhs", Of("@topic A\nhi\n"));
  const std::string velc = std::string(dir) + "/velc";
  ASSERT_EQ(std::system((velc + " " + src + " -o " + tmp.Path() + "/t.hlp").c_str()), 0);
  for (const std::string& args : {"--decompile " + tmp.Path() + "/t.hlp", std::string("--version")}) {
    const std::string cmd = velc + " " + args + " >/dev/full 2>" + tmp.Path() + "/err";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << cmd;
    std::ifstream e(tmp.Path() + "/err");
    const std::string msg((std::istreambuf_iterator<char>(e)), {});
    EXPECT_NE(msg.find("cannot write standard output: No space left on device"), std::string::npos) << msg;
  }
}

// An output that cannot be written whole (here past the file size limit) is left as it was, with
// no temporary file beside it; one written whole keeps the file's permissions.
TEST(Velc, AnOutputIsReplacedOnlyWhenWrittenWhole) {
  const char* dir = std::getenv("VEL_BUILD_DIR");
  if (!dir) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  test::TempDir tmp;
  std::string src;
  for (int n = 0; n < 400; ++n)
    src += "@topic t" + std::to_string(n) + "\ntext of topic " + std::to_string(n * 7919) + "\n";
  const std::string source = tmp.Write("big.vhs", Of(src));
  const std::string out = tmp.Write("out.hlp", Of("old"));
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const std::string velc = std::string(dir) + "/velc " + source + " -o " + out + " 2>" + tmp.Path() + "/err";
  // 16 blocks of 512 bytes, less than the file; with SIGXFSZ ignored a write past it fails.
  int status = std::system(("sh -c \"trap '' XFSZ; ulimit -f 16; " + velc + "\"").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(ReadAll(tmp.Path() + "/err").find("out.hlp: error: cannot write it: File too large"),
            std::string::npos)
      << ReadAll(tmp.Path() + "/err");
  EXPECT_EQ(ReadAll(out).substr(0, 16), "old");
  std::set<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) files.insert(e.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"big.vhs", "err", "out.hlp"}));
  status = std::system(velc.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(tmp.Path() + "/err");
  EXPECT_GT(ReadAll(out).size(), 16u * 512);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Out of memory, velc ends with a message and exit code 1, not with an uncaught exception: the
// program with its address space capped at 64 MB, on a source of 48 MB.
TEST(Velc, RunningOutOfMemoryEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#endif
  const char* dir = std::getenv("VEL_BUILD_DIR");
  if (!dir) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  test::TempDir tmp;
  std::string src;
  for (int n = 0; src.size() < (48u << 20); ++n)
    src += "@topic t" + std::to_string(n) + "\n" + std::string(1000, 'x') + "\n";
  const std::string path = tmp.Write("big.vhs", Of(src));
  src.clear();
  const std::string cmd = "ulimit -v 65536; " + std::string(dir) + "/velc " + path + " -o " + tmp.Path() +
                          "/big.hlp 2>" + tmp.Path() + "/err";
  const int status = std::system(("sh -c '" + cmd + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::ifstream e(tmp.Path() + "/err");
  const std::string msg((std::istreambuf_iterator<char>(e)), {});
  EXPECT_EQ(msg, "velc: error: out of memory\n");
}

// A help file is read only where its index points: a text after a gap is found where it lies
// (and the decompiled source said to compile to other bytes, from that topic's index entry on),
// and one far into a sparse file costs only its own bytes: velc checks it in 64 MB of address
// space, where reading up to it would take 4 GB.
TEST(Velc, AHelpFileIsReadOnlyWhereItsIndexPoints) {
  test::TempDir tmp;
  const Bytes file = CompileOk("@topic a\nfar away\n@topic b\nnear\n");
  const HelpFileHeader h = HeaderFrom(file.data());
  const TopicIndexEntry e = IndexEntryFrom(file.data() + IndexEntryPos(h, 1));
  const Bytes text(file.begin() + e.TextPos, file.begin() + e.TextPos + e.TextLen);
  auto moved = [&](const std::string& name, uint32_t pos) {
    Bytes head = file;
    StoreIndexEntry({pos, e.TextLen}, head.data() + IndexEntryPos(h, 1));
    const std::string path = tmp.Path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    out.seekp(pos);  // past the end: a hole
    out.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
    return path;
  };
  const std::string gap = moved("gap.hlp", static_cast<uint32_t>(file.size() + 1000));
  std::ostringstream out, err;
  EXPECT_EQ(velc::RunVelc({"--check", gap}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(velc::RunVelc({"--decompile", gap}, out, err), 0) << err.str();
  EXPECT_EQ(err.str(), gap +
                           ": warning: compiling this source gives other bytes than the file's, first in "
                           "the text index entry of topic 1\n");
  EXPECT_NE(out.str().find("@topic a\nfar away\n"), std::string::npos) << out.str();

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#endif
  const char* dir = std::getenv("VEL_BUILD_DIR");
  if (!dir) GTEST_SKIP() << "VEL_BUILD_DIR is not set";
  const std::string sparse = moved("sparse.hlp", 0xF0000000u);
  const std::string cmd =
      "ulimit -v 65536; " + std::string(dir) + "/velc --check " + sparse + " 2>" + tmp.Path() + "/err";
  const int status = std::system(("sh -c '" + cmd + "'").c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(tmp.Path() + "/err"), "");
}

// No byte of a source or of a file name reaches the terminal as a control: escape sequences, C1
// controls and bytes that are not UTF-8 are written out in every message.
TEST(Velc, MessagesShowControlCharactersEscaped) {
  const std::string osc = "\x1B]52;c;aGk=\x07\x1B[2J";
  Diags d;
  Compile("@bold" + osc + "\xC2\x9B\x7F\n@topic A\n", d);
  ASSERT_EQ(d.List.size(), 1u);
  const std::string line = velc::FormatDiag(d.List[0]);
  EXPECT_EQ(line, "t.vhs:1:1: error: unknown directive @boldU+001B]52;c;aGk=U+0007U+001B[2J?U+007F");
  std::ostringstream out, err;
  velc::RunVelc({"--check", "/nonexistent/" + osc + "\xC2\x9B\xFF"}, out, err);
  EXPECT_EQ(err.str(),
            "/nonexistent/U+001B]52;c;aGk=U+0007U+001B[2JU+009B\\xFF: error: cannot read it: No such file or "
            "directory\n");
  for (const char* mode : {"--check", "--man"}) {
    std::ostringstream out2, err2;
    EXPECT_EQ(velc::RunVelc({mode, "--" + osc, "-o", "x"}, out2, err2), 2) << mode;
    const std::string text = err2.str();
    EXPECT_EQ(text.substr(0, text.find('\n')), "velc: unknown option --U+001B]52;c;aGk=U+0007U+001B[2J")
        << mode;
  }
  // A decompiled source names its file as messages do: the name's controls and line ends act
  // on no terminal and start no line, and the source compiles back without a word.
  test::TempDir dir;
  const std::string hostile = dir.Write(osc + "\n@topic x\xFF.hlp", CompileOk("@topic A\nhi\n"));
  std::ostringstream source, said;
  ASSERT_EQ(velc::RunVelc({"--decompile", hostile}, source, said), 0) << said.str();
  EXPECT_EQ(said.str(), "");
  EXPECT_EQ(source.str().substr(0, source.str().find('\n')),
            "@# Help source decompiled from " + dir.Path() +
                "/U+001B]52;c;aGk=U+0007U+001B[2JU+000A@topic x\\xFF.hlp by velc.");
}

// Like a compiler's error limit: the first errors are shown, the rest counted.
TEST(Velc, ErrorsPastTheLimitAreCounted) {
  std::string src = "@topic A\n";
  for (int i = 0; i < 1000; ++i) src += "\\q\n";
  Diags d;
  EXPECT_TRUE(Compile(src, d).empty());
  EXPECT_EQ(d.Errors(), 1000u);
  EXPECT_EQ(std::count_if(d.List.begin(), d.List.end(), [](const velc::Diag& x) { return x.Error; }),
            Diags::MaxShown);
  EXPECT_TRUE(Has(d, "t.vhs:2:1: error", "unknown escape")) << Joined(d);
  EXPECT_EQ(velc::HiddenCount(d), "velc: 900 more errors not shown");
  test::TempDir dir;
  std::ostringstream out, err;
  EXPECT_EQ(velc::RunVelc({"--check", dir.Write("e.vhs", Of(src))}, out, err), 1);
  EXPECT_NE(err.str().find("\nvelc: 900 more errors not shown\n"), std::string::npos);
}

}  // namespace
}  // namespace vel
