/*
 * Makes and resizes the relocatable block behind one bound column or parameter, and turns 1-based
 * positions into addresses inside it. Until the blocks exist, lookups answer nil and elements
 * count as null. Growing or resizing may move the data, so an address taken earlier must be
 * fetched, and bound, again.
 */
#include "server/services/odbc/CODBCBuffer.h"

#include "platform/Memory.h"

CODBCBuffer::~CODBCBuffer() {
  if (fData) DisposeHandle(fData);
  DisposePtr(reinterpret_cast<Ptr>(fIndicators));
}

SInt16 CODBCBuffer::Allocate() {
  // Sizes come from column descriptions: computed in 64 bits, refused past 2 GB.
  const SInt64 bytes = SInt64(fElementSize) * fElementCount;
  if (fElementSize < 0 || fElementCount < 1 || bytes > 0x7FFFFFFF) return 1;
  // A block that already exists is kept, so a repeated call makes just the missing part.
  if (!fData) fData = NewHandleClear(Size(bytes));
  if (!fIndicators)
    fIndicators =
        reinterpret_cast<OdbcLength*>(NewPtrClear(Size(sizeof(OdbcLength)) * fElementCount));
  return fData && fIndicators ? 0 : 1;
}

void* CODBCBuffer::Grow(SInt32 extra) {
  if (!fData || extra < 0 || SInt64(fElementSize) + extra > 0x7FFFFFFF) return nullptr;
  // The new block is obtained before the old one is freed; its tail is zero-filled. Growing 100 by
  // 50 gives 150 bytes and returns offset 100.
  Handle grown = NewHandleClear(Size(fElementSize) + extra);
  if (!grown) return nullptr;
  BlockMoveData(*fData, *grown, fElementSize);
  DisposeHandle(fData);
  fData = grown;
  const SInt32 old = fElementSize;
  fElementSize += extra;
  return *fData + old;
}

void* CODBCBuffer::GetData() const { return fData ? *fData : nullptr; }

void* CODBCBuffer::GetElement(SInt32 position) const {
  if (!fData || !IsValidPosition(position)) return nullptr;
  // With 8-byte elements, position 3 lies at offset 16.
  return *fData + SInt64(position - 1) * fElementSize;
}

OdbcLength* CODBCBuffer::GetIndicator(SInt32 position) const {
  if (!fIndicators || !IsValidPosition(position)) return nullptr;
  return fIndicators + (position - 1);
}

bool CODBCBuffer::IsNull(SInt32 position) const {
  const OdbcLength* indicator = GetIndicator(position);
  // An element without an indicator counts as null.
  return !indicator || *indicator == kOdbcNullData;
}

void CODBCBuffer::LockData() const {
  if (fData) HLock(fData);
}

void CODBCBuffer::UnlockData() const {
  if (fData) HUnlock(fData);
}

bool CODBCBuffer::ResizeForValue(SInt32 bytes) {
  if (bytes < 0) return false;
  if (!fData) {
    fData = NewHandleClear(Size(bytes) * fElementCount);
    if (!fData) return false;
  } else {
    SetHandleSize(fData, bytes);
    if (MemError() != noErr) return false;
  }
  fElementSize = bytes;
  return true;
}
