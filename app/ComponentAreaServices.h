// The component views in the application's form dialogs: a dialog's
// plug-in area procedure hands each area event to the area's frame through
// CurrentDialogAreaHooks().handleEventRecord, and the frame a dialog made
// for a named area (its NewAreaFrame) is a component view.
#pragma once

class VObject;
struct DialogAreaParams;

namespace app {

// One area event to the component view the frame is: the host's area
// event becomes the event record of the component's setup record (with the
// area's rectangle, name and slot), and the component's reply and answer
// word go back into the host's event. A frame that is no component view
// leaves the event as it is.
void HandleDialogAreaEvent(VObject* frame, DialogAreaParams* params);

// Fills and empties CurrentDialogAreaHooks().handleEventRecord.
void InstallComponentAreaServices();
void RemoveComponentAreaServices();

}  // namespace app
