// The component views in the application's form dialogs: the hook through
// which a dialog's plug-in area procedure hands each area event to the
// area's frame (framework/ui/controls/commands/DialogAreaEvents.h).
#pragma once

namespace app {

// Fills and empties CurrentDialogAreaHooks().handleEventRecord.
void InstallComponentAreaServices();
void RemoveComponentAreaServices();

}  // namespace app
