// VListOf<T>: the framework's ordered collection of elements of one type,
// addressed by 1-based position and handed in and out by value.
//
// One interface of 25 operations that every list kind carries out: the array
// lists (VArrayListOf.h, elements side by side in one block) and the chained
// lists (VChainListOf.h, one node per element). Lists are values (kind 0, not
// comparable, no copy through Clone). An operation that has no element to
// answer answers the empty element: a T whose bytes are all zero (a null
// pointer, 0, an all-zero record). A stored element whose bytes are all zero
// cannot be told from it, except by Find.
//
// Also here: VIteratorOf<T>, the interface of the list iterators, and
// VItemRefOf<T>, the item reference bound to one list.
#pragma once

#include <cstring>
#include <type_traits>

#include "framework/core/Bytes.h"
#include "framework/core/VItemRef.h"
#include "framework/core/VValueMultiple.h"

// The empty element of T: a fresh value whose bytes are all zero. Answers are
// by value, so a fresh zero value serves as well as one static cleared before
// each answer.
template <typename T>
T EmptyElementOf() {
  static_assert(std::is_trivially_copyable_v<T>,
                "list elements are stored and answered as plain bytes");
  T value;
  FillBytes(&value, sizeof value, 0);
  return value;
}

template <typename T>
class VIteratorOf;
template <typename T>
class VItemRefOf;

template <typename T>
class VListOf : public VValueMultiple {
 public:
  explicit VListOf(SInt16 kind) : VValueMultiple(kind) {}
  ~VListOf() override = default;

  using VValueMultiple::NewIterator;

  // Inherited from the multi-element base and implemented by every kind:
  // GetCount, and NewIterator () answering a new VItemRefOf<T> over the list.

  virtual bool IsEmpty() const = 0;
  // Insertions answer nothing; under the keep-unique rule an element equal to
  // one already held is refused silently.
  virtual void AddTail(const T& element) = 0;
  virtual void AddHead(const T& element) = 0;
  virtual void Add(const T& element) = 0;
  // The element takes position pos, clamped to 1 .. count + 1.
  virtual void Insert(const T& element, SInt32 pos) = 0;
  virtual T GetFirst() const = 0;
  virtual T GetLast() const = 0;
  // Element pos; the empty element outside 1 .. count.
  virtual T GetAt(SInt32 pos) const = 0;
  // Replaces element pos (nothing is deleted, no uniqueness test).
  virtual void SetAt(const T& element, SInt32 pos) = 0;
  // Removes element pos; without keep the element goes through DeleteElement.
  virtual void RemoveAt(SInt32 pos, bool keepElement) = 0;
  // Removes every element; the unique flag keeps its value.
  virtual void RemoveAll(bool keepElements) = 0;
  // A new iterator of the list's kind placed at pos; the caller deletes it.
  virtual VIteratorOf<T>* NewIteratorAt(SInt32 pos) = 0;
  // The element goes right after / before the first element equal to existing.
  virtual void InsertAfter(const T& element, const T& existing) = 0;
  virtual void InsertBefore(const T& element, const T& existing) = 0;
  // Position of the first equal element, 0 when none.
  virtual SInt32 Find(const T& element) const = 0;
  // The first stored element equal to the key, or the empty element.
  virtual T Lookup(const T& key) const = 0;
  virtual T GetNextOf(const T& element) const = 0;
  virtual T GetPreviousOf(const T& element) const = 0;
  // Removes the first equal element, as RemoveAt.
  virtual void Remove(const T& element, bool keepElement) = 0;
  virtual bool IsUnique() const = 0;
  // Later insertions only: the elements already held are not examined.
  virtual void SetUnique(bool unique) = 0;
  // Whether two elements are equal: their bytes, here.
  virtual bool ElementsEqual(const T* a, const T* b) const {
    return std::memcmp(a, b, sizeof(T)) == 0;
  }
  // Disposes of an element removed without the keep flag: nothing here; the
  // owning kinds delete the pointed object.
  virtual void DeleteElement(T* element) { (void)element; }
};

// The interface of the iterators that walk one list forwards or backwards.
// Positions: -1 before the first element (after construction and SetList),
// 0 on no element, 1 .. count on that element.
template <typename T>
class VIteratorOf : public VObject {
 public:
  VIteratorOf() = default;
  ~VIteratorOf() override = default;

  // Attaches the list (null allowed) and places the iterator before the first.
  virtual void SetList(VListOf<T>* list) = 0;
  // Moves to the next element and answers it; the empty element when none.
  virtual T Next() = 0;
  // The current element; from before the first it acts as First.
  virtual T Current() = 0;
  // Moves back; from before the first it acts as Last.
  virtual T Previous() = 0;
  virtual T First() = 0;
  virtual T Last() = 0;
  // Moves onto the first element equal to value; position 0 when none.
  virtual void SeekTo(const T& value) = 0;
  // -1 before the first; anything outside the list gives 0.
  virtual void SetPosition(SInt32 pos) = 0;
  virtual SInt32 GetPosition() const = 0;
};

// An item reference bound to one list (see VItemRef.h). Made by the list's
// NewIterator () and placed by VValueMultiple::NewIterator (n, command).
template <typename T>
class VItemRefOf : public VItemRef {
 public:
  explicit VItemRefOf(VListOf<T>* list) : fList(list) {}
  ~VItemRefOf() override = default;

  VValueMultiple* GetList() const override { return fList; }
  SInt16 GetKind() const override { return Innermost()->GetList()->GetKind(); }
  VItemRef* Clone() const override {
    VItemRef* copy = fList->VValueMultiple::NewIterator(1, kToDeepIndex);
    CopyPathInto(copy);
    return copy;
  }
  bool IsLast() const override { return fPosition == fList->GetCount(); }
  bool IsFirst() const override { return fPosition == 1; }

  // The element this level stands on (the empty element when none).
  T GetElement() const { return fList->GetAt(fPosition); }

 private:
  VListOf<T>* fList;
};
