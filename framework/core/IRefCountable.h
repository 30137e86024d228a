// IRefCountable: the reference-count mix-in of shared framework objects.
//
// A second base beside VObject. The creator holds the first reference (the
// count starts at 1); the Release that brings the count to 0 destroys the
// object. Counts are plain integers: the framework runs in one thread and its
// processes switch only at explicit yields.
#pragma once

#include "platform/MacTypes.h"

class IRefCountable {
 public:
  IRefCountable() = default;
  virtual ~IRefCountable();

  // Adds one reference.
  void Retain() { ++fRefCount; }
  // Drops one reference; at 0 or below the object is destroyed. The count is
  // put back to 1 during the destruction, so a Retain/Release pair run by the
  // destructor cannot destroy it a second time.
  void Release();
  SInt32 GetRefCount() const { return fRefCount; }

 private:
  SInt32 fRefCount = 1;
};
