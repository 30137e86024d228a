// VHandleStream: a stream over a relocatable block (a framework handle).
//
// The block is locked for as long as the stream is open, so its address stays
// valid between transfers. Writing grows the block as needed (the written
// size plus 1,024 bytes at a time); closing for writing with trim sets the
// block to the bytes written. The block belongs to the caller, who disposes it.
#pragma once

#include <cstdint>

#include "framework/system/VStream.h"

class VHandleStream : public VStream {
 public:
  // Works on *block. When *block is null a new empty block is made through
  // the framework memory manager and stored back (the caller owns it). With
  // no pointer at all the stream makes a block of its own and disposes it.
  explicit VHandleStream(Handle* block);
  ~VHandleStream() override;

  Handle GetHandle() const { return fHandle; }

  SInt32 DoOpenReading() override;
  SInt32 DoOpenWriting() override;
  SInt32 DoCloseReading() override;
  SInt32 DoCloseWriting(bool trim) override;
  SInt32 DoPutData(const void* bytes, SInt32 count) override;
  SInt32 DoGetData(void* buffer, SInt32* count) override;
  SInt32 GetSize() override;
  SInt32 GetPos() override;
  SInt32 DoSetSize(SInt32 size) override;
  SInt32 SetPos(SInt32 position) override;

 private:
  bool HasBlock() const { return fData != nullptr && fData != NoBlock(); }
  static char* NoBlock() { return reinterpret_cast<char*>(~std::uintptr_t(0)); }
  void Relock();
  void Clear();

  bool fOpen = false;
  bool fWriting = false;
  bool fOwnsHandle = false;
  Handle fHandle = nullptr;
  char* fData = nullptr;  // the locked block, or NoBlock() while an empty block is open for writing
  SInt32 fPos = 0;
  SInt32 fDataSize = 0;
  SInt32 fAllocatedSize = 0;
};
