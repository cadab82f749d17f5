// Writes the seed corpus of the fuzz targets: small help files made with the help writer, valid
// ones and ones that break the format's limits in each way the readers guard against, the
// bundled help file, whole-program runs over them, topic texts with window geometries, terminal
// byte streams, help sources for velc, and help files for the decompile round trip.
// Usage: make_seeds <corpus directory> [bundled VEL.HLP]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/inputs.h"
#include "helpfile/helpfile.h"
#include "tools/helpwriter/helpwriter.h"

using namespace vel;
using namespace vel::fuzz;
namespace fs = std::filesystem;
using writer::Bytes;
using writer::HelpSource;
using writer::Xref;

namespace {

fs::path Root;
int Failures = 0;

void Save(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(Root / target);
  std::ofstream out(Root / target / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Build(const HelpSource& source) {
  std::string error;
  Bytes bytes = writer::BuildHelpFile(source, &error);
  if (bytes.empty()) {
    std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
    ++Failures;
  }
  return bytes;
}

HelpSource Source(std::vector<writer::Topic> topics, uint8_t width = 60) {
  HelpSource s;
  s.WinWidth = width;
  s.Topics = std::move(topics);
  return s;
}

void Put16(Bytes& b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
size_t TextIndexAt(const Bytes& b, uint16_t n) { return IndexEntryPos(HeaderFrom(b.data()), n); }

// Topic n's name as stored.
std::string NameOf(const Bytes& b, uint16_t n) {
  const size_t at = NamePos(HeaderFrom(b.data()), n);
  return std::string(reinterpret_cast<const char*>(&b[at + 1]), b[at]);
}

std::string Lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\r";
  return s;
}

// Topic texts with every kind of control byte.
std::string Contents() {
  return "\x01"
         "Contents\x01\r\rSee " +
         Xref(2, "printf") + " and " + Xref(3, "fopen") + ", or the " + Xref(4, "Index") + ".\r" +
         Xref(2, "left") + "   " + Xref(3, "mid") + "          " + Xref(4, "right") +
         "\r\x02"
         "bold "
         "\x03"
         "both\x03\x02 plain\r" +
         Lines(14, "A line of text that fills the page.") + "\x0cPage two: " + Xref(1, "back to contents") +
         "\r" + Lines(30, "more") + Xref(2, "last page");
}
std::string Printf() {
  return "int printf(const char *format, ...);\r\r" + Xref(3, "fopen") + "  " + Xref(1, "Contents") +
         "\r\x0c" + "\x0c\x0c" + "After empty page breaks.\r" + std::string(120, 'w') +
         Xref(3, "beyond the right edge");
}

HelpSource Basic(uint8_t width = 60) {
  return Source(
      {{"Contents", Contents()},
       {"printf", Printf()},
       {"fopen", "FILE *fopen(...);\r" + Xref(2, "printf")},
       {"Index", "Topics:\r" + Xref(1, "Contents") + " " + Xref(2, "printf") + " " + Xref(3, "fopen")}},
      width);
}

// Past every fixed limit of a layout: pages, cross-references, colour levels.
std::string Limits() {
  std::string s = "\x01\x02\x03\x01\x02\x03\x01\x02 eight levels\x02\x01\x03\r";
  for (int i = 0; i < 60; ++i)
    s += Xref(static_cast<uint16_t>(i % 5), "x" + std::to_string(i)) + (i % 4 ? " " : "\r");
  for (int p = 0; p < 25; ++p) s += "page " + std::to_string(p) + "\x0c";
  return s;
}

struct HelpSeed {
  std::string Name;
  Bytes File;
};
std::vector<HelpSeed> HelpSeeds;

void AddHelp(const std::string& name, const Bytes& file) {
  HelpSeeds.push_back({name, file});
  Save("helpfile", name + ".hlp", file);
}

void MakeHelpFiles(const fs::path& bundled) {
  const Bytes basic = Build(Basic());
  AddHelp("basic", basic);
  AddHelp("limits", Build(Source({{"limits", Limits()}, {"other", "a\r" + Xref(1, "limits")}})));

  // Targets 0 and beyond the topics, a topic without text, one with an empty text.
  HelpSource odd = Source({{"Odd", Xref(0, "zero") + " " + Xref(999, "far") + " " + Xref(3, "none") + " " +
                                       Xref(4, "empty") + "\r" + Xref(5, "nothing")},
                           {"Back", Xref(1, "odd")},
                           {"NoText", "", false},
                           {"Empty", ""}});
  AddHelp("targets", Build(odd));

  // Index order entries outside the topics, more listed places than topics, none listed.
  HelpSource order = Basic();
  order.IndexOrder = {4, 0, 999, 2};
  Bytes orderFile = Build(order);
  AddHelp("order", orderFile);
  Put16(orderFile, IndexCountAt, 9);
  AddHelp("indexcount", orderFile);
  HelpSource unlisted = Basic();
  unlisted.IndexOrder = {};
  unlisted.IndexCount = 0;
  AddHelp("unlisted", Build(unlisted));

  // Widths and name sizes that leave no room for the topic list, or for a window at all.
  for (int w : {0, 1, 2, 3, 4, 17, 71, 72, 255})
    AddHelp("width" + std::to_string(w), Build(Basic(static_cast<uint8_t>(w))));
  HelpSource narrowNames = Source({{"", "a name of nothing\r" + Xref(2, "b")}, {"", "b"}});
  narrowNames.NameSize = 1;
  AddHelp("namesize1", Build(narrowNames));
  Bytes noNames = basic;
  noNames[NameSizeAt] = 0;
  AddHelp("namesize0", noNames);

  // Buffers too small: a text larger than the buffer, one that cannot unpack in place.
  HelpSource small = Basic();
  small.MaxTopicSize = 8;
  AddHelp("maxsize8", Build(small));
  Bytes zero = basic;
  Put16(zero, MaxTopicSizeAt, 0);
  AddHelp("maxsize0", zero);
  Bytes tight = basic;
  Put16(tight, MaxTopicSizeAt, Get16(basic, TextIndexAt(basic, 1) + TextLenAt));
  AddHelp("maxsize-stored", tight);

  // Stored texts cut short: no end byte, and an escape cut off by the end.
  Bytes cut = basic;
  Put16(cut, TextIndexAt(cut, 1) + TextLenAt, 3);
  AddHelp("cut", cut);
  HelpSource escapes = Source({{"esc", "\xb3\xba\xc4\xcd" + std::string("abcdefghijklmnop")}});
  escapes.CharTable = std::vector<uint8_t>(15, 'z');
  Bytes escFile = Build(escapes);
  Put16(escFile, TextIndexAt(escFile, 1) + TextLenAt, 1);
  AddHelp("escape-cut", escFile);
  Bytes noEnd = Build(escapes);
  Put16(noEnd, TextIndexAt(noEnd, 1) + TextLenAt,
        static_cast<uint16_t>(Get16(noEnd, TextIndexAt(noEnd, 1) + TextLenAt) - 1));
  AddHelp("no-end", noEnd);
  // Six characters fill a buffer of six without an end byte: the end byte goes over the last.
  HelpSource full = Source({{"full", "zzzzzz"}});
  full.CharTable = std::vector<uint8_t>(15, 'z');
  Bytes fullFile = Build(full);
  Put16(fullFile, TextIndexAt(fullFile, 1) + TextLenAt, 3);
  Put16(fullFile, MaxTopicSizeAt, 6);
  AddHelp("no-room", fullFile);

  // Positions and sizes that break the file: past its end, no text, a zero length, a name's
  // length byte beyond its entry, a name table beyond one block, too few bytes for the header.
  Bytes far = basic;
  Put32(far, TextIndexAt(far, 1), 0x7FFFFFF0);
  Put32(far, TextIndexAt(far, 2), NoText);
  Put16(far, TextIndexAt(far, 3) + TextLenAt, 0);
  far[NameTablePos()] = 0xFF;
  AddHelp("positions", far);
  Bytes huge = basic;
  Put16(huge, TopicCountAt, 300);
  huge[NameSizeAt] = 255;
  AddHelp("nametable-64k", huge);
  Bytes many = basic;
  Put16(many, TopicCountAt, 0xFFFF);
  AddHelp("topiccount-ffff", many);
  AddHelp("header-only", Bytes(basic.begin(), basic.begin() + HeaderSize));
  AddHelp("header-short", Bytes(basic.begin(), basic.begin() + HeaderSize - 1));
  Bytes magic = basic;
  magic[MagicAt + 3] = '3';
  AddHelp("bad-magic", magic);
  AddHelp("no-topics", Build(Source({})));

  if (!bundled.empty()) {
    std::ifstream in(bundled, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.empty()) {
      std::fprintf(stderr, "make_seeds: cannot read %s\n", bundled.c_str());
      ++Failures;
    } else {
      AddHelp("bundled", file);
    }
  }
}

// One run of the program: the help file, a screen row with `word` under the cursor, keys.
void AddRun(const std::string& name, const Bytes& file, const std::string& word, uint8_t row,
            std::initializer_list<uint8_t> keys, uint8_t failAt = 0) {
  if (file.size() > 0xFFFF) return;
  Bytes b;
  b.push_back(static_cast<uint8_t>(file.size()));
  b.push_back(static_cast<uint8_t>(file.size() >> 8));
  b.insert(b.end(), file.begin(), file.end());
  std::string line = "  " + word + " ";
  line.resize(80, ' ');
  b.push_back(3);                              // the cursor on the word's second character
  b.push_back(static_cast<uint8_t>(row - 1));  // row from 1
  b.push_back(failAt);
  b.insert(b.end(), line.begin(), line.end());
  b.insert(b.end(), keys.begin(), keys.end());
  Save("program", name, b);
}

void MakeRuns() {
  const uint8_t Dn = PDown, Up = PUp, Lt = PLeft, Rt = PRight, PgDn = PPgDn, PgUp = PPgUp, Home = PHome,
                End = PEnd, Ent = PEnter, Esc = PEsc, F1 = PF1, Back = PAltF1, CtlQ = PCtrlQ, R = PR, C = PC;
  // Files that open; the others end at the open whatever the keys.
  const std::vector<std::string> runs = {"basic",      "limits",    "targets",       "order",
                                         "indexcount", "unlisted",  "width0",        "width3",
                                         "width255",   "namesize1", "namesize0",     "maxsize8",
                                         "cut",        "positions", "nametable-64k", "bundled"};
  for (const HelpSeed& seed : HelpSeeds) {
    if (std::find(runs.begin(), runs.end(), seed.Name) == runs.end()) continue;
    const Bytes& f = seed.File;
    const bool named = f.size() >= HeaderSize + IndexEntrySize && Get16(f, TopicCountAt) > 0 &&
                       f[NameSizeAt] > 1 && NamePos(HeaderFrom(f.data()), 2) <= f.size();
    const std::string word = named ? NameOf(f, 1) : "word";
    // Help at the cursor: moves, pages, following, going back, the topic list inside help.
    AddRun(seed.Name + "-help", f, word, 5,
           {Dn,   Dn, Rt,  Rt,  Lt,   Up,   PgDn, PgDn, End, Home, PgUp, CtlQ, C,    CtlQ, R,  Ent,
            Back, Dn, Ent, Ent, Back, Back, F1,   Dn,   Rt,  End,  Ent,  F1,   Back, F1,   Esc});
    if (seed.Name == "basic" || seed.Name == "targets" || seed.Name == "order" || seed.Name == "limits" ||
        seed.Name == "bundled") {
      // No word: the topic index, a topic chosen from it, then another.
      AddRun(seed.Name + "-index", f, "", 20, {Dn, Dn, Ent, Dn, Ent, Esc, End, Ent, F1, Up, Ent, Esc, Esc});
      // The window above the cursor row, with the list's wrap and scroll moves.
      AddRun(seed.Name + "-above", f, word, 24, {F1, Up, Up, Lt, Lt, PgDn, PgUp, CtlQ, C, Ent, End, Esc});
    }
  }
  // Places of the index order without a topic chosen in the list inside help.
  for (const HelpSeed& seed : HelpSeeds) {
    if (seed.Name != "order") continue;
    AddRun("order-list-zero", seed.File, "Contents", 5, {F1, Dn, Ent});
    AddRun("order-list-far", seed.File, "Contents", 5, {F1, Dn, Dn, Ent});
  }
  // Heap requests failing one at a time along the main sequence.
  const Bytes basic = HelpSeeds.front().File;
  for (int i : {1, 2, 3, 4, 5, 6, 8, 10, 12}) {
    const auto n = static_cast<uint8_t>(i);
    AddRun("basic-fail" + std::to_string(n), basic, "Contents", 5, {Dn, Ent, F1, Ent, Back, Esc}, n);
  }
  for (int n : {1, 3, 5, 7})
    AddRun("index-fail" + std::to_string(n), basic, "", 5, {Dn, Ent, Esc, Esc}, static_cast<uint8_t>(n));
}

// A topic text in TextBuf under a window geometry.
void AddLayout(const std::string& name, uint8_t width, uint8_t cursorRow, uint8_t flags,
               const std::string& text) {
  Bytes b = {width, cursorRow, flags};
  b.insert(b.end(), text.begin(), text.end());
  Save("layout", name, b);
}

void MakeLayouts() {
  const uint8_t Framed = LayoutFramed | LayoutMarks;
  const std::string end(1, '\0');
  const std::string texts[] = {Contents() + end, Printf() + end, Limits() + end, Limits(), ""};
  const std::string names[] = {"contents", "printf", "limits", "limits-noend", "empty"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    AddLayout(names[i] + "-open", 60, 0, Framed, texts[i]);
    AddLayout(names[i] + "-below", 60, 5, Framed, texts[i]);
    AddLayout(names[i] + "-above", 60, 20, LayoutFramed, texts[i]);
  }
  const std::string& c = texts[0];
  AddLayout("unframed", 60, 12, 0, c);
  AddLayout("unframed-narrow", 3, 12, 0, c);
  AddLayout("width17", 17, 0, Framed, c);
  AddLayout("width16", 16, 0, Framed, c);
  AddLayout("width3", 3, 0, Framed, c);
  AddLayout("width2", 2, 0, Framed, c);
  AddLayout("width0", 0, 0, Framed, c);
  AddLayout("width71", 71, 1, Framed, c);
  AddLayout("wide", 120, 30, Framed | LayoutWide, c);
  AddLayout("widest", 245, 39, Framed | LayoutWidest, texts[2]);
  AddLayout("short-screen", 60, 5, Framed | LayoutShort, c);
  AddLayout("xref-at-end", 60, 0, Framed,
            "text "
            "\x04\x02");
  AddLayout("xref-lines", 60, 0, Framed, "a " + Xref(1, "two\rlines") + " " + Xref(2, "b") + end);
  AddLayout("open-xref", 60, 0, Framed, "\x05 open \x05\x05 " + Xref(1, "a") + "\x05\r\x05" + end);
}

void MakeKeyStreams() {
  auto add = [](const std::string& name, const std::string& s) {
    Save("keydecoder", name, Bytes(s.begin(), s.end()));
  };
  add("cursor", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1b[H\x1b[F\x1b[5~\x1b[6~\x1b[1;5A\x1b[1;3D\x1b[3;2~");
  add("function", "\x1bOP\x1bOQ\x1b[15~\x1b[24~\x1b[[A\x1b[[E\x1b[1;2P\x1bO5P\x1b[11^\x1b[12$\x1b[Z");
  add("rxvt-keypad", "\x1b[a\x1bOa\x1b[25~\x1b[34~\x1bOM\x1bOj\x1bOy\x1bOp");
  add("text",
      "hello, World 123\r\t\x7f\x08\x01\x11r\x11"
      "c\x1b"
      "a\x1b"
      "1\x1b-\x1b\x1b");
  add("utf8", "\xc3\xa9\xe2\x94\x80\xe2\x96\x88\xf0\x9f\x98\x80\xc3");
  add("broken", "\x1b[\x1b[1;\x1bO\x1b[12\x01\x1b[99~\x1b[1;9A\x1b\xff\xc3(\xe2\x82");
  add("timed-esc", std::string("\x00\x1b\x30[\x00"
                               "A\x40\x1b\x00O\x30P",
                               12));
}

// Help sources: every directive and every kind of markup, the documented example, and sources
// with the errors an author makes.
void MakeSources() {
  auto add = [](const std::string& name, const std::string& s) {
    Save("velc", name + ".vhs", Bytes(s.begin(), s.end()));
  };
  add("example",
      "@# Lines starting with @# are comments.\n@width 64\n\n@topic Getting started\n"
      "{1}vel{1} shows help for the word under the cursor.\n"
      "See [[Keys]] for what you can press, or [[Keys|the key list]].\n@page\n"
      "This is the second page of the topic.\n\n@topic Keys\n"
      "\xE2\x86\x91 \xE2\x86\x93 \xE2\x86\x90 \xE2\x86\x92  move between cross-references\n"
      "Enter    follow the selected cross-reference\nF1       the list of topics\n"
      "A literal \\[[ is written with a backslash, and so is \\\\.\n\n"
      "@topic internal note\n@unlisted\nReachable only by cross-reference or by searching its name.\n\n"
      "@topic placeholder\n@notext\n");
  add("pins",
      "\xEF\xBB\xBF@width 20\r\n@namesize 12\r\n@maxtopicsize 300\r\n"
      "@chartable 20 61 62 63 0D 00 65 66 67 68 69 6A 6B 6C 6D 00\r\n"
      "@order #3\r\n@order beta\r\n@ordertail 7\r\n"
      "@topic alpha\r\n@unlisted\r\nabc [[#3|third]] [[#9|none]] \\x20\r\n@topic beta\r\n"
      "a very long line that is wider than the window\\\r\n\r\n@topic #3\r\n[[Alpha]] [[BETA|b]]\r\n");
  add("markup",
      "@topic a|b]\n{1}one{1} {2}two{2} {3}three{3} {1}{2}mixed{2}{1}\n"
      "[[a\\|b\\]|shown {1}hi{1} \\| \\]]] \\x00\\x0C\\x0D\\x04\\x05\\xFF\n"
      "@@at sign\nif (a[i]) { x = b[j]; } [ [ ] ] { } | \\{1} \\[[\n"
      "caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x82 \xCE\xB1\xCE\xB2 \xE2\x96\x91\xE2\x96\x92\n@page\n@page\n"
      "\\\n\\x0D\\\n\n\n@topic\n@topic \\x20spaced\\x20\n@topic A|B]\n[[a|b]|dup]]\n");
  add("errors",
      "stray\n@Topic x\n@topic x\n\tTab [[nowhere]] [[x\n\xFF\xC3( \xF0\x9F\x98\x80 \\q \xE2\x98\xBA\n"
      "@width 3\n@order x\n@notext\n@unlisted extra\n@page now\n@chartable 00\n");
  std::string pages = "@width 4\n@topic pages\n";
  for (int i = 0; i < 22; ++i) pages += "p" + std::to_string(i) + "\n@page\n";
  for (int i = 0; i < 55; ++i) pages += "[[pages|" + std::to_string(i) + "]]";
  add("limits", pages + "\n{1}{2}{3}{1}{2}{3}{1}deep\n");
  // What an attacker writes: terminal controls in every place a message may quote, more errors
  // than are shown, names that only differ in case and come later, wide lines by the dozen.
  add("hostile",
      "@bold\x1B]52;c;aGk=\x07\x1B[2J\xC2\x9B\x7F\n@order \x1B[31mred\n@topic \x1B[1m\n"
      "@topic Later\n[[LATER]] [[later2]] [[#70000|x]] [[#3|n]] \\xZZ \\x4 {1}left on\n@topic later2\n");
  std::string many = "@topic many\n";
  for (int i = 0; i < 150; ++i) many += "[[Mnay]] \\q\n";
  add("many-errors", many);
  std::string wide = "@width 10\n@topic wide\n";
  for (int i = 0; i < 30; ++i) wide += "a line wider than the window\n";
  add("wide", wide);
  add("notopics", "@notopics\n@width 30\n");
}

// Help files that pass velc's checker, with what a source reaches only through pins and escapes,
// and packings that are not velc's own.
void MakeRoundTrips() {
  auto add = [](const std::string& name, const Bytes& b) { Save("roundtrip", name + ".hlp", b); };
  add("basic", Build(Basic()));
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b == 4 ? 'x' : b);
  HelpSource odd = Source({{"All bytes", every + "\r" + std::string(1, '\0') + "after the end"},
                           {"  spaced  ", "\x0c\x0c" + Xref(1, "All bytes") + Xref(3, "x|y]") + "\r\r"},
                           {"#7", ""},
                           {"Gone", "", false},
                           {"a|b]", "\x04\x02\x00 no shape\x05 @line\r[[not\\\r\x04\x01\x00"}});
  odd.IndexOrder = {5, 2, 1, 3, 4};
  odd.IndexCount = 3;
  add("odd", Build(odd));
  HelpSource pinned = Source({{"b", "text b"}, {"B", "dup"}, {"a", "", false}, {"b", "third b"}}, 4);
  pinned.NameSize = 30;
  pinned.CharTable = std::vector<uint8_t>{'t', 'x', 'e', 0, 'b', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE};
  pinned.MaxTopicSize = 999;
  add("pinned", Build(pinned));
  // A filler nibble other than velc's: codes 1, 2 and the end byte's 0 leave the last high nibble.
  HelpSource filler = Source({{"ab", "ab"}});
  filler.CharTable =
      std::vector<uint8_t>{0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'};
  Bytes fillerFile = Build(filler);
  fillerFile.back() = static_cast<uint8_t>((fillerFile.back() & 0x0F) | 0x30);
  add("filler", fillerFile);
  // An escape for a character the table holds: 'q' is escaped, then put in the table.
  HelpSource q = Source({{"q", "qa"}});
  q.CharTable = filler.CharTable;
  Bytes escaped = Build(q);
  escaped[CharTableAt + 14] = 'q';
  add("escaped", escaped);
  // Targets whose number bytes are an end byte, a page break and a line end.
  std::vector<writer::Topic> many;
  for (int n = 1; n <= 270; ++n) many.push_back({"t" + std::to_string(n), n == 1 ? "" : "x"});
  many[0].Text = Xref(256, "zero low") + Xref(268, "page") + Xref(269, "line") + "\r";
  add("targets", Build(Source(many)));
}

// What mandoc writes for man pages (bold as c BS c, underlined as _ BS c), one to three pages a
// seed, split by zero bytes, after the byte that sets the window's width.
void MakeManPages() {
  auto bold = [](const std::string& t) {
    std::string o;
    for (char c : t) o += std::string{c, '\b', c};
    return o;
  };
  auto under = [](const std::string& t) {
    std::string o;
    for (char c : t) o += std::string{'_', '\b', c};
    return o;
  };
  auto page = [&](const std::string& name, const std::string& names, const std::string& body) {
    return name + "(3)      Library Functions Manual      " + name + "(3)\n\n" + bold("NAME") + "\n   " +
           names + " - do something\n\n" + bold("DESCRIPTION") + "\n" + body + "\n" + bold("SEE ALSO") +
           "\n   " + bold("other") + "(3), " + bold("first") + "(3), missing(7)\n\nLinux 2024-01-01   " +
           name + "(3)\n";
  };
  auto add = [](const std::string& seed, uint8_t width, const std::vector<std::string>& pages) {
    std::string s(1, static_cast<char>(width - 20));
    for (size_t i = 0; i < pages.size(); ++i) s += (i ? std::string(1, '\0') : "") + pages[i];
    Save("man", seed, Bytes(s.begin(), s.end()));
  };
  add("one", 64,
      {page("first", "first, first_r", "   The " + under("first") + " call, see " + bold("other") + "(3).")});
  std::string lines;
  for (int i = 0; i < 150; ++i)
    lines += "   line " + std::to_string(i) + " about other(3) and \xE2\x80\x94 more\n";
  lines += "       a literal line that is much wider than any window this page is set in, and goes on\n";
  add("three", 40,
      {page("first", "first", lines), page("other", "other, first, alias", "   x\n\n\n\n   y"),
       page("third", "a_name_that_is_rather_long_for_its_page", "   \xC2\xB1\xE2\x80\x98q\xE2\x80\x99")});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds <corpus directory> [bundled VEL.HLP]\n");
    return 2;
  }
  Root = argv[1];
  MakeHelpFiles(argc > 2 ? fs::path(argv[2]) : fs::path());
  MakeRuns();
  MakeLayouts();
  MakeKeyStreams();
  MakeSources();
  MakeRoundTrips();
  MakeManPages();
  Save("library", "index", LibraryFuzzIndex(false));
  Save("library", "stubs", LibraryFuzzIndex(true));
  return Failures == 0 ? 0 : 1;
}
