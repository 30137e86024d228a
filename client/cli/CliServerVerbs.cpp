// The verbs that read the server's state and administer it: info, tables,
// fields, users, flush, backup, logfile, param, debuglog, ps, run, getvar
// and setvar. Each logs in (with --user, else with an empty name) and reads
// the answers through CliRequests.h.
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/cli/CliErrorTexts.h"
#include "client/cli/CliRequests.h"
#include "client/cli/CliStructure.h"
#include "client/cli/CliValues.h"
#include "client/cli/CliVerbSupport.h"
#include "client/cli/CliVerbs.h"

namespace q7cli {

using q7client::ClientSession;
using q7client::Reply;

// The password is obtained before anything is connected, so a failure there never reaches the
// server.
int OpenCliServerSession(CliRun& run, ClientSession* session) {
  std::string password;
  if (const int code = ObtainCliPassword(run, &password); code != kCliDone) return code;
  return ConnectCli(run, password, true, session);
}

// What an answer that came in step means: kCliDone without an error. A
// refused request (no answer of its own) is told as the server's refusal.
int CheckCliReply(CliRun& run, int16_t code, const char* what, const Reply& reply) {
  // Tested before the error number, so a refusal is told in these words whatever error the reply
  // carries along.
  if (reply.refused()) {
    *run.err << "q7cli: " << what << ": the server refused request " << code
             << " (it needs a log-in, or this server does not serve it)\n";
    return kCliServerError;
  }
  if (reply.error != 0) return CliServerError(run, what, reply);
  return kCliDone;
}

// Sends one request; kCliDone when it was answered without an error.
int AskCliServer(CliRun& run, ClientSession& session, int16_t code, const CliBytes& body,
                 const char* what, Reply* reply) {
  // A false from Request means that there is no answer to look at and is told as a lost session.
  // An error inside an answer is a separate outcome, left to CheckCliReply.
  if (!session.Request(code, body, reply)) return CliSessionLost(run, session);
  return CheckCliReply(run, code, what, *reply);
}

// For answers that came without an error but whose bytes do not have the expected form. The text
// goes to the error stream, and the caller returns the exit code given here.
int CliAnswerMisfit(CliRun& run, const char* what, const std::string& message) {
  *run.err << "q7cli: " << what << ": " << message << "\n";
  return kCliServerError;
}

// A fixed-size number answer.
int AskCliNumber(CliRun& run, ClientSession& session, int16_t code, const CliBytes& body,
                 const char* what, size_t size, int64_t* number) {
  Reply reply;
  if (const int exit = AskCliServer(run, session, code, body, what, &reply); exit != kCliDone)
    return exit;
  // The size also picks the decoding: 2 reads an int16 and anything else an int32, so callers must
  // pass 2 or 4. This check keeps the read inside the data, and *number stays untouched when it
  // fails.
  if (reply.data.size() != size)
    return CliAnswerMisfit(run, what,
                           "an answer of " + std::to_string(reply.data.size()) + " bytes, not " +
                               std::to_string(size));
  *number = size == 2 ? CliInt16At(reply.data.data()) : CliInt32At(reply.data.data());
  return kCliDone;
}

// The table count and the names.
int AskCliTables(CliRun& run, ClientSession& session, CliValue* tables) {
  // The count is asked first because the names answer is read against it. It came from a two-byte
  // answer, so the cast to int16_t below loses nothing.
  int64_t count = 0;
  if (const int exit =
          AskCliNumber(run, session, kCliTableCountRequest, {}, "table count", 2, &count);
      exit != kCliDone)
    return exit;
  Reply names;
  if (const int exit = AskCliServer(run, session, kCliTableNamesRequest, {}, "table names", &names);
      exit != kCliDone)
    return exit;
  std::string message;
  if (!TableNamesValue(names.data, int16_t(count), tables, &message))
    return CliAnswerMisfit(run, "table names", message);
  return kCliDone;
}

namespace {

// How long `run` waits for the method's end unless --wait says otherwise,
// and how often it asks meanwhile.
constexpr long kCliRunWaitSeconds = 30;
// RunRunVerb divides the wait by this to get its number of rounds, so the two have to be kept in
// fitting units.
constexpr long kCliRunPollMs = 200;

std::string CliText(const CliBytes& data) { return std::string(data.begin(), data.end()); }

// Asks one question after another and stops at the first failure. The object is then only partly
// filled, which is why RunInfoVerb prints it only on kCliDone.
int CollectCliInfo(CliRun& run, ClientSession& session, CliValue* info) {
  Reply reply;
  if (const int exit = AskCliServer(run, session, kCliServerDateRequest, {}, "server date", &reply);
      exit != kCliDone)
    return exit;
  // Three int16 values: day, month, year in that order. The format below reads them from the back,
  // so day 7 and month 3 come out as 03-07 behind the year.
  if (reply.data.size() != 6)
    return CliAnswerMisfit(run, "server date", std::to_string(reply.data.size()) + " bytes");
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", CliInt16At(reply.data.data() + 4),
                CliInt16At(reply.data.data() + 2), CliInt16At(reply.data.data()));
  info->Set("date", CliValue::String(date));
  int64_t number = 0;
  if (const int exit =
          AskCliNumber(run, session, kCliServerTimeRequest, {}, "server time", 4, &number);
      exit != kCliDone)
    return exit;
  char time[32];
  // The answer is used as seconds since midnight: 45296 gives 12 hours, 34 minutes and 56 seconds,
  // shown as 12:34:56.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(number / 3600), int(number / 60 % 60),
                int(number % 60));
  info->Set("time", CliValue::String(time));

  CliValue tables;
  if (const int exit = AskCliTables(run, session, &tables); exit != kCliDone) return exit;
  // This is the number of tables actually read from the names answer, so it agrees with the list
  // below it.
  info->Set("tables", CliValue::Integer(int64_t(tables.items().size())));
  CliValue names = CliValue::Array();
  for (const CliValue& table : tables.items()) names.Append(*table.Find("name"));
  info->Set("table-names", std::move(names));

  // The name serves both as the key in the result and as the label in error messages; the size is
  // the exact length the answer must have.
  struct {
    const char* name;
    int16_t code;
    size_t size;
  } const kNumbers[] = {
      {"machines", kCliMachineCountRequest, 2},
      {"user-processes", kCliUserProcessCountRequest, 2},
      {"users-changes", kCliUsersChangeCountRequest, 4},
  };
  for (const auto& n : kNumbers) {
    if (const int exit = AskCliNumber(run, session, n.code, {}, n.name, n.size, &number);
        exit != kCliDone)
      return exit;
    info->Set(n.name, CliValue::Integer(number));
  }

  if (const int exit =
          AskCliServer(run, session, kCliPasswordsInUseRequest, {}, "passwords", &reply);
      exit != kCliDone)
    return exit;
  // Only a two-byte 1 counts as true. Another length is shown as false and does not end the verb,
  // unlike the numbers around it.
  info->Set("passwords",
            CliValue::Bool(reply.data.size() == 2 && CliInt16At(reply.data.data()) == 1));
  // 1 says the structure runs without current compiled code.
  if (const int exit =
          AskCliNumber(run, session, kCliCompiledStateRequest, {}, "compiled code", 4, &number);
      exit != kCliDone)
    return exit;
  // The sense is turned round here: the server's 0 is shown as compiled true, any other number as
  // false.
  info->Set("compiled", CliValue::Bool(number == 0));

  if (const int exit = AskCliServer(run, session, kCliDataFileNameRequest, {}, "data file", &reply);
      exit != kCliDone)
    return exit;
  info->Set("data-file", CliValue::String(CliText(reply.data)));
  if (const int exit = AskCliServer(run, session, kCliLogFileNameRequest, {}, "log file", &reply);
      exit != kCliDone)
    return exit;
  // No log file name is shown as null, so that it cannot be mistaken for a file with an empty
  // name.
  info->Set("log-file", reply.data.empty() ? CliValue() : CliValue::String(CliText(reply.data)));

  if (const int exit =
          AskCliServer(run, session, kCliStartupValuesRequest, {}, "start-up values", &reply);
      exit != kCliDone)
    return exit;
  CliValue startup;
  std::string message;
  if (!StartupValuesValue(reply.data, &startup, &message))
    return CliAnswerMisfit(run, "start-up values", message);
  info->Set("startup", std::move(startup));
  return kCliDone;
}

// A set shows the value the parameter had as "previous" only where that is
// known: the set's own answer where it is that value, else a get sent
// first, the set's answer then shown apart.
int PrintCliParameter(CliRun& run, ClientSession& session, bool set, int16_t table,
                      int32_t selector, int32_t value, const char* what) {
  // A plain get never reads first, and a set is spared the extra request when its own answer
  // already is the old value.
  const bool readFirst = set && !CliSetAnswersPrevious(selector, value);
  int64_t before = 0;
  if (readFirst) {
    // This has to go before the set, since afterwards it would bring the new value. If it fails,
    // the set is not sent at all.
    if (const int exit =
            AskCliNumber(run, session, kCliDatabaseParameterRequest,
                         DatabaseParameterBody(false, table, selector, 0), what, 4, &before);
        exit != kCliDone)
      return exit;
  }
  int64_t answer = 0;
  if (const int exit =
          AskCliNumber(run, session, kCliDatabaseParameterRequest,
                       DatabaseParameterBody(set, table, selector, value), what, 4, &answer);
      exit != kCliDone)
    return exit;
  CliValue result = CliValue::Object();
  result.Set("selector", CliValue::Integer(selector));
  // Table 0 is what a call without --table has, so it is left out of the result.
  if (table != 0) result.Set("table", CliValue::Integer(table));
  if (!set) {
    result.Set("value", CliValue::Integer(answer));
  } else {
    // Suppose a parameter goes from 3 to 8. When the set answers with the old value, previous is
    // that answer, 3. When it does not, previous is the 3 read beforehand and the set's own answer
    // gets a field of its own.
    result.Set("previous", CliValue::Integer(readFirst ? before : answer));
    // This is the value that was asked for; it is not read back from the server after the set.
    result.Set("value", CliValue::Integer(value));
    if (readFirst) result.Set("answer", CliValue::Integer(answer));
  }
  PrintCliResult(run, result);
  return kCliDone;
}

// The range makes the cast to int16_t exact and refuses 0 and negative numbers. On failure
// *process is left alone.
bool ParseCliProcess(const std::string& text, int16_t* process) {
  long number = 0;
  if (!ParseCliInteger(text, 1, 32767, &number)) return false;
  *process = int16_t(number);
  return true;
}

}  // namespace

int RunInfoVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "info takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    CliValue info = CliValue::Object();
    const int exit = CollectCliInfo(run, session, &info);
    // Printed only when every question was answered, so a reader never sees half an info.
    if (exit == kCliDone) PrintCliResult(run, info);
    return exit;
  });
}

int RunTablesVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "tables takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    CliValue tables;
    const int exit = AskCliTables(run, session, &tables);
    if (exit != kCliDone) return exit;
    CliValue result = CliValue::Object();
    result.Set("tables", std::move(tables));
    PrintCliResult(run, result);
    return exit;
  });
}

int RunFieldsVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  if (args.size() != 1 || args[0].empty())
    return CliUsageError(run, "fields takes TABLE, a table's number or name");
  long number = 0;
  // Whatever reads as a number is taken as one: for a table whose name is 12, the argument 12
  // still means table number 12.
  const bool byNumber = ParseCliInteger(args[0], -32768, 32767, &number);
  return WithCliServer(run, [&](ClientSession& session) {
    CliValue tables;
    // The list is fetched in both cases: a name needs it to find its number, and a number needs it
    // to find the name shown in the result.
    if (const int exit = AskCliTables(run, session, &tables); exit != kCliDone) return exit;
    CliValue name;
    // The loop runs to the end, so if several names compare equal to the argument, the last of
    // those tables is used.
    for (const CliValue& table : tables.items()) {
      const bool match = byNumber ? table.Find("number")->integer() == number
                                  : CliNamesEqual(table.Find("name")->string(), args[0]);
      if (match) {
        number = long(table.Find("number")->integer());
        name = *table.Find("name");
      }
    }
    // A null name means that no table matched. Only a search by name stops here, since without a
    // number there is nothing to ask for.
    if (!byNumber && name.kind() == CliValue::Kind::kNull) {
      *run.err << "q7cli: fields: no table named " << args[0] << "\n";
      return int(kCliServerError);
    }
    // A number out of range goes to the server all the same: its answer
    // is the error to show.
    CliBytes body;
    // The number fits: it was either parsed within the int16 range or taken from the table list.
    AppendCliInt16(&body, int32_t(number));
    Reply reply;
    if (const int exit =
            AskCliServer(run, session, kCliTableDefinitionRequest, body, "fields", &reply);
        exit != kCliDone)
      return exit;
    CliValue fields;
    std::string message;
    if (!TableFieldsValue(reply.data, &fields, &message))
      return CliAnswerMisfit(run, "fields", message);
    CliValue result = CliValue::Object();
    result.Set("table", CliValue::Integer(number));
    // The name stays null when a number matched no table but the server answered without an error.
    result.Set("name", name);
    result.Set("fields", *fields.Find("fields"));
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

int RunUsersVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "users takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    CliBytes body;
    // One request with this selector brings users and groups together, and the result is printed
    // as it was read.
    AppendCliInt16(&body, kCliBothListsSelector);
    Reply reply;
    if (const int exit =
            AskCliServer(run, session, kCliUsersAndGroupsRequest, body, "users", &reply);
        exit != kCliDone)
      return exit;
    CliValue result;
    std::string message;
    if (!UsersAndGroupsValue(reply.data, &result, &message))
      return CliAnswerMisfit(run, "users", message);
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

int RunFlushVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "flush takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    const int exit = AskCliServer(run, session, kCliFlushRequest, {}, "flush", &reply);
    if (exit != kCliDone) return exit;
    CliValue result = CliValue::Object();
    // The word is requested and not done, because an answer without an error is all that this verb
    // learns.
    result.Set("flush", CliValue::String("requested"));
    PrintCliResult(run, result);
    return exit;
  });
}

int RunBackupVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "backup takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    // The verb waits for this answer before it prints, and "done" rests on the answer carrying no
    // error.
    const int exit = AskCliServer(run, session, kCliBackupRequest, {}, "backup", &reply);
    if (exit != kCliDone) return exit;
    CliValue result = CliValue::Object();
    result.Set("backup", CliValue::String("done"));
    PrintCliResult(run, result);
    return exit;
  });
}

int RunLogfileVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  // An empty argument is refused because an empty name is what --off sends: a script with an unset
  // variable would otherwise turn the log off.
  if (args.size() > 1 || (args.size() == 1 && args[0].empty()))
    return CliUsageError(run, "logfile takes NAME, --off, or nothing to show the log file");
  if (args.size() == 1 && args[0].size() > 255)
    return CliUsageError(run, "a log file name is at most 255 bytes");
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    if (!args.empty()) {
      const std::string name = args[0] == "--off" ? std::string() : args[0];
      if (const int exit =
              AskCliServer(run, session, kCliLogFileRequest, LogFileBody(name), "logfile", &reply);
          exit != kCliDone)
        return exit;
    }
    // The name is asked for after a change too, so the result shows what the server reports and
    // not what was typed.
    if (const int exit = AskCliServer(run, session, kCliLogFileNameRequest, {}, "logfile", &reply);
        exit != kCliDone)
      return exit;
    CliValue result = CliValue::Object();
    result.Set("log-file", reply.data.empty() ? CliValue() : CliValue::String(CliText(reply.data)));
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

int RunParamVerb(CliRun& run) {
  // A copy, because the --table pair is cut out of it below while the options stay as they were
  // given.
  std::vector<std::string> args = run.options.verbArguments;
  long table = 0;
  // The pair may stand anywhere: "--table 3 set 7 1" becomes "set 7 1". Only the first pair is
  // removed; a second one stays in the list and fails the argument count below.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--table") continue;
    // The bound is tested before args[i + 1] is read, so a --table at the very end is a usage
    // error.
    if (i + 1 >= args.size() || !ParseCliInteger(args[i + 1], 0, 32767, &table))
      return CliUsageError(run, "--table needs a table number");
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    break;
  }
  const bool set = !args.empty() && args[0] == "set";
  long selector = 0, value = 0;
  // The order matters: the number of arguments is settled before args[1] and args[2] are read. The
  // ranges make the later casts to int32_t exact, as the table's range does for int16_t.
  if (args.empty() || (args[0] != "get" && args[0] != "set") || args.size() != (set ? 3u : 2u) ||
      !ParseCliInteger(args[1], INT32_MIN, INT32_MAX, &selector) ||
      (set && !ParseCliInteger(args[2], INT32_MIN, INT32_MAX, &value)))
    return CliUsageError(run,
                         "param takes get SELECTOR or set SELECTOR VALUE, with --table T "
                         "for a table's parameter");
  return WithCliServer(run, [&](ClientSession& session) {
    return PrintCliParameter(run, session, set, int16_t(table), int32_t(selector), int32_t(value),
                             "param");
  });
}

int RunDebuglogVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  long level = 0;
  // The count is tested first, and a level outside 0 to 3 never reaches the server.
  if (args.size() != 1 || !ParseCliInteger(args[0], 0, 3, &level))
    return CliUsageError(run,
                         "debuglog takes LEVEL: 0 off, 1 on, 2 without the plug-in "
                         "area's idle calls, 3 as 1");
  return WithCliServer(run, [&](ClientSession& session) {
    // This is "param set" on table 0 with a fixed selector, so the output has the same fields, the
    // previous value among them.
    return PrintCliParameter(run, session, true, 0, kCliDebugLogSelector, int32_t(level),
                             "debuglog");
  });
}

int RunPsVerb(CliRun& run) {
  if (!run.options.verbArguments.empty()) return CliUsageError(run, "ps takes no arguments");
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    if (const int exit = AskCliServer(run, session, kCliProcessListRequest, {}, "ps", &reply);
        exit != kCliDone)
      return exit;
    CliValue result;
    std::string message;
    // The whole list must be readable; a misfit prints nothing of it.
    if (!ProcessListValue(reply.data, &result, &message))
      return CliAnswerMisfit(run, "ps", message);
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

// Starts a method and then asks for notices until its end shows up, the wait runs out or a stop
// signal comes. The result object is printed in each of these cases, and the exit code tells them
// apart from success only, not from one another.
int RunRunVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  std::string method, processName;
  bool unique = false;
  long wait = kCliRunWaitSeconds;
  std::vector<CliTypedValue> values;
  // Options may stand before, between or after the plain words. The first plain word is the
  // method, and the later ones are its arguments in their order.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Branch order matters: an option that lacks its value at the end of the line falls through to
    // the "--" branch and becomes a usage error. A single dash passes, so -5 can be an argument.
    if (a == "--unique") {
      unique = true;
    } else if (a == "--name" && i + 1 < args.size()) {
      // The next word is taken as the name whatever it looks like, even if it begins with "--".
      processName = args[++i];
    } else if (a == "--wait" && i + 1 < args.size()) {
      if (!ParseCliInteger(args[++i], 1, 3600, &wait))
        return CliUsageError(run, "--wait needs a number of seconds from 1 to 3600");
    } else if (a.starts_with("--")) {
      return CliUsageError(run,
                           "run takes METHOD [ARG...] [--name PROCESS] [--unique] "
                           "[--wait SECONDS], not " +
                               a);
    } else if (method.empty()) {
      method = a;
    } else {
      CliTypedValue value;
      std::string message;
      // Values are parsed before any connection is made, so a mistyped argument never starts the
      // method.
      if (!ParseCliTypedValue(a, &value, &message)) return CliUsageError(run, message);
      values.push_back(std::move(value));
    }
  }
  if (method.empty() || method.size() > 31)
    return CliUsageError(run, "run needs a METHOD name of 1 to 31 bytes");
  if (processName.size() > 31) return CliUsageError(run, "a process name is at most 31 bytes");
  if (values.size() > 32767) return CliUsageError(run, "too many arguments");
  // The end of the method comes as a notice, and the server never sends
  // notices to a programming-interface connection.
  if (run.options.api) return CliUsageError(run, "run needs a full connection, not --api");
  // Done after the length checks; the method name has passed the same limit of 31, so the default
  // fits as well.
  if (processName.empty()) processName = method;
  return WithCliServer(run, [&](ClientSession& session) {
    // Set up before the method starts, so that a stop during the wait comes back as a flag and the
    // result is still printed.
    CatchCliStopSignals();
    Reply reply;
    // Notices must be on before the method is started, or the end of a very short one could pass
    // unseen.
    if (!session.EnableNotices(&reply)) return CliSessionLost(run, session);
    if (reply.error != 0) return CliServerError(run, "turning notices on", reply);
    Reply started;
    if (const int exit =
            AskCliServer(run, session, kCliRunMethodRequest,
                         RunMethodBody(method, processName, unique, values), "run", &started);
        exit != kCliDone)
      return exit;
    if (started.data.size() != 4)
      return CliAnswerMisfit(run, "run", std::to_string(started.data.size()) + " bytes");
    const int32_t process = CliInt32At(started.data.data());
    // Process 0 is the server's way of saying that nothing was started, although the reply carries
    // no error.
    if (process == 0) {
      *run.err << "q7cli: run: the server has no method named " << method << "\n";
      return int(kCliServerError);
    }
    // A short method may end before its start is answered: its end then
    // comes with that answer. Otherwise ask until it comes. It names no
    // process: with two methods started from this connection, the first end
    // is taken.
    int16_t languageError = 0;
    bool ended = FindMethodEnd(started.notices, &languageError);
    // The default of 30 seconds gives 30 * 1000 / 200 = 150 rounds. The loop counts from 0 through
    // 150, so it asks 151 times with 150 waits in between. Time spent on the requests themselves
    // comes on top.
    const long rounds = wait * 1000 / kCliRunPollMs;
    for (long round = 0; !ended && round <= rounds; ++round) {
      Reply next;
      if (!session.Request(q7client::kNoticeRequest, {}, &next))
        return CliSessionLost(run, session);
      ended = FindMethodEnd(next.notices, &languageError);
      bool stopped = false;
      // The last round leaves before the wait, since nothing would be asked after it.
      if (ended || round == rounds) break;
      if (!WaitCliMilliseconds(session, kCliRunPollMs, &stopped))
        return CliConnectionLost(run, "the connection was lost");
      // A stop leaves ended false, so it is reported like a wait that ran out.
      if (stopped) break;
    }
    CliValue result = CliValue::Object();
    result.Set("process", CliValue::Integer(process));
    result.Set("ended", CliValue::Bool(ended));
    // Null while the method has not ended, because a 0 here would read as an end without an error.
    result.Set("error", ended ? CliValue::Integer(languageError) : CliValue());
    // The text may be empty for a number that has none; the field and the colon in the error line
    // are then left out.
    const std::string message =
        ended && languageError != 0 ? CliLanguageErrorText(languageError) : std::string();
    if (!message.empty()) result.Set("message", CliValue::String(message));
    PrintCliResult(run, result);
    if (!ended) {
      *run.err << "q7cli: run: process " << process << " did not report its end within " << wait
               << " s\n";
      return int(kCliServerError);
    }
    if (languageError != 0) {
      // The notice carries the number alone: the server's log names the
      // method, the line and its text.
      *run.err << "q7cli: run: the method ended with language error " << languageError
               << (message.empty() ? "" : ": " + message)
               << " (the server's log names the method and the line)\n";
      return int(kCliServerError);
    }
    return int(kCliDone);
  });
}

int RunGetvarVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  int16_t process = 0;
  CliVariableName variable;
  std::string message;
  // Both the process and the variable name are checked before connecting, so a usage error costs
  // no log-in.
  if (args.size() != 2 || !ParseCliProcess(args[0], &process))
    return CliUsageError(run, "getvar takes PROCESS NAME, PROCESS a number from 1 on");
  if (!ParseCliVariableName(args[1], &variable, &message)) return CliUsageError(run, message);
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    if (const int exit = AskCliServer(run, session, kCliGetVariablesRequest,
                                      GetVariableBody(process, variable), "getvar", &reply);
        exit != kCliDone)
      return exit;
    // An empty answer without an error is how a missing process shows, so it gets its own message
    // before the data is read as variables.
    if (reply.data.empty()) {
      *run.err << "q7cli: getvar: no process " << process << ", or it has ended\n";
      return int(kCliServerError);
    }
    CliValue variables;
    std::string misfit;
    // One variable was asked for, so exactly one must come. A wrong number of them leaves misfit
    // empty, and the fixed text is used instead.
    if (!VariablesValue(reply.data, &variables, &misfit) || variables.items().size() != 1)
      return CliAnswerMisfit(run, "getvar", misfit.empty() ? "not one variable" : misfit);
    CliValue result = CliValue::Object();
    result.Set("process", CliValue::Integer(process));
    // The variable's fields are laid out beside the process number, which keeps the result one
    // flat object.
    for (const auto& [name, v] : variables.items()[0].fields()) result.Set(name, v);
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

int RunSetvarVerb(CliRun& run) {
  const std::vector<std::string>& args = run.options.verbArguments;
  int16_t process = 0;
  CliVariableName variable;
  CliTypedValue value;
  std::string message;
  if (args.size() != 3 || !ParseCliProcess(args[0], &process))
    return CliUsageError(run, "setvar takes PROCESS NAME VALUE, PROCESS a number from 1 on");
  if (!ParseCliVariableName(args[1], &variable, &message) ||
      !ParseCliTypedValue(args[2], &value, &message))
    return CliUsageError(run, message);
  return WithCliServer(run, [&](ClientSession& session) {
    Reply reply;
    // Sent directly and not through AskCliServer, which would report -1 as a general server error
    // before the clearer message below could be given.
    if (!session.Request(kCliSetVariablesRequest, SetVariableBody(process, variable, value),
                         &reply))
      return CliSessionLost(run, session);
    // A refused request may carry -1 as well; it is left out here so that CheckCliReply can name
    // the refusal.
    if (reply.error == -1 && !reply.refused()) {
      *run.err << "q7cli: setvar: no process " << process
               << ", or its variable cannot take the value (error -1)\n";
      return int(kCliServerError);
    }
    if (const int exit = CheckCliReply(run, kCliSetVariablesRequest, "setvar", reply);
        exit != kCliDone)
      return exit;
    // The value is encoded and read back locally to show it in the form the reader of answers
    // produces. It is what was sent, not what the server now holds.
    CliBytes encoded;
    AppendCliValue(&encoded, value);
    size_t at = 0;
    CliValue shown;
    // If the bytes cannot be read back, the result has only the process and the name, as the set
    // itself has already succeeded.
    if (!ReadCliValue(encoded, &at, &shown)) shown = CliValue::Object();
    CliValue result = CliValue::Object();
    result.Set("process", CliValue::Integer(process));
    result.Set("name", CliValue::String(args[1]));
    for (const auto& [name, v] : shown.fields()) result.Set(name, v);
    PrintCliResult(run, result);
    return int(kCliDone);
  });
}

}  // namespace q7cli
