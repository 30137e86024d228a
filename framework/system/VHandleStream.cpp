/*
 * Presents the bytes of a framework handle as a stream, keeping the block locked between opening
 * and closing. Opening reads the block's size and starts at position 0, transfers copy at fData
 * plus fPos and move fPos on, and closing unlocks the block before forgetting its address. Errors
 * stick in fError: once one is set, transfers do nothing until SetPos clears an end-of-data error
 * or the stream is opened again.
 */
#include "framework/system/VHandleStream.h"

#include <cassert>
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"

VHandleStream::VHandleStream(Handle* block) {
  assert(Framework().memoryMgr && "the framework must be started");
  if (block) {
    if (!*block) *block = Framework().memoryMgr->NewEmptyHandle();
    fHandle = *block;
  } else {
    fHandle = Framework().memoryMgr->NewEmptyHandle();
    fOwnsHandle = true;
  }
  // Taking the size here lets GetSize answer before the stream is opened.
  fDataSize = fAllocatedSize = fHandle ? Framework().memoryMgr->GetHandleSize(fHandle) : 0;
}

VHandleStream::~VHandleStream() {
  if (fOwnsHandle && fHandle) Framework().memoryMgr->DisposeHandle(fHandle);
}

void VHandleStream::Clear() {
  fData = nullptr;
  // The sizes go to 0 but fError stays, so the closing methods can still return it after this
  // call.
  fPos = fDataSize = fAllocatedSize = 0;
  fOpen = false;
}

// fAllocatedSize must be up to date before this call. A size of 0 gives the NoBlock() marker, so
// fData is not null and opening an empty block for writing succeeds.
void VHandleStream::Relock() {
  if (fAllocatedSize > 0)
    fData = static_cast<char*>(Framework().memoryMgr->LockHandle(fHandle));
  else
    fData = NoBlock();
}

SInt32 VHandleStream::DoOpenReading() {
  if (fOpen) return kStreamAlreadyOpenErr;
  if (!fHandle) return kStreamNoStorageErr;
  char* data = static_cast<char*>(Framework().memoryMgr->LockHandle(fHandle));
  if (!data) return kStreamNoBlockErr;
  fData = data;
  fOpen = true;
  fWriting = false;
  fError = kStreamNoError;
  fPos = 0;
  fDataSize = fAllocatedSize = Framework().memoryMgr->GetHandleSize(fHandle);
  return fError;
}

SInt32 VHandleStream::DoOpenWriting() {
  if (fOpen) return kStreamAlreadyOpenErr;
  if (!fHandle) return kStreamNoStorageErr;
  if (Framework().memoryMgr->IsHandleLocked(fHandle)) return kStreamHandleLockedErr;
  // The bytes already there count as data: writing 10 bytes over a block of 100 and closing with
  // trim keeps 100.
  fDataSize = fAllocatedSize = Framework().memoryMgr->GetHandleSize(fHandle);
  Relock();
  if (!fData) {
    fDataSize = fAllocatedSize = 0;
    return kStreamMemoryErr;
  }
  fPos = 0;
  fOpen = true;
  fWriting = true;
  fError = kStreamNoError;
  return fError;
}

SInt32 VHandleStream::DoCloseReading() {
  if (!fOpen) return fError;
  if (fWriting) return kStreamOpenForWritingErr;
  Framework().memoryMgr->UnlockHandle(fHandle);
  Clear();
  const SInt32 before = fError;
  fError = kStreamNotOpenErr;
  return before;
}

SInt32 VHandleStream::DoCloseWriting(bool trim) {
  if (!fOpen) return fError;
  if (!fWriting) return kStreamNotOpenForWritingErr;
  // The block is unlocked whatever the error: a block left locked could never
  // be opened for writing again.
  if (HasBlock()) Framework().memoryMgr->UnlockHandle(fHandle);
  // This must come before Clear, which zeroes fDataSize. An end-of-data error still allows the
  // trim.
  if (fError <= kStreamEndOfDataErr && trim)
    Framework().memoryMgr->SetHandleSize(fHandle, fDataSize);
  Clear();
  const SInt32 before = fError;
  fError = kStreamNotOpenErr;
  return before;
}

SInt32 VHandleStream::DoPutData(const void* bytes, SInt32 count) {
  if (fError != 0) return fError;
  if (!fOpen || !fWriting) return fError = kStreamNotOpenForWritingErr;
  if (count <= 0) return fError;
  // A position before the block (SetPos does not check) cannot be written.
  if (fPos < 0) return fError = kStreamCannotGrowErr;
  // The sum is made in 64 bits so that it cannot wrap, and the limit below leaves room for the
  // extra 1,024 bytes.
  const SInt64 end = SInt64(fPos) + count;
  if (end > INT32_MAX - 1024) return fError = kStreamCannotGrowErr;
  if (!HasBlock() || fAllocatedSize < end) {
    if (HasBlock()) Framework().memoryMgr->UnlockHandle(fHandle);
    // Ten bytes written to an empty block make it 1,034 bytes long, so the next 1,000 fit without
    // growing. If growing fails, Relock brings back the old block and the check after it reports
    // the error.
    if (Framework().memoryMgr->SetHandleSize(fHandle, SInt32(end + 1024)))
      fAllocatedSize = Framework().memoryMgr->GetHandleSize(fHandle);
    Relock();
    if (!HasBlock() || fAllocatedSize < end) return fError = kStreamCannotGrowErr;
  }
  std::memcpy(fData + fPos, bytes, size_t(count));
  fPos = SInt32(end);
  if (fPos > fDataSize) fDataSize = fPos;
  return fError;
}

SInt32 VHandleStream::DoGetData(void* buffer, SInt32* count) {
  if (fError != 0) return fError;
  if (fWriting) return fError = kStreamOpenForWritingErr;
  if (*count <= 0) {
    *count = 0;
    return fError;
  }
  if (fPos > fDataSize || fPos < 0) {
    *count = 0;
    return fError = kStreamEndOfDataErr;
  }
  // With 10 bytes of data and position 8, a request for 5 copies 2, sets *count to 2 and returns
  // the end-of-data error.
  if (fDataSize - fPos < *count) {
    *count = fDataSize - fPos;
    fError = kStreamEndOfDataErr;
  }
  std::memcpy(buffer, fData + fPos, size_t(*count));
  fPos += *count;
  return fError;
}

SInt32 VHandleStream::GetSize() { return fDataSize; }

SInt32 VHandleStream::GetPos() { return fOpen && fError <= kStreamEndOfDataErr ? fPos : -1; }

SInt32 VHandleStream::DoSetSize(SInt32 size) {
  if (fError != 0) return fError;
  if (!fOpen || !fWriting) return fError = kStreamNotOpenForWritingErr;
  if (HasBlock()) Framework().memoryMgr->UnlockHandle(fHandle);
  const bool done = size >= 0 && Framework().memoryMgr->SetHandleSize(fHandle, size);
  if (done) fAllocatedSize = size;
  // Resizing may move the block, so its address is taken again even when the size was refused.
  Relock();
  if (!done) return fError = kStreamCannotGrowErr;
  return fError;
}

SInt32 VHandleStream::SetPos(SInt32 position) {
  if (fError > kStreamEndOfDataErr) return fError;
  fError = kStreamNoError;
  fPos = position;
  return fError;
}
