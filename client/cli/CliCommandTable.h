// The verbs of q7cli, as one table: each row names a verb, how it is used
// and what it does, and the function that runs it. A verb whose requests
// the server does not serve yet has a row with no function; it answers
// "not yet available" (exit 2) until its row is filled, so the usage text
// already shows the whole command set.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "client/cli/CliArguments.h"

namespace q7cli {

// What a verb works with: the parsed command line and where to print.
struct CliRun {
  CliOptions options;
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

// Runs a verb; answers the exit code (CliExit).
using CliVerbFunction = int (*)(CliRun& run);

struct CliCommand {
  const char* verb;
  const char* synopsis;  // the verb's own arguments
  const char* summary;
  CliVerbFunction run;  // nullptr: not yet available
};

const std::vector<CliCommand>& CliCommandTable();
const CliCommand* FindCliCommand(std::string_view verb);

void WriteCliUsage(std::ostream& out);

// The whole program: parses the arguments (after the program name), runs
// the verb and answers the exit code. Usage errors are told on `err`.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace q7cli
