// The process table: one entry per cooperative process, holding its fiber
// (a stack of its own with a guard page below it), its scheduling state, its
// event queue and menu bar, and the save area that keeps its share of the
// program-wide globals while it does not run.
//
// Processes are numbered from 1: number n is the n-th entry. 0 stands for the
// main fiber, which runs the main loop and the scheduler and has no entry.
// Numbers are reused: the lowest free entry is taken by the next process.
//
// Switches go only between the main fiber and a process (a star): the main
// fiber resumes a process (RunProcessSlice, and the first run inside
// NewProcessEntry); a process yields back (YieldToMainFiber). A process
// creating another one defers the work to the main fiber through the single
// PendingProcessRequest, so fibers are only ever made on the main fiber.
//
// Entries are addressed by number and re-fetched after any call that may
// create a process; the pointers GetProcessEntry hands out stay valid until
// that entry is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Fiber.h"
#include "platform/MacTypes.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProgressIndicator.h"

namespace shell {

class VQ7Event;
class VQ7EventQueue;
class VQ7MenuBar;

struct ProcessEntry {
  UInt8 paused = 0;         // SuspendProcess; a paused process does not run unless quitting
  UInt8 alive = 0;          // 1 from the end of the first run until destroyed; 0 = free
  UInt8 waitsForEvent = 0;  // inside WaitNextProcessEvent
  UInt8 hidden = 0;
  UInt8 endRequested = 0;   // ExitCurrentProcess: destroyed when the slice ends
  UInt32 switchInTick = 0;  // creation, then the start of the latest slice
  SInt32 ticksUsed = 0;
  SInt32 delayTicks = 0;  // current delay or event-wait timeout; 0 = none
  UInt32 delayStart = 0;
  SInt32 ticksSinceReading = 0;   // since GetProcessCPUTicks last cleared it
  SInt16 priorityClass = 0;       // 0 normal, 1 low (every second walk)
  SInt32* waitCounter = nullptr;  // runnable when *waitCounter <= 0
  SInt16* waitFlag = nullptr;     // runnable when *waitFlag == 0
  std::unique_ptr<platform::Fiber> fiber;
  const char* stackBase = nullptr;  // lowest usable address, just above the guard page
  SInt32 stackSize = 0;             // usable bytes, whole pages
  SInt32 sliceTicks = 0;
  UInt32 lastEventTick = 0;
  SInt32 updateHolds = 0;
  VQ7MenuBar* menuBar = nullptr;        // one reference
  UInt8 inCallback = 0;                 // a window's update procedure runs inside the process
  VQ7EventQueue* eventQueue = nullptr;  // owned
  VQ7Event* currentEvent = nullptr;     // one reference
  UInt16 eventMask = 0;
  UInt8 lastTakenWasUpdate = 0;
  platform::ProcessGlobals savedGlobals;
  // Progress: BeginProgress calls not yet ended, and the one indicator of
  // the outermost (Progress.h).
  SInt16 progressNesting = 0;
  std::unique_ptr<ProgressIndicator> progressIndicator;
  // What the process still owes when its stack overflows into the guard
  // page, whose frames are then dropped without unwinding (the newest last).
  std::vector<std::function<void()>> overflowSteps;
};

using ProcessEntryProc = std::function<void()>;

// The menu bar every entry holds belongs to the window code, which installs these with its services
// (shell/ui/ShellWindowServices.cpp); entries made before that have none. Both are installed
// together and stay installed, so a bar is always released. Empty: entries get no menu bar.
struct ProcessMenuBarHooks {
  VQ7MenuBar* (*newMenuBar)() = nullptr;  // one reference, the entry's
  void (*releaseMenuBar)(VQ7MenuBar* bar) = nullptr;
};
ProcessMenuBarHooks& MenuBarHooks();

// The one creation a process may ask of the main fiber at a time.
struct PendingProcessRequest {
  ProcessEntryProc entry;
  SInt32 sliceTicks = 0;
  SInt32 stackBytes = 0;
  UInt8 keepResFile = 0;
  SInt16* result = nullptr;  // on the requester's stack, which is suspended
  UInt8 pending = 0;
};

// The table itself. Its entries own fibers, queues and menu bars, so it is
// emptied by ResetProcessTable (or DisposeProcessTable) before it is reset.
struct ProcessTableState {
  std::vector<std::unique_ptr<ProcessEntry>> entries;
  SInt16 current = 0;        // the running process; 0 on the main fiber
  UInt64 sliceDeadline = 0;  // microseconds of UpTime
  PendingProcessRequest pending;
  // What ran out when the last creation made no process, with the limit to
  // raise ("" after one that made its process).
  std::string shortage;
};
ProcessTableState& Processes();

// Added to every requested stack, before rounding to pages. The sanitizer
// build's frames carry guard zones, and the language counts a quarter of a
// megabyte of every stack as its own there: a small stack a method asks for
// gets that much more, so that it still runs a method.
#if defined(Q7_SANITIZE)
inline constexpr SInt32 kProcessStackExtra = 131072 + 256 * 1024;
#else
inline constexpr SInt32 kProcessStackExtra = 131072;
#endif
// The main fiber runs on the thread's own stack; this is the size it counts as.
inline constexpr SInt32 kMainFiberNominalStack = 1048576;
// The table's first allocation; it only grows, one entry at a time.
inline constexpr SInt32 kProcessTableStartBytes = 1024;

// The number of the running process; 0 while the main fiber runs.
SInt16 GetCurrentProcessNumber();
// Entries in the table, free ones included.
SInt16 GetProcessCount();
// The entry of process n, or null outside 1..GetProcessCount().
ProcessEntry* GetProcessEntry(SInt16 n);
bool IsProcessAlive(SInt16 n);

// Microseconds of UpTime at which the running slice ends.
UInt64 GetSliceDeadline();
// The length of a slice of `sliceTicks` ticks in microseconds, counted as the
// design did: whole milliseconds of ticks x 1000 / 60.
UInt64 SliceMicros(SInt32 sliceTicks);
void SetSliceDeadline(UInt64 upTimeMicros);

// Creates a process that runs `entry` on a stack of stackBytes + 131,072
// bytes (rounded up to pages) and runs it up to its first yield; returns
// its number, 0 on failure. From inside a process the creation is deferred to
// the main fiber (the caller yields and resumes with the number). The globals
// current at the call are the ones the new process starts with. Unless
// keepResFile is set the base resource file is made current first.
SInt16 NewProcessEntry(ProcessEntryProc entry, SInt32 sliceTicks, SInt32 stackBytes,
                       UInt8 keepResFile);
// Why the last creation (NewProcessEntry, StartProcess) made no process: what
// ran out and the setting or system limit to raise; "" after one that made
// its process.
const std::string& ProcessShortage();
void NoteProcessShortage(std::string why);
// Adds a step the running process owes if its stack overflows: the frames
// that would have done it are then dropped unrun, so the step runs instead,
// on the whole stack again, after the overflow is reported and before the
// process ends; the newest step runs first. Steps added by frames that have
// returned must be taken back (PopStackOverflowStep) as they return.
void PushStackOverflowStep(ProcessEntryProc step);
void PopStackOverflowStep();
// Frees the entry of an ended process: windows closed, menu bar, event queue
// and fiber released (a suspended fiber is unwound). Main fiber only.
void DestroyProcessEntry(SInt16 n);
// As DestroyProcessEntry for any valid number except the running process's.
void DestroyOtherProcessEntry(SInt16 n);

// A process asked for a new process during its slice: the main fiber serves
// it here and returns the new number (0 when nothing was pending).
SInt16 ServePendingProcessRequest();

// Only the scheduler sets it, around a slice it runs.
void SetCurrentProcessNumber(SInt16 n);

// Switches from the main fiber into process n's fiber; returns at its next
// yield. Requires n alive or in its first run, and the main fiber running.
void SwitchToProcess(SInt16 n);
// From inside a process: back to the main fiber. Returns when the scheduler
// runs the process again. Closes the running accounting interval.
void YieldToMainFiber();

// Read another process's saved state (valid numbers only).
void* GetProcessVariables(SInt16 n);

// Makes the table empty with room for kProcessTableStartBytes; frees every
// entry that is left (scheduler start and end).
void ResetProcessTable();

}  // namespace shell
