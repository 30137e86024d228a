// The language's window-order tests see the windows through the window
// code: the platform's windows front to back and the owners the shell's
// window list records. The forms' current and default form windows are
// left unset, so until the forms exist there are none.
#pragma once

namespace app {

void InstallRuntimeLookupServices();
// Empties what InstallRuntimeLookupServices filled.
void RemoveRuntimeLookupServices();

}  // namespace app
