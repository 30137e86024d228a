/*
 * Keeps a growing run of bytes in a relocatable handle and moves numbers, strings, escaped text
 * and templated records in and out of it. The put functions end in PutBufferBytes, which asks
 * ReserveBufferBytes for room, the one place that grows the handle; the get functions end in
 * GetBufferBytes, which lets HandleBufferCanRead check the bounds before it copies and moves the
 * position. A buffer has to be initialised or attached before use, and the error field shared by
 * both sides stops later calls after a failure. Growth may move the bytes, so the handle is
 * dereferenced afresh after an append.
 */
#include "framework/system/HandleBuffer.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "framework/core/VString.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace {

// The first allocation, and the step that growth rounds to. An attached or trimmed buffer may have
// a capacity that is no multiple of it.
constexpr SInt32 kHandleBufferBlock = 4096;

// Shared by the three attach functions. It overwrites data without freeing a handle the buffer
// already held, so dispose an owned one first. The answer is the size of the handle, not the
// clamped length: a length of 10 on a 6-byte handle gives length 6.
SInt32 AttachWith(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 length, SInt32 position) {
  const SInt32 size = handle ? SInt32(GetHandleSize(handle)) : 0;
  buffer->data = handle;
  buffer->capacity = size;
  buffer->length = length < 0 ? 0 : (length > size ? size : length);
  // Clamped against the length just set, so the length has to come first: with 6 bytes, length 4
  // and position 5, the position becomes 4.
  buffer->position = position < 0 ? 0 : (position > buffer->length ? buffer->length : position);
  buffer->swap = swap;
  buffer->plainAlloc = 1;
  buffer->error = 0;
  return size;
}

// Reads count bytes at the position without moving it; false (and the
// sticky error) past the end.
bool HandleBufferCanRead(HandleBuffer* buffer, SInt32 count) {
  if (buffer->error != 0) return false;
  // The sum is taken in 64 bits, because position 1 plus a count of 0x7FFFFFFF would overflow 32
  // bits and could pass the test.
  if (SInt64(buffer->position) + count > buffer->length || buffer->data == nullptr) {
    buffer->error = kHandleBufferReadPastEnd;
    return false;
  }
  return true;
}

}  // namespace

// One set of hooks serves all buffers. The reference is to the static itself, so assigning through
// it installs or clears them for the whole program.
HandleBufferHooks& CurrentHandleBufferHooks() {
  static HandleBufferHooks hooks;
  return hooks;
}

// Overwrites the fields without looking at them, so a buffer that still owns a handle must be
// disposed first.
OSErr InitHandleBuffer(HandleBuffer* buffer, UInt8 swap, UInt8 plainAlloc) {
  buffer->data =
      plainAlloc ? AllocHandle(kHandleBufferBlock) : AllocHandleQuiet(kHandleBufferBlock);
  buffer->error = LastFileError();
  buffer->capacity = buffer->data ? kHandleBufferBlock : 0;
  buffer->length = 0;
  buffer->position = 0;
  buffer->swap = swap;
  buffer->plainAlloc = plainAlloc;
  if (buffer->data == nullptr) {
    // A failed start always leaves a non-zero error, so later puts are refused. The -1 answered
    // here is not that error: the memory error stays in the field.
    if (buffer->error == 0) buffer->error = memFullErr;
    return -1;
  }
  return noErr;
}

SInt32 AttachHandleBuffer(HandleBuffer* buffer, UInt8 swap, Handle handle) {
  return AttachWith(buffer, swap, handle, handle ? SInt32(GetHandleSize(handle)) : 0, 0);
}

SInt32 AttachHandleBufferLength(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 length) {
  return AttachWith(buffer, swap, handle, length, 0);
}

SInt32 AttachHandleBufferAt(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 start) {
  return AttachWith(buffer, swap, handle, handle ? SInt32(GetHandleSize(handle)) : 0, start);
}

// Affects later calls only; bytes already in the buffer keep the order they were written in.
void SetBufferSwap(HandleBuffer* buffer, UInt8 swap) { buffer->swap = swap; }

Handle TrimBufferHandle(HandleBuffer* buffer) {
  if (buffer->data == nullptr) return nullptr;
  // If the resize fails the handle is still answered, and capacity keeps the old size, so it goes
  // on matching the block.
  if (ResizeHandle(buffer->data, buffer->length) == noErr) buffer->capacity = buffer->length;
  return buffer->data;
}

// Only dereferences the handle; nothing here pins the block in place.
UInt8* LockBufferData(HandleBuffer* buffer) {
  return buffer->data ? reinterpret_cast<UInt8*>(*buffer->data) : nullptr;
}

SInt32 GetBufferLength(const HandleBuffer* buffer) { return buffer->length; }
SInt32 GetBufferPosition(const HandleBuffer* buffer) { return buffer->position; }

void DisposeHandleBuffer(HandleBuffer* buffer) {
  FreeHandle(buffer->data);
  // Cleared so that a second dispose does not pass on a handle already freed.
  buffer->data = nullptr;
  buffer->capacity = 0;
  buffer->length = 0;
  buffer->position = 0;
}

// A negative count gives null without setting the error, so null alone does not prove that the
// buffer has failed.
UInt8* ReserveBufferBytes(HandleBuffer* buffer, SInt32 count) {
  if (buffer->error != 0 || buffer->data == nullptr || count < 0) return nullptr;
  if (SInt64(buffer->length) + count > buffer->capacity) {
    // Rounding down takes off at most 4,095, so the result is never less than count plus twice the
    // old capacity, which covers length plus count. An empty attached handle asked for 1 byte gets
    // 1 + 0 + 4,095 = 4,096.
    const SInt64 wanted = SInt64(count) + 2 * SInt64(buffer->capacity) + kHandleBufferBlock - 1;
    const SInt64 capacity = wanted - wanted % kHandleBufferBlock;
    // Capacity is a signed 32-bit field, so a larger size is refused before the handle is touched.
    if (capacity > 0x7FFFFFFF) {
      buffer->error = memFullErr;
      return nullptr;
    }
    const OSErr err = buffer->plainAlloc ? ResizeHandle(buffer->data, Size(capacity))
                                         : ResizeHandleQuiet(buffer->data, Size(capacity));
    if (err != noErr) {
      buffer->error = err;
      return nullptr;
    }
    buffer->capacity = SInt32(capacity);
  }
  // Computed after the resize, which may have moved the block, and before length grows, so that it
  // points at the first new byte.
  UInt8* room = reinterpret_cast<UInt8*>(*buffer->data) + buffer->length;
  buffer->length += count;
  return room;
}

// The source must lie outside this buffer: growing may move the block before the copy is made.
OSErr PutBufferBytes(HandleBuffer* buffer, const void* source, SInt32 count) {
  if (buffer->error != 0) return buffer->error;
  if (buffer->data == nullptr || count <= 0) return noErr;
  UInt8* room = ReserveBufferBytes(buffer, count);
  if (room == nullptr) return buffer->error;
  std::memcpy(room, source, size_t(count));
  return noErr;
}

OSErr PutBufferChar(HandleBuffer* buffer, UInt8 byte) { return PutBufferBytes(buffer, &byte, 1); }

OSErr PutBufferCString(HandleBuffer* buffer, const char* text) {
  if (text == nullptr) return buffer->error;
  return PutBufferBytes(buffer, text, SInt32(std::strlen(text)));
}

OSErr PutBufferCText(HandleBuffer* buffer, const char* text) {
  return PutBufferCString(buffer, text);
}

OSErr PutBufferPString(HandleBuffer* buffer, ConstStr255Param text) {
  return PutBufferBytes(buffer, text, SInt32(text[0]) + 1);
}

OSErr PutBufferShort(HandleBuffer* buffer, SInt16 value) {
  UInt8 bytes[2];
  platform::WriteBE16(bytes, UInt16(value));
  // The bytes are big-endian whatever the host's order, so one exchange gives the reverse: 0x1234
  // goes in as 12 34, or as 34 12 when swapping.
  if (buffer->swap) std::swap(bytes[0], bytes[1]);
  return PutBufferBytes(buffer, bytes, 2);
}

OSErr PutBufferLong(HandleBuffer* buffer, SInt32 value) {
  UInt8 bytes[4];
  platform::WriteBE32(bytes, UInt32(value));
  if (buffer->swap) {
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
  }
  return PutBufferBytes(buffer, bytes, 4);
}

OSErr PutBufferSwapped(HandleBuffer* buffer, const void* source, SInt32 count,
                       SInt16 templateNumber) {
  // Noted before the append, because afterwards length already includes the new bytes and would no
  // longer show where the record begins.
  const SInt32 start = buffer->length;
  const Handle before = buffer->data;
  OSErr err = PutBufferBytes(buffer, source, count);
  // With no handle the append answers noErr and stores nothing, so the null test keeps the
  // conversion from dereferencing null.
  if (err != noErr || !buffer->swap || before == nullptr || count <= 0) return err;
  auto* swap = CurrentHandleBufferHooks().swapToFileOrder;
  err = swap ? swap(templateNumber, *buffer->data + start, count) : OSErr(paramErr);
  // The appended bytes stay and are counted even though their conversion failed; the sticky error
  // is what tells the caller not to use them.
  if (err != noErr) buffer->error = err;
  return err;
}

// Copies unchanged stretches in one piece and breaks them only at a byte to replace or drop. For
// "a<b" it puts "a", then "&lt;", then "b". A failure midway needs no early exit, since the sticky
// error makes the later puts answer it too.
OSErr PutBufferEscaped(HandleBuffer* buffer, const void* text, SInt32 count) {
  if (text == nullptr || count <= 0) return buffer->error;
  const auto* bytes = static_cast<const UInt8*>(text);
  // Only a double-byte system script has characters whose second byte may
  // look like markup; in the Roman script every byte stands alone.
  const bool doubleByte = GetSystemScript() != smRoman;
  OSErr err = buffer->error;
  SInt32 runStart = 0;
  auto flush = [&](SInt32 end) {
    if (end > runStart) err = PutBufferBytes(buffer, bytes + runStart, end - runStart);
  };
  for (SInt32 i = 0; i < count; ++i) {
    const UInt8 c = bytes[i];
    if (doubleByte && CharacterByteType(bytes + i, 0, smSystemScript) == smFirstByte) {
      ++i;  // both bytes of the character stay in the run, whatever the second is
      continue;
    }
    const char* replacement = nullptr;
    char numeric[8];
    switch (c) {
      case '"': replacement = "&quot;"; break;
      case '&': replacement = "&amp;"; break;
      case '\'': replacement = "&apos;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      case '\t':
        // Tab gives "&#009;", 6 characters and a terminating zero, which fits the 8 bytes. The
        // array is used up within the same turn of the loop.
        std::snprintf(numeric, sizeof numeric, "&#%03d;", c);
        replacement = numeric;
        break;
      default: break;
    }
    const bool dropped = c < 32 && c != '\t' && c != '\n' && c != '\r';
    if (replacement == nullptr && !dropped) continue;
    flush(i);
    // The next run starts after this byte, which is how a dropped control byte disappears without
    // a replacement.
    runStart = i + 1;
    if (replacement) err = PutBufferCString(buffer, replacement);
  }
  flush(count);
  return err;
}

OSErr PutBufferEscapedCString(HandleBuffer* buffer, const char* text) {
  if (text == nullptr) return buffer->error;
  return PutBufferEscaped(buffer, text, SInt32(std::strlen(text)));
}

OSErr PutBufferVString(HandleBuffer* buffer, const VString& text, bool raw) {
  if (buffer->error != 0) return buffer->error;
  const SInt32 length = text.GetLength();
  if (length <= 0) return noErr;
  // A conversion may take two bytes for a character, and keeps room for a
  // line end; short strings fit the local buffer.
  UInt8 local[256];
  UInt8* block = local;
  SInt32 room = sizeof local;
  if (length >= 256) {
    // For 301 characters this makes 604 bytes.
    room = 2 * length + 2;
    block = static_cast<UInt8*>(platform::NewObjectMemory(size_t(room)));
  }
  const SInt32 n = text.ToBlock(block, room, kCharSetMacRoman);
  const OSErr err = raw ? PutBufferBytes(buffer, block, n) : PutBufferEscaped(buffer, block, n);
  if (block != local) platform::DisposeObjectMemory(block);
  return err;
}

OSErr GetBufferBytes(HandleBuffer* buffer, void* destination, SInt32 count) {
  if (buffer->error != 0) return buffer->error;
  if (count <= 0) return noErr;
  if (!HandleBufferCanRead(buffer, count)) return buffer->error;
  std::memcpy(destination, *buffer->data + buffer->position, size_t(count));
  buffer->position += count;
  return noErr;
}

OSErr GetBufferPString(HandleBuffer* buffer, StringPtr destination) {
  UInt8 length = 0;
  OSErr err = GetBufferBytes(buffer, &length, 1);
  if (err != noErr) return err;
  // The length is one byte, so at most 255 characters follow it and the 256-byte destination is
  // enough.
  err = GetBufferBytes(buffer, destination + 1, length);
  // When the characters are cut short the caller gets an empty string, though the length byte has
  // already been read and the position stays behind it.
  destination[0] = err == noErr ? length : 0;
  return err;
}

// A stored 0 and a failed read both answer 0; only the error tells them apart.
SInt16 GetBufferShort(HandleBuffer* buffer, OSErr* error) {
  UInt8 bytes[2] = {};
  const OSErr err = GetBufferBytes(buffer, bytes, 2);
  if (error) *error = err;
  if (err != noErr) return 0;
  if (buffer->swap) std::swap(bytes[0], bytes[1]);
  return SInt16(platform::ReadBE16(bytes));
}

SInt32 GetBufferLong(HandleBuffer* buffer, OSErr* error) {
  UInt8 bytes[4] = {};
  const OSErr err = GetBufferBytes(buffer, bytes, 4);
  if (error) *error = err;
  if (err != noErr) return 0;
  if (buffer->swap) {
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
  }
  return SInt32(platform::ReadBE32(bytes));
}

OSErr GetBufferSwapped(HandleBuffer* buffer, void* destination, SInt32 count,
                       SInt16 templateNumber) {
  OSErr err = GetBufferBytes(buffer, destination, count);
  if (err != noErr || !buffer->swap || count <= 0) return err;
  auto* swap = CurrentHandleBufferHooks().swapByTemplate;
  err = swap ? swap(templateNumber, destination, count) : OSErr(paramErr);
  // By now the position has moved and the destination has been written, so a failed conversion
  // cannot be tried again from this buffer without resetting both error and position.
  if (err != noErr) buffer->error = err;
  return err;
}

OSErr GetBufferWordBlock(HandleBuffer* buffer, HandleBufferWordBlock* block) {
  block->tag = kWordBlockUnread;
  UInt8 bytes[16];
  // All 16 bytes are asked for at once, so a short buffer leaves the words untouched and the
  // position where it was.
  const OSErr err = GetBufferBytes(buffer, bytes, sizeof bytes);
  if (err != noErr) return err;
  for (int i = 0; i < 8; ++i) {
    const UInt8* word = bytes + 2 * i;
    block->words[i] =
        SInt16(buffer->swap ? UInt16(word[1] << 8 | word[0]) : platform::ReadBE16(word));
  }
  block->tag = kWordBlockRead;
  return noErr;
}

// A character that is no hexadecimal digit counts as 0 and is not reported: 'a','7' gives 0xA7 and
// 'G','7' gives 0x07.
UInt8 HexPairToByte(char high, char low) {
  auto digit = [](char c) -> UInt8 {
    if (c >= '0' && c <= '9') return UInt8(c - '0');
    if (c >= 'A' && c <= 'F') return UInt8(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return UInt8(c - 'a' + 10);
    return 0;
  };
  return UInt8(digit(high) << 4 | digit(low));
}

void ByteToHexPString(UInt8 byte, Str255 out) {
  static const char kDigits[] = "0123456789ABCDEF";
  out[0] = 2;
  out[1] = UInt8(kDigits[byte >> 4]);
  out[2] = UInt8(kDigits[byte & 15]);
}

CBufferTemp::CBufferTemp(UInt8 swap, UInt8 plainAlloc) {
  // A constructor cannot answer an error, so callers learn of a failed allocation from GetError or
  // from their first put.
  IgnoreError(InitHandleBuffer(&fBuffer, swap, plainAlloc), "the sticky error keeps it");
}

CBufferTemp::~CBufferTemp() { DisposeHandleBuffer(&fBuffer); }

OSErr CBufferTemp::PutBytes(const void* source, SInt32 count) {
  return PutBufferBytes(&fBuffer, source, count);
}
OSErr CBufferTemp::PutShort(SInt16 value) { return PutBufferShort(&fBuffer, value); }
OSErr CBufferTemp::PutLong(SInt32 value) { return PutBufferLong(&fBuffer, value); }
OSErr CBufferTemp::PutCString(const char* text) { return PutBufferCString(&fBuffer, text); }

Handle CBufferTemp::GetHandle() { return TrimBufferHandle(&fBuffer); }

Handle CBufferTemp::DetachHandle() {
  Handle h = TrimBufferHandle(&fBuffer);
  // Cleared so that the destructor does not free the handle the caller now owns. The buffer must
  // be initialised or attached again before it can hold more bytes.
  fBuffer.data = nullptr;
  fBuffer.capacity = 0;
  fBuffer.length = 0;
  fBuffer.position = 0;
  return h;
}
