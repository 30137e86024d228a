// HandleBuffer: the growable byte buffer of the whole system. Its bytes live
// in one handle; appends go to the end, reads come from a separate position.
// Multi-byte values can be byte-swapped on the way in and out, and the first
// failure sticks: once `error` is set every put and get does nothing and
// returns it, so a long run of calls is checked once at the end. Only a new
// initialisation clears it.
//
// The value encoding (PutBufferValue / GetBufferValue) and the 46-byte
// variable descriptor are a wire and storage format: they travel between
// client and server and are kept in BLOBs and documents, so their bytes never
// change. docs/formats/value-encoding.md gives every byte.
#pragma once

#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

struct HandleBuffer {
  Handle data = nullptr;  // nil when the first allocation failed or after disposal
  SInt32 capacity = 0;    // size of data
  SInt32 length = 0;      // bytes written; the end of the readable data
  SInt32 position = 0;    // read position
  UInt8 swap = 0;         // byte-swap 16- and 32-bit values and templated records
  UInt8 plainAlloc = 0;   // 1: AllocHandle / ResizeHandle; 0: the quiet forms
  SInt16 error = 0;       // sticky: -1 read past the end, else a memory error
};

constexpr SInt32 kHandleBufferInitialSize = 4096;
constexpr SInt32 kVariableDescriptorSize = 46;

// A language variable's descriptor as it travels: 46 bytes, of which the
// 32-bit integers at 32, 36 and 42 and the reference at 2 are ordered; the
// others are carried as they are.
struct VariableDescriptor {
  UInt8 bytes[kVariableDescriptorSize] = {0};
};

// ---- Set-up and ownership ----
// A new 4,096-byte handle; 0, or -1 when it could not be made (capacity 0,
// error = LastFileError).
SInt16 InitHandleBuffer(HandleBuffer* buffer, UInt8 swap, UInt8 plainAlloc);
// Reads an existing handle without copying it (nil reads as empty); returns
// its size.
SInt32 AttachHandleBuffer(HandleBuffer* buffer, UInt8 swap, Handle handle);
SInt32 AttachHandleBufferLength(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 length);
SInt32 AttachHandleBufferAt(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 start);
void SetBufferSwap(HandleBuffer* buffer, UInt8 swap);
// Shrinks the handle to the length; the buffer still owns it.
Handle TrimBufferHandle(HandleBuffer* buffer);
// The first byte, nil without a handle; valid until the buffer grows, is
// trimmed or disposed.
Ptr LockBufferData(HandleBuffer* buffer);
SInt32 GetBufferLength(const HandleBuffer* buffer);
SInt32 GetBufferPosition(const HandleBuffer* buffer);
// Frees the handle; swap, plainAlloc and error stay.
void DisposeHandleBuffer(HandleBuffer* buffer);

// ---- Appending: each answers 0 or the sticky error ----
SInt16 PutBufferBytes(HandleBuffer* buffer, const void* source, SInt32 count);
SInt16 PutBufferChar(HandleBuffer* buffer, UInt8 byte);
SInt16 PutBufferCString(HandleBuffer* buffer, const char* text);
SInt16 PutBufferCText(HandleBuffer* buffer, const char* text);
SInt16 PutBufferPString(HandleBuffer* buffer, ConstStr255Param text);
SInt16 PutBufferShort(HandleBuffer* buffer, SInt16 value);
SInt16 PutBufferLong(HandleBuffer* buffer, SInt32 value);
// Appends count bytes, then converts them in place by byte-swap template
// `templateNumber` when swap is set.
SInt16 PutBufferSwapped(HandleBuffer* buffer, const void* source, SInt32 count, SInt16 templateNumber);
// Markup escaping: quote, ampersand, apostrophe, less-than, greater-than and
// tab become entities; other control characters but LF and CR are dropped.
SInt16 PutBufferEscaped(HandleBuffer* buffer, const char* text, SInt32 count);
SInt16 PutBufferEscapedCString(HandleBuffer* buffer, const char* text);
// A text in the framework's string (UTF-16) as Mac Roman, raw or escaped.
SInt16 PutBufferVString(HandleBuffer* buffer, const UniChar* text, SInt32 count, bool raw);
SInt16 PutBufferValue(HandleBuffer* buffer, const LangValue* value);
// The descriptor, then the value when one is given.
SInt16 PutBufferVariable(HandleBuffer* buffer, const VariableDescriptor* descriptor,
                         const LangValue* value);

// ---- Reading: each answers 0 or the sticky error ----
SInt16 GetBufferBytes(HandleBuffer* buffer, void* destination, SInt32 count);
SInt16 GetBufferPString(HandleBuffer* buffer, StringPtr destination);
SInt16 GetBufferShort(HandleBuffer* buffer, SInt16* error);
SInt32 GetBufferLong(HandleBuffer* buffer, SInt16* error);
SInt16 GetBufferSwapped(HandleBuffer* buffer, void* destination, SInt32 count, SInt16 templateNumber);
// Reads a 16-byte block of eight words into a tagged record: tag 5 while
// reading, 3 once read.
struct WordBlockRecord {
  UInt8 tag = 0;
  UInt8 pad = 0;
  SInt16 words[8] = {0};
};
SInt16 GetBufferWordBlock(HandleBuffer* buffer, WordBlockRecord* record);
// A value in the value encoding; on any error the value is left undefined,
// owning nothing.
SInt16 GetBufferValue(HandleBuffer* buffer, LangValue* value);
SInt16 GetBufferVariable(HandleBuffer* buffer, VariableDescriptor* descriptor, LangValue* value);

// ---- An object that owns one buffer ----
class CBufferTemp {
 public:
  CBufferTemp(UInt8 swap, UInt8 plainAlloc);
  virtual ~CBufferTemp();
  CBufferTemp(const CBufferTemp&) = delete;
  CBufferTemp& operator=(const CBufferTemp&) = delete;

  SInt16 PutBytes(const void* source, SInt32 count);
  SInt16 PutShort(SInt16 value);
  SInt16 PutLong(SInt32 value);
  SInt16 PutCString(const char* text);  // nil appends nothing
  SInt32 GetLength() const;
  Handle GetHandle();     // trimmed; still owned
  Handle DetachHandle();  // trimmed and handed to the caller
  HandleBuffer* Buffer() { return &buffer_; }

 private:
  HandleBuffer buffer_;
};

// ---- Text helpers ----
// Two hexadecimal digits ('0'-'9', 'A'-'F', 'a'-'f') as a byte.
UInt8 HexPairToByte(char high, char low);
// The byte as a length-prefixed string of two upper-case digits.
void ByteToHexPString(UInt8 byte, StringPtr out);
