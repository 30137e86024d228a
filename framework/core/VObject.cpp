/*
 * Lets every object load and save itself through two virtual calls, one reading from a stream and
 * one writing to it. The helpers open a stream over a handle or a byte range, make that one call
 * and close the stream, answering the first error met. A subclass that overrides the two calls can
 * use the helpers unchanged.
 */
#include "framework/core/VObject.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VHandleStream.h"
#include "framework/system/VPtrStream.h"
#include "platform/Memory.h"

VObject::~VObject() = default;

void* VObject::operator new(std::size_t size) {
  return platform::NewObjectMemory(size == 0 ? 4 : size);
}

void VObject::operator delete(void* p) noexcept { platform::DisposeObjectMemory(p); }

SInt32 VObject::ReadFromStream(VStream*, OSType) { return kErrNotSupported; }

SInt32 VObject::WriteToStream(VStream*, OSType) const { return kErrNotSupported; }

SInt32 VObject::LoadFromHandle(Handle block, OSType tag) {
  // A null block reads as an empty one; the stream's stand-in is dropped after.
  const bool madeHere = block == nullptr;
  SInt32 err;
  {
    // The stream works on the address of block, so the inner scope ends it before the block is
    // disposed of below.
    VHandleStream stream(&block);
    err = stream.DoOpenReading();
    if (err == 0) {
      err = ReadFromStream(&stream, tag);
      // Closing happens even after a failed read, but its error counts only when the read had
      // none.
      const SInt32 closeErr = stream.DoCloseReading();
      if (err == 0) err = closeErr;
    }
  }
  if (madeHere && block) Framework().memoryMgr->DisposeHandle(block);
  return err;
}

SInt32 VObject::SaveToHandle(Handle* block, OSType tag) const {
  // Without a place to hand the block back, the written block is dropped.
  Handle local = nullptr;
  SInt32 err;
  {
    // When the caller passes a place, local stays null and the disposal at the end does nothing.
    VHandleStream stream(block ? block : &local);
    err = stream.DoOpenWriting();
    if (err == 0) {
      err = WriteToStream(&stream, tag);
      const SInt32 closeErr = stream.DoCloseWriting(true);
      if (err == 0) err = closeErr;
    }
  }
  if (local) Framework().memoryMgr->DisposeHandle(local);
  return err;
}

SInt32 VObject::LoadFromPtr(const void* data, SInt32 size, OSType tag) {
  VPtrStream stream(data, size);
  SInt32 err = stream.DoOpenReading();
  if (err != 0) return err;
  err = ReadFromStream(&stream, tag);
  const SInt32 closeErr = stream.DoCloseReading();
  return err != 0 ? err : closeErr;
}

SInt32 VObject::QueryLong(SInt32, SInt32* result) {
  if (result) *result = 0;
  return 0;
}
