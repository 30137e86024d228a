#include "app/ComponentAreaServices.h"

#include "framework/system/HostCallback.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Events.h"

namespace app {

void HandleDialogAreaEvent(VObject* frame, DialogAreaParams* params) {
  auto* component = dynamic_cast<VPlugIn*>(frame);
  if (!component || !params || !params->event) return;
  HostAreaEvent* host = params->event;
  EventRecord event;
  event.what = host->what;
  event.message = host->message;
  event.when = host->when;
  event.where.v = host->whereV;
  event.where.h = host->whereH;
  event.modifiers = host->modifiers;
  // The host's second value is the address of the area's rectangle.
  AreaSetupRecord setup;
  setup.event = &event;
  setup.areaRect = reinterpret_cast<Rect*>(params->hostValue);
  setup.areaName = params->areaName;
  setup.areaSlot = params->privateData;
  component->HandleEventRecord(&setup);
  host->message = event.message;
  host->modifiers = event.modifiers;
}

void InstallComponentAreaServices() {
  CurrentDialogAreaHooks().handleEventRecord = &HandleDialogAreaEvent;
}

void RemoveComponentAreaServices() { CurrentDialogAreaHooks().handleEventRecord = nullptr; }

}  // namespace app
