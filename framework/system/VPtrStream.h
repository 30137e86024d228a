// VPtrStream: a read-only stream over a byte range that belongs to the caller.
// Every write answers 205 (not supported).
#pragma once

#include "framework/system/VStream.h"

class VPtrStream : public VStream {
 public:
  // The range must stay valid while the stream is used.
  VPtrStream(const void* data, SInt32 size);
  ~VPtrStream() override;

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
  bool fOpen = false;
  const char* fData;
  SInt32 fPos = 0;
  SInt32 fSize;
};
