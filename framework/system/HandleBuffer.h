// HandleBuffer: the growable byte buffer of the whole program. Its bytes sit
// in one relocatable handle; writes append at the end, reads go from a
// separate position, 16- and 32-bit values are big-endian (reversed when the
// swap flag is set, for a foreign file), and the first failure sticks: once
// `error` is non-zero every put and get does nothing and answers it, so a
// long run of calls is checked once at the end.
//
// Invariants: 0 <= position <= length <= capacity = size of data (an
// attached handle may hold more than `length`, see
// AttachHandleBufferLength). The buffer owns `data` until it is disposed or
// the caller takes the handle (TrimBufferHandle, CBufferTemp::DetachHandle).
//
// Records converted by a numbered byte-swap template need the template
// reader, which lives above the framework: it is reached through
// HandleBufferHooks and answers paramErr while no reader is installed.
#pragma once

#include <string>

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VString;

// The sticky error of a read past `length`.
inline constexpr SInt16 kHandleBufferReadPastEnd = -1;

struct HandleBuffer {
  Handle data = nullptr;  // null when the first allocation failed or after dispose
  SInt32 capacity = 0;    // allocated size of data
  SInt32 length = 0;      // bytes written; the end of the readable data
  SInt32 position = 0;    // read position
  UInt8 swap = 0;         // reverse numbers and templated records on the way
  UInt8 plainAlloc = 1;   // 1: plain allocations; 0: quiet ones, which never alert
  SInt16 error = 0;       // sticky: 0, -1 after a read past the end, else a memory error
};

// The byte-swap template reader of the engine (above the framework). Both convert count bytes at
// data in place by template templateNumber and answer noErr or the reader's error: swapByTemplate
// for bytes just read, swapToFileOrder for bytes about to be written (the two differ in when a
// counted field is read). engine/structure/UsersAndGroups.cpp installs both. Empty: paramErr.
struct HandleBufferHooks {
  OSErr (*swapByTemplate)(SInt16 templateNumber, void* data, SInt32 count) = nullptr;
  OSErr (*swapToFileOrder)(SInt16 templateNumber, void* data, SInt32 count) = nullptr;
};
HandleBufferHooks& CurrentHandleBufferHooks();

// Set-up and ownership.
// A new 4,096-byte handle for writing; length and position 0, error the
// allocation's. -1 (data null, capacity 0) when the handle could not be made.
// With plainAlloc 0 the handle is made and grown by the quiet allocators, so
// that a buffer which may legitimately run out of memory (a large reply)
// does not give up the emergency reserve or alert.
[[nodiscard]] OSErr InitHandleBuffer(HandleBuffer* buffer, UInt8 swap, UInt8 plainAlloc);
// Reads an existing handle (not copied; it stays the caller's unless the
// buffer disposes it): capacity = length = its size (0 for null), position 0,
// error 0. Answers the size.
SInt32 AttachHandleBuffer(HandleBuffer* buffer, UInt8 swap, Handle handle);
// As AttachHandleBuffer with length given (appends go after it).
SInt32 AttachHandleBufferLength(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 length);
// As AttachHandleBuffer with the read position at start.
SInt32 AttachHandleBufferAt(HandleBuffer* buffer, UInt8 swap, Handle handle, SInt32 start);
void SetBufferSwap(HandleBuffer* buffer, UInt8 swap);
// Cuts the handle to length and answers it, still owned by the buffer.
Handle TrimBufferHandle(HandleBuffer* buffer);
// The first byte of data (null without a handle); valid until the buffer
// grows, is trimmed or disposed.
UInt8* LockBufferData(HandleBuffer* buffer);
SInt32 GetBufferLength(const HandleBuffer* buffer);
SInt32 GetBufferPosition(const HandleBuffer* buffer);
// Frees data and clears data, capacity, length and position; swap,
// plainAlloc and error stay.
void DisposeHandleBuffer(HandleBuffer* buffer);

// Appending. Each answers 0 or the sticky error. Growth takes the capacity to
// (count + 2 x capacity + 4,095) rounded down to a multiple of 4,096; a
// failed growth becomes the sticky error and appends nothing.
[[nodiscard]] OSErr PutBufferBytes(HandleBuffer* buffer, const void* source, SInt32 count);
// Room for count bytes at the end, counted as written (the caller fills
// them, e.g. by a file read straight into the buffer, and takes back what
// it did not fill by lowering length); null with the error set when the
// buffer cannot grow, or already holds an error. Valid until the buffer
// next grows.
UInt8* ReserveBufferBytes(HandleBuffer* buffer, SInt32 count);
[[nodiscard]] OSErr PutBufferChar(HandleBuffer* buffer, UInt8 byte);
// The characters without the terminating zero; nothing for "" or null.
[[nodiscard]] OSErr PutBufferCString(HandleBuffer* buffer, const char* text);
[[nodiscard]] OSErr PutBufferCText(HandleBuffer* buffer, const char* text);
// The length byte and the characters.
[[nodiscard]] OSErr PutBufferPString(HandleBuffer* buffer, ConstStr255Param text);
[[nodiscard]] OSErr PutBufferShort(HandleBuffer* buffer, SInt16 value);
[[nodiscard]] OSErr PutBufferLong(HandleBuffer* buffer, SInt32 value);
// count bytes, then, when the buffer swaps, the appended copy is converted
// by the template (to the file's order).
[[nodiscard]] OSErr PutBufferSwapped(HandleBuffer* buffer, const void* source, SInt32 count,
                                     SInt16 templateNumber);
// The text with markup escaping: " & ' < > and tab become references,
// control bytes other than tab, line feed and carriage return are dropped.
[[nodiscard]] OSErr PutBufferEscaped(HandleBuffer* buffer, const void* text, SInt32 count);
[[nodiscard]] OSErr PutBufferEscapedCString(HandleBuffer* buffer, const char* text);
// A framework string as Mac Roman text: as it is when raw is set, else
// escaped as PutBufferEscaped does.
[[nodiscard]] OSErr PutBufferVString(HandleBuffer* buffer, const VString& text, bool raw);

// Reading. A read past length sets the sticky error -1, copies nothing and
// leaves position where it was; a count of 0 or less copies nothing.
[[nodiscard]] OSErr GetBufferBytes(HandleBuffer* buffer, void* destination, SInt32 count);
// A length byte, then that many characters (destination holds 256 bytes).
[[nodiscard]] OSErr GetBufferPString(HandleBuffer* buffer, StringPtr destination);
// The value (0 on failure); the error goes to *error when it is not null.
SInt16 GetBufferShort(HandleBuffer* buffer, OSErr* error);
SInt32 GetBufferLong(HandleBuffer* buffer, OSErr* error);
// count bytes, converted by the template (from the file's order) when the
// buffer swaps.
[[nodiscard]] OSErr GetBufferSwapped(HandleBuffer* buffer, void* destination, SInt32 count,
                                     SInt16 templateNumber);

// A block of eight 16-bit words behind a tag byte. GetBufferWordBlock sets
// the tag to 5 (nothing read) before reading and to 3 once the 16 bytes are
// in; the words are big-endian in the buffer (reversed when it swaps).
struct HandleBufferWordBlock {
  UInt8 tag = 0;
  UInt8 pad = 0;
  SInt16 words[8] = {};
};
inline constexpr UInt8 kWordBlockUnread = 5;
inline constexpr UInt8 kWordBlockRead = 3;
[[nodiscard]] OSErr GetBufferWordBlock(HandleBuffer* buffer, HandleBufferWordBlock* block);

// Two hexadecimal digits ('0'-'9', 'A'-'F', 'a'-'f') to a byte; the byte
// as a length-prefixed pair of upper-case digits.
UInt8 HexPairToByte(char high, char low);
void ByteToHexPString(UInt8 byte, Str255 out);

// A framework object owning one HandleBuffer; disposes it when destroyed.
class CBufferTemp : public VObject {
 public:
  CBufferTemp(UInt8 swap, UInt8 plainAlloc);
  ~CBufferTemp() override;
  CBufferTemp(const CBufferTemp&) = delete;
  CBufferTemp& operator=(const CBufferTemp&) = delete;

  [[nodiscard]] OSErr PutBytes(const void* source, SInt32 count);
  [[nodiscard]] OSErr PutShort(SInt16 value);
  [[nodiscard]] OSErr PutLong(SInt32 value);
  // Ignores null.
  [[nodiscard]] OSErr PutCString(const char* text);
  SInt32 GetLength() const { return fBuffer.length; }
  // Trimmed to the length, still owned.
  Handle GetHandle();
  // Trimmed and handed to the caller; the object keeps no handle.
  Handle DetachHandle();
  HandleBuffer& Buffer() { return fBuffer; }
  SInt16 GetError() const { return fBuffer.error; }

 private:
  HandleBuffer fBuffer;
};
