#include "framework/system/LowMemoryHandler.h"

#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"

namespace {

// Any fixed value will do; the handler acts only while the marker holds it,
// so a stray call before start-up has armed it does nothing.
constexpr UInt32 kArmedValue = 0x4C4D4831;  // 'LMH1'

UInt32 gArmedMarker = 0;
UInt8 gBusy = 0;
UInt32 gLastLowMemoryTick = 0;
Handle gReserve = nullptr;
bool gReserveReleased = false;

SInt32 Call(SInt32 (*f)()) { return f ? f() : 0; }

}  // namespace

LowMemoryStages& CurrentLowMemoryStages() {
  static LowMemoryStages stages;
  return stages;
}

SInt32 LowMemoryHandler(Size request) {
  if (gArmedMarker != kArmedValue) return 0;
  gLastLowMemoryTick = TickCount();
  const SInt32 need = request > kLowMemoryMinimumRequest ? request : kLowMemoryMinimumRequest;
  if (gBusy || need <= 0) return 0;
  gBusy = 1;
  const bool alertAllowed = LowMemoryAlertFlag == 1;
  LowMemoryStages& stages = CurrentLowMemoryStages();

  SInt32 freed = 0;
  if (stages.purgeCachedPictures) freed += stages.purgeCachedPictures(need);
  if (freed < need) freed += Call(stages.purgeSecondIconCache);
  if (freed < need && stages.purgePseudoResCache)
    freed += stages.purgePseudoResCache(need - freed + 2500);

  if (freed < need) {
    if (stages.callCodeRunner && stages.callCodeRunner() && freed < need &&
        stages.purgePseudoResCache)
      freed += stages.purgePseudoResCache(need - freed);
    freed += Call(stages.dropWebPageCache);
    if (stages.endIdleWebProcesses) stages.endIdleWebProcesses();
    if (freed < need && Call(stages.sendPluginsLowMemory) > 0) freed = need + 10;
    if (stages.debuggerReleaseMemory) freed += stages.debuggerReleaseMemory(freed, need);

    // The last resort, for a loud allocation outside the event wait that is
    // still short of what it asked for.
    if (alertAllowed && platform::gProcessGlobals.eventWaitMark == 0 && freed < request &&
        gReserve) {
      freed += GetHandleSize(gReserve);
      DisposeHandle(gReserve);
      gReserve = nullptr;
      if (stages.showLowMemoryAlert) stages.showLowMemoryAlert();
      gReserveReleased = true;
    }
  }

  CompactMem(1000000000);
  gBusy = 0;
  return freed;
}

void ArmLowMemoryHandler() {
  gArmedMarker = kArmedValue;
  SetGrowZone(LowMemoryHandler);
}

void ResetLowMemoryHandler() {
  gArmedMarker = 0;
  gBusy = 0;
  gLastLowMemoryTick = 0;
  if (gReserve) DisposeHandle(gReserve);
  gReserve = nullptr;
  gReserveReleased = false;
  CurrentLowMemoryStages() = LowMemoryStages{};
}

bool IsLowMemoryHandlerRunning() { return gBusy != 0; }

void RenewEmergencyReserve() {
  if (gReserve || gBusy) return;
  const UInt32 now = TickCount();
  if (now - gLastLowMemoryTick <= kReserveRenewalTicks) return;
  gLastLowMemoryTick = now;
  Handle trial = AllocHandleQuiet(kReserveTrialBytes);
  if (!trial) return;
  DisposeHandle(trial);
  gReserve = AllocHandleQuiet(kEmergencyReserveBytes);
  if (gReserve) gReserveReleased = false;
}

bool HasEmergencyReserve() { return gReserve != nullptr; }
bool EmergencyReserveReleased() { return gReserveReleased; }
UInt32 LastLowMemoryTick() { return gLastLowMemoryTick; }
