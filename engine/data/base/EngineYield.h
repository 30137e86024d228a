// The engine's seams to the process scheduler. Engine code never blocks: long
// loops call EngineYield() and waits call EngineDelayTicks(), which the shell
// routes to its own yield and delay calls at start-up. Until it does (tools,
// tests without processes) a yield does nothing and a delay sleeps for real,
// since no other process exists that could run meanwhile.
#pragma once

#include "platform/MacTypes.h"

using EngineYieldHook = void (*)();
using EngineDelayHook = void (*)(UInt32 ticks);
using EngineProcessNumberHook = SInt16 (*)();
// One step of a long walk that may also step aside for a while; *stamp is
// the tick of the walk's last pause (its start at first), which the step
// restarts when it pauses.
using EngineLongLoopHook = void (*)(UInt32* stamp);
// Waits, letting other processes run, until *flag is 0; false at once when
// the caller cannot wait so (it is not a process).
using EngineWaitFlagHook = bool (*)(SInt16* flag);

// The scheduler's calls the engine makes. app/ServerStartup.cpp installs them
// (app/StructureStartup.cpp also sets processNumber, to the shell's current process),
// app/ColumnRequestServices.cpp longLoopStep. Empty: no yield (a long loop's step is a plain
// yield), a delay sleeps the thread, a flag is not waited on, and the process number is 1.
struct EngineYieldHooks {
  EngineYieldHook yieldIfSliceExpired = nullptr;
  EngineDelayHook delayTicks = nullptr;
  EngineProcessNumberHook processNumber = nullptr;
  EngineLongLoopHook longLoopStep = nullptr;
  EngineWaitFlagHook waitForFlag = nullptr;
};
EngineYieldHooks& YieldHooks();

// Gives other processes a turn when the running one's slice has expired.
void EngineYield();
// A step of a long walk that makes way for a connecting client (the
// server's throttle); without one, EngineYield.
void EngineLongLoopYield(UInt32* stamp);
// Waits the given number of ticks, letting other processes run.
void EngineDelayTicks(UInt32 ticks);
// Waits until *flag is 0 while other processes run; another party clears
// it. False at once, without waiting, when no process can wait here (no
// scheduler, or the main fiber): the caller must then get what it waits for
// itself.
bool EngineWaitForFlag(SInt16* flag);

// The running process's number (1-based, the number record locks store).
// The shell installs its own at start-up; until then every caller is
// process 1.
SInt16 EngineProcessNumber();
