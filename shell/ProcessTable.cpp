#include "shell/ProcessTable.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SystemInfo.h"
#include "shell/ProcessControl.h"
#include "shell/Q7Event.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ShellServices.h"
#include "shell/WindowServices.h"

namespace shell {
namespace {

ProcessTableState gProcesses;
ProcessMenuBarHooks gMenuBarHooks;

// What every fiber runs: the process's entry, then the end of the process.
// Exceptions must not cross fibers, so one that escapes the entry is logged
// and ends the process; the forced unwind of a destroyed fiber goes through.
void RunProcessEntry(const ProcessEntryProc& entry) {
  try {
    entry();
  } catch (const platform::ForcedUnwind&) {
    throw;
  } catch (const std::exception& e) {
    platform::Logf(platform::LogLevel::kError, "process %d ended by an exception: %s",
                   GetCurrentProcessNumber(), e.what());
  } catch (...) {
    platform::Logf(platform::LogLevel::kError, "process %d ended by an unknown exception",
                   GetCurrentProcessNumber());
  }
  // Nothing of the process is left on this stack: the fiber returns and
  // finishes, and its entry goes when this slice ends, as ExitCurrentProcess
  // has it. A fiber left suspended there would be destroyed by a forced
  // unwind, whose search of the unwind tables cost a web process about a
  // fifth of a short request.
  if (ProcessEntry* e = GetProcessEntry(gProcesses.current);
      e != nullptr && platform::Fiber::Current() != nullptr) {
    e->endRequested = 1;
    EndSchedulerTime();
    return;
  }
  ExitCurrentProcess();
}

// The running process's stack overflowed: it is reported, then what the
// dropped frames still owed is done, the newest first.
void EndOverflowedProcess() {
  CurrentWindowServices().ReportStackOverflow();
  for (;;) {
    ProcessEntry* e = GetProcessEntry(gProcesses.current);
    if (e == nullptr || e->overflowSteps.empty()) return;
    const ProcessEntryProc step = std::move(e->overflowSteps.back());
    e->overflowSteps.pop_back();
    if (step) step();
  }
}

// What a stack map that failed leaves to say: the system's answer and, as
// a full mapping table is the usual cause with thousands of processes, how
// many mappings the program holds against the most it may.
std::string StackShortage(const platform::StackMapError& e) {
  char text[400];
  std::snprintf(text, sizeof text,
                "no stack of %zu KB can be mapped (%s; %llu of vm.max_map_count %llu memory "
                "mappings in use, two a process): raise vm.max_map_count, or the memory the "
                "server may use",
                e.bytes() / 1024, std::strerror(e.error()),
                static_cast<unsigned long long>(platform::MemoryMappingsInUse()),
                static_cast<unsigned long long>(platform::MaximumMemoryMappings()));
  return text;
}

void MakeBaseResourceFileCurrent() {
  if (auto& f = CurrentShellServices().makeBaseResourceFileCurrent) f();
}

}  // namespace

ProcessTableState& Processes() { return gProcesses; }
ProcessMenuBarHooks& MenuBarHooks() { return gMenuBarHooks; }

UInt64 SliceMicros(SInt32 sliceTicks) { return UInt64(SInt64(sliceTicks) * 1000 / 60) * 1000; }

const std::string& ProcessShortage() { return gProcesses.shortage; }
void NoteProcessShortage(std::string why) { gProcesses.shortage = std::move(why); }

SInt16 GetCurrentProcessNumber() { return gProcesses.current; }
void SetCurrentProcessNumber(SInt16 n) { gProcesses.current = n; }
SInt16 GetProcessCount() { return SInt16(gProcesses.entries.size()); }

ProcessEntry* GetProcessEntry(SInt16 n) {
  if (n < 1 || n > GetProcessCount()) return nullptr;
  return gProcesses.entries[size_t(n - 1)].get();
}

bool IsProcessAlive(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e && e->alive;
}

UInt64 GetSliceDeadline() { return gProcesses.sliceDeadline; }
void SetSliceDeadline(UInt64 upTimeMicros) { gProcesses.sliceDeadline = upTimeMicros; }

SInt16 NewProcessEntry(ProcessEntryProc entry, SInt32 sliceTicks, SInt32 stackBytes,
                       UInt8 keepResFile) {
  if (gProcesses.current != 0) {
    SInt16 result = 0;
    gProcesses.pending = {std::move(entry), sliceTicks, stackBytes, keepResFile, &result, 1};
    YieldToMainFiber();
    return result;
  }
  if (stackBytes < 0) return 0;
  gProcesses.shortage.clear();

  SInt16 n = 0;
  for (SInt16 i = 1; i <= GetProcessCount(); ++i) {
    const ProcessEntry& e = *gProcesses.entries[size_t(i - 1)];
    if (!e.alive && !e.fiber) {
      n = i;
      break;
    }
  }
  if (n == 0) {
    if (GetProcessCount() == 0x7FFF) {
      NoteProcessShortage("the process table is full (32767 processes)");
      return 0;
    }
    std::unique_ptr<ProcessEntry> fresh(new (std::nothrow) ProcessEntry);
    if (!fresh) {
      NoteProcessShortage("no memory for a process table entry");
      return 0;
    }
    try {
      gProcesses.entries.push_back(std::move(fresh));
    } catch (const std::bad_alloc&) {
      NoteProcessShortage("no memory for a process table entry");
      return 0;
    }
    n = GetProcessCount();
  }

  ProcessEntry& e = *gProcesses.entries[size_t(n - 1)];
  e.stackBase = nullptr;
  std::unique_ptr<platform::Fiber> fiber;
  try {
    // A process whose stack overflows tells the person and ends; the
    // program and the other processes go on.
    fiber =
        std::make_unique<platform::Fiber>([entry = std::move(entry)] { RunProcessEntry(entry); },
                                          size_t(SInt64(stackBytes) + kProcessStackExtra),
                                          [] { RunProcessEntry(EndOverflowedProcess); });
  } catch (const platform::StackMapError& e) {
    NoteProcessShortage(StackShortage(e));
    return 0;  // no stack: the entry stays free
  } catch (const std::bad_alloc&) {
    NoteProcessShortage("no memory for a process");
    return 0;
  }

  gProcesses.current = n;
  platform::gProcessGlobals.eventWaitMark = 0;
  // Every field starts known; the design left a few unset (lastTakenWasUpdate
  // among them) although the first event read consults it.
  e = ProcessEntry{};
  e.stackBase = fiber->StackLimit();
  e.stackSize = SInt32(fiber->StackSize());
  e.fiber = std::move(fiber);
  e.switchInTick = TickCount();
  e.delayStart = e.switchInTick;
  e.lastEventTick = e.switchInTick;
  e.sliceTicks = sliceTicks;
  e.eventQueue = new VQ7EventQueue;
  e.eventQueue->handledEvent = &e.currentEvent;
  if (gMenuBarHooks.newMenuBar) e.menuBar = gMenuBarHooks.newMenuBar();

  if (!keepResFile) MakeBaseResourceFileCurrent();
  gProcesses.sliceDeadline = UpTime() + SliceMicros(sliceTicks);
  AccountSchedulerTime(kSchedulerCodeProcess);
  SwitchToProcess(n);

  ProcessEntry& ran = *gProcesses.entries[size_t(n - 1)];
  gProcesses.current = 0;
  platform::gProcessGlobals.eventWaitMark = 0;
  if (!ran.endRequested) {
    ran.alive = 1;
    platform::SaveProcessGlobals(&ran.savedGlobals);
    const SInt32 used = SInt32(TickCount() - ran.switchInTick);
    ran.ticksUsed += used;
    ran.ticksSinceReading += used;
  } else {
    // Ended in its first run: its number is still answered, but the fiber,
    // stack, queue and menu bar are released instead of left behind.
    DestroyProcessEntry(n);
  }

  ServePendingProcessRequest();
  return n;
}

SInt16 ServePendingProcessRequest() {
  if (!gProcesses.pending.pending) return 0;
  PendingProcessRequest request = std::move(gProcesses.pending);
  gProcesses.pending = PendingProcessRequest{};
  const SInt16 n = NewProcessEntry(std::move(request.entry), request.sliceTicks, request.stackBytes,
                                   request.keepResFile);
  *request.result = n;
  return n;
}

void SwitchToProcess(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e || !e->fiber || e->fiber->IsFinished()) return;
  e->fiber->Resume();
}

void YieldToMainFiber() {
  if (gProcesses.current == 0 || !platform::Fiber::Current()) return;
  EndSchedulerTime();
  platform::Fiber::Yield();
}

void PushStackOverflowStep(ProcessEntryProc step) {
  if (ProcessEntry* e = GetProcessEntry(gProcesses.current))
    e->overflowSteps.push_back(std::move(step));
}

void PopStackOverflowStep() {
  ProcessEntry* e = GetProcessEntry(gProcesses.current);
  if (e != nullptr && !e->overflowSteps.empty()) e->overflowSteps.pop_back();
}

void DestroyProcessEntry(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  if (!e) return;
  if (Scheduler().frontProcessNumber == n) Scheduler().frontProcessNumber = 0;
  CurrentWindowServices().CloseProcessWindows(n);
  e->alive = 0;
  e->waitFlag = nullptr;  // they pointed into the stack that goes now
  e->waitCounter = nullptr;
  if (e->menuBar && gMenuBarHooks.releaseMenuBar) gMenuBarHooks.releaseMenuBar(e->menuBar);
  e->menuBar = nullptr;
  ReleaseEventNode(e->currentEvent);
  e->currentEvent = nullptr;
  delete e->eventQueue;
  e->eventQueue = nullptr;
  e->progressIndicator.reset();
  e->progressNesting = 0;
  // A suspended fiber is unwound here: the destructors on its stack run.
  std::unique_ptr<platform::Fiber> fiber = std::move(e->fiber);
  fiber.reset();
  e->stackBase = nullptr;
}

void DestroyOtherProcessEntry(SInt16 n) {
  if (n == gProcesses.current || !GetProcessEntry(n)) return;
  DestroyProcessEntry(n);
}

void* GetProcessVariables(SInt16 n) {
  ProcessEntry* e = GetProcessEntry(n);
  return e ? e->savedGlobals.processVariables : nullptr;
}

void ResetProcessTable() {
  for (SInt16 n = 1; n <= GetProcessCount(); ++n) {
    const ProcessEntry& e = *gProcesses.entries[size_t(n - 1)];
    if (e.fiber || e.eventQueue) DestroyProcessEntry(n);
  }
  gProcesses = ProcessTableState{};
  gProcesses.entries.reserve(kProcessTableStartBytes / sizeof(void*));
}

}  // namespace shell
