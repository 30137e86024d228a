// Blocks are read on first use and kept purgeable while clean; every pointer
// into a block is taken with the block locked, since making another cache
// block may drop unlocked clean ones.
#include "engine/index/btree/DataFilePageStore.h"

#include <cstring>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/index/btree/IndexPage.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

using platform::ReadBE32;
using platform::WriteBE32;

namespace {

// A handle whose block was dropped by a purge is released and forgotten.
Handle& Live(Handle& h) {
  // The handle comes in by reference, so setting it to nil also clears the slot the caller keeps
  // it in. Callers then take nil as "not cached" and load the block again.
  if (h && IsCacheHandlePurged(h)) {
    ReleaseCacheHandle(h);
    h = nullptr;
  }
  return h;
}

// Reads a block of the file into a new cache block of the kind.
[[nodiscard]] OSErr LoadBlock(SInt32 address, SInt32 size, SInt16 kind, Handle* out) {
  Handle h = NewCacheHandle(size, kind);
  if (!h) return memFullErr;
  // On failure the new block is released and *out is left alone, so a caller's slot that was nil
  // stays nil and a later call tries again.
  if (OSErr err = ReadDataAt(address, *h, size)) {
    ReleaseCacheHandle(h);
    return err;
  }
  SetCacheHandleAddress(h, address);
  // Made purgeable last, once the block holds its bytes and its address.
  MakeCacheHandlePurgeable(h);
  *out = h;
  return noErr;
}

// A new zero block placed at a fresh data address.
[[nodiscard]] OSErr MakeBlock(SInt32 size, SInt16 kind, Handle* out, SInt32* address) {
  // A negative result means no space was given. The last file error is passed on if there is one,
  // otherwise the disk counts as full.
  const SInt32 at = AllocateDataFileSpaceGrow(size);
  if (at < 0) return LastFileError() ? LastFileError() : OSErr(dskFulErr);
  Handle h = NewCacheHandle(size, kind);
  if (!h) {
    // The file space was already taken, so it is given back when there is no memory for the cache
    // block. Otherwise nothing would point to it any more.
    IgnoreError(FreeDataFileSpace(at, size), "cleaning up after a failure the caller hears");
    return memFullErr;
  }
  // The zeros carry meaning: an address word of 0 says "no block yet", and a new directory starts
  // with a high-water mark of 0.
  std::memset(*h, 0, size_t(size));
  SetCacheHandleAddress(h, at);
  // Dirty until the checkpoint writes it, then a clean copy like any other.
  MakeCacheHandlePurgeable(h);
  *out = h;
  *address = at;
  return noErr;
}

UInt8* BytesOf(Handle h) { return reinterpret_cast<UInt8*>(*h); }

// Used for both levels of the page cache, giving 512 * 512 = 262,144 slots, the same as
// kMaxIndexPages.
constexpr SInt32 kPageCacheEntries = 512;
Handle* HandlesOf(Handle h) { return reinterpret_cast<Handle*>(*h); }

// A block of the page cache directory: 512 nil handles.
Handle NewPageCacheBlock() {
  // Unlike LoadBlock and MakeBlock, this leaves the block unpurgeable. It holds the handles
  // themselves, which could not be read back from the file.
  Handle h = NewCacheHandle(Size(kPageCacheEntries * sizeof(Handle)), kCacheKindIndexPageDirectory);
  if (h) std::memset(*h, 0, kPageCacheEntries * sizeof(Handle));
  return h;
}

// Locks a block for a scope.
class BlockLock {
 public:
  explicit BlockLock(Handle h) : h_(h) { LockCacheHandle(h_); }
  ~BlockLock() { UnlockCacheHandle(h_); }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;

 private:
  // A borrowed handle: the lock does not own the block, which must not be released within the
  // scope.
  Handle h_;
};

}  // namespace

// Reads nothing: the directory and the pages are loaded when first asked for.
DataFilePageStore::DataFilePageStore(SInt32 directory, SInt32 pagesInUse)
    : directory_(directory), pagesInUse_(pagesInUse) {}

// Gives up the cache blocks and leaves the index's space in the data file as it is, unlike
// FreeEverything.
DataFilePageStore::~DataFilePageStore() {
  ReleasePageCache();
  for (Handle h : addressBlocks_) ReleaseCacheHandle(h);
  ReleaseCacheHandle(directoryBlock_);
}

// Returns the place of the handle, not the handle, so callers can fill or clear it; the handle
// there may be nil. Page 1000, for instance, is entry 488 of block 1.
Handle* DataFilePageStore::CachedSlot(SInt32 page, bool create) {
  // This range check keeps the block number below 512, inside the upper directory block.
  if (page < 0 || page >= kMaxIndexPages) return nullptr;
  if (!pageCache_) {
    // A plain lookup allocates nothing. With `create` set, null means a page number out of range
    // or no memory.
    if (!create || !(pageCache_ = NewPageCacheBlock())) return nullptr;
  }
  const SInt32 block = page / kPageCacheEntries;
  if (!HandlesOf(pageCache_)[block]) {
    if (!create) return nullptr;
    Handle made = NewPageCacheBlock();
    if (!made) return nullptr;
    HandlesOf(pageCache_)[block] = made;
  }
  return HandlesOf(HandlesOf(pageCache_)[block]) + page % kPageCacheEntries;
}

void DataFilePageStore::ReleasePageCache() {
  if (!pageCache_) return;
  // Works from the inside out: page handles, then the block listing them, then the upper block,
  // since each level is reachable only through the one above.
  for (SInt32 b = 0; b < kPageCacheEntries; ++b) {
    Handle block = HandlesOf(pageCache_)[b];
    if (!block) continue;
    for (SInt32 i = 0; i < kPageCacheEntries; ++i) ReleaseCacheHandle(HandlesOf(block)[i]);
    ReleaseCacheHandle(block);
  }
  ReleaseCacheHandle(pageCache_);
  pageCache_ = nullptr;
}

void DataFilePageStore::CountPageLookup(bool hit, bool read) {
  CountCacheLookup(kLookupIndexPage, hit);
  // The store is not told when the lookup counters are reset. It compares the reset count with the
  // one its own figures were made under and starts from zero when they differ.
  if (countersMadeAt_ != CacheLookupResetCount()) {
    counters_ = Counters{};
    countersMadeAt_ = CacheLookupResetCount();
  }
  ++counters_.pageLookups;
  if (hit) ++counters_.pageHits;
  if (read) ++counters_.pagesRead;
}

DataFilePageStore::Counters DataFilePageStore::PageCounters() const {
  // Being const, this cannot clear outdated figures, so it reports zeros until the next lookup
  // starts them afresh.
  return countersMadeAt_ == CacheLookupResetCount() ? counters_ : Counters{};
}

void DataFilePageStore::AddPageCacheFigures(CacheFigures* figures) const {
  // Asking for figures creates nothing: a store that has cached no page adds nothing here.
  if (!pageCache_) return;
  AddCacheBlockFigures(figures, pageCache_);
  for (SInt32 b = 0; b < kPageCacheEntries; ++b) {
    Handle block = HandlesOf(pageCache_)[b];
    if (!block) continue;
    AddCacheBlockFigures(figures, block);
    for (SInt32 i = 0; i < kPageCacheEntries; ++i)
      AddCacheBlockFigures(figures, HandlesOf(block)[i]);
  }
}

void DataFilePageStore::AddAddressTableFigures(CacheFigures* figures) const {
  AddCacheBlockFigures(figures, directoryBlock_);
  for (Handle h : addressBlocks_) AddCacheBlockFigures(figures, h);
}

OSErr DataFilePageStore::LoadDirectory() {
  // An index without a directory has no pages to look up, so this is an error here. HighWater and
  // NewPage test for that case themselves before they call.
  if (directory_ <= 0) return kErrIndexPageOutOfRange;
  if (Live(directoryBlock_)) return noErr;
  return LoadBlock(directory_, kIndexDirectoryBytes, kCacheKindIndexAddressDirectory,
                   &directoryBlock_);
}

OSErr DataFilePageStore::HighWater(SInt32* pages) {
  *pages = 0;
  // An index without a directory is empty rather than damaged, so it reports 0 pages. PinPage then
  // refuses any page number as out of range.
  if (directory_ <= 0) return noErr;
  if (OSErr err = LoadDirectory()) return err;
  *pages = SInt32(ReadBE32(BytesOf(directoryBlock_) + kIndexDirectoryHighWater));
  return noErr;
}

OSErr DataFilePageStore::AddressBlock(SInt32 block, bool create, Handle* out) {
  if (block < 0 || block >= kIndexDirectoryEntries) return kErrIndexPageOutOfRange;
  if (OSErr err = LoadDirectory()) return err;
  // Grown before the reference below is taken, as resizing may move the vector's elements and
  // leave the reference dangling.
  if (addressBlocks_.size() <= size_t(block)) addressBlocks_.resize(size_t(block) + 1, nullptr);
  // `h` refers to the slot itself, so LoadBlock and MakeBlock store the new handle straight into
  // addressBlocks_.
  Handle& h = Live(addressBlocks_[size_t(block)]);
  CountCacheLookup(kLookupIndexAddressTable, h != nullptr);
  if (h) {
    NoteCacheHandleUsed(h);
    *out = h;
    return noErr;
  }
  // Loading or making the address block below could purge an unlocked clean directory, and `dir`
  // must stay valid across that.
  BlockLock dirLock(directoryBlock_);
  UInt8* dir = BytesOf(directoryBlock_);
  const SInt32 address = SInt32(ReadBE32(dir + 4 * block));
  if (address > 0) {
    if (OSErr err = LoadBlock(address, kIndexAddressBlockBytes, kCacheKindIndexAddressTable, &h))
      return err;
  } else {
    // Callers that pass `create` as false expect the block to exist, so a missing address means
    // the directory is damaged.
    if (!create) return kErrDamagedIndexPage;
    SInt32 at = 0;
    if (OSErr err = MakeBlock(kIndexAddressBlockBytes, kCacheKindIndexAddressTable, &h, &at))
      return err;
    // The undo learns of the new block first, so that taking the change back can drop it and free
    // its space through DropNewBlock.
    KeepNewIndexBlock(this, IndexBlockKind::kAddressBlock, block, at, kIndexAddressBlockBytes);
    NoteCacheChange(h, 0, kIndexAddressBlockBytes);
    // The directory's old bytes must be kept before the write below, since PutBackBlock later
    // restores exactly what was kept here.
    KeepIndexBlockBytes(this, IndexBlockKind::kDirectory, 0, dir, kIndexDirectoryBytes);
    WriteBE32(dir + 4 * block, UInt32(at));
    NoteCacheChange(directoryBlock_, 4 * block, 4);
  }
  *out = h;
  return noErr;
}

OSErr DataFilePageStore::PageAddress(SInt32 page, SInt32* address) {
  Handle block = nullptr;
  // The caller has already checked the page number against the high-water mark. Page 1000 uses
  // block 1 and pair 488, so its address is at byte 3904 of that block.
  if (OSErr err = AddressBlock(page / kIndexAddressBlockPairs, false, &block)) return err;
  *address = SInt32(ReadBE32(BytesOf(block) + 8 * (page % kIndexAddressBlockPairs)));
  // A page below the high-water mark must have a place in the file, so a zero or negative address
  // is reported as damage.
  return *address > 0 ? OSErr(noErr) : OSErr(kErrDamagedIndexPage);
}

OSErr DataFilePageStore::PinPage(SInt32 page, UInt8** bytes) {
  SInt32 high = 0;
  if (OSErr err = HighWater(&high)) return err;
  // Numbers at or above the high-water mark were never handed out, so they are refused before a
  // slot is made for them.
  if (page < 0 || page >= high) return kErrIndexPageOutOfRange;
  // The slot is made before the page is read, so the loaded block has a place to go and needs no
  // cleanup for lack of one.
  Handle* slot = CachedSlot(page, true);
  if (!slot) return memFullErr;
  const bool hit = Live(*slot) != nullptr;
  CountPageLookup(hit, !hit);
  if (!hit) {
    SInt32 address = 0;
    if (OSErr err = PageAddress(page, &address)) return err;
    Handle loaded = nullptr;
    if (OSErr err = LoadBlock(address, kIndexPageSize, kCacheKindIndexPage, &loaded)) return err;
    *slot = loaded;  // the directory's blocks never move
  } else {
    NoteCacheHandleUsed(*slot);
  }
  Handle held = *slot;
  // The first pin locks the block and later ones just raise the count, so nested users of a page
  // share one lock. The error returns above leave no pin behind.
  if (pins_[page]++ == 0) LockCacheHandle(held);
  *bytes = BytesOf(held);
  // A pinned page may be changed: its bytes as they are now, for an undo.
  KeepIndexBlockBytes(this, IndexBlockKind::kPage, page, *bytes, kIndexPageSize);
  return noErr;
}

void DataFilePageStore::UnpinPage(SInt32 page) {
  auto it = pins_.find(page);
  // An unpin without a matching pin is ignored, so the count cannot go below zero.
  if (it == pins_.end() || it->second <= 0) return;
  // The last unpin unlocks the block and removes the entry. From then on, pointers given out by
  // PinPage must not be used, as the block may be purged once clean.
  if (--it->second == 0) {
    if (Handle* slot = CachedSlot(page, false)) UnlockCacheHandle(*slot);
    pins_.erase(it);
  }
}

void DataFilePageStore::PageChanged(SInt32 page, SInt32 offset, SInt32 length) {
  // Does nothing for a page that is not cached. Callers report a change while they still hold the
  // page pinned, and PinPage has already kept the old bytes for the undo.
  Handle* slot = CachedSlot(page, false);
  if (slot && *slot) NoteCacheChange(*slot, offset, length);
}

OSErr DataFilePageStore::NewPage(SInt32* page) {
  // The first page of an index also creates its directory.
  if (directory_ <= 0) {
    Handle h = nullptr;
    SInt32 at = 0;
    if (OSErr err = MakeBlock(kIndexDirectoryBytes, kCacheKindIndexAddressDirectory, &h, &at))
      return err;
    KeepNewIndexBlock(this, IndexBlockKind::kDirectory, 0, at, kIndexDirectoryBytes);
    // The zeroed block would otherwise name page 0 as the first free page, so the free head is set
    // to "none" explicitly.
    WriteBE32(BytesOf(h) + kIndexDirectoryFreeHead, UInt32(kNoIndexPage));
    NoteCacheChange(h, 0, kIndexDirectoryBytes);
    directoryBlock_ = h;
    directory_ = at;
  }
  if (OSErr err = LoadDirectory()) return err;
  // Held to the end of the method, because `dir` is used after calls that may load or make other
  // cache blocks.
  BlockLock dirLock(directoryBlock_);
  UInt8* dir = BytesOf(directoryBlock_);
  const SInt32 freeHead = SInt32(ReadBE32(dir + kIndexDirectoryFreeHead));
  // Freed pages are reused before the file grows. The one freed last comes first, and the
  // high-water mark stays as it is.
  if (freeHead != kNoIndexPage) {
    UInt8* bytes = nullptr;
    if (OSErr err = PinPage(freeHead, &bytes)) return err;
    // A page on the free chain must carry the free mark. Without this check a damaged chain could
    // hand out a page the tree still uses.
    if (SInt32(ReadBE32(bytes + 4)) != kFreeIndexPageMark) {
      UnpinPage(freeHead);
      return kErrDamagedIndexPage;
    }
    KeepIndexBlockBytes(this, IndexBlockKind::kDirectory, 0, dir, kIndexDirectoryBytes);
    // The next free page is read out of the page before its head is cleared below. In the other
    // order the rest of the chain would be lost.
    WriteBE32(dir + kIndexDirectoryFreeHead, ReadBE32(bytes + 8));
    NoteCacheChange(directoryBlock_, kIndexDirectoryFreeHead, 4);
    std::memset(bytes, 0, 12);
    IndexPageView(bytes, 0).Init(kNoIndexPage);
    PageChanged(freeHead, 0, 12);
    UnpinPage(freeHead);
    *page = freeHead;
    ++pagesInUse_;
    return noErr;
  }
  const SInt32 n = SInt32(ReadBE32(dir + kIndexDirectoryHighWater));
  if (n >= kMaxIndexPages) return kErrIndexPageOutOfRange;
  // The slot and the address block are obtained before file space is taken for the page, so a
  // failure in either leaves no page block to give back.
  Handle* slot = CachedSlot(n, true);
  if (!slot) return memFullErr;
  Handle block = nullptr;
  // For n = 512 this makes address block 1, and the new page takes its pair 0.
  if (OSErr err = AddressBlock(n / kIndexAddressBlockPairs, true, &block)) return err;
  BlockLock blockLock(block);
  Handle h = nullptr;
  SInt32 at = 0;
  // The last step that can fail. The page number is published in the address block and directory
  // below, after the page itself exists.
  if (OSErr err = MakeBlock(kIndexPageSize, kCacheKindIndexPage, &h, &at)) return err;
  *slot = h;
  KeepNewIndexBlock(this, IndexBlockKind::kPage, n, at, kIndexPageSize);
  IndexPageView(BytesOf(h), 0).Init(kNoIndexPage);
  NoteCacheChange(h, 0, kIndexPageHeadSize);
  KeepIndexBlockBytes(this, IndexBlockKind::kAddressBlock, n / kIndexAddressBlockPairs,
                      BytesOf(block), kIndexAddressBlockBytes);
  KeepIndexBlockBytes(this, IndexBlockKind::kDirectory, 0, dir, kIndexDirectoryBytes);
  // The size is stored beside the address, and FreeEverything relies on it to know how much space
  // to free.
  UInt8* pair = BytesOf(block) + 8 * (n % kIndexAddressBlockPairs);
  WriteBE32(pair, UInt32(at));
  WriteBE32(pair + 4, UInt32(kIndexPageSize));
  NoteCacheChange(block, 8 * (n % kIndexAddressBlockPairs), 8);
  // Raising the mark is what makes page n valid for PinPage.
  WriteBE32(dir + kIndexDirectoryHighWater, UInt32(n + 1));
  NoteCacheChange(directoryBlock_, kIndexDirectoryHighWater, 4);
  *page = n;
  ++pagesInUse_;
  return noErr;
}

OSErr DataFilePageStore::FreePage(SInt32 page) {
  if (OSErr err = LoadDirectory()) return err;
  UInt8* bytes = nullptr;
  if (OSErr err = PinPage(page, &bytes)) return err;
  BlockLock dirLock(directoryBlock_);
  UInt8* dir = BytesOf(directoryBlock_);
  KeepIndexBlockBytes(this, IndexBlockKind::kDirectory, 0, dir, kIndexDirectoryBytes);
  // Turns the head into a free-chain link. If the chain starts at page 7 and page 12 is freed,
  // page 12 points to 7 and the directory to 12, so the next NewPage returns 12. The page's
  // address pair stays as it is.
  std::memset(bytes, 0, 12);
  WriteBE32(bytes + 4, UInt32(kFreeIndexPageMark));
  WriteBE32(bytes + 8, ReadBE32(dir + kIndexDirectoryFreeHead));
  PageChanged(page, 0, 12);
  UnpinPage(page);
  WriteBE32(dir + kIndexDirectoryFreeHead, UInt32(page));
  NoteCacheChange(directoryBlock_, kIndexDirectoryFreeHead, 4);
  --pagesInUse_;
  return noErr;
}

OSErr DataFilePageStore::FreeEverything() {
  // Freeing goes on after a failure so that as much space as possible is returned. The last error
  // is the one reported.
  OSErr result = noErr;
  if (directory_ > 0) {
    // If the directory cannot be read, nothing has been freed yet and the store stays as it was.
    if (OSErr err = LoadDirectory()) return err;
    LockCacheHandle(directoryBlock_);
    const UInt8* dir = BytesOf(directoryBlock_);
    const SInt32 high = SInt32(ReadBE32(dir + kIndexDirectoryHighWater));
    // Visits just the blocks that can hold handed-out pages: with a mark of 600 these are blocks 0
    // and 1.
    for (SInt32 b = 0; b * kIndexAddressBlockPairs < high && b < kIndexDirectoryEntries; ++b) {
      const SInt32 blockAddress = SInt32(ReadBE32(dir + 4 * b));
      if (blockAddress <= 0) continue;
      Handle block = nullptr;
      if (OSErr err = AddressBlock(b, false, &block)) {
        result = err;
        continue;
      }
      for (SInt32 i = 0; i < kIndexAddressBlockPairs; ++i) {
        const UInt8* pair = BytesOf(block) + 8 * i;
        const SInt32 at = SInt32(ReadBE32(pair)), size = SInt32(ReadBE32(pair + 4));
        // Pages on the free chain keep their pairs, so their space is freed here as well.
        if (at > 0 && size > 0)
          if (OSErr err = FreeDataFileSpace(at, size)) result = err;
      }
      // The address block goes after its pairs have been read, since they are the way to its
      // pages.
      if (OSErr err = FreeDataFileSpace(blockAddress, kIndexAddressBlockBytes)) result = err;
    }
    UnlockCacheHandle(directoryBlock_);
    if (OSErr err = FreeDataFileSpace(directory_, kIndexDirectoryBytes)) result = err;
  }
  // From here the store is reset even if some space could not be freed. Pins are forgotten too, so
  // no page pointer may outlive this call.
  ReleasePageCache();
  pins_.clear();
  for (Handle h : addressBlocks_) ReleaseCacheHandle(h);
  addressBlocks_.clear();
  ReleaseCacheHandle(directoryBlock_);
  directoryBlock_ = nullptr;
  directory_ = kNoIndexPage;
  pagesInUse_ = 0;
  return result;
}

void DataFilePageStore::PutBackBlock(IndexBlockKind kind, SInt32 number,
                                     const std::vector<UInt8>& bytes) {
  // The block is looked up without loading it.
  Handle h = nullptr;
  if (kind == IndexBlockKind::kPage) {
    if (Handle* slot = CachedSlot(number, false)) h = Live(*slot);
  } else if (kind == IndexBlockKind::kDirectory) {
    h = Live(directoryBlock_);
  } else if (number >= 0 && size_t(number) < addressBlocks_.size()) {
    h = Live(addressBlocks_[size_t(number)]);
  }
  // A block of another size is left alone, so the copy below cannot run past its end.
  if (!h || GetCacheHandleSize(h) != Size(bytes.size())) return;
  // PinPage keeps bytes for pages that may never be altered. Equal bytes are skipped so that they
  // are not recorded as a change.
  if (std::memcmp(*h, bytes.data(), bytes.size()) == 0) return;
  std::memcpy(*h, bytes.data(), bytes.size());
  NoteCacheChange(h, 0, SInt32(bytes.size()));
}

void DataFilePageStore::DropNewBlock(IndexBlockKind kind, SInt32 number, SInt32 address,
                                     SInt32 size) {
  Handle* held = nullptr;
  if (kind == IndexBlockKind::kPage) {
    held = CachedSlot(number, false);
    // The page will no longer exist, so its pins are forgotten along with it.
    pins_.erase(number);
  } else if (kind == IndexBlockKind::kDirectory) {
    held = &directoryBlock_;
  } else if (number >= 0 && size_t(number) < addressBlocks_.size()) {
    held = &addressBlocks_[size_t(number)];
  }
  // The address is compared so that a different block now in the same slot is not released by
  // mistake.
  if (held && *held && GetCacheHandleAddress(*held) == address) {
    ReleaseCacheHandle(*held);
    *held = nullptr;
  }
  // Taking back the first NewPage leaves the index without a directory again, and the next NewPage
  // makes a new one.
  if (kind == IndexBlockKind::kDirectory && directory_ == address) directory_ = kNoIndexPage;
  // Released first: what the open step still had to write there goes with
  // the space.
  IgnoreError(FreeDataFileSpace(address, size),
              "taking back a failed change: its failure is what the caller hears");
}

void DataFilePageStore::ResetCounts(SInt32 directory, SInt32 pagesInUse) {
  // Sets just the two header values. Cached blocks are handled by PutBackBlock and DropNewBlock.
  directory_ = directory;
  pagesInUse_ = pagesInUse;
}
