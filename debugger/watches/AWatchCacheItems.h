// The cache node of the watch lists and what it holds: how much of the
// database cache pool each kind of engine data takes (records, index pages,
// address tables, bit tables, selections, transaction data), per table or
// per index, the pool's blocks in use, and the hit ratios of the address
// table lookups. Every figure is computed when its row is shown.
//
// The whole-cache figures of the nodes come from a snapshot of the pool by
// block kind, taken again only when more than 2 ticks passed since the last
// one; walking every table and index is costly, so the exact sums are made
// only while the user holds Shift. The detailed rows exist only while the
// program's statistics switch is on.
#pragma once

#include "debugger/watches/AWatchCategory.h"
#include "engine/data/base/CacheStatistics.h"
#include "language/core/WatchItems.h"
#include "platform/MacTypes.h"

namespace debugger {

// Node kinds.
enum : SInt32 {
  kWatchKindCache = 14,
  kWatchKindCacheTags = 15,
  kWatchKindCacheRecords = 16,
  kWatchKindCacheIndexPages = 17,
  kWatchKindCacheAddressTables = 18,
  kWatchKindCacheIndexAddressTables = 19,
  kWatchKindCacheBitTables = 20,
  kWatchKindCacheSelections = 21,
  kWatchKindCacheTransactionsData = 22,
  kWatchKindCacheTransactionsPages = 23,
  kWatchKindCacheTransactions = 24,
};

// Item types.
enum : SInt32 {
  kWatchCacheTags = 30,
  kWatchCacheRecords = 31,
  kWatchCacheIndexPages = 32,
  kWatchCacheAddressTables = 33,
  kWatchCacheIndexAddressTables = 34,
  kWatchCacheBitTables = 35,
  kWatchCacheBlocks = 36,
  kWatchCacheHit = 37,
  kWatchCacheSelections = 38,
  kWatchCacheTransactionsData = 39,
  kWatchCacheTransactionsPages = 40,
  kWatchCacheTransactionsIndexes = 41,
};

// The cache statistics' texts.
inline constexpr SInt16 kWatchCacheTexts = 541;

// The hit counter pairs (AddressTableHitCounters).
enum : SInt32 {
  kCacheHitAll = 0,
  kCacheHitRecordCache = 1,
  kCacheHitRecordCacheSecond = 2,
  kCacheHitAddressTablePages = 3,
  kCacheHitIndexAddressTables = 4,
  kCacheHitAllocationTables = 5,
  kCacheHitKinds = 6,
};

// The snapshot of the pool by block kind, taken again when more than 2
// ticks passed since it was last taken.
const CacheKindStatistics& CacheStatisticsSnapshot();
// The tick the snapshot was last taken at; forgetting it makes the next
// reading take one.
UInt32 CacheSnapshotTick();
void ForgetCacheSnapshot();
// The size the pool was set up with; 0 without a pool.
SInt64 GetCacheSize();

// The cache nodes (kinds 14-24): children rebuilt at each expansion.
class AWC_Category : public AWatchCategory {
 public:
  explicit AWC_Category(SInt32 kind) : AWatchCategory(kind) {}
  language::AWatch* NewInstance() const override { return new AWC_Category(Kind()); }
  // 'STR#' 541 at the kind's label; "??" for a kind without one.
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;
  void RebuildChildren(language::AWatchRows* view, SInt32 row) override;

 protected:
  bool WalkChildren(bool) const override { return true; }
};
using AWC_Cache = AWC_Category;
using AWC_Cache_Tags = AWC_Category;
using AWC_Cache_Records = AWC_Category;
using AWC_Cache_IndexPages = AWC_Category;
using AWC_Cache_AdressTables = AWC_Category;
using AWC_Cache_IndexAdressTables = AWC_Category;
using AWC_Cache_BitTables = AWC_Category;
using AWC_Cache_Selections = AWC_Category;
using AWC_Cache_TransactionsData = AWC_Category;
using AWC_Cache_TransactionsPage = AWC_Category;
using AWC_Cache_Transactions = AWC_Category;

// The cache items (types 30-41). The per-table, per-index and bit-table
// items hold their number (a 16-bit word on the stream), the hit ratio its
// kind (a 32-bit word); the blocks and transaction indexes items nothing.
class AW_Cache : public language::AWatch {
 public:
  explicit AW_Cache(SInt32 type, SInt32 number = 0) : AWatch(type), number_(number) {}
  SInt32 Number() const { return number_; }
  language::AWatch* NewInstance() const override { return new AW_Cache(Type(), number_); }
  // Same type and number (or hit kind).
  bool IsSameKind(const language::AWatch* other) const override;
  void GetLabel(StringPtr text, SInt16 size, language::MethodFrame* frame, SInt32 flags) override;
  void GetValueText(StringPtr text, SInt16 size, language::MethodFrame* frame,
                    SInt32 flags) override;
  // The label at insertion, no flags.
  void FillRow(language::WatchRow* row, language::MethodFrame* frame) override;
  SInt16 GetIconId() const override { return language::kWatchIconStatistic; }
  SInt32 SaveToStreamVIT(VStreamVIT* stream) override;
  SInt32 LoadFromStreamVIT(VStreamVIT* stream, OSType tag) override;

 private:
  SInt32 number_;
};
using AW_Cache_Tags = AW_Cache;
using AW_Cache_Records = AW_Cache;
using AW_Cache_IndexPages = AW_Cache;
using AW_Cache_AdressTables = AW_Cache;
using AW_Cache_IndexAdressTables = AW_Cache;
using AW_Cache_BitTables = AW_Cache;
using AW_Cache_Blocks = AW_Cache;
using AW_Cache_Hit = AW_Cache;
using AW_Cache_Selections = AW_Cache;
using AW_Cache_TransactionsData = AW_Cache;
using AW_Cache_TransactionsPages = AW_Cache;
using AW_Cache_TransactionsIndexes = AW_Cache;

// The engine's figures behind the items, by section.
enum class CacheSection {
  kTags,
  kRecords,
  kIndexPages,
  kAddressTables,
  kIndexAddressTables,
  kBitTables,
  kSelections,
  kTransactionData,
  kTransactionPages,
  kTransactionIndexes,
};
// One entity's figure (a table, an index, a bit table; none for the
// transaction indexes).
CacheFigures EntityCacheFigures(CacheSection section, SInt32 number);
// A section's whole-cache figure: from the snapshot, or summed exactly
// over every entity.
CacheFigures SectionCacheFigures(CacheSection section, bool exact);
// Every block in use in the pool, with its header.
CacheFigures PoolBlockFigures();

// New nodes and items of the factory (null for another kind or type).
AWatchCategory* NewCacheCategory(SInt32 kind);
language::AWatch* NewCacheItem(SInt32 type);

}  // namespace debugger
