// VScratch: the work buffer of a string conversion. Short conversions run in a
// buffer inside the object (on the caller's stack); longer ones take a pointer
// block from the framework memory manager, freed when the scratch ends. When
// no block can be had, Ok() is false and the conversion does nothing.
#pragma once

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/MacTypes.h"

template <class T, int kLocalUnits>
class VScratch {
 public:
  // Room for count units; count is computed by the caller in 64 bits.
  explicit VScratch(SInt64 count) {
    if (count <= kLocalUnits) {
      fUnits = fLocal;
    } else if (count * SInt64(sizeof(T)) <= 0x7FFFFFFF && Framework().memoryMgr) {
      fUnits = static_cast<T*>(Framework().memoryMgr->NewPtr(SInt32(count * SInt64(sizeof(T)))));
      fOwned = fUnits != nullptr;
    }
  }
  ~VScratch() {
    if (fOwned) Framework().memoryMgr->DisposePtr(fUnits);
  }
  VScratch(const VScratch&) = delete;
  VScratch& operator=(const VScratch&) = delete;

  bool Ok() const { return fUnits != nullptr; }
  T* Get() const { return fUnits; }

 private:
  T fLocal[kLocalUnits];
  T* fUnits = nullptr;
  bool fOwned = false;
};
