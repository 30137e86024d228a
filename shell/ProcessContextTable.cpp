#include "shell/ProcessContextTable.h"

#include <memory>
#include <new>
#include <vector>

#include "framework/core/IRefCountable.h"
#include "framework/system/HandleUtilities.h"
#include "platform/ProcessGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"

namespace shell {
namespace {

ProcessContextState gContexts;

}  // namespace

ProcessContextState& Contexts() { return gContexts; }

SInt16 GetContextCount() { return SInt16(gContexts.slots.size()); }
SInt16 GetLiveContextCount() { return gContexts.liveCount; }

SInt16 GetClientProcessCount() {
  SInt16 count = 0;
  for (SInt16 slot = 1; slot <= GetContextCount(); ++slot)
    if (const taskuser* context = GetContextAt(slot); context && context->countedClientProcess)
      ++count;
  return count;
}

TaskUserBasic* GetContextSlot(SInt16 slot) {
  if (slot < 1 || slot > GetContextCount()) return nullptr;
  return gContexts.slots[size_t(slot - 1)].get();
}

taskuser* GetContextAt(SInt16 slot) {
  TaskUserBasic* basic = GetContextSlot(slot);
  if (!basic || basic->ended) return nullptr;
  // A slot not ended holds a full context: TakeContextSlot puts one there,
  // and the basic copies left by AbandonContextSlot and ReleaseProcessContext
  // are ended. (The end of every process walks the slots through here.)
  return static_cast<taskuser*>(basic);
}

taskuser* CurrentProcessRecord() {
  return static_cast<taskuser*>(platform::gProcessGlobals.processContext);
}

bool ProcessUsesApplicationForms() {
  const taskuser* process = CurrentProcessRecord();
  return process != nullptr && process->useApplicationForms != 0;
}

bool ProcessKeepsUnresolvedReferences() {
  const taskuser* process = CurrentProcessRecord();
  return process != nullptr && process->keepUnresolvedReferences != 0;
}

bool ProcessNumbersPictures() {
  const taskuser* process = CurrentProcessRecord();
  return process != nullptr && process->numberPictures != 0;
}

bool ProcessFormCompatibility() {
  const taskuser* process = CurrentProcessRecord();
  return process != nullptr && process->formCompatibility != 0;
}

SInt16 TakeContextSlot(SInt16 preferred) {
  SInt16 slot = 0;
  if (const TaskUserBasic* c = GetContextSlot(preferred); c && c->ended && !c->held)
    slot = preferred;
  for (SInt16 i = 1; slot == 0 && i <= GetContextCount(); ++i) {
    const TaskUserBasic* c = gContexts.slots[size_t(i - 1)].get();
    if (!c || (c->ended && !c->held)) {
      slot = i;
      break;
    }
  }
  std::unique_ptr<taskuser> fresh(new (std::nothrow) taskuser);
  if (!fresh) {
    LastFileError() = memFullErr;
    return 0;
  }
  if (slot == 0) {
    if (GetContextCount() == 0x7FFF) {
      LastFileError() = memFullErr;
      return 0;
    }
    try {
      gContexts.slots.emplace_back();
    } catch (const std::bad_alloc&) {
      LastFileError() = memFullErr;
      return 0;
    }
    slot = GetContextCount();
  }
  fresh->slot = slot;
  fresh->held = 1;
  gContexts.slots[size_t(slot - 1)] = std::move(fresh);  // deletes the old context there
  return slot;
}

void AbandonContextSlot(SInt16 slot) {
  TaskUserBasic* c = GetContextSlot(slot);
  if (!c) return;
  if (slot == GetContextCount()) {
    gContexts.slots.pop_back();
    return;
  }
  auto basic = std::make_unique<TaskUserBasic>(static_cast<const TaskUserBasic&>(*c));
  basic->ended = 1;
  basic->held = 0;
  gContexts.slots[size_t(slot - 1)] = std::move(basic);
}

void FreeProcessContextData(taskuser* ctx) {
  const ShellServices& s = CurrentShellServices();
  if (s.releaseProcessDebugger) s.releaseProcessDebugger(ctx);
  FreeHandleVar(&ctx->rootMethodFrame);
  FreeHandleVar(&ctx->documentHandle);
  FreeHandleVar(&ctx->spareHandle);
  for (Handle& h : ctx->levelHandles) FreeHandleVar(&h);
  if (ctx->variables && s.releaseVariableTable) s.releaseVariableTable(ctx->variables);
  ctx->variables = nullptr;
  if (ctx->securityToken) ctx->securityToken->Release();
  ctx->securityToken = nullptr;
  if (ctx->tableContexts && s.freeTableContexts) s.freeTableContexts(ctx->tableContexts);
  ctx->tableContexts = nullptr;
  if (ctx->xmlState && s.disposeProcessXMLState) s.disposeProcessXMLState(ctx);
  ctx->xmlState = nullptr;
}

void ReleaseProcessContext(SInt16 slot) {
  TaskUserBasic* c = GetContextSlot(slot);
  auto* full = dynamic_cast<taskuser*>(c);
  if (!full) return;
  // The root frame is the current frame of the process that runs in this
  // context (a context made without a fiber belongs to its creator): no
  // process may keep it as current once the handle is freed below.
  void* const rootFrame = full->rootMethodFrame ? *full->rootMethodFrame : nullptr;
  FreeProcessContextData(full);
  if (!c->ended) --gContexts.liveCount;
  auto basic = std::make_unique<TaskUserBasic>(static_cast<const TaskUserBasic&>(*c));
  basic->ended = 1;
  basic->held = 0;
  if (platform::gProcessGlobals.processContext == c)
    platform::gProcessGlobals.processContext = nullptr;
  if (rootFrame && platform::gProcessGlobals.currentMethodFrame == rootFrame)
    platform::gProcessGlobals.currentMethodFrame = nullptr;
  // A process may have been switched out while the context was current (a
  // process started from another runs its first slice inside the starter's):
  // no saved state may keep pointing at the context that goes.
  for (SInt16 i = 1; i <= GetProcessCount(); ++i) {
    ProcessEntry* e = GetProcessEntry(i);
    if (e && e->savedGlobals.processContext == c) {
      e->savedGlobals.processContext = nullptr;
      e->savedGlobals.tableContexts = nullptr;
    }
    if (e && rootFrame && e->savedGlobals.currentMethodFrame == rootFrame)
      e->savedGlobals.currentMethodFrame = nullptr;
  }
  gContexts.slots[size_t(slot - 1)] = std::move(basic);
}

UInt32 NextCreationSerial() { return ++gContexts.creationSerial; }

void ResetProcessContextTable() {
  for (auto& slot : gContexts.slots)
    if (auto* full = dynamic_cast<taskuser*>(slot.get())) FreeProcessContextData(full);
  gContexts.slots.clear();
  gContexts.liveCount = 0;
}

void DisposeProcessXmlStates() {
  const ShellServices& s = CurrentShellServices();
  for (auto& slot : gContexts.slots) {
    auto* full = dynamic_cast<taskuser*>(slot.get());
    if (full == nullptr || full->xmlState == nullptr) continue;
    if (s.disposeProcessXMLState) s.disposeProcessXMLState(full);
    full->xmlState = nullptr;
  }
}

void AdjustLiveContextCount(SInt16 delta) {
  gContexts.liveCount = SInt16(gContexts.liveCount + delta);
}

}  // namespace shell
