// The cache nodes and items. The per-entity figures count the pool blocks
// each engine structure holds (AddCacheBlockFigures); the whole-cache ones
// read the snapshot by block kind unless Shift is held.

#include "debugger/watches/AWatchCacheItems.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/ATaskSwitcher.h"
#include "engine/data/DataAllocation.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/rat/RecordCache.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexCacheStatistics.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/DisplayTexts.h"
#include "language/core/WatchTexts.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/SchedulerAccounting.h"

namespace debugger {

using language::AWatch;
using language::AWatchRows;
using language::MethodFrame;

// File-specific: the library compiles in unity batches.
namespace cache_items {

// 'STR#' 541.
enum : SInt16 {
  // These values are positions in the resource list and have to follow it; 18 is not used here.
  // Inserting a name in the middle must not renumber the others, or the rows would show each
  // other's labels.
  kCacheLabel = 1,
  kHitAllLabel = 2,
  kBlocksLabel = 3,
  kTagsNodeLabel = 4,
  kRecordsNodeLabel = 5,
  kIndexPagesNodeLabel = 6,
  kTransactionsNodeLabel = 7,
  kAddressTablesNodeLabel = 8,
  kIndexAddressTablesNodeLabel = 9,
  kBitTablesNodeLabel = 10,
  kSelectionsNodeLabel = 11,
  kTransactionDataNodeLabel = 12,
  kTransactionPagesNodeLabel = 13,
  kTransactionIndexesLabel = 14,
  kHitRecordCacheLabel = 15,
  kRecordsLabel = 16,
  kHitRecordCacheSecondLabel = 17,
  kHitAddressTablePagesLabel = 19,
  kAddressTablesLabel = 20,
  kHitIndexAddressTablesLabel = 21,
  kHitAllocationTablesLabel = 22,
  kBitTableLabel = 23,
  kSelectionsLabel = 24,
  kTagsLabel = 25,
  kTransactionDataLabel = 26,
  kTransactionPagesLabel = 27,
  kBlocksWord = 28,
  kHandlesWord = 29,
  kIndexPagesLabel = 30,
  kIndexPagesNumberLabel = 31,
  kIndexAddressTablesLabel = 32,
  kIndexAddressTablesNumberLabel = 33,
};

// The first process a per-process walk looks at: 1 to 3 are the core ones.
constexpr SInt16 kFirstUserProcess = 4;
// The header each pool block carries.
constexpr SInt32 kHeader = kCacheBlockHeaderSize;

// The last statistics by block kind, with the tick they were read at. The taken flag is separate
// because tick 0 alone could not tell a snapshot never read from one read at that tick.
struct Snapshot {
  CacheKindStatistics statistics{};
  UInt32 tick = 0;
  bool taken = false;
};
// Shared by the nodes that show whole sections, so that one refresh of the list does not gather
// the statistics again for each of them.
Snapshot gSnapshot;

// Adds both the count and the bytes into the first argument; the section totals and the sums over
// entities are built with it.
void CacheAdd(CacheFigures* sum, const CacheFigures& more) {
  sum->blocks += more.blocks;
  sum->bytes += more.bytes;
}

// A section is the sum of several block kinds. A kind should appear in the list of one section
// only, since the top node adds the sections together and would otherwise count its blocks twice.
CacheFigures SnapshotKinds(std::initializer_list<SInt16> kinds) {
  const CacheKindStatistics& s = CacheStatisticsSnapshot();
  CacheFigures figures;
  for (SInt16 kind : kinds) {
    figures.blocks += s.kinds[kind].blocks;
    figures.bytes += s.kinds[kind].totalBytes;
  }
  return figures;
}

// Shift is read at the moment of display and selects the exact count over the snapshot in
// AWC_Category::GetValueText.
bool ShiftDown() { return (GetCurrentKeyModifiers() & shiftKey) != 0; }

SInt16 TableCount() { return OpenTableStructures().Count(); }

// The number of bit tables is not kept anywhere here: the full list of figures is built and only
// its size is used.
SInt32 BitTableCount() { return SInt32(GetBitTableFigures().size()); }

// The per-table selections of the running process's context: its current
// selection's block and its own named selections of the table. Only the
// table's own named selections count: counting every table's under each
// table would count each of them once per table.
void AddProcessSelections(CacheFigures* figures, SInt16 table, SInt16 listNumber) {
  // The state belongs to the process whose context is active, so the caller must have switched to
  // it first. A table without a state contributes nothing.
  if (TableState* state = GetTableState(table)) AddCacheBlockFigures(figures, state->selection);
  for (const auto& named : NamedSelectionList(listNumber))
    if (named && named->table == table) AddCacheBlockFigures(figures, named->records.RecordBlock());
}

CacheFigures TableSelectionFigures(SInt16 table) {
  CacheFigures figures;
  // The number may come from a saved item whose table is no longer there, so it is checked against
  // the open structure before any process is visited.
  if (table < 1 || table > TableCount()) return figures;
  // Process numbers run up to and including the count. A negative state marks an entry to pass
  // over, and the test comes before the switch so that no context is entered for it.
  for (SInt16 n = kFirstUserProcess; n <= shell::GetProcessCount(); ++n) {
    if (shell::GetProcessState(n) < 0) continue;
    // The table states are the process's own; its named selections are
    // listed under its number.
    ATaskSwitcher switcher(n);
    // If the switch did not take effect, the table state would be that of another process and its
    // selection would be counted under the wrong one, so the process is left out.
    if (!switcher.IsActive()) continue;
    AddProcessSelections(&figures, table, n);
  }
  // The shared named selections.
  for (const auto& named : NamedSelectionList(0))
    if (named && named->table == table)
      AddCacheBlockFigures(&figures, named->records.RecordBlock());
  // List 0 was read once, after the loop and outside any switched context. Reading it per process
  // would count each shared selection as many times as there are processes.
  return figures;
}

CacheFigures BitTableFiguresOf(SInt32 number) {
  CacheFigures figures;
  // Numbers start at 1 while the vector starts at 0, hence the range check and the subtraction. A
  // number beyond the list, as after a table went away, gives empty figures.
  const std::vector<BitTableFigures> all = GetBitTableFigures();
  if (number < 1 || size_t(number) > all.size()) return figures;
  const BitTableFigures& f = all[size_t(number - 1)];
  // One directory block, the page blocks and two further blocks: with 3 pages that is 6 blocks.
  // The listed sizes come without headers, so 6 times the header size is added to the bytes below.
  figures.blocks = 1 + f.pageBlocks + 2;
  figures.bytes = f.directoryBytes + f.pageBytes + f.furtherBlockBytes[0] + f.furtherBlockBytes[1] +
                  figures.blocks * kHeader;
  return figures;
}

SInt32 EntityCount(CacheSection section) {
  // Gives the upper end of the numbering that EntityCacheFigures accepts for a section. The
  // sections not named here are counted per table.
  switch (section) {
    case CacheSection::kIndexPages: return IndexCount();
    case CacheSection::kIndexAddressTables: return IndexAddressTableCount();
    case CacheSection::kBitTables: return BitTableCount();
    case CacheSection::kTransactionIndexes: return 0;
    default: return TableCount();
  }
}

// The section a node of a single section sums; false for the other nodes.
bool SectionOfKind(SInt32 kind, CacheSection* out) {
  // On false the output is left untouched, so the caller must test the result before it uses the
  // section.
  switch (kind) {
    case kWatchKindCacheTags: *out = CacheSection::kTags; return true;
    case kWatchKindCacheRecords: *out = CacheSection::kRecords; return true;
    case kWatchKindCacheIndexPages: *out = CacheSection::kIndexPages; return true;
    case kWatchKindCacheAddressTables: *out = CacheSection::kAddressTables; return true;
    case kWatchKindCacheIndexAddressTables: *out = CacheSection::kIndexAddressTables; return true;
    case kWatchKindCacheBitTables: *out = CacheSection::kBitTables; return true;
    case kWatchKindCacheSelections: *out = CacheSection::kSelections; return true;
    case kWatchKindCacheTransactionsData: *out = CacheSection::kTransactionData; return true;
    case kWatchKindCacheTransactionsPages: *out = CacheSection::kTransactionPages; return true;
    default: return false;
  }
}

CacheSection SectionOfType(SInt32 type) {
  // The default is only meant for the transaction index type: GetValueText handles the hit and
  // block items before it gets here, and passing them in would give the wrong section.
  switch (type) {
    case kWatchCacheTags: return CacheSection::kTags;
    case kWatchCacheRecords: return CacheSection::kRecords;
    case kWatchCacheIndexPages: return CacheSection::kIndexPages;
    case kWatchCacheAddressTables: return CacheSection::kAddressTables;
    case kWatchCacheIndexAddressTables: return CacheSection::kIndexAddressTables;
    case kWatchCacheBitTables: return CacheSection::kBitTables;
    case kWatchCacheSelections: return CacheSection::kSelections;
    case kWatchCacheTransactionsData: return CacheSection::kTransactionData;
    case kWatchCacheTransactionsPages: return CacheSection::kTransactionPages;
    default: return CacheSection::kTransactionIndexes;
  }
}

SInt16 NodeLabel(SInt32 kind) {
  switch (kind) {
    case kWatchKindCache: return kCacheLabel;
    case kWatchKindCacheTags: return kTagsNodeLabel;
    case kWatchKindCacheRecords: return kRecordsNodeLabel;
    case kWatchKindCacheIndexPages: return kIndexPagesNodeLabel;
    case kWatchKindCacheAddressTables: return kAddressTablesNodeLabel;
    case kWatchKindCacheIndexAddressTables: return kIndexAddressTablesNodeLabel;
    case kWatchKindCacheBitTables: return kBitTablesNodeLabel;
    case kWatchKindCacheSelections: return kSelectionsNodeLabel;
    case kWatchKindCacheTransactionsData: return kTransactionDataNodeLabel;
    case kWatchKindCacheTransactionsPages: return kTransactionPagesNodeLabel;
    case kWatchKindCacheTransactions: return kTransactionsNodeLabel;
    default: return 0;
  }
}

void CacheAppendBytes(StringPtr text, SInt16 size, SInt64 bytes) {
  // The size is formatted into a buffer of its own first, because the formatter writes a whole
  // string while the display text may already have content to keep.
  Str255 shown;
  language::FormatByteSize(bytes, shown);
  language::AppendWatchText(text, size, shown);
}

SInt64 PercentOfCache(SInt64 bytes) {
  // The product comes before the division, in 64 bits, so small shares are not lost: 30 MB of 400
  // MB gives 7, the fraction being dropped. An unknown cache size gives 0 instead of a division by
  // zero.
  const SInt64 cache = GetCacheSize();
  return cache > 0 ? 100 * bytes / cache : 0;
}

// "N%", or with the detailed form "bytes (N%), blocks word".
void AppendFigure(StringPtr text, SInt16 size, const CacheFigures& figures, SInt32 flags,
                  SInt16 blocksWord) {
  const SInt64 percent = PercentOfCache(figures.bytes);
  // The long form needs both the caller's flag and the statistics switch. With either one missing
  // the row shrinks to the bare percentage.
  if ((flags & language::kWatchShowNumbers) != 0 && shell::TimingStatsEnabled()) {
    CacheAppendBytes(text, size, figures.bytes);
    language::AppendWatchCString(text, size, " (");
    language::AppendWatchNumber(text, size, percent);
    language::AppendWatchCString(text, size, "%), ");
    language::AppendWatchNumber(text, size, figures.blocks);
    language::AppendWatchCString(text, size, " ");
    // The last word is taken from the resource list, so the caller can choose between blocks and
    // handles by passing its position.
    language::AppendWatchListText(text, size, kWatchCacheTexts, blocksWord);
    return;
  }
  language::AppendWatchNumber(text, size, percent);
  language::AppendWatchCString(text, size, "%");
}

void AppendHitRatio(StringPtr text, SInt16 size, SInt32 kind, SInt32 flags) {
  SInt64 hits = 0, lookups = 0;
  // The kind is the item's number and may have been read from a stream, so it is checked before it
  // indexes the counter pairs. An invalid kind shows 0%.
  if (kind >= 0 && kind < kCacheHitKinds) {
    // One copy of the counters is taken and both numbers come from it, so hits and lookups belong
    // to the same reading.
    const AddressTableHitCounterPairs counters = AddressTableHitCounters();
    hits = counters.pairs[kind][0];
    lookups = counters.pairs[kind][1];
  }
  // With no lookups yet the ratio is shown as 0. Otherwise 45 hits in 60 lookups give 75, and the
  // fraction is dropped.
  const SInt64 percent = lookups > 0 ? 100 * hits / lookups : 0;
  if ((flags & language::kWatchShowNumbers) != 0 && shell::TimingStatsEnabled()) {
    language::AppendWatchNumber(text, size, hits);
    language::AppendWatchCString(text, size, " / ");
    language::AppendWatchNumber(text, size, lookups);
    language::AppendWatchCString(text, size, " (");
    language::AppendWatchNumber(text, size, percent);
    language::AppendWatchCString(text, size, "%)");
    return;
  }
  language::AppendWatchNumber(text, size, percent);
  language::AppendWatchCString(text, size, "%");
}

SInt16 HitLabel(SInt32 kind) {
  // Takes a hit counter's kind, not an item type; for hit items GetLabel passes number_, which
  // holds that kind.
  switch (kind) {
    case kCacheHitAll: return kHitAllLabel;
    case kCacheHitRecordCache: return kHitRecordCacheLabel;
    case kCacheHitRecordCacheSecond: return kHitRecordCacheSecondLabel;
    case kCacheHitAddressTablePages: return kHitAddressTablePagesLabel;
    case kCacheHitIndexAddressTables: return kHitIndexAddressTablesLabel;
    case kCacheHitAllocationTables: return kHitAllocationTablesLabel;
    default: return 0;
  }
}

SInt16 TableItemLabel(SInt32 type) {
  // Covers the items numbered by table. The index, bit table, hit and single items get their
  // labels directly in AW_Cache::GetLabel.
  switch (type) {
    case kWatchCacheTags: return kTagsLabel;
    case kWatchCacheRecords: return kRecordsLabel;
    case kWatchCacheAddressTables: return kAddressTablesLabel;
    case kWatchCacheSelections: return kSelectionsLabel;
    case kWatchCacheTransactionsData: return kTransactionDataLabel;
    case kWatchCacheTransactionsPages: return kTransactionPagesLabel;
    default: return 0;
  }
}

// "[Table]Field" of the field an index orders by; empty without one.
void AppendIndexedFieldName(StringPtr text, SInt16 size, SInt32 index) {
  const IndexDescriptor descriptor(index);
  // An index number can name a slot that does not exist or is free; the label then ends after its
  // fixed part.
  if (!descriptor.Exists() || descriptor.IsFree()) return;
  const SInt16 table = descriptor.Table();
  // The table name is written before the path is checked, so an index whose field cannot be found
  // still shows its table.
  language::AppendBracketedTableName(text, size, table);
  const std::vector<SInt16> path = descriptor.Path();
  TableStructureList& tables = OpenTableStructures();
  if (path.empty() || table < 1 || table > tables.Count()) return;
  // The path leads down to the field, so its last number is the one wanted. It is checked as a
  // number starting at 1 within the structure before the name is asked for.
  const SInt16 field = path.back();
  TableStructure* structure = tables.Structure(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return;
  const std::string name = structure->Field(field).Name();
  language::AppendWatchCString(text, size, name.c_str());
}

void AddItem(AWatchRows* view, SInt32 row, SInt32* after, SInt32 type, SInt32 number) {
  // The item lives on the stack and is gone when this returns, so InsertRow must take what it
  // needs during the call and not keep the pointer.
  AW_Cache item(type, number);
  const SInt32 inserted = view->InsertRow(row, *after, &item);
  // Moving the position to the new row makes the next call insert behind it, which keeps the
  // children in call order. A negative result means no row was added, and the position stays.
  if (inserted >= 0) *after = inserted;
}

void AddNode(AWatchRows* view, SInt32 row, SInt32* after, SInt32 kind) {
  // Works as AddItem does, for a child node: the same short-lived object and the same moving
  // position.
  AWC_Category node(kind);
  const SInt32 inserted = view->InsertRow(row, *after, &node);
  if (inserted >= 0) *after = inserted;
}

void AddPerEntity(AWatchRows* view, SInt32 row, SInt32* after, SInt32 type, SInt32 count) {
  // Entities are numbered from 1, and that number becomes the item's number_, later used for its
  // label and its figures. A count of 0 adds no rows.
  for (SInt32 n = 1; n <= count; ++n) AddItem(view, row, after, type, n);
}

}  // namespace cache_items

using namespace cache_items;

// ---- Figures.

const CacheKindStatistics& CacheStatisticsSnapshot() {
  const UInt32 now = TickCount();
  // The snapshot is reused while it is at most 2 ticks old, about a thirtieth of a second, so rows
  // drawn together agree with each other. The unsigned difference stays right when the tick
  // counter wraps around.
  if (!gSnapshot.taken || UInt32(now - gSnapshot.tick) > 2) {
    GetCacheStatistics(&gSnapshot.statistics, 0, 0x7FFFFFFF);
    gSnapshot.tick = now;
    gSnapshot.taken = true;
  }
  // This is a reference to the shared snapshot and not a copy; a later call can overwrite what it
  // points to, so the figures should be read at once.
  return gSnapshot.statistics;
}

// Gives 0 as long as no snapshot was taken or after it was forgotten; it does not take one itself.
UInt32 CacheSnapshotTick() { return gSnapshot.tick; }

// Clearing the taken flag is what matters: the next request then reads fresh statistics however
// little time has passed.
void ForgetCacheSnapshot() { gSnapshot = Snapshot{}; }

SInt64 GetCacheSize() {
  // The pool's high limit lies 92 bytes below the size it was laid out
  // with.
  if (CachePoolIsSetUp()) return SInt64(CachePoolHighLimit()) + 92;
  // Before the pool is set up there is no high limit to work from, so the separately reported
  // memory size serves as the divisor for the percentages.
  return SInt64(CacheMemorySize());
}

CacheFigures EntityCacheFigures(CacheSection section, SInt32 number) {
  // Table numbers are 16 bits wide, while the index and bit table sections use the full number.
  // Only the cases that count by table may use the narrowed value.
  const SInt16 table = SInt16(number);
  switch (section) {
    // This engine keeps no separate tag blocks.
    case CacheSection::kTags: return CacheFigures{};
    case CacheSection::kRecords: return TableRecordCacheFigures(table);
    case CacheSection::kIndexPages: return IndexPageCacheFigures(number);
    case CacheSection::kAddressTables: return TableAddressTableCacheFigures(table);
    case CacheSection::kIndexAddressTables: return IndexAddressTableCacheFigures(number);
    case CacheSection::kBitTables: return BitTableFiguresOf(number);
    case CacheSection::kSelections: return TableSelectionFigures(table);
    case CacheSection::kTransactionData:
      // The test keeps 0 out, because SectionCacheFigures passes 0 to the same function to get the
      // total of the whole section. An item with number 0 would otherwise show that total as its
      // own.
      return table >= 1 ? GetTransactionCacheFigures(table).data : CacheFigures{};
    case CacheSection::kTransactionPages:
      return table >= 1 ? GetTransactionCacheFigures(table).pages : CacheFigures{};
    // Index changes of a transaction are not kept in pool blocks here.
    case CacheSection::kTransactionIndexes: return CacheFigures{};
  }
  return CacheFigures{};
}

// Two ways to the same figure: the exact one visits the engine's structures, the other adds up the
// counts of the shared snapshot by block kind. They may differ, since the snapshot can be slightly
// old and groups blocks by kind instead of by owner.
CacheFigures SectionCacheFigures(CacheSection section, bool exact) {
  if (exact) {
    CacheFigures sum;
    switch (section) {
      // Number 0 asks for the total over the tables in one call, so no loop is needed here; the
      // index pages have a function of their own for it.
      case CacheSection::kTransactionData: return GetTransactionCacheFigures(0).data;
      case CacheSection::kTransactionPages: return GetTransactionCacheFigures(0).pages;
      case CacheSection::kIndexPages: return AllIndexPageCacheFigures();
      default:
        // The remaining sections are summed entity by entity through the same function that serves
        // the single rows, so the exact total agrees with the rows below the node. Transaction
        // indexes have a count of 0 and give an empty sum.
        for (SInt32 n = 1; n <= EntityCount(section); ++n)
          CacheAdd(&sum, EntityCacheFigures(section, n));
        return sum;
    }
  }
  // Each case lists the block kinds that make up its section, directories and pages included. A
  // new block kind shows up in the totals only once it is added to one of these lists.
  switch (section) {
    case CacheSection::kTags: return SnapshotKinds({kCacheKindTags});
    case CacheSection::kRecords:
      return SnapshotKinds({kCacheKindRecord, kCacheKindRecordImage, kCacheKindRecordTreePage,
                            kCacheKindRecordData, kCacheKindRecordSubrecords,
                            kCacheKindRecordBlob});
    case CacheSection::kIndexPages:
      return SnapshotKinds({kCacheKindIndexPage, kCacheKindIndexPageDirectory});
    case CacheSection::kAddressTables:
      return SnapshotKinds({kCacheKindAddressTable, kCacheKindAddressTablePage});
    case CacheSection::kIndexAddressTables:
      return SnapshotKinds({kCacheKindIndexAddressTable, kCacheKindIndexAddressDirectory});
    case CacheSection::kBitTables:
      return SnapshotKinds(
          {kCacheKindBitTable, kCacheKindBitTablePage, kCacheKindBitTableDirectory});
    case CacheSection::kSelections: return SnapshotKinds({kCacheKindSelection});
    case CacheSection::kTransactionData:
      return SnapshotKinds({kCacheKindTransactionData, kCacheKindTransactionIndexData});
    case CacheSection::kTransactionPages:
      return SnapshotKinds({kCacheKindTransactionPage, kCacheKindTransactionDirectory});
    case CacheSection::kTransactionIndexes: return CacheFigures{};
  }
  return CacheFigures{};
}

CacheFigures PoolBlockFigures() {
  CacheFigures figures;
  // Walks the pool's chain of blocks to its end and takes each block's size, with no regard to
  // section or owner. The cost grows with the number of blocks in the pool.
  for (Handle h = CachePoolFirstBlock(); h != nullptr; h = CachePoolNextBlock(h)) {
    figures.blocks += 1;
    figures.bytes += SInt32(GetCacheBlockSize(h));
  }
  return figures;
}

// ---- The nodes.

void AWC_Category::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  const SInt16 label = NodeLabel(Kind());
  // A visible marker instead of an empty row, for a kind that NodeLabel does not know.
  if (label == 0) {
    language::AppendWatchCString(text, size, "??");
    return;
  }
  language::AppendWatchListText(text, size, kWatchCacheTexts, label);
}

void AWC_Category::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32 flags) {
  text[0] = 0;
  // Shift is read once and captured by the lambda, so the sections added up for one row are all
  // counted the same way even if the key is released meanwhile.
  const bool exact = ShiftDown();
  auto section = [exact](CacheSection s) { return SectionCacheFigures(s, exact); };
  switch (Kind()) {
    case kWatchKindCache: {
      CacheFigures sum;
      // The transaction sections are not part of this sum; they are shown under their own node.
      for (CacheSection s : {CacheSection::kTags, CacheSection::kRecords, CacheSection::kIndexPages,
                             CacheSection::kAddressTables, CacheSection::kIndexAddressTables,
                             CacheSection::kBitTables, CacheSection::kSelections})
        CacheAdd(&sum, section(s));
      const SInt64 cache = GetCacheSize();
      // This row is written in full regardless of the flags and of the timing switch, unlike the
      // rows that go through AppendFigure. With 30 MB used of 400 MB the percentage reads 7.
      CacheAppendBytes(text, size, sum.bytes);
      language::AppendWatchCString(text, size, " / ");
      CacheAppendBytes(text, size, cache);
      language::AppendWatchCString(text, size, " (");
      language::AppendWatchNumber(text, size, PercentOfCache(sum.bytes));
      language::AppendWatchCString(text, size, "%), ");
      language::AppendWatchNumber(text, size, sum.blocks);
      language::AppendWatchCString(text, size, " handles");
      break;
    }
    case kWatchKindCacheTransactions: {
      // The node has three children and shows their total, index changes included although that
      // section is empty at present; the sum stays right if it gains figures.
      CacheFigures sum = section(CacheSection::kTransactionData);
      CacheAdd(&sum, section(CacheSection::kTransactionIndexes));
      CacheAdd(&sum, section(CacheSection::kTransactionPages));
      AppendFigure(text, size, sum, flags, kBlocksWord);
      break;
    }
    default: {
      CacheSection s;
      // The section variable is set only when the lookup succeeds, and the test comes first for
      // that reason. For an unknown kind the text stays empty.
      if (SectionOfKind(Kind(), &s)) AppendFigure(text, size, section(s), flags, kBlocksWord);
      break;
    }
  }
}

void AWC_Category::RebuildChildren(AWatchRows* view, SInt32 row) {
  // Read once at the start, so the two groups of optional rows under the cache node are either
  // both present or both absent.
  const bool timing = shell::TimingStatsEnabled();
  // Starts before the first child; each successful insertion moves it to the row just added, so
  // the order of the calls below is the order on screen.
  SInt32 after = -1;
  switch (Kind()) {
    case kWatchKindCache:
      // For a hit item the number passed is the kind of counter and not an entity, which is why it
      // can sit in front of the numbered rows.
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitAll);
      if (timing) {
        AddItem(view, row, &after, kWatchCacheBlocks, 0);
        AddNode(view, row, &after, kWatchKindCacheTags);
      }
      // Records, index pages and transactions are shown whether timing is on or off; the other
      // section nodes depend on the switch.
      AddNode(view, row, &after, kWatchKindCacheRecords);
      AddNode(view, row, &after, kWatchKindCacheIndexPages);
      AddNode(view, row, &after, kWatchKindCacheTransactions);
      if (timing) {
        AddNode(view, row, &after, kWatchKindCacheAddressTables);
        AddNode(view, row, &after, kWatchKindCacheIndexAddressTables);
        AddNode(view, row, &after, kWatchKindCacheBitTables);
        AddNode(view, row, &after, kWatchKindCacheSelections);
      }
      break;
    // The tags and selections nodes have no hit counter, so they start directly with their
    // numbered rows.
    case kWatchKindCacheTags: AddPerEntity(view, row, &after, kWatchCacheTags, TableCount()); break;
    case kWatchKindCacheRecords:
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitRecordCache);
      AddPerEntity(view, row, &after, kWatchCacheRecords, TableCount());
      break;
    case kWatchKindCacheIndexPages:
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitRecordCacheSecond);
      // The rows are fixed when the children are built: an index created later appears only after
      // the next rebuild. The same goes for the table and bit table nodes.
      AddPerEntity(view, row, &after, kWatchCacheIndexPages, IndexCount());
      break;
    case kWatchKindCacheAddressTables:
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitAddressTablePages);
      AddPerEntity(view, row, &after, kWatchCacheAddressTables, TableCount());
      break;
    case kWatchKindCacheIndexAddressTables:
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitIndexAddressTables);
      AddPerEntity(view, row, &after, kWatchCacheIndexAddressTables, IndexAddressTableCount());
      break;
    case kWatchKindCacheBitTables:
      AddItem(view, row, &after, kWatchCacheHit, kCacheHitAllocationTables);
      AddPerEntity(view, row, &after, kWatchCacheBitTables, BitTableCount());
      break;
    case kWatchKindCacheSelections:
      AddPerEntity(view, row, &after, kWatchCacheSelections, TableCount());
      break;
    case kWatchKindCacheTransactionsData:
      AddPerEntity(view, row, &after, kWatchCacheTransactionsData, TableCount());
      break;
    case kWatchKindCacheTransactionsPages:
      AddPerEntity(view, row, &after, kWatchCacheTransactionsPages, TableCount());
      break;
    case kWatchKindCacheTransactions:
      AddNode(view, row, &after, kWatchKindCacheTransactionsData);
      AddNode(view, row, &after, kWatchKindCacheTransactionsPages);
      // There is a single row for index changes and no numbering, so its number is 0, and the
      // number is not saved either.
      AddItem(view, row, &after, kWatchCacheTransactionsIndexes, 0);
      break;
    default: break;
  }
}

// ---- The items.

bool AW_Cache::IsSameKind(const AWatch* other) const {
  // Two items match when both type and number agree, so the rows of two tables stay distinct. The
  // cast gives null for a null pointer or an item of another class, and the answer is then false.
  const auto* item = dynamic_cast<const AW_Cache*>(other);
  return item != nullptr && item->Type() == Type() && item->number_ == number_;
}

void AW_Cache::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32 flags) {
  text[0] = 0;
  // The flag switches the label from names to plain numbers; it has no effect on the bit table
  // rows, which have a number and no name.
  const bool numbers = (flags & language::kWatchShowNumbers) != 0;
  switch (Type()) {
    case kWatchCacheBlocks:
      language::AppendWatchListText(text, size, kWatchCacheTexts, kBlocksLabel);
      break;
    case kWatchCacheTransactionsIndexes:
      language::AppendWatchListText(text, size, kWatchCacheTexts, kTransactionIndexesLabel);
      break;
    case kWatchCacheHit:
      // For this type number_ is the kind of hit counter, and HitLabel translates it into a
      // position in the text list.
      language::AppendWatchListText(text, size, kWatchCacheTexts, HitLabel(number_));
      break;
    case kWatchCacheBitTables:
      language::AppendWatchListText(text, size, kWatchCacheTexts, kBitTableLabel);
      language::AppendWatchNumber(text, size, number_);
      break;
    case kWatchCacheIndexPages:
    case kWatchCacheIndexAddressTables: {
      // The two index types differ only in their fixed words, so one branch serves both. The
      // number form and the name form use separate texts, hence four labels.
      const bool pages = Type() == kWatchCacheIndexPages;
      if (numbers) {
        language::AppendWatchListText(
            text, size, kWatchCacheTexts,
            pages ? kIndexPagesNumberLabel : kIndexAddressTablesNumberLabel);
        language::AppendWatchNumber(text, size, number_);
      } else {
        language::AppendWatchListText(text, size, kWatchCacheTexts,
                                      pages ? kIndexPagesLabel : kIndexAddressTablesLabel);
        AppendIndexedFieldName(text, size, number_);
      }
      break;
    }
    default:
      // What is left is numbered by table, so the label is the fixed word followed by the table,
      // either as a number between the table symbols or by name.
      language::AppendWatchListText(text, size, kWatchCacheTexts, TableItemLabel(Type()));
      if (numbers) {
        language::AppendWatchSymbol(text, size, language::kWatchSymbolTableOpen);
        language::AppendWatchNumber(text, size, number_);
        language::AppendWatchSymbol(text, size, language::kWatchSymbolTableClose);
      } else {
        language::AppendBracketedTableName(text, size, SInt16(number_));
      }
      break;
  }
}

void AW_Cache::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32 flags) {
  text[0] = 0;
  switch (Type()) {
    case kWatchCacheHit: AppendHitRatio(text, size, number_, flags); break;
    case kWatchCacheBlocks: {
      const CacheFigures figures = PoolBlockFigures();
      // The handles word is used when the walk found at least one block; an empty pool falls back
      // to the blocks word. It is only visible in the long form.
      AppendFigure(text, size, figures, flags, figures.blocks > 0 ? kHandlesWord : kBlocksWord);
      break;
    }
    case kWatchCacheTransactionsIndexes:
      // Asks for the exact figures, which for this section means an empty sum, so the short form
      // reads 0%.
      AppendFigure(text, size, SectionCacheFigures(CacheSection::kTransactionIndexes, true), flags,
                   kBlocksWord);
      break;
    default:
      // A single entity is counted directly in either case: the snapshot groups blocks by kind and
      // cannot tell one table or index from another, so Shift makes no difference here.
      AppendFigure(text, size, EntityCacheFigures(SectionOfType(Type()), number_), flags,
                   kBlocksWord);
      break;
  }
}

void AW_Cache::FillRow(language::WatchRow* row, MethodFrame* frame) {
  // Passing 0 as flags asks for names and not numbers. The size of 256 is the room of a length
  // byte and 255 characters, which the label buffer must provide.
  GetLabel(row->label, 256, frame, 0);
  row->hasLabel = true;
}

SInt32 AW_Cache::SaveToStreamVIT(VStreamVIT* stream) {
  // The layout depends on the type: two types have no number and write nothing, hit items write 32
  // bits and the numbered rows 16. LoadFromStreamVIT has to follow the same cases.
  switch (Type()) {
    case kWatchCacheBlocks:
    case kWatchCacheTransactionsIndexes: return 0;
    case kWatchCacheHit: return stream->PutLong(&number_);
    default: {
      // The stream takes the address of a 16-bit value while number_ is wider, so a local copy is
      // needed; passing number_ itself would depend on the byte order.
      const SInt16 word = SInt16(number_);
      return stream->PutWord(&word);
    }
  }
}

SInt32 AW_Cache::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  // Relies on the type being set before the load, as NewCacheItem does, because the type is not
  // read here and decides how many bytes are consumed.
  switch (Type()) {
    case kWatchCacheBlocks:
    case kWatchCacheTransactionsIndexes: return 0;
    case kWatchCacheHit: return stream->GetLong(&number_);
    default: {
      // Read into a 16-bit local and then widened, so the upper half of number_ cannot keep old
      // bits. It starts at 0 so that number_ gets a defined value even if the read delivers
      // nothing.
      SInt16 word = 0;
      const SInt32 err = stream->GetWord(&word);
      number_ = word;
      return err;
    }
  }
}

AWatchCategory* NewCacheCategory(SInt32 kind) {
  // A range test, so it depends on the cache node kinds being numbered without foreign kinds
  // between the first and the last. The caller has to expect null for a kind outside it.
  if (kind < kWatchKindCache || kind > kWatchKindCacheTransactions) return nullptr;
  return new AWC_Category(kind);
}

AWatch* NewCacheItem(SInt32 type) {
  // The same kind of range test, over the item types from tags to transaction indexes. The new
  // item has number 0, which names no entity until LoadFromStreamVIT fills it in.
  if (type < kWatchCacheTags || type > kWatchCacheTransactionsIndexes) return nullptr;
  return new AW_Cache(type, 0);
}

}  // namespace debugger
