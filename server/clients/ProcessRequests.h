// The process and variable requests: a client looks at the server's
// processes (one described, all listed, one found by name), starts a
// process that runs a project method (a stored procedure, ClientProcedure.h)
// and reads or writes the process and interprocess variables of another
// process. Process numbers on the wire are context slots.
//
// Who may write variables (148): a user writes those of his own
// connection's process and of the procedures it started (146); another
// process's variables (another connection's, even of the same user, or the
// server's own) and the interprocess ones need the Designer or an
// administrator (-9991, nothing written, logged once per connection). The
// setting below gives the right back to every logged-in user, for client
// workstations that signal server processes through their variables.
// Reading (149) is open to every logged-in user.
#pragma once

#include <string_view>

#include "platform/MacTypes.h"

namespace server {

// Request codes.
enum : SInt16 {
  kDescribeProcessRequest = 46,
  kListProcessesRequest = 69,
  kStartProcedureRequest = 146,
  kFindProcessRequest = 147,
  kSetProcessVariablesRequest = 148,
  kGetProcessVariablesRequest = 149,
};

// Reply of 46: client name (32), int16 user number, process name (32).
inline constexpr SInt32 kProcessDescriptionBytes = 66;
// An entry of 69: user, client and process names (32 each), int32 CPU
// ticks, int16 state.
inline constexpr SInt32 kProcessListEntryBytes = 102;
// Longest name 69 shows for a process or its client.
inline constexpr SInt32 kListedProcessNameMax = 30;
// The list of the user name shown for user 0, -1 or a user without a
// record, and its item.
inline constexpr SInt16 kProcessUserNamesList = 202;
inline constexpr SInt16 kUnknownProcessUserItem = 2;

// The header of 146: method name at 0, process name at 32 (32 bytes each,
// length-prefixed), int32 stack at 64 (-1: the default), int32 time slice
// at 68, int16 parameter count at 72, unique flag at 74.
inline constexpr SInt32 kProcedureHeaderBytes = 76;
// The stack kind whose size a procedure takes when it asks for the default.
inline constexpr SInt16 kProcedureStackKind = 3;
// The largest stack a client may ask for a procedure: more is cut to it.
inline constexpr SInt32 kLargestProcedureStack = 16 * 1024 * 1024;

void ServeDescribeProcess();
void ServeListProcesses();
void ServeStartProcedure();
void ServeFindProcess();
void ServeSetProcessVariables();
void ServeGetProcessVariables();

void InstallProcessRequests();

// yes: every logged-in user may write the variables of any process, the
// interprocess ones included (default no).
inline constexpr std::string_view kAnyUserSetsVariablesSetting = "any-user-sets-variables";
void LoadProcessRequestSettings();

}  // namespace server
