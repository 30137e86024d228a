#include "engine/index/sort/SortSelection.h"

#include <algorithm>
#include <string>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordLayout.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/index/sort/RecordSorter.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Log.h"
#include "platform/Memory.h"

namespace {

SortFormulaHook gFormulaHook = nullptr;
SortAlertHook gAlertHook = nullptr;
InTransactionHook gTransactionHook = nullptr;

constexpr SInt32 kYieldEvery = 1024;
constexpr SInt16 kSortAlertList = 160;

// The keys of one related-table level: the sorted table's relation field,
// and, for each value of the related field, the key of the level's field in
// the first related record holding it (ordered by the related value).
struct RelatedLevel {
  SInt16 relationField = 0;
  std::vector<std::pair<FieldKey, FieldKey>> keys;

  const FieldKey* Find(const FieldKey& value) const {
    auto it = std::lower_bound(keys.begin(), keys.end(), value,
                               [](const std::pair<FieldKey, FieldKey>& e, const FieldKey& v) {
                                 return CompareFieldKeys(e.first, v) < 0;
                               });
    if (it == keys.end() || CompareFieldKeys(it->first, value) != 0) return nullptr;
    return &it->second;
  }
};

// Reads the related table once: (related field value, level field key).
[[nodiscard]] OSErr PrepareRelatedLevel(SInt16 table, const SortLevel& level, RelatedLevel* out,
                                        UInt8* type, SInt16* textLength) {
  const TableStructure* structure = OpenTableStructures().Structure(table);
  const TableStructure* related = OpenTableStructures().Structure(level.table);
  if (!related) return kErrTableOutOfRange;
  SInt16 relatedField = 0;
  for (SInt16 f = 1; f <= structure->FieldCount() && !out->relationField; ++f) {
    const FieldDescriptor d = structure->Field(f);
    if (!d.IsSubtable() && d.RelatedTable() == level.table && d.RelatedField() > 0) {
      out->relationField = f;
      relatedField = d.RelatedField();
    }
  }
  if (!out->relationField) return kErrFieldWithoutIndex;
  RecordKeyReader reader(level.table, {relatedField, level.field});
  if (OSErr err = reader.Status()) return err;
  *type = reader.Types()[1];
  *textLength = reader.TextLengths()[1];
  const VisibleRecordRange range = VisibleRecordsOf(level.table);
  FieldKey keys[2];
  for (SInt32 k = 0; k < range.Count(); ++k) {
    if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
    if (reader.Read(range.At(k), keys) == noErr) out->keys.emplace_back(keys[0], keys[1]);
  }
  std::stable_sort(out->keys.begin(), out->keys.end(), [](const auto& a, const auto& b) {
    return CompareFieldKeys(a.first, b.first) < 0;
  });
  auto last = std::unique(out->keys.begin(), out->keys.end(), [](const auto& a, const auto& b) {
    return CompareFieldKeys(a.first, b.first) == 0;
  });
  out->keys.erase(last, out->keys.end());
  return noErr;
}

void LogSortAlert(SInt16 item) {
  platform::Logf(platform::LogLevel::kInfo, "sort refused (string list %d, item %d)",
                 kSortAlertList, item);
}

}  // namespace

void SetSortFormulaHook(SortFormulaHook hook) { gFormulaHook = hook; }
void SetSortAlertHook(SortAlertHook hook) { gAlertHook = hook; }
void SetSortTransactionHook(InTransactionHook hook) { gTransactionHook = hook; }

OSErr SortRecordsByLevels(SInt16 table, const std::vector<SortLevel>& levels,
                          std::vector<SInt32>* records) {
  // Formula levels make each record current: no load trigger runs for that.
  const TableTriggerSuspension noTriggers;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (!structure) return kErrTableOutOfRange;
  if (levels.size() > size_t(kMaxSortLevels)) return paramErr;

  // Plan: where each level's key comes from.
  enum Source { kOwnField, kRelated, kFormula };
  struct Plan {
    Source source;
    SInt32 slot = 0;  // own fields: position among the reader's fields
    RelatedLevel related;
  };
  std::vector<Plan> plans(levels.size());
  std::vector<SInt16> ownFields;
  std::vector<SortColumn> columns(levels.size());
  bool anyFormula = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    const SortLevel& level = levels[i];
    columns[i].descending = level.descending != 0;
    if (level.formula) {
      if (!gFormulaHook) return kErrFieldTypeMismatch;
      plans[i].source = kFormula;
      columns[i].type = kFieldAlpha;  // settled by the first value below
      anyFormula = true;
    } else if (level.table == 0 || level.table == table) {
      if (level.field < 1 || level.field > structure->FieldCount()) return kErrFieldOutOfRange;
      const FieldDescriptor d = structure->Field(level.field);
      if (!IsKeyFieldType(d.Type())) return kErrFieldTypeMismatch;
      plans[i].source = kOwnField;
      plans[i].slot = SInt32(ownFields.size());
      ownFields.push_back(level.field);
      columns[i].type = d.Type();
      if (d.Type() == kFieldAlpha) columns[i].textLength = EffectiveAlphaLength(d.AlphaLength());
    } else {
      plans[i].source = kRelated;
      if (OSErr err = PrepareRelatedLevel(table, level, &plans[i].related, &columns[i].type,
                                          &columns[i].textLength))
        return err;
      plans[i].slot = SInt32(ownFields.size());
      ownFields.push_back(plans[i].related.relationField);
    }
  }

  RecordKeyReader reader(table, ownFields);
  if (OSErr err = reader.Status()) return err;
  std::vector<FieldKey> own(ownFields.size());
  std::vector<FieldKey> keys(levels.size());
  const SInt32 current = GetTableState(table)->currentRecord;

  // Formula levels need every record current; their key type is the type of
  // the first value (a formula gives one type for every record).
  std::vector<std::vector<FieldKey>> formulaKeys;
  if (anyFormula) {
    formulaKeys.assign(records->size(), std::vector<FieldKey>(levels.size()));
    for (size_t k = 0; k < records->size(); ++k) {
      if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
      if (GotoRecord((*records)[k], table, false, false)) continue;
      for (size_t i = 0; i < levels.size(); ++i)
        if (plans[i].source == kFormula) gFormulaHook(levels[i].formula, table, &formulaKeys[k][i]);
    }
    for (size_t i = 0; i < levels.size(); ++i)
      if (plans[i].source == kFormula && !records->empty())
        columns[i].type = formulaKeys[0][i].type;
    IgnoreError(GotoRecord(current >= 0 ? current : kNoCurrentRecord, table, false, false),
                "putting the current record back; the sort's result does not depend on it");
  }

  // Reading the keys is the long part: it reports each record and stops
  // when asked to, leaving the records in their order.
  EngineProgressScope progress(kSortProgressKind);
  RecordSorter sorter(columns);
  sorter.Reserve(records->size());
  const VisibleRecordRange visible = VisibleRecordsOf(table);
  // A record that cannot be read (deleted meanwhile, by the process's own
  // transaction for one) has no keys: it follows the sorted ones in its
  // selection order, where the index path leaves the records it lacks.
  std::vector<SInt32> unread;
  for (size_t k = 0; k < records->size(); ++k) {
    if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
    progress.Update(SInt32(k + 1), SInt32(records->size()));
    if (progress.StopRequested()) return kErrOperationStopped;
    const SInt32 record = (*records)[k];
    const bool read = visible.Holds(record) && reader.Read(record, own.data()) == noErr;
    if (!read) {
      unread.push_back(record);
      continue;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
      FieldKey& key = keys[i];
      key = FieldKey();
      key.type = columns[i].type;
      if (plans[i].source == kFormula) {
        if (formulaKeys[k][i].type == key.type) key = formulaKeys[k][i];
      } else {
        const FieldKey& value = own[size_t(plans[i].slot)];
        if (plans[i].source == kOwnField) {
          key = value;
        } else if (const FieldKey* found = plans[i].related.Find(value)) {
          key = *found;
        }
      }
    }
    if (OSErr err = sorter.Add(record, keys.data())) return err;
  }
  if (OSErr err = sorter.Finish(records)) return err;
  records->insert(records->end(), unread.begin(), unread.end());
  return noErr;
}

OSErr SortSelectionByIndex(SInt16 table, SInt16 field, bool ascending) {
  if (!OpenTableStructures().Structure(table)) return kErrTableOutOfRange;
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  if (records.size() < 2) return noErr;
  // The running transaction's new records are walked through its overlay
  // like the others; numbers the index cannot hold keep their order after
  // the others.
  Handle bitmap = NewHandleClear(0);
  Handle created = NewHandleClear(0);
  OSErr err = bitmap && created ? SizeBitmapForTable(bitmap, table) : OSErr(memFullErr);
  if (!err) err = SizeBitmapForTable(created, SInt16(-table));
  std::vector<SInt32> outside;
  if (!err) {
    ClearAllBitmapBits(bitmap, table);
    ClearAllBitmapBits(created, SInt16(-table));
    for (SInt32 r : records) {
      if (r >= 0 && r < BitmapBitsForTable(table))
        SetBitmapBit(bitmap, r);
      else if (IsVisibleRecordNumber(table, r))
        SetBitmapBit(created, r - kFirstTransactionRecord);
      else
        outside.push_back(r);
    }
  }
  std::vector<SInt32> ordered;
  ordered.reserve(records.size());
  // Walking down gives equal keys in descending record order; a sort keeps
  // them in the selection's (ascending) order, so each run of equal keys is
  // turned round.
  FieldKey runKey;
  size_t runStart = 0;
  auto closeRun = [&]() {
    if (!ascending) std::reverse(ordered.begin() + SInt64(runStart), ordered.end());
  };
  // Each record taken from the index is reported; a stop leaves the
  // selection as it was.
  EngineProgressScope progress(kSortProgressKind);
  bool stopped = false;
  if (!err) {
    err = WalkFieldIndex(
        table, field, ascending, bitmap,
        [&](const FieldKey& key, SInt32 record) {
          progress.Update(SInt32(ordered.size() + 1), SInt32(records.size()));
          if ((stopped = progress.StopRequested())) return false;
          if (ordered.empty() || CompareFieldKeys(key, runKey) != 0) {
            closeRun();
            runStart = ordered.size();
            runKey = key;
          }
          ordered.push_back(record);
          return true;
        },
        nullptr, created);
    closeRun();
  }
  if (bitmap) DisposeHandle(bitmap);
  if (created) DisposeHandle(created);
  if (err) return err;
  if (stopped) return kErrOperationStopped;
  // A record the index lacks (an index being rebuilt) must not fall out of
  // the selection: it follows in its old order.
  if (ordered.size() + outside.size() != records.size()) {
    std::vector<SInt32> seen = ordered;
    std::sort(seen.begin(), seen.end());
    outside.clear();
    for (SInt32 r : records)
      if (!std::binary_search(seen.begin(), seen.end(), r)) outside.push_back(r);
  }
  ordered.insert(ordered.end(), outside.begin(), outside.end());
  return SelectionFromList(table, ordered.data(), SInt32(ordered.size()));
}

OSErr SortSelection(SInt16 table, SInt16 /*option*/, bool interactive, SInt32 /*extra*/) {
  ClearEngineError();
  TableState* state = GetTableState(table);
  if (!state || !OpenTableStructures().Structure(table))
    return RaiseEngineError(kErrTableOutOfRange);
  if (interactive) {
    const SInt16 item = gTransactionHook && gTransactionHook() ? 4 : 3;
    (gAlertHook ? gAlertHook : LogSortAlert)(item);
    return noErr;
  }
  const std::vector<SortLevel> levels = state->sortLevels;
  if (levels.empty()) return noErr;
  // A selection of one record (or none) is in every order.
  if (SelectionCount(table) < 2) {
    state->selectionSorted = 1;
    return noErr;
  }

  // The index path: one level on an indexed field of the table, with the
  // selection at or above the sort threshold.
  if (levels.size() == 1 && !levels[0].formula &&
      (levels[0].table == 0 || levels[0].table == table) &&
      UsableFieldIndex(table, levels[0].field) >= 0) {
    const SInt32 total = CountTableRecords(table);
    const SInt64 ratio = total > 0 ? SInt64(SelectionCount(table)) * 100000 / total : 100000;
    if (ratio >= state->sortThreshold) {
      OSErr err = SortSelectionByIndex(table, levels[0].field, levels[0].descending == 0);
      if (!err) GetTableState(table)->selectionSorted = 1;
      if (err != kErrNoUsableIndex) return err ? RaiseEngineError(err) : OSErr(noErr);
    }
  }

  std::vector<SInt32> records;
  OSErr err = GetSelectionRecords(table, &records);
  if (!err) err = SortRecordsByLevels(table, levels, &records);
  if (!err) err = SelectionFromList(table, records.data(), SInt32(records.size()));
  if (!err) GetTableState(table)->selectionSorted = 1;
  return err ? RaiseEngineError(err) : OSErr(noErr);
}
