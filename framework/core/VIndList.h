// VIndList: a list of variable-length byte items (texts, as a rule) addressed
// by a 0-based index, kept in two handle arrays: the items' bytes back to back
// and one 32-bit start offset per item. An item runs to the next item's start,
// or to the end of the data for the last one; no length is stored, so the
// offsets never decrease.
//
// VFIIndString (through VIndString) compares items as text and keeps indexes
// stable: a removed item becomes empty and its index goes on a free list that
// the next Add takes back, most recently freed first. The debugger's tree
// list is its user.
//
// A failed allocation leaves the data and the offsets as they were (Add and
// Append answer -1, InsertAt and SetItem false).
#pragma once

#include "framework/core/VDataArray.h"
#include "framework/core/VLongArray.h"
#include "framework/core/VObject.h"

class VIndList : public VObject {
 public:
  enum : UInt16 { kSorted = 1 };

  // Offsets grow by indexGrowth entries, data by dataGrowth bytes; flags
  // bit 0 keeps the list sorted (Add inserts in order).
  VIndList(SInt16 indexGrowth, SInt16 dataGrowth, UInt16 flags);
  ~VIndList() override;

  // Appends, or inserts in order when sorted; answers the index or -1.
  virtual SInt32 Add(const void* bytes, SInt32 length);
  // Inserts before index (index == count appends); false for an index
  // outside 0..count or when memory runs out.
  virtual bool InsertAt(const void* bytes, SInt32 index, SInt32 length);
  // Copies at most maximum bytes of the item into out and stores how many;
  // does nothing (stores nothing) for an index outside 0..count-1.
  virtual void GetItem(SInt32 index, void* out, SInt32 maximum, SInt32* length) const;
  // Removes the item; nothing for an index outside 0..count-1.
  virtual void RemoveAt(SInt32 index);
  virtual void RemoveLast();
  // Removes n items from index; a range past the end is refused, not clipped.
  virtual void RemoveRange(SInt32 index, SInt32 n);
  virtual void RemoveAll();
  // Replaces the item's bytes (the index is not checked); false, with the
  // list as before, when memory runs out.
  virtual bool SetItem(SInt32 index, const void* bytes, SInt32 length);
  virtual SInt32 GetCount() const;
  virtual SInt32 GetDataSize() const;
  virtual void Lock();
  virtual void Unlock();
  virtual void Reserve(SInt32 items, SInt32 bytes, bool addGrowthStep);
  // Address of the item's first byte and its length (index not checked);
  // valid while the list is locked or nothing allocates.
  virtual const void* GetItemPtr(SInt32 index, SInt32* length) const;
  // Bisects the items by Compare: true with the index of an equal item, else
  // false with the insertion point.
  virtual bool BinarySearch(const void* bytes, SInt32 length, SInt32* index);
  // Compares the two addresses as unsigned numbers; the lengths are unused.
  virtual SInt32 Compare(const void* a, SInt32 lengthA, const void* b, SInt32 lengthB) const;
  // Appends; answers the new index or -1.
  virtual SInt32 Append(const void* bytes, SInt32 length);

 protected:
  // Entries of the offsets array (free indexes included).
  SInt32 EntryCount() const { return fOffsets.GetCount(); }
  // Length of the item at index: up to the next start or the data's end.
  SInt32 ItemLength(SInt32 index) const;
  SInt32 OffsetAt(SInt32 index) const { return fOffsets.GetLongAt(index); }
  // Adds delta to the offsets of entries from..end.
  void ShiftOffsets(SInt32 from, SInt32 delta);

  VLongArray fOffsets;
  VDataArray fData;
  UInt16 fFlags;
};

// Items compared as text; see VFIIndString.
class VIndString : public VIndList {
 public:
  VIndString(SInt16 indexGrowth, SInt16 dataGrowth, UInt16 flags)
      : VIndList(indexGrowth, dataGrowth, flags) {}
  ~VIndString() override;
};

// Stable indexes: removal empties an item and frees its index for reuse.
class VFIIndString : public VIndString {
 public:
  // The debugger's tree list makes it as VFIIndString(10, 256, 0).
  VFIIndString(SInt16 indexGrowth = 10, SInt16 dataGrowth = 256, UInt16 flags = 0);
  ~VFIIndString() override;

  // Stores into the most recently freed index when there is one (keeping it
  // free when that fails: -1), else appends.
  SInt32 Add(const void* bytes, SInt32 length) override;
  // Empties the item and frees its index; the other indexes do not move.
  // Nothing for an index outside the entries or already free.
  void RemoveAt(SInt32 index) override;
  void RemoveAll() override;
  // The live items: entries minus free indexes.
  SInt32 GetCount() const override;
  // The system's plain text comparison of the two byte ranges.
  SInt32 Compare(const void* a, SInt32 lengthA, const void* b, SInt32 lengthB) const override;

 private:
  VLongArray fFree;
};
