// Programs started with an argument vector and waited for: the one way vel's host, velc and the
// tests run another program. What is read from it and when is each caller's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

extern char** environ;

namespace vel {

namespace {

// What the child does between vfork and exec: only system calls, on data prepared before, so
// that a large parent is not copied for each program and a failed step is seen in its memory.
struct ChildPlan {
  const char* Program = nullptr;
  char** Argv = nullptr;
  char** Envp = nullptr;
  const char* Dir = nullptr;
  int In = -1, Out = -1, Err = -1;
  const rlimit* Memory = nullptr;  // null: no limits
  const rlimit* Cpu = nullptr;
  volatile int* Failed = nullptr;  // the errno of the step that failed
  const sigset_t* Mask = nullptr;  // the parent's signal mask, which the program gets
};

[[noreturn]] void RunChild(const ChildPlan& p) {
  // Signals stay blocked until no handler of the parent's can run in the child, which shares
  // its memory until the exec.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)
      sigaction(sig, &dfl, nullptr);
  }
  sigprocmask(SIG_SETMASK, p.Mask, nullptr);
  if (p.Memory && (setrlimit(RLIMIT_AS, p.Memory) != 0 || setrlimit(RLIMIT_CPU, p.Cpu) != 0)) {
    *p.Failed = errno;
  } else if (dup2(p.In, 0) < 0 || dup2(p.Out, 1) < 0 || dup2(p.Err, 2) < 0) {
    *p.Failed = errno;
  } else if (p.Dir && chdir(p.Dir) != 0) {
    *p.Failed = errno;
  } else {
    execve(p.Program, p.Argv, p.Envp);
    *p.Failed = errno;
  }
  _exit(127);
}

// The file a program name stands for: itself when it holds a '/', else the first executable of
// that name along PATH; empty when there is none.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return file;
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

int StartProgram(const ProgramStart& start, std::string& why) {
  if (start.Args.empty()) {
    why = "no program";
    return -1;
  }
  const std::string program = FindProgram(start.Args[0]);
  if (program.empty()) {
    why = std::strerror(ENOENT);
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& a : start.Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& add : start.Env)
      replaced = replaced || std::strncmp(*e, add.c_str(), add.find('=') + 1) == 0;
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& add : start.Env) envp.push_back(const_cast<char*>(add.c_str()));
  envp.push_back(nullptr);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) {
    why = std::strerror(errno);
    return -1;
  }
  rlimit memory = {}, cpu = {};
  memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(start.MemoryLimit);
  cpu.rlim_cur = cpu.rlim_max = static_cast<rlim_t>(start.CpuSeconds);
  volatile int failed = 0;
  ChildPlan plan;
  plan.Program = program.c_str();
  plan.Argv = argv.data();
  plan.Envp = envp.data();
  plan.Dir = start.Dir.empty() ? nullptr : start.Dir.c_str();
  plan.In = start.In < 0 ? null : start.In;
  plan.Out = start.Out < 0 ? null : start.Out;
  plan.Err = start.Err < 0 ? null : start.Err;
  plan.Memory = start.MemoryLimit != 0 ? &memory : nullptr;
  plan.Cpu = &cpu;
  plan.Failed = &failed;
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  plan.Mask = &old;
  const pid_t pid = vfork();
  if (pid == 0) RunChild(plan);
  const int error = pid < 0 ? errno : failed;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(null);
  if (pid > 0 && error == 0) return pid;
  if (pid > 0) waitpid(pid, nullptr, 0);
  why = std::strerror(error);
  return -1;
}

int WaitProgram(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vel
