// Installs the plug-in host's entry point into the program: the saved
// guarded-section counter, and the entry-point services that reach the
// screen models (which plugins/host may not include): the windows of
// processes (90, 92, 380, 418, 420, 421), the current port (161), held
// window updates (147, 148), alerts and confirmations (249, 250), the stack
// check with its alert (255), control tracking (300), the quit (136) and
// the opening of form dialogs (201, FormDialogServices.h).
#pragma once

namespace app {

void InstallHostServices();
void RemoveHostServices();

// Gives the framework the entry point's field read without a block, for
// the entry point just handed to InitFramework (plugins::HostEntryPoint).
void InstallHostFieldReads();

}  // namespace app
