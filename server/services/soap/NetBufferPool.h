// Net_BufferPool: a message assembled in pieces before it goes over the
// network. The program writes text into buffers of the pool's own; blocks
// made elsewhere (a BLOB's Base64 text) are linked in as they are, never
// copied. Segments written in Mac Roman are marked for conversion and turned
// into UTF-8 in one pass just before sending; the sender then walks the
// segments with First/Next and sends each with one call, never joining them.
//
// Ownership: the pool owns its buffers, the converted handles and every
// outside block not added as borrowed, and releases them when destroyed.
#pragma once

#include "framework/core/VObject.h"
#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

// How an outside block is given back; null means a plain block of NewPtr.
using NetBlockRelease = void (*)(void* block);

// Whether a segment's bytes are converted before sending.
enum NetConversion : SInt32 {
  kNetSendAsIs = 0,
  kNetConvertFromMacRoman = 1,
  kNetConverted = 2,
};

struct NetBufferSegment {
  SInt32 kind = 0;      // 1: owns `buffer`; 0: refers to `block`
  SInt32 borrowed = 0;  // outside blocks only: the pool never releases it
  HandleBuffer buffer;
  void* block = nullptr;
  SInt32 blockLength = 0;
  NetBlockRelease release = nullptr;
  SInt32 conversion = kNetSendAsIs;
  Handle converted = nullptr;  // the UTF-8 bytes once converted
  NetBufferSegment* next = nullptr;
};

class Net_BufferPool : public VObject {
 public:
  Net_BufferPool() = default;
  ~Net_BufferPool() override;
  Net_BufferPool(const Net_BufferPool&) = delete;
  Net_BufferPool& operator=(const Net_BufferPool&) = delete;

  // Appends a segment with a fresh buffer (marked for conversion when
  // convert is non-zero), makes it current and answers its buffer. When no
  // segment can be made, the current segment's buffer (null when none).
  HandleBuffer* AddBuffer(SInt32 convert);
  // Appends a segment over an outside block; the current segment stays. The
  // pool releases the block (through release, or as a plain block) unless
  // borrowed is non-zero. Nothing is added when memory runs out; the block
  // is then released as it would have been.
  void AddExternal(void* block, SInt32 length, SInt32 convert, SInt32 borrowed,
                   NetBlockRelease release);

  // The first segment's buffer, null for an empty pool (or an outside block
  // first).
  HandleBuffer* GetFirstBuffer();
  // The bytes of every segment together.
  SInt32 GetTotalLength() const;
  // Converts every segment marked for conversion to UTF-8 and releases its
  // Mac Roman bytes. A segment whose UTF-8 handle cannot be made is left
  // marked and is sent as it is. Answers memFullErr in that case, else noErr.
  OSErr ConvertToUtf8();

  // Walks the segments: First makes the first current, Next moves on; each
  // answers the segment's bytes and count (null and 0 past the last).
  const UInt8* First(SInt32* length);
  const UInt8* Next(SInt32* length);

 private:
  static const UInt8* BytesOf(const NetBufferSegment* segment, SInt32* length);
  void Append(NetBufferSegment* segment);

  NetBufferSegment* fFirst = nullptr;
  NetBufferSegment* fCurrent = nullptr;
  NetBufferSegment* fLast = nullptr;
};

}  // namespace server
