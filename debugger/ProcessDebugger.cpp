/*
 * Gives each process context a call chain and keeps it in step with the code the process runs. The
 * push functions build a descriptor through PushOnRunningChain, and pop, attach and detach go to
 * the same chain through TrackingChain, which yields null while native code runs the methods. The
 * lookups and GetTopStamp read the running chain directly, so they still answer then.
 * InitProcessDebugger and ReleaseProcessDebugger bracket a chain's life and share the count of
 * live chains.
 */
#include "debugger/ProcessDebugger.h"

#include <memory>
#include <new>

#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "platform/Memory.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

DebuggerState gDebugger;

bool CodeRunnerInstalled() {
  auto installed = CurrentDebuggerHooks().codeRunnerInstalled;
  return installed && installed();
}

void* CurrentLocals() {
  auto locals = CurrentDebuggerHooks().currentLocalTable;
  return locals ? locals() : nullptr;
}

void* CurrentSelf() {
  auto self = CurrentDebuggerHooks().currentSelfRecord;
  return self ? self() : nullptr;
}

// Inside an application dialog form, methods and forms are pushed without
// their identity, so the debugger never names the program's own code.
bool InsideApplicationDialog() {
  // There may be no current process, which counts as not being inside a dialog.
  const shell::taskuser* ctx = shell::CurrentProcessRecord();
  return ctx && ctx->inFormDialog;
}

// The running chain when code may be tracked on it; null otherwise.
AStack* TrackingChain() { return CodeRunnerInstalled() ? nullptr : RunningCallChain(); }

// Takes a callable rather than a finished descriptor, so that nothing is allocated when there is
// no chain to push on.
template <typename MakeDescriptor>
void PushOnRunningChain(MakeDescriptor make) {
  AStack* chain = TrackingChain();
  if (!chain) return;
  // A descriptor that cannot be made leaves the level without one: the
  // caller's pop must still find its own level.
  std::unique_ptr<ACodeDesc> descriptor;
  // Only running out of memory is absorbed here; the push below still happens, with a null
  // descriptor, so readers of the chain must expect one.
  try {
    descriptor = make();
  } catch (const std::bad_alloc&) {
  }
  // The locals are those current before the new code starts, so they belong to the level being
  // left, whose table can be found again through the chain while the new level is on top.
  chain->Push(std::move(descriptor), CurrentLocals());
}

}  // namespace

DebuggerState& Debugger() { return gDebugger; }

AStack* ProcessCallChain(const shell::taskuser* context) {
  return context ? static_cast<AStack*>(context->callChain) : nullptr;
}

AStack* RunningCallChain() { return ProcessCallChain(shell::CurrentProcessRecord()); }

void InitCallChainOwner() { gDebugger = DebuggerState{}; }

void InitProcessDebugger(shell::taskuser* context) {
  if (!context) return;
  // Counts contexts, not successful allocations: the chain below may be null when memory is short,
  // and the release lowers the count in either case, so the two stay balanced.
  ++gDebugger.liveCallChains;
  // A reused context may still hold a chain. The field must therefore be null or a chain from
  // here, never an uninitialised value.
  delete ProcessCallChain(context);
  context->callChain = new (std::nothrow) AStack(context);
  context->debugWindow = nullptr;
  context->keptDebugWindow = nullptr;
  context->debuggerPlacement = nullptr;
  context->debuggerWatchList = nullptr;
  // Started from a debugger window's step into a new process: its first
  // line stops.
  if (context->startsInTrace) {
    // Cleared as it is used, so that a later process in the same context does not stop on its
    // first line as well.
    context->startsInTrace = 0;
    if (AStack* chain = ProcessCallChain(context))
      chain->SetBreakRequest(kTraceNewProcess, nullptr);
  }
}

void ReleaseProcessDebugger(shell::taskuser* context) {
  if (!context) return;
  if (gDebugger.liveCallChains > 0) --gDebugger.liveCallChains;
  context->tracePending = 0;
  // Called while the chain and both handles still exist. The handles are disposed only afterwards,
  // so a placement the hook stores in the context is freed too.
  if (auto release = CurrentDebuggerHooks().releaseDebugWindow) release(context);
  for (Handle* kept : {&context->debuggerPlacement, &context->debuggerWatchList}) {
    if (*kept) DisposeHandle(*kept);
    *kept = nullptr;
  }
  delete ProcessCallChain(context);
  context->callChain = nullptr;
  // Slot 0 would name the running process, not this one.
  if (context->slot > 0) shell::SetProcessInDebugger(context->slot, false);
}

void NoteProcessStackSpace(SInt32 bytes) {
  // Skips the lookup of the running process when no chain is live.
  if (gDebugger.liveCallChains <= 0) return;
  if (AStack* chain = RunningCallChain()) chain->NoteStackSpace(bytes);
}

void RequestTrace(SInt16 reason, SInt16 processNumber) {
  if (CodeRunnerInstalled()) return;
  // A number other than 0 is used directly as the index of the context.
  shell::taskuser* ctx =
      processNumber == 0 ? shell::CurrentProcessRecord() : shell::GetContextAt(processNumber);
  // An ended process can still have its context, and a request left there would have no line to
  // stop at.
  if (!ctx || ctx->ended) return;
  if (AStack* chain = ProcessCallChain(ctx)) chain->SetBreakRequest(reason, nullptr);
}

void PushProcDesc(SInt16 index, bool byId) {
  AStack* chain = TrackingChain();
  // Only the outermost method, pushed on an empty chain, lifts the ignore-trace setting; nested
  // calls leave it as they find it.
  if (chain && chain->Count() == 0) chain->SetIgnoreTrace(false);
  // Inside an application dialog the method is pushed as index 0, not by id, whatever the caller
  // passed. The level itself is still pushed, so the caller's pop stays matched.
  const bool anonymous = InsideApplicationDialog();
  PushOnRunningChain([&] {
    return anonymous ? std::make_unique<AProcDesc>(0, false)
                     : std::make_unique<AProcDesc>(index, byId);
  });
}

void PushProcDescByName(ConstStr255Param name) {
  // Unlike the push by index, this one keeps the name inside an application dialog too.
  AStack* chain = TrackingChain();
  if (chain && chain->Count() == 0) chain->SetIgnoreTrace(false);
  PushOnRunningChain([&] { return std::make_unique<AProcDesc>(name); });
}

void PushLayoutDesc(const void* tableRef, Handle form) {
  // Only the form is made anonymous, by id 0; the table reference is passed on as it is.
  const bool anonymous = InsideApplicationDialog();
  PushOnRunningChain([&] {
    return anonymous ? std::make_unique<ALayoutDesc>(tableRef, SInt16(0))
                     : std::make_unique<ALayoutDesc>(tableRef, form);
  });
}

void PushScriptDynaDesc(const void* tableRef, Handle form, const void* object) {
  // As for a form, the form's id becomes 0, while the table reference and the object are kept.
  const bool anonymous = InsideApplicationDialog();
  PushOnRunningChain([&] {
    return anonymous ? std::make_unique<AScriptDynaDesc>(tableRef, SInt16(0), object)
                     : std::make_unique<AScriptDynaDesc>(tableRef, form, object);
  });
}

void PushFileFormulaDesc(const void* tableRef) {
  PushOnRunningChain([&] { return std::make_unique<AFileFormulaDesc>(tableRef); });
}

void PushDBProcDesc(SInt16 index) {
  PushOnRunningChain([&] { return std::make_unique<ADBProcDesc>(index); });
}

void PushTriggerDesc(const void* tableRef) {
  PushOnRunningChain([&] { return std::make_unique<ATriggerDesc>(tableRef); });
}

void PushExternalCallBackDesc(SInt32 value) {
  PushOnRunningChain([&] { return std::make_unique<AExternalCallBackDesc>(value); });
}

void PushExpressionDesc(SInt32 value) {
  PushOnRunningChain([&] { return std::make_unique<AExpressionDesc>(value); });
}

void PopCodeDesc() {
  // The code-runner answer must be the same here as at the matching push. If it changed in
  // between, a level would stay behind or a level of another caller would be removed.
  if (AStack* chain = TrackingChain()) chain->Pop();
}

void AttachInterpreterFrame(language::MethodFrame* frame, SInt16 codeId,
                            language::MethodRunState* run) {
  if (AStack* chain = TrackingChain())
    chain->AttachFrame(frame, codeId, CurrentLocals(), CurrentSelf(), run);
}

void DetachInterpreterFrame(language::MethodFrame* frame) {
  if (AStack* chain = TrackingChain()) chain->DetachFrame(frame);
}

void* FindLocalsByStamp(UInt32 stamp) {
  // The current locals go along because the top level's table is the live one and is not yet
  // recorded in the chain.
  AStack* chain = RunningCallChain();
  return chain ? chain->FindLocalsByStamp(stamp, CurrentLocals()) : nullptr;
}

void* FindLocalsForFrame(const language::MethodFrame* frame) {
  AStack* chain = RunningCallChain();
  return chain ? chain->FindLocalsForFrame(frame, CurrentLocals()) : nullptr;
}

UInt32 GetTopStamp() {
  AStack* chain = RunningCallChain();
  return chain ? chain->GetTopStamp() : 0;
}

void ResetForTests() {
  // Only the count is reset here; chains are owned by their contexts, so processes have to be
  // released before this call.
  gDebugger = DebuggerState{};
  CurrentDebuggerHooks() = DebuggerHooks{};
  CurrentLineBreakHooks() = LineBreakHooks{};
}

}  // namespace debugger
