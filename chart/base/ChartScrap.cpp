/*
 * Puts a handle's bytes on the current scrap under one flavor, and reads a flavor back into a new
 * handle that passes to the caller.
 */
#include "chart/base/ChartScrap.h"

#include "chart/base/ChartHandles.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

OSStatus ChartPutScrap(OSType flavor, Handle data) {
  if (!data) return noErr;
  ScrapRef scrap = nullptr;
  OSStatus status = GetCurrentScrap(&scrap);
  if (status != noErr) return status;
  const Size size = GetHandleSize(data);
  status = PutScrapFlavor(scrap, flavor, kScrapFlavorMaskNone, size, *data);
  return status < 0 ? status : noErr;
}

OSStatus ChartGetScrap(OSType flavor, Handle* out) {
  *out = nullptr;
  const OSStatus loaded = LoadScrap();
  ScrapRef scrap = nullptr;
  OSStatus status = GetCurrentScrap(&scrap);
  if (status != noErr) return status;
  Size size = 0;
  status = GetScrapFlavorSize(scrap, flavor, &size);
  if (status != noErr) return status;
  // An empty flavor leaves *out null even when the answer is noErr, so callers must test the
  // handle too. Only here is LoadScrap's result reported.
  if (size <= 0) return loaded;
  Handle h = ChartNewLockedHandle(size);
  if (!h) return MemError() != noErr ? OSStatus(MemError()) : OSStatus(memFullErr);
  status = GetScrapFlavorData(scrap, flavor, &size, *h);
  if (status != noErr) {
    ChartDisposeHandle(&h);
    return status;
  }
  *out = h;
  return noErr;
}
