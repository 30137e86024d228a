// Plug-in areas shown in windows of their own: what the external window
// list (shell/ui/ExternalWindows.h) needs of the plug-in host. The host
// finds the area routine by name among the loaded plug-ins' routines, says
// whether the plug-in asks for its window to start hidden (a 'WNVS'
// resource in its resource file), makes the area's record and calls the
// routine with each area event.
//
// The area record stands for the form object (VFormObject_Plugin,
// forms/entry/ui) that a form shows its areas in: it holds the object's
// bytes that area notification reads (framework/system/ExternalAreaEvents.h),
// the routine and its plug-in. Both find their routines and call them
// through the forms' gate (FindAreaRoutineByName, CallAreaRoutine of
// forms/runtime/ui/ExternalAreaGate.h). Its address is the "area object" the window selectors
// hand to plug-ins (67, 66, 68) and the one a notification names.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

namespace plugins {

// The bytes of a form object that area events read, zeroed at first.
inline constexpr Size kAreaObjectBytes = 256;
inline constexpr ResType kStartHiddenResource = 'WNVS';

struct PluginAreaRecord {
  Handle formObject = nullptr;
  SInt16 routine = 0;  // position in the routine table, from 1
  SInt16 plugin = 0;   // position in the plug-in table, from 1
};

// Fills and empties ExternalWindowHooks (app/ installs them at start-up).
void InstallPluginAreaHooks();
void RemovePluginAreaHooks();

// The plug-in a window's area belongs to: the one its record names, 0 for
// no record.
SInt16 AreaRecordPlugin(const void* areaRecord);

}  // namespace plugins
