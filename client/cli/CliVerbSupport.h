// What the verbs share: telling errors with their exit codes, printing a
// result, the password, connecting and closing, and waiting between polls.
#pragma once

#include <string>

#include "client/ClientSession.h"
#include "client/cli/CliCommandTable.h"
#include "client/cli/CliOutput.h"
#include "client/cli/CliValues.h"

namespace q7cli {

// Each tells the user on run.err and answers the exit code.
int CliUsageError(CliRun& run, const std::string& message);
int CliConnectionLost(CliRun& run, const std::string& message);
int CliSessionLost(CliRun& run, const q7client::ClientSession& session);
int CliServerError(CliRun& run, const char* what, const q7client::Reply& reply);

void PrintCliResult(CliRun& run, const CliValue& value);
// A decimal integer within [low, high], nothing else.
bool ParseCliInteger(const std::string& text, long low, long high, long* value);

int ObtainCliPassword(CliRun& run, std::string* password);
q7client::SessionOptions CliSessionOptions(const CliOptions& options);
// Connects and shakes hands; logs in when `logIn`.
int ConnectCli(CliRun& run, const std::string& password, bool logIn,
               q7client::ClientSession* session);
void CloseCliSession(q7client::ClientSession* session);
// Asks for the password, connects and logs in (with --user, else with an
// empty name).
int OpenCliServerSession(CliRun& run, q7client::ClientSession* session);
// Runs `body` on a logged-in session of `options`, closes it and answers the
// exit code.
template <typename Body>
int WithCliServer(CliRun& run, const q7client::SessionOptions& options, Body body) {
  q7client::ClientSession session(options);
  if (const int exit = OpenCliServerSession(run, &session); exit != kCliDone) return exit;
  const int exit = body(session);
  CloseCliSession(&session);
  return exit;
}
template <typename Body>
int WithCliServer(CliRun& run, Body body) {
  return WithCliServer(run, CliSessionOptions(run.options), body);
}

// What an answer that came in step means: kCliDone without an error. A
// refused request (no answer of its own) is told as the server's refusal.
int CheckCliReply(CliRun& run, int16_t code, const char* what, const q7client::Reply& reply);
// Sends one request; kCliDone when it was answered without an error.
int AskCliServer(CliRun& run, q7client::ClientSession& session, int16_t code, const CliBytes& body,
                 const char* what, q7client::Reply* reply);
// An answer whose bytes do not hold what they announce: told, exit 1.
int CliAnswerMisfit(CliRun& run, const char* what, const std::string& message);
// A number answer of `size` bytes (2 or 4).
int AskCliNumber(CliRun& run, q7client::ClientSession& session, int16_t code, const CliBytes& body,
                 const char* what, size_t size, int64_t* number);
// The tables (51, then 99): an array of {number, name}.
int AskCliTables(CliRun& run, q7client::ClientSession& session, CliValue* tables);

// SIGINT and SIGTERM end a wait instead of the program.
void CatchCliStopSignals();
// Keep the connection alive for the time given; false when it was lost,
// *stopped when a signal asked to end.
bool WaitCliInterval(q7client::ClientSession& session, long seconds, bool* stopped);
bool WaitCliMilliseconds(q7client::ClientSession& session, long milliseconds, bool* stopped);

}  // namespace q7cli
