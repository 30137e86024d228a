// Start and end of the international layer. Until the international manager
// is built this only keeps FrameworkIntlMgr null, which the string code
// treats as dialect 1033.
#include "framework/system/FrameworkGlobals.h"

VIntlMgr* FrameworkIntlMgr = nullptr;

OSErr InitIntlManager(SInt16) { return noErr; }

void TermIntlManager() { FrameworkIntlMgr = nullptr; }
