// q7cli: the command-line client for a person (client/cli/). Run
// `q7cli --help` for its options and verbs.
#include <iostream>
#include <string>
#include <vector>

#include "client/cli/CliCommandTable.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return q7cli::RunCli(args, std::cout, std::cerr);
}
