#include "framework/core/PictureCache.h"

#include "framework/system/HandleUtilities.h"
#include "framework/system/PictureResources.h"

namespace {
// What ReleaseResource answers: the cache holds a reference, not the bytes.
constexpr SInt32 kPictureReferenceBytes = 4;

APictArray* gPictureCache = nullptr;
}  // namespace

APictArray::~APictArray() { RemoveAll(); }

Handle APictArray::LoadResource(SInt16 id, const void* context) {
  Handle h = GetPictureResource(id, static_cast<ConstStr255Param>(context));
  if (h) NoPurgeHandleStub(h);
  return h;
}

SInt32 APictArray::ReleaseResource(Handle handle, SInt16) {
  PurgeHandleStub(handle);
  return kPictureReferenceBytes;
}

APictArray* ExistingPictureCache() { return gPictureCache; }

Handle GetCachedPicture(SInt16 id, ConstStr255Param name) {
  if (!gPictureCache) gPictureCache = new APictArray;
  return gPictureCache->GetCachedHandle(id, name);
}

void ReleaseCachedPicture(SInt16 id, Handle picture) {
  if (gPictureCache) gPictureCache->Release(id, picture);
}

SInt32 PurgePictureCache(SInt32 bytes) { return gPictureCache ? gPictureCache->Purge(bytes) : 0; }

SInt32 PurgeCachedPictures(SInt32 bytes) { return PurgePictureCache(bytes); }

void DisposePictureCache() {
  delete gPictureCache;
  gPictureCache = nullptr;
}
