/*
 * Keeps a message as a singly linked list of segments, appended at the tail and walked in that
 * order. A segment's bytes lie in its own buffer, in an outside block or in the UTF-8 handle made
 * by conversion, and BytesOf picks the place by looking at conversion before kind. ConvertToUtf8
 * moves a segment to its handle and gives up the old storage, so the destructor frees just one
 * place per segment. AddBuffer and the First/Next walk share fCurrent, so the walk belongs after
 * the last write.
 */
#include "server/services/soap/NetBufferPool.h"

#include <algorithm>
#include <new>

#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"
#include "platform/TextEncoding.h"

namespace server {

namespace {

// Clearing the pointer makes a second call do nothing. A borrowed block is merely forgotten, since
// its owner still uses it.
void NetReleaseBlock(NetBufferSegment* segment) {
  if (segment->block == nullptr) return;
  if (segment->borrowed == 0) {
    if (segment->release != nullptr)
      segment->release(segment->block);
    else
      DisposePtr(static_cast<Ptr>(segment->block));
  }
  segment->block = nullptr;
}

// Mac Roman bytes as UTF-8 into a handle of three bytes per byte (the most
// one Mac Roman character takes), cut to what was written.
Handle NetMacRomanToUtf8(const UInt8* bytes, SInt32 count) {
  // Reserving the worst case up front means the loop has no need to grow the handle: the 4 bytes
  // "caf\x8E" reserve 12 and use 5.
  Handle out = AllocHandleQuiet(Size(count) * 3);
  if (out == nullptr) return nullptr;
  auto* dest = reinterpret_cast<UInt8*>(*out);
  SInt32 written = 0;
  for (SInt32 i = 0; i < count; ++i) {
    const UniChar unit = MacRomanToUnicode(bytes[i]);
    SInt32 consumed = 0, produced = 0;
    EncodeUTF8(&unit, 1, &consumed, dest + written, 3, &produced);
    written += produced;
  }
  // The trim matters beyond saving memory, because BytesOf takes the handle's size as the
  // segment's length.
  SetHandleSize(out, written);
  return out;
}

// Segments come from the program's allocator, so its failure hooks reach them.
NetBufferSegment* NetNewSegment() {
  // NewPtr hands back raw bytes; the placement new runs the member initialisers, which give the
  // null pointers and zero lengths the other functions test for.
  void* raw = NewPtr(sizeof(NetBufferSegment));
  return raw == nullptr ? nullptr : new (raw) NetBufferSegment;
}

// Mirrors NetNewSegment: the destructor is called by hand and the memory goes back through
// DisposePtr, as a plain delete would use a different allocator.
void NetFreeSegment(NetBufferSegment* segment) {
  segment->~NetBufferSegment();
  DisposePtr(reinterpret_cast<Ptr>(segment));
}

}  // namespace

Net_BufferPool::~Net_BufferPool() {
  NetBufferSegment* segment = fFirst;
  while (segment != nullptr) {
    NetBufferSegment* next = segment->next;
    // Tested before kind, because conversion has already released the segment's buffer or block.
    if (segment->conversion == kNetConverted) {
      FreeHandle(segment->converted);
    } else if (segment->kind == 1) {
      DisposeHandleBuffer(&segment->buffer);
    } else {
      NetReleaseBlock(segment);
    }
    NetFreeSegment(segment);
    segment = next;
  }
}

void Net_BufferPool::Append(NetBufferSegment* segment) {
  if (fLast == nullptr)
    fFirst = segment;
  else
    fLast->next = segment;
  fLast = segment;
}

HandleBuffer* Net_BufferPool::AddBuffer(SInt32 convert) {
  auto* segment = NetNewSegment();
  // Text written to this fallback follows the current segment's conversion mark; convert has no
  // effect on it.
  if (segment == nullptr) return fCurrent != nullptr ? &fCurrent->buffer : nullptr;
  segment->kind = 1;
  segment->conversion = convert != 0 ? kNetConvertFromMacRoman : kNetSendAsIs;
  // A failed first allocation leaves the buffer's sticky error for the
  // writer's checks; the segment then sends nothing.
  (void)InitHandleBuffer(&segment->buffer, 0, 0);
  Append(segment);
  fCurrent = segment;
  return &segment->buffer;
}

void Net_BufferPool::AddExternal(void* block, SInt32 length, SInt32 convert, SInt32 borrowed,
                                 NetBlockRelease release) {
  auto* segment = NetNewSegment();
  if (segment == nullptr) {
    // The pool was given the block: it goes now rather than never.
    NetBufferSegment orphan;
    // A segment on the stack carries the same three fields, so the block follows the same borrowed
    // and release rules as a linked one.
    orphan.block = block;
    orphan.borrowed = borrowed;
    orphan.release = release;
    NetReleaseBlock(&orphan);
    return;
  }
  segment->kind = 0;
  segment->block = block;
  // A null block or a negative length counts as 0, which keeps such a segment from lowering the
  // total.
  segment->blockLength = block != nullptr && length > 0 ? length : 0;
  segment->borrowed = borrowed;
  segment->release = release;
  segment->conversion = convert != 0 ? kNetConvertFromMacRoman : kNetSendAsIs;
  Append(segment);
}

HandleBuffer* Net_BufferPool::GetFirstBuffer() {
  return fFirst != nullptr && fFirst->kind == 1 ? &fFirst->buffer : nullptr;
}

const UInt8* Net_BufferPool::BytesOf(const NetBufferSegment* segment, SInt32* length) {
  if (segment->conversion == kNetConverted) {
    *length = segment->converted == nullptr ? 0 : SInt32(GetHandleSize(segment->converted));
    return segment->converted == nullptr ? nullptr
                                         : reinterpret_cast<const UInt8*>(*segment->converted);
  }
  if (segment->kind == 1) {
    *length = segment->buffer.data == nullptr ? 0 : segment->buffer.length;
    return segment->buffer.data == nullptr ? nullptr
                                           : reinterpret_cast<const UInt8*>(*segment->buffer.data);
  }
  *length = segment->blockLength;
  return static_cast<const UInt8*>(segment->block);
}

SInt32 Net_BufferPool::GetTotalLength() const {
  // Summed in 64 bits and then capped: two segments of 1,500,000,000 bytes answer 2147483647
  // instead of a wrapped negative number.
  SInt64 total = 0;
  for (const NetBufferSegment* segment = fFirst; segment != nullptr; segment = segment->next) {
    SInt32 length = 0;
    BytesOf(segment, &length);
    total += length;
  }
  return SInt32(std::min<SInt64>(total, 0x7FFFFFFF));
}

OSErr Net_BufferPool::ConvertToUtf8() {
  OSErr result = noErr;
  for (NetBufferSegment* segment = fFirst; segment != nullptr; segment = segment->next) {
    // Segments already converted are skipped too, so a call repeated after a memory failure
    // retries just the ones still marked.
    if (segment->conversion != kNetConvertFromMacRoman) continue;
    SInt32 length = 0;
    const UInt8* bytes = BytesOf(segment, &length);
    Handle converted = NetMacRomanToUtf8(bytes, length);
    if (converted == nullptr) {
      // Left marked: the Mac Roman bytes still go out rather than nothing.
      result = memFullErr;
      continue;
    }
    // The old storage may go only now, since bytes pointed into it during the conversion.
    segment->converted = converted;
    segment->conversion = kNetConverted;
    if (segment->kind == 1)
      DisposeHandleBuffer(&segment->buffer);
    else
      NetReleaseBlock(segment);
  }
  return result;
}

const UInt8* Net_BufferPool::First(SInt32* length) {
  fCurrent = fFirst;
  if (fCurrent == nullptr) {
    *length = 0;
    return nullptr;
  }
  return BytesOf(fCurrent, length);
}

const UInt8* Net_BufferPool::Next(SInt32* length) {
  // Past the end fCurrent stays null, so further calls keep answering null and 0.
  if (fCurrent != nullptr) fCurrent = fCurrent->next;
  if (fCurrent == nullptr) {
    *length = 0;
    return nullptr;
  }
  return BytesOf(fCurrent, length);
}

}  // namespace server
