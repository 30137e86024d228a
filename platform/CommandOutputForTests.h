// Runs a shell command a test needs as a peer (pdfinfo, sqlite3, ...) and
// answers what it printed. Header only: linked into tests alone.
#pragma once

#include <cstdio>
#include <string>

namespace platform::test {

// Everything the command wrote to its standard output (add "2>&1" to the
// command for its errors too); empty when it could not be started.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace platform::test
