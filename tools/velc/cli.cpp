// velc's command line: compile sources, decompile a help file, or check one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "tools/velc/velc.h"

namespace vel::velc {
namespace {

constexpr const char* Usage =
    "usage: velc SOURCE... -o FILE           compile help sources into a help file\n"
    "       velc --decompile FILE [-o SOURCE]  turn a help file back into source\n"
    "       velc --check FILE                  report what breaks the format's limits\n"
    "       velc --help | --version\n";

// Read through stdio: a stream would throw on a read error such as a directory given as input.
bool ReadAll(const std::string& path, std::string& out, std::string& why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, got);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    why = std::strerror(error);
    return false;
  }
  return true;
}

bool WriteAll(const std::string& path, const char* data, size_t size, std::string& why) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data, static_cast<std::streamsize>(size));
  if (!out) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

void Print(const Diags& diags, std::ostream& err) {
  for (const Diag& d : diags.List) err << FormatDiag(d) << "\n";
}

int UsageError(std::ostream& err, const std::string& what) {
  err << "velc: " << what << "\n" << Usage;
  return 2;
}

}  // namespace

int RunVelc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> inputs;
  std::string output, mode;
  bool hasOutput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << Usage;
      return 0;
    }
    if (a == "--version") {
      out << VelcVersion << "\n";
      return 0;
    }
    if (a == "-o") {
      if (i + 1 == args.size()) return UsageError(err, "-o needs a file name");
      if (hasOutput) return UsageError(err, "-o given twice");
      output = args[++i];
      hasOutput = true;
    } else if (a == "--decompile" || a == "--check") {
      if (!mode.empty()) return UsageError(err, "--decompile and --check exclude each other");
      mode = a;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(err, "unknown option " + a);
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return UsageError(err, "no input file");
  if (mode.empty() && !hasOutput) return UsageError(err, "no output file (-o FILE)");
  if (!mode.empty() && inputs.size() != 1) return UsageError(err, mode + " takes one help file");
  if (mode == "--check" && hasOutput) return UsageError(err, "--check writes no file");

  std::vector<SourceFile> files;
  for (const std::string& path : inputs) {
    std::string text, why;
    if (!ReadAll(path, text, why)) {
      err << path << ": error: cannot read it: " << why << "\n";
      return 1;
    }
    files.push_back({path, std::move(text)});
  }
  Diags diags;
  std::string why;
  if (mode.empty()) {
    Bytes bytes;
    const bool ok = CompileSources(files, bytes, diags);
    Print(diags, err);
    if (!ok) return 1;
    if (!WriteAll(output, reinterpret_cast<const char*>(bytes.data()), bytes.size(), why)) {
      err << output << ": error: cannot write it: " << why << "\n";
      return 1;
    }
    return 0;
  }
  const Bytes bytes(files[0].Text.begin(), files[0].Text.end());
  if (mode == "--check") {
    const bool ok = CheckHelpFile(files[0].Name, bytes, diags);
    Print(diags, err);
    return ok ? 0 : 1;
  }
  std::string source;
  const bool ok = DecompileHelpFile(files[0].Name, bytes, source, diags);
  Print(diags, err);
  if (!ok) return 1;
  if (!hasOutput) {
    out << source;
  } else if (!WriteAll(output, source.data(), source.size(), why)) {
    err << output << ": error: cannot write it: " << why << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vel::velc
