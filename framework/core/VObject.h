// VObject: the root of the class framework.
//
// Nearly every framework class derives from VObject. It carries no data, only
// the persistence operations every object answers: reading and writing itself
// on a stream (unsupported, -2, unless a class overrides them) and the three
// conveniences that wrap those two around a handle or a byte range.
//
// Objects are created through the program-wide allocator, which raises
// std::bad_alloc when memory is exhausted: object creation never answers null.
// Blocks (handles, pointer blocks) come from the framework memory manager
// instead, which answers null (VMemoryMgr.h).
#pragma once

#include <cstddef>

#include "platform/MacTypes.h"

class VStream;

// Error answered by an operation that a class does not support.
constexpr SInt32 kErrNotSupported = -2;

// The tag that asks a value to write its kind before its raw value.
constexpr OSType kValueStreamTag = 'VVAL';

class VObject {
 public:
  VObject() = default;
  virtual ~VObject();

  // Forwards to the program-wide allocator; a request of 0 bytes is served as
  // 4. Raises std::bad_alloc when the allocator cannot serve it.
  static void* operator new(std::size_t size);
  // Frees through the program-wide allocator; null is ignored.
  static void operator delete(void* p) noexcept;

  // Reads the object from the stream; answers the stream's error. -2 here.
  virtual SInt32 ReadFromStream(VStream* stream, OSType tag);
  // Writes the object to the stream; answers the stream's error. -2 here.
  virtual SInt32 WriteToStream(VStream* stream, OSType tag) const;
  // Reads the object from a block through a handle stream: the open's error,
  // else the read's error, else the close's error.
  virtual SInt32 LoadFromHandle(Handle block, OSType tag);
  // Writes the object into *block (made when *block or block is null; the
  // caller owns it) and trims the block to what was written.
  virtual SInt32 SaveToHandle(Handle* block, OSType tag) const;
  // Reads the object from size bytes at data through a pointer stream.
  virtual SInt32 LoadFromPtr(const void* data, SInt32 size, OSType tag);
  // Stores 0 in *result and answers 0; subclasses answer selectors of their own.
  virtual SInt32 QueryLong(SInt32 selector, SInt32* result);
};
