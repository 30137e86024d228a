/*
 * Holds the program's one picture cache behind free functions and ties form objects to it. A
 * lookup makes the cache when needed and goes on to GetCachedHandle; releases and purges do
 * nothing until a cache exists. The object functions reach a record solely through the installed
 * hooks: they find its picture field, ask for its id and name, then take or give back one use.
 */
#include "framework/core/PictureCache.h"

#include "framework/system/HandleUtilities.h"
#include "framework/system/PictureResources.h"

namespace {
// What ReleaseResource answers: the cache holds a reference, not the bytes.
constexpr SInt32 kPictureReferenceBytes = 4;

APictArray* gPictureCache = nullptr;
FormObjectPictureAccess gFormObjectPictures;

// The picture field of a picture object, or null for any other record.
Handle* PictureFieldOf(Handle object) {
  const FormObjectPictureAccess& access = gFormObjectPictures;
  // The null test comes first so that the kind hook is not called with an empty object. With
  // either hook unset, no record counts as a picture object.
  if (!object || !access.kind || !access.pictureField || access.kind(object) != kPictureObjectKind)
    return nullptr;
  return access.pictureField(object);
}
}  // namespace

// Emptied here and not left to the base: once this destructor ends, a virtual call no longer
// reaches this class's ReleaseResource.
APictArray::~APictArray() { RemoveAll(); }

Handle APictArray::LoadResource(SInt16 id, const void* context) {
  // The cast is unchecked, so the context must be a Pascal string or null.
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

FormObjectPictureAccess& CurrentFormObjectPictureAccess() { return gFormObjectPictures; }

void AttachObjectPicture(Handle object) {
  Handle* field = PictureFieldOf(object);
  if (!field || !gFormObjectPictures.pictureReference) return;
  SInt16 id = 0;
  Str255 name = {0};
  gFormObjectPictures.pictureReference(object, &id, name);
  *field = GetCachedPicture(id, name);
}

void ReleaseObjectPicture(Handle object) {
  Handle* field = PictureFieldOf(object);
  if (!field || !*field || !gFormObjectPictures.pictureReference) return;
  SInt16 id = 0;
  Str255 name = {0};
  gFormObjectPictures.pictureReference(object, &id, name);
  ReleaseCachedPicture(id, *field);
}

void DisposePictureCache() {
  // Clearing the pointer lets a later GetCachedPicture start a new cache and turns late releases
  // into no-ops.
  delete gPictureCache;
  gPictureCache = nullptr;
}
