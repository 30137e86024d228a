// The methods the language finds by name. The application's own: start-up
// reads their name table from the application's resources, the quit
// sequence disposes it with every method's loaded code (installed before the
// shell's start-up runs, since it fills start-up steps). The structure's
// project methods: the database opening takes its method list and builds the
// name indexes over it, the closing lets them go.
#pragma once

#include "platform/MacTypes.h"

namespace app {

void InstallMethodLookupServices();
// Empties the steps InstallMethodLookupServices filled.
void RemoveMethodLookupServices();

// Takes the open structure's 'TPQ7' 0 as the project method list, held by
// the structure file while it is open, and builds its name indexes. A
// structure without one has no project methods; any other failure to read
// it is answered and the opening does not go on.
[[nodiscard]] OSErr OpenProjectMethods();
// Forgets the list and disposes the indexes, before the structure closes.
void CloseProjectMethods();

}  // namespace app
