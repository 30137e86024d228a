// VArray: the framework's growable array of fixed-size elements kept side by
// side in one relocatable block. Indices are 0-based.
//
// The base of some forty array classes: they differ mostly in how two
// elements compare (Compare) and in whether they own what their elements
// point to. The array can keep itself sorted (Add inserts in order, Find
// bisects), sorts in place both ways, and grows by a fixed step, never by
// doubling. Unlike most framework classes it uses the system's handle calls
// directly, not the framework memory manager.
//
// The block is locked exactly while the lock count is above 0; Lock nests. A
// caller that keeps GetDataPtr's address across anything that may allocate
// brackets the use with Lock and Unlock. Removing elements never shrinks the
// block; only RemoveAll gives the space back. Every call from one operation
// to another goes through the virtual table, so subclasses' overrides apply
// inside inherited operations too.
#pragma once

#include <cstdint>

#include "framework/core/VStreamableObject.h"

class VArray : public VStreamableObject {
 public:
  enum : UInt16 { kKeepSorted = 1 };

  // Count and capacity 0 with an empty block. Callers use steps from 1 to
  // 100 and flags 0 or kKeepSorted.
  VArray(SInt16 elementSize, SInt16 growthStep, SInt16 flags);
  // Disposes the block (without unlocking it first).
  ~VArray() override;

  // Replaces the contents with a copy of source's elements. False, with the
  // array left empty, when the block cannot grow.
  virtual bool CopyFrom(const VArray& source);
  // Appends, or inserts in order when kept sorted (ahead of equal elements).
  // Answers the new element's index, or -1 when the block cannot grow.
  virtual SInt32 Add(const void* element);
  // Adds n elements at the end (zeroed when asked); answers the index of the
  // first, or -1 (nothing added) when the block cannot grow.
  virtual SInt32 AddEmpty(SInt32 n, bool zero);
  // Inserts at index: an index at or past the end appends, a negative one
  // inserts at 0. False when the block cannot grow.
  virtual bool InsertAt(const void* element, SInt32 index);
  // Copies element index (unchecked: 0 <= index < count) to out.
  virtual void GetAt(SInt32 index, void* out) const;
  // Removals do nothing for an index outside 0 .. count - 1; a range is
  // clipped to the end.
  virtual void RemoveAt(SInt32 index);
  virtual void RemoveRange(SInt32 index, SInt32 n);
  virtual void RemoveLast();
  // Unlocks once when locked, shrinks the block to 0 bytes, count 0.
  virtual void RemoveAll();
  // Index of an element equal to the given one (Compare == 0), or -1. Kept
  // sorted: bisection, Compare(key, element); else a scan from the first,
  // Compare(element, key).
  virtual SInt32 Find(const void* element) const;
  // Makes room for n more elements (plus the growth step when asked);
  // answers the system's memory error of the resize, 0 when there was room.
  virtual OSErr Reserve(SInt32 n, bool addGrowthStep);
  virtual SInt32 GetCount() const;
  virtual void Lock() const;
  virtual void Unlock() const;
  virtual void Sort(bool ascending);
  // Size of the block in bytes.
  virtual SInt32 GetDataSize() const;
  // Compares the element addresses (not contents), unsigned: -1, 0 or 1.
  // Subclasses that search or sort compare contents instead.
  virtual SInt32 Compare(const void* a, const void* b) const;
  // Appends (growing by the step when full); the index, or -1.
  virtual SInt32 Append(const void* element);
  // Quicksort of [from, to), ascending / descending by Compare. Not stable.
  virtual void SortRange(SInt32 from, SInt32 to);
  virtual void SortRangeDescending(SInt32 from, SInt32 to);

  // Address of the first element, or null without a block.
  void* GetDataPtr() const { return fData ? *fData : nullptr; }
  // Add of a pointer-width value, for arrays of pointers and handles.
  SInt32 AddValue(std::uintptr_t value);
  // Bisects [0, GetCount()): true with the index of an equal element (the
  // first one met), else false with the insertion point.
  bool BinarySearch(const void* key, SInt32* index) const;

  SInt32 GetCapacity() const { return fCapacity; }
  SInt16 GetElementSize() const { return fElementSize; }
  SInt16 GetGrowthStep() const { return fGrowthStep; }
  SInt16 GetLockCount() const { return fLockCount; }
  bool IsKeptSorted() const { return (fFlags & kKeepSorted) != 0; }
  Handle GetHandle() const { return fData; }

 protected:
  char* ElementAt(SInt32 index) const { return *fData + SInt64(index) * fElementSize; }
  // Grows the block by the growth step when the array is full; true when
  // there is room for one more element afterwards.
  bool GrowByStep();
  // Exchanges two elements byte by byte.
  void Swap(SInt32 i, SInt32 j);
  // Resizes the block to hold elements; the system's memory error.
  OSErr ResizeFor(SInt64 elements);

  SInt32 fCount = 0;
  SInt32 fCapacity = 0;
  Handle fData = nullptr;
  SInt16 fGrowthStep;
  SInt16 fElementSize;
  mutable SInt16 fLockCount = 0;
  UInt16 fFlags;
};
