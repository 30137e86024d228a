// The pages of one index in the data file. Each page is a 4 KB block of the
// data file held, while used, as a cache block (kind 7). A page's place is
// found through two levels:
//   directory (4 KB, its address at offset 8 of the index header):
//     0     512 int32 data addresses of page-address blocks (0: none yet)
//     2048  int32 first free page (-1 none)
//     2052  int32 page numbers handed out so far (the high-water mark)
//   page-address block (4 KB): 512 pairs (int32 data address, int32 size)
// so page n sits at pair n % 512 of block n / 512 (at most 262,144 pages).
// A freed page keeps its block and joins the free chain: its bytes become
// (int16 0, int16 0, int32 -2, int32 next free page), so a page is never
// both in the tree and free, and the chain survives a reopening.
//
// Every change goes through NoteCacheChange, so it belongs to the running
// journal step and reaches the segments at the next checkpoint.
//
// The cached pages are found through the page cache directory: a pool block
// (kind 23) of 512 entries, each nil or a pool block (kind 23) of 512 page
// handles, so page n's handle is entry n % 512 of block n / 512. Those
// blocks are never purgeable and never resized, so they neither move nor
// disappear while the store lives; the cache statistics count them as the
// index's pages.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/data/base/CacheStatistics.h"
#include "engine/index/btree/IndexChangeUndo.h"
#include "engine/index/btree/IndexPageStore.h"
#include "platform/MacTypes.h"

constexpr SInt32 kIndexDirectoryEntries = 512;
constexpr SInt32 kIndexAddressBlockPairs = 512;
constexpr SInt32 kIndexDirectoryBytes = 4096;
constexpr SInt32 kIndexAddressBlockBytes = 4096;
constexpr SInt32 kIndexDirectoryFreeHead = 2048;
constexpr SInt32 kIndexDirectoryHighWater = 2052;
constexpr SInt32 kMaxIndexPages = kIndexDirectoryEntries * kIndexAddressBlockPairs;
// The mark in the leftmost-child word of a free page.
constexpr SInt32 kFreeIndexPageMark = -2;

class DataFilePageStore : public IndexPageStore, public IndexBlockUndoTarget {
 public:
  // The store of an index whose directory lies at `directory` (-1: none yet;
  // the first NewPage makes it and reports its address through
  // DirectoryAddress) with `pagesInUse` pages in its tree.
  DataFilePageStore(SInt32 directory, SInt32 pagesInUse);
  ~DataFilePageStore() override;

  [[nodiscard]] OSErr PinPage(SInt32 page, UInt8** bytes) override;
  void UnpinPage(SInt32 page) override;
  void PageChanged(SInt32 page, SInt32 offset, SInt32 length) override;
  [[nodiscard]] OSErr NewPage(SInt32* page) override;
  [[nodiscard]] OSErr FreePage(SInt32 page) override;
  [[nodiscard]] OSErr PageLimit(SInt32* limit) override { return HighWater(limit); }

  SInt32 DirectoryAddress() const { return directory_; }
  // Pages in the tree: handed out less those on the free chain.
  SInt32 PagesInUse() const { return pagesInUse_; }
  // Frees every block of the index in the data file (pages, address blocks,
  // directory) and drops its cache blocks; the store is empty afterwards.
  // The caller commits its step first: no open step may name those blocks.
  [[nodiscard]] OSErr FreeEverything();
  // Page numbers handed out so far (free ones included).
  [[nodiscard]] OSErr HighWater(SInt32* pages);

  // Taking back changes (IndexChangeUndo.h): a block's bytes as they were
  // (a block no longer cached was never changed, so is left alone); a block
  // made since goes, its space freed; the counts as an old header gives them.
  void PutBackBlock(IndexBlockKind kind, SInt32 number, const std::vector<UInt8>& bytes) override;
  void DropNewBlock(IndexBlockKind kind, SInt32 number, SInt32 address, SInt32 size) override;
  void ResetCounts(SInt32 directory, SInt32 pagesInUse);

  // The pool blocks the store holds: its page cache directory and the
  // cached pages; its page-address directory and page-address blocks.
  void AddPageCacheFigures(CacheFigures* figures) const;
  void AddAddressTableFigures(CacheFigures* figures) const;
  // Lookups of pages in the cache, those found there, and pages read from
  // the file, since the store opened or the lookup counters were reset.
  struct Counters {
    UInt32 pageLookups = 0;
    UInt32 pageHits = 0;
    UInt32 pagesRead = 0;
  };
  Counters PageCounters() const;

 private:
  [[nodiscard]] OSErr LoadDirectory();
  [[nodiscard]] OSErr AddressBlock(SInt32 block, bool create, Handle* h);
  [[nodiscard]] OSErr PageAddress(SInt32 page, SInt32* address);
  // Where page n's handle is kept in the page cache directory, made when
  // `create` is set; null when there is none (or no memory for it).
  Handle* CachedSlot(SInt32 page, bool create);
  void ReleasePageCache();
  void CountPageLookup(bool hit, bool read);

  SInt32 directory_;
  Handle directoryBlock_ = nullptr;
  std::vector<Handle> addressBlocks_;        // [block]
  Handle pageCache_ = nullptr;               // the page cache directory
  std::unordered_map<SInt32, SInt32> pins_;  // page -> pin count
  SInt32 pagesInUse_;
  Counters counters_;
  UInt32 countersMadeAt_ = 0;  // CacheLookupResetCount of the counters
};
