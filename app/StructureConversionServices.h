// The conversion of structures of the previous generation, as the running
// server uses it: the older-kind step of the opening, the language's
// rewriting and checking of older methods, and the setting that agrees to
// a conversion.
#pragma once

namespace app {

// Installs the hooks above. Safe to call more than once.
void InstallStructureConversionServices();

}  // namespace app
