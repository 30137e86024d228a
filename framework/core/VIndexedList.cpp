/*
 * Stores and finds entries in a tree of pages, where the bytes of index - 1, from shift fDepth
 * down to 0, pick one slot per level. Store and Remove recurse with a reference to the link they
 * came through, so a page that empties can free itself and clear that link on the way back up.
 * Changes that move entries or alter the depth go through Rebuild, which walks a copy with the
 * iterator and stores the entries again. The iterator keeps only a position and searches the tree
 * afresh at each step.
 */
#include "framework/core/VIndexedList.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/system/FrameworkGlobals.h"

// Leaves and inner pages share this layout, so only the current shift tells whether a slot holds
// an entry or a child page.
struct VIndexedList::Page {
  void* slots[256];
  SInt32 used;  // non-null slots
};

namespace {

using Page = VIndexedList::Page;

// Key 299 (0x12B, index 300) gives slot 1 at shift 8 and slot 43 at shift 0.
inline SInt32 SlotOf(UInt32 key, SInt32 shift) { return SInt32((key >> shift) & 255); }

}  // namespace

// The result is the shift used at the root, not a number of levels: 0 means a single leaf page and
// 24 four levels. A negative maximum has its top bit set and gets 24.
SInt32 VIndexedList::DepthFor(SInt32 maximum) {
  const UInt32 m = UInt32(maximum);
  if (m & 0xFF000000u) return 24;
  if (m & 0x00FF0000u) return 16;
  if (m & 0x0000FF00u) return 8;
  return 0;
}

VIndexedList::VIndexedList(SInt32 maximum) : VValueMultiple(-1), fDepth(DepthFor(maximum)) {}

VIndexedList::VIndexedList(const VIndexedList& other)
    : VValueMultiple(-1), fDepth(other.fDepth), fCount(other.fCount) {
  fRoot = other.fRoot ? CopyTree(other.fRoot, fDepth) : nullptr;
  if (!fRoot) fCount = 0;
}

VIndexedList::~VIndexedList() { Clear(true); }

SInt32 VIndexedList::GetCount() const { return fCount; }

SInt32 VIndexedList::GetMaxIndex() const {
  switch (fDepth) {
    case 0: return 256;
    case 8: return 65536;
    case 16: return 16777216;
    // Four levels could address 2^32 keys, more than a signed 32-bit index can express.
    default: return kLargestMaximum;
  }
}

VIndexedList::Page* VIndexedList::NewPage() {
  return static_cast<Page*>(Framework().memoryMgr->NewPtrClear(sizeof(Page)));
}

void VIndexedList::FreePage(Page* page) { Framework().memoryMgr->DisposePtr(page); }

// A null child ends the loop, so a missing branch gives null. Indexes start at 1: 0 would become a
// key of all ones and read slot 255 on each level.
VObject* VIndexedList::GetAt(SInt32 index) const {
  const UInt32 key = UInt32(index - 1);
  const Page* page = fRoot;
  for (SInt32 shift = fDepth; page; shift -= 8) {
    void* slot = page->slots[SlotOf(key, shift)];
    if (shift == 0) return static_cast<VObject*>(slot);
    page = static_cast<const Page*>(slot);
  }
  return nullptr;
}

void VIndexedList::Store(Page*& ref, UInt32 key, SInt32 shift, VObject* entry) {
  if (!ref) {
    // Removing from a missing branch must not create pages for nothing.
    if (!entry) return;
    ref = NewPage();
    if (!ref) return;
  }
  Page* page = ref;
  void*& slot = page->slots[SlotOf(key, shift)];
  void* const old = slot;
  if (shift == 0) {
    slot = entry;
    // Both tests run, so replacing an entry takes one off and adds one, leaving the count as it
    // was.
    if (old) --fCount;
    if (entry) ++fCount;
  } else {
    Page* child = static_cast<Page*>(old);
    Store(child, key, shift - 8, entry);
    // The child may have been created or freed below, so the link is written back before the test
    // that follows.
    slot = child;
  }
  // used changes only when the slot turns from null to non-null or back. A freed page sets its
  // link to null, and the caller then makes the same test, so emptying can climb to the root.
  if (!old && slot) {
    ++page->used;
  } else if (old && !slot && --page->used == 0) {
    FreePage(page);
    ref = nullptr;
  }
}

void VIndexedList::SetAt(VObject* entry, SInt32 index) {
  Store(fRoot, UInt32(index - 1), fDepth, entry);
}

void VIndexedList::Remove(Page*& ref, UInt32 key, SInt32 shift, bool keepEntry) {
  if (!ref) return;
  Page* page = ref;
  void*& slot = page->slots[SlotOf(key, shift)];
  void* const old = slot;
  if (shift == 0) {
    // Leaves before the counters are touched, as nothing was stored here.
    if (!old) return;
    if (!keepEntry) delete static_cast<VObject*>(old);
    --fCount;
    slot = nullptr;
  } else {
    Page* child = static_cast<Page*>(old);
    Remove(child, key, shift - 8, keepEntry);
    slot = child;
  }
  if (old && !slot && --page->used == 0) {
    FreePage(page);
    ref = nullptr;
  }
}

void VIndexedList::RemoveAt(SInt32 index, bool keepEntry) {
  Remove(fRoot, UInt32(index - 1), fDepth, keepEntry);
}

// Leaves the caller's link and fCount alone, so the caller must reset them, as Clear does.
void VIndexedList::FreeTree(Page* page, SInt32 shift, bool keepEntries) {
  for (void* slot : page->slots) {
    if (!slot) continue;
    if (shift == 0) {
      if (!keepEntries) delete static_cast<VObject*>(slot);
    } else {
      FreeTree(static_cast<Page*>(slot), shift - 8, keepEntries);
    }
  }
  FreePage(page);
}

void VIndexedList::Clear(bool keepEntries) {
  if (fRoot) FreeTree(fRoot, fDepth, keepEntries);
  fRoot = nullptr;
  fCount = 0;
}

VIndexedList::Page* VIndexedList::CopyTree(const Page* page, SInt32 shift) {
  Page* copy = NewPage();
  if (!copy) return nullptr;
  // A leaf's slots are entries, so copying the page whole shares them; going further down would
  // treat entries as pages.
  if (shift == 0) {
    *copy = *page;
    return copy;
  }
  for (SInt32 i = 0; i < 256; ++i) {
    if (page->slots[i])
      copy->slots[i] = CopyTree(static_cast<const Page*>(page->slots[i]), shift - 8);
  }
  copy->used = page->used;
  return copy;
}

SInt32 VIndexedList::CountPages() const {
  SInt32 pages = 0;
  struct Walk {
    static void Count(const Page* p, SInt32 shift, SInt32& n) {
      ++n;
      if (shift == 0) return;
      for (void* s : p->slots)
        if (s) Count(static_cast<const Page*>(s), shift - 8, n);
    }
  };
  if (fRoot) Walk::Count(fRoot, fDepth, pages);
  return pages;
}

// Takes the last occupied slot on each level. Slots 1 and 43 give key 256 + 43 = 299, hence index
// 300.
SInt32 VIndexedList::HighestIndex() const {
  UInt32 key = 0;
  const Page* page = fRoot;
  for (SInt32 shift = fDepth; page; shift -= 8) {
    SInt32 i = 255;
    while (i >= 0 && !page->slots[i]) --i;
    if (i < 0) return 0;
    key |= UInt32(i) << shift;
    if (shift == 0) return SInt32(key + 1);
    page = static_cast<const Page*>(page->slots[i]);
  }
  return 0;
}

// Visits slots in rising order, so the first entry reached has the lowest key that qualifies. The
// range test matters to the iterator: after index 65536 in a two-level tree it asks for key 65536,
// whose low 16 bits are 0, and would otherwise start again at the first entry.
VObject* VIndexedList::FindFrom(UInt32 key, UInt32* found) const {
  if (!fRoot) return nullptr;
  // Keys beyond the tree's reach find nothing.
  if (fDepth < 24 && (UInt64(key) >> (fDepth + 8)) != 0) return nullptr;
  struct Walk {
    static VObject* From(const Page* page, SInt32 shift, UInt32 key, UInt32 prefix, UInt32* found) {
      const SInt32 start = SlotOf(key, shift);
      for (SInt32 i = start; i < 256; ++i) {
        void* slot = page->slots[i];
        if (!slot) continue;
        // Pages do not record their keys, so the key is put together from the slots chosen on the
        // way down.
        const UInt32 here = prefix | (UInt32(i) << shift);
        if (shift == 0) {
          *found = here;
          return static_cast<VObject*>(slot);
        }
        // Below the first slot the lower key bits apply; past it they reset.
        VObject* e =
            From(static_cast<const Page*>(slot), shift - 8, i == start ? key : 0, here, found);
        if (e) return e;
      }
      return nullptr;
    }
  };
  return Walk::From(fRoot, fDepth, key, 0, found);
}

// Walking a copy lets map send an entry to an index whose old entry has not been visited yet. The
// copy shares its entries with this list, so both Clear calls must keep them.
template <typename Map>
void VIndexedList::Rebuild(SInt32 newDepth, Map map) {
  VIndexedList copy(*this);
  Clear(true);
  fDepth = newDepth;
  VIndexedIterator it(&copy);
  while (VObject* entry = it.Next()) {
    // map may delete the entry and answer 0; the walk can go on because it reads pages, not
    // entries.
    const SInt32 to = map(it.GetIndex(), entry);
    if (to > 0) SetAt(entry, to);
  }
  copy.Clear(true);
}

void VIndexedList::SetMaxIndex(SInt32 maximum) {
  const SInt32 depth = DepthFor(maximum);
  // Maximums of 300 and 60000 both need two levels, so switching between them changes nothing.
  if (depth == fDepth) return;
  Rebuild(depth, [](SInt32 i, VObject*) { return i; });
}

void VIndexedList::InsertSlots(SInt32 at, SInt32 n) {
  // With nothing at or above the insertion point no entry would move, so the rebuild is spared.
  if (!fRoot || HighestIndex() < at) return;
  Rebuild(fDepth, [at, n](SInt32 i, VObject*) { return i < at ? i : i + n; });
}

void VIndexedList::RemoveSlots(SInt32 at, SInt32 n, bool keepEntries) {
  if (!fRoot) return;
  // With at 3 and n 2, entries 3 and 4 are dropped and entry 5 moves to 3.
  Rebuild(fDepth, [at, n, keepEntries](SInt32 i, VObject* entry) {
    if (i < at) return i;
    // In 64 bits: a block reaching the largest index ends past 32.
    if (SInt64(i) < SInt64(at) + n) {
      if (!keepEntries) delete entry;
      return 0;
    }
    return i - n;
  });
}

VIndexedIterator::VIndexedIterator(VIndexedList* list) { SetList(list); }

VIndexedIterator::~VIndexedIterator() = default;

void VIndexedIterator::SetList(VIndexedList* list) {
  fList = list;
  fPosition = list ? -1 : 0;
}

// The position is the current entry's 1-based index, which equals the key of the index after it,
// so the search resumes there. No entry pointer is held, so removing the current entry between
// calls does not upset the walk.
VObject* VIndexedIterator::Next() {
  if (!fList || !fList->fRoot) return nullptr;
  if (fPosition == 0) return nullptr;
  UInt32 key = 0;
  if (fPosition > 0) {
    if (fPosition >= VIndexedList::kLargestMaximum) {
      fPosition = 0;
      return nullptr;
    }
    key = UInt32(fPosition);  // the key just after the current entry's
  }
  UInt32 found = 0;
  VObject* entry = fList->FindFrom(key, &found);
  if (!entry) {
    // 0 marks the end; later calls give null until SetList starts a new walk.
    fPosition = 0;
    return nullptr;
  }
  fPosition = SInt32(found + 1);
  return entry;
}

// Looks the position up again, so it gives null once the current entry has been removed.
VObject* VIndexedIterator::GetCurrent() const {
  if (fPosition <= 0 || !fList) return nullptr;
  return fList->GetAt(fPosition);
}
