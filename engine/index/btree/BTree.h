// A B-tree of (key, record number) entries over the pages of an
// IndexPageStore (page layout: IndexPage.h).
//
// Classic B-tree with keys in the inner pages, so the in-order walk is "the
// left child first, then each key in page order, each followed by its right
// child". Entries are ordered by (key, record number): duplicate keys are
// distinct entries, the first equal entry has the lowest record number, and
// a removal finds its exact entry.
//
// Insertion splits a full page in two around its middle entry, which moves
// up; a full root grows the tree by one level. Removal takes an entry out of
// a leaf (an inner entry is replaced by its predecessor); a page that falls
// below a quarter of its capacity merges with a sibling when both fit one
// page, else takes entries from it; an empty root shrinks the tree.
//
// A change touches only the pages on one root-to-leaf path and their
// siblings; every changed byte range is reported to the store, which makes
// it part of the running journal step. Nothing here yields: a caller's step
// either completes its page change or fails before changing anything but the
// pages it reports. A build yields between pages: the tree it fills is seen
// by nobody until it returns. Walks call their visitor with pages pinned; a visitor
// must not change the tree or yield (a long walk stops and resumes from the
// last key and record it saw).
#pragma once

#include <functional>

#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexPage.h"
#include "engine/index/btree/IndexPageStore.h"
#include "platform/MacTypes.h"

// The deepest tree walked; a deeper path means a damaged index.
constexpr SInt32 kMaxIndexDepth = 32;
// Record-number bounds for searches that take every record of a key.
constexpr SInt32 kLowestRecord = -0x7FFFFFFF - 1;
constexpr SInt32 kHighestRecord = 0x7FFFFFFF;

// Sorted (key, record) pairs for a build; Next answers false at the end.
class IndexEntrySource {
 public:
  virtual ~IndexEntrySource() = default;
  [[nodiscard]] virtual OSErr Next(UInt8* key, SInt32* record, bool* more) = 0;
};

class BTree {
 public:
  // A tree of keys of `keyType` whose root page is `root` (kNoIndexPage when
  // empty) holding `keyCount` entries; the store must outlive the tree.
  BTree(IndexPageStore& store, UInt8 keyType, SInt32 root = kNoIndexPage, SInt32 keyCount = 0);

  UInt8 KeyType() const { return type_; }
  SInt16 KeyWidth() const { return width_; }
  SInt32 Root() const { return root_; }
  SInt32 KeyCount() const { return keyCount_; }
  // Entries a page holds: the page's capacity, or less for tests that want
  // splits and merges with few keys (at least 3).
  SInt32 Capacity() const { return capacity_; }
  void SetCapacity(SInt32 entries);
  // Points the tree at a root and key count again (a change taken back).
  void Reopen(SInt32 root, SInt32 keyCount) {
    root_ = root;
    keyCount_ = keyCount;
  }

  // Adds (key, record); an entry already present is left as it is (noErr).
  // With unique set, an equal key of another record fails with -9998 and
  // nothing changes.
  [[nodiscard]] OSErr Insert(const UInt8* key, SInt32 record, bool unique = false);
  // Removes the exact entry (key, record); *found says whether it was there.
  [[nodiscard]] OSErr Remove(const UInt8* key, SInt32 record, bool* found = nullptr);
  // The record of the first entry equal to key, or -1; with storedKey the
  // entry's key is copied there (IndexKeyWidth bytes).
  [[nodiscard]] OSErr FindFirst(const UInt8* key, SInt32* record, UInt8* storedKey = nullptr) const;

  // Visits entries in ascending order from the first one at or above (low,
  // lowRecord) (low null: from the first entry) until the visitor answers
  // false or the entries end.
  using Visitor = std::function<bool(const UInt8* key, SInt32 record)>;
  [[nodiscard]] OSErr WalkAscending(const UInt8* low, SInt32 lowRecord, const Visitor& visit) const;
  // Visits entries in descending order from the last one at or below (high,
  // highRecord) (high null: from the last entry).
  [[nodiscard]] OSErr WalkDescending(const UInt8* high, SInt32 highRecord,
                                     const Visitor& visit) const;

  // Fills an empty tree from `count` sorted pairs, bottom-up, each page
  // filled to fillPercent of its capacity (outside 1-100: 50). The source
  // must give exactly count pairs in (key, record) order.
  [[nodiscard]] OSErr Build(SInt64 count, IndexEntrySource& source, SInt16 fillPercent);
  // Frees every page; the tree is empty.
  [[nodiscard]] OSErr Clear();

  // Walks every page and checks the tree: -10504 for a page whose own bytes
  // are impossible (count beyond capacity, a used-bytes word that does not
  // match), -10501 for order, shape or count faults, -9997 for a child
  // outside the store. *pages gets the pages seen. Every other call answers
  // -10504 or -9997 too when a page it reaches has such a head, before it
  // reads or changes anything on the strength of it.
  [[nodiscard]] OSErr Check(SInt32* pages = nullptr) const;

 private:
  struct PathStep {
    SInt32 page;
    SInt32 position;
  };
  // Pins page `page` of the tree and checks its head: every page the tree
  // reads from its store comes in here, so no path trusts a damaged count.
  [[nodiscard]] OSErr EnterPage(PinnedIndexPage* p, SInt32 page) const;
  int CompareAt(const IndexPageView& v, SInt32 i, const UInt8* key, SInt32 record) const;
  SInt32 LowerBound(const IndexPageView& v, const UInt8* key, SInt32 record) const;
  SInt32 UpperBound(const IndexPageView& v, const UInt8* key, SInt32 record) const;
  [[nodiscard]] OSErr InsertInto(PathStep* path, SInt32 depth, SInt32 rightChild, SInt32 record,
                                 const UInt8* key);
  [[nodiscard]] OSErr Rebalance(PathStep* path, SInt32 depth, SInt32 page);
  [[nodiscard]] OSErr CheckPage(SInt32 page, SInt32 depth, SInt32* leafDepth, const UInt8* lowKey,
                                SInt32 lowRecord, const UInt8* highKey, SInt32 highRecord,
                                SInt64* entries, std::vector<bool>* seen, SInt32* pages) const;
  SInt32 MinimumEntries() const { return capacity_ / 4 > 0 ? capacity_ / 4 : 1; }

  IndexPageStore& store_;
  UInt8 type_;
  SInt16 width_;
  SInt32 capacity_;
  SInt32 root_;
  SInt32 keyCount_;
};
