/*
 * Holds the platform layer's started flag, its two service flags and their slots.
 * InitPlatformLayer must run before a service starts: earlier calls still answer the slot's
 * address but leave the service unmarked.
 */
#include "framework/system/PlatformLayerHooks.h"

namespace {
bool gStarted = false;
bool gServiceA = false;
bool gServiceB = false;
void* gSlotA = nullptr;
void* gSlotB = nullptr;
}  // namespace

void InitPlatformLayer() { gStarted = true; }
bool PlatformLayerStarted() { return gStarted; }

void** StartPlatformServiceA() {
  if (gStarted) gServiceA = true;
  return &gSlotA;
}

void** StartPlatformServiceB() {
  if (gStarted) gServiceB = true;
  return &gSlotB;
}

bool PlatformServiceAStarted() { return gServiceA; }
bool PlatformServiceBStarted() { return gServiceB; }
bool PlatformFeatureAvailable() { return true; }
void QuitPlatformHook1() {}
void QuitPlatformHook2() {}
void QuitPlatformHook3() {}

// Also empties both slots, whose addresses stay the same.
void ResetPlatformLayerHooks() {
  gStarted = gServiceA = gServiceB = false;
  gSlotA = gSlotB = nullptr;
}
