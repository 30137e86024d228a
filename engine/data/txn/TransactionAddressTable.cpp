/*
 * Maps a record number to its transaction entry through a three-level tree: the fixed pages_
 * array, then a page of block handles, then a block of entries. Make builds the missing levels on
 * the way down, while Find stops at the first gap and allocates nothing. Pages and blocks stay
 * allocated until Clear, even when their entries have become absent again.
 */
#include "engine/data/txn/TransactionAddressTable.h"

#include <cstring>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"

namespace {

constexpr SInt32 kBlockBytes = kTransactionEntriesPerBlock * SInt32(sizeof(TransactionEntry));
constexpr SInt32 kPageBytes = kTransactionBlocksPerPage * SInt32(sizeof(Handle));

Handle NewPinnedBlock(SInt32 bytes, SInt16 kind) {
  Handle h = NewCacheHandle(bytes, kind);
  if (!h) return nullptr;
  // Nothing here is a copy of file bytes: a purge must never drop it.
  SetCacheHandleNotReleasable(h, true);
  // Zero bytes read as null handles in a page and as kAbsent entries in a block. A fresh entry's
  // spilled is therefore 0, not -1, so absence is told by state.
  std::memset(*h, 0, size_t(bytes));
  return h;
}

Handle* PageSlots(Handle page) { return reinterpret_cast<Handle*>(*page); }
TransactionEntry* BlockEntries(Handle block) { return reinterpret_cast<TransactionEntry*>(*block); }

}  // namespace

void ReleaseTransactionEntry(TransactionEntry& e) {
  if (e.copy) ReleaseCacheHandle(e.copy);
  e = TransactionEntry{};
}

TransactionAddressTable::TransactionAddressTable(bool created) : created_(created) {}

TransactionAddressTable::~TransactionAddressTable() { Clear(); }

TransactionEntry* TransactionAddressTable::Find(SInt32 n) {
  if (n < 0 || n >= kMaxRecordNumbers) return nullptr;
  // The number splits into 9, 8 and 7 bits: 40000 gives page 1, block 56, entry 64.
  Handle page = pages_[n >> 15];
  if (!page) return nullptr;
  Handle block = PageSlots(page)[(n >> 7) & 255];
  if (!block) return nullptr;
  return &BlockEntries(block)[n & 127];
}

// The entry may come back still absent; the caller fills it and sets its state. If the block
// cannot be made, a page just made stays, counted in blocks_, and a later call reuses it.
TransactionEntry* TransactionAddressTable::Make(SInt32 n, OSErr* err) {
  *err = noErr;
  if (n < 0 || n >= kMaxRecordNumbers) {
    *err = paramErr;
    return nullptr;
  }
  Handle& page = pages_[n >> 15];
  if (!page) {
    page = NewPinnedBlock(kPageBytes, PageKind());
    if (!page) {
      *err = memFullErr;
      return nullptr;
    }
    ++blocks_;
  }
  Handle& block = PageSlots(page)[(n >> 7) & 255];
  if (!block) {
    Handle made = NewPinnedBlock(kBlockBytes, PageKind());
    if (!made) {
      *err = memFullErr;
      return nullptr;
    }
    // The page cannot have moved: it is never resized.
    PageSlots(page)[(n >> 7) & 255] = made;
    ++blocks_;
  }
  return &BlockEntries(PageSlots(page)[(n >> 7) & 255])[n & 127];
}

// The visitor may release the entry it is given, since the block remains, but must not call Clear:
// the walk still holds the block's handle.
void TransactionAddressTable::ForEach(
    const std::function<void(SInt32 n, TransactionEntry& e)>& visit) {
  for (SInt32 p = 0; p < kTransactionPages; ++p) {
    if (!pages_[p]) continue;
    for (SInt32 b = 0; b < kTransactionBlocksPerPage; ++b) {
      Handle block = PageSlots(pages_[p])[b];
      if (!block) continue;
      for (SInt32 i = 0; i < kTransactionEntriesPerBlock; ++i) {
        TransactionEntry& e = BlockEntries(block)[i];
        if (e.state != TransactionEntryState::kAbsent) visit((p << 15) | (b << 7) | i, e);
      }
    }
  }
}

void TransactionAddressTable::AddCacheFigures(CacheFigures* pages, CacheFigures* copies) const {
  for (Handle page : pages_) {
    if (!page) continue;
    AddCacheBlockFigures(pages, page);
    for (SInt32 b = 0; b < kTransactionBlocksPerPage; ++b) {
      Handle block = PageSlots(page)[b];
      if (!block) continue;
      AddCacheBlockFigures(pages, block);
      for (SInt32 i = 0; i < kTransactionEntriesPerBlock; ++i)
        if (BlockEntries(block)[i].copy) AddCacheBlockFigures(copies, BlockEntries(block)[i].copy);
    }
  }
}

// Releases from the leaves up, because copies and blocks are reachable only through their parents.
// Nulling each page makes a repeated call, such as the destructor's, harmless.
void TransactionAddressTable::Clear() {
  for (Handle& page : pages_) {
    if (!page) continue;
    for (SInt32 b = 0; b < kTransactionBlocksPerPage; ++b) {
      Handle block = PageSlots(page)[b];
      if (!block) continue;
      for (SInt32 i = 0; i < kTransactionEntriesPerBlock; ++i)
        ReleaseTransactionEntry(BlockEntries(block)[i]);
      ReleaseCacheHandle(block);
    }
    ReleaseCacheHandle(page);
    page = nullptr;
  }
  blocks_ = 0;
}
