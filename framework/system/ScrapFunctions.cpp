/*
 * Reads, tests, clears and puts flavours on the current scrap, and keeps two program-wide values
 * beside it: the scrap reference last recorded and a private text handle. TECopyToScrap fills that
 * handle; TEScrapToSystem puts its text on the clipboard and empties it. The calls that read or
 * put fetch the current scrap anew, since a clear gives it a new reference.
 */
#include "framework/system/ScrapFunctions.h"

#include <algorithm>
#include <cstring>

#include "framework/system/PictComponentSizes.h"
#include "framework/system/VSystem.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

namespace {

constexpr SInt32 kClampingSystemVersion = 0x1030;

// The reference is only compared, never read through; privateText is owned here until
// DisposeScrapState.
struct ScrapState {
  ScrapRef reference = nullptr;
  Handle privateText = nullptr;
};
ScrapState gScrap;

}  // namespace

SInt32 GetScrapData(Handle h, OSType type) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  OSStatus err = GetCurrentScrap(&scrap);
  if (err == noErr) err = GetScrapFlavorSize(scrap, type, &size);
  if (err == noErr && h) {
    SetHandleSize(h, size);
    err = MemError();
    if (err == noErr) {
      HLock(h);
      err = GetScrapFlavorData(scrap, type, &size, *h);
      HUnlock(h);
    }
  }
  if (err != noErr) {
    if (h) SetHandleSize(h, 0);
    return SInt32(err);
  }
  return SInt32(size);
}

SInt32 GetScrapFlavorSizeOrError(OSType type) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  OSStatus err = GetCurrentScrap(&scrap);
  if (err == noErr) err = GetScrapFlavorSize(scrap, type, &size);
  return err != noErr ? SInt32(err) : SInt32(size);
}

bool ScrapHasFlavor(OSType type) {
  ScrapRef scrap = nullptr;
  ScrapFlavorFlags flags = 0;
  return GetCurrentScrap(&scrap) == noErr && GetScrapFlavorFlags(scrap, type, &flags) == noErr;
}

OSStatus ClearScrap() { return ClearCurrentScrap(); }

OSStatus PutScrapData(SInt32 size, OSType type, void* data) {
  // An empty put may come with null data, so a picture is touched only when there are bytes.
  if (size > 0 && type == 'PICT' && VSystem::GetSystemVersion() >= kClampingSystemVersion)
    (void)ClampPictComponentSizes(data, size);  // true only tells that it changed
  ScrapRef scrap = nullptr;
  OSStatus err = GetCurrentScrap(&scrap);
  if (err == noErr) err = PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, size, data);
  return err;
}

void GetCurrentScrapRef() {
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) == noErr) gScrap.reference = scrap;
}

bool ScrapChangedSinceRef() {
  ScrapRef scrap = nullptr;
  // Before the first GetCurrentScrapRef the reference is null, so a non-null scrap counts as
  // changed.
  return GetCurrentScrap(&scrap) == noErr && scrap != gScrap.reference;
}

void TECopyToScrap(TEHandle te, bool cut) {
  if (!te) return;
  const TERec& rec = **te;
  const SInt32 start = std::clamp<SInt32>(rec.selStart, 0, rec.teLength);
  const SInt32 end =
      rec.selEnd <= 0 ? rec.teLength : std::clamp<SInt32>(rec.selEnd, 0, rec.teLength);
  // Selection 8 to 0 in an 11-byte text gives start 8, end 11 and length 3; a start past the end
  // gives 0.
  const SInt32 length = std::max<SInt32>(end - start, 0);
  if (!gScrap.privateText) gScrap.privateText = NewHandle(0);
  if (gScrap.privateText) {
    SetHandleSize(gScrap.privateText, length);
    if (MemError() == noErr && length > 0)
      std::memcpy(*gScrap.privateText, *rec.hText + start, size_t(length));
  }
  // The private copy must be made by now, as TECut removes the selected text.
  if (cut)
    TECut(te);
  else
    TECopy(te);
}

OSErr TEScrapToSystem() {
  if (!gScrap.privateText) return TEToScrap();
  ScrapRef scrap = nullptr;
  OSStatus err = GetCurrentScrap(&scrap);
  if (err == noErr) {
    HLock(gScrap.privateText);
    err = PutScrapFlavor(scrap, 'TEXT', kScrapFlavorMaskNone, GetHandleSize(gScrap.privateText),
                         *gScrap.privateText);
    HUnlock(gScrap.privateText);
  }
  // Emptied even when the put failed; the handle stays, so the next call puts an empty text
  // instead of going to TEToScrap.
  SetHandleSize(gScrap.privateText, 0);
  return OSErr(err);
}

Handle PrivateTextScrap() { return gScrap.privateText; }

void DisposeScrapState() {
  if (gScrap.privateText) DisposeHandle(gScrap.privateText);
  // With the fields cleared, a second call disposes of nothing and a later copy makes a new
  // handle.
  gScrap = ScrapState{};
}
