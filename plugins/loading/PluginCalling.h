// Calling plug-ins: their commands, run from methods (interpreted and from
// module code alike, through language::PluginCallHooks()), and the host
// messages that tell them of the database, processes, low memory and
// clients.
//
// Around every call the host switches and afterwards restores, whatever the
// plug-in did meanwhile (yielded, ran methods, raised a language error):
// the current resource file (the plug-in's own), the running process's
// plug-in number, the plug-in resource id, the call-active mark and the
// low-memory alert flag (off while plug-in code runs).
#pragma once

#include <functional>
#include <vector>

#include "language/core/PluginCalls.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}  // namespace shell
namespace server {
struct PluginDataCall;
}  // namespace server

namespace plugins {

// Host messages.
enum : SInt32 {
  kMessageStart = -1,
  kMessageEnd = -2,
  kMessageProcessStarts = -3,
  kMessageProcessEnds = -4,
  kMessageLowMemory = -10,
  kMessageClientList = -201,
  kMessageClientEnds = -202,
};

// The answer to -1 that asks for -10, and the interface versions the
// start record's reply word reports.
inline constexpr SInt32 kWantsLowMemory = 1022;
inline constexpr UInt16 kApi60 = 0x0600;
inline constexpr UInt16 kApi65 = 0x0650;
inline constexpr UInt16 kApi66 = 0x0660;

// Errors of a command call.
enum : SInt16 {
  kErrPluginNotCallable = -15507,  // not in use, or not for the user's groups
  kErrBuiltInNotCallable = -9949,  // a built-in registration without code
  kErrPluginNotFound = language::kErrPluginNotFound,
};

// The graphics world (current port and device) a call saves and puts back,
// over the screen models, which app/ installs; empty, nothing is saved.
struct SavedGraphicsWorld {
  void* port = nullptr;
  void* device = nullptr;
};
// The graphics world saved and restored around a plug-in call. app/HostServices.cpp installs both.
// Empty: nothing is saved or restored.
struct PluginCallScreenHooks {
  SavedGraphicsWorld (*saveGraphicsWorld)() = nullptr;
  void (*restoreGraphicsWorld)(const SavedGraphicsWorld& world) = nullptr;
};
PluginCallScreenHooks& PluginCallScreen();

// Program-wide state a call switches.
struct PluginCallState {
  SInt16 currentPluginResourceId = 0;
  UInt8 pluginCallActive = 0;
  // The structure plug-in list's entry the running code refers through
  // (0-based; -1 none).
  SInt16 currentListIndex = -1;
};
PluginCallState& PluginCalls();

// Runs `call` (a procedure of plug-in `plugin` that is not one of its
// commands: an area's notification procedure) under the state a command
// call switches, put back afterwards. Nothing runs for an unknown plug-in.
void CallWithPluginState(SInt16 plugin, const std::function<void()>& call);

// Runs command `command` of plug-in `plugin` with the parameter buffers'
// addresses and the pointer-wide answer word. A plug-in that may not be
// called raises -15507 (-9949 for a built-in) unless quiet; false then.
bool CallPluginRoutine(SInt16 plugin, SInt16 command, void** parameters, uintptr_t* result,
                       bool quiet);
// Routine n (from 1) of the routine table; false when there is none.
bool CallPluginRoutineByIndex(SInt16 routine, void** parameters, uintptr_t* result, bool quiet);
// The plug-in by its id (ids of 15000 and up together with the resource
// file the current plug-in list entry recorded; the last match wins) and
// its command; id 0 or no match raises -9939.
bool CallPluginRoutineById(SInt16 pluginId, SInt16 command, void** parameters, uintptr_t* result);

// Sends a host message to one plug-in (plugin > 0) or to all (0) and
// answers the combined result: for -10 the last answer, otherwise the last
// answer other than -1 (-1 when none). With no database open a broadcast
// calls nothing and answers 0. `value` is the message's params: the
// process number of -3 and -4, a process record's address for -201/-202.
SInt32 SendMessageToPlugins(SInt32 message, SInt16 plugin, void* value = nullptr);

// Request 60: the plug-in table as the running client process's user may
// use it (158-byte entries: name at 0, id at 32, access group at 40, the
// enabled byte at 49), after host message -201 went to the plug-ins enabled
// in it. Empty when no plug-in is registered.
std::vector<UInt8> PluginTableForClient();
// Message -201 or -202 with the client process's record, to the plug-ins
// enabled in the copy its client was given; the process's plug-in call flag
// is cleared meanwhile.
void SendClientMessage(SInt32 message, shell::taskuser* client, const std::vector<UInt8>& copy);

// Requests 109 and 110: message -205, -206 or -207 with the client
// process's data exchange record (HostDataExchange) to the plug-in with
// that id (the last entry that has it); false when there is none. The
// process's plug-in call flag is cleared meanwhile. After -205 `call` holds
// the data the plug-in left.
bool ExchangeClientData(SInt16 pluginId, SInt16 message, server::PluginDataCall* call);

// The loading's opening step: the structure's plug-in list, the plug-ins,
// then the start message. An error refuses the opening.
[[nodiscard]] OSErr OpenPlugins();
// The end message is sent by the shell (UnloadPlugins) first; this releases the
// code and resource files afterwards.
void ClosePlugins();

// Connects the calls: the language's plug-in call hook, the shell's
// process messages, the low-memory stage, the debug log's subjects. (The
// opening step and the quit step are app/'s to install.)
void InstallPluginCalls();
void RemovePluginCalls();

}  // namespace plugins
