#include "plugins/host/ProcessServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data/cache/CacheFlush.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/txn/Transactions.h"
#include "platform/Log.h"
#include "plugins/host/ApplicationServices.h"
#include "reports/printing/PrintJob.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// ---- Starting a process on a plug-in's procedure (158).

using PluginProcedure = void (*)();

// A refused start is told once per selector: a plug-in may ask in a loop.
void LogRefusedStart(SInt32 selector) {
  static bool logged[2] = {false, false};
  bool& once = logged[selector == 85 ? 0 : 1];
  if (once) return;
  once = true;
  platform::Logf(platform::LogLevel::kInfo,
                 "host selector %d: only a 'MACH' procedure starts a process", int(selector));
}

// The procedure waiting for the process that will call it. The lock keeps a
// second start from overwriting it before the new process has taken it.
struct ProcessStartSlot {
  UInt8 lock = 0;
  PluginProcedure procedure = nullptr;
};
ProcessStartSlot gStart;

inline constexpr size_t kPluginProcessNameLength = 31;

void RunPluginProcedure() {
  const PluginProcedure procedure = gStart.procedure;
  gStart.procedure = nullptr;
  gStart.lock = 0;
  shell::ClearWaitForStart();
  // The creator takes the new number before the procedure may end it.
  shell::YieldProcess();
  if (procedure != nullptr) procedure();
}

void StartPluginProcess(HostParamBlock* block) {
  // Only machine code is called: a procedure given in any other form would
  // need a stub generated from the plug-in's data.
  if (UInt32(block->longs[0]) != UInt32(kHostMachineCodeTag) || block->handleOrPtr == nullptr) {
    LogRefusedStart(158);
    block->longs[0] = 0;
    return;
  }
  while (gStart.lock != 0) shell::YieldProcess();
  gStart.lock = 1;
  gStart.procedure = reinterpret_cast<PluginProcedure>(block->handleOrPtr);

  unsigned char name[kPluginProcessNameLength + 1] = {0};
  const size_t length = strnlen(reinterpret_cast<const char*>(block->text2),
                                std::min(sizeof block->text2 - 1, kPluginProcessNameLength));
  name[0] = UInt8(length);
  std::memcpy(name + 1, block->text2, length);

  const SInt16 slot =
      shell::StartProcess(RunPluginProcedure, 1, block->longs[2], name, 0, shell::kHostCreatedKind);
  shell::taskuser* context = slot > 0 ? shell::GetContextAt(slot) : nullptr;
  if (context == nullptr) {
    gStart = ProcessStartSlot{};
    block->longs[0] = 0;
    return;
  }
  shell::SetProcessKind(slot, shell::kHostCreatedKind);
  context->showProgress = 0;
  block->longs[0] = context->processNumber;
}

// ---- Process information (94).

void ProcessInformation(HostParamBlock* block) {
  const SInt32 n = block->longs[0];
  if (n < 1 || n > shell::GetProcessCount()) return;
  const shell::taskuser* context = shell::GetProcessContext(SInt16(n));
  const unsigned char* name = context != nullptr ? context->name : nullptr;
  const size_t length = name != nullptr ? std::min<size_t>(name[0], sizeof block->text2 - 2) : 0;
  if (length > 0) std::memcpy(block->text2, name + 1, length);
  block->text2[length] = 0;
  block->longs[1] = shell::GetProcessState(SInt16(n));
  block->longs[2] = shell::GetProcessCPUTicks(SInt16(n), &block->longs[3]);
}

// ---- The print job (120, 104).

// The owner is the print job's own (reports::PrintJob().printingProcess):
// a plug-in holding the job keeps the program's printing waiting, and the
// reverse. A plug-in's owner carries its serial: a process that took the
// number of an ended owner does not hold the job.
UInt32 gPrintJobOwnerSerial = 0;
SInt16 gSerialOwner = 0;  // the owner the serial belongs to

// A process's serial, also during its first slice, before the process
// table knows its context.
UInt32 SerialOf(SInt16 n) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (n == shell::GetCurrentProcessNumber() && self != nullptr) return self->creationSerial;
  return shell::GetProcessSerial(n);
}

// An owner that has ended can no longer give the job back: it counts as
// free.
SInt16 LiveOwner() {
  const SInt16 owner = SInt16(std::abs(PrintJobOwner()));
  if (owner == 0) return 0;
  const bool running = owner == shell::GetCurrentProcessNumber() || shell::IsProcessAlive(owner);
  const bool reused = owner == gSerialOwner && SerialOf(owner) != gPrintJobOwnerSerial;
  if (!running || reused) SetPrintJobOwner(0);
  return SInt16(std::abs(PrintJobOwner()));
}

// 105: the running process gives the job back (no page is ever being
// printed here); another owner keeps it.
void ReleasePrintJob(HostParamBlock*) {
  const SInt16 self = shell::GetCurrentProcessNumber();
  if (self != 0 && LiveOwner() == self) SetPrintJobOwner(0);
}

void TryTakePrintJob(HostParamBlock* block) {
  block->longs[0] = LiveOwner();
  if (block->longs[0] == 0) SetPrintJobOwner(shell::GetCurrentProcessNumber());
}

inline constexpr SInt32 kPrintJobWaitTicks = 300;

void TakePrintJob(HostParamBlock* block) {
  const SInt16 self = shell::GetCurrentProcessNumber();
  block->longs[0] = LiveOwner();
  if (block->longs[0] == self) return;
  const shell::taskuser* context = shell::CurrentProcessRecord();
  while (LiveOwner() != 0 && LiveOwner() != self) {
    if (context != nullptr && context->abortRequested != 0) break;
    if (self != 0) shell::DelayProcess(self, kPrintJobWaitTicks);
    shell::YieldProcess();
  }
  SetPrintJobOwner(self);
}

// 558 and 556: after 120 and 104, the printing session is shared with the
// new owner (value2 1), unless the job was busy (558) or already the
// caller's (556).
PrintSessionHookTable gPrintSession;

void ShareSession(HostParamBlock* block) {
  if (gPrintSession.retain != nullptr) gPrintSession.retain();
  block->longs[1] = 1;
}

void TryTakeAndSharePrintJob(HostParamBlock* block) {
  TryTakePrintJob(block);
  if (block->longs[0] == 0)
    ShareSession(block);
  else
    block->longs[1] = 0;
}

void TakeAndSharePrintJob(HostParamBlock* block) {
  TakePrintJob(block);
  if (block->longs[0] != 0 && block->longs[0] == shell::GetCurrentProcessNumber())
    block->longs[1] = 0;
  else
    ShareSession(block);
}

// 557: the session 556 shared goes back, and the job with it, when the
// caller holds the job (outside a process: when no process holds it, as 556
// then shared it); another owner's job and session stay.
void ReleaseSharedPrintJob(HostParamBlock*) {
  if (LiveOwner() != shell::GetCurrentProcessNumber()) return;
  if (gPrintSession.release != nullptr) gPrintSession.release();
  SetPrintJobOwner(0);
}

// ---- Outside calls (135): the forms that answer them are not built yet.

void OutsideCall(HostParamBlock*) {
  static bool logged = false;
  if (logged) return;
  logged = true;
  platform::Logf(platform::LogLevel::kInfo, "host selector 135: not available in this server");
}

// ---- The web session life (177).

SInt32 gSessionLife = kUnlimitedSessionLife;

void WebSessionLife(HostParamBlock* block) {
  block->longs[1] = gSessionLife == kUnlimitedSessionLife ? 0 : gSessionLife / 60;
  const SInt32 seconds = block->longs[0];
  if (seconds == -1) return;
  gSessionLife =
      seconds <= 0 || seconds >= kUnlimitedSessionLife / 60 ? kUnlimitedSessionLife : seconds * 60;
}

// ---- The freeze (443, 444).

struct PausedProcess {
  SInt16 number = 0;
  UInt32 serial = 0;
};
struct FreezeState {
  bool frozen = false;
  SInt32 value2 = 0, value3 = 0, value4 = 0;
  SInt16 front = 0;
  std::vector<PausedProcess> paused;
};
FreezeState gFreeze;

bool InTransaction(SInt16 n, const std::vector<SInt16>& inTransaction) {
  return std::find(inTransaction.begin(), inTransaction.end(), n) != inTransaction.end();
}

// The caller and the two engine processes keep running.
bool KeptRunning(SInt16 n) {
  const TransactionGatesState& gates = TransactionGates();
  return n == shell::GetCurrentProcessNumber() || n == gates.freezeKeptEngineProcesses[0] ||
         n == gates.freezeKeptEngineProcesses[1];
}

void YieldWhileEngineBusy() {
  while (TransactionGates().engineBusyCount != 0) shell::YieldProcess();
}

void FreezeDatabase(HostParamBlock* block) {
  block->error = 0;
  if (gFreeze.frozen) return;
  gFreeze.front = shell::GetFrontProcessNumber();
  shell::SetFrontProcessNumber(0);
  gFreeze.value2 = block->longs[1];
  gFreeze.value3 = block->longs[2];
  gFreeze.value4 = block->longs[3];
  YieldWhileEngineBusy();
  TransactionWaitRule wait{kFreezeTransactionWaitTicks, nullptr};
  if (TransactionLayerHooks().freezeWait) wait = TransactionLayerHooks().freezeWait();
  if (!WaitForRunningTransactions(wait.ticks, wait.cancelled)) {
    const SInt16 front = gFreeze.front;
    gFreeze = FreezeState{};
    shell::SetFrontProcessNumber(front);
    block->error = LastTransactionWaitResult();
    return;
  }
  gFreeze.frozen = true;
  const SInt16 count = shell::GetProcessCount();
  // A paused process inside a transaction runs until the transaction ends.
  const std::vector<SInt16> open = ProcessesInTransaction();
  for (SInt16 n = 1; n <= count; ++n)
    if (shell::IsProcessAlive(n) && shell::GetProcessState(n) == shell::kProcessPaused &&
        InTransaction(n, open))
      static_cast<void>(shell::ResumeProcess(n));
  for (;;) {
    const std::vector<SInt16> running = ProcessesInTransaction();
    bool waiting = false;
    for (SInt16 n : running)
      if (n >= 1 && n <= count && shell::IsProcessAlive(n) && !KeptRunning(n)) {
        static_cast<void>(shell::ResumeProcess(n));
        waiting = true;
      }
    if (!waiting) break;
    shell::YieldProcess();
  }
  YieldWhileEngineBusy();
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    if (!shell::IsProcessAlive(n) || KeptRunning(n)) continue;
    const SInt32 kind = shell::GetProcessKind(n);
    if (kind != 1 && kind != 3 && kind != 4) continue;
    if (shell::GetProcessState(n) == shell::kProcessPaused) continue;
    static_cast<void>(shell::SuspendProcess(n));
    if (shell::GetProcessState(n) == shell::kProcessPaused)
      gFreeze.paused.push_back({n, shell::GetProcessSerial(n)});
  }
  IgnoreError(RequestCacheFlush(1), "the freeze goes on; the flush reports its own failure");
  if (UInt32(block->longs[0]) == UInt32(kHostFreezeCloseLog) && LogFileIsOpen())
    IgnoreError(ShutLogFile(), "the log reports its own failure");
}

void ThawDatabase(HostParamBlock* block) {
  if (!gFreeze.frozen) return;
  for (const PausedProcess& p : gFreeze.paused)
    if (shell::IsProcessAlive(p.number) && shell::GetProcessSerial(p.number) == p.serial)
      static_cast<void>(shell::ResumeProcess(SInt16(-p.number)));
  shell::SetFrontProcessNumber(gFreeze.front);
  if (UInt32(block->longs[0]) == UInt32(kHostFreezeCloseLog))
    IgnoreError(ReopenLogAfterFreeze(), "the log reports its own failure");
  gFreeze = FreezeState{};
}

}  // namespace

void RegisterProcessServices(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(158, StartPluginProcess);
  // A callback record carries no 'MACH' tag: nothing is started.
  add(85, [](HostParamBlock* b) {
    LogRefusedStart(85);
    b->longs[0] = 0;
  });
  add(94, ProcessInformation);
  add(120, TryTakePrintJob);
  add(104, TakePrintJob);
  add(105, ReleasePrintJob);
  add(558, TryTakeAndSharePrintJob);
  add(556, TakeAndSharePrintJob);
  add(557, ReleaseSharedPrintJob);
  add(135, OutsideCall);
  add(177, WebSessionLife);
  add(443, FreezeDatabase);
  add(444, ThawDatabase);
  ApplicationHooks().databaseFrozen = &DatabaseFrozen;
}

SInt16 PrintJobOwner() { return reports::PrintJob().printingProcess; }
void SetPrintJobOwner(SInt16 n) {
  reports::PrintJob().printingProcess = n;
  gSerialOwner = n > 0 ? n : 0;
  gPrintJobOwnerSerial = n > 0 ? SerialOf(n) : 0;
}
PrintSessionHookTable& PrintSessionHooks() { return gPrintSession; }
SInt32& WebSessionLifeTicks() { return gSessionLife; }
bool DatabaseFrozen() { return gFreeze.frozen; }

void ResetProcessServicesForTests() {
  gStart = ProcessStartSlot{};
  reports::PrintJob().printingProcess = 0;
  gSerialOwner = 0;
  gPrintJobOwnerSerial = 0;
  gPrintSession = PrintSessionHookTable{};
  gSessionLife = kUnlimitedSessionLife;
  gFreeze = FreezeState{};
}

}  // namespace plugins
