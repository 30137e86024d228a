// Connects the language's built-in commands to the running server: their
// routines registered with the command dispatcher, and the seams they reach
// what lies above the language through.
#pragma once

namespace app {

// Registers every command family's routines; before the shell's start-up
// runs.
void InstallLanguageCommands();

}  // namespace app
