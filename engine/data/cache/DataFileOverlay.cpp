#include "engine/data/cache/DataFileOverlay.h"

#include <cstdint>

#include "engine/data/DataAddress.h"
#include "platform/Assert.h"

SInt64 DataFileOverlay::StartOf(const DataFileOverlayWrite& w) {
  return Place(SegmentOfAddress(w.blockAddress), OffsetOfAddress(w.blockAddress) + w.offset);
}

std::pmr::memory_resource* DataFileOverlay::Nodes() {
  static std::pmr::unsynchronized_pool_resource nodes;
  return &nodes;
}

void DataFileOverlay::ReleaseNodes() {
  static_cast<std::pmr::unsynchronized_pool_resource*>(Nodes())->release();
}

std::vector<UInt8> DataFileOverlay::Add(DataFileOverlayWrite w) {
  std::vector<UInt8> replaced;
  Q7_ASSERT(writes_.empty() || writes_.rbegin()->second.sequence <= w.sequence);
  const SInt64 start = StartOf(w);
  // There is at most one write per range; those beginning at the same place
  // are few.
  const SInt32 segment = SegmentOfAddress(w.blockAddress);
  const SInt64 position = start & 0xFFFFFFFF;
  for (auto it = MayStartIn(segment, position, position + 1) ? starts_.lower_bound({start, 0})
                                                             : starts_.end();
       it != starts_.end() && it->first == start; ++it) {
    auto old = writes_.find(it->second);
    const DataFileOverlayWrite& o = old->second;
    if (o.blockAddress == w.blockAddress && o.offset == w.offset &&
        o.bytes.size() == w.bytes.size()) {
      w.floor = std::min(w.floor, o.floor);
      replaced = std::move(old->second.bytes);
      writes_.erase(old);
      Count(start, -1);
      starts_.erase(it);
      break;
    }
  }
  largest_ = std::max(largest_, SInt32(w.bytes.size()));
  const UInt64 order = nextOrder_++;
  starts_.emplace(start, order);
  Count(start, 1);
  writes_.emplace_hint(writes_.end(), order, std::move(w));
  return replaced;
}

void DataFileOverlay::EraseUpTo(UInt64 sequence) {
  // Sequences never go down along the order: the writes up to `sequence`
  // come first.
  while (!writes_.empty() && writes_.begin()->second.sequence <= sequence) {
    auto w = writes_.begin();
    const SInt64 start = StartOf(w->second);
    starts_.erase({start, w->first});
    Count(start, -1);
    writes_.erase(w);
  }
  if (writes_.empty()) largest_ = 0;
}

bool DataFileOverlay::IndexedStartIn(SInt32 segment, SInt64 from, SInt64 to) const {
  auto it = starts_.lower_bound({Place(segment, from), 0});
  return it != starts_.end() && it->first < Place(segment, to);
}

void DataFileOverlay::Count(SInt64 start, int delta) {
  const std::size_t segment = std::size_t(start >> 32) - 1;
  const std::size_t chunk = std::size_t((start & 0xFFFFFFFF) >> kChunkShift);
  if (segment >= chunkStarts_.size()) chunkStarts_.resize(segment + 1);
  std::vector<UInt32>& counts = chunkStarts_[segment];
  if (chunk >= counts.size()) counts.resize(chunk + 1, 0);
  Q7_ASSERT(delta > 0 || counts[chunk] > 0);
  counts[chunk] = UInt32(SInt64(counts[chunk]) + delta);
}

UInt64 DataFileOverlay::OldestFloor() const {
  UInt64 oldest = UINT64_MAX;
  for (const auto& [order, w] : writes_) oldest = std::min(oldest, w.floor);
  return oldest;
}
