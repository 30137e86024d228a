#include "engine/data/rat/RecordCache.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/CacheStatistics.h"
#include "engine/data/base/EngineErrors.h"
#include "platform/Endian.h"

namespace {

using Leaf = std::array<Handle, 256>;
using Middle = std::array<std::unique_ptr<Leaf>, 256>;
using Top = std::array<std::unique_ptr<Middle>, 256>;

std::vector<std::unique_ptr<Top>> gTrees;  // [table - 1]

Handle* Slot(SInt32 record, SInt16 table, bool make) {
  if (table < 1 || record < 0 || record >= kMaxRecordNumbers) return nullptr;
  if (gTrees.size() < size_t(table)) {
    if (!make) return nullptr;
    gTrees.resize(size_t(table));
  }
  std::unique_ptr<Top>& top = gTrees[size_t(table - 1)];
  if (!top) {
    if (!make) return nullptr;
    top = std::make_unique<Top>();
  }
  std::unique_ptr<Middle>& middle = (*top)[size_t(record >> 16)];
  if (!middle) {
    if (!make) return nullptr;
    middle = std::make_unique<Middle>();
  }
  std::unique_ptr<Leaf>& leaf = (*middle)[size_t((record >> 8) & 255)];
  if (!leaf) {
    if (!make) return nullptr;
    leaf = std::make_unique<Leaf>();
    leaf->fill(nullptr);
  }
  return &(*leaf)[size_t(record & 255)];
}

void ReleaseTree(Top& top) {
  for (auto& middle : top) {
    if (!middle) continue;
    for (auto& leaf : *middle) {
      if (!leaf) continue;
      for (Handle& h : *leaf) ReleaseCacheHandle(h);
    }
  }
}

}  // namespace

Handle LookupRecordAddressCache(SInt32 record, SInt16 table) {
  Handle* slot = Slot(record, table, false);
  Handle h = slot ? *slot : nullptr;
  if (h && IsCacheHandlePurged(h)) {
    ReleaseCacheHandle(h);
    *slot = h = nullptr;
  }
  CountCacheLookup(kLookupRecordAddress, h != nullptr);
  if (h) NoteCacheHandleUsed(h);
  return h;
}

void StoreRecordInCache(SInt32 record, SInt16 table, const UInt8* image, SInt32 length) {
  DropRecordFromCache(record, table);
  Handle* slot = Slot(record, table, true);
  if (!slot) return;
  Handle h = NewCacheHandle(Size(length) + 6, kCacheKindRecordData);
  if (!h) return;
  UInt8* p = reinterpret_cast<UInt8*>(*h);
  p[0] = 0;
  p[1] = GetCacheHandlePurgeLevel(h);
  platform::WriteBE32(p + 2, UInt32(length));
  std::memcpy(p + 6, image, size_t(length));
  MakeCacheHandlePurgeable(h);
  *slot = h;
}

void DropRecordFromCache(SInt32 record, SInt16 table) {
  Handle* slot = Slot(record, table, false);
  if (!slot || !*slot) return;
  ReleaseCacheHandle(*slot);
  *slot = nullptr;
}

void PurgeTableRecordCache(SInt16 table) {
  for (size_t i = 0; i < gTrees.size(); ++i) {
    if (table != 0 && size_t(table) != i + 1) continue;
    if (gTrees[i]) ReleaseTree(*gTrees[i]);
    gTrees[i].reset();
  }
  if (table == 0) gTrees.clear();
}

SInt32 CountCachedRecords(SInt16 table) {
  if (table < 1 || size_t(table) > gTrees.size() || !gTrees[size_t(table - 1)]) return 0;
  SInt32 n = 0;
  for (auto& middle : *gTrees[size_t(table - 1)]) {
    if (!middle) continue;
    for (auto& leaf : *middle) {
      if (!leaf) continue;
      for (Handle h : *leaf) n += h && !IsCacheHandlePurged(h);
    }
  }
  return n;
}
