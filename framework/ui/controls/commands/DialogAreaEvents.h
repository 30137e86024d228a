// Component views in the named areas of form dialogs. A dialog's plug-in
// area procedure hands each area event, with the area's rectangle, name and
// private data word, to the area's frame (CurrentDialogAreaHooks, which
// app/ fills with HandleDialogAreaEvent); a dialog's NewAreaFrame makes the
// component from the same parameters.
#pragma once

#include "framework/ui/controls/commands/VPlugIn.h"
#include "platform/Events.h"

class VObject;
struct DialogAreaParams;

// The setup record of a dialog area's event: the host's area event copied
// into `event`, the host's second value as the area's rectangle (its
// address), the area's name and its private data word as the area slot.
AreaSetupRecord DialogAreaSetup(const DialogAreaParams& params, EventRecord& event);

// One area event to the component view the frame is; the component's reply
// and answer word go back into the host's event. A frame that is no
// component view, or parameters without an event, leave the event alone.
void HandleDialogAreaEvent(VObject* frame, DialogAreaParams* params);
