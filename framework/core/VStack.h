// VStack: last-in, first-out stores of fixed-width values in one growable
// block of the framework memory manager. The painter saves its drawing state
// on them, the resource files their file-switch history, the XML writer its
// open elements, the value arrays the pending ranges of their sort.
//
// The block is made at the first push (ten elements) and grows by ten
// elements at a time, zero-filled; it never shrinks (Pop and Clear give
// nothing back) and stays locked for the life of the stack, except while it
// is resized. A push that cannot get room changes nothing. Pop on an empty
// stack answers the kind's zero and changes nothing: callers that push zeros
// test IsEmpty or GetCount instead.
//
// VLongStack holds pointer-width integers, so handles and pointers (the
// painter's clip regions) survive a push and pop on a 64-bit host; 32-bit
// numbers come back unchanged.
#pragma once

#include <cstdint>

#include "framework/core/VObject.h"

class VStack : public VObject {
 public:
  // Unlocks and disposes of the block.
  ~VStack() override;

  bool IsEmpty() const { return fCount == 0; }
  // Forgets every element; the block and its capacity stay.
  void Clear() { fCount = 0; }
  SInt32 GetCount() const { return fCount; }
  SInt32 GetCapacity() const { return fCapacity; }
  SInt32 GetElementSize() const { return fElementSize; }

 protected:
  explicit VStack(SInt32 elementSize) : fElementSize(elementSize) {}

  // The slot of a new top element, growing the block first; null (nothing
  // changed) when the block cannot be made or grown.
  void* PushSlot();
  // The old top element's bytes after dropping it; null when empty.
  const void* PopSlot();
  // Element i (0 = bottom); the caller keeps i below the count.
  void* At(SInt32 i) const { return static_cast<char*>(fElements) + SInt64(i) * fElementSize; }

 private:
  Handle fBlock = nullptr;
  void* fElements = nullptr;
  SInt32 fElementSize;
  SInt32 fCount = 0;
  SInt32 fCapacity = 0;
};

// Bytes: made, cleared and destroyed by the painter; pushes are allowed too.
class VByteStack : public VStack {
 public:
  VByteStack() : VStack(1) {}
  void Push(UInt8 value);
  // 0 when empty.
  UInt8 Pop();
};

class VWordStack : public VStack {
 public:
  VWordStack() : VStack(2) {}
  void Push(SInt16 value);
  // 0 when empty.
  SInt16 Pop();
};

class VLongStack : public VStack {
 public:
  VLongStack() : VStack(sizeof(std::intptr_t)) {}
  void Push(std::intptr_t value);
  // 0 when empty.
  std::intptr_t Pop();
  // The element `depth` places below the top (0 = the top), left on the
  // stack; 0 when there is no such element.
  std::intptr_t Peek(SInt32 depth) const;
};

class VRealStack : public VStack {
 public:
  VRealStack() : VStack(8) {}
  void Push(double value);
  // 0.0 when empty.
  double Pop();
};

// Owns the objects on it: a popped object passes to the caller; objects still
// on the stack at destruction are deleted bottom first (nulls skipped); Clear
// forgets them without deleting them.
class VObjectStack : public VStack {
 public:
  VObjectStack() : VStack(sizeof(VObject*)) {}
  ~VObjectStack() override;
  void Push(VObject* object);
  // Null when empty.
  VObject* Pop();
};
