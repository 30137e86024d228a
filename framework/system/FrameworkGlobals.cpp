#include "framework/system/FrameworkGlobals.h"

#include <new>
#include <string>

#include "framework/core/SmallBlockPool.h"
#include "framework/core/VLookHandler.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/LookHandlerTable.h"
#include "framework/system/VEngine.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VMacResFile.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTip.h"
#include "platform/Resources.h"

SmallBlockPool* FrameworkPool = nullptr;
VMemoryMgr* FrameworkMemoryMgr = nullptr;
HostCallbackProc FrameworkHostCallback = nullptr;
VIntlMgr* FrameworkIntlMgr = nullptr;
VSystem* FrameworkSystem = nullptr;
VEngine* FrameworkEngine = nullptr;
VResourceFile* FrameworkOwnResFile = nullptr;

namespace {

std::string gFrameworkResourcePath;
SInt16 gFrameworkResRef = 0;

// Opens the framework's own resource file read-only (several servers share
// it) without changing the current resource file: the application's file
// stays current, so searches along the chain never reach the framework's
// ids. A missing file leaves FrameworkOwnResFile null.
void OpenFrameworkResFile() {
  if (gFrameworkResourcePath.empty()) return;
  const SInt16 saved = CurResFile();
  const SInt16 ref = platform::OpenResFileAtPath(gFrameworkResourcePath, fsRdPerm);
  UseResFile(saved);
  if (ref <= 0) return;
  gFrameworkResRef = ref;
  FrameworkOwnResFile = new VMacResFile(ref);
}

void CloseFrameworkResFile() {
  delete FrameworkOwnResFile;
  FrameworkOwnResFile = nullptr;
  if (gFrameworkResRef > 0) CloseResFile(gFrameworkResRef);
  gFrameworkResRef = 0;
}

}  // namespace

void SetFrameworkResourceFilePath(const std::string& posixPath) {
  gFrameworkResourcePath = posixPath;
}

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
    OpenFrameworkResFile();
    FrameworkSystem = new VSystem;
    // The keyboards read their settings through the host, so they start
    // once the engine is bound.
    IntlManagerRoot->StartKeyboards();
    FrameworkTip = new VTip;
  } catch (const std::bad_alloc&) {
    TermFramework();
    return memFullErr;
  }
  FrameworkSystem->BuildFontLists();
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
  CloseFrameworkResFile();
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
