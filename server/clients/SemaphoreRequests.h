// The remaining requests of client workstations: the language's named
// semaphores taken, tested and released for a client (14, 15); a position
// of the selection (49); table and field numbers by name (65); the
// sequence-number reservation (88) and the read-only mode of tables (95,
// 96); a range of the selection as a bitmap (114); messages one machine broadcasts to the others
// (163); the server's request mailbox (116); and the plug-in table and plug-in data exchange (60,
// 109, 110) over the plug-in host's seam. Each runs in the client's process and answers once
// through SendClientReply.
//
// Broadcast records wait in each other machine's pending data until its
// next reply; a machine that never asks would hold them for ever, so each
// group keeps at most kBroadcastCapSetting records and drops the rest.
#pragma once

#include <string_view>
#include <vector>

#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

void ServeSemaphoreTake();     // 14
void ServeSemaphoreRelease();  // 15
void ServeGoToPosition();      // 49
void ServePluginTable();       // 60
void ServeNumbersByName();     // 65
void ServeReserveSequence();   // 88
void ServeReadOnlyTables();    // 95
void ServeReadWriteTables();   // 96
void ServePluginDataOut();     // 109
void ServePluginDataIn();      // 110
void ServeMailboxRequest();    // 116
void ServeBroadcastNotices();  // 163

void InstallSemaphoreRequests();

// Frees the plug-in list that 60 left in the process's context; the
// process-end step of its connection plug-ins runs it.
void ReleaseConnectionPlugins(shell::taskuser* context);
// A new client process of a machine takes the plug-in list that 60 left in
// another process of its group (the last member that holds one), as a copy
// of its own: each process frees its list as it ends. Nothing when no
// member holds one, or when the copy cannot be made.
void TakeGroupPluginList(shell::taskuser* context);

inline constexpr std::string_view kBroadcastCapSetting = "broadcast-records-per-machine";
inline constexpr SInt32 kDefaultBroadcastCap = 1000;
void LoadSemaphoreRequestSettings();

// The semaphore body: a 32-byte length-prefixed name, int32 ticks, int16
// mode (1 take, any other test).
inline constexpr SInt32 kSemaphoreNameField = 32;
inline constexpr SInt16 kSemaphoreTakeMode = 1;

// A data exchange between a client and a plug-in (109, 110).
struct PluginDataCall {
  SInt32 value = 0;
  SInt16 shortValue = 0;
  const void* data = nullptr;
  SInt32 length = 0;
};

// What these requests need of the plug-in host above them. plugins/loading/PluginCalling.cpp
// installs them. Empty: no plug-in is loaded (an empty table, no plug-in found, nothing to reload).
struct PluginHostHooks {
  // The plug-in table as the client gets it (158-byte entries, the enabled
  // byte set from the user's groups); empty when no plug-in is loaded.
  std::vector<UInt8> (*tableForClient)() = nullptr;
  // Hands the plug-in with that id the data exchange message (-205 give
  // data, -206 take data, -207 the data given has been sent) with the
  // request's two values and the data; false when there is no such
  // plug-in. After -205 `data` and `length` are what the plug-in left,
  // valid until -207 with the same call.
  bool (*callPlugin)(SInt16 pluginId, SInt16 message, PluginDataCall* call) = nullptr;
  // Request 132: the loaded plug-ins of that id read their access group
  // from the structure again.
  void (*reloadGroup)(SInt16 pluginId) = nullptr;
};
PluginHostHooks& PluginHost();

// The server's mailbox: another part of the server enables it for one
// client process. Off unless that part exists.
struct RequestMailbox {
  bool enabled = false;
  SInt16 clientProcess = 0;
};
RequestMailbox& ServerMailbox();

// Errors of these requests.
enum : SInt16 {
  kErrPositionNotInSelection = -9968,
  kErrNameWithoutField = -9981,
  kErrMailboxOff = -9961,
  kErrMailboxOtherProcess = -9959,
};

}  // namespace server
