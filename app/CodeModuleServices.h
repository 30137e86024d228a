// The native code module a structure may carry ('MPPC', 'VART', 'CRCM'), as
// the server runs it. Nothing here executes the module's code, so its host
// (language/module/CompiledCodeHost.h) never becomes the code runner: the
// structure's methods run interpreted from their tokenized code, and a
// method that exists only as module code cannot run (a call by name raises
// its error). What the server does with a module is its data side: the start-up
// lays out the host interface block in the module's model memory, the
// opening loads the module (its image and interprocess variables; a damaged
// module refuses the opening), and the close or the quit unloads it.
#pragma once

#include "platform/MacTypes.h"

namespace app {

// Fills the opening's module step and the quit's unloading step.
void InstallCodeModuleServices();
// Empties them and lets the host's state go.
void RemoveCodeModuleServices();

// The start-up's part: the host interface block (the start-up step of the
// remaining subsystems runs it ahead of the call chains).
void InitCodeModuleHostBlock();

// The opening's module step, with the structure current. The component
// modules ('MODQ', plugins/host/ComponentModules.h) load first: one too old
// answers 1, one too new 2, a damaged one 3. Then a structure
// without 'MPPC' 0 loads nothing and answers 0; one whose module loads
// answers 0 with the module's data in memory; a module that does not load
// answers 3, the refusal the opening reports ("cannot be loaded"), with
// nothing of it left.
[[nodiscard]] SInt16 LoadCodeModule();
// Lets the loaded module and the component modules go (nothing when none is
// loaded): the close of a refused opening and the quit call it.
void UnloadCodeModule();

// The seams the module's runtime routines reach through: the command call
// of its call blocks (the language's command dispatch), the debug log's
// method call line, the beep, and the plug-in routine calls by number and
// by name (the plug-in host's routine call). The opening installs them with
// a loaded module and the unloading removes them with it.
void InstallCodeModuleSeams();
void RemoveCodeModuleSeams();
bool CodeModuleSeamsInstalled();

// The opening's word on a structure that carries a module, said where it
// builds the method index: one log line with the number of project methods
// that have no tokenized code, and their names. Nothing without 'MPPC' 0.
void NoteMethodsWithoutCode();

}  // namespace app
