// The process, semaphore and client commands: starting processes and asking
// about them, running a text as code, the named semaphores, who locks a
// record, and the connected clients.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace language::commands {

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

// 143 SEMAPHORE, 652 SEMAPHORE IN USE.
void Command143(CommandArgs* args, const CommandConstants& constants);
void Command652(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands
