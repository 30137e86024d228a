// The layout of one B-tree page, in its stored big-endian form (the page's
// bytes in the cache are written to the data file as they stand):
//   0  int16  bytes used by the keys and their record numbers: n x (width + 4)
//   2  int16  key count n
//   4  int32  leftmost child page (-1 on a leaf)
//   8  n entries of: int32 right child (-1 on a leaf), int32 record number,
//      the key (IndexKeyWidth bytes)
// A page's used size is 8 + key bytes + 4 n, so the size of a page on disk
// can always be recomputed from its first two words. Entries are ordered by
// (key, record number), which makes duplicate keys distinct entries and the
// first equal entry the one with the lowest record number.
#pragma once

#include <cstring>

#include "platform/Endian.h"
#include "platform/MacTypes.h"

constexpr SInt32 kIndexPageSize = 4096;
constexpr SInt32 kIndexPageHeadSize = 8;
// No child / no page.
constexpr SInt32 kNoIndexPage = -1;

// Entries of a key width that fit a page.
constexpr SInt32 IndexPageCapacity(SInt16 keyWidth) {
  return (kIndexPageSize - kIndexPageHeadSize) / (keyWidth + 8);
}

// A view of a page's bytes; the bytes belong to the page store.
class IndexPageView {
 public:
  IndexPageView(UInt8* bytes, SInt16 keyWidth) : b_(bytes), width_(keyWidth) {}

  SInt32 Count() const { return SInt16(platform::ReadBE16(b_ + 2)); }
  SInt32 Leftmost() const { return SInt32(platform::ReadBE32(b_ + 4)); }
  bool IsLeaf() const { return Leftmost() == kNoIndexPage; }
  SInt32 EntrySize() const { return width_ + 8; }
  UInt8* Entry(SInt32 i) const { return b_ + kIndexPageHeadSize + i * EntrySize(); }
  SInt32 RightChild(SInt32 i) const { return SInt32(platform::ReadBE32(Entry(i))); }
  SInt32 Record(SInt32 i) const { return SInt32(platform::ReadBE32(Entry(i) + 4)); }
  UInt8* Key(SInt32 i) const { return Entry(i) + 8; }
  // Child i: 0 is the leftmost, i > 0 the right child of entry i - 1.
  SInt32 Child(SInt32 i) const { return i == 0 ? Leftmost() : RightChild(i - 1); }
  // Bytes in use from the start of the page.
  SInt32 UsedSize() const { return kIndexPageHeadSize + Count() * EntrySize(); }

  void SetCount(SInt32 n) {
    platform::WriteBE16(b_ + 2, UInt16(n));
    platform::WriteBE16(b_, UInt16(n * (width_ + 4)));
  }
  void SetLeftmost(SInt32 page) { platform::WriteBE32(b_ + 4, UInt32(page)); }
  void SetChild(SInt32 i, SInt32 page) {
    if (i == 0)
      SetLeftmost(page);
    else
      platform::WriteBE32(Entry(i - 1), UInt32(page));
  }
  void SetEntry(SInt32 i, SInt32 rightChild, SInt32 record, const UInt8* key) {
    UInt8* e = Entry(i);
    platform::WriteBE32(e, UInt32(rightChild));
    platform::WriteBE32(e + 4, UInt32(record));
    std::memcpy(e + 8, key, size_t(width_));
  }
  // An empty page: no entries, the given leftmost child.
  void Init(SInt32 leftmost) {
    std::memset(b_, 0, kIndexPageHeadSize);
    SetLeftmost(leftmost);
  }
  UInt8* Bytes() const { return b_; }

 private:
  UInt8* b_;
  SInt16 width_;
};
