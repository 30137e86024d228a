/*
 * Turns the argument list into a CommandLine, or into an error text, and builds the usage text.
 * ParseCommandLine resets both outputs first, so nothing of an earlier call survives, then walks
 * the arguments once, skipping the program name. Rules that span several options wait until the
 * loop is over, which is why options may stand in any order.
 */
#include "shell/CommandLine.h"

#include <cstdio>

namespace shell {

std::string UsageText(const std::string& programName) {
  char text[768];
  std::snprintf(text, sizeof text,
                "usage: %s [-h] [-u username] [-g groupname] [-d data_path] structure_path [-s]\n"
                "       %s --check structure_or_data_path\n",
                programName.c_str(), programName.c_str());
  return text;
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                                   std::string* error) {
  *out = CommandLine();
  error->clear();
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h") {
      out->help = true;
      // Help ends the parse at once: later arguments are not examined, and a missing structure
      // path is no error.
      return CommandLineResult::kHelp;
    }
    if (a == "-s") {
      out->service = true;
      continue;
    }
    if (a == "--check") {
      out->check = true;
      continue;
    }
    if (a == "-u" || a == "-g" || a == "-d") {
      if (i + 1 >= args.size()) {
        *error = "option " + a + " needs a value";
        return CommandLineResult::kError;
      }
      std::string& target = a == "-u" ? out->userName : a == "-g" ? out->groupName : out->dataPath;
      // The next argument is the value whatever it looks like, so "-u -s" sets the user name to
      // "-s" and starts no service.
      target = args[++i];
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      *error = "unknown option " + a;
      return CommandLineResult::kError;
    }
    if (!out->structurePath.empty()) {
      *error = "more than one structure path";
      return CommandLineResult::kError;
    }
    out->structurePath = a;
  }
  if (out->structurePath.empty()) {
    *error = "missing structure path";
    return CommandLineResult::kError;
  }
  if (out->check && (out->service || !out->userName.empty() || !out->groupName.empty())) {
    *error = "--check takes no other option but -d";
    return CommandLineResult::kError;
  }
  return CommandLineResult::kOk;
}

}  // namespace shell
