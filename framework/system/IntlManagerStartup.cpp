// Start and end of the international layer: the default manager
// (FrameworkIntlMgr) of the forced dialect, or of dialect 1033 when none is
// forced or the forced one has no tables.
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlMgr.h"

VIntlMgr* FrameworkIntlMgr = nullptr;

OSErr InitIntlManager(SInt16 forcedDialect) {
  if (FrameworkIntlMgr) return noErr;
  VIntlMgr* mgr = nullptr;
  if (forcedDialect > 0) {
    mgr = new VIntlMgr(forcedDialect);
    if (mgr->Load() != noErr) {
      mgr->Release();
      mgr = nullptr;
    }
  }
  if (!mgr) {
    mgr = new VIntlMgr(kDefaultDialect);
    mgr->Load();
  }
  FrameworkIntlMgr = mgr;
  return noErr;
}

void TermIntlManager() {
  if (FrameworkIntlMgr) FrameworkIntlMgr->Release();
  FrameworkIntlMgr = nullptr;
}
