#include "shell/ProcessCreation.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/PStrings.h"
#include "platform/Endian.h"
#include "platform/Fiber.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEnding.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

ProcessCreationState gCreation;

constexpr Size kMemoryProbeBytes = 100000;
constexpr Size kStackProbeExtra = 10000;
constexpr SInt32 kNewProcessPluginMessage = -3;
constexpr SInt16 kMaxProcessNameLength = 30;

// 1.5 times the stack asked for, rounded down to a multiple of 4.
SInt32 FiberStackBytes(SInt32 stack) {
  const SInt64 bytes = (SInt64(stack) * 3 / 2) & ~SInt64(3);
  return bytes > 0x7FFFFFFF - 200000 ? 0x7FFFFFFF - 200000 : SInt32(bytes);
}

// Whether memory is there for the new process: a 100,000-byte probe (its
// failure forgiven while the free memory still exceeds that), then one of the
// fiber's stack plus 10,000 bytes.
bool MemoryForProcess(SInt32 stack) {
  Handle probe = AllocHandleQuiet(kMemoryProbeBytes);
  if (!probe && FreeMem() <= kMemoryProbeBytes) return false;
  Handle stackProbe = AllocHandleQuiet(FiberStackBytes(stack) + kStackProbeExtra);
  const OSErr err = LastFileError();
  if (probe) DisposeHandle(probe);
  if (stackProbe) DisposeHandle(stackProbe);
  LastFileError() = err;
  return stackProbe != nullptr;
}

// A context renewed for its fiber's next client (RenewRunningProcessContext)
// has a serial of its own; the fiber knows the serial of its first context.
// Each entry ties a renewed context (slot and serial) to that first serial;
// a slot has one at most (its next renewal replaces it), and one whose
// context is gone ties nothing, since the serial is never seen again.
struct RenewedContext {
  SInt16 slot;
  UInt32 serial;
  UInt32 fiberSerial;
};
std::vector<RenewedContext> gRenewed;

// The serial the fiber running `ctx` started with.
UInt32 FiberSerialOf(const taskuser& ctx) {
  for (const RenewedContext& r : gRenewed)
    if (r.slot == ctx.slot && r.serial == ctx.creationSerial) return r.fiberSerial;
  return ctx.creationSerial;
}

// A process whose entry returned (or let an exception out) ends its context
// from inside, as a process ending itself does: the end's steps run as that
// process while its fiber still exists, and nothing the scheduler saves at
// the end of the slice points into the context that goes. A context already
// ended, or a slot taken since by another process, is left alone.
void EndReturnedProcess(SInt16 slot, UInt32 serial) {
  if (const taskuser* ctx = GetContextAt(slot); ctx && FiberSerialOf(*ctx) == serial)
    EndProcess(slot);
  std::erase_if(gRenewed, [serial](const RenewedContext& r) { return r.fiberSerial == serial; });
  platform::gProcessGlobals.processContext = nullptr;
  platform::gProcessGlobals.tableContexts = nullptr;
}

// What the new process's fiber runs: the entry, then the end of its context.
// An escaping exception still ends the context, then goes on to the process
// table's handler; the forced unwind of a destroyed fiber does neither (the
// one who destroys it ends the context).
// A stack that overflows drops these frames unrun: the context is ended by
// the step they leave for that.
ProcessEntryProc EndingWithItsContext(ProcessEntryProc entry, SInt16 slot, UInt32 serial) {
  return [entry = std::move(entry), slot, serial] {
    PushStackOverflowStep([slot, serial] { EndReturnedProcess(slot, serial); });
    std::exception_ptr escaped;
    try {
      entry();
    } catch (const platform::ForcedUnwind&) {
      throw;
    } catch (...) {
      escaped = std::current_exception();
    }
    PopStackOverflowStep();
    EndReturnedProcess(slot, serial);
    if (escaped) std::rethrow_exception(escaped);
  };
}

// What every new context starts with, made current (with its table
// contexts and root method frame) for the running fiber: the client and web
// start values, a new creation serial, the process's table contexts,
// handles, variable table, the token of `tokenFrom` (a reference of its own),
// character maps, print margins and XML state, then the debugger's start and
// the plug-ins' new-process message. `beforeFrame` runs just before the root
// frame becomes current (StartProcess saves the creator's interpreter there).
// `traceFrom`'s pending step into a new process is taken (null: none).
template <typename BeforeFrame>
void SetUpContext(taskuser* ctx, SInt16 slot, ConstStr255Param name, SInt32 kind,
                  taskuser* tokenFrom, taskuser* traceFrom, BeforeFrame beforeFrame) {
  const ShellServices& s = CurrentShellServices();
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  g.processContext = ctx;
  AdjustLiveContextCount(1);
  if (s.copyClientValues) s.copyClientValues(ctx);
  if (s.copyWebSettings) s.copyWebSettings(ctx);
  CopyPString(name, ctx->name, sizeof ctx->name);
  TruncatePString(ctx->name, kMaxProcessNameLength);
  ctx->creationSerial = NextCreationSerial();
  ctx->kind = kind;
  ctx->ended = 0;
  ctx->held = 1;
  ctx->decimalSeparator = gCreation.currentDecimalSeparator;
  ctx->thousandsSeparator = gCreation.currentThousandsSeparator;

  const bool databaseOpen = s.isDatabaseOpen && s.isDatabaseOpen();
  if (databaseOpen && s.makeTableContexts) ctx->tableContexts = s.makeTableContexts(ctx, 0);
  g.tableContexts = ctx->tableContexts;

  ctx->documentHandle = AllocHandleQuiet(0);
  ctx->spareHandle = AllocHandleQuiet(0);
  for (Handle& h : ctx->levelHandles) h = AllocHandleQuiet(0);
  if (s.newVariableTable) ctx->variables = s.newVariableTable();
  if (tokenFrom && tokenFrom->securityToken) {
    tokenFrom->securityToken->Retain();
    ctx->securityToken = tokenFrom->securityToken;
  }
  for (SInt16& margin : ctx->printMargins) margin = -1;
  for (int i = 0; i < 256; ++i) ctx->inputMap[i] = ctx->outputMap[i] = UInt8(i);
  if (s.newProcessXMLState) s.newProcessXMLState(ctx);

  g.lastFileError = 0;
  g.languageError = 0;
  platform::ClearProcessBlockErrors(&g);

  beforeFrame();
  ctx->rootMethodFrame = AllocHandleQuiet(0);
  if (ctx->rootMethodFrame) HLockHi(ctx->rootMethodFrame);
  if (s.setCurrentMethodFrame) s.setCurrentMethodFrame(ctx->rootMethodFrame);
  ctx->slot = slot;
  // A step into a new process asked for in the creator's debugger window.
  ctx->startsInTrace = 0;
  if (traceFrom && traceFrom->traceNewProcess) {
    traceFrom->traceNewProcess = 0;
    ctx->startsInTrace = 1;
  }
  if (s.startProcessDebugger) s.startProcessDebugger(ctx);
  gCreation.currentContextSlot = slot;
  if (s.sendPluginMessage) s.sendPluginMessage(kNewProcessPluginMessage);
  ctx->startFlag = 0;
}

SInt16 CompareNames(ConstStr255Param a, ConstStr255Param b) {
  if (auto& compare = CurrentShellServices().compareNames) return compare(a, b);
  if (a[0] != b[0]) return 1;
  for (int i = 1; i <= a[0]; ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return 1;
  return 0;
}

}  // namespace

ProcessCreationState& Creation() { return gCreation; }

SInt16 StartProcess(ProcessEntryProc entry, SInt32 slice, SInt32 stack, ConstStr255Param name,
                    UInt8 keepResFile, SInt32 kind, bool noFiber) {
  const ShellServices& s = CurrentShellServices();
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  taskuser* const creator = GetCurrentProcessNumber() != 0 ? CurrentProcessRecord() : nullptr;
  if (creator) creator->creating = 1;
  ++gCreation.creationNesting;
  const bool noWait = slice < 0;
  if (slice < 0) slice = -slice;
  if (stack < 0) stack = -stack;

  auto finish = [&](SInt16 result) {
    --gCreation.creationNesting;
    if (creator) creator->creating = 0;
    return result;
  };

  // A web process without a connection of its own hands its request over.
  bool setWebChild = false;
  if (GetContextCount() > 2 && creator && creator->webProcess && creator->webConnection == 0) {
    creator->startedChild = 1;
    setWebChild = true;
  }

  unsigned char localName[32];
  CopyPString(name, localName, sizeof localName);
  void* const creatorContext = g.processContext;
  void* const creatorTables = g.tableContexts;

  NoteProcessShortage("");
  const SInt16 slot = TakeContextSlot();
  if (slot == 0) {
    NoteProcessShortage(GetContextCount() == 0x7FFF
                            ? "the process context table is full (32767 contexts)"
                            : "no memory for a process context");
    return finish(0);
  }
  taskuser* ctx = GetContextAt(slot);
  if (!MemoryForProcess(stack)) {
    NoteProcessShortage("no memory for a stack of " + std::to_string(FiberStackBytes(stack)) +
                        " bytes");
    const OSErr err = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
    AbandonContextSlot(slot);
    LastFileError() = err;
    return finish(0);
  }

  void* savedInterpreter = nullptr;
  SetUpContext(ctx, slot, localName, kind, creator, creator, [&] {
    if (!noFiber && s.saveInterpreterState) savedInterpreter = s.saveInterpreterState();
  });
  ctx->waitForStart = noWait ? 0 : 1;

  SInt16 result = slot;
  if (noFiber) {
    ctx->processNumber = GetCurrentProcessNumber();
  } else {
    if (setWebChild) gCreation.webChildByte = 1;
    const UInt32 serial = ctx->creationSerial;
    const SInt16 n = NewProcessEntry(EndingWithItsContext(std::move(entry), slot, serial), slice,
                                     FiberStackBytes(stack), keepResFile);
    ctx = GetContextAt(slot);
    const bool same = ctx && ctx->held && ctx->creationSerial == serial;
    if (n < 1) {
      if (same) {
        FreeProcessContextData(ctx);
        AdjustLiveContextCount(-1);
        AbandonContextSlot(slot);
      }
      result = 0;
    } else {
      g.tableContexts = creatorTables;
      if (same) {
        ctx->processNumber = n;
        if (!noWait) {
          // The new process may end (and its context go) while we wait.
          for (;;) {
            taskuser* c = GetContextAt(slot);
            if (!c || c != ctx || c->creationSerial != serial || !c->waitForStart) break;
            g.processContext = creatorContext;
            YieldProcess();
          }
        }
        taskuser* c = GetContextAt(slot);
        if (c && c->creationSerial == serial && GetContextCount() > 2 && creator)
          creator->webHandOver = c->webHandOver;
      }
    }
    if (s.restoreInterpreterState) s.restoreInterpreterState(savedInterpreter);
    g.processContext = creatorContext;
    g.tableContexts = creatorTables;
  }
  return finish(result);
}

taskuser* RenewRunningProcessContext(taskuser* tokenFrom) {
  platform::ProcessGlobals& g = platform::gProcessGlobals;
  taskuser* const old = CurrentProcessRecord();
  const SInt16 number = GetCurrentProcessNumber();
  // Only a process's own context, on its own fiber, and not while it
  // creates another or is being ended.
  if (old == nullptr || number == 0 || old->processNumber != number || old->held != 1 ||
      old->creating)
    return nullptr;
  const SInt16 slot = old->slot;
  const UInt32 fiberSerial = FiberSerialOf(*old);
  const SInt32 kind = old->kind;
  unsigned char name[32];
  CopyPString(old->name, name, sizeof name);
  EndProcess(slot);
  // The same slot again (the ended one is free now): the number methods and
  // clients see stays the process's, and the fiber's end finds its context.
  // One tie a slot: the slot's last renewal replaces it.
  std::erase_if(gRenewed, [slot](const RenewedContext& r) { return r.slot == slot; });
  const SInt16 taken = TakeContextSlot(slot);
  taskuser* const ctx = taken == slot ? GetContextAt(slot) : nullptr;
  if (ctx == nullptr) {
    if (taken != 0 && taken != slot) AbandonContextSlot(taken);
    g.processContext = nullptr;
    g.tableContexts = nullptr;
    return nullptr;
  }
  // A token held only by the context that ended goes with it; the creator's
  // lives on in `tokenFrom`.
  SetUpContext(ctx, slot, name, kind, tokenFrom, nullptr, [] {});
  gRenewed.push_back({slot, ctx->creationSerial, fiberSerial});
  ctx->processNumber = number;
  ctx->waitForStart = 0;
  return ctx;
}

void SetProcessKind(SInt16 slot, SInt32 kind) {
  if (taskuser* ctx = GetContextAt(slot)) ctx->kind = kind;
}

SInt16 FindProcessByName(ConstStr255Param name) {
  for (SInt16 slot = GetContextCount(); slot >= 1; --slot) {
    taskuser* ctx = GetContextAt(slot);
    if (ctx && CompareNames(ctx->name, name) == 0) return slot;
  }
  return 0;
}

SInt32 GetProcessStackSize(SInt16 kindId) {
  Handle h = GetResource(kProcessStackResType, kindId);
  if (!h || !*h || GetHandleSize(h) < 4) return kDefaultProcessStack;
  return SInt32(platform::ReadBE32(*h));
}

void* InitProcessTableContexts(SInt16* first) {
  taskuser* ctx = CurrentProcessRecord();
  const ShellServices& s = CurrentShellServices();
  if (!ctx) return nullptr;
  if (!ctx->tableContexts) *first = 0;
  if (s.makeTableContexts) ctx->tableContexts = s.makeTableContexts(ctx, *first);
  platform::gProcessGlobals.tableContexts = ctx->tableContexts;
  return ctx->tableContexts;
}

void ClearWaitForStart() {
  if (taskuser* ctx = CurrentProcessRecord()) ctx->waitForStart = 0;
}

}  // namespace shell
