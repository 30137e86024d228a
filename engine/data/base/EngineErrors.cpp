/*
 * Keeps the error flag and code in the running process's block, so a failure in one process leaves
 * another's values alone.
 */
#include "engine/data/base/EngineErrors.h"

#include "engine/data/base/EngineProcessState.h"

void ClearEngineError() {
  EngineProcess().errorFlag = 0;
  EngineProcess().errorCode = 0;
}

OSErr RaiseEngineError(OSErr err) {
  EngineProcess().errorFlag = 1;
  EngineProcess().errorCode = err;
  return err;
}

bool EngineErrorFlag() { return EngineProcess().errorFlag != 0; }
OSErr EngineErrorCode() { return EngineProcess().errorCode; }
