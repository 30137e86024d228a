// The host's process services: starting a process on a plug-in's procedure
// (158, 85), a process's name, state and processor ticks (94), the print
// job's owner (120, 104 take it, 105 gives it back; 558 and 556 also share
// the printing session), the
// web session life (177), and the freeze of the database for an outside
// operation (443) with its thaw (444).
//
// The freeze marks each process it pauses and the thaw resumes exactly
// those: a process that was paused before the freeze stays paused. A
// process is known by its number and its serial, so a number reused after
// the freeze is never resumed by mistake.
#pragma once

#include <functional>

#include "framework/system/HostCallback.h"

namespace plugins {

// Hands each of these services to `add` (selector, service).
void RegisterProcessServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add);

// The process holding the print job, 0 when none: the print job's own
// holder (reports/printing/PrintJob.h), whoever took it.
SInt16 PrintJobOwner();
void SetPrintJobOwner(SInt16 n);
// The printing session that 558 and 556 share with the new owner, and that
// 557 gives back. Installed by app/PrintingServices.cpp (RetainPrintSession,
// ReleasePrintSession). While a member is empty, nothing is retained or
// released.
struct PrintSessionHookTable {
  void (*retain)() = nullptr;
  void (*release)() = nullptr;
};
PrintSessionHookTable& PrintSessionHooks();

// The life of a web session in ticks; kUnlimitedSessionLife means no limit.
inline constexpr SInt32 kUnlimitedSessionLife = 2147483646;
SInt32& WebSessionLifeTicks();

// The freeze of 443: the block's value2 to value4 as given, the front
// process remembered for the thaw, and the processes the freeze paused.
bool DatabaseFrozen();

// How long 443 lets the running transactions of other processes come to an
// end before it refuses the freeze.
inline constexpr UInt32 kFreezeTransactionWaitTicks = 600;

void ResetProcessServicesForTests();

}  // namespace plugins
