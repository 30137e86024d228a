#include "engine/data/base/EngineErrors.h"

#include "platform/ProcessGlobals.h"

void ClearEngineError() {
  platform::gProcessGlobals.engineFlagA = 0;
  platform::gProcessGlobals.engineResult = 0;
}

OSErr RaiseEngineError(OSErr err) {
  platform::gProcessGlobals.engineFlagA = 1;
  platform::gProcessGlobals.engineResult = err;
  return err;
}

bool EngineErrorFlag() { return platform::gProcessGlobals.engineFlagA != 0; }
OSErr EngineErrorCode() { return platform::gProcessGlobals.engineResult; }
