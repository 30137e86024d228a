// The server's command line:
//   q7server [-h] [-u username] [-g groupname] [-d data_path] structure_path [-s]
//   q7server --check structure_or_data_path
// "-u" and "-g" name the user and group to switch to once the database is
// open, "-d" the data file, "-s" starts as a service (it may stand before or
// after the structure path). "--check" checks the database in full and
// ends, serving nothing.
#pragma once

#include <string>
#include <vector>

namespace shell {

struct CommandLine {
  bool help = false;
  bool service = false;
  bool check = false;
  std::string userName;
  std::string groupName;
  std::string dataPath;
  std::string structurePath;
};

enum class CommandLineResult { kOk, kHelp, kError };

// Parses argv (argv[0] is the program name). On kError, `error` says why.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                                   std::string* error);

// The usage text with the program's name, ending in a newline.
std::string UsageText(const std::string& programName);

}  // namespace shell
