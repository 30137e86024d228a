// The built-in commands of the language: start-up registers every family's
// routines with the command dispatcher (language/core/CommandDispatcher.h).
#pragma once

namespace language::commands {

// Registers the routines of every command family; before the first method
// runs. Registering again changes nothing.
void RegisterLanguageCommands();

// Clears the state the command families keep between calls.
void ResetForTests();

}  // namespace language::commands
