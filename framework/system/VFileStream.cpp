// The buffer comes from the framework memory manager when one is running
// (the platform's NewPtr otherwise) and halves under memory pressure instead
// of failing; a read buffer is never larger than the file.
#include "framework/system/VFileStream.h"

#include <algorithm>
#include <cstring>

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "platform/Memory.h"

namespace {

// Taken by both openings when fCapacity is 0.
constexpr SInt32 kDefaultCapacity = 65536;

// The allocator is chosen at each call, here and in DisposeBlock, so a block goes back to the one
// that made it only while the presence of the memory manager stays the same between the two calls.
char* NewBlock(SInt32 size) {
  if (Framework().memoryMgr) return static_cast<char*>(Framework().memoryMgr->NewPtr(size));
  return NewPtr(size);
}

void DisposeBlock(char* block) {
  if (!block) return;
  if (Framework().memoryMgr)
    Framework().memoryMgr->DisposePtr(block);
  else
    DisposePtr(block);
}

}  // namespace

VFileStream::VFileStream(VFile* file, bool resourceFork)
    : fResourceFork(resourceFork), fFile(file) {
  // DoGetData and DoPutData have no fOpen test of their own; this code in fError is what makes
  // them refuse before an opening and after a close.
  fError = kStreamNotOpenErr;
}

VFileStream::~VFileStream() {
  // The flush reads fBuffer, so it must come before FreeBuffer. Its failure would only reach
  // fields that die with the object; a caller who needs the result closes with DoCloseWriting.
  if (fOpen && fWriting) {
    Flush();
    if (fFile) fFile->AttachStream(nullptr);
  }
  FreeBuffer();
  if (fOpen && fOpenedByStream && fFile) fFile->Close(false);
}

void VFileStream::AllocateBuffer() {
  FreeBuffer();
  if (fCapacity == 0) return;
  // fWriting and fSize must be set before this call. Reading a 100-byte file with a capacity of
  // 65,536 gives a 100-byte buffer, and an empty file gives none.
  if (!fWriting && UInt32(fCapacity) > fSize) fCapacity = SInt32(fSize);
  while (fCapacity > 0 && !(fBuffer = NewBlock(fCapacity))) fCapacity /= 2;
  fBufferStart = fFill = 0;
  // With fSize 0 a missing buffer is no error: a reader has nothing to hold, and DoPutData writes
  // straight to the file when fBuffer is null.
  if (fSize != 0 && !fBuffer) fError = kStreamMemoryErr;
}

void VFileStream::FreeBuffer() {
  DisposeBlock(fBuffer);
  fBuffer = nullptr;
  fFill = 0;
}

void VFileStream::CopyNewestFileError() {
  if (VFileError* last = fFile->GetErrorStack().GetLast()) fErrors.PushCopy(*last);
}

SInt32 VFileStream::DoOpenReading() {
  if (fOpen) return kStreamAlreadyOpenErr;
  if (!fFile) return kStreamNoStorageErr;
  if (!fFile->IsOpen()) {
    SInt32 err = fFile->Open(fsRdPerm, fResourceFork);
    if (err == kFileNoError) fOpenedByStream = fOpen = true;
  } else {
    // A file that was already open is only borrowed: fOpenedByStream stays false, so closing the
    // stream leaves the file open.
    fOpen = true;
    fOpenedByStream = false;
  }
  if (!fOpen) {
    fError = kFileCannotOpenErr;
    return fError;
  }
  fError = kStreamNoError;
  fWriting = false;
  fPosition = fBufferStart = fFill = 0;
  SInt32 size = fFile->GetSize(0);
  fSize = size < 0 ? 0 : UInt32(size);
  if (fCapacity == 0) fCapacity = kDefaultCapacity;
  AllocateBuffer();
  return fError;
}

SInt32 VFileStream::DoOpenWriting() {
  if (fOpen) return kStreamAlreadyOpenErr;
  if (!fFile) return kFileCannotOpenErr;
  // These refusals return before fError is touched, so the stream stays closed as it was.
  if (fFile->GetAttachedStream()) return kFileBusyErr;
  if (fFile->GetStatus() == kPathOpenRead) return kFileNotOpenForWritingErr;
  if (!fFile->IsOpen()) {
    SInt32 err = fFile->Open(fsWrPerm, fResourceFork);
    if (err == kFileNoError) fOpenedByStream = fOpen = true;
  } else {
    fOpen = true;
    fOpenedByStream = false;
  }
  if (!fOpen) {
    fError = kFileCannotOpenErr;
    return fError;
  }
  fError = kStreamNoError;
  fWriting = true;
  fPosition = fBufferStart = fFill = 0;
  SInt32 size = fFile->GetSize(0);
  fSize = size < 0 ? 0 : UInt32(size);
  // Attached only after the size is read: from here on the file's size is answered by this stream,
  // whose fSize was not valid before.
  fFile->AttachStream(this);
  if (fCapacity == 0) fCapacity = kDefaultCapacity;
  AllocateBuffer();
  return fError;
}

// A positive fError stops the write. With start 100 and fill 50, bytes 100 to 149 go to the file.
// The buffer then restarts empty at fPosition whatever the outcome, so a failure is known only
// from fError, which makes later puts refuse.
void VFileStream::Flush() {
  if (fOpen && fWriting && fError <= 0 && fFill > 0) {
    SInt32 err = fFile->PutDataAtPos(SInt32(fBufferStart), fBuffer, SInt32(fFill));
    if (err != kFileNoError) {
      fError = SInt16(err);
      CopyNewestFileError();
    }
  }
  fBufferStart = fPosition;
  fFill = 0;
}

// Overwrites fError, so callers must pick up earlier failures before calling. The result of the
// close is answered only when firstError is clear.
SInt32 VFileStream::FinishClose(SInt32 firstError) {
  SInt32 closeErr = kFileNoError;
  FreeBuffer();
  fOpen = false;
  if (fOpenedByStream) {
    closeErr = fFile->Close(true);
    fOpenedByStream = false;
  }
  fError = kStreamNotOpenErr;
  return firstError != kFileNoError ? firstError : closeErr;
}

SInt32 VFileStream::DoCloseWriting(bool trim) {
  if (!fOpen) return fError;
  if (!fWriting) return kStreamNotOpenForWritingErr;
  SInt32 before = fError;
  Flush();
  // A failed last flush is lost data: it must reach the caller, not only the
  // stream's error stack.
  SInt32 first = before != kFileNoError ? before : fError;
  fFile->AttachStream(nullptr);
  // fSize starts as the file's size and shrinks only through DoSetSize, so writing 100 bytes over
  // a 500-byte file and trimming still leaves 500.
  if (trim) {
    SInt32 err = fFile->SetSize(SInt32(fSize));
    if (first == kFileNoError) first = err;
  }
  return FinishClose(first);
}

SInt32 VFileStream::DoCloseReading() {
  if (!fOpen) return fError;
  if (fWriting) return kStreamOpenForWritingErr;
  SInt32 before = fError;
  bool opened = fOpenedByStream;
  SInt32 result = FinishClose(kFileNoError);
  // For a borrowed file there is no close result, so the stream's last state is answered instead.
  return opened ? result : before;
}

SInt32 VFileStream::DoGetData(void* buffer, SInt32* count) {
  SInt32 want = *count;
  *count = 0;
  // A short read also stays in fError, so the next call returns at once with a count of 0.
  if (fError != kStreamNoError) return fError;
  if (fWriting) return kStreamOpenForWritingErr;
  if (want <= 0) return kStreamNoError;
  char* out = static_cast<char*>(buffer);

  auto direct = [&]() -> SInt32 {
    SInt32 n = want;
    SInt32 err = fFile->GetDataAt(SInt32(fPosition), out, &n);
    *count = n;
    return err;
  };

  SInt32 err = kFileNoError;
  VFileStream* writer = fFile->GetAttachedStream();
  // Another stream is writing this file: its bytes are flushed first, and this stream's own buffer
  // is bypassed because its copy may be older.
  if (writer && writer != this) {
    writer->Flush();
    fFile->SetSize(writer->GetSize());
    SInt32 size = fFile->GetSize(0);
    fSize = size < 0 ? 0 : UInt32(size);
    err = direct();
  } else if (fBuffer && fPosition >= fBufferStart &&
             UInt64(fPosition) + UInt64(want) <= UInt64(fBufferStart) + fFill) {
    // With start 1000, fill 500 and position 1200, a request for 300 is served from offset 200;
    // one for 301 would pass the end and is not served here.
    std::memcpy(out, fBuffer + (fPosition - fBufferStart), size_t(want));
    *count = want;
  } else if (want > fCapacity || !fBuffer) {
    err = direct();
  } else {
    SInt32 n = fCapacity;
    err = fFile->GetDataAt(SInt32(fPosition), fBuffer, &n);
    // The refill asks for a full buffer, so it often meets the end of the file. With 10 bytes
    // left, a request for 4 succeeds, while one for 20 gets 10 and the end-of-file code below.
    if (err == kFileEndOfFileErr && n > 0) err = kFileNoError;  // a short refill is fine
    if (err != kFileNoError) {
      fFill = 0;
    } else {
      fBufferStart = fPosition;
      fFill = UInt32(n);
      SInt32 got = std::min(want, n);
      std::memcpy(out, fBuffer, size_t(got));
      *count = got;
      if (got < want) err = kFileEndOfFileErr;
    }
  }
  if (err != kFileNoError && err != kFileEndOfFileErr) *count = 0;
  fPosition += UInt32(*count);
  fError = SInt16(err);
  return err;
}

SInt32 VFileStream::DoPutData(const void* bytes, SInt32 count) {
  if (fError != kStreamNoError) return fError;
  if (!fWriting) return kStreamNotOpenForWritingErr;
  if (count <= 0) return kStreamNoError;
  UInt64 end = UInt64(fPosition) + UInt64(count);
  // The buffer holds one unbroken range, so a put that would leave a gap or overrun the capacity
  // flushes first. With capacity 100, start 0 and fill 90, a put of 20 at 90 flushes, then is
  // buffered from 90; a put of 150 there goes directly to the file.
  if (fFill > 0 && (fPosition < fBufferStart || fPosition > fBufferStart + fFill ||
                    end > UInt64(fBufferStart) + UInt64(fCapacity))) {
    Flush();
    if (fError != kStreamNoError) return fError;
  }
  if (fFill == 0) fBufferStart = fPosition;
  if (!fBuffer || end > UInt64(fBufferStart) + UInt64(fCapacity)) {
    SInt32 err = fFile->PutDataAtPos(SInt32(fPosition), bytes, count);
    if (err != kFileNoError) {
      CopyNewestFileError();
      fError = SInt16(err);
      return err;
    }
  } else {
    std::memcpy(fBuffer + (fPosition - fBufferStart), bytes, size_t(count));
    // The maximum keeps later bytes when earlier ones are overwritten: 5 bytes at offset 10 of a
    // fill of 90 leave the fill at 90.
    fFill = std::max<UInt32>(fFill, fPosition - fBufferStart + UInt32(count));
  }
  fPosition += UInt32(count);
  if (fPosition > fSize) fSize = fPosition;
  if (fFill == 0) fBufferStart = fPosition;
  return kStreamNoError;
}

SInt32 VFileStream::GetPos() {
  if (fOpen && (fError == kStreamNoError || fError == kStreamEndOfDataErr))
    return SInt32(fPosition);
  return -1;
}

SInt32 VFileStream::DoSetSize(SInt32 size) {
  if (fError != kStreamNoError) return fError;
  if (!fWriting) return kStreamNotOpenForWritingErr;
  if (size < 0) return kFileOtherErr;
  fSize = UInt32(size);
  // Buffered bytes past the new end are dropped so that a later flush cannot write them. With
  // start 100 and fill 50, size 120 leaves 20 and size 80 leaves none. fPosition is not moved.
  if (fBufferStart + fFill > fSize) fFill = fSize > fBufferStart ? fSize - fBufferStart : 0;
  fError = SInt16(fFile->SetSize(size));
  return fError;
}

SInt32 VFileStream::SetPos(SInt32 position) {
  // The end-of-data state does not stop a seek, so a reader that went too far can be moved back
  // and continue.
  if (fError > kStreamEndOfDataErr || fError < 0) return fError;
  if (!fOpen) return kStreamNotOpenErr;
  if (position < 0) return kFileOtherErr;
  UInt32 p = UInt32(position);
  if (fWriting) {
    if (p < fBufferStart || p > fBufferStart + fFill) {
      // Set before the flush because Flush restarts the buffer at fPosition. A move within the
      // buffered range, its end included, needs no flush.
      fPosition = p;
      Flush();
      if (fError != kStreamNoError) return fError;
    }
    fPosition = p;
    if (fFill == 0) fBufferStart = p;
    if (p > fSize) {
      SInt32 err = fFile->SetSize(position);
      if (err == kFileNoError)
        fSize = p;
      else
        fError = SInt16(err);
    }
  } else {
    fPosition = p;
    // The position is kept even past the end; a position equal to fSize is still valid.
    fError = p > fSize ? kStreamEndOfDataErr : kStreamNoError;
  }
  return fError;
}

// Leaves fPosition alone. The offset is answered plus 1 so that a match at offset 0 differs from
// no match.
SInt32 VFileStream::Find(const void* pattern, SInt32 n) {
  if (!fOpen || fWriting || fError != kStreamNoError) return 0;
  char window[1024];
  UInt32 windowStart = 0, windowFill = 0;
  for (UInt64 at = fPosition; at + UInt64(n) <= fSize; ++at) {
    const char* bytes = nullptr;
    if (fBuffer && at >= fBufferStart && at + UInt64(n) <= UInt64(fBufferStart) + fFill) {
      bytes = fBuffer + (at - fBufferStart);
    } else {
      // Reloading from the current offset keeps matches that straddle two windows. For 4 bytes and
      // a window from 0 to 1023, offset 1020 still fits and 1021 reloads from 1021.
      if (!(windowFill > 0 && at >= windowStart &&
            at + UInt64(n) <= UInt64(windowStart) + windowFill)) {
        SInt32 got = sizeof window;
        SInt32 err = fFile->GetDataAt(SInt32(at), window, &got);
        if (err != kFileNoError && err != kFileEndOfFileErr) return 0;
        windowStart = UInt32(at);
        windowFill = UInt32(got);
        if (UInt64(got) < UInt64(n)) return 0;
      }
      bytes = window + (at - windowStart);
    }
    if (std::memcmp(bytes, pattern, size_t(n)) == 0) return SInt32(at + 1);
  }
  return 0;
}

SInt32 VFileStream::FindByte(UInt8 value) { return Find(&value, 1); }
// The value is compared as it lies in memory, in the machine's own byte order.
SInt32 VFileStream::FindWord(UInt16 value) { return Find(&value, 2); }
SInt32 VFileStream::FindLong(UInt32 value) { return Find(&value, 4); }

SInt32 VFileStream::SetBufferSize(SInt32 capacity) {
  if (fOpen && fWriting) Flush();
  FreeBuffer();
  fCapacity = capacity < 0 ? 0 : capacity;
  // With capacity 0 an open stream goes on without a buffer, and its transfers go straight to the
  // file.
  if (fOpen && fCapacity != 0) AllocateBuffer();
  if (!fOpen) return kStreamNoError;  // kept for the next opening
  // AllocateBuffer set the start to 0; the empty buffer belongs at the current position.
  fBufferStart = fPosition;
  return fError;
}
