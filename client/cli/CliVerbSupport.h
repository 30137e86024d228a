// What the verbs share: telling errors with their exit codes, printing a
// result, the password, connecting and closing, and waiting between polls.
#pragma once

#include <string>

#include "client/ClientSession.h"
#include "client/cli/CliCommandTable.h"
#include "client/cli/CliOutput.h"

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

// SIGINT and SIGTERM end a wait instead of the program.
void CatchCliStopSignals();
// Keep the connection alive for the time given; false when it was lost,
// *stopped when a signal asked to end.
bool WaitCliInterval(q7client::ClientSession& session, long seconds, bool* stopped);
bool WaitCliMilliseconds(q7client::ClientSession& session, long milliseconds, bool* stopped);

}  // namespace q7cli
