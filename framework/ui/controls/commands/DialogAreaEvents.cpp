/*
 * Turns a host's area event into a local event record and setup record for one component call,
 * then copies the answer back.
 */
#include "framework/ui/controls/commands/DialogAreaEvents.h"

#include "framework/system/HostCallback.h"
#include "framework/ui/views/dialogs/VDialQ7.h"

AreaSetupRecord DialogAreaSetup(const DialogAreaParams& params, EventRecord& event) {
  // Cleared first, so without a host event the caller gets a default record, not leftovers.
  event = EventRecord{};
  if (const HostAreaEvent* host = params.event) {
    event.what = host->what;
    event.message = host->message;
    event.when = host->when;
    event.where.v = host->whereV;
    event.where.h = host->whereH;
    event.modifiers = host->modifiers;
  }
  AreaSetupRecord setup;
  // Only the address is kept, so the caller's event must outlive the setup record.
  setup.event = &event;
  setup.areaRect = reinterpret_cast<Rect*>(params.hostValue);
  setup.areaName = params.areaName;
  setup.areaSlot = params.privateData;
  return setup;
}

void HandleDialogAreaEvent(VObject* frame, DialogAreaParams* params) {
  auto* component = dynamic_cast<VPlugIn*>(frame);
  // A null frame also casts to null and returns here.
  if (!component || !params || !params->event) return;
  EventRecord event;
  AreaSetupRecord setup = DialogAreaSetup(*params, event);
  component->HandleEventRecord(&setup);
  // Changes to the kind, time or point stay in the local record.
  params->event->message = event.message;
  params->event->modifiers = event.modifiers;
}
