// The server-wide state of client/server serving: the core processes, the
// listener's hand-over, the housekeeping flags that request handlers raise
// for the server window process, and the hooks through which this layer
// reaches what app/ installs (the database methods run by the language).
//
// Every value is reset at the start of each server run
// (ResetClientServerState); only cooperative processes touch them, so no
// lock guards them.
#pragma once

#include "platform/MacTypes.h"

namespace server {

// The core processes of the run (0 when not running).
inline SInt16 ServerWindowProcessNumber = 0;
inline SInt16 ListenerProcessNumber = 0;
inline SInt16 CacheFlushProcessNumber = 0;
// Set once the three core processes exist.
inline UInt8 CoreProcessesReady = 0;
// The listener opens the database only once this is set.
inline UInt8 ServerStartupFlag = 0;
// The process the main loop hands connections to and whose token the
// server window process adopts: the negated listener number while it
// publishes, the listener number once it accepts, 0 after the main loop.
inline SInt16 SecurityTokenSourceProcess = 0;
// Tick count of the last connection taken or client process started.
inline UInt32 LastClientStartTick = 0;
// Tick count of the last request header any client process received.
inline UInt32 LastClientRequestTick = 0;
// Result of the last network operation of the server's own code.
inline SInt16 LastNetworkError = 0;

// Raised by request handlers; the server window process acts on them.
inline UInt8 ServerActivityFlag = 0;
inline UInt8 ServerInfoChanged = 0;
inline UInt8 UsersAndGroupsChanged = 0;
inline UInt8 StructureNeedsWrite = 0;
inline UInt8 DatabaseResFileChanged = 0;

// Something changed that the server window process should see: raises the
// activity flag (and, with a kind, the info flag) and wakes that process.
void SignalServerActivity(UInt8 kind);

// What this layer needs of the language above it: running the connection database methods.
// app/ClientMethodServices.cpp installs it. Empty: no method runs and the answer is 0.
struct ClientServerHooks {
  // Runs the database method of `slot` (4 connection open, 6 connection
  // close) in the running process with three longint parameters; answers
  // the method's result as a longint, 0 when the database has none.
  SInt32 (*runConnectionMethod)(SInt16 slot, SInt32 node, SInt32 connection,
                                SInt32 componentKey) = nullptr;
};
ClientServerHooks& CurrentClientServerHooks();

// Back to the state of a new run (hooks are kept).
void ResetClientServerState();

}  // namespace server
