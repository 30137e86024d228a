// VIndexedList: a sparse map from a 1-based index to an object, as the cell
// views keep one per axis; VIndexedIterator visits its entries in increasing
// index order.
//
// A radix tree of fixed 256-slot pages, one to four levels deep depending on
// the maximum index asked for, so a lookup costs at most four page steps and
// memory goes only to pages that lead to present entries. A page holds 256
// pointer-width slots (child pages in inner pages, entries in leaves) and the
// number of its non-null slots; it is made zero-filled when the first entry
// below it is stored and freed as soon as its last one goes, so the root is
// null exactly when the list is empty.
//
// Entries are framework objects; null is never stored (storing null removes).
// RemoveAt, Clear and RemoveSlots delete what they drop unless asked to keep
// it; destroying the list deletes nothing. Only the low 8 bits per level of
// index - 1 are read, so an index above the maximum lands on a lower slot.
#pragma once

#include "framework/core/VValueMultiple.h"

class VIndexedList : public VValueMultiple {
 public:
  static constexpr SInt32 kLargestMaximum = 2147483647;

  // The depth comes from the highest byte of maximum (taken unsigned) that
  // is not zero: 255 gives one level (indices 1 to 256), 256 two.
  explicit VIndexedList(SInt32 maximum);
  // Copies every page; the entries are shared, not duplicated. Pages that
  // cannot be had are left out (no root: count 0).
  VIndexedList(const VIndexedList& other);
  VIndexedList& operator=(const VIndexedList&) = delete;
  // Clear(true): the entries are not deleted.
  ~VIndexedList() override;

  // The entry at index, or null.
  VObject* GetAt(SInt32 index) const;
  // Stores entry at index, replacing (not deleting) an entry there; null
  // removes without deleting. Nothing is stored when a page cannot be had.
  void SetAt(VObject* entry, SInt32 index);
  // Removes the entry at index, deleting it unless keepEntry.
  void RemoveAt(SInt32 index, bool keepEntry);
  // Frees every page, deleting every entry first unless keepEntries.
  void Clear(bool keepEntries);
  using VValueMultiple::Clear;
  bool IsEmpty() const { return fCount == 0; }
  SInt32 GetCount() const override;
  // 256, 65,536, 16,777,216 or 2,147,483,647.
  SInt32 GetMaxIndex() const;
  // Changes the depth, keeping every entry at its index. Callers lower the
  // maximum only while no entry lies above the new one.
  void SetMaxIndex(SInt32 maximum);
  // Every entry at index at or above moves up by n.
  void InsertSlots(SInt32 at, SInt32 n);
  // Drops the entries at at .. at + n - 1 (deleted unless keepEntries) and
  // moves every entry above them down by n.
  void RemoveSlots(SInt32 at, SInt32 n, bool keepEntries);

  // Number of pages, for tests of the page bookkeeping.
  SInt32 CountPages() const;

  struct Page;

 private:
  friend class VIndexedIterator;

  static SInt32 DepthFor(SInt32 maximum);
  Page* NewPage();
  void FreePage(Page* page);
  void Store(Page*& ref, UInt32 key, SInt32 shift, VObject* entry);
  void Remove(Page*& ref, UInt32 key, SInt32 shift, bool keepEntry);
  void FreeTree(Page* page, SInt32 shift, bool keepEntries);
  Page* CopyTree(const Page* page, SInt32 shift);
  SInt32 HighestIndex() const;
  // Re-stores every entry at the index map(i) gives (0: dropped).
  template <typename Map>
  void Rebuild(SInt32 newDepth, Map map);
  // The first entry with a key at or above key, and that key.
  VObject* FindFrom(UInt32 key, UInt32* found) const;

  SInt32 fDepth;
  SInt32 fCount = 0;
  Page* fRoot = nullptr;
};

class VIndexedIterator : public VObject {
 public:
  explicit VIndexedIterator(VIndexedList* list);
  ~VIndexedIterator() override;

  // Position -1 (before the first entry) with a list, 0 without.
  void SetList(VIndexedList* list);
  // The present entry with the next higher index; null after the last.
  VObject* Next();
  // The entry at the position; null before the first and after the last.
  VObject* GetCurrent() const;
  // The position, 0 both before the first and after the last entry.
  SInt32 GetIndex() const { return fPosition < 0 ? 0 : fPosition; }

 private:
  VIndexedList* fList = nullptr;
  SInt32 fPosition = 0;
};
