/*
 * Collects the distinct values of a field and hands them to the language's array through an
 * installed hook. CollectIndexValues turns an index number or negated field number into a field,
 * checks the type and calls CollectDistinctValues. That function validates the request, tries the
 * index walk when asked to, and reads the records when no index can serve. Both ways fill the
 * caller's vector and can be stopped through the progress scope; on any error the vector ends up
 * empty.
 */
#include "engine/index/aggregate/DistinctValues.h"

#include <algorithm>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProgress.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace {

DistinctArrayHook gArrayHook = nullptr;
constexpr SInt32 kYieldEvery = 1024;

// Walks the index in ascending key order, so equal keys arrive next to each other.
[[nodiscard]] OSErr DistinctFromIndex(SInt16 table, SInt16 field, bool fromSelection,
                                      std::vector<FieldKey>* values) {
  Handle bitmap = nullptr;
  Handle created = nullptr;
  OSErr err = noErr;
  if (fromSelection) {
    bitmap = NewHandleClear(0);
    created = NewHandleClear(0);
    // If either allocation fails, the walk is skipped and the code below frees whichever handle
    // exists. Both handles belong to this function.
    err = bitmap && created ? SelectionToBitmap(table, bitmap, created) : OSErr(memFullErr);
  }
  // Each entry taken from the index is reported, against the records the
  // walk can meet; a stop ends the walk with what it found dropped.
  const SInt32 maximum = fromSelection ? SelectionCount(table) : VisibleRecordsOf(table).Count();
  SInt32 taken = 0;
  bool stopped = false;
  EngineProgressScope progress(kDistinctValuesProgressKind);
  if (!err)
    err = WalkFieldIndex(
        table, field, true, bitmap,
        [&](const FieldKey& key, SInt32 record) {
          progress.Update(++taken, maximum);
          if ((stopped = progress.StopRequested())) return false;
          // Skipped entries have already been counted and reported as progress.
          if (!IsVisibleRecordNumber(table, record)) return true;
          // Comparing with the last key is enough because the keys are ordered: 3, 3, 5 gives 3,
          // 5.
          if (values->empty() || CompareFieldKeys(values->back(), key) != 0) values->push_back(key);
          return true;
        },
        nullptr, created);
  if (bitmap) DisposeHandle(bitmap);
  if (created) DisposeHandle(created);
  // Stopping only makes the callback return false, so the flag is what turns it into an error. A
  // real error from the walk takes precedence.
  if (!err && stopped) {
    values->clear();
    return kErrOperationStopped;
  }
  return err;
}

[[nodiscard]] OSErr DistinctFromRecords(SInt16 table, SInt16 field, bool fromSelection,
                                        std::vector<FieldKey>* values) {
  std::vector<SInt32> records;
  if (fromSelection) {
    if (OSErr err = GetSelectionRecords(table, &records)) return err;
    // Record order decides which of several equal values survives the stable sort and unique
    // below.
    std::sort(records.begin(), records.end());
  } else {
    const VisibleRecordRange range = VisibleRecordsOf(table);
    records.resize(size_t(range.Count()));
    for (SInt32 k = 0; k < range.Count(); ++k) records[size_t(k)] = range.At(k);
  }
  RecordKeyReader reader(table, {field});
  if (OSErr err = reader.Status()) return err;
  FieldKey key;
  const VisibleRecordRange visible = VisibleRecordsOf(table);
  EngineProgressScope progress(kDistinctValuesProgressKind);
  for (size_t k = 0; k < records.size(); ++k) {
    // Yields at k = 1023, 2047 and so on, so a short list never yields.
    if (k % kYieldEvery == kYieldEvery - 1) EngineYield();
    progress.Update(SInt32(k + 1), SInt32(records.size()));
    if (progress.StopRequested()) return kErrOperationStopped;
    const SInt32 r = records[k];
    if (!visible.Holds(r)) continue;
    // A record that can't be read is left out and does not fail the whole request.
    if (reader.Read(r, &key) == noErr) values->push_back(key);
  }
  // Ascending; among equal values the lowest record's comes first and stays.
  std::stable_sort(values->begin(), values->end(),
                   [](const FieldKey& a, const FieldKey& b) { return CompareFieldKeys(a, b) < 0; });
  // std::unique keeps the first of each equal run, here the lowest record's key.
  values->erase(
      std::unique(values->begin(), values->end(),
                  [](const FieldKey& a, const FieldKey& b) { return CompareFieldKeys(a, b) == 0; }),
      values->end());
  return noErr;
}

}  // namespace

void SetDistinctArrayHook(DistinctArrayHook hook) { gArrayHook = hook; }

OSErr CollectDistinctValues(SInt16 table, SInt16 field, bool fromSelection, bool useIndex,
                            std::vector<FieldKey>* values) {
  values->clear();
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s) return kErrTableOutOfRange;
  if (field < 1 || field > s->FieldCount()) return kErrFieldOutOfRange;
  if (!IsKeyFieldType(s->Field(field).Type())) return kErrFieldTypeMismatch;
  if (useIndex && UsableFieldIndex(table, field) >= 0) {
    OSErr err = DistinctFromIndex(table, field, fromSelection, values);
    if (err != kErrNoUsableIndex) return err;
    // The index way may have added keys before giving up; they must not mix with those read from
    // the records.
    values->clear();
  }
  const OSErr err = DistinctFromRecords(table, field, fromSelection, values);
  // A walk cut short leaves no part of its values.
  if (err != noErr) values->clear();
  return err;
}

SInt16 CollectIndexValues(void* array, SInt16 table, SInt16 indexOrField, UInt8 type,
                          bool fromSelection, bool* made) {
  *made = false;
  SInt16 field = 0;
  bool useIndex = false;
  // Zero counts as an index number; only negative values name a field.
  if (indexOrField < 0) {
    field = SInt16(-indexOrField);
  } else {
    SInt16 indexTable = 0;
    // An index belonging to another table is refused as well.
    if (!IndexedField(indexOrField, &indexTable, &field) || indexTable != table)
      return kErrNoUsableIndex;
    useIndex = true;
  }
  const TableStructure* s = OpenTableStructures().Structure(table);
  // A bad table or field number passes this test on purpose, so that CollectDistinctValues answers
  // with its own range error.
  if (s && field >= 1 && field <= s->FieldCount() && s->Field(field).Type() != type)
    return kErrFieldTypeMismatch;
  std::vector<FieldKey> values;
  if (OSErr err = CollectDistinctValues(table, field, fromSelection, useIndex, &values)) return err;
  // Checked before the hook, so an empty result gives -1 even when no hook is installed.
  if (values.empty()) return -1;
  if (!gArrayHook) return paramErr;
  const SInt16 result = gArrayHook(array, type, values);
  *made = result == 0;
  return result;
}
