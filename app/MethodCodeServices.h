// Connects the stored method code and string references of the language core
// to the layers below that ask for them: the database menu bars resolve their
// ":list,item" item texts through the language's string references, and
// start-up reads the symbol texts that code is shown with.
#pragma once

namespace app {

void InstallMethodCodeServices();
// Empties what InstallMethodCodeServices filled.
void RemoveMethodCodeServices();

}  // namespace app
