// The picture cache: pictures that forms and web pages refer to by id and
// name, loaded once through GetPictureResource and shared by reference
// count. A picture is released as soon as its last user lets it go; the
// low-memory handler purges what is idle.
#pragma once

#include "framework/core/ACachedResourceArray.h"
#include "platform/MacTypes.h"

// Context of a load: the picture's name (may be null).
class APictArray : public ACachedResourceArray {
 public:
  APictArray() : ACachedResourceArray(5, true) {}
  ~APictArray() override;
  // GetPictureResource(id, name); a negative id's resource is kept from
  // being purged while cached.
  Handle LoadResource(SInt16 id, const void* context) override;
  // Lets the handle be purged again (it stays the resource's or the
  // structure's); answers 4, the bytes of the entry's reference.
  SInt32 ReleaseResource(Handle handle, SInt16 id) override;
};

// The program's picture cache; null before the first GetCachedPicture.
APictArray* ExistingPictureCache();
// The picture of the id (or, for the structure's, of the library name),
// one use more; null when there is none.
Handle GetCachedPicture(SInt16 id, ConstStr255Param name);
// One use fewer; the picture is released at once by its last user.
void ReleaseCachedPicture(SInt16 id, Handle picture);
// Releases idle pictures until `bytes` are freed (0: all); the bytes freed,
// 0 without a cache. The low-memory handler's first stage.
SInt32 PurgePictureCache(SInt32 bytes);
// The name the drawing utilities use for the same purge.
SInt32 PurgeCachedPictures(SInt32 bytes);
// A picture object of a form (record kind 21) as the forms layer holds it.
// Installed nowhere yet: the forms' records keep the picture as a registry
// id in a slot, which pictureField cannot reach, and nothing calls
// AttachObjectPicture yet; unset, no record is a picture object.
struct FormObjectPictureAccess {
  UInt8 (*kind)(Handle object) = nullptr;
  // The record's picture id and name (a Pascal string of up to 31
  // characters), and where it keeps the picture.
  void (*pictureReference)(Handle object, SInt16* id, Str255 name) = nullptr;
  Handle* (*pictureField)(Handle object) = nullptr;
};
FormObjectPictureAccess& CurrentFormObjectPictureAccess();
constexpr UInt8 kPictureObjectKind = 21;

// Stores the cached picture of a picture object's id and name into its
// picture field.
void AttachObjectPicture(Handle object);
// Releases a picture object's picture in the cache (the field keeps it:
// the handle stays the resource's).
void ReleaseObjectPicture(Handle object);

// Deletes the cache (quit, tests).
void DisposePictureCache();
