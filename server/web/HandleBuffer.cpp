// Placeholder bodies: the buffer's owner replaces this file.
#include "server/web/HandleBuffer.h"

#include <cstring>
#include <utility>

#include "framework/system/HandleUtilities.h"
#include "platform/Memory.h"

// Keeps a growable byte stream in a Handle: writes append at length, reads advance position, and
// the two offsets move independently. The typed calls that carry bytes go through PutBufferBytes
// and GetBufferBytes, which share the error field: once it is nonzero both return it and copy
// nothing, until an init or attach rebuilds the record. A buffer must be initialised or attached
// before use, and disposing it frees its handle, an attached one included. CBufferTemp ties init
// and dispose to its own lifetime.
SInt16 InitHandleBuffer(HandleBuffer* buffer, UInt8 swap, UInt8 plainAlloc) {
  *buffer = HandleBuffer{};
  buffer->swap = swap;
  buffer->plainAlloc = plainAlloc;
  buffer->data = plainAlloc ? AllocHandle(kHandleBufferInitialSize) : AllocHandleQuiet(kHandleBufferInitialSize);
  buffer->error = LastFileError();
  if (buffer->data == nullptr) return -1;
  buffer->capacity = kHandleBufferInitialSize;
  return 0;
}
SInt32 AttachHandleBuffer(HandleBuffer* buffer, UInt8 swap, Handle handle) {
  return AttachHandleBufferLength(buffer, swap, handle, handle != nullptr ? GetHandleSize(handle) : 0);
}
// Length may be less than the handle's size: with 100 bytes and a length of 40, reads stop at 40
// and the next put writes at offset 40 without growing. The result is the handle's size, not the
// length.
SInt32 AttachHandleBufferLength(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 length) {
  *buffer = HandleBuffer{};
  buffer->data = handle;
  buffer->swap = swap;
  buffer->plainAlloc = 1;
  buffer->capacity = handle != nullptr ? GetHandleSize(handle) : 0;
  buffer->length = length;
  return buffer->capacity;
}
SInt32 AttachHandleBufferAt(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 start) {
  SInt32 size = AttachHandleBuffer(buffer, swap, handle);
  // Set after the attach, which resets the whole record and would wipe an earlier position.
  buffer->position = start;
  return size;
}
void SetBufferSwap(HandleBuffer* buffer, UInt8 swap) { buffer->swap = swap; }
Handle TrimBufferHandle(HandleBuffer* buffer) { return buffer->data; }
// The pointer holds only until the next put that grows the buffer, since resizing can move the
// block.
Ptr LockBufferData(HandleBuffer* buffer) { return buffer->data != nullptr ? *buffer->data : nullptr; }
SInt32 GetBufferLength(const HandleBuffer* buffer) { return buffer->length; }
SInt32 GetBufferPosition(const HandleBuffer* buffer) { return buffer->position; }
void DisposeHandleBuffer(HandleBuffer* buffer) {
  FreeHandle(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = buffer->length = buffer->position = 0;
}
SInt16 PutBufferBytes(HandleBuffer* buffer, const void* source, SInt32 count) {
  if (buffer->error != 0) return buffer->error;
  if (buffer->data == nullptr || count <= 0) return 0;
  if (buffer->length + count > buffer->capacity) {
    // Doubles the capacity, adds the request and rounds up to a multiple of 4096: capacity 4096
    // and count 10 give 12297 / 4096 = 3 blocks, or 12288 bytes.
    SInt32 grown = (count + 2 * buffer->capacity + 4095) / 4096 * 4096;
    ResizeHandle(buffer->data, grown);
    // The failure is kept in the buffer, so a run of puts can be checked once at the end; capacity
    // and length stay as they were.
    if (LastFileError() != 0) return buffer->error = LastFileError();
    buffer->capacity = grown;
  }
  // The handle is dereferenced here, after a possible resize, so the copy goes to the block's
  // current address.
  std::memcpy(*buffer->data + buffer->length, source, count);
  buffer->length += count;
  return 0;
}
SInt16 PutBufferChar(HandleBuffer* buffer, UInt8 byte) { return PutBufferBytes(buffer, &byte, 1); }
SInt16 PutBufferCString(HandleBuffer* buffer, const char* text) {
  return PutBufferBytes(buffer, text, static_cast<SInt32>(std::strlen(text)));
}
SInt16 PutBufferCText(HandleBuffer* buffer, const char* text) { return PutBufferCString(buffer, text); }
// The extra one counts the length byte, which is written ahead of the text so that
// GetBufferPString can find the size.
SInt16 PutBufferPString(HandleBuffer* buffer, ConstStr255Param text) { return PutBufferBytes(buffer, text, text[0] + 1); }
SInt16 PutBufferShort(HandleBuffer* buffer, SInt16 value) {
  // High byte first unless swap is set: 0x1234 goes out as 12 34, or as 34 12 when swapped.
  // GetBufferShort undoes this only under the same swap setting.
  UInt8 b[2] = {UInt8(UInt16(value) >> 8), UInt8(value)};
  if (buffer->swap) std::swap(b[0], b[1]);
  return PutBufferBytes(buffer, b, 2);
}
SInt16 PutBufferLong(HandleBuffer* buffer, SInt32 value) {
  UInt32 v = UInt32(value);
  UInt8 b[4] = {UInt8(v >> 24), UInt8(v >> 16), UInt8(v >> 8), UInt8(v)};
  if (buffer->swap) { std::swap(b[0], b[3]); std::swap(b[1], b[2]); }
  return PutBufferBytes(buffer, b, 4);
}
SInt16 PutBufferSwapped(HandleBuffer* buffer, const void* source, SInt32 count, SInt16) {
  return PutBufferBytes(buffer, source, count);
}
SInt16 PutBufferEscaped(HandleBuffer* buffer, const char* text, SInt32 count) {
  return text != nullptr ? PutBufferBytes(buffer, text, count) : 0;
}
SInt16 PutBufferEscapedCString(HandleBuffer* buffer, const char* text) { return PutBufferCString(buffer, text); }
SInt16 PutBufferVString(HandleBuffer*, const UniChar*, SInt32, bool) { return -108; }
SInt16 PutBufferValue(HandleBuffer*, const LangValue*) { return -108; }
SInt16 PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor, const LangValue* value) {
  SInt16 error = PutBufferBytes(buffer, descriptor->bytes, kVariableDescriptorSize);
  if (error == 0 && value != nullptr) error = PutBufferValue(buffer, value);
  return error;
}
SInt16 GetBufferBytes(HandleBuffer* buffer, void* destination, SInt32 count) {
  if (buffer->error != 0) return buffer->error;
  if (count <= 0) return 0;
  // A read that runs past length takes nothing: at position 8 of 10, asking for 4 returns -1 and
  // leaves position at 8. The error sticks, so later puts fail too.
  if (buffer->position + count > buffer->length) return buffer->error = -1;
  std::memcpy(destination, *buffer->data + buffer->position, count);
  buffer->position += count;
  return 0;
}
SInt16 GetBufferPString(HandleBuffer* buffer, StringPtr destination) {
  SInt16 error = GetBufferBytes(buffer, destination, 1);
  // The first byte read says how many follow, so the destination needs room for up to 256 bytes. A
  // zero length succeeds with no further read.
  return error != 0 ? error : GetBufferBytes(buffer, destination + 1, destination[0]);
}
SInt16 GetBufferShort(HandleBuffer* buffer, SInt16* error) {
  UInt8 b[2] = {0, 0};
  *error = GetBufferBytes(buffer, b, 2);
  // Zero is also a valid stored value, so callers must look at error to tell a failed read from a
  // real 0.
  if (*error != 0) return 0;
  if (buffer->swap) std::swap(b[0], b[1]);
  return SInt16((b[0] << 8) | b[1]);
}
SInt32 GetBufferLong(HandleBuffer* buffer, SInt16* error) {
  UInt8 b[4] = {0, 0, 0, 0};
  *error = GetBufferBytes(buffer, b, 4);
  if (*error != 0) return 0;
  if (buffer->swap) { std::swap(b[0], b[3]); std::swap(b[1], b[2]); }
  // The bytes are widened to unsigned before shifting so that a high first byte does not overflow
  // a signed int: FF FF FF FE comes back as -2.
  return SInt32((UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | b[3]);
}
SInt16 GetBufferSwapped(HandleBuffer* buffer, void* destination, SInt32 count, SInt16) {
  return GetBufferBytes(buffer, destination, count);
}
SInt16 GetBufferWordBlock(HandleBuffer* buffer, WordBlockRecord* record) {
  // The tag stays 5 unless all 16 bytes arrive, and only then becomes 3, so a failed read is
  // visible in the record itself.
  record->tag = 5;
  SInt16 error = GetBufferBytes(buffer, record->words, 16);
  if (error == 0) record->tag = 3;
  return error;
}
SInt16 GetBufferValue(HandleBuffer*, LangValue* value) {
  DisposeValue(value);
  return -108;
}
SInt16 GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor, LangValue* value) {
  SInt16 error = GetBufferBytes(buffer, descriptor->bytes, kVariableDescriptorSize);
  if (error == 0 && value != nullptr) error = GetBufferValue(buffer, value);
  return error;
}

CBufferTemp::CBufferTemp(UInt8 swap, UInt8 plainAlloc) { InitHandleBuffer(&buffer_, swap, plainAlloc); }
CBufferTemp::~CBufferTemp() { DisposeHandleBuffer(&buffer_); }
SInt16 CBufferTemp::PutBytes(const void* source, SInt32 count) { return PutBufferBytes(&buffer_, source, count); }
SInt16 CBufferTemp::PutShort(SInt16 value) { return PutBufferShort(&buffer_, value); }
SInt16 CBufferTemp::PutLong(SInt32 value) { return PutBufferLong(&buffer_, value); }
// The null test comes first because strlen must not be given a null pointer; null text counts as
// success and adds nothing.
SInt16 CBufferTemp::PutCString(const char* text) { return text != nullptr ? PutBufferCString(&buffer_, text) : 0; }
SInt32 CBufferTemp::GetLength() const { return buffer_.length; }
Handle CBufferTemp::GetHandle() { return TrimBufferHandle(&buffer_); }
Handle CBufferTemp::DetachHandle() {
  Handle h = TrimBufferHandle(&buffer_);
  // Forgetting the handle passes its ownership to the caller; otherwise the destructor would free
  // it while the caller still held it.
  buffer_.data = nullptr;
  buffer_.capacity = buffer_.length = buffer_.position = 0;
  return h;
}

UInt8 HexPairToByte(char, char) { return 0; }
void ByteToHexPString(UInt8, StringPtr out) { out[0] = 0; }
