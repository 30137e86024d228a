/*
 * Computes a sum, average, maximum or minimum over a table's selection in two ways that feed the
 * same Accumulator. AggregateField picks the way from the index and the selection's size, while
 * AggregateViaIndex resolves an index number to its field and hands on to AggregateFieldViaIndex.
 * Each way sets *result to 0 before its first check, so an error or an empty selection leaves 0
 * there, not the start value or a seed.
 */
#include "engine/index/aggregate/AggregateSelection.h"

#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/VisibleRecords.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/index/sort/RecordKeyReader.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Clock.h"
#include "platform/Memory.h"

namespace {

bool IsNumericType(UInt8 type) {
  switch (type) {
    case kFieldReal:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime:
    case kFieldInteger64: return true;
    default: return false;
  }
}

// Sums integral values exactly in 64 bits (reals and 8-byte integers, which
// could overflow, in a double) and keeps the extremes.
class Accumulator {
 public:
  Accumulator(SInt16 kind, UInt8 type, SInt32 leaveOut, double start)
      : kind_(kind), exact_(type != kFieldReal && type != kFieldInteger64) {
    // Only -1 means "no edited record": any other number brings its start
    // value, whether or not a record of that number is selected.
    if (leaveOut != kAggregateNoRecordLeftOut) {
      // The start value goes into both the total and the extreme, since Result alone decides which
      // of them the kind uses.
      real_ = start;
      extreme_ = start;
    } else {
      // Sums and averages get the minimum seed too, but Result does not read extreme_ for them.
      extreme_ = kind == kAggregateMaximum ? kAggregateMaximumSeed : kAggregateMinimumSeed;
    }
  }
  void Add(const FieldKey& key) {
    double v = 0;
    FieldKeyNumber(key, &v);
    if (exact_)
      integer_ += key.number;
    else
      real_ += v;
    // The start value competes like any key: a maximum that starts at 50 ignores 40 and moves to
    // 60.
    if (kind_ == kAggregateMaximum && v > extreme_) extreme_ = v;
    if (kind_ == kAggregateMinimum && v < extreme_) extreme_ = v;
  }
  double Result(SInt32 count) const {
    const double sum = real_ + double(integer_);
    switch (kind_) {
      case kAggregateSum: return sum;
      // The count is the whole selection, including a record left out, whose value is already in
      // the sum through the start. With start 10 for one record and 20 and 30 read from two
      // others, the average is 60 / 3 = 20.
      case kAggregateAverage: return count > 0 ? sum / count : 0;
      default: return extreme_;
    }
  }

 private:
  SInt16 kind_;
  bool exact_;
  SInt64 integer_ = 0;
  double real_ = 0;
  double extreme_ = 0;
};

// Checks the arguments shared by both ways; *type receives the field's type.
[[nodiscard]] OSErr CheckAggregate(SInt16 kind, SInt16 table, SInt16 field, UInt8* type) {
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (!s) return kErrTableOutOfRange;
  // Fields are numbered from 1, and this range check must come before the field's type is looked
  // up.
  if (field < 1 || field > s->FieldCount()) return kErrFieldOutOfRange;
  *type = s->Field(field).Type();
  if (!IsNumericType(*type)) return kErrNotNumericField;
  // The kind is checked last, so a bad kind on a text field reports kErrNotNumericField, not
  // paramErr.
  if (kind < kAggregateSum || kind > kAggregateMinimum) return paramErr;
  return noErr;
}

}  // namespace

OSErr AggregateSelection(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut, double start,
                         double* result) {
  *result = 0;
  UInt8 type = 0;
  if (OSErr err = CheckAggregate(kind, table, field, &type)) return err;
  std::vector<SInt32> records;
  if (OSErr err = GetSelectionRecords(table, &records)) return err;
  if (records.empty()) return noErr;
  RecordKeyReader reader(table, {field});
  if (OSErr err = reader.Status()) return err;
  Accumulator acc(kind, type, leaveOut, start);
  FieldKey key;
  const VisibleRecordRange visible = VisibleRecordsOf(table);
  // A long walk steps aside for a client that is connecting.
  UInt32 stamp = ::TickCount();
  for (size_t k = 0; k < records.size(); ++k) {
    EngineLongLoopYield(&stamp);
    const SInt32 r = records[k];
    // Skipped records, like those that fail to read below, add nothing to the sum but still count
    // in an average's divisor.
    if (r == leaveOut || !visible.Holds(r)) continue;
    if (reader.Read(r, &key) == noErr) acc.Add(key);
  }
  *result = acc.Result(SInt32(records.size()));
  return noErr;
}

OSErr AggregateFieldViaIndex(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut, double start,
                             double* result) {
  *result = 0;
  UInt8 type = 0;
  if (OSErr err = CheckAggregate(kind, table, field, &type)) return err;
  // This comes before the empty-selection test, so a field without a usable index is an error even
  // when nothing is selected.
  if (UsableFieldIndex(table, field) < 0) return kErrNoUsableIndex;
  const SInt32 count = SelectionCount(table);
  if (count <= 0) return noErr;
  Handle bitmap = NewHandleClear(0);
  Handle created = NewHandleClear(0);
  // A failed allocation becomes memFullErr and skips the walk, but still reaches the disposal
  // below, which frees whichever handle was obtained.
  OSErr err = bitmap && created ? SelectionToBitmap(table, bitmap, created) : OSErr(memFullErr);
  Accumulator acc(kind, type, leaveOut, start);
  if (!err) {
    // The extremes stop at the first entry of the selection in the right
    // direction; sums walk every entry.
    const bool extreme = kind == kAggregateMaximum || kind == kAggregateMinimum;
    // The walk runs backwards only for a maximum, so the first entry that counts is the largest;
    // for a minimum it runs forwards and meets the smallest first.
    err = WalkFieldIndex(
        table, field, kind != kAggregateMaximum, bitmap,
        [&](const FieldKey& key, SInt32 record) {
          // Returning true moves on to the next entry. A left-out record must not end the walk for
          // an extreme, because the entry after it is the one to compare with the start value.
          if (record == leaveOut) return true;
          acc.Add(key);
          return !extreme;
        },
        nullptr, created);
  }
  if (bitmap) DisposeHandle(bitmap);
  if (created) DisposeHandle(created);
  if (err) return err;
  *result = acc.Result(count);
  return noErr;
}

OSErr AggregateViaIndex(SInt16 index, SInt16 kind, UInt8 type, SInt16 table, SInt32 leaveOut,
                        double start, double* result) {
  *result = 0;
  SInt16 indexTable = 0, field = 0;
  if (!IndexedField(index, &indexTable, &field) || indexTable != table) return kErrNoUsableIndex;
  const TableStructure* s = OpenTableStructures().Structure(table);
  // A missing structure or a field out of range passes this test, and CheckAggregate then reports
  // it with its own error.
  if (s && field >= 1 && field <= s->FieldCount() && s->Field(field).Type() != type)
    return kErrFieldTypeMismatch;
  return AggregateFieldViaIndex(kind, table, field, leaveOut, start, result);
}

OSErr AggregateField(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut, double start,
                     double* result) {
  const SInt32 total = CountTableRecords(table);
  // The total > 0 test guards the division. The limit is strict: of 1000 records, 10 selected are
  // read one by one, while 11 go through the index.
  if (UsableFieldIndex(table, field) >= 0 && total > 0 &&
      double(SelectionCount(table)) / double(total) > 0.01) {
    OSErr err = AggregateFieldViaIndex(kind, table, field, leaveOut, start, result);
    // Only an unusable index falls back to reading records; other errors, and success, are
    // returned as they are.
    if (err != kErrNoUsableIndex) return err;
  }
  return AggregateSelection(kind, table, field, leaveOut, start, result);
}
