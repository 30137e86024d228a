// VFileStream: the stream over one fork of a VFile, with a single memory
// buffer between the stream's small typed transfers and the file's fork.
//
// While writing, the bytes from the buffer start for `fill` bytes are newer
// in the buffer than in the file; everything else is already in the file.
// While reading, the buffer holds a copy of the file from the buffer start.
// Transfers larger than the buffer bypass it. A writing stream attaches
// itself to its file, so file reads flush it first, the file's size reports
// the stream's and a second writing stream is refused (202).
#pragma once

#include "framework/system/VFileError.h"
#include "framework/system/VStream.h"

class VFile;

class VFileStream : public VStream {
 public:
  // The file is not owned and must outlive the stream.
  explicit VFileStream(VFile* file, bool resourceFork = false);
  // Frees the buffer and closes a file the stream opened; an open writing
  // stream is flushed and detached first so no written byte is lost.
  ~VFileStream() override;

  SInt32 DoOpenReading() override;
  SInt32 DoOpenWriting() override;
  SInt32 DoCloseReading() override;
  // Answers the first failure among the final flush, the trim and the close.
  SInt32 DoCloseWriting(bool trim) override;
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  SInt32 DoGetData(void* buffer, SInt32* count) override;
  SInt32 GetSize() override { return SInt32(fSize); }
  SInt32 GetPos() override;
  SInt32 DoSetSize(SInt32 size) override;
  SInt32 SetPos(SInt32 position) override;
  // Offset of the next match from the position, plus 1; 0 when none.
  SInt32 FindByte(UInt8 value) override;
  SInt32 FindWord(UInt16 value) override;
  SInt32 FindLong(UInt32 value) override;

  // Writes the unflushed bytes to the file.
  void Flush();
  // Flushes (writing), frees the buffer and takes a new capacity (0 = 65,536
  // at the next opening).
  SInt32 SetBufferSize(SInt32 capacity);
  bool IsOpen() const { return fOpen; }
  bool HasBuffer() const { return fBuffer != nullptr; }
  SInt32 GetBufferCapacity() const { return fCapacity; }
  VFileErrorStack& GetErrorStack() { return fErrors; }

 private:
  void AllocateBuffer();
  void FreeBuffer();
  SInt32 Find(const void* pattern, SInt32 n);
  void CopyNewestFileError();
  SInt32 FinishClose(SInt32 firstError);

  bool fOpenedByStream = false;
  bool fOpen = false;
  bool fWriting = false;
  bool fResourceFork;
  VFile* fFile;
  UInt32 fPosition = 0;
  UInt32 fSize = 0;
  UInt32 fBufferStart = 0;
  UInt32 fFill = 0;
  SInt32 fCapacity = 0;
  char* fBuffer = nullptr;
  VFileErrorStack fErrors;
};
