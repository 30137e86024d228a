/*
 * Keeps loaded resources in an array sorted by id, so a request finds its entry by binary search
 * and loads only on a miss or after an unload. Each successful request counts one use, which the
 * user must give back by a release; releases and purges both unload through one routine that
 * clears the entry but leaves it in the array. The loading and freeing themselves are left to the
 * subclass.
 */
#include "framework/core/ACachedResourceArray.h"

ACachedResourceArray::ACachedResourceArray(SInt16 growthStep, bool releaseAtZero)
    : VArray(SInt16(sizeof(Entry)), growthStep, kKeepSorted), fReleaseAtZero(releaseAtZero) {}

// A subclass empties the array in its own destructor, while its
// ReleaseResource is still the one called; here only companions can be left.
ACachedResourceArray::~ACachedResourceArray() {
  for (SInt32 i = 0; i < fCount; ++i) delete EntryAt(i).companion;
}

SInt32 ACachedResourceArray::Compare(const void* a, const void* b) const {
  const SInt16 x = static_cast<const Entry*>(a)->id;
  const SInt16 y = static_cast<const Entry*>(b)->id;
  return x < y ? -1 : (x > y ? 1 : 0);
}

void ACachedResourceArray::RemoveAll() {
  Lock();
  for (SInt32 i = 0; i < fCount; ++i) {
    if (EntryAt(i).handle) {
      (void)Unload(i);  // the array goes: what it frees is no one's concern
    } else {
      // An entry that is not loaded can still own a companion.
      delete EntryAt(i).companion;
      EntryAt(i).companion = nullptr;
    }
  }
  Unlock();
  VArray::RemoveAll();
}

SInt32 ACachedResourceArray::IndexOfId(SInt16 id) const {
  const Entry key{id, 0, nullptr, nullptr};
  SInt32 index = 0;
  return BinarySearch(&key, &index) ? index : -1;
}

SInt32 ACachedResourceArray::Acquire(SInt16 id, const void* context) {
  const Entry key{id, 0, nullptr, nullptr};
  SInt32 index = 0;
  // On a miss, index is where the id belongs, so inserting there keeps the order the search relies
  // on.
  if (!BinarySearch(&key, &index)) {
    Handle h = LoadResource(id, context);
    if (!h) return -1;
    const Entry entry{id, 1, h, nullptr};
    if (!InsertAt(&entry, index)) {
      (void)ReleaseResource(h, id);  // nothing to report: the load just failed
      return -1;
    }
    return index;
  }
  Entry& entry = EntryAt(index);
  if (entry.handle) {
    if (entry.useCount != kPinnedUseCount) ++entry.useCount;
    return index;
  }
  // Unloaded by an earlier purge or release.
  Lock();
  Handle h = LoadResource(id, context);
  Unlock();
  if (!h) return -1;
  // Looked up again after the load instead of using the reference taken before it. If the load
  // fails, the entry stays unloaded and can be tried again.
  Entry& reloaded = EntryAt(index);
  reloaded.handle = h;
  reloaded.useCount = 1;
  return index;
}

Handle ACachedResourceArray::GetCachedHandle(SInt16 id, const void* context) {
  const SInt32 index = Acquire(id, context);
  return index < 0 ? nullptr : EntryAt(index).handle;
}

void ACachedResourceArray::Release(SInt16 id, Handle handle) {
  SInt32 index = IndexOfId(id);
  if (index < 0 && handle) {
    Lock();
    for (SInt32 i = 0; i < fCount && index < 0; ++i)
      if (EntryAt(i).handle == handle) index = i;
    Unlock();
  }
  if (index < 0) return;
  Entry& entry = EntryAt(index);
  if (entry.useCount == kPinnedUseCount) return;
  // Taken before the count drops: only the step from 1 to 0 unloads.
  const bool idle = entry.useCount == 1;
  --entry.useCount;
  if (idle && fReleaseAtZero && entry.handle) (void)Unload(index);
}

SInt32 ACachedResourceArray::Purge(SInt32 bytesWanted) {
  SInt32 freed = 0;
  Lock();
  for (SInt32 i = 0; i < fCount; ++i) {
    const Entry& entry = EntryAt(i);
    // The pinned count is not 0 either, so pinned entries are passed over here.
    if (entry.useCount != 0 || !entry.handle) continue;
    freed += Unload(i);
    // Whole entries go: asked for 500 with entries of 300, it frees two and answers 600.
    if (bytesWanted > 0 && freed >= bytesWanted) break;
  }
  Unlock();
  return freed;
}

SInt32 ACachedResourceArray::Unload(SInt32 index) {
  Entry& entry = EntryAt(index);
  Handle h = entry.handle;
  const SInt16 id = entry.id;
  VObject* companion = entry.companion;
  // Cleared before the companion and the resource go, so code they call finds the entry already
  // unloaded.
  entry.handle = nullptr;
  entry.useCount = 0;
  entry.companion = nullptr;
  delete companion;
  return h ? ReleaseResource(h, id) : 0;
}
