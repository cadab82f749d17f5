// The velc program: the command line in cli.cpp on the process's arguments and streams.
#include <iostream>

#include "tools/velc/velc.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vel::velc::RunVelc(args, std::cout, std::cerr);
}
