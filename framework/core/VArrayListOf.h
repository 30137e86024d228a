// VArrayListOf<T>: the list kept side by side in one relocatable block of the
// framework memory manager; VArrayListPtrOf<T> is its owning variant for
// object pointers. VArrayIteratorOf<T> walks it by position.
//
// Element p lies at index p - 1. The block grows only when full, to the
// needed count plus ten spare places (zero-filled), and shrinks only in
// RemoveAll, which keeps a 0-byte block. Every operation that touches
// elements locks the block at its start and unlocks it at its end; the lock
// is the memory manager's flag, not a count, so an operation also unlocks a
// block its caller had locked (LockElements): such a caller makes no list
// call until it is done with the address.
//
// Where the array kind differs from the chained kind (both stand):
// - uniqueness is tested with Find, so a second null is refused;
// - InsertAfter / InsertBefore with an absent anchor insert at position 1;
// - GetNextOf of an absent element answers element 1;
// - RemoveAll without keep deletes from the last element to the first, the
//   count already lowered; Remove deletes while the element is still in place;
// - equality goes through ElementsEqual, which a subclass may redefine.
#pragma once

#include <cassert>
#include <cstring>

#include "framework/core/VListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"

template <typename T>
class VArrayIteratorOf;

template <typename T>
class VArrayListOf : public VListOf<T> {
 public:
  // A list made before the framework is started (or when the block cannot be
  // had) gets its block at its first insertion.
  VArrayListOf() : VListOf<T>(-1) {
    if (Framework().memoryMgr) fBlock = Framework().memoryMgr->NewHandle(0, 0);
  }
  // Removes everything with keep (no element is deleted, also in an owning
  // list) and frees the block.
  ~VArrayListOf() override {
    VArrayListOf<T>::RemoveAll(true);
    if (fBlock) {
      // A list that outlives the framework (a static one) frees its block
      // through the system directly.
      if (Framework().memoryMgr)
        Framework().memoryMgr->DisposeHandle(fBlock);
      else
        ::DisposeHandle(fBlock);
    }
    fBlock = nullptr;
  }

  SInt32 GetCount() const override { return fCount; }
  VItemRef* NewIterator() override { return new VItemRefOf<T>(this); }
  using VValueMultiple::NewIterator;
  bool IsEmpty() const override { return fCount == 0; }
  void AddTail(const T& e) override { this->Insert(e, fCount + 1); }
  void AddHead(const T& e) override { this->Insert(e, 1); }
  void Add(const T& e) override { this->Insert(e, fCount + 1); }

  void Insert(const T& e, SInt32 pos) override {
    if (fUnique && this->Find(e) > 0) return;
    if (pos <= 0) pos = 1;
    if (pos > fCount + 1) pos = fCount + 1;
    if (!EnsureCapacity(fCount + 1)) return;
    T* elements = LockElements();
    if (pos <= fCount)
      MoveBytes(elements + pos - 1, elements + pos, SInt32((fCount - pos + 1) * sizeof(T)));
    std::memcpy(static_cast<void*>(elements + pos - 1), &e, sizeof(T));
    UnlockElements();
    ++fCount;
  }

  T GetFirst() const override { return this->GetAt(1); }
  T GetLast() const override { return this->GetAt(fCount); }

  T GetAt(SInt32 pos) const override {
    if (pos <= 0 || pos > fCount) return EmptyElementOf<T>();
    T copy;
    std::memcpy(static_cast<void*>(&copy), LockElements() + pos - 1, sizeof(T));
    UnlockElements();
    return copy;
  }

  // Callers keep 1 <= pos <= count; another position changes nothing.
  void SetAt(const T& e, SInt32 pos) override {
    assert(pos >= 1 && pos <= fCount);
    if (pos < 1 || pos > fCount) return;
    T* elements = LockElements();
    elements[pos - 1] = e;
    UnlockElements();
  }

  void RemoveAt(SInt32 pos, bool keep) override {
    if (pos > fCount || pos <= 0) return;
    if (!keep) {
      // Still in place, and still counted, while it is deleted.
      this->DeleteElement(LockElements() + pos - 1);
    }
    T* elements = LockElements();
    if (pos < fCount)
      MoveBytes(elements + pos, elements + pos - 1, SInt32((fCount - pos) * sizeof(T)));
    --fCount;
    UnlockElements();
  }

  void RemoveAll(bool keep) override {
    if (!keep) {
      while (fCount >= 1) {
        --fCount;
        // Relocked each time: a deletion may call back into the list.
        this->DeleteElement(LockElements() + fCount);
      }
      UnlockElements();
    }
    if (fBlock && Framework().memoryMgr) Framework().memoryMgr->SetHandleSize(fBlock, 0);
    fCount = 0;
    fCapacity = 0;
  }

  VIteratorOf<T>* NewIteratorAt(SInt32 pos) override;

  void InsertAfter(const T& e, const T& existing) override {
    this->Insert(e, this->Find(existing) + 1);
  }
  void InsertBefore(const T& e, const T& existing) override {
    this->Insert(e, this->Find(existing));
  }

  SInt32 Find(const T& e) const override {
    const T* elements = LockElements();
    SInt32 found = 0;
    for (SInt32 i = 1; i <= fCount; ++i) {
      if (this->ElementsEqual(elements + i - 1, &e)) {
        found = i;
        break;
      }
    }
    UnlockElements();
    return found;
  }

  T Lookup(const T& key) const override {
    const SInt32 p = this->Find(key);
    return p > 0 ? this->GetAt(p) : EmptyElementOf<T>();
  }
  T GetNextOf(const T& e) const override { return this->GetAt(this->Find(e) + 1); }
  T GetPreviousOf(const T& e) const override { return this->GetAt(this->Find(e) - 1); }
  void Remove(const T& e, bool keep) override { this->RemoveAt(this->Find(e), keep); }
  bool IsUnique() const override { return fUnique; }
  void SetUnique(bool unique) override { fUnique = unique; }

  // Locks the block and answers element 1's address; the count elements
  // follow in position order. The caller unlocks with UnlockElements.
  T* LockElements() const {
    return fBlock ? static_cast<T*>(Framework().memoryMgr->LockHandle(fBlock)) : nullptr;
  }
  void UnlockElements() const {
    if (fBlock) Framework().memoryMgr->UnlockHandle(fBlock);
  }
  // Makes room for n elements (n + 10 when it must grow, the new places
  // zero-filled); false, capacity unchanged, when the block cannot grow.
  bool EnsureCapacity(SInt32 n) {
    if (fCapacity >= n) return true;
    if (!fBlock) fBlock = Framework().memoryMgr->NewHandle(0, 0);
    if (!fBlock) return false;
    const SInt64 bytes = (SInt64(n) + 10) * SInt64(sizeof(T));
    if (bytes > INT32_MAX || !Framework().memoryMgr->SetHandleSizeClear(fBlock, UInt32(bytes)))
      return false;
    fCapacity = n + 10;
    return true;
  }

  SInt32 GetCapacity() const { return fCapacity; }
  Handle GetBlock() const { return fBlock; }

 private:
  Handle fBlock = nullptr;
  SInt32 fCount = 0;
  SInt32 fCapacity = 0;
  bool fUnique = false;
};

// The owning array list of object pointers: an element removed without the
// keep flag has its object deleted. Replacing an element, removing it with
// keep, and destroying the list delete nothing.
template <typename T>
class VArrayListPtrOf : public VArrayListOf<T> {
 public:
  static_assert(std::is_pointer_v<T>, "an owning list holds pointers");
  VArrayListPtrOf() = default;
  ~VArrayListPtrOf() override = default;

  bool ElementsEqual(const T* a, const T* b) const override { return *a == *b; }
  void DeleteElement(T* element) override {
    if (*element) delete *element;
  }
};

// Walks an array list by position; every step reads the count afresh, so
// after running off the end the next Next starts again at element 1.
template <typename T>
class VArrayIteratorOf : public VIteratorOf<T> {
 public:
  explicit VArrayIteratorOf(VListOf<T>* list) { VArrayIteratorOf<T>::SetList(list); }
  ~VArrayIteratorOf() override = default;

  void SetList(VListOf<T>* list) override {
    fList = list;
    fPosition = -1;
  }
  T Next() override {
    if (!fList) return EmptyElementOf<T>();
    if (fPosition == -1) return First();
    if (fPosition < fList->GetCount()) return fList->GetAt(++fPosition);
    fPosition = 0;
    return EmptyElementOf<T>();
  }
  T Current() override {
    if (!fList || fPosition == 0) return EmptyElementOf<T>();
    if (fPosition == -1) return First();
    return fList->GetAt(fPosition);
  }
  T Previous() override {
    if (!fList) return EmptyElementOf<T>();
    if (fPosition == -1) return Last();
    if (fPosition > 1) return fList->GetAt(--fPosition);
    fPosition = 0;
    return EmptyElementOf<T>();
  }
  T First() override {
    if (!fList) return EmptyElementOf<T>();
    if (fList->GetCount() >= 1) {
      fPosition = 1;
      return fList->GetAt(1);
    }
    fPosition = 0;
    return EmptyElementOf<T>();
  }
  T Last() override {
    if (!fList) return EmptyElementOf<T>();
    fPosition = fList->GetCount();
    return fList->GetAt(fPosition);
  }
  void SeekTo(const T& value) override { fPosition = fList ? fList->Find(value) : 0; }
  void SetPosition(SInt32 pos) override {
    if (pos == -1)
      fPosition = -1;
    else if (pos < -1 || !fList)
      fPosition = 0;
    else
      fPosition = pos <= fList->GetCount() ? pos : 0;
  }
  SInt32 GetPosition() const override { return fPosition; }

 private:
  VListOf<T>* fList = nullptr;
  SInt32 fPosition = -1;
};

template <typename T>
VIteratorOf<T>* VArrayListOf<T>::NewIteratorAt(SInt32 pos) {
  auto* it = new VArrayIteratorOf<T>(this);
  it->SetPosition(pos);
  return it;
}
