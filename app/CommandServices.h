// Connects the built-in command calls of the language core: a command token
// in running code is matched against the command syntax and its routine run
// by number, in place of the recording stand-ins that part of the core
// answered with before.
#pragma once

namespace app {

// Also installs the engine's calls over the command parameters' variables
// (EngineVariableServices.h).
void InstallCommandServices();
// Empties what InstallCommandServices filled.
void RemoveCommandServices();

}  // namespace app
