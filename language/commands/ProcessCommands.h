// The process, semaphore and client commands: starting processes and asking
// about them, running a text as code, the named semaphores, who locks a
// record, and the connected clients.
#pragma once

#include <vector>

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

// What the commands reach of the client registry of the client/server layer (above the language).
// app/LanguageCommandServices.cpp installs them. Empty: no client is connected (an empty list) and
// a queued procedure goes nowhere.
struct ClientRegistryHooks {
  // int16 count, then per connected client 36 bytes: the name (32 bytes,
  // length-prefixed) and an int32 number, big-endian.
  std::vector<UInt8> (*connectedClients)() = nullptr;
  // Queues a message for every client registered under the name at 32 of
  // its bytes (at least 132 of them).
  void (*queueClientProcedure)(const UInt8* message, SInt32 length) = nullptr;
};
ClientRegistryHooks& ClientRegistryCalls();

// The registry's list in the hook's form; empty without the hook.
std::vector<UInt8> GetConnectedClientList();

// Hands the message to the registry through the hook (nothing without
// it); always answers 1.
SInt16 QueueClientProcedure(Handle message);

// While 63 runs a text: how deep such runs are nested (raised for the run,
// lowered on every way out) and whether one has run since start-up.
struct ExecuteTextState {
  SInt32 nesting = 0;
  bool running = false;
};
ExecuteTextState& ExecuteTextGlobals();

// 63 EXECUTE TEXT.
void Command63(CommandArgs* args, const CommandConstants& constants);

// 330 PROCESS STATE, 323 DELAY PROCESS, 336 GET PROCESS PROPERTIES, 372
// PROCESS NUMBER.
void Command330(CommandArgs* args, const CommandConstants& constants);
void Command323(CommandArgs* args, const CommandConstants& constants);
void Command336(CommandArgs* args, const CommandConstants& constants);
void Command372(CommandArgs* args, const CommandConstants& constants);

// The number of the last live process of that name; 0 when none.
SInt16 LiveProcessNumberByName(ConstStr255Param name);

// 317 NEW PROCESS and 373 START PROCESS: one routine. Answers the new
// process's number, 0 when the method is unknown or the start failed; the
// process runs the method with copies of the parameters and frees them.
inline constexpr SInt16 kItemProcessStart = 96;
void Command317(CommandArgs* args, const CommandConstants& constants);

// 343 NUMBER OF LIVE PROCESSES.
void Command343(CommandArgs* args, const CommandConstants& constants);

// 342 NUMBER OF CLIENT PROCESSES: the client processes alive
// (shell::GetClientProcessCount: the listener, the client connections and
// the method processes) less the listener and the running process: less 2,
// less 1 when the running process's clientCountFlag is set (the listener).
void Command342(CommandArgs* args, const CommandConstants& constants);

// 353 GET RECORD LOCK OWNER: the process holding the table's current
// record (0 without one or when nobody holds it, -1 when nobody holds it
// and the data file cannot load it), empty user and machine, the owner's
// name. Without a table nothing happens.
SInt32 CurrentRecordLockOwner(SInt16 table);
void Command353(CommandArgs* args, const CommandConstants& constants);

// 650 GET REGISTERED CLIENTS.
void Command650(CommandArgs* args, const CommandConstants& constants);

// 651 EXECUTE ON CLIENT: asks the clients registered under a name to run
// a method with the parameters. The message: the method name (32 bytes,
// length-prefixed, at most 31 characters), the client name at 32 (the
// same), 68 zero bytes, the parameter count at 132 (16 bits); then per
// parameter a variable descriptor without a name (element indexes -1,
// scope 3) and the value. OK 1 once the message was built and queued.
inline constexpr SInt32 kClientProcedureHeadBytes = 134;
inline constexpr SInt16 kClientProcedureHeadTemplate = 139;
void Command651(CommandArgs* args, const CommandConstants& constants);

// 143 SEMAPHORE, 652 SEMAPHORE IN USE.
void Command143(CommandArgs* args, const CommandConstants& constants);
void Command652(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
