// The start and stop hooks of the platform layer: a started flag that other
// start-up steps test before they run, two services that mark themselves
// started once and hand back their hook slot, and the three hooks the quit
// sequence calls, which have nothing to do on this platform.
#pragma once

#include "platform/MacTypes.h"

void InitPlatformLayer();
bool PlatformLayerStarted();
// Each sets its own started flag when the layer is started (once) and
// answers the address of its hook slot.
void** StartPlatformServiceA();
void** StartPlatformServiceB();
bool PlatformServiceAStarted();
bool PlatformServiceBStarted();
// Always true.
bool PlatformFeatureAvailable();
void QuitPlatformHook1();
void QuitPlatformHook2();
void QuitPlatformHook3();
// Back to the state before start-up (tests).
void ResetPlatformLayerHooks();
