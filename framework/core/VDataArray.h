// Handle arrays of bytes. VDataArray adds byte-run operations; its offsets
// and counts are in bytes, and it grows to the next multiple of its growth
// step strictly above what it needs (so the step must not be 0).
#pragma once

#include "framework/core/VArray.h"

class VByteArray : public VArray {
 public:
  explicit VByteArray(SInt16 growthStep = 1, SInt16 flags = 0);
  ~VByteArray() override;
};

class VDataArray : public VByteArray {
 public:
  explicit VDataArray(SInt16 growthStep = 256, SInt16 flags = 0);
  ~VDataArray() override;

  // Copies n bytes behind the count; answers the offset of the first, or -1
  // when the block cannot grow.
  virtual SInt32 AppendBytes(const void* data, SInt32 n);
  // Inserts n bytes at offset (past the count appends, negative is 0).
  virtual bool InsertBytes(const void* data, SInt32 offset, SInt32 n);
  // Removes n bytes at offset when the range lies within the count.
  virtual void DeleteBytes(SInt32 offset, SInt32 n);
  // Copies n bytes from offset (unchecked).
  virtual void CopyBytesOut(void* out, SInt32 offset, SInt32 n) const;
  // Lowers the count by n.
  virtual void DropBytes(SInt32 n);

  // Makes room for n more bytes; false (capacity unchanged) when the block
  // cannot grow or the growth step is 0.
  bool GrowFor(SInt32 n);
};
