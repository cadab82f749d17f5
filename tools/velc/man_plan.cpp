// From rendered man pages to library documents: the page's names (its files' own, its NAME
// line's listed), its references to other pages, and its rank among pages sharing a name in
// man's section order. The library writer (library_plan.cpp, library_write.cpp) does the rest.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/velc/man.h"

namespace vel::velc {

Document ManDocument(ManPage page) {
  Document d;
  d.Source = std::move(page.Path);
  d.Names = std::move(page.Files);
  d.OwnNames = d.Names.size();
  for (std::string& n : page.Names) d.Names.push_back(std::move(n));
  d.Section = page.Section;
  d.Group = page.Section.substr(0, 1);
  d.Description = std::move(page.Description);
  d.Rank = page.Rank;
  for (size_t l = 0; l < page.Lines.size(); ++l)
    for (PageRef& r : FindPageRefs(page.Lines[l].Text))
      d.Refs.push_back(DocRef{l, r.Col, r.Len, std::move(r.Name), std::move(r.Section), ""});
  d.Lines = std::move(page.Lines);
  return d;
}

std::vector<std::string> SectionOrder(const std::string& config) {
  std::vector<std::string> order;
  std::ifstream in(config);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != "SECTION") continue;
    while (words >> word) order.push_back(word);
  }
  if (order.empty()) order = {"1", "n", "l", "8", "3", "0", "2", "3type", "5", "4", "9", "6", "7"};
  return order;
}

uint32_t ManRank(const std::vector<std::string>& order, const std::string& section, size_t tree) {
  constexpr uint32_t Trees = 64;
  size_t place = order.size(), after = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == section) {
      place = i;
      after = 0;
      break;
    }
    if (place == order.size() && !section.empty() && order[i] == section.substr(0, 1)) place = i, after = 1;
  }
  return (static_cast<uint32_t>(place) * 2 + static_cast<uint32_t>(after)) * Trees +
         static_cast<uint32_t>(std::min<size_t>(tree, Trees - 1));
}

bool BuildManHelp(const std::vector<ManPage>& pages, uint8_t winWidth, writer::HelpSource& out, Report& report,
                  std::string& why) {
  LibraryOptions options;
  options.WinWidth = winWidth;
  options.OneFile = true;
  LibraryWriter writer(options);
  for (const ManPage& p : pages) writer.Add(PrepareDocument(ManDocument(p)));
  return writer.BuildOne(out, report, why);
}

}  // namespace vel::velc
