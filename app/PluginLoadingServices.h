// The plug-ins as the server runs them: loaded by the opening (its plug-in
// step, after the structure's contents and before the start-up method),
// called from methods, told of processes and low memory, and released when
// the database closes.
#pragma once

namespace app {

// Fills the opening step, the quit step and the plug-in call hooks.
void InstallPluginLoadingServices();
// Empties them.
void RemovePluginLoadingServices();

}  // namespace app
