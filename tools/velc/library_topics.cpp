// The texts of a planned file's topics: each part of a document with its references made
// cross-references into the file or to its stubs, the line that leads on to the next part, the
// stubs' own texts, and the file's help source put together from them.
#include <algorithm>

#include "platform/platform.h"
#include "tools/velc/library_plan.h"

namespace vel::velc {
namespace {

void AppendXref(std::string& t, uint16_t target, const std::string& shown) {
  t += static_cast<char>(XrefStart);
  t += static_cast<char>(target & 0xFF);
  t += static_cast<char>(target >> 8);
  t += static_cast<char>(XrefDelim);
  t += shown;
  t += static_cast<char>(XrefDelim);
}

}  // namespace

// Part k of a document as its topic's text: references that lead into the file become
// cross-references to their topic, those into other files to the file's stub, the rest text in
// the highlight around them; a part but the last ends with the line that leads on.
std::string Planner::Text(size_t d, size_t k) const {
  const DocPlan& plan = plans_[d];
  const FilePlan& file = files_[plan.File];
  const std::string& in = docs_[d].Parts[k];
  std::string t;
  t.reserve(in.size() + 64);
  // The first part of a long document opens with its headings, as many on a line as the window's
  // text holds, each leading to its part ("ERRORS (2)").
  if (k == 0) {
    const size_t cols = options_.WinWidth > 4 ? options_.WinWidth - 4u : 1u;
    size_t col = 0;
    for (const PreparedDoc::Heading& h : docs_[d].Headings) {
      const std::string shown = (h.Part == 0 ? h.Text : h.Text + " (" + std::to_string(h.Part + 1) + ")").substr(0, cols);
      if (col > 0 && col + 2 + shown.size() > cols) t += static_cast<char>(LineEnd), col = 0;
      if (col > 0) t += "  ", col += 2;
      AppendXref(t, plan.PartTopic[h.Part], shown);
      col += shown.size();
    }
    if (!docs_[d].Headings.empty()) t += std::string(2, static_cast<char>(LineEnd));
  }
  char reopen = 0;  // a highlight a plain reference goes on in: its switch after the reference is dropped
  for (size_t i = 0; i < in.size();) {
    const char c = in[i];
    if (c != static_cast<char>(XrefStart)) {
      if (reopen && c == reopen) {
        reopen = 0;
        ++i;
        continue;
      }
      if (reopen) t += reopen;  // the highlight ends at the reference
      reopen = 0;
      t += c;
      ++i;
      continue;
    }
    if (reopen) t += reopen, reopen = 0;
    const size_t number = static_cast<uint8_t>(in[i + 1]) | static_cast<size_t>(static_cast<uint8_t>(in[i + 2])) << 8;
    const char was = in[i + 3];
    const size_t end = in.find(static_cast<char>(XrefDelim), i + 4);
    const std::string shown = in.substr(i + 4, end - i - 4);
    i = end + 1;
    const Target to = plan.RefTo[number];
    if (to.Doc == NoName) {
      if (was && !t.empty() && t.back() == was) {
        t.pop_back();  // back into the highlight the reference stood in
        reopen = was;
      }
      t += shown;
      continue;
    }
    uint16_t topic = 0;
    if (plans_[to.Doc].File == plan.File) {
      topic = to.Name == NoName ? plans_[to.Doc].PartTopic[0] : plans_[to.Doc].NameTopic[to.Name];
      if (topic == 0) topic = plans_[to.Doc].PartTopic[0];
    } else {
      topic = file.Stubs.at(to);
    }
    AppendXref(t, topic, shown);
  }
  if (reopen) t += reopen;
  if (k + 1 < docs_[d].Parts.size()) {
    // A cross-reference stays on its line: a name too long for the window's text leads on by the
    // part's number alone.
    std::string next = "continued: " + plan.PartName[k + 1];
    if (next.size() > TextCols(options_.WinWidth)) next = "continued: part " + std::to_string(k + 2);
    AppendXref(t, plan.PartTopic[k + 1], next);
    t += static_cast<char>(LineEnd);
  }
  return t;
}

// "write(2) is in the help file man2.hlp.", on one line when the window's text columns hold it,
// else the page's name on lines of its own.
std::string Planner::StubText(const Target& t) const {
  const std::string& n = t.Name == NoName ? FirstName(t.Doc) : docs_[t.Doc].Names[t.Name];
  const std::string page = n + "(" + docs_[t.Doc].Section + ")";
  const std::string where = "is in the help file " + files_[plans_[t.Doc].File].Name + ".";
  const size_t cols = std::max<size_t>(TextCols(options_.WinWidth), 1);
  const auto end = static_cast<char>(LineEnd);
  if (page.size() + 1 + where.size() <= cols) return page + " " + where + end;
  std::string text;
  for (size_t at = 0; at < page.size(); at += cols) text += page.substr(at, cols) + end;
  return text + where.substr(0, cols) + end;
}

writer::HelpSource Planner::Source(size_t f) {
  const FilePlan& file = files_[f];
  writer::HelpSource out;
  out.WinWidth = options_.WinWidth;
  out.NameSize = static_cast<uint8_t>(file.NameSize);
  out.Topics.resize(file.Topics.size());
  for (size_t n = 0; n < file.Topics.size(); ++n) out.Topics[n].Name = file.Topics[n];
  // Every name of a document shows its first part, stored once; each part's text moves from the
  // document into the file's source, so that a text is held once however far the writing is.
  for (size_t d : file.Docs) {
    const DocPlan& plan = plans_[d];
    const uint16_t first = plan.PartTopic[0];
    for (size_t k = 0; k < plan.PartTopic.size(); ++k) {
      out.Topics[plan.PartTopic[k] - 1].Text = Text(d, k);
      std::string().swap(docs_[d].Parts[k]);
    }
    for (uint16_t topic : plan.NameTopic)
      if (topic && topic != first) out.Topics[topic - 1].SameAs = first;
  }
  for (const auto& [t, topic] : file.Stubs) out.Topics[topic - 1].Text = StubText(t);
  for (size_t i = 1; i <= file.Named; ++i) out.IndexOrder.push_back(static_cast<uint16_t>(i));
  out.IndexOrder.resize(out.Topics.size(), 0);  // parts and stubs are reached from other topics
  out.IndexCount = static_cast<uint16_t>(file.Named);
  return out;
}

}  // namespace vel::velc
