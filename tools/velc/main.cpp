// The velc program: the command line in cli.cpp on the process's arguments and streams. What
// stays in standard output's buffer is written at the end; a failure there fails the run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "tools/velc/velc.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = vel::velc::RunVelc(args, std::cout, std::cerr);
  std::cout.flush();
  if (std::fclose(stdout) != 0 && code == 0) {
    std::fprintf(stderr, "velc: error: cannot write standard output: %s\n", std::strerror(errno));
    code = 1;
  }
  return code;
}
