// VArrayValue: the abstract base of the typed value arrays (booleans, words,
// longs, reals, hours, dates, strings, pictures).
//
// A value that holds a variable number of elements of one kind, numbered from
// 1, with a current element, an optional sorted flag and an optional
// membership in a group of arrays that grow and sort together (parallel
// columns sorted by one of them). Every element is reachable through the
// typed getters and setters of the value interface with its index; -1 stands
// for the current element, and an index outside 1 .. count addresses none:
// getters answer the empty value, setters do nothing.
//
// Elements lie one after the other in one relocatable block of the framework
// memory manager, in host order, after a header of header-length bytes. The
// storage grows to exactly the count asked for; shrinking without force keeps
// the bytes beyond the count, which a later growth brings back.
//
// Stream form (every concrete class): the value kind (only with the tag
// 'VVAL'), the count as a 32-bit value, then, when the count is above 0, the
// elements in the class's form.
//
// The binary search of the finds assumes ascending order. Besides the sorted
// flag the array keeps whether its elements are known to be in ascending
// order, and bisects only then: a sorted array sorted descending is scanned.
#pragma once

#include "framework/core/VChainListOf.h"
#include "framework/core/VValueMultiple.h"

class VString;

class VArrayValue : public VValueMultiple {
 public:
  ~VArrayValue() override;

  bool IsSortable() const override;
  bool IsArray() const override;
  // Removes every element, whatever the index.
  void Clear(SInt32 index = -1) override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;
  SInt32 GetCount() const override;
  SInt32 GetCountDeep() const override;
  SInt32 ReadFromStream(VStream* stream, OSType tag) override;
  SInt32 WriteToStream(VStream* stream, OSType tag) const override;

  // Sets the number of elements (a negative count is 0). The storage grows
  // to exactly count elements when needed, or becomes exactly count with
  // force. When the block cannot be resized nothing changes.
  virtual void SetCount(SInt32 count, bool force);
  // Searches from element start for an element matching value under mode
  // (0 equal, -1 greater, -2 greater or equal, 1 smaller, 2 smaller or equal,
  // any other: answers start). The 1-based index, or -1.
  virtual SInt32 Find(const VValue& value, SInt32 start, bool forward, SInt32 mode) = 0;
  // Makes this array's elements a copy of source's (the same class); takes
  // source's current element, keeps its own sorted flag and group.
  virtual void CopyFrom(const VArrayValue& source);
  // Sorts by CompareElements and permutes the other members of the group
  // alike; nothing when a member's count differs. Not stable.
  virtual void Sort(bool descending);
  virtual void Reverse();
  // The value kind of one element.
  virtual SInt32 GetElementKind() const = 0;
  // Element i (0-based) becomes the former element order[i].
  virtual void Permute(const SInt32* order);
  // Moves n elements from from to to and clears what the move uncovers.
  virtual void MoveElements(SInt32 from, SInt32 to, SInt32 n);
  // Object arrays replace every element object by a copy; nothing here.
  virtual void DuplicateElements();
  // Object arrays delete the objects of elements pos .. pos + n - 1; nothing here.
  virtual void ReleaseElements(SInt32 pos, SInt32 n);
  // -1, 0 or 1: the class's order of two elements given by their storage.
  virtual SInt32 CompareElements(const void* a, const void* b) const = 0;

  // Inserts n elements before pos (count + 1 appends), cleared; re-sorts a
  // sorted array unless keepOrder.
  void InsertElements(SInt32 pos, SInt32 n, bool keepOrder);
  // Removes elements pos .. pos + n - 1 (the range must lie within the count)
  // and trims the storage.
  void DeleteElements(SInt32 pos, SInt32 n);
  void SetCurrentElement(SInt32 index);
  SInt32 GetCurrentElement() const { return fCurrent; }
  // Turning the flag on sorts the array ascending.
  void SetSorted(bool sorted);
  bool IsSorted() const { return fSorted; }
  // Leaves the current group (dissolving it when one member is left); with
  // other, joins other's group, making one when other has none.
  void SynchronizeWith(VArrayValue* other);
  // The members in joining order, or null.
  VChainListPtrOf<VObject*>* GetGroup() const { return fGroup; }

  // Append one element holding the value (through the setter of its kind)
  // and answer its index; with inGroup every other member grows by an empty
  // element at that index. The current element stays. -1, with no member
  // grown, when the storage cannot grow.
  SInt32 AppendBoolean(bool value, bool inGroup);
  SInt32 AppendWord(SInt16 value, bool inGroup);
  SInt32 AppendLong(SInt32 value, bool inGroup);
  SInt32 AppendHour(SInt32 value, bool inGroup);
  SInt32 AppendDate(const DateRecord& value, bool inGroup);
  SInt32 AppendString(const VString& value, bool inGroup);

  SInt32 GetCapacity() const { return fCapacity; }
  SInt32 GetElementWidth() const { return fWidth; }
  Handle GetElementBlock() const { return fBlock; }

 protected:
  // count empty elements of width bytes each (0: bits).
  explicit VArrayValue(SInt32 width);
  // A copy of source's elements, count, capacity and sorted flag; the current
  // element on the last one; in no group.
  VArrayValue(const VArrayValue& source);

  // The element index an argument stands for, or 0 when it addresses none.
  SInt32 Resolve(SInt32 index) const;
  // Locks the block and answers element i's storage (1-based); Unlock after.
  char* LockElement(SInt32 i) const;
  void Unlock() const;
  // Copies element i's bytes out / in (i must address an element).
  void ReadElement(SInt32 i, void* out) const;
  void WriteElement(SInt32 i, const void* in);
  // Call after a store: re-sorts a sorted array, or notes that the elements
  // may no longer be ascending.
  void AfterStore(bool resort);
  void MarkUnordered() { fAscending = false; }

  // The element part of the stream form; count > 0. Readers read fCount
  // elements into a block of that size.
  virtual SInt32 WriteElements(VStream* stream) const = 0;
  virtual SInt32 ReadElements(VStream* stream) = 0;
  // Bytes of the stream form of n elements, to skip them; -1 when it varies.
  virtual SInt64 StreamBytesOf(SInt32 n, const VStream* stream) const;

  // The common search of the numeric, time and date classes: bisection on an
  // ascending sorted array from element 1 forward in mode 0, else a scan.
  // test answers CompareElements(element, key).
  SInt32 SearchElements(const void* key, SInt32 start, bool forward, SInt32 mode,
                        bool scanForwardOnly) const;
  static bool PassesMode(SInt32 comparison, SInt32 mode);

  SInt32 fHeaderLength = 0;
  SInt32 fWidth;
  SInt32 fCapacity = 0;
  SInt32 fCount = 0;
  SInt32 fCurrent = 0;
  Handle fBlock = nullptr;
  VChainListPtrOf<VObject*>* fGroup = nullptr;
  bool fSorted = false;
  bool fAscending = true;  // the elements are known to be in ascending order

 private:
  // Exchanges elements i and j (0-based) through a 256-byte buffer.
  void Exchange(SInt32 i, SInt32 j);
  // Appends with the given store; see AppendBoolean.
  template <typename Store>
  SInt32 AppendWith(bool inGroup, Store store);
};
