// Connects the language core and the debugger's call chains to the shell:
// every process made by StartProcess gets its root method frame and its call
// chain (and gives them back when it ends), the interpreter's values are
// kept across a process creation, process names compare as variable names,
// and the start-up makes the owner of the call chains. Installed before the
// shell's start-up runs, since some of it fills start-up steps.
#pragma once

namespace app {

void InstallLanguageServices();
// Empties what InstallLanguageServices filled.
void RemoveLanguageServices();

}  // namespace app
