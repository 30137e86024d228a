/*
 * Keeps pending writes in slots sorted by a rising order number and finds them by place through
 * two indexes that hold those numbers. Add and Rewrite retire the slot of an equal range, point
 * its index entry at a new order and push a slot at the end; EraseUpTo takes writes from the
 * front. The chunk counts change only when an index entry comes or goes, so a replacement leaves
 * them alone. Tidy closes each change and may move slots and entries, so pointers into them must
 * not be kept across it unchecked.
 */
#include "engine/data/cache/DataFileOverlay.h"

#include <cstdint>
#include <cstring>

#include "engine/data/DataAddress.h"
#include "platform/Assert.h"

// Block offset 64 plus write offset 50 in segment 1 gives (1 << 32) | 114. Different blocks can
// therefore share a start.
SInt64 DataFileOverlay::StartOf(const DataFileOverlayWrite& w) {
  return Place(SegmentOfAddress(w.blockAddress), OffsetOfAddress(w.blockAddress) + w.offset);
}

std::pmr::memory_resource* DataFileOverlay::Nodes() {
  static std::pmr::unsynchronized_pool_resource nodes;
  return &nodes;
}

// release() takes back nodes still in use too, so no overlay may hold an out-of-order start at
// this point.
void DataFileOverlay::ReleaseNodes() {
  static_cast<std::pmr::unsynchronized_pool_resource*>(Nodes())->release();
}

const DataFileOverlay::Slot* DataFileOverlay::Find(UInt64 order) const {
  // Rewrites of the same structures keep the newest writes near the end.
  const Slot* const end = slots_.data() + slots_.size();
  const std::size_t tail = std::min<std::size_t>(4, slots_.size() - head_);
  for (std::size_t k = 1; k <= tail; ++k)
    if (end[-std::ptrdiff_t(k)].order == order) return end - k;
  const Slot* s = std::lower_bound(slots_.data() + head_, end, order,
                                   [](const Slot& slot, UInt64 o) { return slot.order < o; });
  Q7_ASSERT(s != end && s->order == order && s->live);
  return s;
}

DataFileOverlay::Slot* DataFileOverlay::Find(UInt64 order) {
  return const_cast<Slot*>(std::as_const(*this).Find(order));
}

// The first entry at or after place. Removed entries keep their start, so the list stays sorted,
// and a caller must skip those of order 0.
std::vector<DataFileOverlay::Start>::iterator DataFileOverlay::RunFrom(SInt64 place) {
  return std::lower_bound(run_.begin(), run_.end(), place,
                          [](const Start& e, SInt64 p) { return e.start < p; });
}

std::vector<DataFileOverlay::Start>::const_iterator DataFileOverlay::RunFrom(SInt64 place) const {
  return std::lower_bound(run_.begin(), run_.end(), place,
                          [](const Start& e, SInt64 p) { return e.start < p; });
}

void DataFileOverlay::RemoveFromRun(Start& entry) {
  entry.order = 0;
  ++runRemoved_;
}

// The slot keeps its order and sequence, which searches and the sequence checks still read. The
// index entry and the chunk count are left to the caller.
void DataFileOverlay::Kill(Slot& s) {
  s.live = false;
  s.w.bytes = {};
  --live_;
}

void DataFileOverlay::TidyNow() {
  // nextOrder_ runs on when the lists are emptied, so an order kept from an earlier walk cannot
  // come to mean another write. The chunk counts are back at zero by now.
  if (live_ == 0) {
    slots_.clear();
    run_.clear();
    others_.clear();
    ForgetRecent();
    head_ = runRemoved_ = 0;
    largest_ = 0;
    return;
  }
  while (head_ < slots_.size() && !slots_[head_].live) ++head_;
  const std::size_t removed = slots_.size() - live_;
  // With 100 live slots, 256 removed ones are dropped but 255 are not. recent_ points at index
  // entries, not at slots, so it stays good here.
  if (removed > 2 * live_ && removed >= 256) {
    std::erase_if(slots_, [](const Slot& s) { return !s.live; });
    head_ = 0;
  }
  // Of 100 entries, 64 removed are enough. The entries left over move, so the pointers in recent_
  // must go.
  if (runRemoved_ > run_.size() - runRemoved_ && runRemoved_ >= 64) {
    std::erase_if(run_, [](const Start& e) { return e.order == 0; });
    ForgetRecent();
    runRemoved_ = 0;
  }
}

std::vector<UInt8> DataFileOverlay::Add(DataFileOverlayWrite w) {
  std::vector<UInt8> replaced;
  Q7_ASSERT(live_ == 0 || slots_.back().w.sequence <= w.sequence);
  const SInt64 start = StartOf(w);
  const SInt32 segment = SegmentOfAddress(w.blockAddress);
  const SInt64 position = start & 0xFFFFFFFF;
  const UInt64 order = nextOrder_++;
  // There is at most one write per range; those beginning at the same place
  // are few. The new write takes the replaced one's index entry.
  UInt64* entry = nullptr;
  if (MayStartIn(segment, position, position + 1)) {
    auto same = [&](UInt64& o) {
      Slot& s = *Find(o);
      if (s.w.blockAddress != w.blockAddress || s.w.offset != w.offset ||
          s.w.bytes.size() != w.bytes.size())
        return false;
      w.floor = std::min(w.floor, s.w.floor);
      replaced = std::move(s.w.bytes);
      Kill(s);
      o = order;
      return true;
    };
    for (auto it = RunFrom(start); !entry && it != run_.end() && it->start == start; ++it)
      if (it->order && same(it->order)) entry = &it->order;
    for (auto [it, end] = others_.equal_range(start); !entry && it != end; ++it)
      if (same(it->second)) entry = &it->second;
  }
  if (!entry) {
    if (run_.empty() || run_.back().start <= start) {
      // A push at full capacity moves the entries recent_ points to.
      if (run_.size() == run_.capacity()) ForgetRecent();
      run_.push_back(Start{start, order});
    } else
      others_.emplace(start, order);
    Count(start, 1);
  }
  largest_ = std::max(largest_, SInt32(w.bytes.size()));
  slots_.push_back(Slot{order, true, std::move(w)});
  ++live_;
  Tidy();
  return replaced;
}

bool DataFileOverlay::Rewrite(SInt32 blockAddress, SInt32 offset, SInt32 length, SInt32 at,
                              const UInt8* bytes, SInt32 count, UInt64 sequence) {
  Q7_ASSERT(at >= 0 && count >= 0 && at + count <= length);
  const SInt64 start =
      Place(SegmentOfAddress(blockAddress), OffsetOfAddress(blockAddress) + offset);
  if (live_ == 0) return false;
  UInt64* entry = nullptr;
  Slot* old = nullptr;
  // The ranges rewritten last are found by their entries: an entry holding
  // the order it was given still holds the write.
  Recent* known = nullptr;
  for (Recent& r : recent_)
    if (r.entry && r.blockAddress == blockAddress && r.offset == offset && r.length == length) {
      // A record whose entry has since been given another order is out of date: the search below
      // runs, and the record is then filled anew instead of taking up a second place.
      known = &r;
      if (*r.entry == r.order) {
        entry = r.entry;
        old = Find(r.order);
      }
      break;
    }
  auto same = [&](UInt64 o) {
    Slot* s = Find(o);
    if (s->w.blockAddress != blockAddress || s->w.offset != offset ||
        SInt64(s->w.bytes.size()) != length)
      return false;
    old = s;
    return true;
  };
  if (!old)
    for (auto it = RunFrom(start); !old && it != run_.end() && it->start == start; ++it)
      if (it->order && same(it->order)) entry = &it->order;
  if (!old)
    for (auto [it, end] = others_.equal_range(start); !old && it != end; ++it)
      if (same(it->second)) entry = &it->second;
  if (!old) return false;
  Q7_ASSERT(old->w.sequence <= sequence && slots_.back().w.sequence <= sequence);
  const UInt64 order = nextOrder_++;
  *entry = order;
  if (!known) {
    known = &recent_[nextRecent_];
    nextRecent_ = (nextRecent_ + 1) % std::size(recent_);
  }
  *known = Recent{blockAddress, offset, length, entry, order};
  // The bytes are moved out of the old slot, not copied. old points into slots_, so what is needed
  // from it is taken before the push.
  DataFileOverlayWrite w{blockAddress, offset, std::move(old->w.bytes), sequence,
                         std::min(old->w.floor, sequence)};
  Kill(*old);
  // A count of 0 changes only the order and the sequence, and bytes may then be null, which memcpy
  // does not accept.
  if (count > 0) std::memcpy(w.bytes.data() + at, bytes, std::size_t(count));
  // The slot is pushed last: the push may move the slots.
  slots_.push_back(Slot{order, true, std::move(w)});
  ++live_;
  Tidy();
  return true;
}

void DataFileOverlay::EraseUpTo(UInt64 sequence) {
  // Sequences never go down along the order: the writes up to `sequence`
  // come first.
  for (; head_ < slots_.size(); ++head_) {
    Slot& s = slots_[head_];
    if (!s.live) continue;
    if (s.w.sequence > sequence) break;
    const SInt64 start = StartOf(s.w);
    bool found = false;
    for (auto it = RunFrom(start); !found && it != run_.end() && it->start == start; ++it)
      if (it->order == s.order) {
        RemoveFromRun(*it);
        found = true;
      }
    for (auto [it, end] = others_.equal_range(start); !found && it != end; ++it)
      if (it->second == s.order) {
        others_.erase(it);
        ForgetRecent();
        found = true;
        // The iterator went with its node, so the loop's ++it must not run.
        break;
      }
    Q7_ASSERT(found);
    Count(start, -1);
    Kill(s);
  }
  Tidy();
}

bool DataFileOverlay::IndexedStartIn(SInt32 segment, SInt64 from, SInt64 to) const {
  const SInt64 first = Place(segment, from), end = Place(segment, to);
  for (auto it = RunFrom(first); it != run_.end() && it->start < end; ++it)
    if (it->order) return true;
  // The tree holds live starts only, so its first entry at or after the place settles the answer.
  auto it = others_.lower_bound(first);
  return it != others_.end() && it->first < end;
}

void DataFileOverlay::Count(SInt64 start, int delta) {
  // Segments count from 1. Offset 4100 falls in chunk 1, since 4100 >> 12 is 1, and offset 4000 in
  // chunk 0.
  const std::size_t segment = std::size_t(start >> 32) - 1;
  const std::size_t chunk = std::size_t((start & 0xFFFFFFFF) >> kChunkShift);
  if (segment >= chunkStarts_.size()) chunkStarts_.resize(segment + 1);
  std::vector<UInt32>& counts = chunkStarts_[segment];
  if (chunk >= counts.size()) counts.resize(chunk + 1, 0);
  Q7_ASSERT(delta > 0 || counts[chunk] > 0);
  counts[chunk] = UInt32(SInt64(counts[chunk]) + delta);
}

// Floors do not follow commit order, as a late write can carry an old one, so each live slot is
// looked at.
UInt64 DataFileOverlay::OldestFloor() const {
  UInt64 oldest = UINT64_MAX;
  for (std::size_t k = head_; k < slots_.size(); ++k)
    if (slots_[k].live) oldest = std::min(oldest, slots_[k].w.floor);
  return oldest;
}

DataFileOverlay::const_iterator DataFileOverlay::Next(UInt64 at) const {
  const Slot* const end = slots_.data() + slots_.size();
  const Slot* s = std::lower_bound(slots_.data() + head_, end, at,
                                   [](const Slot& slot, UInt64 o) { return slot.order < o; });
  return const_iterator(s, end);
}
