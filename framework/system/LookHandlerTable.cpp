/*
 * Registers look handlers in the framework's shared table and asks the host which look is the
 * default.
 */
#include "framework/system/LookHandlerTable.h"

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HostCallback.h"

void InitLookHandlerTable() {
  if (HostHooks().makeLookHandlers) HostHooks().makeLookHandlers();
  FrameworkQDProcs() = CQDProcs{};
}

void ReleaseLookHandlerTable() { TermLookHandlerTable(); }

void SetLookHandler(int look, VLookHandler* handler) {
  // The caller has already handed over ownership, so a rejected handler is deleted here.
  if (look < 0 || look >= kLookHandlerCount) {
    delete handler;
    return;
  }
  delete Framework().lookHandlers[look];
  Framework().lookHandlers[look] = handler;
}

VLookHandler* GetCurrentLookHandler() { return GetDefaultLookHandler(); }

VLookHandler* GetDefaultLookHandler() {
  HostParamBlock block;
  CallHost(kHostSelDefaultLook, &block);
  // A host error becomes -1, so an unanswered block is not read.
  return GetLookHandler(block.error == 0 ? block.longs[0] : -1);
}
