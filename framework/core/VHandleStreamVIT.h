// VHandleStreamVIT: the typed stream whose storage is a growing byte array in
// a relocatable block. Objects save their typed records into such blocks and
// load them back (VStreamableObject::SaveToHandleVIT / LoadFromHandleVIT);
// the debugger keeps its break and catch lists this way.
//
// The block holds exactly what was written: the typed stream's 4-byte header
// (written when the stream is opened for writing), then the record. Writes
// only append: a write anywhere but at the end is refused.
#pragma once

#include "framework/core/VDataArray.h"
#include "framework/system/VStreamVIT.h"

class VHandleStreamVIT : public VStreamVIT {
 public:
  // An empty storage block that grows by 100 bytes at a time.
  VHandleStreamVIT();
  // Disposes of the storage block.
  ~VHandleStreamVIT() override;

  // Copies n bytes from the position and advances it. Fewer left: copies
  // those, answers -39 (end of data) and leaves the position at the end.
  SInt32 ReadData(void* out, SInt32 n) override;
  // Appends n bytes; -1 (nothing written, error field unchanged) when the
  // position is not at the end, -108 when the block cannot grow.
  SInt32 WriteData(const void* data, SInt32 n) override;

  // Disposes of the current storage and adopts block (the stream owns it
  // now); everything in it counts as written; the position returns to 0.
  // Answers 0.
  SInt32 SetHandle(Handle block);
  // Hands the storage to the caller trimmed to the bytes written, and starts
  // again empty. Answers 0.
  SInt32 DetachHandle(Handle* out);
  // Gives the adopted block back without disposing or trimming it; the
  // stream is left without storage until SetHandle.
  Handle ReleaseHandle();

  // Bytes stored.
  SInt32 GetCount() const { return fStorage.GetCount(); }

 private:
  // The byte array, able to adopt a block and to give it away.
  class Storage : public VDataArray {
   public:
    Storage() : VDataArray(100, 0) {}
    // Disposes of the current block; block (or a new empty one) becomes the
    // storage, with count and capacity its size.
    void Adopt(Handle block);
    // The block, given away as it is; the array is left without one.
    Handle Surrender();
    const char* Bytes() const { return static_cast<const char*>(GetDataPtr()); }
  };

  Storage fStorage;
};
