// Handle arrays of pointers and of handles. Elements are pointer-width and
// compare as unsigned addresses; neither array touches what it points to,
// except a VHandleArray that owns its handles and disposes them.
#pragma once

#include "framework/core/VArray.h"

class VPtrArray : public VArray {
 public:
  explicit VPtrArray(SInt16 growthStep = 1, SInt16 flags = 0);
  ~VPtrArray() override;

  SInt32 Compare(const void* a, const void* b) const override;

  // Element index (unchecked).
  void* GetPtrAt(SInt32 index) const;
};

class VHandleArray : public VArray {
 public:
  explicit VHandleArray(bool ownsHandles, SInt16 growthStep = 1, SInt16 flags = 0);
  // An owning array disposes its handles first (DisposeAll).
  ~VHandleArray() override;

  SInt32 Compare(const void* a, const void* b) const override;
  // Disposes every non-null handle, last first, and sets the element to
  // null; the count stays.
  virtual void DisposeAll();

  Handle GetHandleAt(SInt32 index) const;
  bool OwnsHandles() const { return fOwnsHandles; }

 private:
  bool fOwnsHandles;
};
