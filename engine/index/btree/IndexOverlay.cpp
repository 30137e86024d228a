/*
 * Keeps pending index changes beside a shared tree: added_ holds entries to show as well, hidden_
 * holds shared entries to leave out. Walks and lookups merge both sets with the tree as they go
 * and do not change it. Apply later writes the removals and additions into the tree, where a
 * renumber function may give added records their final numbers.
 */
#include "engine/index/btree/IndexOverlay.h"

#include <cstring>

#include "engine/data/base/EngineErrors.h"

IndexOverlay::Entry IndexOverlay::Make(const UInt8* key, SInt32 record) const {
  const SInt16 width = IndexKeyWidth(type_);
  return Entry{std::vector<UInt8>(key, key + width), record};
}

void IndexOverlay::Add(const UInt8* key, SInt32 record) {
  Entry e = Make(key, record);
  hidden_.erase(e);  // a shared entry hidden earlier shows again as added
  added_.insert(std::move(e));
}

void IndexOverlay::Remove(const UInt8* key, SInt32 record) {
  Entry e = Make(key, record);
  if (added_.erase(e) == 0) hidden_.insert(std::move(e));
}

bool IndexOverlay::Hides(const UInt8* key, SInt32 record) const {
  return hidden_.count(Make(key, record)) > 0;
}

OSErr IndexOverlay::WalkAscending(const BTree& shared, const UInt8* low, SInt32 lowRecord,
                                  const BTree::Visitor& visit) const {
  auto next = low ? added_.lower_bound(Make(low, lowRecord)) : added_.begin();
  bool stopped = false;
  const Less less{type_};
  OSErr err = shared.WalkAscending(low, lowRecord, [&](const UInt8* key, SInt32 record) {
    const Entry here{std::vector<UInt8>(key, key + IndexKeyWidth(type_)), record};
    // Added entries that sort before the shared one are due first: with 10 and 30 shared and 20
    // added, the call for 30 visits 20, then 30.
    while (next != added_.end() && less(*next, here)) {
      if (!visit(next->key.data(), next->record)) {
        stopped = true;
        return false;
      }
      ++next;
    }
    // Stepping over the added copy here lets the entry be visited once, as the shared one.
    if (next != added_.end() && !less(here, *next)) ++next;  // the same entry in both
    if (hidden_.count(here)) return true;
    if (!visit(key, record)) {
      stopped = true;
      return false;
    }
    return true;
  });
  // Without the flag, a visitor that ended the walk would be called again for the added entries
  // still left.
  if (err || stopped) return err;
  for (; next != added_.end(); ++next)
    if (!visit(next->key.data(), next->record)) break;
  return noErr;
}

OSErr IndexOverlay::FindFirst(const BTree& shared, const UInt8* key, SInt32* record,
                              UInt8* storedKey) const {
  *record = -1;
  return WalkAscending(shared, key, kLowestRecord, [&](const UInt8* k, SInt32 r) {
    if (CompareIndexKeys(type_, k, key) == 0) {
      *record = r;
      if (storedKey) std::memcpy(storedKey, k, size_t(IndexKeyWidth(type_)));
    }
    // One merged entry is enough: either it has the key, or no entry does and record stays -1 with
    // noErr.
    return false;
  });
}

OSErr IndexOverlay::Apply(BTree& shared, bool unique,
                          const std::function<SInt32(SInt32)>& renumber) const {
  auto number = [&](SInt32 r) { return renumber ? renumber(r) : r; };
  // Checked before the first change, so a duplicate leaves the shared tree as it was.
  if (unique)
    if (OSErr err = CheckUnique(shared, renumber)) return err;
  for (const Entry& e : hidden_)
    if (OSErr err = shared.Remove(e.key.data(), e.record)) return err;
  for (const Entry& e : added_)
    if (OSErr err = shared.Insert(e.key.data(), number(e.record))) return err;
  return noErr;
}

OSErr IndexOverlay::CheckUnique(const BTree& shared,
                                const std::function<SInt32(SInt32)>& renumber) const {
  auto number = [&](SInt32 r) { return renumber ? renumber(r) : r; };
  const Entry* previous = nullptr;
  for (const Entry& e : added_) {
    // Equal keys stand next to each other in the set, so a look at the predecessor finds
    // duplicates among the additions.
    if (previous && CompareIndexKeys(type_, previous->key.data(), e.key.data()) == 0 &&
        previous->record != e.record)
      return kErrDuplicateKey;
    previous = &e;
    bool clash = false;
    OSErr err = shared.WalkAscending(e.key.data(), kLowestRecord, [&](const UInt8* k, SInt32 r) {
      if (CompareIndexKeys(type_, k, e.key.data()) != 0) return false;
      // Adding key 5 for record 7 clashes with a shared key 5 of record 3, unless that entry is
      // hidden and so goes before the insertions. The comparison uses the renumbered record, the
      // number Apply inserts.
      if (r != number(e.record) && !hidden_.count(Entry{e.key, r})) {
        clash = true;
        return false;
      }
      return true;
    });
    if (err) return err;
    if (clash) return kErrDuplicateKey;
  }
  return noErr;
}
