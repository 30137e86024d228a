/*
 * Supplies the defaults shared by multi-element values and the table that ties sub-values to
 * element positions. Attach keeps the entries sorted, and GetCountDeep follows them recursively,
 * so a list and everything hung below its elements count as one tree.
 */
#include "framework/core/VValueMultiple.h"

#include <algorithm>

#include "framework/core/VItemRef.h"

void VSubValueTable::Attach(SInt32 position, VValueMultiple* sub) {
  // Finds the first entry not below position, which is either the one to replace or the insertion
  // point: with 2 and 5 present, attaching 3 inserts before 5.
  auto it = std::lower_bound(fEntries.begin(), fEntries.end(), position,
                             [](const VSubValueEntry& e, SInt32 p) { return e.position < p; });
  if (it != fEntries.end() && it->position == position)
    it->subValue = sub;
  else
    fEntries.insert(it, VSubValueEntry{position, sub});
}

void VSubValueTable::Detach(SInt32 position) {
  std::erase_if(fEntries, [position](const VSubValueEntry& e) { return e.position == position; });
}

VValueMultiple* VSubValueTable::Find(SInt32 position) const {
  for (const VSubValueEntry& e : fEntries)
    if (e.position == position) return e.subValue;
  return nullptr;
}

VValueMultiple::VValueMultiple(SInt16 kind) : fKind(kind) {}

VValueMultiple::~VValueMultiple() { delete fAttachment; }

VItemRef* VValueMultiple::NewIterator(SInt32 n, SInt32 command) {
  VItemRef* ref = NewIterator();
  if (ref) ref->Init(n, command);
  return ref;
}

SInt32 VValueMultiple::GetCountDeep() const {
  SInt32 total = GetCount();
  if (!fSubValues) return total;
  const SInt32 n = fSubValues->GetCount();
  // Three elements with one sub-value of two give 5. Entries need a non-null sub-value, and a
  // cycle would recurse without end.
  for (SInt32 i = 0; i < n; ++i) total += fSubValues->GetEntry(i).subValue->GetCountDeep();
  return total;
}

VItemRef* VValueMultiple::NewIterator() { return nullptr; }

VValue* VValueMultiple::Clone() const { return nullptr; }

bool VValueMultiple::IsSortable() const { return false; }

VValueKind VValueMultiple::GetValueKind() const { return kValueKindEmpty; }

SInt32 VValueMultiple::CompareTo(const VValue&, bool, SInt32) const {
  return kCompareNotComparable;
}
