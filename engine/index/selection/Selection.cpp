/*
 * Keeps each table's current selection and moves selections out of it and back. A selection is an
 * ordered list of record numbers, a bitmap in ascending order, or a list in a page file with one
 * page cached in the selection handle. Size and memory decide between the list forms; density
 * decides whether a selection built from a bitmap stays one. Public calls look up the table's
 * state, count a change and pass to the helpers of the current form. The TableState fields and the
 * SelectionStore beside them must agree, so they change together. Held selections carry the same
 * forms outside the state.
 */
#include "engine/index/selection/Selection.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/SelectionPageFile.h"

namespace {

// Bytes a list may take in memory before it goes to pages, shared by all tables.
SInt32 gListLimit = kDefaultSelectionListLimit;

// What the selection module keeps beside the TableState's own fields.
struct SelectionStore {
  // The last position found in a bitmap and its record: walks forward from
  // there, so reading a bitmap selection in order costs one pass.
  SInt32 cursorPosition = -1;
  SInt32 cursorRecord = -1;
  // The paged form: the file, and which page the selection handle holds.
  std::unique_ptr<SelectionPageFile> pages;
  // -1 means that the handle holds no known page, so the next access reads the file.
  SInt32 loadedPage = -1;
  // The cached page differs from the file and must be written before another page takes its place.
  bool pageDirty = false;
};

// Made on first use and owned by the state through an untyped pointer; ReleaseTableSelection
// deletes it as the right type.
SelectionStore& Store(TableState& s) {
  if (!s.selectionStore) s.selectionStore = new SelectionStore;
  return *static_cast<SelectionStore*>(s.selectionStore);
}

// Needed when the set of bits changes, since the remembered position and record may no longer
// belong together. Without a store there is nothing to forget, and none is made.
void ForgetCursor(TableState& s) {
  if (!s.selectionStore) return;
  SelectionStore& st = Store(s);
  st.cursorPosition = -1;
  st.cursorRecord = -1;
}

// Any change but a sort's own leaves the selection unsorted.
void NoteChange(TableState& s) {
  ++s.changeCounter;
  ++s.selectionCounter;
  s.selectionSorted = 0;
}

OSErr Fail(OSErr err) { return RaiseEngineError(err); }

// The state of a table of the open data file, or null with -9972 raised.
TableState* StateFor(SInt16 table) {
  if (table < 1 || table > DataTableCount()) {
    RaiseEngineError(kErrTableOutOfRange);
    return nullptr;
  }
  return GetTableState(table);
}

// The pointer holds until the handle is resized or replaced, so it is fetched again after such a
// step.
SInt32* Entries(TableState& s) { return reinterpret_cast<SInt32*>(*s.selection); }

[[nodiscard]] OSErr EnsureHandle(TableState& s) {
  if (s.selection) return noErr;
  s.selection = NewCacheHandle(0, kCacheKindSelection);
  return s.selection ? noErr : memFullErr;
}

// Capacity of a list in entries.
SInt32 ListCapacity(TableState& s) {
  return s.selection && *s.selection ? SInt32(GetCacheHandleSize(s.selection) / 4) : 0;
}

OSErr ResizeSelectionHandle(Handle h, SInt64 bytes) {
  // Checked in 64 bits, before the value is narrowed to Size.
  if (bytes > 0x7FFFFFF0) return memFullErr;
  OSErr err = SetCacheHandleSize(h, Size(bytes));
  // An empty handle after a reported success counts as out of memory too, so callers may use the
  // block whenever this returns noErr.
  if (err == noErr && bytes > 0 && !*h) err = memFullErr;
  return err;
}

// Drops the page file and the module's store, keeping the handle.
void DropPages(TableState& s) {
  if (s.selectionStore) {
    SelectionStore& st = Store(s);
    st.pages.reset();
    st.loadedPage = -1;
    st.pageDirty = false;
  }
  s.selectionPaged = 0;
}

// --- The paged form -------------------------------------------------------

[[nodiscard]] OSErr LoadPage(TableState& s, SInt32 page) {
  // The handle caches one page at a time. A changed page is written out first; if that fails it
  // stays loaded and marked, so its entries are not lost. After a failed read the handle's content
  // is unknown, and no page counts as loaded.
  SelectionStore& st = Store(s);
  if (st.loadedPage == page) return noErr;
  if (st.pageDirty) {
    OSErr err = st.pages->WritePage(st.loadedPage, Entries(s));
    if (err != noErr) return err;
    st.pageDirty = false;
  }
  OSErr err = st.pages->ReadPage(page, Entries(s));
  st.loadedPage = err == noErr ? page : -1;
  return err;
}

// Moves a list of s.selectionCount entries into a new page file.
[[nodiscard]] OSErr ListToPages(TableState& s) {
  auto file = std::make_unique<SelectionPageFile>();
  OSErr err = file->Create(s.table, EngineProcessNumber());
  if (err != noErr) return err;
  SInt32 page[kSelectionPageEntries];
  const SInt32 count = s.selectionCount;
  for (SInt32 first = 0, n = 0; first < count; first += kSelectionPageEntries, ++n) {
    const SInt32 here = std::min(kSelectionPageEntries, count - first);
    std::memcpy(page, Entries(s) + first, size_t(here) * 4);
    // Pages are written whole, so the unused end of the last one is filled with -1.
    std::fill(page + here, page + kSelectionPageEntries, -1);
    if ((err = file->WritePage(n, page)) != noErr) return err;
  }
  // The handle shrinks to the one page it caches from now on.
  if ((err = ResizeSelectionHandle(s.selection, kSelectionPageBytes)) != noErr) return err;
  SelectionStore& st = Store(s);
  st.pages = std::move(file);
  st.loadedPage = -1;
  st.pageDirty = false;
  s.selectionPaged = 1;
  return noErr;
}

// Moves a paged selection back into a list in memory and deletes its file.
[[nodiscard]] OSErr PagesToList(TableState& s) {
  const SInt32 count = s.selectionCount;
  // The new list is filled before the old handle goes, so a failure leaves the selection paged. An
  // empty selection still gets room for one entry.
  Handle list = NewCacheHandle(Size(std::max<SInt64>(count, 1) * 4), kCacheKindSelection);
  if (!list) return memFullErr;
  auto* out = reinterpret_cast<SInt32*>(*list);
  for (SInt32 first = 0; first < count; first += kSelectionPageEntries) {
    OSErr err = LoadPage(s, first / kSelectionPageEntries);
    if (err != noErr) {
      ReleaseCacheHandle(list);
      return err;
    }
    std::memcpy(out + first, Entries(s),
                size_t(std::min(kSelectionPageEntries, count - first)) * 4);
  }
  ReleaseCacheHandle(s.selection);
  s.selection = list;
  DropPages(s);
  return noErr;
}

// --- The bitmap form ------------------------------------------------------

void RecomputeHint(TableState& s) {
  // Below the hint, position and record number are equal. With records 0 to 69 selected, two words
  // are full and the hint is 64.
  s.firstPositionHint = 32 * CountFullWords(s.selection, s.table);
}

// After bits were only set: the full words can only have grown from the
// word that ended them.
void AdvanceHint(TableState& s) {
  const SInt32 bits = std::min<SInt64>(s.bitmapBits, SInt64(GetCacheHandleSize(s.selection)) * 8);
  const UInt8* p = reinterpret_cast<const UInt8*>(*s.selection);
  SInt32 w = s.firstPositionHint / 32;
  for (; (w + 1) * 32 <= bits; ++w) {
    UInt32 word;
    std::memcpy(&word, p + w * 4, 4);
    // A word of all ones reads the same in either byte order, so no swap is needed.
    if (word != 0xFFFFFFFFu) break;
  }
  s.firstPositionHint = 32 * w;
}

// The record at a position of a bitmap selection (position < count).
SInt32 BitmapRecordAt(TableState& s, SInt32 position) {
  if (position < s.firstPositionHint) return position;
  SelectionStore& st = Store(s);
  // The search starts from the nearest known pair: the end of the full words, or the cursor when
  // it lies further on but not past the wanted position. Going backwards therefore starts again at
  // the hint.
  SInt32 knownPosition = s.firstPositionHint - 1;
  SInt32 knownRecord = s.firstPositionHint - 1;
  if (st.cursorPosition >= 0 && st.cursorPosition <= position &&
      st.cursorPosition > knownPosition) {
    knownPosition = st.cursorPosition;
    knownRecord = st.cursorRecord;
  }
  if (knownPosition == position) return knownRecord;
  // With records 3, 5 and 40, hint 0 and no cursor, position 2 needs 3 set bits. Word 0 has 2,
  // which leaves 1, and word 1 has bit 8, so the record is 32 + 8 = 40.
  SInt32 need = position - knownPosition;  // set bits still to pass, the last one included
  const SInt32 bits = std::min<SInt64>(s.bitmapBits, SInt64(GetCacheHandleSize(s.selection)) * 8);
  const UInt8* p = reinterpret_cast<const UInt8*>(*s.selection);
  SInt32 bit = knownRecord + 1;
  while (bit < bits) {
    const SInt32 w = bit >> 5;
    UInt32 word;
    std::memcpy(&word, p + w * 4, 4);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    // Drops the bits already passed when the start lies inside a word.
    word &= ~0u << (bit & 31);
    const SInt32 here = std::popcount(word);
    if (here < need) {
      need -= here;
      bit = (w + 1) << 5;
      continue;
    }
    while (--need > 0) word &= word - 1;
    // The loop above removed lower set bits until the wanted one is the lowest.
    const SInt32 record = (w << 5) + std::countr_zero(word);
    if (record >= bits) break;
    st.cursorPosition = position;
    st.cursorRecord = record;
    return record;
  }
  return -1;
}

// The ascending records of a bitmap selection.
void BitmapRecords(TableState& s, SInt32* out) {
  SInt32 n = 0;
  for (SInt32 r = FindNextSelectedBit(s.selection, 0, s.table); r >= 0 && n < s.selectionCount;
       r = FindNextSelectedBit(s.selection, r + 1, s.table))
    out[n++] = r;
  // If fewer bits are found than selectionCount says, the rest read -1, so the whole output is
  // filled.
  for (; n < s.selectionCount; ++n) out[n] = -1;
}

// The records become list entries in ascending order, with the count unchanged. The new list is
// complete before the bitmap is released, so a failed allocation leaves the bitmap in place.
[[nodiscard]] OSErr BitmapToList(TableState& s) {
  const SInt32 count = s.selectionCount;
  if (SInt64(count) * 4 > gListLimit) {
    // Too many for memory: straight into pages through a temporary list.
    std::vector<SInt32> records(static_cast<size_t>(count));
    BitmapRecords(s, records.data());
    Handle list = NewCacheHandle(Size(count) * 4, kCacheKindSelection);
    if (!list) return memFullErr;
    std::memcpy(*list, records.data(), size_t(count) * 4);
    ReleaseCacheHandle(s.selection);
    s.selection = list;
    s.selectionIsBitmap = 0;
    s.bitmapBits = 0;
    s.firstPositionHint = 0;
    ForgetCursor(s);
    // The state must already describe a list here, because ListToPages copies entries from the
    // handle. If it fails, the list stays in memory although it is over the limit.
    return ListToPages(s);
  }
  Handle list = NewCacheHandle(Size(std::max(count, 1)) * 4, kCacheKindSelection);
  if (!list) return memFullErr;
  BitmapRecords(s, reinterpret_cast<SInt32*>(*list));
  ReleaseCacheHandle(s.selection);
  s.selection = list;
  s.selectionIsBitmap = 0;
  s.bitmapBits = 0;
  s.firstPositionHint = 0;
  ForgetCursor(s);
  return noErr;
}

// --- Lists ----------------------------------------------------------------

[[nodiscard]] OSErr ReadEntry(TableState& s, SInt32 position, SInt32* record) {
  // The position splits into a page and a place on it. A later load replaces the handle's content,
  // so the entry is copied out and not pointed to.
  if (s.selectionPaged) {
    OSErr err = LoadPage(s, position / kSelectionPageEntries);
    if (err != noErr) return err;
    *record = Entries(s)[position % kSelectionPageEntries];
    return noErr;
  }
  *record = Entries(s)[position];
  return noErr;
}

// Replaces an entry without touching selectionCount; ResizeList makes the room first.
[[nodiscard]] OSErr WriteEntry(TableState& s, SInt32 position, SInt32 record) {
  if (s.selectionPaged) {
    OSErr err = LoadPage(s, position / kSelectionPageEntries);
    if (err != noErr) return err;
    Entries(s)[position % kSelectionPageEntries] = record;
    // The file gets the entry when another page is loaded or when the pages are taken for a held
    // selection.
    Store(s).pageDirty = true;
    return noErr;
  }
  Entries(s)[position] = record;
  return noErr;
}

// Sets a list's (or paged list's) entry count; new entries read -1.
[[nodiscard]] OSErr ResizeList(TableState& s, SInt32 n) {
  OSErr err = EnsureHandle(s);
  if (err != noErr) return err;
  const SInt32 old = s.selectionCount;
  const bool needPages = SInt64(n) * 4 > gListLimit;
  if (!s.selectionPaged && !needPages) {
    if (n > ListCapacity(s)) {
      // Growth adds half as many entries again, so that adding records one at a time does not
      // resize each time: going from 100 to 101 asks for 150. The spare room stops at the list
      // limit, and if memory is short the exact size is tried next.
      SInt64 want = std::max<SInt64>(n, SInt64(old) + old / 2);
      want = std::min<SInt64>(want, std::max<SInt64>(n, gListLimit / 4));
      err = ResizeSelectionHandle(s.selection, want * 4);
      if (err != noErr && want > n) err = ResizeSelectionHandle(s.selection, SInt64(n) * 4);
      if (err != noErr) {
        // No memory for the list: it goes to pages instead.
        if ((err = ListToPages(s)) != noErr) return err;
      }
    }
    if (!s.selectionPaged) {
      // Shrinking leaves old numbers in the handle, so new entries are set even when no resize was
      // needed.
      if (n > old) std::fill(Entries(s) + old, Entries(s) + n, -1);
      s.selectionCount = n;
      return noErr;
    }
  }
  if (!s.selectionPaged && (err = ListToPages(s)) != noErr) return err;
  for (SInt32 i = old; i < n; ++i)
    if ((err = WriteEntry(s, i, -1)) != noErr) return err;
  s.selectionCount = n;
  // A paged list that fell well under the limit comes back into memory.
  if (SInt64(n) * 8 <= gListLimit) {
    err = PagesToList(s);
    if (err == memFullErr) err = noErr;  // it stays paged
  }
  return err;
}

// Resets the form but leaves the change counters and the sorted flag to the caller. A small handle
// is kept, so code that puts another in its place must release this one first.
void EmptySelection(TableState& s) {
  DropPages(s);
  if (s.selection) {
    // A big block goes back; a small one stays for the next list.
    if (GetCacheHandleSize(s.selection) > kSelectionPageBytes) {
      ReleaseCacheHandle(s.selection);
      s.selection = nullptr;
    }
  }
  s.selectionIsBitmap = 0;
  s.bitmapBits = 0;
  s.firstPositionHint = 0;
  s.selectionCount = 0;
  ForgetCursor(s);
}

// Makes a list of the given records, paged when large.
[[nodiscard]] OSErr SetList(TableState& s, const SInt32* records, SInt32 count) {
  // Emptied first, so records must not point into the selection's own handle, and a failure after
  // this leaves nothing selected.
  EmptySelection(s);
  OSErr err = EnsureHandle(s);
  if (err != noErr) return err;
  if (SInt64(count) * 4 <= gListLimit &&
      ResizeSelectionHandle(s.selection, std::max<SInt64>(count, 1) * 4) == noErr) {
    if (count > 0) std::memcpy(Entries(s), records, size_t(count) * 4);
    s.selectionCount = count;
    return noErr;
  }
  // Pages: written straight from the caller's numbers.
  if ((err = ResizeSelectionHandle(s.selection, kSelectionPageBytes)) != noErr) return err;
  auto file = std::make_unique<SelectionPageFile>();
  if ((err = file->Create(s.table, EngineProcessNumber())) != noErr) return err;
  SInt32 page[kSelectionPageEntries];
  for (SInt32 first = 0, n = 0; first < count; first += kSelectionPageEntries, ++n) {
    const SInt32 here = std::min(kSelectionPageEntries, count - first);
    std::memcpy(page, records + first, size_t(here) * 4);
    std::fill(page + here, page + kSelectionPageEntries, -1);
    if ((err = file->WritePage(n, page)) != noErr) return err;
  }
  // The state switches to pages after the last one is written, so a failed write leaves an empty
  // list and not a half-filled one.
  SelectionStore& st = Store(s);
  st.pages = std::move(file);
  st.loadedPage = -1;
  st.pageDirty = false;
  s.selectionPaged = 1;
  s.selectionCount = count;
  return noErr;
}

// Makes a copy of bitmap (sized for the table) the selection.
[[nodiscard]] OSErr SetBitmap(TableState& s, Handle bitmap, SInt32 count) {
  // The count is stored unchecked and must be the number of set bits within the table's slots. The
  // copy is made first, so a lack of memory keeps the old selection, and the caller keeps its
  // bitmap.
  const SInt32 slots = BitmapBitsForTable(s.table);
  const SInt32 bytes = BitmapBytesForBits(slots);
  Handle copy = NewCacheHandle(bytes, kCacheKindSelection);
  if (!copy) return memFullErr;
  const SInt32 have = std::min<SInt32>(bytes, SInt32(GetCacheHandleSize(bitmap)));
  if (have > 0) std::memcpy(*copy, *bitmap, size_t(have));
  if (bytes > have) std::memset(*copy + have, 0, size_t(bytes - have));
  IgnoreError(
      SizeBitmapForTable(copy, s.table),
      "already at this size: sizing only clears the bits past the count");  // clears the bits past
                                                                            // the table
  EmptySelection(s);
  // EmptySelection may have kept a small handle, which would be lost when the copy replaces it.
  ReleaseCacheHandle(s.selection);
  s.selection = copy;
  s.selectionIsBitmap = 1;
  s.bitmapBits = slots;
  s.selectionCount = count;
  RecomputeHint(s);
  return noErr;
}

}  // namespace

void SetSelectionListLimit(SInt32 bytes) {
  // Existing selections keep their form until a later operation compares them with the new limit.
  gListLimit = bytes > 0 ? bytes : kDefaultSelectionListLimit;
}

// Sets the selection to n entries: a smaller n keeps the first ones, a larger n adds entries of
// -1. A bitmap cannot hold -1, so growing turns it into a list.
OSErr ClearSelection(SInt16 table, SInt32 n) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  NoteChange(*s);
  if (n <= 0) {
    EmptySelection(*s);
    return noErr;
  }
  if (s->selectionIsBitmap) {
    if (n <= s->selectionCount) {
      // The table's slot count may have changed since the bitmap was sized, so the bits are fitted
      // and counted again before the cut.
      if (s->bitmapBits != BitmapBitsForTable(table)) {
        if (OSErr err = SizeBitmapForTable(s->selection, table)) return Fail(err);
        s->bitmapBits = BitmapBitsForTable(table);
        ForgetCursor(*s);
        s->selectionCount = CountBitmapRecords(s->selection, table);
      }
      return TruncateSelection(table, n);
    }
    if (OSErr err = BitmapToList(*s)) return Fail(err);
  }
  if (OSErr err = ResizeList(*s, n)) return Fail(err);
  return noErr;
}

OSErr TruncateSelection(SInt16 table, SInt32 n) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (n <= 0) return ClearSelection(table, 0);
  // Nothing is cut here, so the change counters stay as they are.
  if (n >= s->selectionCount) return noErr;
  NoteChange(*s);
  if (s->selectionIsBitmap) {
    // The record at position n is the first to go, with everything after it. For records 3, 5 and
    // 40 and n = 1 it is 5: the mask 31 keeps record 3 in byte 0, and the later bytes are zeroed.
    // The lookup may move the cursor onto a removed record, so the cursor is then forgotten.
    const SInt32 from = BitmapRecordAt(*s, n);
    ForgetCursor(*s);
    if (from >= 0) {
      UInt8* p = reinterpret_cast<UInt8*>(*s->selection);
      const SInt32 size = SInt32(GetCacheHandleSize(s->selection));
      SInt32 byte = from >> 3;
      if (from & 7) p[byte++] &= UInt8((1u << (from & 7)) - 1);
      if (byte < size) std::memset(p + byte, 0, size_t(size - byte));
    }
    s->selectionCount = n;
    // Cutting at record 40 with a hint of 64 leaves just word 0 full, so the hint falls to 32.
    if (from >= 0) s->firstPositionHint = std::min(s->firstPositionHint, from / 32 * 32);
    return noErr;
  }
  if (OSErr err = ResizeList(*s, n)) return Fail(err);
  return noErr;
}

// In a bitmap the position is not used, since records stand in ascending order, and a record
// already there changes neither bits nor count. In a list the record replaces the entry at that
// position, or extends the list when the position is at or past its end.
OSErr AddRecordToSelection(SInt32 position, SInt16 table, SInt32 record) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (position < 0) return Fail(kErrPositionOutsideSelection);
  NoteChange(*s);
  if (s->selectionIsBitmap) {
    const SInt32 slots = BitmapBitsForTable(table);
    if (record >= 0 && record < slots) {
      // The table has grown since the bitmap was sized; the added bits start clear.
      if (record >= s->bitmapBits) {
        if (OSErr err = SizeBitmapForTable(s->selection, table)) return Fail(err);
        s->bitmapBits = slots;
      }
      if (!TestBitmapBit(s->selection, record)) {
        SetBitmapBit(s->selection, record);
        ++s->selectionCount;
        ForgetCursor(*s);
        AdvanceHint(*s);
      }
      return noErr;
    }
    // A number the bitmap cannot hold: the selection becomes a list and
    // the record goes after the others.
    if (OSErr err = BitmapToList(*s)) return Fail(err);
    position = s->selectionCount;
  }
  // With 3 entries and position 5 the list grows to 6: entries 3 and 4 read -1 and the record goes
  // to 5.
  if (position >= s->selectionCount)
    if (OSErr err = ResizeList(*s, position + 1)) return Fail(err);
  if (OSErr err = WriteEntry(*s, position, record)) return Fail(err);
  return noErr;
}

SInt32 GetSelectedRecordNumber(SInt32 position, SInt16 table) {
  TableState* s = StateFor(table);
  // A position outside the selection gives -1 without an error, while a failed page read raises
  // one and gives -1 as well. Entries never filled also read -1, so the value alone does not tell
  // these cases apart.
  if (!s || position < 0 || position >= s->selectionCount || !s->selection) return -1;
  if (s->selectionIsBitmap) return BitmapRecordAt(*s, position);
  SInt32 record = -1;
  if (OSErr err = ReadEntry(*s, position, &record)) {
    Fail(err);
    return -1;
  }
  return record;
}

OSErr SelectOnlyRecord(SInt16 table, SInt32 record) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  NoteChange(*s);
  if (OSErr err = SetList(*s, &record, 1)) return Fail(err);
  return noErr;
}

OSErr SelectionFromBitmap(Handle bitmap, SInt16 table) {
  // The request to drop unstored records comes added to the table number and is taken off before
  // the number is used.
  const bool dropUnstored = table > kSelectionDropUnstored;
  if (dropUnstored) table = SInt16(table - kSelectionDropUnstored);
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  NoteChange(*s);
  if (!bitmap || !*bitmap) {
    EmptySelection(*s);
    return noErr;
  }
  Handle source = bitmap;
  Handle copy = nullptr;
  // The copy lets bits be cleared without changing the caller's bitmap, and keeps the source apart
  // from the selection's own handle, which is about to be replaced.
  if (dropUnstored || bitmap == s->selection) {
    const SInt32 bytes = BitmapBytesForBits(BitmapBitsForTable(table));
    copy = NewCacheHandle(bytes, kCacheKindGeneric);
    if (!copy) return Fail(memFullErr);
    const SInt32 have = std::min<SInt32>(bytes, SInt32(GetCacheHandleSize(bitmap)));
    if (have > 0) std::memcpy(*copy, *bitmap, size_t(have));
    if (bytes > have) std::memset(*copy + have, 0, size_t(bytes - have));
    IgnoreError(SizeBitmapForTable(copy, table),
                "already at this size: sizing only clears the bits past the count");
    if (dropUnstored) {
      for (SInt32 r = FindNextSelectedBit(copy, 0, table); r >= 0;
           r = FindNextSelectedBit(copy, r + 1, table)) {
        RecordSlot slot;
        // A slot that cannot be read, or whose address is not above 0, counts as not stored.
        // Clearing bit r does not disturb the scan, which goes on from r + 1.
        if (GetRecordSlot(table, r, &slot) != noErr || slot.address <= 0) ClearBitmapBit(copy, r);
      }
    }
    source = copy;
  }
  const SInt32 count = CountBitmapRecords(source, table);
  const SInt32 slots = BitmapBitsForTable(table);
  OSErr err;
  // A list takes 32 bits for each record and a bitmap one for each slot, so the smaller form is
  // chosen. With 1000 slots, 31 records (992) become a list and 32 (1024) a bitmap.
  if (SInt64(count) * 32 < slots) {
    std::vector<SInt32> records;
    records.reserve(size_t(count));
    for (SInt32 r = FindNextSelectedBit(source, 0, table); r >= 0;
         r = FindNextSelectedBit(source, r + 1, table))
      records.push_back(r);
    err = SetList(*s, records.data(), SInt32(records.size()));
  } else {
    err = SetBitmap(*s, source, count);
  }
  ReleaseCacheHandle(copy);
  return err != noErr ? Fail(err) : OSErr(noErr);
}

OSErr SelectionFromList(SInt16 table, const SInt32* records, SInt32 count) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  NoteChange(*s);
  // Order and repeated numbers are kept as given; a negative count is taken as 0.
  if (OSErr err = SetList(*s, records, count < 0 ? 0 : count)) return Fail(err);
  return noErr;
}

OSErr AddReservedRecordsToSelection(Handle bitmap, SInt16 table) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  // The negated number makes the search use the count of transaction records. Bit 2 stands for
  // record kFirstTransactionRecord + 2. Each one goes to the current end, and an error leaves
  // those added before it.
  const SInt16 negated = SInt16(-table);
  for (SInt32 k = FindNextSelectedBit(bitmap, 0, negated); k >= 0;
       k = FindNextSelectedBit(bitmap, k + 1, negated))
    if (OSErr err = AddRecordToSelection(s->selectionCount, table, kFirstTransactionRecord + k))
      return err;
  return noErr;
}

OSErr RemoveSelectionPosition(SInt16 table, SInt32 position) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (position < 0 || position >= s->selectionCount) return Fail(kErrPositionOutsideSelection);
  NoteChange(*s);
  if (s->selectionIsBitmap) {
    const SInt32 record = BitmapRecordAt(*s, position);
    // Nothing needs shifting: once the bit is clear, the later records each stand one position
    // lower.
    ClearBitmapBit(s->selection, record);
    --s->selectionCount;
    ForgetCursor(*s);
    // The full words now end at the word of the cleared bit at the latest.
    s->firstPositionHint = std::min(s->firstPositionHint, record / 32 * 32);
    return noErr;
  }
  const SInt32 count = s->selectionCount;
  if (!s->selectionPaged) {
    SInt32* e = Entries(*s);
    std::memmove(e + position, e + position + 1, size_t(count - position - 1) * 4);
  } else {
    // Each entry is read before the one below it is written, because the two may lie on different
    // pages and the handle holds one. The work grows with the number of entries after the
    // position.
    for (SInt32 i = position; i + 1 < count; ++i) {
      SInt32 next = -1;
      if (OSErr err = ReadEntry(*s, i + 1, &next)) return Fail(err);
      if (OSErr err = WriteEntry(*s, i, next)) return Fail(err);
    }
  }
  if (OSErr err = ResizeList(*s, count - 1)) return Fail(err);
  // An emptied selection also gives up its page file and a large handle.
  if (count == 1) EmptySelection(*s);
  return noErr;
}

namespace {

// The records with a transaction's numbers given their final ones (those
// with none, a cancelled transaction's, leave); the others keep their place.
// False when no record had a transaction number.
bool FollowTransactionNumbers(SInt16 table, const std::vector<SInt32>& records,
                              SInt32 (*finalNumber)(SInt16 table, SInt32 record),
                              std::vector<SInt32>* kept) {
  bool changed = false;
  kept->reserve(records.size());
  for (SInt32 r : records) {
    if (r >= kFirstTransactionRecord) {
      changed = true;
      // A final number below 0 drops the record. Entries under the first transaction number, -1
      // among them, are kept as they are.
      r = finalNumber(table, r);
      if (r < 0) continue;
    }
    kept->push_back(r);
  }
  return changed;
}

}  // namespace

OSErr RenumberTransactionRecords(SInt16 table, SInt32 (*finalNumber)(SInt16 table, SInt32 record)) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (s->selectionIsBitmap || s->selectionCount == 0) return noErr;  // a bitmap holds none
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  std::vector<SInt32> kept;
  if (!FollowTransactionNumbers(table, records, finalNumber, &kept)) return noErr;
  // Both values are read before the list is rebuilt, since the rebuild clears the sorted flag.
  // Dropped records may leave the position past the end: position 5 with 3 records kept becomes 3.
  const SInt32 position = s->position;
  const UInt8 sorted = s->selectionSorted;  // new numbers, same order
  if (OSErr err = SelectionFromList(table, kept.data(), SInt32(kept.size()))) return err;
  s->position = position < SInt32(kept.size()) ? position : SInt32(kept.size());
  s->selectionSorted = sorted;
  return noErr;
}

OSErr GetSelectionRecords(SInt16 table, std::vector<SInt32>* records) {
  records->clear();
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  const SInt32 count = s->selectionCount;
  if (count <= 0 || !s->selection) return noErr;
  records->resize(size_t(count));
  if (s->selectionIsBitmap) {
    BitmapRecords(*s, records->data());
  } else if (!s->selectionPaged) {
    std::memcpy(records->data(), Entries(*s), size_t(count) * 4);
  } else {
    // LoadPage uses the cached page as it stands or writes it before loading another, so unsaved
    // entries are seen too. On failure the output is empty, not partly filled.
    for (SInt32 first = 0; first < count; first += kSelectionPageEntries) {
      if (OSErr err = LoadPage(*s, first / kSelectionPageEntries)) {
        records->clear();
        return Fail(err);
      }
      std::memcpy(records->data() + first, Entries(*s),
                  size_t(std::min(kSelectionPageEntries, count - first)) * 4);
    }
  }
  return noErr;
}

OSErr SelectionToBitmap(SInt16 table, Handle bitmap, Handle transactionBitmap) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (OSErr err = SizeBitmapForTable(bitmap, table)) return Fail(err);
  ClearAllBitmapBits(bitmap, table);
  if (transactionBitmap) {
    if (OSErr err = SizeBitmapForTable(transactionBitmap, SInt16(-table))) return Fail(err);
    ClearAllBitmapBits(transactionBitmap, SInt16(-table));
  }
  if (s->selectionIsBitmap) {
    // The sizes differ when the table's slot count has changed since the selection was made, so
    // the shorter one limits the copy. Sizing again clears what lies past the count.
    const SInt32 have = std::min<SInt32>(SInt32(GetCacheHandleSize(bitmap)),
                                         SInt32(GetCacheHandleSize(s->selection)));
    if (have > 0) std::memcpy(*bitmap, *s->selection, size_t(have));
    return SizeBitmapForTable(bitmap, table);
  }
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  for (SInt32 r : records) {
    // Transaction records are left out when there is no bitmap for them, and entries of -1 are
    // passed over. Order and repeats do not survive in bits.
    if (r >= kFirstTransactionRecord) {
      if (transactionBitmap) SetBitmapBit(transactionBitmap, r - kFirstTransactionRecord);
    } else if (r >= 0) {
      SetBitmapBit(bitmap, r);
    }
  }
  return noErr;
}

SInt32 SelectionCount(SInt16 table) {
  TableState* s = StateFor(table);
  return s ? s->selectionCount : 0;
}

// Unlike EmptySelection, this also deletes the store and releases a small handle, and it does not
// count as a change.
void ReleaseTableSelection(TableState& s) {
  if (s.selectionStore) {
    delete static_cast<SelectionStore*>(s.selectionStore);  // deletes a page file
    s.selectionStore = nullptr;
  }
  ReleaseCacheHandle(s.selection);
  s.selection = nullptr;
  s.selectionPaged = 0;
  s.selectionIsBitmap = 0;
  s.bitmapBits = 0;
  s.firstPositionHint = 0;
  s.selectionCount = 0;
}

void ConnectSelectionRelease() { AddTableStateReleaseHook(ReleaseTableSelection); }

// --- Held selections --------------------------------------------------------

namespace {

// Raised for each page file that a held selection takes, so that several held from one table get
// different serials. A file going back to its table is renamed with 0.
SInt32 gHeldSerial = 0;

// Takes the paged file of a state's store out for a held selection.
void* TakePages(TableState& s) {
  // A changed page must reach the file first, because a held selection reads its pages from there
  // and not from the handle. Null means that nothing was taken, and a state whose write failed
  // keeps its pages.
  if (!s.selectionStore) return nullptr;
  SelectionStore& st = Store(s);
  if (st.pageDirty && st.pages) {
    if (st.pages->WritePage(st.loadedPage, Entries(s)) != noErr) return nullptr;
    st.pageDirty = false;
  }
  auto* held = new SelectionStore;
  held->pages = std::move(st.pages);
  st.loadedPage = -1;
  return held;
}

}  // namespace

// The assignment first releases what the target holds, so the members must start out empty.
HeldSelection::HeldSelection(HeldSelection&& other) noexcept { *this = std::move(other); }

HeldSelection& HeldSelection::operator=(HeldSelection&& other) noexcept {
  if (this == &other) return *this;
  Release();
  table_ = other.table_;
  selection_ = other.selection_;
  isBitmap_ = other.isBitmap_;
  paged_ = other.paged_;
  bitmapBits_ = other.bitmapBits_;
  hint_ = other.hint_;
  count_ = other.count_;
  store_ = other.store_;
  // Ownership has passed, so the source's destructor must find nothing to release.
  other.selection_ = nullptr;
  other.store_ = nullptr;
  other.count_ = 0;
  other.paged_ = 0;
  other.isBitmap_ = 0;
  return *this;
}

HeldSelection::~HeldSelection() { Release(); }

void HeldSelection::Release() {
  delete static_cast<SelectionStore*>(store_);
  store_ = nullptr;
  ReleaseCacheHandle(selection_);
  selection_ = nullptr;
  count_ = 0;
  paged_ = 0;
  isBitmap_ = 0;
}

OSErr HeldSelection::Records(std::vector<SInt32>* records) const {
  records->clear();
  // A paged selection may have no handle, so a missing handle alone does not mean empty.
  if (count_ <= 0 || (!selection_ && !paged_)) return noErr;
  records->resize(size_t(count_));
  if (isBitmap_) {
    SInt32 n = 0;
    // The held bit count is used here, since the table's own may have changed in the meantime.
    const SInt32 bits = std::min<SInt64>(bitmapBits_, SInt64(GetCacheHandleSize(selection_)) * 8);
    const UInt8* p = reinterpret_cast<const UInt8*>(*selection_);
    for (SInt32 r = 0; r < bits && n < count_; ++r)
      if ((p[r >> 3] >> (r & 7)) & 1) (*records)[size_t(n++)] = r;
    for (; n < count_; ++n) (*records)[size_t(n)] = -1;
    return noErr;
  }
  if (!paged_) {
    std::memcpy(records->data(), *selection_, size_t(count_) * 4);
    return noErr;
  }
  auto* st = static_cast<SelectionStore*>(store_);
  SInt32 page[kSelectionPageEntries];
  for (SInt32 first = 0; first < count_; first += kSelectionPageEntries) {
    // Read into a local page, as there may be no handle to cache it in.
    if (OSErr err = st->pages->ReadPage(first / kSelectionPageEntries, page)) {
      records->clear();
      return err;
    }
    std::memcpy(records->data() + first, page,
                size_t(std::min(kSelectionPageEntries, count_ - first)) * 4);
  }
  return noErr;
}

OSErr CutSelection(SInt16 table, HeldSelection* held) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  HeldSelection out;
  out.table_ = table;
  // The steps that can fail come before the state gives up its selection. After a failed rename
  // the file goes back, and since TakePages reset the loaded page, the next access reads it again.
  if (s->selectionPaged) {
    out.store_ = TakePages(*s);
    if (!out.store_) return Fail(ioErr);
    auto* st = static_cast<SelectionStore*>(out.store_);
    if (OSErr err = st->pages->Rename(table, EngineProcessNumber(), ++gHeldSerial)) {
      // Put it back as it was.
      Store(*s).pages = std::move(st->pages);
      return Fail(err);
    }
  }
  NoteChange(*s);
  out.selection_ = s->selection;
  out.isBitmap_ = s->selectionIsBitmap;
  out.paged_ = s->selectionPaged;
  out.bitmapBits_ = s->bitmapBits;
  out.hint_ = s->firstPositionHint;
  out.count_ = s->selectionCount;
  // Cleared before EmptySelection, which could otherwise release the handle that now belongs to
  // out.
  s->selection = nullptr;
  EmptySelection(*s);
  *held = std::move(out);
  return noErr;
}

OSErr RenumberHeldTransactionRecords(HeldSelection* held,
                                     SInt32 (*finalNumber)(SInt16 table, SInt32 record)) {
  if (held->isBitmap_ || held->count_ == 0) return noErr;  // a bitmap holds none
  std::vector<SInt32> records;
  if (OSErr err = held->Records(&records)) return err;
  std::vector<SInt32> kept;
  if (!FollowTransactionNumbers(held->table_, records, finalNumber, &kept)) return noErr;
  // Built aside, so an error leaves held with its old numbers.
  HeldSelection renumbered;
  if (OSErr err = HoldRecords(held->table_, kept.data(), SInt32(kept.size()), &renumbered))
    return err;
  *held = std::move(renumbered);
  return noErr;
}

OSErr HoldRecords(SInt16 table, const SInt32* records, SInt32 count, HeldSelection* held) {
  HeldSelection out;
  out.table_ = table;
  if (count < 0) count = 0;
  // A list over the limit, or one for which no memory is found, goes to a page file instead. In
  // either case held is replaced after success, so an error leaves its earlier content.
  if (SInt64(count) * 4 <= gListLimit) {
    out.selection_ = NewCacheHandle(std::max<SInt64>(count, 1) * 4, kCacheKindSelection);
    if (out.selection_) {
      if (count > 0) std::memcpy(*out.selection_, records, size_t(count) * 4);
      out.count_ = count;
      *held = std::move(out);
      return noErr;
    }
  }
  auto file = std::make_unique<SelectionPageFile>();
  OSErr err = file->Create(table, EngineProcessNumber(), ++gHeldSerial);
  SInt32 page[kSelectionPageEntries];
  for (SInt32 first = 0, n = 0; err == noErr && first < count;
       first += kSelectionPageEntries, ++n) {
    const SInt32 here = std::min(kSelectionPageEntries, count - first);
    std::memcpy(page, records + first, size_t(here) * 4);
    std::fill(page + here, page + kSelectionPageEntries, -1);
    err = file->WritePage(n, page);
  }
  if (err != noErr) return err;
  auto* st = new SelectionStore;
  st->pages = std::move(file);
  // A paged hold made here has no handle; RestoreSelection supplies one.
  out.store_ = st;
  out.paged_ = 1;
  out.count_ = count;
  *held = std::move(out);
  return noErr;
}

OSErr CopyHeldSelection(const HeldSelection& from, HeldSelection* to) {
  // A bitmap is copied byte for byte with its hint. The other forms are read out and held anew, so
  // the copy may be paged where the source was not, or the reverse.
  if (from.isBitmap_) {
    HeldSelection out;
    out.table_ = from.table_;
    const Size bytes = GetCacheHandleSize(from.selection_);
    out.selection_ = NewCacheHandle(bytes, kCacheKindSelection);
    if (!out.selection_) return memFullErr;
    std::memcpy(*out.selection_, *from.selection_, size_t(bytes));
    out.isBitmap_ = 1;
    out.bitmapBits_ = from.bitmapBits_;
    out.hint_ = from.hint_;
    out.count_ = from.count_;
    *to = std::move(out);
    return noErr;
  }
  std::vector<SInt32> records;
  if (OSErr err = from.Records(&records)) return err;
  return HoldRecords(from.table_, records.data(), SInt32(records.size()), to);
}

OSErr CopySelection(SInt16 table, HeldSelection* held) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  if (s->selectionIsBitmap) {
    HeldSelection view;  // borrows the state's bitmap for the copy
    view.table_ = table;
    view.selection_ = s->selection;
    view.isBitmap_ = 1;
    view.bitmapBits_ = s->bitmapBits;
    view.hint_ = s->firstPositionHint;
    view.count_ = s->selectionCount;
    OSErr err = CopyHeldSelection(view, held);
    // Given up before view goes out of scope, or its destructor would release the table's own
    // bitmap.
    view.selection_ = nullptr;
    return err ? Fail(err) : OSErr(noErr);
  }
  std::vector<SInt32> records;
  // GetSelectionRecords raises its own errors while HoldRecords just returns them, so the second
  // alone goes through Fail.
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  if (OSErr err = HoldRecords(table, records.data(), SInt32(records.size()), held))
    return Fail(err);
  return noErr;
}

OSErr RestoreSelection(SInt16 table, HeldSelection&& held) {
  TableState* s = StateFor(table);
  if (!s) return kErrTableOutOfRange;
  NoteChange(*s);
  EmptySelection(*s);
  // The table's old selection is gone from here on, even if a later step fails. This also frees a
  // small handle that EmptySelection kept.
  ReleaseCacheHandle(s->selection);
  s->selection = nullptr;
  if (held.paged_) {
    auto* st = static_cast<SelectionStore*>(held.store_);
    // If the rename fails, held still owns its pages and the table is left with an empty
    // selection.
    if (OSErr err = st->pages->Rename(table, EngineProcessNumber(), 0)) return Fail(err);
    Store(*s).pages = std::move(st->pages);
    // The handle's bytes may match no page, so the first access must read the file.
    Store(*s).loadedPage = -1;
    Store(*s).pageDirty = false;
  }
  s->selection = held.selection_;
  s->selectionIsBitmap = held.isBitmap_;
  s->selectionPaged = held.paged_;
  s->bitmapBits = held.bitmapBits_;
  s->firstPositionHint = held.hint_;
  s->selectionCount = held.count_;
  // The fields are copied before Release resets them, and the handle is cleared so that Release
  // does not free what the state now owns.
  held.selection_ = nullptr;
  held.Release();
  if (OSErr err = EnsureHandle(*s)) return Fail(err);
  // LoadPage reads a whole page into the handle, which must have that room even when EnsureHandle
  // has just made it with no bytes.
  if (s->selectionPaged && GetCacheHandleSize(s->selection) < kSelectionPageBytes)
    if (OSErr err = ResizeSelectionHandle(s->selection, kSelectionPageBytes)) return Fail(err);
  // The table's slot count may have changed while the selection was held, so bits, count and hint
  // are brought up to date together.
  if (s->selectionIsBitmap && s->bitmapBits != BitmapBitsForTable(table)) {
    if (OSErr err = SizeBitmapForTable(s->selection, table)) return Fail(err);
    s->bitmapBits = BitmapBitsForTable(table);
    s->selectionCount = CountBitmapRecords(s->selection, table);
    RecomputeHint(*s);
  }
  return noErr;
}
