#include "client/cli/CliCommandTable.h"

#include "client/cli/CliVerbs.h"

namespace q7cli {

const std::vector<CliCommand>& CliCommandTable() {
  static const std::vector<CliCommand> kCommands = {
      {"login", "", "log in and show the server's name, version and start-up values", RunLoginVerb},
      {"notices", "[--follow] [--every SECONDS]",
       "turn on change notices and print each one; --follow keeps asking until interrupted",
       RunNoticesVerb},
      {"msg", "register NAME [--follow] | unregister | list | post NAME TEXT | fetch",
       "the client registry: register this connection under a name, list the registrations, "
       "post a message to a name, fetch the next message",
       RunMsgVerb},
      {"raw", "CODE [HEX]", "send any request and print the error, the length and the data in hex",
       RunRawVerb},
      // Their requests are not served yet.
      {"info", "", "the server's state and settings", nullptr},
      {"tables", "", "the tables of the structure", nullptr},
      {"fields", "TABLE", "the fields of a table", nullptr},
      {"users", "", "the users and groups", nullptr},
      {"flush", "", "write the cache to disk", nullptr},
      {"backup", "", "start a backup", nullptr},
      {"logfile", "", "the log file in use", nullptr},
      {"param", "NUMBER [VALUE]", "read or set a database parameter", nullptr},
      {"debuglog", "[on|off]", "the debug log", nullptr},
      {"ps", "", "the server's processes", nullptr},
      {"run", "METHOD", "run a project method on the server", nullptr},
      {"getvar", "NAME", "read an interprocess variable", nullptr},
      {"setvar", "NAME VALUE", "set an interprocess variable", nullptr},
      {"count", "TABLE", "the number of records of a table", nullptr},
      {"select-all", "TABLE", "select every record of a table", nullptr},
      {"state", "TABLE", "the current selection and record of a table", nullptr},
      {"query", "TABLE FIELD OPERATOR VALUE", "query a table", nullptr},
      {"sort", "TABLE FIELD [>|<]...", "sort the current selection", nullptr},
      {"rows", "TABLE [FROM [COUNT]]", "print records of the current selection", nullptr},
      {"resources", "[TYPE]", "the structure's resources", nullptr},
      {"sem", "NAME", "test and set a semaphore", nullptr},
      {"discover", "", "the servers that answer on the local network", nullptr},
  };
  return kCommands;
}

const CliCommand* FindCliCommand(std::string_view verb) {
  for (const CliCommand& command : CliCommandTable())
    if (verb == command.verb) return &command;
  return nullptr;
}

void WriteCliUsage(std::ostream& out) {
  out << "usage: q7cli [options] VERB ...\n\noptions:\n";
  for (const CliOptionSpec& spec : CliOptionTable()) {
    std::string left = spec.name;
    if (spec.value != nullptr) left += std::string(" ") + spec.value;
    out << "  " << left << std::string(left.size() < 20 ? 20 - left.size() : 1, ' ') << spec.summary
        << (spec.available ? "" : " (not yet available)") << '\n';
  }
  out << "\nverbs:\n";
  for (const CliCommand& command : CliCommandTable()) {
    std::string left = command.verb;
    if (*command.synopsis != 0) left += std::string(" ") + command.synopsis;
    out << "  " << left << '\n'
        << "      " << command.summary << (command.run != nullptr ? "" : " (not yet available)")
        << '\n';
  }
  out << "\nThe password comes from --password-file or from a prompt, never from the command "
         "line.\nExit codes: 0 done, 1 the server answered an error, 2 usage, 3 no connection "
         "or a lost one.\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliRun run;
  std::string message;
  if (!ParseCliArguments(args, &run.options, &message)) {
    err << "q7cli: " << message << "\n";
    err << "(q7cli --help lists the options and verbs)\n";
    return kCliUsage;
  }
  if (run.options.help) {
    WriteCliUsage(out);
    return kCliDone;
  }
  const CliCommand* command = FindCliCommand(run.options.verb);
  if (command == nullptr) {
    err << "q7cli: unknown verb " << run.options.verb << "\n";
    err << "(q7cli --help lists the options and verbs)\n";
    return kCliUsage;
  }
  if (command->run == nullptr) {
    err << "q7cli: " << command->verb << " is not yet available\n";
    return kCliUsage;
  }
  run.out = &out;
  run.err = &err;
  return command->run(run);
}

}  // namespace q7cli
