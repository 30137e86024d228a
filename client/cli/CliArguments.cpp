/*
 * Turns the command line into a CliOptions and reports the first problem as a message. One table
 * drives the parsing: each argument before the verb is looked up there, its row decides whether a
 * value is due, and the matching field is then set. Rules that span several options are checked
 * only after the loop, since their order is free. What follows the verb is handed on unparsed,
 * apart from the password check, which covers the whole line.
 */
#include "client/cli/CliArguments.h"

#include <cstdlib>

namespace q7cli {

// A null second field marks a flag; otherwise it is the placeholder that the "needs a value"
// message shows. Each row also needs a branch in ApplyCliOption, or the option would be accepted
// and change nothing.
const std::vector<CliOptionSpec>& CliOptionTable() {
  static const std::vector<CliOptionSpec> kOptions = {
      {"--host", "H", "the server's address (127.0.0.1 by default)", true},
      {"--port", "P", "the server's TCP port (19813 by default)", true},
      {"--user", "NAME", "log in as this user", true},
      {"--password-file", "F", "read the password from the first line of F", true},
      {"--api", nullptr, "connect as a programming-interface client, not a full client", true},
      {"--json", nullptr, "print JSON instead of text", true},
      {"--quoted", nullptr, "print texts in quotes (\\\" and \\\\ inside), as values are typed",
       true},
      {"--tls", nullptr, "connect over TLS, the server's certificate verified", true},
      {"--ca", "FILE", "with --tls: trust the certificates of FILE (PEM) as well", true},
      {"--insecure", nullptr,
       "with --tls: accept any certificate, and print its SHA-256 fingerprint", true},
      {"--help", nullptr, "show this text", true},
  };
  return kOptions;
}

namespace {

// Names match whole, so abbreviations are unknown. The pointer stays valid because the table is
// static.
const CliOptionSpec* FindCliOption(std::string_view name) {
  for (const CliOptionSpec& spec : CliOptionTable())
    if (name == spec.name) return &spec;
  return nullptr;
}

bool ParseCliPort(const std::string& text, uint16_t* port) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Trailing text stops strtol early: "80x" leaves end at 'x' and is refused. A number too large
  // for long comes back clamped, so the range check catches it. On failure *port keeps its earlier
  // value.
  if (text.empty() || *end != 0 || value < 1 || value > 65535) return false;
  *port = uint16_t(value);
  return true;
}

// Expects a name already found in the table. A repeated option overwrites the earlier value, and
// the empty checks matter because "--host=" reaches here with an empty value.
bool ApplyCliOption(const std::string& name, const std::string& value, CliOptions* options,
                    std::string* message) {
  if (name == "--host") {
    if (value.empty()) {
      *message = "--host needs an address";
      return false;
    }
    options->host = value;
  } else if (name == "--port") {
    if (!ParseCliPort(value, &options->port)) {
      *message = "--port needs a number from 1 to 65535, not \"" + value + "\"";
      return false;
    }
  } else if (name == "--user") {
    options->user = value;
    // Tells an empty user name that was given apart from none at all.
    options->userGiven = true;
  } else if (name == "--password-file") {
    if (value.empty()) {
      *message = "--password-file needs a file name";
      return false;
    }
    options->passwordFile = value;
  } else if (name == "--api") {
    options->api = true;
  } else if (name == "--json") {
    options->json = true;
  } else if (name == "--quoted") {
    options->quoted = true;
  } else if (name == "--tls") {
    options->tls = true;
  } else if (name == "--ca") {
    if (value.empty()) {
      *message = "--ca needs a file name";
      return false;
    }
    options->caFile = value;
  } else if (name == "--insecure") {
    options->insecure = true;
  } else if (name == "--help") {
    options->help = true;
  }
  return true;
}

// --ca and --insecure say how TLS checks the server: without --tls they
// would silently do nothing, and together they contradict each other.
bool CheckCliTlsOptions(const CliOptions& options, std::string* message) {
  // With both set, --ca is the one named in the message.
  const char* given = !options.caFile.empty() ? "--ca" : options.insecure ? "--insecure" : nullptr;
  if (given != nullptr && !options.tls) {
    *message = std::string(given) + " goes with --tls";
    return false;
  }
  if (!options.caFile.empty() && options.insecure) {
    *message = "--ca and --insecure exclude each other (--insecure verifies nothing)";
    return false;
  }
  return true;
}

}  // namespace

bool ParseCliArguments(const std::vector<std::string>& args, CliOptions* options,
                       std::string* message) {
  // Refused wherever it stands, after the verb too: the value is already on
  // the command line, but it must not work, or people would go on using it.
  for (const std::string& arg : args) {
    // Matching "--password" whole or with '=' lets --password-file through.
    if (arg == "--password" || arg.starts_with("--password=") || arg == "-p") {
      *message =
          "a password is never taken on the command line (other users can read it there): "
          "use --password-file F, or leave it out to be asked";
      return false;
    }
  }
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h") {
      options->help = true;
      continue;
    }
    // A lone "-" or an empty argument counts as the verb too.
    if (arg.size() < 2 || arg[0] != '-') break;  // the verb
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    // Only the first '=' splits: "--user=a=b" gives the value "a=b".
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    const CliOptionSpec* spec = FindCliOption(name);
    if (spec == nullptr) {
      *message = "unknown option " + name;
      return false;
    }
    if (!spec->available) {
      *message = name + " is not yet available";
      return false;
    }
    if (spec->value == nullptr) {
      if (inlineValue) {
        *message = name + " takes no value";
        return false;
      }
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) {
        *message = name + " needs a value (" + spec->value + ")";
        return false;
      }
      // The next argument is taken even when it starts with '-', and the loop then skips it.
      value = args[++i];
    }
    if (!ApplyCliOption(name, value, options, message)) return false;
  }
  // Help needs neither a verb nor consistent TLS options, but an error met earlier in the loop
  // still wins.
  if (options->help) return true;
  if (!CheckCliTlsOptions(*options, message)) return false;
  if (i >= args.size()) {
    *message = "no verb given";
    return false;
  }
  options->verb = args[i];
  // With the verb last, this range is empty.
  options->verbArguments.assign(args.begin() + std::ptrdiff_t(i) + 1, args.end());
  return true;
}

}  // namespace q7cli
