/*
 * Keeps a typed stream's bytes in a memory block and moves ownership of that block in and out.
 * Reads follow fPosition and writes extend the end; Adopt and Surrender reset the array's count
 * and capacity together with its handle. The two VStreamableObject helpers wrap a temporary stream
 * around one load or save.
 */
#include "framework/core/VHandleStreamVIT.h"

#include "framework/core/VStreamableObject.h"
#include "framework/system/ByteBlocks.h"
#include "platform/Memory.h"

void VHandleStreamVIT::Storage::Adopt(Handle block) {
  if (fData) ::DisposeHandle(fData);
  fData = block ? block : ::NewHandle(0);
  // If no block could be allocated the array has size 0 and no handle, which WriteData reports as
  // memFullErr.
  fCount = fCapacity = fData ? ::GetHandleSize(fData) : 0;
  fLockCount = 0;
}

Handle VHandleStreamVIT::Storage::Surrender() {
  Handle block = fData;
  fData = nullptr;
  fCount = fCapacity = 0;
  fLockCount = 0;
  return block;
}

VHandleStreamVIT::VHandleStreamVIT() = default;

VHandleStreamVIT::~VHandleStreamVIT() = default;

SInt32 VHandleStreamVIT::ReadData(void* out, SInt32 n) {
  if (n < 0) n = 0;
  const SInt32 count = fStorage.GetCount();
  SInt32 err = 0;
  if (SInt64(fPosition) + n > count) {
    n = count > fPosition ? count - fPosition : 0;
    err = eofErr;
  }
  if (n != 0) {
    MoveBytesSmall(fStorage.Bytes() + fPosition, out, n);
    fPosition += n;
  }
  fLastCount = n;
  fError = err;
  return err;
}

SInt32 VHandleStreamVIT::WriteData(const void* data, SInt32 n) {
  if (fPosition != fStorage.GetCount()) return -1;
  if (n < 0) n = 0;
  if (!fStorage.GetHandle() || fStorage.AppendBytes(data, n) < 0) {
    fError = memFullErr;
    fLastCount = 0;
    return fError;
  }
  fError = 0;
  fLastCount = n;
  fPosition = fStorage.GetCount();
  return 0;
}

SInt32 VHandleStreamVIT::SetHandle(Handle block) {
  fStorage.Adopt(block);
  fPosition = 0;
  return 0;
}

SInt32 VHandleStreamVIT::DetachHandle(Handle* out) {
  const SInt32 count = fStorage.GetCount();
  Handle block = fStorage.Surrender();
  // Growth goes in steps of 100, so 150 written bytes sit in a block of 200 and the spare 50 are
  // cut here.
  if (block && ::GetHandleSize(block) != count) ::SetHandleSize(block, count);  // shrinks
  if (out) {
    *out = block;
  } else if (block) {
    ::DisposeHandle(block);
  }
  fStorage.Adopt(nullptr);
  fPosition = 0;
  return 0;
}

Handle VHandleStreamVIT::ReleaseHandle() {
  fPosition = 0;
  return fStorage.Surrender();
}

SInt32 VStreamableObject::LoadFromHandleVIT(Handle block) {
  VHandleStreamVIT stream;
  stream.SetHandle(block);
  stream.ReadHeader();  // a short block makes the object's own reads fail
  const SInt32 result = LoadFromStreamVIT(&stream, 0);
  stream.EndReading();
  // Must come before the stream is destroyed, which would otherwise dispose of the caller's block.
  stream.ReleaseHandle();  // the block stays the caller's, size unchanged
  return result;
}

SInt32 VStreamableObject::SaveToHandleVIT(Handle* out) {
  VHandleStreamVIT stream;
  stream.WriteHeader();
  const SInt32 result = SaveToStreamVIT(&stream);
  stream.EndWriting();
  // Runs whatever the result was, so after a failed save the caller may still receive a block to
  // dispose of.
  stream.DetachHandle(out);
  return result;
}
