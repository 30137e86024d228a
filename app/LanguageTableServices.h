// Gives the shell's start-up the language's name tables: the command names
// by name and by theme, and the symbol indexes of a double-byte script, built
// from the application's resources before anything tokenizes a name.
// Installed before the shell's start-up runs, since it fills a start-up step.
#pragma once

namespace app {

void InstallLanguageTableServices();
// Empties the step again.
void RemoveLanguageTableServices();

}  // namespace app
