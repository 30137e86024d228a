// Handle arrays of signed 32-bit and 16-bit integers, ordered by value.
#pragma once

#include "framework/core/VArray.h"

class VLongArray : public VArray {
 public:
  explicit VLongArray(SInt16 growthStep = 1, SInt16 flags = 0);
  ~VLongArray() override;

  SInt32 Compare(const void* a, const void* b) const override;
  // Element index (unchecked).
  SInt32 GetLongAt(SInt32 index) const;
  SInt32 AddLong(SInt32 value) { return Add(&value); }
};

class VWordArray : public VArray {
 public:
  explicit VWordArray(SInt16 growthStep = 1, SInt16 flags = 0);
  ~VWordArray() override;

  SInt32 Compare(const void* a, const void* b) const override;
  SInt16 GetWordAt(SInt32 index) const;
  SInt32 AddWord(SInt16 value) { return Add(&value); }
};
