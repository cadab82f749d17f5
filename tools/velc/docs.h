// Help from documentation that is not man pages: Devhelp books (an XML index of keywords beside
// HTML pages, velc --devhelp) and Info manuals (velc --info). Both are read into documents of
// code page 437 lines with highlights and cross-references by name, which the library writer
// turns into topics as it does rendered man pages.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;

namespace vel::velc {

// ---------------------------------------------------------------------------------------------
// Paths, folders and XML elements (doc_files.cpp)

std::string DirName(const std::string& path);   // "." for a bare name
std::string BaseName(const std::string& path);
bool EndsWith(const std::string& s, const char* end);
std::string Absolute(const std::string& path);  // from the working folder; as it is when that is unknown
bool IsDirectory(const std::string& path);      // following links
bool IsFile(const std::string& path);           // a plain file, following links
std::vector<std::string> DirEntries(const std::string& dir);  // sorted, without dot files
std::string XmlName(const _xmlNode* n);
std::string XmlAttribute(const _xmlNode* n, const char* name);  // "" when it has none
// The same without a copy: the value as the tree holds it, while it does; empty when the
// attribute is missing or its value is not one plain text (an entity in it, say).
std::string_view XmlAttributeView(const _xmlNode* n, const char* name);

// A cross-reference on a line: `Len` characters from `Col` lead to the document whose Id is
// `Target`.
struct TextRef {
  size_t Col = 0;
  size_t Len = 0;
  std::string Target;
};

// One line of a document: code page 437 characters, and for each a highlight: 0 plain, 1 bold,
// 2 underlined (as for man pages). References lie inside the line and do not overlap.
struct TextLine {
  std::string Text;
  std::string Attr;
  std::vector<TextRef> Refs;
};

struct TextDoc {
  std::string Path;                // the file it was read from, for messages
  std::string Id;                  // what references to it name: a page's path, a node's name
  std::vector<std::string> Names;  // every name it is found by; the first is its own
  std::string Origin;              // the book or manual it comes from
  std::string Description;         // one line on what it is, may be empty
  std::vector<TextLine> Lines;
};

// Drops a line's trailing blanks, and of its references what lay on them (doc_text.cpp).
void TrimLine(TextLine& line);

// A run of text (one line of any length, its references in it) filled into lines of at most
// `cols` characters at its blanks, a word too long for a line cut: the first line led by
// `first`, the others by `lead` (each cut to half the window), trailing blanks dropped
// (doc_text.cpp).
void FillLines(const TextLine& run, const std::string& first, const std::string& lead, unsigned cols,
               std::vector<TextLine>& out);

// ---------------------------------------------------------------------------------------------
// HTML pages as text (html_text.cpp)

// Resolves a link (the absolute path of the page, the page's own for "#name"; the fragment
// without its '#', maybe empty) to the Id of the document that shows it, or "" when none does.
using LinkTarget = std::function<std::string(const std::string& page, const std::string& fragment)>;

struct HtmlText {
  std::string Title;        // the page's first heading, else its <title>
  std::string Description;  // the first sentence of its first paragraph
  std::vector<TextLine> Lines;
  // Each id and <a name> of the page's content outside tables, with the line it starts on.
  std::vector<std::pair<std::string, size_t>> Anchors;
};

// Renders an HTML page (UTF-8 or as its meta says) at `cols` columns: the page's own content
// without the site's navigation, header and footer; headings bold, paragraphs filled, lists
// indented with their marks, preformatted blocks kept line for line, tables laid out in columns,
// links to other pages as references through `target`. `path` is the page's own path, which
// relative links start from. False when the page holds no text.
bool RenderHtml(const std::string& html, const std::string& path, unsigned cols, const LinkTarget& target,
                HtmlText& out);

// ---------------------------------------------------------------------------------------------
// Devhelp books (devhelp.cpp)

struct BookKeyword {
  std::string Name;      // "std::vector::push_back"
  std::string Type;      // "function", "class", "macro", ...
  std::string Page;      // absolute path of the page, without a #fragment
  std::string Fragment;  // the link's #fragment without its '#', maybe empty
};

struct BookChapter {
  std::string Name;
  std::string Page;
};

struct Book {
  std::string Path;   // the .devhelp2 file
  std::string Name;   // the book's name attribute, else the file's name without its suffix
  std::string Title;  // "C++ Standard Library reference"
  std::string Start;  // the book's first page
  std::vector<BookChapter> Chapters;  // the chapter tree in document order, flattened
  std::vector<BookKeyword> Keywords;  // in the index's order
};

// Reads a book's index (.devhelp2, or the older .devhelp). False, with the reason in `why`, when
// it is no book.
bool ReadBook(const std::string& path, Book& book, std::string& why);

// The books below a directory: a book file in it, else in its books/ or devhelp/books/ folder,
// each book in a folder of its own (DIR/NAME/NAME.devhelp2). Sorted by path.
std::vector<std::string> FindBooks(const std::string& dir);

// The documents of some books: one for each page that a keyword or chapter leads to, named by
// its keywords in index order (then by the chapter names that name no keyword), its Id its
// path, its links to the pages of all the books given references. A keyword that leads to an
// anchor of its page (gtk-doc's "g_strdup" to the page's "#g-strdup") has a document of the
// page's part from that anchor to the next such keyword's, its Id "PATH#ANCHOR", which links to
// the anchor lead to; one whose anchor the page lacks names the whole page. Pages that cannot be read are said in `warnings`.
// Renders on up to `threads` threads.
std::vector<TextDoc> BookDocs(const std::vector<Book>& books, unsigned cols, unsigned threads,
                          std::vector<std::string>& warnings);

// ---------------------------------------------------------------------------------------------
// Info manuals: reading their files (info_read.cpp)

// What ends each node of a manual's text and begins its indirect table and tag table.
constexpr char InfoSeparator = '\x1f';

// A manual's file (FILE.info, FILE.info.gz) read whole: the split parts (.info-1, ...) that its
// indirect table names follow it. False, with the reason in `why`, when it cannot be read.
bool ReadInfoFile(const std::string& path, std::string& text, std::string& why);

// The manuals of a directory: each FILE.info[.gz] that is not a part of another.
std::vector<std::string> FindManuals(const std::string& dir);

// The manual's name of a file: "coreutils" for coreutils.info.gz. With its text, the name its
// nodes give as their file ("File: plzip.info"), which references from other manuals use, even
// when it was installed under another name.
std::string ManualName(const std::string& path);
std::string ManualName(const std::string& path, const std::string& text);

// ---------------------------------------------------------------------------------------------
// Info manuals: their nodes as documents (info_nodes.cpp)

// The value of "FIELD: VALUE," in a node's header line, its blanks collapsed; "" when it has none.
std::string InfoHeaderField(const std::string& header, const char* field);

// The name of a manual's node, as Info writes a reference into another manual: "(grep)Usage".
std::string InfoTopicName(const std::string& manual, const std::string& node);

// The nodes of one manual as documents at `cols` columns: each named (and its Id) "(MANUAL)NODE", the Top node
// also by the manual's name in parentheses, "(MANUAL)", and every index entry as a further
// name of the node it points at; menu items, *Note references and the Next, Prev and Up links
// as references. `manual` is the manual's name ("coreutils").
std::vector<TextDoc> InfoDocs(const std::string& manual, const std::string& path, const std::string& text,
                          unsigned cols);

// ---------------------------------------------------------------------------------------------
// The imports' command lines (docs_import.cpp): velc --devhelp and velc --info, the arguments
// after the program name with the option among them. The exit status.

int RunDevhelpImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunInfoImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vel::velc
