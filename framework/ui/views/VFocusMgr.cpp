#include "framework/ui/views/VFocusMgr.h"

bool VFocusMgr::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  (void)sender;
  switch (message) {
    case -2000: *reinterpret_cast<intptr_t*>(param) = reinterpret_cast<intptr_t>(this); return true;
    case -1998: fRefCount += param ? 1 : -1; return true;
    case -1997: *reinterpret_cast<intptr_t*>(param) = fRefCount; return true;
    default: return false;
  }
}
