// The application's own methods over the program's run: start-up reads their
// name table from the application's resources, the quit sequence disposes
// it with every method's loaded code. Installed before the shell's start-up
// runs, since it fills start-up steps.
#pragma once

namespace app {

void InstallMethodLookupServices();
// Empties the steps InstallMethodLookupServices filled.
void RemoveMethodLookupServices();

}  // namespace app
