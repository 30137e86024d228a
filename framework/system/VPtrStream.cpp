/*
 * Copies bytes out of the caller's memory and moves fPos along, while writing and resizing are
 * refused. The result of each step stays in fError, which later calls check first, so a read that
 * hit the end keeps failing until SetPos or a new opening clears it.
 */
#include "framework/system/VPtrStream.h"

#include <cstring>

VPtrStream::VPtrStream(const void* data, SInt32 size)
    : fData(static_cast<const char*>(data)), fSize(size < 0 ? 0 : size) {}

VPtrStream::~VPtrStream() = default;

SInt32 VPtrStream::DoOpenReading() {
  if (fOpen) return kStreamAlreadyOpenErr;
  fOpen = true;
  fPos = 0;
  fError = kStreamNoError;
  return fError;
}

SInt32 VPtrStream::DoOpenWriting() { return kStreamNotSupportedErr; }

SInt32 VPtrStream::DoCloseReading() {
  if (!fOpen || !fData || fError > kStreamEndOfDataErr) return fError;
  fOpen = false;
  fError = kStreamNotOpenErr;
  return 0;
}

SInt32 VPtrStream::DoCloseWriting(bool) { return kStreamNotSupportedErr; }

SInt32 VPtrStream::DoPutData(const void*, SInt32) { return kStreamNotSupportedErr; }

SInt32 VPtrStream::DoGetData(void* buffer, SInt32* count) {
  if (fError > 0) {
    *count = 0;
    return fError;
  }
  if (*count <= 0) {
    *count = 0;
    return fError;
  }
  if (fPos > fSize) {
    *count = 0;
    return fError = kStreamEndOfDataErr;
  }
  // A short read still delivers what is left: with 10 bytes, fPos 8 and a request for 5, the count
  // becomes 2 and the end-of-data error is returned with them.
  if (fSize - fPos < *count) {
    *count = fSize - fPos;
    fError = kStreamEndOfDataErr;
  }
  if (*count > 0) std::memcpy(buffer, fData + fPos, size_t(*count));
  fPos += *count;
  return fError;
}

SInt32 VPtrStream::GetSize() { return fSize; }

SInt32 VPtrStream::GetPos() { return fOpen && fError <= kStreamEndOfDataErr ? fPos : -1; }

SInt32 VPtrStream::DoSetSize(SInt32) { return kStreamNotSupportedErr; }

// A position outside the range is stored all the same, but sets the end-of-data error; the
// position fSize itself is allowed.
SInt32 VPtrStream::SetPos(SInt32 position) {
  if (fError > kStreamEndOfDataErr) return fError;
  fError = kStreamNoError;
  fPos = position;
  if (fPos > fSize || fPos < 0) fError = kStreamEndOfDataErr;
  return fError;
}
