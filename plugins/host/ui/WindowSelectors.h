// The window side of the application as plug-ins ask for it: windows of
// their own showing one of their areas (67, 66, 68), the tool bar (178,
// 179), the progress window's place (121), tips (305), a language pointer
// record to a field or a variable (513), the drag-and-drop properties of
// plug-in windows (524, 525), posting an event to a process (560), and a
// few window and process flags (414, 419, 422, 535).
//
// What belongs to forms waits for the forms run time: this server shows no
// form window, so the current page (80) is 1, focusing and redrawing form
// objects (306, 511, 512) do nothing, a drag (180) starts nothing and
// answers 0, and the properties of form objects (the form parts of 524, 525
// and 536) are never found (-1).
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each window selector to `add` (selector, service).
void RegisterWindowSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// Serves the window and notifier selectors in the entry point and fills
// the external window list's hooks (PluginAreas.h); app/ installs them at
// start-up. Removing empties both.
void InstallPluginWindowServices();
void RemovePluginWindowServices();

// Whether tips are shown (305); on unless turned off.
bool& TipsOn();

}  // namespace plugins
