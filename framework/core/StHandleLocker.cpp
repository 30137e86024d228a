/*
 * Reads a handle's state before HLock changes it, restores it on destruction, and skips null.
 */
#include "framework/core/StHandleLocker.h"

#include "platform/Memory.h"

StHandleLocker::StHandleLocker(Handle block) : fHandle(block), fSavedState(0) {
  if (fHandle) {
    fSavedState = HGetState(fHandle);
    HLock(fHandle);
  }
}

StHandleLocker::~StHandleLocker() {
  if (fHandle) HSetState(fHandle, fSavedState);
}
