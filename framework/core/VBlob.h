// VBlob: the value of kind 9, an opaque block of bytes (the language's BLOB)
// carried behind the value interface. It holds its own copy of the bytes in a
// block of the framework memory manager and takes part in no conversion,
// comparison, sort or stream: every other operation keeps the base behaviour
// (false, 0, the zero date, setters ignored, streams -2).
//
// A blob whose block could not be made holds no bytes and answers size 0, so
// callers that copy GetSize bytes from LockData never read from null.
#pragma once

#include "framework/core/VValue.h"

class VBlob : public VValueSingle {
 public:
  // No block, size 0.
  VBlob();
  // A copy of size bytes at data (data may be null only when size is 0). A
  // blob of size 0 holds a block of 0 bytes.
  VBlob(const void* data, SInt32 size);
  ~VBlob() override;

  SInt32 GetSize() const { return fSize; }
  // Null without a block; otherwise locks the block (it stays locked until
  // the blob is destroyed) and answers the address of its first byte.
  void* LockData();

  VValue* Clone() const override;
  bool IsSortable() const override { return false; }
  VValueKind GetValueKind() const override { return kValueKindBlob; }
  // -1000: blobs are not comparable.
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;

 private:
  Handle fBlock = nullptr;
  SInt32 fSize = 0;
};
