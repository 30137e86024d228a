/*
 * Runs key lookups, range searches and ordered walks over index trees for the running process, and
 * keeps a transaction's index changes apart until they are applied or dropped. Search results and
 * overlays are held per process number. A read goes to the bare tree unless the process is in a
 * transaction and already has an overlay for that index; then the overlay merges its changes into
 * the lookup or walk. Applying first checks all the process's overlays, then changes the trees,
 * and erases the overlays once that second pass has run, whatever its result.
 */
#include "engine/index/btree/IndexAccess.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexChangeUndo.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "framework/system/HandleUtilities.h"

namespace {

struct IndexAccessState {
  std::map<SInt16, IndexSearchState> search;                  // process -> its search
  // Map nodes do not move, so an overlay pointer handed out stays good while other indexes get
  // theirs, until the process's entry is erased.
  std::map<SInt16, std::map<SInt32, IndexOverlay>> overlays;  // process -> index -> overlay
};
IndexAccessState gAccess;
IndexAccessHooks gHooks;

// Marks a found record in the bitmap it belongs to.
void MarkFound(IndexSearchState& s, SInt32 record) {
  // Record 18,000,003 sets bit 3 of the second bitmap; in the first it would need more than 2 MB
  // of bits.
  if (record >= kFirstTransactionRecord)
    MarkRecordInBitmap(&s.foundTransactionRecords, record - kFirstTransactionRecord);
  else
    MarkRecordInBitmap(&s.foundRecords, record);
}

// One set for the whole program, unlike the per-process search states.
QueryBoundValueSet& Bounds() {
  static QueryBoundValueSet bounds;
  return bounds;
}

// The bound pair that serves a field type, and its keys in that type's form.

IndexKey AsType(IndexKey k, UInt8 type) {
  k.type = type;
  // Booleans borrow the 16-bit integer bounds, so a nonzero value is brought down to 1: a bound of
  // 256 becomes 1.
  if (type == kFieldBoolean) platform::WriteBE16(k.bytes, platform::ReadBE16(k.bytes) ? 1 : 0);
  return k;
}

}  // namespace

QueryBoundValueSet& QueryBoundValues() { return Bounds(); }

QueryBoundPair* QueryBoundsForType(UInt8 type) {
  QueryBoundValueSet& q = Bounds();
  switch (type) {
    case kFieldAlpha: return &q.alpha;
    case kFieldReal: return &q.real;
    case kFieldDate: return &q.date;
    case kFieldBoolean:
    case kFieldInteger: return &q.integer;
    case kFieldLongint:
    case kFieldTime: return &q.longint;
    case kFieldInteger64: return &q.integer64;
    default: return nullptr;
  }
}

// The first call of a process creates its state, with empty bitmaps and no limit.
IndexSearchState& ProcessIndexSearch() { return gAccess.search[EngineProcessNumber()]; }

IndexAccessHooks& IndexTransactionHooks() { return gHooks; }
bool InIndexTransaction() { return gHooks.transactionActive && gHooks.transactionActive(); }

IndexOverlay* TransactionIndexOverlay(SInt32 index, bool create) {
  // This makes an empty map for the process even on a plain lookup; applying then finds nothing to
  // change and erases it.
  auto& mine = gAccess.overlays[EngineProcessNumber()];
  auto it = mine.find(index);
  if (it != mine.end()) return &it->second;
  if (!create) return nullptr;
  IndexDescriptor d(index);
  // Null comes back here even with create set, because an overlay is built from the index's key
  // kind.
  if (!d.Exists()) return nullptr;
  return &mine.emplace(index, IndexOverlay(d.Kind())).first->second;
}

OSErr ApplyTransactionIndexOverlays(const std::function<SInt32(SInt32)>& renumber) {
  return ApplyTransactionIndexOverlays(EngineProcessNumber(), renumber);
}

OSErr ApplyTransactionIndexOverlays(SInt16 process, const std::function<SInt32(SInt32)>& renumber) {
  std::function<SInt32(SInt16, SInt32)> ofTable;
  // An empty renumber must stay an empty function and not be wrapped: the callee tests for
  // emptiness, and calling an empty std::function throws.
  if (renumber) ofTable = [&renumber](SInt16, SInt32 record) { return renumber(record); };
  return ApplyTransactionIndexOverlaysOfTables(process, ofTable);
}

OSErr ApplyTransactionIndexOverlaysOfMap(SInt16 process,
                                         const std::vector<TransactionRenumbering>& map) {
  // The table is part of the key because transaction numbers repeat between tables: 18,000,000 in
  // table 1 and in table 2 can have different final numbers.
  std::map<std::pair<SInt16, SInt32>, SInt32> finals;
  for (const TransactionRenumbering& m : map)
    finals[{m.table, m.transactionNumber}] = m.finalNumber;
  return ApplyTransactionIndexOverlaysOfTables(process, [&finals](SInt16 table, SInt32 record) {
    auto it = finals.find({table, record});
    // A record the map does not name keeps its number.
    return it == finals.end() ? record : it->second;
  });
}

OSErr ApplyTransactionIndexOverlaysOfTables(
    SInt16 process, const std::function<SInt32(SInt16 table, SInt32 record)>& renumberOfTable) {
  auto it = gAccess.overlays.find(process);
  if (it == gAccess.overlays.end()) return noErr;
  // Every tree opens and every unique key is free before any tree changes.
  for (auto& [index, overlay] : it->second) {
    // A return from this pass keeps the overlays, unlike a failure in the second pass.
    OSErr err = noErr;
    BTree* tree = IndexTree(index, &err);
    if (!tree) return err;
    const SInt16 table = IndexDescriptor(index).Table();
    std::function<SInt32(SInt32)> renumber;
    if (renumberOfTable)
      renumber = [&, table](SInt32 record) { return renumberOfTable(table, record); };
    if (IndexDescriptor(index).IsUnique())
      if ((err = overlay.CheckUnique(*tree, renumber))) return err;
  }
  // Every tree changes or none does: a failure deep in one (a page the disk
  // or the cache cannot give) takes back what the trees applied before it.
  IndexChangeUndo undo;
  OSErr result = noErr;
  for (auto& [index, overlay] : it->second) {
    BTree* tree = IndexTree(index);
    const SInt16 table = IndexDescriptor(index).Table();
    std::function<SInt32(SInt32)> renumber;
    if (renumberOfTable)
      renumber = [&, table](SInt32 record) { return renumberOfTable(table, record); };
    TakeIndexMark(index);
    result = overlay.Apply(*tree, IndexDescriptor(index).IsUnique(), renumber);
    // The header sync and the release also run after a failed Apply, so the loop never stops with
    // this index's mark still held.
    SyncIndexHeader(index);
    ReleaseIndexMark(index);
    if (result) break;
  }
  if (result) undo.Restore();
  // Erased on failure too, so the process's later searches see the trees alone.
  gAccess.overlays.erase(it);
  return result;
}

void DropTransactionIndexOverlays() { DropTransactionIndexOverlays(EngineProcessNumber()); }
void DropTransactionIndexOverlays(SInt16 process) { gAccess.overlays.erase(process); }

SInt32 FindIndexKey(IndexKey* key, SInt16 table, bool copyBack) {
  const SInt32 index = CurrentIndexNumber();
  IndexDescriptor d(index);
  OSErr err = noErr;
  BTree* tree = d.Exists() ? IndexTree(index, &err) : nullptr;
  if (!tree) {
    // err is still noErr when the current index does not exist, so the general error stands in; a
    // tree that failed to open reports its own.
    LastFileError() = err ? err : OSErr(kErrNoUsableIndex);
    return -1;
  }
  if (table != d.Table()) {
    LastFileError() = kErrTableOutOfRange;
    return -1;
  }
  // The key is not converted: a time key fails on a longint index, though range searches serve
  // both from the same bounds.
  if (key->type != d.Kind()) {
    LastFileError() = kErrFieldTypeMismatch;
    return -1;
  }
  SInt32 record = -1;
  UInt8 stored[kMaxIndexKeyWidth] = {};
  const IndexOverlay* overlay =
      InIndexTransaction() ? TransactionIndexOverlay(index, false) : nullptr;
  err = overlay ? overlay->FindFirst(*tree, key->bytes, &record, stored)
                : tree->FindFirst(key->bytes, &record, stored);
  // Set on success too, so a caller tells a key that was not found (-1 with noErr) from a failed
  // lookup (-1 with an error).
  LastFileError() = err;
  if (err) return -1;
  // A miss leaves the caller's key as it was.
  if (record >= 0 && copyBack && key->type == kFieldAlpha)
    std::memcpy(key->bytes, stored, kMaxIndexKeyWidth);
  return record;
}

OSErr SearchIndexByValue(SInt32 index, const IndexKey& low, const IndexKey& high) {
  IndexSearchState& s = ProcessIndexSearch();
  // Cleared before the tree is opened, so a failed opening leaves an empty result and not the
  // previous search's records.
  s.foundRecords.clear();
  s.foundTransactionRecords.clear();
  OSErr err = noErr;
  BTree* tree = IndexTree(index, &err);
  if (!tree) return LastFileError() = err;
  const IndexOverlay* overlay =
      InIndexTransaction() ? TransactionIndexOverlay(index, false) : nullptr;
  if (!overlay) {
    // The visitor marks and goes on; the limit is handed to the range search and not counted here.
    err = SearchTreeRange(*tree, &low, &high, s.queryLimit, [&](SInt32 r) {
      MarkFound(s, r);
      return true;
    });
    return LastFileError() = err;
  }
  // Through the overlay: the same bounds over the merged walk.
  err = SearchWalkRange(
      [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& visit) {
        return overlay->WalkAscending(*tree, from, fromRecord, visit);
      },
      tree->KeyType(), &low, &high, s.queryLimit,
      [&](SInt32 r) {
        MarkFound(s, r);
        return true;
      });
  return LastFileError() = err;
}

OSErr SearchIndexRange(const TableStructure& fields, SInt16 field, SInt16 table) {
  const SInt32 index = GetFieldIndexNumber(fields, field);
  IndexDescriptor d(index);
  // GetFieldIndexNumber gives -1 for a field that is out of range, not indexed, or whose index is
  // missing or refused, so all of these end in this error.
  if (index <= 0 || !d.Exists()) return LastFileError() = kErrFieldWithoutIndex;
  // The sign of the index's table is ignored: -3 and 3 both match table 3.
  if (std::abs(d.Table()) != table) return LastFileError() = kErrTableOutOfRange;
  const QueryBoundPair* bounds = QueryBoundsForType(d.Kind());
  if (!bounds) return LastFileError() = kErrFieldWithoutIndex;
  return SearchIndexByValue(index, AsType(bounds->low, d.Kind()), AsType(bounds->high, d.Kind()));
}

OSErr CollectRecordsInIndexOrder(const TableStructure& fields, SInt16 field, bool descending,
                                 SInt32 limit, std::vector<SInt32>* records) {
  records->clear();
  const SInt32 index = GetFieldIndexNumber(fields, field);
  OSErr err = noErr;
  BTree* tree = index > 0 ? IndexTree(index, &err) : nullptr;
  // An error from opening the tree is also reported as a field without an index, where
  // SearchIndexByValue passes the error itself on.
  if (!tree) return LastFileError() = kErrFieldWithoutIndex;
  auto visit = [&](const UInt8*, SInt32 r) {
    records->push_back(r);
    // The record is added before the test, so with a limit of 3 the third one makes 3 < 3 false
    // and the walk ends with exactly three.
    return limit <= 0 || SInt32(records->size()) < limit;
  };
  const IndexOverlay* overlay =
      InIndexTransaction() ? TransactionIndexOverlay(index, false) : nullptr;
  if (overlay) {
    // The overlay is walked upwards for both directions, so a descending request must gather all
    // the records before the limit applies. With records 1 to 5 in key order and a limit of 2,
    // stopping early would keep 1 and 2; reversing the full list and then cutting it gives 5 and
    // 4.
    err = WalkIndexAscending(
        [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& v) {
          return overlay->WalkAscending(*tree, from, fromRecord, v);
        },
        tree->KeyType(), nullptr, kLowestRecord,
        descending ? BTree::Visitor([&](const UInt8*, SInt32 r) {
          records->push_back(r);
          return true;
        })
                   : BTree::Visitor(visit));
    if (descending) {
      std::reverse(records->begin(), records->end());
      if (limit > 0 && SInt32(records->size()) > limit) records->resize(size_t(limit));
    }
  } else if (descending) {
    err = WalkIndexDescending(*tree, nullptr, 0, visit);
  } else {
    err = WalkIndexAscending(
        [&](const UInt8* from, SInt32 fromRecord, const BTree::Visitor& v) {
          return tree->WalkAscending(from, fromRecord, v);
        },
        tree->KeyType(), nullptr, kLowestRecord, visit);
  }
  // After an error the list can still hold the records gathered before it, so the result has to be
  // checked first.
  return LastFileError() = err;
}

namespace engine_btree {
// Dropping the hooks makes InIndexTransaction answer false until a test is installed again.
void ResetIndexAccessForTests() {
  gAccess = IndexAccessState{};
  gHooks = IndexAccessHooks{};
}
}  // namespace engine_btree
