// velc --devhelp and --info: a small book (index, pages with navigation, a declaration table, a
// code block, links between pages) and a small Info manual (nodes, a menu, *Note references, an
// index, split and compressed files), each read into documents and checked topic by topic.
#ifdef VEL_DOCS_IMPORT
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/support.h"
#include "tools/velc/docs.h"

namespace vel {
namespace {

using velc::TextDoc;
using velc::TextLine;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void WriteGzip(const std::string& path, const std::string& text) {
  gzFile f = gzopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
  gzclose(f);
}

const TextDoc* Find(const std::vector<TextDoc>& docs, const std::string& name) {
  for (const TextDoc& d : docs)
    if (!d.Names.empty() && d.Names[0] == name) return &d;
  return nullptr;
}

std::string Joined(const TextDoc& d) {
  std::string s;
  for (const TextLine& l : d.Lines) s += l.Text + "\n";
  return s;
}

// The first line holding `text`, or null.
const TextLine* LineWith(const TextDoc& d, const std::string& text) {
  for (const TextLine& l : d.Lines)
    if (l.Text.find(text) != std::string::npos) return &l;
  return nullptr;
}

// The target of the reference that covers exactly `shown` on the line, or "".
std::string RefOn(const TextLine& l, const std::string& shown) {
  for (const velc::TextRef& r : l.Refs)
    if (l.Text.substr(r.Col, r.Len) == shown) return r.Target;
  return "";
}

class TinyBook : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = dir_.Path();
    std::filesystem::create_directories(d + "/html/box");
    WriteFile(d + "/tiny.devhelp2", R"x(<?xml version="1.0"?>
<book xmlns="http://www.devhelp.net/book" title="Tiny library" name="tiny" link="html/index.html" version="2">
<chapters><sub name="Containers" link="html/index.html"><sub name="box" link="html/box.html"/></sub></chapters>
<functions>
<keyword type="class" name="tiny::box" link="html/box.html"/>
<keyword type="function" name="tiny::box::push" link="html/box/push.html#Parameters"/>
<keyword type="function" name="tiny::bag::push" link="html/bag_push.html"/>
<keyword type="function" name="tiny::bag::add" link="html/bag_push.html"/>
<keyword type="function" name="tiny::gone" link="html/missing.html"/>
<keyword type="function" name="tiny_bag_new ()" link="html/bag_push.html#tiny-bag-new"/>
<keyword type="function" name="tiny_bag_free ()" link="html/bag_push.html#tiny-bag-free"/>
<keyword type="function" name="tiny::bag::operator()" link="html/bag_push.html"/>
</functions></book>)x");
    WriteFile(d + "/html/index.html", R"(<html><body><div id="content"><h1>Containers</h1>
<ul><li><a href="box.html">box</a></li><li><a href="bag_push.html">bag</a></li></ul></div></body></html>)");
    WriteFile(d + "/html/box.html", R"(<!DOCTYPE html><html><head><title>tiny::box - Tiny</title>
<script>var navigation = "never shown";</script></head><body>
<div class="navbar"><a href="index.html">Home</a> Site menu</div>
<div id="content"><h1>tiny::box</h1>
<div id="siteSub">From the tiny site</div>
<table class="t-dcl-begin">
<tr><td><span>void push( int value );</span></td><td>(1)</td><td></td></tr>
<tr><td><span>void push( int&amp;&amp; value, bool twice );</span></td><td>(2)</td><td>(since 2.0)</td></tr>
</table>
<p>A box holds values. Values go in with <a href="box/push.html">push()</a> and come out
in the order they went in, which keeps this paragraph long enough to fill several lines.</p>
<ul><li>first point</li><li>second point</li></ul>
<ol><li>one</li><li>two</li></ol>
<h3>See also</h3>
<p><a href="http://example.org/box">the web page</a> and <a href="#top">the top</a>.</p>
</div>
<div class="printfooter">Retrieved from the site</div>
<footer>Footer text</footer></body></html>)");
    WriteFile(d + "/html/box/push.html", R"(<html><body><div id="content"><h1>tiny::box::push</h1>
<h3 id="Parameters">Parameters</h3>
<table class="t-par-begin">
<tr><td>value</td><td>-</td><td>the value to put into the box, which is copied</td></tr>
<tr><td>twice</td><td>-</td><td>whether to put it in twice</td></tr>
</table>
<h3>Example</h3>
<pre>int main() {
    tiny::box b;

    b.push(1);	// a tab
}</pre>
<p>Back to <a href="../box.html">the box</a>.</p>
</div></body></html>)");
    // As gtk-doc writes a page of functions: each at an anchor that its keyword leads to.
    WriteFile(d + "/html/bag_push.html", R"(<html><body><main><h1>tiny::bag::push</h1>
<p>Adds to a bag. See <a href="box/push.html#Example">the box's push</a>.</p>
<p>Functions: <a href="#tiny-bag-new">tiny_bag_new</a> and <a href="#tiny-bag-free">tiny_bag_free</a>.</p>
<div class="refsect2"><a name="tiny-bag-new"></a><h3>tiny_bag_new ()</h3><pre>Bag *tiny_bag_new (void);</pre>
<p>Makes a bag.</p></div>
<div class="refsect2"><h3 id="tiny-bag-free">tiny_bag_free ()</h3><p>Frees a bag.</p></div>
</main></body></html>)");
    std::string why;
    ASSERT_TRUE(velc::ReadBook(d + "/tiny.devhelp2", book_, why)) << why;
    docs_ = velc::BookDocs({book_}, Cols, 2, warnings_);
  }

  // A page's Id, which references name: its path.
  std::string Page(const std::string& name) const { return dir_.Path() + "/html/" + name; }

  static constexpr unsigned Cols = 60;
  test::TempDir dir_;
  velc::Book book_;
  std::vector<TextDoc> docs_;
  std::vector<std::string> warnings_;
};

TEST_F(TinyBook, IndexGivesEveryKeywordAndChapter) {
  EXPECT_EQ(book_.Name, "tiny");
  EXPECT_EQ(book_.Title, "Tiny library");
  ASSERT_EQ(book_.Keywords.size(), 8u);
  EXPECT_EQ(book_.Keywords[5].Name, "tiny_bag_new");  // as gtk-doc writes a function, "NAME ()"
  EXPECT_EQ(book_.Keywords[5].Fragment, "tiny-bag-new");
  EXPECT_EQ(book_.Keywords[7].Name, "tiny::bag::operator()");
  EXPECT_EQ(book_.Keywords[1].Page, dir_.Path() + "/html/box/push.html");  // the #fragment dropped
  ASSERT_EQ(book_.Chapters.size(), 2u);
  EXPECT_EQ(book_.Chapters[0].Name, "Containers");
  // One document per page: the keywords sharing a page name it in the index's order; a chapter
  // names only a page no keyword leads to; a missing page is a warning, not a topic. Keywords
  // that lead to anchors name the parts they start, in the page's order.
  std::vector<std::vector<std::string>> names;
  for (const TextDoc& d : docs_) names.push_back(d.Names);
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{
                       {"tiny::box"},
                       {"tiny::box::push"},
                       {"tiny::bag::push", "tiny::bag::add", "tiny::bag::operator()"},
                       {"tiny_bag_new"},
                       {"tiny_bag_free"},
                       {"Containers"}}));
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("missing.html"), std::string::npos);
  for (const TextDoc& d : docs_) EXPECT_EQ(d.Origin, "tiny");
  EXPECT_EQ(docs_[0].Id, Page("box.html"));
  EXPECT_EQ(docs_[1].Id, Page("box/push.html#Parameters"));
  EXPECT_EQ(docs_[3].Id, Page("bag_push.html#tiny-bag-new"));
}

TEST_F(TinyBook, PageShowsItsOwnContentOnly) {
  const TextDoc* box = Find(docs_, "tiny::box");
  ASSERT_TRUE(box);
  const std::string text = Joined(*box);
  for (const char* gone : {"Home", "Site menu", "never shown", "From the tiny site", "Retrieved", "Footer"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone << " in\n" << text;
  ASSERT_FALSE(box->Lines.empty());
  EXPECT_EQ(box->Lines[0].Text, "tiny::box");
  EXPECT_EQ(box->Lines[0].Attr, std::string(9, '\1'));  // the heading is bold
  EXPECT_EQ(box->Description, "A box holds values.");
  for (const TextLine& l : box->Lines) {
    EXPECT_LE(l.Text.size(), Cols) << l.Text;
    EXPECT_EQ(l.Attr.size(), l.Text.size());
  }
}

TEST_F(TinyBook, DeclarationTableInColumns) {
  const TextDoc* box = Find(docs_, "tiny::box");
  ASSERT_TRUE(box);
  const TextLine* one = LineWith(*box, "void push( int value );");
  const TextLine* two = LineWith(*box, "void push( int&& value, bool twice );");
  ASSERT_TRUE(one && two) << Joined(*box);
  // The second column starts after the widest first cell, in both rows; the third follows.
  const size_t col = two->Text.find("(2)");
  EXPECT_EQ(one->Text.find("(1)"), col);
  EXPECT_GT(col, std::string("void push( int&& value, bool twice );").size());
  EXPECT_EQ(two->Text.find("(since 2.0)"), col + 5);
  EXPECT_EQ(one + 1, two);  // one-line rows stand without blank lines between them
}

TEST_F(TinyBook, ParagraphsListsAndLinks) {
  const TextDoc* box = Find(docs_, "tiny::box");
  ASSERT_TRUE(box);
  const TextLine* para = LineWith(*box, "A box holds values.");
  ASSERT_TRUE(para);
  EXPECT_EQ(RefOn(*para, "push()"), Page("box/push.html#Parameters"));  // its keyword's part
  // Filled: the paragraph's words go on over further lines, none wider than the window.
  EXPECT_TRUE(LineWith(*box, "fill several lines."));
  EXPECT_NE(LineWith(*box, "fill several lines."), para);
  EXPECT_TRUE(LineWith(*box, "* first point"));
  EXPECT_TRUE(LineWith(*box, "* second point"));
  EXPECT_TRUE(LineWith(*box, "1. one"));
  EXPECT_TRUE(LineWith(*box, "2. two"));
  // A link to another site or into the same page is plain text.
  const TextLine* web = LineWith(*box, "the web page");
  ASSERT_TRUE(web);
  EXPECT_TRUE(web->Refs.empty());
}

TEST_F(TinyBook, CodeBlockKeptLineForLine) {
  const TextDoc* push = Find(docs_, "tiny::box::push");
  ASSERT_TRUE(push);
  const std::string text = Joined(*push);
  EXPECT_NE(text.find("int main() {\n    tiny::box b;\n\n    b.push(1);  // a tab\n}\n"), std::string::npos)
      << text;
  // Parameters: name, dash and description in three columns, the description wrapped in its own.
  const TextLine* value = LineWith(*push, "value");
  const TextLine* twice = LineWith(*push, "twice  -");
  ASSERT_TRUE(value && twice) << text;
  EXPECT_EQ(value->Text.find("-  the value"), twice->Text.find("-  whether"));
  const TextLine* back = LineWith(*push, "Back to the box.");
  ASSERT_TRUE(back);
  EXPECT_EQ(RefOn(*back, "the box"), Page("box.html"));
  // Across pages of other directories: to an anchor no keyword leads to, the page, here the
  // part its only keyword starts.
  const TextDoc* bag = Find(docs_, "tiny::bag::push");
  ASSERT_TRUE(bag);
  const TextLine* see = LineWith(*bag, "the box's push");
  ASSERT_TRUE(see);
  EXPECT_EQ(RefOn(*see, "the box's push"), Page("box/push.html#Parameters"));
}

TEST_F(TinyBook, KeywordsAtAnchorsShowTheirPartOfThePage) {
  const TextDoc* made = Find(docs_, "tiny_bag_new");
  const TextDoc* freed = Find(docs_, "tiny_bag_free");
  const TextDoc* bag = Find(docs_, "tiny::bag::push");
  ASSERT_TRUE(made && freed && bag);
  EXPECT_EQ(Joined(*made), "tiny_bag_new ()\n\nBag *tiny_bag_new (void);\n\nMakes a bag.\n");
  EXPECT_EQ(Joined(*freed), "tiny_bag_free ()\n\nFrees a bag.\n");
  // The whole page has them all, and its links into the page lead to the parts.
  EXPECT_NE(Joined(*bag).find("Frees a bag."), std::string::npos);
  const TextLine* list = LineWith(*bag, "Functions:");
  ASSERT_TRUE(list);
  EXPECT_EQ(RefOn(*list, "tiny_bag_new"), Page("bag_push.html#tiny-bag-new"));
  EXPECT_EQ(RefOn(*list, "tiny_bag_free"), Page("bag_push.html#tiny-bag-free"));
}

TEST(HtmlText, WideTablesAndCodeStayInTheWindow) {
  // A table whose cells cannot all fit narrows its widest column; a code line wider than the
  // window goes on below, indented, from a blank.
  const std::string html =
      "<body><table><tr><td>short</td><td>" + std::string(30, 'a') + " " + std::string(30, 'b') +
      "</td></tr></table><pre>    call(first_argument, second_argument, third_argument);</pre></body>";
  velc::HtmlText out;
  ASSERT_TRUE(velc::RenderHtml(html, "/x/page.html", 40, nullptr, out));
  std::vector<std::string> lines;
  for (const TextLine& l : out.Lines) lines.push_back(l.Text);
  EXPECT_EQ(lines, (std::vector<std::string>{"short  " + std::string(30, 'a'), "       " + std::string(30, 'b'), "",
                                             "    call(first_argument,", "        second_argument,",
                                             "        third_argument);"}));
}

TEST(FillLines, ReferencesKeepToTheLinesTheirCharactersLandOn) {
  // "two   three" is one reference; the line breaks inside its blanks, which are dropped.
  const TextLine run{"one two   three", std::string(15, '\0'), {{4, 11, "t"}}};
  std::vector<TextLine> lines;
  velc::FillLines(run, "", "  ", 9, lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].Text, "one two");
  EXPECT_EQ(lines[1].Text, "  three");
  ASSERT_EQ(lines[0].Refs.size(), 1u);
  EXPECT_EQ(lines[0].Refs[0].Col, 4u);
  EXPECT_EQ(lines[0].Refs[0].Len, 3u);
  ASSERT_EQ(lines[1].Refs.size(), 1u);
  EXPECT_EQ(lines[1].Refs[0].Col, 2u);
  EXPECT_EQ(lines[1].Refs[0].Len, 5u);
}

TEST(HtmlText, NoTextIsNoPage) {
  velc::HtmlText out;
  EXPECT_FALSE(velc::RenderHtml("<html><head><title>x</title></head><body><nav>menu</nav></body></html>", "/p.html",
                                60, nullptr, out));
  EXPECT_FALSE(velc::RenderHtml("", "/p.html", 60, nullptr, out));
}

// Two nodes besides Top, a menu, *Note references (one across a line end), an index with a
// repeated entry, and a paragraph wider than the window.
std::string TinyText() {
  // The literal holds two NUL bytes (the index mark): its length is taken from the array.
  static const char data[] =
      "This is tiny.info, produced by hand.\n\n"
      "\x1f\nFile: tiny.info,  Node: Top,  Next: Intro,  Up: (dir)\n\n"
      "Tiny\n****\n\nThis manual is tiny.\n\n* Menu:\n\n"
      "* Intro::                 The start.\n"
      "* Use: Using tiny.        How to use it.\n"
      "* Index::\n"
      "\x1f\nFile: tiny.info,  Node: Intro,  Next: Using tiny,  Prev: Top,  Up: Top\n\n"
      "1 Intro\n*******\n\n"
      "Read *Note Using tiny:: first, and see *note the\nindex: Index. for names.  Also *Note (other)Far Node::.\n"
      "\x1f\nFile: tiny.info,  Node: Using tiny,  Next: Index,  Prev: Intro,  Up: Top\n\n"
      "2 Using tiny\n************\n\n"
      "To use tiny, frobnicate the widget with care, then turn the\n"
      "crank twice; the widget will then be frobnicated as it should be.\n\n"
      "     $ tiny --frob\n"
      "\x1f\nFile: tiny.info,  Node: Index,  Prev: Using tiny,  Up: Top\n\n"
      "Index\n*****\n\n"
      "\0\b[index\0\b]\n* Menu:\n\n"
      "* frob:                                  Using tiny.           (line 6)\n"
      "* frob <1>:                              Intro.                (line 3)\n"
      "* setup, of the widget:                  Intro.                (line 4)\n"
      "\x1f\nTag Table:\nNode: Top\x7f" "37\n\x1f\nEnd Tag Table\n";
  return std::string(data, sizeof data - 1);
}

TEST(InfoManual, NodesAreTopicsWithTheirIndexNames) {
  const std::vector<TextDoc> docs = velc::InfoDocs("tiny", "tiny.info", TinyText(), 60);
  std::vector<std::vector<std::string>> names;
  for (const TextDoc& d : docs) names.push_back(d.Names);
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"(tiny)Top", "(tiny)"},
                                                          {"(tiny)Intro", "frob", "setup, of the widget"},
                                                          {"(tiny)Using tiny", "frob"},
                                                          {"(tiny)Index"}}));
  for (const TextDoc& d : docs) EXPECT_EQ(d.Origin, "tiny");
}

TEST(InfoManual, MenusNotesAndLinksAreReferences) {
  const std::vector<TextDoc> docs = velc::InfoDocs("tiny", "tiny.info", TinyText(), 60);
  const TextDoc* top = Find(docs, "(tiny)Top");
  const TextDoc* intro = Find(docs, "(tiny)Intro");
  const TextDoc* index = Find(docs, "(tiny)Index");
  ASSERT_TRUE(top && intro && index);
  // The header's links come first; Up: (dir) names another manual's node as written.
  EXPECT_EQ(top->Lines[0].Text, "Next: Intro   Up: (dir)");
  EXPECT_EQ(RefOn(top->Lines[0], "Intro"), "(tiny)Intro");
  EXPECT_EQ(RefOn(top->Lines[0], "(dir)"), "(dir)");
  // The title is bold and its underline gone.
  const TextLine* title = LineWith(*top, "Tiny");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Attr, std::string(4, '\1'));
  EXPECT_FALSE(LineWith(*top, "****"));
  EXPECT_EQ(RefOn(*LineWith(*top, "* Intro::"), "* Intro::"), "(tiny)Intro");
  EXPECT_EQ(RefOn(*LineWith(*top, "* Use:"), "* Use: Using tiny."), "(tiny)Using tiny");
  // *Note references, one running onto the next line: both of its pieces lead to the node.
  const TextLine* read = LineWith(*intro, "Read");
  ASSERT_TRUE(read) << Joined(*intro);
  EXPECT_EQ(RefOn(*read, "*Note Using tiny::"), "(tiny)Using tiny");
  EXPECT_EQ(RefOn(*read, "*note the"), "(tiny)Index");
  const TextLine* next = LineWith(*intro, "index: Index.");
  ASSERT_TRUE(next);
  EXPECT_EQ(RefOn(*next, "index: Index."), "(tiny)Index");
  EXPECT_EQ(RefOn(*next, "*Note (other)Far Node::"), "(other)Far Node");
  // The index reads as a list of names and nodes, its columns and line numbers gone.
  const TextLine* frob = LineWith(*index, "* frob:");
  ASSERT_TRUE(frob);
  EXPECT_EQ(frob->Text, "* frob:  Using tiny.");
  EXPECT_EQ(RefOn(*frob, frob->Text), "(tiny)Using tiny");
}

TEST(InfoManual, WideParagraphsFilledExamplesKept) {
  const std::vector<TextDoc> docs = velc::InfoDocs("tiny", "tiny.info", TinyText(), 40);
  const TextDoc* use = Find(docs, "(tiny)Using tiny");
  ASSERT_TRUE(use);
  std::string text = Joined(*use);
  EXPECT_NE(text.find("To use tiny, frobnicate the widget with\ncare, then turn the crank twice; the\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n     $ tiny --frob\n"), std::string::npos) << text;
  for (const TextLine& l : use->Lines) EXPECT_LE(l.Text.size(), 40u) << l.Text;
  // At a width the manual fits, its lines stay as written.
  const std::vector<TextDoc> wide = velc::InfoDocs("tiny", "tiny.info", TinyText(), 80);
  text = Joined(*Find(wide, "(tiny)Using tiny"));
  EXPECT_NE(text.find("To use tiny, frobnicate the widget with care, then turn the\ncrank"), std::string::npos) << text;
}

TEST(InfoManual, SplitAndCompressedFilesReadAsOne) {
  test::TempDir dir;
  const std::string whole = TinyText();
  const size_t cut = whole.find("\x1f\nFile: tiny.info,  Node: Using tiny");
  const size_t tags = whole.find("\x1f\nTag Table:");
  // The main file holds the indirect table; its parts hold the nodes.
  WriteGzip(dir.Path() + "/tiny.info.gz",
            "This is tiny.info.\n\x1f\nIndirect:\ntiny.info-1: 38\ntiny.info-2: 400\n" + whole.substr(tags));
  WriteGzip(dir.Path() + "/tiny.info-1.gz", whole.substr(0, cut));
  WriteFile(dir.Path() + "/tiny.info-2", whole.substr(cut, tags - cut));  // a part left uncompressed
  EXPECT_EQ(velc::FindManuals(dir.Path()), std::vector<std::string>{dir.Path() + "/tiny.info.gz"});
  EXPECT_EQ(velc::ManualName(dir.Path() + "/tiny.info.gz"), "tiny");
  std::string text, why;
  ASSERT_TRUE(velc::ReadInfoFile(dir.Path() + "/tiny.info.gz", text, why)) << why;
  EXPECT_EQ(velc::InfoDocs("tiny", "tiny.info.gz", text, 60).size(), 4u);
  std::filesystem::remove(dir.Path() + "/tiny.info-2");
  EXPECT_FALSE(velc::ReadInfoFile(dir.Path() + "/tiny.info.gz", text, why));
  EXPECT_NE(why.find("tiny.info-2"), std::string::npos) << why;
}

}  // namespace
}  // namespace vel
#endif
