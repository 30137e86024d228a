// The command line and the command table of q7cli, run in-process: every
// usage error answers 2 before anything connects, so these cases need no
// server (the port they name has none behind it).
#include "client/cli/CliArguments.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/cli/CliCommandTable.h"

namespace q7cli {
namespace {

using Args = std::vector<std::string>;

// One row of the parser's table: the arguments as they come after the program name, the expected
// result, and a piece of the message rather than the whole, so the wording around that piece may
// change without breaking the test. The label is printed when a row fails.
struct ParseCase {
  const char* what;
  Args args;
  bool ok;
  const char* messagePart;  // for a refusal
};

// Works on the parser alone, without looking up the verb, so login in these rows only stands where
// some verb must be. The rows that expect success show that help is accepted with no verb at all.
TEST(CliArgumentsTest, RefusesWhatItCannotUse) {
  // Values are tried in both spellings, "--port=0" and "--port 65536". The port rows sit just
  // outside the range: 65536 is one more than a uint16_t holds and would wrap to 0 if it were
  // stored unchecked. A password option is refused in each place it is tried, even after the verb,
  // where arguments otherwise belong to the verb.
  const ParseCase kCases[] = {
      {"no verb", {}, false, "no verb"},
      {"options but no verb", {"--json"}, false, "no verb"},
      {"unknown option", {"--colour", "login"}, false, "unknown option --colour"},
      {"port zero", {"--port=0", "login"}, false, "from 1 to 65535"},
      {"port too large", {"--port", "65536", "login"}, false, "from 1 to 65535"},
      {"port not a number", {"--port", "12x", "login"}, false, "not \"12x\""},
      {"value missing at the end", {"--user"}, false, "--user needs a value"},
      {"a switch given a value", {"--api=yes", "login"}, false, "--api takes no value"},
      {"empty host", {"--host=", "login"}, false, "--host needs an address"},
      {"password option", {"--password", "secret", "login"}, false, "never taken on the command"},
      {"password option with =", {"--password=secret", "login"}, false, "never taken"},
      {"password after the verb", {"login", "--password", "secret"}, false, "never taken"},
      {"short password option", {"-p", "secret", "login"}, false, "never taken"},
      {"a CA file without TLS", {"--ca", "ca.pem", "login"}, false, "--ca goes with --tls"},
      {"insecure without TLS", {"--insecure", "login"}, false, "--insecure goes with --tls"},
      {"a CA file and insecure",
       {"--tls", "--ca=ca.pem", "--insecure", "login"},
       false,
       "exclude each other"},
      {"an empty CA file name", {"--tls", "--ca=", "login"}, false, "--ca needs a file name"},
      {"TLS takes no value", {"--tls=yes", "login"}, false, "--tls takes no value"},
      {"help alone", {"--help"}, true, nullptr},
      {"short help", {"-h"}, true, nullptr},
  };
  // Options and message are made anew for each row, so a value or message left by one row cannot
  // satisfy the next.
  for (const ParseCase& c : kCases) {
    CliOptions options;
    std::string message;
    // EXPECT rather than ASSERT: a failing row is reported by its label and the remaining rows
    // still run.
    EXPECT_EQ(ParseCliArguments(c.args, &options, &message), c.ok) << c.what;
    // Rows that must parse carry a null pointer here, which must not reach find().
    if (c.messagePart != nullptr) {
      EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.what << ": " << message;
    }
  }
}

// One long command line mixes both value spellings with switches, then a second, minimal one
// checks what the options hold when nothing is given.
TEST(CliArgumentsTest, TakesOptionsBeforeTheVerbAndLeavesTheRestToIt) {
  CliOptions options;
  std::string message;
  // ASSERT, because the checks below say nothing useful about options that a failed parse left
  // half filled.
  ASSERT_TRUE(
      ParseCliArguments({"--host", "10.1.2.3", "--port=4000", "--user", "Clerk", "--password-file",
                         "/run/pw", "--api", "--json", "raw", "44", "--json", "00ff"},
                        &options, &message))
      << message;
  EXPECT_EQ(options.host, "10.1.2.3");
  EXPECT_EQ(options.port, 4000);
  EXPECT_EQ(options.user, "Clerk");
  // Kept apart from the name itself, so that code can tell whether --user appeared without
  // inspecting the text.
  EXPECT_TRUE(options.userGiven);
  EXPECT_EQ(options.passwordFile, "/run/pw");
  EXPECT_TRUE(options.api);
  EXPECT_TRUE(options.json);
  // The first word that is neither an option nor an option's value ends the global options. The
  // --json before raw therefore sets options.json, while the one after 44 stays in the verb's
  // arguments.
  EXPECT_EQ(options.verb, "raw");
  // What follows the verb is the verb's, options of ours included.
  EXPECT_EQ(options.verbArguments, (Args{"44", "--json", "00ff"}));

  // A fresh object, since the first one already holds values from the long command line and would
  // hide a wrong default.
  CliOptions defaults;
  ASSERT_TRUE(ParseCliArguments({"login"}, &defaults, &message));
  EXPECT_EQ(defaults.host, "127.0.0.1");
  EXPECT_FALSE(defaults.tls) << "plain unless asked";
  EXPECT_EQ(defaults.port, kCliDefaultPort);
  EXPECT_FALSE(defaults.userGiven);
  EXPECT_FALSE(defaults.json);
}

// The TLS switches: verified against the system's store by default, with a
// CA file, or not at all.
TEST(CliArgumentsTest, TakesTheTlsForms) {
  // One accepted TLS command line and the two settings it must lead to. There is no field for tls
  // itself, as it must be true in each row.
  struct TlsCase {
    Args args;
    std::string caFile;
    bool insecure;
  };
  // In the third row --ca comes before --tls. It must still pass, so the rule that --ca goes with
  // --tls can only be judged once the global options have all been read, not while --ca is being
  // read.
  const TlsCase kCases[] = {
      {{"--tls", "login"}, "", false},
      {{"--tls", "--ca", "/etc/q7/ca.pem", "login"}, "/etc/q7/ca.pem", false},
      {{"--ca=ca.pem", "--tls", "login"}, "ca.pem", false},
      {{"--tls", "--insecure", "login"}, "", true},
  };
  for (const TlsCase& c : kCases) {
    CliOptions options;
    std::string message;
    // A failed ASSERT leaves the whole test, so the first bad row hides those after it; the
    // printed message has to show which row it was.
    ASSERT_TRUE(ParseCliArguments(c.args, &options, &message)) << message;
    EXPECT_TRUE(options.tls);
    EXPECT_EQ(options.caFile, c.caFile);
    EXPECT_EQ(options.insecure, c.insecure);
    EXPECT_EQ(options.verb, "login");
  }
}

// A port on 127.0.0.1 where nothing listens: bound, then closed.
uint16_t UnusedLocalPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the structure leaves the port at 0, which asks the system to choose a free one in
  // bind().
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname() reads this as the room available and writes back the size used, so it has to be
  // a variable that is set beforehand.
  socklen_t length = sizeof a;
  // The order matters: the port the system chose can only be read back after bind() has succeeded.
  // A failure is recorded but does not stop the function, which still closes the socket and
  // returns.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    ADD_FAILURE() << "no local port";
  // listen() is never called on the socket and closing it gives up the port, so a later connection
  // to that port finds no listener.
  close(s);
  // The port is stored in network byte order. Without the conversion a little-endian machine would
  // read port 4000 (0x0FA0) as 40975 (0xA00F).
  return ntohs(a.sin_port);
}

// One run of the whole program: the arguments after --port, the expected exit code and a piece of
// what must be printed on the error stream.
struct RunCase {
  const char* what;
  Args args;
  int exit;
  const char* errPart;
};

// The exit code proves the order of work. With no server behind the port, a verb that connected
// before checking its arguments would answer 3 instead of the 2 these rows expect; the last three
// rows are correct command lines and must get as far as the 3.
TEST(CliCommandTableTest, UsageErrorsAnswerTwoBeforeConnecting) {
  // Chosen once and shared by all the rows.
  const std::string port = std::to_string(UnusedLocalPort());
  // Many rows sit one step past a limit: code 32768, a 32-character name where 31 is the most, a
  // 256-character log file name where 255 is. "abc" has hex digits only but does not fill whole
  // bytes, and !2026-02-30! has the right form but is no day of the calendar.
  const RunCase kCases[] = {
      {"unknown verb", {"frobnicate"}, kCliUsage, "unknown verb frobnicate"},
      {"login with an argument", {"login", "now"}, kCliUsage, "login takes no arguments"},
      {"raw without a code", {"raw"}, kCliUsage, "raw takes CODE"},
      {"raw code out of range", {"raw", "32768"}, kCliUsage, "raw takes CODE"},
      {"raw code not a number", {"raw", "x1"}, kCliUsage, "raw takes CODE"},
      {"raw odd hex", {"raw", "5", "abc"}, kCliUsage, "is not hex bytes"},
      {"raw non-hex", {"raw", "5", "zz"}, kCliUsage, "is not hex bytes"},
      {"raw too many", {"raw", "5", "00", "11"}, kCliUsage, "raw takes CODE"},
      {"notices unknown switch", {"notices", "--forever"}, kCliUsage, "notices takes"},
      {"notices bad interval", {"notices", "--every", "0"}, kCliUsage, "--every needs"},
      {"notices over the API", {"--api", "notices"}, kCliUsage, "needs a full connection"},
      {"msg alone", {"msg"}, kCliUsage, "msg takes register"},
      {"msg unknown action", {"msg", "shout"}, kCliUsage, "msg takes register"},
      {"msg register without a name", {"msg", "register"}, kCliUsage, "NAME [--follow]"},
      {"msg post without text", {"msg", "post", "Desk"}, kCliUsage, "NAME TEXT"},
      {"msg list with an argument", {"msg", "list", "all"}, kCliUsage, "takes no arguments"},
      {"msg name too long", {"msg", "register", std::string(32, 'n')}, kCliUsage, "at most 31"},
      {"missing password file",
       {"--user", "Clerk", "--password-file", "/nonexistent/pw", "login"},
       kCliUsage,
       "/nonexistent/pw"},
      {"info with an argument", {"info", "all"}, kCliUsage, "info takes no arguments"},
      {"fields without a table", {"fields"}, kCliUsage, "fields takes TABLE"},
      {"logfile with two names", {"logfile", "a", "b"}, kCliUsage, "logfile takes NAME"},
      {"logfile name too long", {"logfile", std::string(256, 'n')}, kCliUsage, "at most 255"},
      {"param without get or set", {"param", "34"}, kCliUsage, "param takes get"},
      {"param set without a value", {"param", "set", "34"}, kCliUsage, "param takes get"},
      {"param get with a value", {"param", "get", "34", "1"}, kCliUsage, "param takes get"},
      {"param selector not a number", {"param", "get", "x"}, kCliUsage, "param takes get"},
      {"param table not a number", {"param", "get", "1", "--table", "t"}, kCliUsage, "--table"},
      {"debuglog level out of range", {"debuglog", "4"}, kCliUsage, "debuglog takes LEVEL"},
      {"run without a method", {"run"}, kCliUsage, "METHOD name"},
      {"run method name too long", {"run", std::string(32, 'm')}, kCliUsage, "METHOD name"},
      {"run with an untyped argument", {"run", "M", "word"}, kCliUsage, "\"word\" is not a value"},
      {"run with a bad date", {"run", "M", "!2026-02-30!"}, kCliUsage, "!YYYY-MM-DD!"},
      {"run unknown switch", {"run", "M", "--now"}, kCliUsage, "not --now"},
      {"run bad wait", {"run", "M", "--wait", "0"}, kCliUsage, "--wait needs"},
      {"run over the API", {"--api", "run", "M"}, kCliUsage, "needs a full connection"},
      {"getvar process 0", {"getvar", "0", "x"}, kCliUsage, "getvar takes PROCESS NAME"},
      {"getvar a local variable", {"getvar", "5", "$x"}, kCliUsage, "local variable"},
      {"setvar without a value", {"setvar", "5", "x"}, kCliUsage, "setvar takes PROCESS"},
      {"setvar untyped value", {"setvar", "5", "x", "yes"}, kCliUsage, "is not a value"},
      // The data verbs and their chains are checked whole before connecting.
      {"count without a table", {"count"}, kCliUsage, "count: takes TABLE"},
      {"select-all with two tables", {"select-all", "A", "B"}, kCliUsage, "select-all: takes"},
      {"state with two tables", {"state", "A", "B"}, kCliUsage, "state: takes TABLE"},
      {"query without criteria", {"query", "Customers"}, kCliUsage, "query: takes TABLE"},
      {"query with a criterion cut short",
       {"query", "Customers", "Name ="},
       kCliUsage,
       "query: no value after \"=\""},
      {"sort without a field", {"sort", "Customers"}, kCliUsage, "sort: takes TABLE FIELD"},
      {"sort with a lone direction", {"sort", "Customers", "<"}, kCliUsage, "has no field"},
      {"rows without a field", {"rows", "Customers"}, kCliUsage, "rows: needs at least one"},
      {"rows with a negative start",
       {"rows", "Customers", "ID", "--from", "-1"},
       kCliUsage,
       "--from needs a number"},
      {"rows without a count", {"rows", "Customers", "ID", "--count"}, kCliUsage, "--count needs"},
      {"rows unknown switch", {"rows", "Customers", "ID", "--all"}, kCliUsage, "not --all"},
      {"a chain ending in +", {"count", "Customers", "+"}, kCliUsage, "a verb is missing after +"},
      {"a chain with a verb that does not chain",
       {"count", "Customers", "+", "info"},
       kCliUsage,
       "only the data verbs"},
      {"a chain with an unknown verb", {"count", "A", "+", "frob"}, kCliUsage, "unknown verb frob"},
      // A later step's fault is found before the first step runs.
      {"a chain whose second step is wrong",
       {"select-all", "A", "+", "query", "A", "x"},
       kCliUsage,
       "query: no comparison after \"x\""},
      {"no server", {"raw", "0"}, kCliNoConnection, ""},
      {"no server for info", {"info"}, kCliNoConnection, ""},
      {"no server for a chain",
       {"select-all", "1", "+", "rows", "1", "2", "--count", "5"},
       kCliNoConnection,
       ""},
  };
  for (const RunCase& c : kCases) {
    // The port goes in front because anything after the verb would be handed to the verb. A row
    // can still begin with global options of its own, as the --api rows do.
    Args args = {"--port", port};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    EXPECT_EQ(RunCli(args, out, err), c.exit) << c.what << ": " << err.str();
    EXPECT_NE(err.str().find(c.errPart), std::string::npos) << c.what << ": " << err.str();
    // Errors belong on the error stream alone, so a script that reads the output never takes a
    // message for data.
    EXPECT_EQ(out.str(), "") << c.what;
  }
}

// First checks that the verbs named here have a function in the table, then runs the argument
// checks of resources, sem and discover through the whole program.
TEST(CliCommandTableTest, EveryVerbRunsAndTheLastOnesCheckTheirArgumentsBeforeConnecting) {
  for (const char* verb :
       {"login", "notices", "msg",       "raw",     "info",       "tables",   "fields",
        "users", "flush",   "backup",    "logfile", "param",      "debuglog", "ps",
        "run",   "getvar",  "setvar",    "count",   "select-all", "state",    "query",
        "sort",  "rows",    "resources", "sem",     "discover"})
    EXPECT_NE(FindCliCommand(verb)->run, nullptr) << verb;
  // Nothing listens on port 9: a usage error must answer 2 before any
  // connection is tried (which would answer 3).
  struct Case {
    // Follows "--port 9" on the command line. No exit code is listed, since each row must answer
    // kCliUsage.
    std::vector<std::string> args;
    const char* errPart;
  };
  // A resource type has exactly four characters, so it is tried with three and with five. For
  // discover, a host name is refused as well as a second address: the argument has to be an IPv4
  // address in figures.
  const Case cases[] = {
      {{"resources"}, "resources takes TYPE"},
      {{"resources", "TPQ"}, "resources takes TYPE"},
      {{"resources", "TPQ7X"}, "resources takes TYPE"},
      {{"--api", "resources", "TPQ7"}, "needs a full connection"},
      {{"sem"}, "sem takes take|release NAME"},
      {{"sem", "take"}, "sem takes take|release NAME"},
      {{"sem", "grab", "x"}, "sem takes take|release NAME"},
      {{"sem", "take", ""}, "sem takes take|release NAME"},
      {{"sem", "take", std::string(32, 'n')}, "at most 31"},
      {{"discover", "1.2.3.4", "5.6.7.8"}, "at most one ADDRESS"},
      {{"discover", "server.example"}, "an IPv4 address"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--port", "9"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    // The piece of text is the label here, because the rows have no separate description.
    EXPECT_EQ(RunCli(args, out, err), kCliUsage) << c.errPart;
    EXPECT_NE(err.str().find(c.errPart), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

// Walks the same two tables that the usage text is printed from, so a new verb or option is
// covered without touching this test.
TEST(CliCommandTableTest, HelpListsEveryVerbAndOption) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err), kCliDone);
  // The line break and two spaces tie the match to the start of a verb's own entry. The bare word
  // would prove little: "rows", for one, also occurs in the examples at the end of the text.
  for (const CliCommand& command : CliCommandTable())
    EXPECT_NE(out.str().find(std::string("\n  ") + command.verb), std::string::npos)
        << command.verb;
  for (const CliOptionSpec& spec : CliOptionTable())
    EXPECT_NE(out.str().find(spec.name), std::string::npos) << spec.name;
  // Pins the column layout: "--ca FILE" has 9 characters and is filled up with 11 spaces, so that
  // summaries start 20 characters after the indent.
  EXPECT_NE(out.str().find("  --ca FILE           with --tls: trust the certificates of FILE"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace q7cli
