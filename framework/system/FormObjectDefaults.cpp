/*
 * Supplies fixed values without keeping state: two functions fill the caller's two-element array,
 * the third answers failure.
 */
#include "framework/system/FormObjectDefaults.h"

void SetDefaultObjectColors(SInt32 out[2], const void*, bool flag) {
  out[0] = flag ? 9961968 : 9961978;
  out[1] = 0;
}

void SetDefaultFrameValues(SInt32 out[2]) {
  out[0] = 0x1ebd27ff;
  out[1] = -1600;
}

SInt32 AddPictureToLibraryStub(Handle, SInt16, ConstStr255Param) { return -1; }
