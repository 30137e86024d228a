/*
 * Wakes the server window process through shared flags, keeps one hook table for all callers, and
 * zeroes the run's globals.
 */
#include "server/clients/ClientServerState.h"

#include "shell/ProcessControl.h"

namespace server {

void SignalServerActivity(UInt8 kind) {
  ServerActivityFlag = 1;
  // Kind 0 keeps an earlier kind; after 2 then 0 it is still 2.
  if (kind != 0) ServerInfoChanged = kind;
  if (ServerWindowProcessNumber > 0) shell::DelayProcess(ServerWindowProcessNumber, 0);
}

ClientServerHooks& CurrentClientServerHooks() {
  static ClientServerHooks hooks;
  return hooks;
}

void ResetClientServerState() {
  // At 0, SignalServerActivity only sets flags and wakes no process left from an earlier run.
  ServerWindowProcessNumber = 0;
  ListenerProcessNumber = 0;
  CacheFlushProcessNumber = 0;
  CoreProcessesReady = 0;
  ServerStartupFlag = 0;
  SecurityTokenSourceProcess = 0;
  LastClientStartTick = 0;
  LastClientRequestTick = 0;
  LastNetworkError = 0;
  ServerActivityFlag = 0;
  ServerInfoChanged = 0;
  UsersAndGroupsChanged = 0;
  StructureNeedsWrite = 0;
  DatabaseResFileChanged = 0;
}

}  // namespace server
