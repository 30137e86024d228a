// The writes the cache owes the data file outside its blocks (captured
// structures, blocks released before they were written), kept in commit
// order for the checkpoint and indexed by where each begins in its segment,
// so that adding one, dropping those inside a range and patching a read
// look only at the writes near the place instead of passing over all.
//
// Every commit captures the same few structures again (an allocation page,
// the table headers), and blocks are released at rising addresses: so the
// writes are a list in commit order whose removed entries are left in place
// until they outnumber the others, and where each begins is a sorted list
// as long as starts rise, a tree only for those that come out of order. A
// rewrite of a range takes the place of the write it replaces in the index
// and goes to the end of the list: once the lists have grown, adding a
// write allocates nothing and touches no tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory_resource>
#include <utility>
#include <vector>

#include "platform/MacTypes.h"

// `floor` is the oldest commit whose bytes the write carries (a block
// released before it was written hands its older commits on to it).
struct DataFileOverlayWrite {
  SInt32 blockAddress;
  SInt32 offset;
  std::vector<UInt8> bytes;
  UInt64 sequence;
  UInt64 floor;
};

class DataFileOverlay {
  struct Slot {
    UInt64 order;
    bool live;
    DataFileOverlayWrite w;
  };
  struct Start {
    SInt64 start;
    UInt64 order;  // 0: removed
  };

 public:
  // Walks the writes in commit order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DataFileOverlayWrite;
    using difference_type = std::ptrdiff_t;
    using pointer = const DataFileOverlayWrite*;
    using reference = const DataFileOverlayWrite&;
    const_iterator() = default;
    const_iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { Skip(); }
    reference operator*() const { return at_->w; }
    pointer operator->() const { return &at_->w; }
    const_iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    // Where the walk stands: Next(At()) goes on from here even after the
    // overlay changed in between.
    UInt64 At() const { return at_->order; }

   private:
    void Skip() {
      while (at_ != end_ && !at_->live) ++at_;
    }
    const Slot* at_ = nullptr;
    const Slot* end_ = nullptr;
  };

  // Where a write begins: segment and offset in one ordered number.
  static SInt64 Place(SInt32 segment, SInt64 position) {
    return (SInt64(segment) << 32) | position;
  }
  static SInt64 StartOf(const DataFileOverlayWrite& w);

  // Adds a write after every other; an earlier one of the same range (block,
  // offset and length) is replaced, handing on its floor, so that only the
  // newest bytes reach the segment. Sequences never go down. Answers the
  // bytes of the write replaced (empty when none was), for reuse.
  std::vector<UInt8> Add(DataFileOverlayWrite w);

  // The write of the range (block, offset, length) becomes a write of
  // commit `sequence` after every other, with `count` bytes at `at` of it
  // replaced by `bytes` (the rest of the range did not change since it was
  // added): a rewrite of a few bytes of a large structure without a copy of
  // the whole. False, and nothing changed, when the range has no write.
  bool Rewrite(SInt32 blockAddress, SInt32 offset, SInt32 length, SInt32 at, const UInt8* bytes,
               SInt32 count, UInt64 sequence);

  // Gives back the memory of the index nodes of every overlay, once none
  // holds a write (the data file is gone).
  static void ReleaseNodes();

  // Removes the writes lying wholly inside [from, to) of the segment,
  // showing each to `removed` first.
  template <typename Removed>
  void EraseInside(SInt32 segment, SInt64 from, SInt64 to, Removed&& removed) {
    if (!MayStartIn(segment, from, to)) return;
    const SInt64 first = Place(segment, from), end = Place(segment, to);
    auto inside = [&](SInt64 start, UInt64 order) {
      Slot& s = *Find(order);
      if (start + SInt64(s.w.bytes.size()) > end) return false;
      removed(std::as_const(s.w));
      Kill(s);
      Count(start, -1);
      return true;
    };
    for (auto it = RunFrom(first); it != run_.end() && it->start < end; ++it)
      if (it->order && inside(it->start, it->order)) RemoveFromRun(*it);
    for (auto it = others_.lower_bound(first); it != others_.end() && it->first < end;)
      if (inside(it->first, it->second)) {
        it = others_.erase(it);
        ForgetRecent();
      } else {
        ++it;
      }
    Tidy();
  }
  void EraseInside(SInt32 segment, SInt64 from, SInt64 to) {
    EraseInside(segment, from, to, [](const DataFileOverlayWrite&) {});
  }

  // Removes the writes of commits up to `sequence`.
  void EraseUpTo(UInt64 sequence);

  // Shows `reach` every write with a byte in [from, to) of the segment, in
  // commit order (a later one goes over an earlier).
  template <typename Reach>
  void ForEachReaching(SInt32 segment, SInt64 from, SInt64 to, Reach&& reach) const {
    const SInt64 back = std::max<SInt64>(0, from - largest_);
    if (live_ == 0 || from >= to || !MayStartIn(segment, back, to)) return;
    const SInt64 first = Place(segment, from), end = Place(segment, to);
    std::vector<const Slot*>& found = found_;
    found.clear();
    auto look = [&](SInt64 start, UInt64 order) {
      const Slot* s = Find(order);
      if (start + SInt64(s->w.bytes.size()) > first) found.push_back(s);
    };
    for (auto it = RunFrom(Place(segment, back)); it != run_.end() && it->start < end; ++it)
      if (it->order) look(it->start, it->order);
    for (auto it = others_.lower_bound(Place(segment, back));
         it != others_.end() && it->first < end; ++it)
      look(it->first, it->second);
    // Slots lie in commit order.
    if (found.size() > 1) std::sort(found.begin(), found.end());
    for (const Slot* s : found) reach(s->w);
  }

  // False when no write begins in [from, to) of the segment. Most places
  // hold none: the chunk counts answer those without the ordered index.
  bool MayStartIn(SInt32 segment, SInt64 from, SInt64 to) const {
    if (from >= to || segment < 1 || segment > SInt32(chunkStarts_.size())) return false;
    const std::vector<UInt32>& counts = chunkStarts_[std::size_t(segment - 1)];
    const SInt64 first = from >> kChunkShift;
    const SInt64 last = std::min<SInt64>((to - 1) >> kChunkShift, SInt64(counts.size()) - 1);
    if (last - first > 64) return IndexedStartIn(segment, from, to);
    for (SInt64 k = first; k <= last; ++k)
      if (counts[std::size_t(k)]) return IndexedStartIn(segment, from, to);
    return false;
  }

  // The oldest floor of all writes (UINT64_MAX when there is none).
  UInt64 OldestFloor() const;

  // The first write from `at` on (an At() of an earlier walk plus one).
  const_iterator Next(UInt64 at) const;
  const_iterator begin() const { return Next(0); }
  const_iterator end() const {
    const Slot* e = slots_.data() + slots_.size();
    return const_iterator(e, e);
  }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

 private:
  static constexpr int kChunkShift = 12;
  bool IndexedStartIn(SInt32 segment, SInt64 from, SInt64 to) const;
  void Count(SInt64 start, int delta);
  // The slot of a live write's order.
  Slot* Find(UInt64 order);
  const Slot* Find(UInt64 order) const;
  std::vector<Start>::iterator RunFrom(SInt64 place);
  std::vector<Start>::const_iterator RunFrom(SInt64 place) const;
  void RemoveFromRun(Start& entry);
  void Kill(Slot& s);
  // Compacts the lists once removed entries outnumber the rest, and empties
  // everything with the last write.
  void Tidy() {
    if (live_ == 0 || !slots_[head_].live || slots_.size() - live_ > 2 * live_ + 255 ||
        (runRemoved_ >= 64 && 2 * runRemoved_ > run_.size()))
      TidyNow();
  }
  void TidyNow();
  // Entries found by the last rewrites (a null entry: none). An entry moves
  // or goes when the sorted list grows or is compacted, or a tree node is
  // erased: they are forgotten then.
  struct Recent {
    SInt32 blockAddress = 0;
    SInt32 offset = 0;
    SInt32 length = 0;
    UInt64* entry = nullptr;
    UInt64 order = 0;
  };
  Recent recent_[4];
  std::size_t nextRecent_ = 0;
  void ForgetRecent() {
    for (Recent& r : recent_) r.entry = nullptr;
  }

  // The nodes of the out-of-order starts come from one pool that keeps
  // what it was given back.
  static std::pmr::memory_resource* Nodes();
  std::vector<Slot> slots_;  // by order; removed ones stay until compacted
  std::size_t head_ = 0;     // every slot before it is removed
  std::size_t live_ = 0;
  std::vector<Start> run_;  // by start, entries added while starts rose
  std::size_t runRemoved_ = 0;
  std::pmr::multimap<SInt64, UInt64> others_{Nodes()};  // the other starts, to their orders
  UInt64 nextOrder_ = 1;
  // The longest write since the overlay was last empty: a write that
  // reaches a place begins no further back than this.
  SInt32 largest_ = 0;
  mutable std::vector<const Slot*> found_;
  // Writes beginning in each 4 KB of each segment (by segment - 1).
  std::vector<std::vector<UInt32>> chunkStarts_;
};
