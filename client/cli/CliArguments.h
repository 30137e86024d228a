// The command line of q7cli:
//   q7cli [--host H] [--port P] [--user NAME] [--password-file F] [--api]
//         [--json] [--quoted] [--tls [--ca FILE | --insecure]] VERB ...
// The global options come before the verb; what follows the verb is the
// verb's own (see CliCommandTable.h). A password is never taken from the
// command line, where other users of the machine can read it: it comes from
// a file or from a prompt on the terminal (CliPassword.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q7cli {

// The process's exit codes.
enum CliExit : int {
  kCliDone = 0,
  kCliServerError = 1,   // the server answered with an error
  kCliUsage = 2,         // the command line is wrong, or the verb is not available yet
  kCliNoConnection = 3,  // no connection to the server, or it was lost
};

// The built-in TCP component's port when the database names none.
inline constexpr uint16_t kCliDefaultPort = 19813;

struct CliOptions {
  std::string host = "127.0.0.1";
  uint16_t port = kCliDefaultPort;
  std::string user;  // empty: no log-in beyond the handshake (raw), or none at all
  bool userGiven = false;
  std::string passwordFile;  // empty: ask on the terminal
  bool api = false;          // log in as a programming-interface connection
  bool json = false;
  bool quoted = false;  // texts printed in quotes, as the input takes them
  // TLS: the server's certificate is verified against the system's store
  // and caFile, and must name --host; `insecure` accepts any certificate
  // and prints its fingerprint.
  bool tls = false;
  std::string caFile;
  bool insecure = false;
  bool help = false;
  std::string verb;
  std::vector<std::string> verbArguments;
};

// One global option, for the parser and the usage text alike.
struct CliOptionSpec {
  const char* name;   // "--host"
  const char* value;  // what its value is called, or nullptr for a switch
  const char* summary;
  bool available;  // false: answered "not yet available" (exit 2)
};
const std::vector<CliOptionSpec>& CliOptionTable();

// Parses the arguments after the program name. False, with a message for
// the user, on a usage error. "--opt=value" and "--opt value" both work.
bool ParseCliArguments(const std::vector<std::string>& args, CliOptions* options,
                       std::string* message);

}  // namespace q7cli
