// VValueMultiple: the base of every value that holds several elements (the
// typed value arrays, the lists, the indexed list).
//
// As a value it is neither comparable nor sortable and makes no copy of
// itself (Clone answers null). Elements can carry sub-values through a table
// of (position, sub-value) entries, so lists form trees; GetCountDeep counts
// the elements of the whole tree, and item references (VItemRef) walk it.
#pragma once

#include <vector>

#include "framework/core/VValue.h"

class VItemRef;
class VValueMultiple;

// One entry of a sub-value table: the 1-based position of an element and the
// multi-element value attached to it.
struct VSubValueEntry {
  SInt32 position;
  VValueMultiple* subValue;
};

// The sub-value table of a multi-element value. Entries are kept in ascending
// order of position, one per position; item references rely on that order.
// The table does not own the sub-values.
class VSubValueTable {
 public:
  // Attaches sub to the element at position, replacing an earlier entry.
  void Attach(SInt32 position, VValueMultiple* sub);
  // Removes the entry of position, if any.
  void Detach(SInt32 position);
  SInt32 GetCount() const { return SInt32(fEntries.size()); }
  // Entry i, from 0 in table order (unchecked).
  const VSubValueEntry& GetEntry(SInt32 i) const { return fEntries[size_t(i)]; }
  // The sub-value of the first entry for position, or null.
  VValueMultiple* Find(SInt32 position) const;

 private:
  std::vector<VSubValueEntry> fEntries;
};

class VValueMultiple : public VValue {
 public:
  explicit VValueMultiple(SInt16 kind);
  // Deletes the attachment; leaves the sub-value table and its sub-values alone.
  ~VValueMultiple() override;

  // A new item reference over this value placed by one navigation command
  // (VItemRef::Init); null when the value makes no item references (the
  // typed arrays and the indexed list). The caller deletes it.
  virtual VItemRef* NewIterator(SInt32 n, SInt32 command);
  // The element count plus the deep counts of every sub-value in the table.
  virtual SInt32 GetCountDeep() const;
  // The number of elements.
  virtual SInt32 GetCount() const = 0;
  // The item-reference factory: a new reference bound to this value, not yet
  // placed; null here.
  virtual VItemRef* NewIterator();

  VValue* Clone() const override;
  bool IsSortable() const override;
  VValueKind GetValueKind() const override;
  SInt32 CompareTo(const VValue& other, bool diacritical, SInt32 index = -1) const override;

  // An object the value owns and deletes with itself; null unless set.
  VObject* GetAttachment() const { return fAttachment; }
  void SetAttachment(VObject* attachment) { fAttachment = attachment; }
  // The sub-value table (not owned); null when no element has a sub-value.
  VSubValueTable* GetSubValueTable() const { return fSubValues; }
  void SetSubValueTable(VSubValueTable* table) { fSubValues = table; }
  // The kind of the list, as item references answer it.
  SInt16 GetKind() const { return fKind; }

 protected:
  VObject* fAttachment = nullptr;
  VSubValueTable* fSubValues = nullptr;
  SInt32 fReserved = 0;
  SInt16 fKind;
};
