/*
 * Holds the verb table and drives a whole run of q7cli from it. RunCli parses the arguments into a
 * CliRun, answers help or finds the verb's row, then calls the function in that row with the same
 * CliRun, whose exit code becomes the program's. The usage text is printed from the verb table and
 * the option table, so a row added to either shows up in the help by itself. The notes on values,
 * chaining and exit codes are fixed text and have to be kept in step by hand.
 */
#include "client/cli/CliCommandTable.h"

#include "client/cli/CliVerbs.h"

namespace q7cli {

// The vector is built on the first call and lives until the program ends, so the row pointers that
// FindCliCommand hands out stay valid. Rows appear in the help in the order they have here. The
// verbs that can be chained share RunDataVerbs, which has to tell them apart by the verb in the
// options.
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
      {"info", "",
       "the server's date and time, tables, machines and user processes, passwords, the "
       "users' change count, compiled code, data and log file names, start-up values",
       RunInfoVerb},
      {"tables", "", "the tables of the structure, by number and name", RunTablesVerb},
      {"fields", "TABLE", "the fields of a table (its number or name): names and types",
       RunFieldsVerb},
      {"users", "", "the users and groups, with the groups' members and the change count",
       RunUsersVerb},
      {"flush", "", "have the server write its cache to disk now", RunFlushVerb},
      {"backup", "", "back the database up now (needs the server's backup module)", RunBackupVerb},
      {"logfile", "[NAME|--off]",
       "show the database's log file, start a new one in the data file's folder, or close it "
       "(an administrator)",
       RunLogfileVerb},
      {"param", "get|set SELECTOR [VALUE] [--table T]",
       "read a database parameter, or set it and show the value it had", RunParamVerb},
      {"debuglog", "LEVEL", "the server's debug log: 0 off, 1 on, 2 on without idle calls",
       RunDebuglogVerb},
      {"ps", "", "the server's processes: name, user, machine, CPU ticks and state", RunPsVerb},
      {"run", "METHOD [ARG...] [--name PROCESS] [--unique] [--wait SECONDS]",
       "start a project method in a new server process, wait for its end (30 s unless "
       "--wait) and show the process number and the method's error; --unique starts "
       "nothing when a process of that name lives",
       RunRunVerb},
      {"getvar", "PROCESS NAME", "read a process or interprocess (<>NAME) variable of a process",
       RunGetvarVerb},
      {"setvar", "PROCESS NAME VALUE", "set a variable of a process to a typed VALUE",
       RunSetvarVerb},
      {"count", "TABLE", "the number of records of a table (its number or name)", RunDataVerbs},
      {"select-all", "TABLE", "select every record of a table and show how many", RunDataVerbs},
      {"state", "[TABLE]",
       "a table's record numbers, selection count, position, current record and change "
       "counter; without TABLE, every table's",
       RunDataVerbs},
      {"query", "TABLE 'CRITERIA'",
       "select the records that meet the criteria, one argument: FIELD OP VALUE (OP one of "
       "= # > >= < <=), joined by & (and), | (or) and # (except)",
       RunDataVerbs},
      {"sort", "TABLE FIELD ['>'|'<']...",
       "sort the selection by the fields, > ascending (the default), < descending", RunDataVerbs},
      {"rows", "TABLE FIELD... [--from N] [--count N]",
       "print the selection's records from position N (0 the first), at most --count of them",
       RunDataVerbs},
      {"save", "TABLE FIELD=VALUE...",
       "save a new record with the values given (the others empty) and show its number",
       RunDataVerbs},
      {"update", "TABLE RECORD FIELD=VALUE...",
       "write the values into a record (by its number); the record becomes the table's "
       "selection",
       RunDataVerbs},
      {"delete", "TABLE RECORD", "delete a record (by its number)", RunDataVerbs},
      {"resources", "TYPE",
       "the resources of a four-character TYPE in every open structure file: id, name and "
       "size (a full connection)",
       RunResourcesVerb},
      {"sem", "take|release NAME",
       "take a semaphore (or tell who holds it), or release one q7cli's process holds (else tell "
       "who does); q7cli's process holds a semaphore only "
       "until q7cli ends",
       RunSemVerb},
      {"discover", "[ADDRESS]",
       "send a discovery probe to ADDRESS (255.255.255.255 by default) on --port's UDP port "
       "and list the servers that answer within a second",
       RunDiscoverVerb},
  };
  return kCommands;
}

// Compares the whole word and minds case, so "Login" or "log" does not find login. Answers nullptr
// for an unknown verb, which the caller has to check before using the row.
const CliCommand* FindCliCommand(std::string_view verb) {
  for (const CliCommand& command : CliCommandTable())
    if (verb == command.verb) return &command;
  return nullptr;
}

// Prints both tables and then the fixed notes. It needs no parsed options, so it works for a
// command line that holds nothing but --help.
void WriteCliUsage(std::ostream& out) {
  out << "usage: q7cli [options] VERB ...\n\noptions:\n";
  for (const CliOptionSpec& spec : CliOptionTable()) {
    std::string left = spec.name;
    // A switch has no value name and is printed bare.
    if (spec.value != nullptr) left += std::string(" ") + spec.value;
    // Pads the left part to 20 characters: a 9-character "--ca FILE" gets 11 spaces. From 20
    // characters on it gets a single space; without that case the unsigned subtraction would wrap
    // to a huge count.
    out << "  " << left << std::string(left.size() < 20 ? 20 - left.size() : 1, ' ') << spec.summary
        << (spec.available ? "" : " (not yet available)") << '\n';
  }
  out << "\nverbs:\n";
  for (const CliCommand& command : CliCommandTable()) {
    std::string left = command.verb;
    // Looks at the first character only, so a verb without arguments is printed with no trailing
    // space.
    if (*command.synopsis != 0) left += std::string(" ") + command.synopsis;
    // The summary goes on a line of its own because many synopses are too long to share a column
    // with it.
    out << "  " << left << '\n'
        << "      " << command.summary << (command.run != nullptr ? "" : " (not yet available)")
        << '\n';
  }
  // These forms describe what the value parser takes and what the verbs print; a change there
  // needs the same change here.
  out << "\nValues (run's arguments, setvar's VALUE, query's and save's values): 12 a longint, "
         "3.5 or 1e3\na real, \"text\" a text (\\\" and \\\\ inside; quote it for the shell: "
         "'\"two words\"'),\n!2026-12-15! a date, ?13:45:00? a time, true and false. Values "
         "print in the same forms\n(getvar, rows: true, 100000, !2026-12-15!, ?13:45:00?; texts "
         "in quotes with --quoted),\nso a value printed can be given back; --json keeps JSON's "
         "own types. Texts are UTF-8\non the command line and in the output.\n";
  // The UTF-8 letter is written as two hex escapes. Such an escape swallows each hex digit that
  // follows it, so the text must not continue with a digit or a letter from a to f right after
  // \xAB; here the escaped quote ends it.
  out << "\nThe data verbs work on the connection's own selection, which lasts as long as the "
         "run:\nchain them with + on one connection, as in\n  q7cli query Customers "
         "'Credit > 100' + sort Customers Name + rows Customers ID Name\nQuery values are "
         "written as run's are; a field of another table as [TABLE]FIELD. save and update\n"
         "take each field by its name or number with its value, as FIELD=VALUE; update and\n"
         "delete take the record's number, as save and rows show it:\n  q7cli save Customers "
         "ID=4 Name='\"Zo\xC3\xAB\"' Credit=250 Active=true Since='!2026-12-19!'\n";
  // Repeats the numbers of CliExit, which have to stay the same in both places.
  out << "\nThe password comes from --password-file or from a prompt, never from the command "
         "line.\nExit codes: 0 done, 1 the server answered an error, 2 usage, 3 no connection "
         "or a lost one.\n";
}

// The checks run from the cheapest on: parse, help, verb, availability. Up to the call of the
// verb's function nothing has been sent or connected, so each early return is free of side
// effects.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliRun run;
  std::string message;
  if (!ParseCliArguments(args, &run.options, &message)) {
    err << "q7cli: " << message << "\n";
    err << "(q7cli --help lists the options and verbs)\n";
    return kCliUsage;
  }
  // Must come before the verb is looked up, since help is accepted without a verb. It goes to the
  // normal output and counts as success.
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
  // A row may stand in the table without a function; calling through the null pointer would crash.
  if (command->run == nullptr) {
    err << "q7cli: " << command->verb << " is not yet available\n";
    return kCliUsage;
  }
  // The run only borrows the caller's streams. The pointers are null until here, so nothing above
  // may print through them.
  run.out = &out;
  run.err = &err;
  return command->run(run);
}

}  // namespace q7cli
