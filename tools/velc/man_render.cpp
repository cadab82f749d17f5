// velc --man's processes: the formatter (and the program unpacking a page for it) started through
// the platform's program runner, no shell between (file names reach it as arguments), within the
// bounds of RenderLimits, and its output read back into a page's lines.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/velc/man_import.h"

namespace vel::velc {

RenderLimits PageLimits;

namespace man {

std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  for (const std::string& dir : Split(path ? path : "", ':')) {
    const std::string full = (dir.empty() ? "." : dir) + "/" + program;
    struct stat st {};
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(full.c_str(), X_OK) == 0) return full;
  }
  return "";
}

namespace {

// Starts a program with its arguments (no shell) in `dir` when given, its standard input, output
// and error on the descriptors given (no input: /dev/null), its address space and processor time
// capped by `limits` when given (the processor time so that a runaway formatter ends even if
// velc is killed). The process, or -1 with `why`.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& dir, int in,
            int out, int err, const RenderLimits* limits, std::string& why) {
  ProgramStart start;
  start.Args.push_back(program);
  start.Args.insert(start.Args.end(), args.begin(), args.end());
  start.In = in;
  start.Out = out;
  start.Err = err;
  start.Dir = dir;
  if (limits) {
    start.MemoryLimit = limits->Memory;
    start.CpuSeconds =
        static_cast<uint32_t>(std::chrono::ceil<std::chrono::seconds>(limits->Time).count() + 1);
  }
  return StartProgram(start, why);
}

int Wait(pid_t pid) { return WaitProgram(pid); }

// What a run keeps of its error output: its first message is all that is said.
constexpr size_t MaxErrKept = 64 * 1024;

// "16 MB", or "65536 bytes" for less than a megabyte.
std::string Megabytes(uint64_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

}  // namespace

// Runs `program`, or `feed | program` when `feed` names a program too, and collects what the
// last one writes to its output and what both write to their error output. With limits, both
// are killed once the run takes longer than their time or its output grows past their cap.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
               const std::string& feed, const std::vector<std::string>& feedArgs,
               const RenderLimits* limits) {
  Run r;
  int out[2], err[2], mid[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0 || (!feed.empty() && pipe2(mid, O_CLOEXEC) != 0)) {
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return r;
  }
  const pid_t first = feed.empty() ? 0 : Spawn(feed, feedArgs, dir, -1, mid[1], err[1], limits, r.Err);
  const pid_t last = first < 0 ? -1 : Spawn(program, args, dir, mid[0], out[1], err[1], limits, r.Err);
  for (int fd : {out[1], err[1], mid[0], mid[1]})
    if (fd >= 0) close(fd);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.Out, &r.Err};
  int open = last < 0 ? 0 : 2;
  const auto deadline =
      std::chrono::steady_clock::now() + (limits ? limits->Time : std::chrono::milliseconds(0));
  char buf[65536];
  while (open > 0 && r.Over.empty()) {
    int wait = -1;
    if (limits) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        const auto ms = limits->Time.count();
        r.Over = "it took more than " +
                 (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
        break;
      }
      wait = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
    }
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        if (i == 1 && r.Err.size() >= MaxErrKept) continue;
        into[i]->append(buf, static_cast<size_t>(got));
        if (i == 0 && limits && r.Out.size() > limits->Output)
          r.Over = "its text is more than " + Megabytes(limits->Output);
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (!r.Over.empty()) {
    for (const pid_t p : {first, last})
      if (p > 0) kill(p, SIGKILL);
    r.Out.clear();
    r.Out.shrink_to_fit();
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  const int fed = first > 0 ? Wait(first) : 0;
  if (last > 0) r.Status = Wait(last);
  if (fed != 0 && r.Status == 0) r.Status = fed < 0 ? -1 : fed;
  if (!r.Over.empty()) r.Status = -1;
  return r;
}

namespace {

// Renders one page at `cols` columns and reads it into lines.
// The program that decompresses a page mandoc cannot read itself (it reads gzip), or null.
struct Unpacker {
  const char* Suffix;
  const char* Program;
  const char* Option;
};
constexpr Unpacker Unpackers[] = {
    {".bz2", "bzip2", "-dc"}, {".xz", "xz", "-dc"},  {".lzma", "xz", "-dc"},
    {".zst", "zstd", "-dcq"}, {".Z", "gzip", "-dc"},
};

const Unpacker* UnpackerOf(const std::string& path) {
  for (const Unpacker& u : Unpackers) {
    const size_t n = std::strlen(u.Suffix);
    if (path.size() > n && path.compare(path.size() - n, n, u.Suffix) == 0) return &u;
  }
  return nullptr;
}

}  // namespace

void Render(const std::string& mandoc, const Found& f, unsigned cols, Rendered& r) {
  const std::string width = "width=" + std::to_string(cols) + ",indent=3";
  Run run;
  if (const Unpacker* u = UnpackerOf(f.Real)) {
    const std::string program = OnPath(u->Program);
    if (program.empty()) {
      r.Why = std::string("reading ") + u->Suffix + " pages needs " + u->Program + ", which is not installed";
      return;
    }
    run = RunProgram(mandoc, {"-T", "utf8", "-O", width}, f.Root, program, {u->Option, "--", f.Real},
                     &PageLimits);
  } else {
    run = RunProgram(mandoc, {"-T", "utf8", "-O", width, "--", f.Real}, f.Root, "", {}, &PageLimits);
  }
  if (!run.Over.empty()) {
    r.Why = run.Over;
    return;
  }
  if (run.Status != 0) {
    // The first message, which names its program; the page's path is said already.
    std::string why = run.Err.substr(0, run.Err.find('\n'));
    const std::string path = f.Real + ": ";
    const size_t at = why.find(path);
    if (at != std::string::npos) why.erase(at, path.size());
    if (why.find(std::strerror(ENOMEM)) != std::string::npos)
      why += ", with " + Megabytes(PageLimits.Memory) + " to use";
    r.Why = why.empty() ? "mandoc ended with status " + std::to_string(run.Status) : why;
    return;
  }
  if (!ParseRendered(run.Out, cols, r.Page.Lines, r.Page.Names, &r.Page.Lost, &r.Page.Description)) {
    r.Empty = true;
    return;
  }
  r.Ok = true;
}

}  // namespace man
}  // namespace vel::velc
