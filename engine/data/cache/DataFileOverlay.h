// The writes the cache owes the data file outside its blocks (captured
// structures, blocks released before they were written), kept in commit
// order for the checkpoint and indexed by where each begins in its segment,
// so that adding one, dropping those inside a range and patching a read
// look only at the writes near the place instead of passing over all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory_resource>
#include <set>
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
  using Writes = std::pmr::map<UInt64, DataFileOverlayWrite>;  // by order of arrival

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
    explicit const_iterator(Writes::const_iterator it) : it_(it) {}
    reference operator*() const { return it_->second; }
    pointer operator->() const { return &it_->second; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++it_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return it_ == other.it_; }
    // Where the walk stands: Next(At()) goes on from here even after the
    // overlay changed in between.
    UInt64 At() const { return it_->first; }

   private:
    Writes::const_iterator it_;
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

  // Gives back the memory of the index nodes of every overlay, once none
  // holds a write (the data file is gone).
  static void ReleaseNodes();

  // Removes the writes lying wholly inside [from, to) of the segment,
  // showing each to `removed` first.
  template <typename Removed>
  void EraseInside(SInt32 segment, SInt64 from, SInt64 to, Removed&& removed) {
    if (!MayStartIn(segment, from, to)) return;
    auto it = starts_.lower_bound({Place(segment, from), 0});
    const SInt64 end = Place(segment, to);
    while (it != starts_.end() && it->first < end) {
      auto w = writes_.find(it->second);
      if (it->first + SInt64(w->second.bytes.size()) <= end) {
        removed(std::as_const(w->second));
        writes_.erase(w);
        Count(it->first, -1);
        it = starts_.erase(it);
      } else {
        ++it;
      }
    }
    if (writes_.empty()) largest_ = 0;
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
    if (writes_.empty() || from >= to || !MayStartIn(segment, back, to)) return;
    auto it = starts_.lower_bound({Place(segment, back), 0});
    const SInt64 first = Place(segment, from), end = Place(segment, to);
    std::vector<std::pair<UInt64, const DataFileOverlayWrite*>>& found = found_;
    found.clear();
    for (; it != starts_.end() && it->first < end; ++it) {
      const DataFileOverlayWrite& w = writes_.find(it->second)->second;
      if (it->first + SInt64(w.bytes.size()) > first) found.emplace_back(it->second, &w);
    }
    if (found.size() > 1) std::sort(found.begin(), found.end());
    for (const auto& [order, w] : found) reach(*w);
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
  const_iterator Next(UInt64 at) const { return const_iterator(writes_.lower_bound(at)); }
  const_iterator begin() const { return const_iterator(writes_.begin()); }
  const_iterator end() const { return const_iterator(writes_.end()); }
  std::size_t size() const { return writes_.size(); }
  bool empty() const { return writes_.empty(); }

 private:
  static constexpr int kChunkShift = 12;
  bool IndexedStartIn(SInt32 segment, SInt64 from, SInt64 to) const;
  void Count(SInt64 start, int delta);

  // The nodes come from one pool that keeps what it was given back, so a
  // commit that replaces a write allocates nothing once the pool has grown.
  static std::pmr::memory_resource* Nodes();
  Writes writes_{Nodes()};
  std::pmr::set<std::pair<SInt64, UInt64>> starts_{Nodes()};  // (StartOf, order) of every write
  UInt64 nextOrder_ = 1;
  // The longest write since the overlay was last empty: a write that
  // reaches a place begins no further back than this.
  SInt32 largest_ = 0;
  mutable std::vector<std::pair<UInt64, const DataFileOverlayWrite*>> found_;
  // Writes beginning in each 4 KB of each segment (by segment - 1).
  std::vector<std::vector<UInt32>> chunkStarts_;
};
