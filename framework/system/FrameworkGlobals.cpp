#include "framework/system/FrameworkGlobals.h"

#include <new>

#include "framework/core/SmallBlockPool.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTip.h"

SmallBlockPool* FrameworkPool = nullptr;
VMemoryMgr* FrameworkMemoryMgr = nullptr;
HostCallbackProc FrameworkHostCallback = nullptr;
VIntlMgr* FrameworkIntlMgr = nullptr;
VSystem* FrameworkSystem = nullptr;
VEngine* FrameworkEngine = nullptr;

OSErr InitFramework(HostCallbackProc callback, SInt16 forcedDialect) {
  if (FrameworkPool) return noErr;
  try {
    FrameworkPool = new SmallBlockPool;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  // Every later operation of the pool assumes its first chunk exists.
  if (!FrameworkPool->HasChunks()) {
    delete FrameworkPool;
    FrameworkPool = nullptr;
    return memFullErr;
  }
  try {
    FrameworkMemoryMgr = new VMemoryMgr_Mac;
  } catch (const std::bad_alloc&) {
    TermFramework();
    return memFullErr;
  }
  FrameworkHostCallback = callback;
  const OSErr err = InitIntlManager(forcedDialect);
  if (err != noErr) {
    TermFramework();
    return err;
  }
  try {
    // The engine binds to the host at once (its environment, selector 56).
    FrameworkEngine = new VEngine;
    FrameworkSystem = new VSystem;
    // The keyboards read their settings through the host, so they start
    // once the engine is bound.
    IntlManagerRoot->StartKeyboards();
    FrameworkTip = new VTip;
  } catch (const std::bad_alloc&) {
    TermFramework();
    return memFullErr;
  }
  FrameworkSystem->LoadFileTypeMap();
  InitLookHandlerTable();
  return noErr;
}

void TermFramework() {
  if (!FrameworkPool) return;
  ReleaseLookHandlerTable();
  delete FrameworkTip;
  FrameworkTip = nullptr;
  delete FrameworkSystem;
  FrameworkSystem = nullptr;
  delete FrameworkEngine;
  FrameworkEngine = nullptr;
  TermIntlManager();
  FrameworkHostCallback = nullptr;
  delete FrameworkMemoryMgr;
  FrameworkMemoryMgr = nullptr;
  FrameworkPool->DisposeChunks();
  delete FrameworkPool;
  FrameworkPool = nullptr;
}

void CallHostExternal(SInt32 selector, HostParamBlock* block) {
  if (!FrameworkHostCallback) {
    block->error = -1;
    return;
  }
  FrameworkHostCallback(selector, block);
}

void CallHost(SInt32 selector, HostParamBlock* block) {
  if (!FrameworkHostCallback) {
    block->error = -1;
    return;
  }
  FrameworkHostCallback(-selector, block);
}
