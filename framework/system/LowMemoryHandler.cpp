/*
 * Frees memory when an allocation fails by running the installed stages in order and adding up
 * what they report. The later stages run only while the total is short, and the reserve goes last.
 * All functions share gLowMemory: arming comes first, RenewEmergencyReserve then fills the
 * reserve, and the busy byte keeps both the handler and the renewal out during a run.
 */
#include "framework/system/LowMemoryHandler.h"

#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

// Any fixed value will do; the handler acts only while the marker holds it,
// so a stray call before start-up has armed it does nothing.
constexpr UInt32 kArmedValue = 0x4C4D4831;  // 'LMH1'

LowMemoryHandlerState gLowMemory;

SInt32 Call(SInt32 (*f)()) { return f ? f() : 0; }

}  // namespace

LowMemoryHandlerState& LowMemory() { return gLowMemory; }

LowMemoryStages& CurrentLowMemoryStages() {
  static LowMemoryStages stages;
  return stages;
}

SInt32 LowMemoryHandler(Size request) {
  if (gLowMemory.armedMarker != kArmedValue) return 0;
  // Set before the busy test, so even a refused nested call restarts the wait for renewal.
  gLowMemory.lastLowMemoryTick = TickCount();
  const SInt32 need = request > kLowMemoryMinimumRequest ? request : kLowMemoryMinimumRequest;
  if (gLowMemory.busy || need <= 0) return 0;
  gLowMemory.busy = 1;
  const bool alertAllowed = LowMemoryAlertFlag == 1;
  LowMemoryStages& stages = CurrentLowMemoryStages();

  SInt32 freed = 0;
  if (stages.purgeCachedPictures) freed += stages.purgeCachedPictures(need);
  if (freed < need) freed += Call(stages.purgeSecondIconCache);
  // Asks for 2500 bytes beyond the shortfall: with 1000 of 65536 freed it requests 67036.
  if (freed < need && stages.purgePseudoResCache)
    freed += stages.purgePseudoResCache(need - freed + 2500);

  if (freed < need) {
    // The cache is purged again only after the code runner was really called, this time for the
    // bare shortfall.
    if (stages.callCodeRunner && stages.callCodeRunner() && freed < need &&
        stages.purgePseudoResCache)
      freed += stages.purgePseudoResCache(need - freed);
    freed += Call(stages.dropWebPageCache);
    if (stages.endIdleWebProcesses) stages.endIdleWebProcesses();
    // Plug-ins report only that they freed something, so the total is set just above the need:
    // 70000 becomes 70010.
    if (freed < need && Call(stages.sendPluginsLowMemory) > 0) freed = need + 10;
    if (stages.debuggerReleaseMemory) freed += stages.debuggerReleaseMemory(freed, need);

    // The last resort, for a loud allocation outside the event wait that is
    // still short of what it asked for.
    if (alertAllowed && platform::gProcessGlobals.eventWaitMark == 0 && freed < request &&
        gLowMemory.reserve) {
      freed += GetHandleSize(gLowMemory.reserve);
      DisposeHandle(gLowMemory.reserve);
      // Cleared before the alert, which runs with busy still set, so an allocation made by the
      // dialog cannot start the stages again.
      gLowMemory.reserve = nullptr;
      if (stages.showLowMemoryAlert) stages.showLowMemoryAlert();
      gLowMemory.reserveReleased = true;
    }
  }

  CompactMem(1000000000);
  gLowMemory.busy = 0;
  return freed;
}

void ArmLowMemoryHandler() {
  gLowMemory.armedMarker = kArmedValue;
  SetGrowZone(LowMemoryHandler);
}

void ResetLowMemoryHandler() {
  // The reserve must go first, as the next line overwrites its only handle here.
  if (gLowMemory.reserve) DisposeHandle(gLowMemory.reserve);
  gLowMemory = LowMemoryHandlerState{};
  CurrentLowMemoryStages() = LowMemoryStages{};
}

bool IsLowMemoryHandlerRunning() { return gLowMemory.busy != 0; }

void RenewEmergencyReserve() {
  if (gLowMemory.reserve || gLowMemory.busy) return;
  const UInt32 now = TickCount();
  // Unsigned subtraction stays right when the tick count wraps around.
  if (now - gLowMemory.lastLowMemoryTick <= kReserveRenewalTicks) return;
  // Set before the trial, so a failed one also waits another 600 ticks.
  gLowMemory.lastLowMemoryTick = now;
  Handle trial = AllocHandleQuiet(kReserveTrialBytes);
  if (!trial) return;
  DisposeHandle(trial);
  gLowMemory.reserve = AllocHandleQuiet(kEmergencyReserveBytes);
  // A failed allocation leaves the released flag as it was.
  if (gLowMemory.reserve) gLowMemory.reserveReleased = false;
}

bool HasEmergencyReserve() { return gLowMemory.reserve != nullptr; }
bool EmergencyReserveReleased() { return gLowMemory.reserveReleased; }
UInt32 LastLowMemoryTick() { return gLowMemory.lastLowMemoryTick; }
