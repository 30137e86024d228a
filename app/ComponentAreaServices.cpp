/*
 * Points one shared hook at HandleDialogAreaEvent, and empties it on removal.
 */
#include "app/ComponentAreaServices.h"

#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "framework/ui/views/dialogs/VDialQ7.h"

namespace app {

void InstallComponentAreaServices() {
  CurrentDialogAreaHooks().handleEventRecord = &HandleDialogAreaEvent;
}

// Clears the hook whichever handler it holds; no earlier one is restored.
void RemoveComponentAreaServices() { CurrentDialogAreaHooks().handleEventRecord = nullptr; }

}  // namespace app
