// The text grams beside a library directory's help files (vel.grams): every text of every help
// file there, whichever import wrote it, read back from the file as vel would read it and folded
// as a search folds it; written after the files and their index, like the index.
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/velc/library.h"

namespace vel::velc {

bool WriteGramIndex(const std::string& dir, std::string& why) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, LibraryFileSuffix) == 0) names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<IndexedFile> files;
  std::vector<GramEntry> entries;
  std::string folded;
  for (const std::string& name : names) {
    IndexedFile file;
    if (files.size() == 0xFFFF || StatIndexedFile(dir, name, file) != 0) continue;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Diags diags;
    FileModel model = ReadHelpImage(name, bytes, diags, false);
    if (!model.Readable) continue;
    const auto number = static_cast<uint16_t>(files.size());
    files.push_back(file);
    // Each text once, under the first topic that has it.
    std::vector<uint32_t> seen;
    for (size_t t = 0; t < model.Topics.size(); ++t) {
      FileTopic& topic = model.Topics[t];
      if (!topic.HasText || std::find(seen.begin(), seen.end(), topic.TextPos) != seen.end()) continue;
      seen.push_back(topic.TextPos);
      TakeText(model.Header, bytes, topic);
      if (topic.Readable) {
        GramEntry e;
        e.File = number;
        e.Topic = static_cast<uint16_t>(t + 1);
        FoldText(reinterpret_cast<const uint8_t*>(topic.Decoded.data()), static_cast<uint32_t>(topic.Decoded.size()),
                 folded);
        AddGrams(folded, e.Bits);
        entries.push_back(e);
      }
      DropText(topic);
    }
  }
  const std::vector<uint8_t> out = BuildGramIndex(files, entries);
  const std::string path = dir + "/" + GramIndexName;
  std::string fault;
  if (!Holds(path, out) && !WriteOutput(path, reinterpret_cast<const char*>(out.data()), out.size(), fault)) {
    why = path + ": cannot write it: " + fault;
    return false;
  }
  return true;
}

}  // namespace vel::velc
