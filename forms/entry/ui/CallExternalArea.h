// Plug-in area calls: one event sent to a plug-in area of a form with that
// area marked as the process's current area, so that the calls the area
// makes back into the host know which area they concern. Calls nest: each
// puts back the area that was current before it.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

class VFormContext;
class VFormObject;

struct ExternalAreaCallState {
  VFormObject* currentArea = nullptr;  // the area whose event is being handled
  UInt8 inAreaCall = 0;                // an area call is in progress
};
ExternalAreaCallState& ExternalAreaCalls();

// Sends ExternalAreaEvent to `area` through the gate (SendExternalAreaEvent
// in `mode`) with the area current; `context` is the area's form context
// (or null).
void CallExternalArea(VFormContext* context, VFormObject* area, UInt8 mode);

// Fills (or empties) the notification hooks of plug-in areas
// (CurrentExternalAreaHooks, framework/system/ExternalAreaEvents.h) with
// the forms' answers; app/FormsRuntimeServices.cpp calls it at start-up.
void InstallExternalAreaHooks(bool install);

}  // namespace forms
