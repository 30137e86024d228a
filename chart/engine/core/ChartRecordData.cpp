/*
 * Reads columns of values from the host's selected records into value tables, merges equal values
 * into groups and adds values up per series and category. Reading remembers the current record,
 * walks the selection from its first record and then goes back. GroupEqualValues turns a column
 * into its distinct values plus a map, and BuildSeriesFromRecords and SumSeriesByCategory use such
 * maps to find the cell a value is added to, so a column is grouped before its map is used. New
 * tables are handed out on success, while the entries of a series table passed in are changed in
 * place as the work proceeds. Entries, groups and series are numbered from 1.
 */
#include "chart/engine/core/ChartRecordData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "chart/base/ChartGlobals.h"
#include "chart/base/ChartHostWrappers.h"
#include "chart/base/ChartValue.h"
#include "chart/engine/core/ChartBlockSlots.h"
#include "platform/Memory.h"

namespace chart_record_data {
namespace {

namespace cr = chartrec;

// MemError can answer noErr even though the caller has just seen an allocation fail. The fallback
// keeps such a failure from being returned as success.
OSErr MemoryErrorOr(OSErr fallback) {
  const OSErr err = MemError();
  return err != noErr ? err : fallback;
}

// The caller's current record of the table, to be put back whatever
// happens; a table without one (the host answered an error) is left as the
// read leaves it.
struct SavedRecord {
  SInt16 table = 0;
  SInt32 position = 0;
  bool known = false;
};
// Has to run before the first call that moves the table's record, since the position is asked from
// the host at this moment.
SavedRecord RememberRecord(SInt16 table) {
  SavedRecord saved;
  saved.table = table;
  saved.known = ChartHostSelectedRecordNumber(table, &saved.position) == noErr;
  return saved;
}
// The host's answer is dropped on purpose: the readers call this on their error path too, and the
// error they return is the one from the read.
void PutRecordBack(const SavedRecord& saved) {
  if (saved.known) (void)ChartHostGotoSelectedRecord(saved.table, saved.position);
}

// A table of `count` entries for the field's values.
OSErr NewFieldTable(ChartArea* area, SInt16 table, SInt16 field, SInt32 count,
                    ChartValueTableHandle* out) {
  *out = nullptr;
  // Both host questions come before the allocation, so a field the host cannot describe costs no
  // table. The length stays 0 for types other than alpha.
  SInt16 type = -1;
  OSErr err = ChartHostGetFieldType(table, field, &type);
  if (err != noErr) return err;
  SInt32 length = 0;
  if (type == kChartValueTypeAlpha) {
    err = ChartHostGetFieldLength(table, field, &length);
    if (err != noErr) return err;
    // An alpha value keeps its length in one byte, so 255 characters is the most an entry can
    // need. A negative or larger answer from the host falls back to that full size.
    if (length < 0 || length > 255) length = 255;
  }
  return NewChartValueTable(area, SInt16(length), type, count, out);
}

// The host's value stored as entry j of a table of the value's type (a
// value of another type leaves the entry cleared). A text value gets its
// own copy of the characters when `copyText` (the record keeps its own);
// an evaluation's text is the caller's and is taken over.
OSErr StoreHostValue(ChartArea* area, const ChartValue& value, bool copyText, SInt32 j,
                     ChartValueTableHandle table) {
  // A mismatch answers noErr so that one odd value does not end the read of a whole column. The
  // value is not freed here: for an evaluated text the caller has to do that.
  if (value.type != ChartValueTableType(table)) return noErr;
  ChartTableValue entry;
  switch (value.type) {
    // Byte 0 of an alpha is its length, so length + 1 bytes are copied: for "abc" that is 4, the
    // length byte 3 and the three characters.
    case kChartValueAlpha: std::memcpy(entry.alpha, value.alpha, size_t(value.alpha[0]) + 1); break;
    case kChartValueReal: entry.real = value.real; break;
    case kChartValueText: {
      // The indicator lasts only for a text without a handle. With a handle the length below
      // replaces it, taken from the block's real size.
      entry.textLength = value.text.indicator;
      if (copyText) {
        // Leaving here on a failed copy means the table's entry has not been touched yet.
        if (const OSErr err = CopyTextValue(area, value.text.handle, &entry.handle); err != noErr)
          return err;
      } else {
        entry.handle = value.text.handle;
      }
      // The length field is 16 bits signed, so the size is capped before the cast: a block of
      // 40000 bytes is recorded as 32767 instead of turning negative.
      if (entry.handle != nullptr)
        entry.textLength = SInt16(std::min<Size>(GetHandleSize(entry.handle), 32767));
      break;
    }
    case kChartValuePicture: entry.handle = value.handle; break;
    case kChartValueDate:
      entry.day = value.date.day;
      entry.month = value.date.month;
      entry.year = value.date.year;
      break;
    case kChartValueBoolean: entry.boolean = value.boolean; break;
    case kChartValueInteger: entry.integer = value.integer; break;
    case kChartValueLongint:
    case kChartValueTime: entry.longint = value.longint; break;
    default: return noErr;
  }
  SetChartValue(area, j, entry, table);
  return noErr;
}

// Cuts the table to its first `count` entries; the places of the entries
// cut are forgotten (their handles were moved or freed by the caller).
void CutValueTable(ChartValueTableHandle table, SInt32 count) {
  // The entry size is read from the table itself, so the new length is the header plus count
  // entries of that size. Callers pass a count no larger than the present one.
  const SInt16 size = ChartValueTableEntrySize(table);
  const Size length = cr::kValueTableHeader + Size(count) * size;
  // This goes before the resize, while the places being forgotten still lie inside the block.
  ChartForgetSlotsFrom(AsHandle(table), length);
  SetHandleSize(AsHandle(table), length);
  // The pointer is taken after SetHandleSize because resizing may move the block. The count is
  // then written high byte first into bytes 4 to 7: 300 is 0x0000012C and gives 0, 0, 1, 0x2C.
  UInt8* bytes = reinterpret_cast<UInt8*>(*AsHandle(table));
  bytes[4] = UInt8(UInt32(count) >> 24);
  bytes[5] = UInt8(UInt32(count) >> 16);
  bytes[6] = UInt8(UInt32(count) >> 8);
  bytes[7] = UInt8(UInt32(count));
}

// A double holds each 16-bit and 32-bit integer exactly, so callers can convert the result back
// without loss. A missing entry or a type that is not a number counts as 0, which adds nothing to
// a sum.
double EntryAsDouble(ChartArea* area, SInt32 k, ChartValueTableHandle table) {
  ChartTableValue v;
  if (GetChartValue(area, k, &v, table) == nullptr) return 0;
  switch (ChartValueTableType(table)) {
    case kChartValueTypeReal: return v.real;
    case kChartValueTypeInteger: return v.integer;
    case kChartValueTypeLongint: return v.longint;
    default: return 0;
  }
}

// A table of `type` holding the numbers of `from` (entries 1 to its
// count), widened: integers to longints, longints to reals.
OSErr WidenedCopy(ChartArea* area, SInt16 type, ChartValueTableHandle from,
                  ChartValueTableHandle* out) {
  // The new table gets as many entries as the source, so entry k keeps its number and the caller
  // can swap the tables without renumbering.
  const SInt32 n = ChartValueTableCount(from);
  OSErr err = NewChartValueTable(area, 0, type, n, out);
  if (err != noErr) return err;
  for (SInt32 k = 1; k <= n; ++k) {
    ChartTableValue v;
    const double x = EntryAsDouble(area, k, from);
    if (type == kChartValueTypeLongint)
      v.longint = SInt32(x);
    else
      v.real = x;
    SetChartValue(area, k, v, *out);
  }
  return noErr;
}

// Adds source value i into entry c of `cell`; false when the sum leaves
// the table's range (nothing stored then).
bool AddIntoCell(ChartArea* area, ChartValueTableHandle source, SInt32 i,
                 ChartValueTableHandle cell, SInt32 c) {
  // True means there is nothing to retry, which includes a missing entry and a type that does not
  // add. Only false asks the caller to widen the cell's table and call again with the same value.
  ChartTableValue add;
  if (GetChartValue(area, i, &add, source) == nullptr) return true;
  ChartTableValue to;
  if (GetChartValue(area, c, &to, cell) == nullptr) return true;
  switch (ChartValueTableType(cell)) {
    // The source may still hold longints or integers when the cells have been widened to reals, so
    // it is read through EntryAsDouble, which looks at the source's own type.
    case kChartValueTypeReal: to.real += EntryAsDouble(area, i, source); break;
    case kChartValueTypeDate:
      if (ChartValueTableType(source) != kChartValueTypeDate) return true;
      to.day = add.day;
      to.month = add.month;
      to.year = add.year;
      break;
    case kChartValueTypeInteger: {
      // The sum is made in 32 bits so that it can be tested before it is narrowed: 32760 + 10
      // gives 32770, which is above 32767, and the cell keeps 32760.
      const SInt32 sum = SInt32(to.integer) + SInt32(add.integer);
      if (sum < -32768 || sum > 32767) return false;
      to.integer = SInt16(sum);
      break;
    }
    case kChartValueTypeLongint: {
      // The cells can be longints while the source column is still integers, namely after a first
      // widening. The source's type therefore decides which member of the value is read.
      const SInt64 x =
          ChartValueTableType(source) == kChartValueTypeInteger ? add.integer : add.longint;
      const SInt64 sum = SInt64(to.longint) + x;
      if (sum < std::numeric_limits<SInt32>::min() || sum > std::numeric_limits<SInt32>::max())
        return false;
      to.longint = SInt32(sum);
      break;
    }
    default: return true;
  }
  SetChartValue(area, c, to, cell);
  return true;
}

// The series entry's values replaced by `values` (the old table disposed).
void ReplaceSeriesValues(ChartArea* area, ChartLabelTableHandle series, SInt16 s,
                         ChartValueTableHandle values) {
  // The entry points to the new table before the old one is disposed, so it does not refer to
  // freed memory in between. Passing the table the entry already holds disposes nothing.
  ChartSeriesEntry entry = GetSeriesEntry(series, s);
  ChartValueTableHandle old = entry.values;
  entry.values = values;
  SetSeriesEntry(series, s, entry);
  if (old != values) DisposeChartValueTable(area, &old);
}

// Without globals the host's version is not known, and it is treated as one that evaluates formula
// text.
bool HostTokenizes() {
  return gChartGlobals != nullptr && gChartGlobals->hostVersion >= kChartTokenizingHostVersion;
}

// How a series of ReadSeriesColumns is read on every record.
struct SeriesReader {
  // Only `tokens` is owned by the reader and freed at the end of ReadSeriesColumns. `formula` is
  // borrowed from the series entry and must stay alive for the whole walk.
  SInt16 source = 0;
  Handle formula = nullptr;  // the entry's (text or tokens)
  Handle tokens = nullptr;   // made here from a text on a tokenising host
};

OSErr EvaluateFormulaText(Handle text, ChartValue* value) {
  if (text == nullptr || *text == nullptr) return paramErr;
  // The host receives a plain pointer into the block. The lock keeps the block from moving if
  // memory is allocated during the evaluation.
  HLock(text);
  const OSErr err = ChartHostEvaluateText(value, *text, GetHandleSize(text));
  HUnlock(text);
  return err;
}

// The sign of `source` picks the way of reading first. Only source 0 goes on to look at `tokens`,
// and without them the formula's text is evaluated again on this call.
OSErr ReadSeriesValue(SInt16 table, const SeriesReader& reader, ChartValue* value) {
  if (reader.source > 0) return ChartHostGetFieldValue(table, reader.source, value);
  if (reader.source < 0) return ChartHostEvaluate(value, reader.formula);
  if (reader.tokens != nullptr) return ChartHostEvaluate(value, reader.tokens);
  return EvaluateFormulaText(reader.formula, value);
}

// The value an evaluation leaves belongs to the caller: a text result
// learnt only for its type is freed again.
void DropEvaluatedValue(ChartValue* value) {
  // Clearing the handle after the dispose makes a second call on the same value do nothing.
  if (value->type == kChartValueText && value->text.handle != nullptr) {
    DisposeHandle(value->text.handle);
    value->text.handle = nullptr;
  }
}

}  // namespace
}  // namespace chart_record_data

using namespace chart_record_data;

// ---------------------------------------------------------------------------
// Group maps.

SInt32 ChartGroupMapCount(ChartGroupMap map) {
  // A block too short for the count is treated like no map, so ChartGroupOf then answers each
  // value as its own group.
  if (map == nullptr || *map == nullptr || GetHandleSize(map) < 4) return 0;
  SInt32 n = 0;
  std::memcpy(&n, *map, 4);
  return n;
}

SInt32 ChartGroupOf(ChartGroupMap map, SInt32 k) {
  if (k < 1 || k > ChartGroupMapCount(map)) return k;
  SInt32 g = 0;
  // The 4-byte count in front and the numbering from 1 cancel out: entry k lies at 4 + 4 * (k -
  // 1), which is 4 * k. Entry 1 is at byte 4 and entry 3 at byte 12.
  std::memcpy(&g, *map + 4 * k, 4);
  return g;
}

OSErr NewChartGroupMap(SInt32 count, ChartGroupMap* out) {
  *out = nullptr;
  if (count < 0 || count > kChartMaxRecordCount) return kChartErrTooManyValues;
  // The block is cleared because GroupEqualValues takes a group number of 0 to mean that the value
  // has no group yet. Three values need 4 + 12 = 16 bytes.
  Handle h = NewHandleClear(4 + 4 * Size(count));
  if (h == nullptr) return MemoryErrorOr(memFullErr);
  std::memcpy(*h, &count, 4);
  *out = h;
  return noErr;
}

void DisposeChartGroupMap(ChartGroupMap* map) {
  if (map == nullptr || *map == nullptr) return;
  DisposeHandle(*map);
  *map = nullptr;
}

// ---------------------------------------------------------------------------
// Reading.

OSErr ReadFieldColumns(ChartArea* area, SInt32 recordCount, SInt16 table, SInt16 firstField,
                       SInt16 secondField, SInt16 thirdField, ChartValueTableHandle* firstValues,
                       ChartValueTableHandle* secondValues, ChartValueTableHandle* thirdValues) {
  ChartValueTableHandle* outs[3] = {firstValues, secondValues, thirdValues};
  // The results are cleared before the count is checked, so a caller sees nil tables after a
  // refusal as well.
  for (ChartValueTableHandle* out : outs) *out = nullptr;
  if (recordCount < 0 || recordCount > kChartMaxRecordCount) return kChartErrTooManyValues;
  const SInt16 fields[3] = {firstField, secondField, thirdField};
  ChartValueTableHandle tables[3] = {nullptr, nullptr, nullptr};
  const SavedRecord saved = RememberRecord(table);
  OSErr err = noErr;
  // The three tables are made before the record is moved, and a failure on one skips the walk
  // altogether.
  for (int f = 0; f < 3 && err == noErr; ++f)
    err = NewFieldTable(area, table, fields[f], recordCount, &tables[f]);
  if (err == noErr && recordCount > 0) err = ChartHostFirstRecord(table);
  for (SInt32 j = 1; j <= recordCount && err == noErr; ++j) {
    for (int f = 0; f < 3 && err == noErr; ++f) {
      ChartValue value;
      // A field that cannot be read leaves this record's other entries
      // empty; the next record is read as usual.
      if (ChartHostGetFieldValue(table, fields[f], &value) != noErr) break;
      // The text is copied because the host's record keeps its own. A failed copy is a real error
      // and ends both loops, unlike a field that could not be read.
      err = StoreHostValue(area, value, true, j, tables[f]);
    }
    // The walk never steps past the last record it reads: a host that
    // answers an error there would fail a read that is complete.
    if (err == noErr && j < recordCount) err = ChartHostNextRecord(table);
  }
  // This stands before the error test so that success and failure both pass through it.
  PutRecordBack(saved);
  if (err != noErr) {
    for (ChartValueTableHandle& t : tables) DisposeChartValueTable(area, &t);
    return err;
  }
  // The tables reach the caller only here, once the walk is complete, so a partly filled column is
  // not handed out.
  for (int f = 0; f < 3; ++f) *outs[f] = tables[f];
  return noErr;
}

OSErr ReadSeriesColumns(ChartArea* area, SInt32 recordCount, SInt16 table, SInt16 categoryField,
                        ChartLabelTableHandle series, ChartValueTableHandle* categories) {
  *categories = nullptr;
  if (recordCount < 0 || recordCount > kChartMaxRecordCount) return kChartErrTooManyValues;
  // A negative count becomes 0, since it would turn into a huge size when cast for the vector
  // below.
  const SInt16 seriesCount = std::max<SInt16>(0, ChartLabelTableCount(series));
  const SavedRecord saved = RememberRecord(table);
  ChartValueTableHandle cats = nullptr;
  OSErr err = NewFieldTable(area, table, categoryField, recordCount, &cats);
  // Each series' reader, and its new table of the type its values have.
  std::vector<SeriesReader> readers(static_cast<size_t>(seriesCount));
  // This pass fixes each series' value type before the walk starts. A field's type can be asked
  // for, but a formula's is known only from a result, so each formula is evaluated once on the
  // record that is current at this point.
  for (SInt16 s = 1; s <= seriesCount && err == noErr; ++s) {
    ChartSeriesEntry entry = GetSeriesEntry(series, s);
    SeriesReader& reader = readers[size_t(s - 1)];
    reader.source = entry.source;
    reader.formula = entry.formula;
    SInt16 type = -1;
    if (entry.source > 0) {
      err = ChartHostGetFieldType(table, entry.source, &type);
    } else {
      ChartValue probe;
      if (entry.source == 0 && HostTokenizes()) {
        // The tokens are kept in the reader, not in the entry, so the series table still holds its
        // text formula afterwards.
        err = ChartHostTokenize(entry.formula, &reader.tokens);
        if (err == noErr) err = ChartHostEvaluate(&probe, reader.tokens);
      } else {
        err = ReadSeriesValue(table, reader, &probe);
      }
      type = probe.type;
      // The probe is wanted for its type alone. The first record's value is evaluated anew in the
      // walk.
      DropEvaluatedValue(&probe);
    }
    ChartValueTableHandle values = nullptr;
    if (err == noErr) err = NewChartValueTable(area, 0, type, recordCount, &values);
    // The entry takes the new table at once and its former values are disposed here, so an error
    // later in the walk does not bring them back.
    if (err == noErr) ReplaceSeriesValues(area, series, s, values);
  }
  if (err == noErr && recordCount > 0) err = ChartHostFirstRecord(table);
  for (SInt32 j = 1; j <= recordCount && err == noErr; ++j) {
    ChartValue category;
    // A category that cannot be read ends the whole read with its error, unlike in
    // ReadFieldColumns, where the rest of the record is left empty.
    err = ChartHostGetFieldValue(table, categoryField, &category);
    if (err == noErr) err = StoreHostValue(area, category, true, j, cats);
    for (SInt16 s = 1; s <= seriesCount && err == noErr; ++s) {
      const SeriesReader& reader = readers[size_t(s - 1)];
      ChartValue value;
      err = ReadSeriesValue(table, reader, &value);
      if (err != noErr) break;
      ChartValueTableHandle values = GetSeriesEntry(series, s).values;
      const bool fromField = reader.source > 0;
      // A field's text is copied, while an evaluated text passes to the table. From here on it
      // must not be freed through `value` if the types matched.
      err = StoreHostValue(area, value, fromField, j, values);
      // A result of another type than the first one is not kept.
      if (!fromField && value.type != ChartValueTableType(values)) DropEvaluatedValue(&value);
    }
    if (err == noErr && j < recordCount) err = ChartHostNextRecord(table);
  }
  // This runs before the error test, so tokens made for the first series are freed even when a
  // later series failed.
  for (SeriesReader& reader : readers)
    if (reader.tokens != nullptr) {
      DisposeHandle(reader.tokens);
      reader.tokens = nullptr;
    }
  PutRecordBack(saved);
  if (err != noErr) {
    DisposeChartValueTable(area, &cats);
    return err;
  }
  *categories = cats;
  return noErr;
}

// ---------------------------------------------------------------------------
// Grouping.

bool IdenticalText(const void* a, const void* b, SInt32 length) {
  if (length <= 0) return true;
  if (a == nullptr || b == nullptr) return false;
  return std::memcmp(a, b, size_t(length)) == 0;
}

UInt8 ValuesEqual(ChartArea*, SInt16 valueType, const ChartTableValue& a,
                  const ChartTableValue& b) {
  switch (valueType) {
    case kChartValueTypeAlpha:
      // The length bytes are compared first and then just that many characters, so leftover bytes
      // behind a short text do not count. The comparison is by byte: "Ab" and "AB" differ.
      return a.alpha[0] == b.alpha[0] && IdenticalText(a.alpha + 1, b.alpha + 1, a.alpha[0]);
    case kChartValueTypeReal: return a.real == b.real;
    case kChartValueTypeText: {
      // A nil text equals only another nil text. It differs from an existing block of 0 bytes,
      // though two such empty blocks equal each other.
      if (a.handle == nullptr || b.handle == nullptr)
        return a.handle == nullptr && b.handle == nullptr;
      const SInt16 na = SInt16(GetHandleSize(a.handle));
      const SInt16 nb = SInt16(GetHandleSize(b.handle));
      // UInt16 undoes the sign the narrowing may have given: a size of 40000 is -25536 as SInt16
      // and 40000 again here. A negative length would make IdenticalText answer true without
      // looking at the bytes.
      return na == nb && IdenticalText(*a.handle, *b.handle, UInt16(na));
    }
    case kChartValueTypeDate: return a.day == b.day && a.month == b.month && a.year == b.year;
    case kChartValueTypeBoolean: return a.boolean == b.boolean;
    case kChartValueTypeInteger: return a.integer == b.integer;
    case kChartValueTypeLongint:
    case kChartValueTypeTime: return a.longint == b.longint;
    default: return 0;
  }
}

OSErr GroupEqualValues(ChartArea* area, ChartGroupMap* map, ChartValueTableHandle values) {
  *map = nullptr;
  if (values == nullptr || *values == nullptr) return paramErr;
  const SInt32 n = ChartValueTableCount(values);
  ChartGroupMap groups = nullptr;
  if (const OSErr err = NewChartGroupMap(n, &groups); err != noErr) return err;
  const SInt16 type = ChartValueTableType(values);
  // The block is dereferenced anew on each use, because memory calls in the loops may move it. The
  // result must not be kept across such a call.
  auto groupAt = [&](SInt32 k) -> SInt32& { return reinterpret_cast<SInt32*>(*groups + 4)[k - 1]; };
  SInt32 g = 0;
  // Each value without a group leads a new one and collects its equals behind it. For A, B, A, C
  // the map becomes 1, 2, 1, 3 and the table A, B, C. When all n values differ this takes n * (n -
  // 1) / 2 comparisons.
  for (SInt32 i = 1; i <= n; ++i) {
    if (groupAt(i) != 0) continue;
    ++g;
    ChartTableValue leader;
    (void)GetChartValue(area, i, &leader, values);
    groupAt(i) = g;
    for (SInt32 j = i + 1; j <= n; ++j) {
      if (groupAt(j) != 0) continue;
      ChartTableValue other;
      (void)GetChartValue(area, j, &other, values);
      if (!ValuesEqual(area, type, leader, other)) continue;
      groupAt(j) = g;
      // The group keeps only its leader's text. The duplicate's block is freed and its entry
      // cleared, so the table holds no handle to freed memory when the place is reused or cut.
      if (type == kChartValueTypeText && other.handle != nullptr) {
        DisposeHandle(other.handle);
        SetChartValue(area, j, ChartTableValue{}, values);
      }
    }
    // g is never above i, and when it is below, place g belongs to a value already grouped: a
    // duplicate or a leader that has moved down. Overwriting it loses nothing.
    if (g != i) {
      // The leader's characters move with it: its old place lets go.
      SetChartValue(area, g, leader, values);
      if (type == kChartValueTypeText) SetChartValue(area, i, ChartTableValue{}, values);
    }
  }
  // As many groups as values means no leader moved and no text was freed, so the table is as it
  // came. An empty table ends here too, with a nil map.
  if (g == n) {
    DisposeChartGroupMap(&groups);
    return noErr;
  }
  CutValueTable(values, g);
  *map = groups;
  return noErr;
}

// ---------------------------------------------------------------------------
// Series from records and sums.

OSErr BuildSeriesFromRecords(ChartArea* area, SInt32 recordCount, SInt32 categoryCount,
                             SInt32 seriesCount, ChartGroupMap categoryMap, ChartGroupMap seriesMap,
                             ChartValueTableHandle values, ChartLabelTableHandle* series) {
  *series = nullptr;
  // The series count is tested first, so its code is answered when several counts are out of
  // range. The limit also makes the cast to SInt16 below exact.
  if (seriesCount < 0 || seriesCount > kChartMaxRecordCount) return kChartErrTooManySeries;
  if (categoryCount < 0 || categoryCount > kChartMaxRecordCount || recordCount < 0 ||
      recordCount > kChartMaxRecordCount)
    return kChartErrTooManyValues;
  if (values == nullptr || *values == nullptr) return paramErr;
  ChartLabelTableHandle table = nullptr;
  OSErr err = NewChartLabelTable(area, SInt16(seriesCount), &table);
  const SInt16 type = ChartValueTableType(values);
  for (SInt16 s = 1; s <= seriesCount && err == noErr; ++s) {
    ChartValueTableHandle cells = nullptr;
    err = NewChartValueTable(area, 0, type, categoryCount, &cells);
    if (err == noErr) {
      // The cells are attached to their entry as soon as they exist, which leaves the error path
      // one object to dispose, the label table.
      ChartSeriesEntry entry = GetSeriesEntry(table, s);
      entry.values = cells;
      SetSeriesEntry(table, s, entry);
    }
  }
  // The column may be shorter than recordCount, and the smaller number bounds the loop.
  const SInt32 n = std::min(recordCount, ChartValueTableCount(values));
  for (SInt32 i = 1; i <= n && err == noErr; ++i) {
    const SInt32 c = ChartGroupOf(categoryMap, i);
    const SInt32 s = ChartGroupOf(seriesMap, i);
    // A value outside the requested grid is skipped, not reported. Without a category map and with
    // 3 categories, value 4 has category 4 and is left out.
    if (s < 1 || s > seriesCount || c < 1 || c > categoryCount) continue;
    ChartValueTableHandle cells = GetSeriesEntry(table, SInt16(s)).values;
    // At most two widenings can follow, integer to longint and longint to real, since a real cell
    // does not refuse. A refused sum stored nothing, so adding again does not count the value
    // twice.
    while (err == noErr && !AddIntoCell(area, values, i, cells, c)) {
      // The sum left the cells' range: the series widens and the record
      // is added again.
      const SInt16 wider = ChartValueTableType(cells) == kChartValueTypeInteger
                               ? SInt16(kChartValueTypeLongint)
                               : SInt16(kChartValueTypeReal);
      ChartValueTableHandle widened = nullptr;
      err = WidenedCopy(area, wider, cells, &widened);
      if (err == noErr) {
        // The whole series changes type, not just the cell that overflowed. Other series keep
        // theirs, so the finished table can hold integer and real series side by side.
        ReplaceSeriesValues(area, table, SInt16(s), widened);
        cells = widened;
      }
    }
  }
  if (err != noErr) {
    DisposeChartLabelTable(area, &table);
    return err;
  }
  *series = table;
  return noErr;
}

// Works on running sums, so the order of values matters: 32000, 1000, -5000 answers 0 at 33000
// although the total, 28000, would fit. Earlier sums stay in newValues then, and the caller has to
// discard them.
UInt8 SumIntegersChecked(ChartArea* area, ChartGroupMap categoryMap,
                         ChartValueTableHandle oldValues, ChartValueTableHandle newValues) {
  const SInt32 n = ChartValueTableCount(oldValues);
  for (SInt32 k = 1; k <= n; ++k) {
    ChartTableValue from, to;
    const SInt32 g = ChartGroupOf(categoryMap, k);
    // A group number beyond the new table has no entry, and its value is passed over without
    // making the answer 0.
    if (GetChartValue(area, k, &from, oldValues) == nullptr ||
        GetChartValue(area, g, &to, newValues) == nullptr)
      continue;
    const SInt32 sum = SInt32(to.integer) + from.integer;
    if (sum < -32768 || sum > 32767) return 0;
    to.integer = SInt16(sum);
    SetChartValue(area, g, to, newValues);
  }
  return 1;
}

UInt8 SumLongintsChecked(ChartArea* area, ChartGroupMap categoryMap,
                         ChartValueTableHandle oldValues, ChartValueTableHandle newValues) {
  const SInt32 n = ChartValueTableCount(oldValues);
  // The old table may hold integers while the sums are longints, so the addend is read according
  // to its own type.
  const bool fromIntegers = ChartValueTableType(oldValues) == kChartValueTypeInteger;
  for (SInt32 k = 1; k <= n; ++k) {
    ChartTableValue from, to;
    const SInt32 g = ChartGroupOf(categoryMap, k);
    if (GetChartValue(area, k, &from, oldValues) == nullptr ||
        GetChartValue(area, g, &to, newValues) == nullptr)
      continue;
    const SInt64 add = fromIntegers ? from.integer : from.longint;
    if (add == 0) continue;
    // The addition is made in 64 bits, because 2147483647 + 1 would overflow in 32 bits before it
    // could be tested.
    const SInt64 sum = SInt64(to.longint) + add;
    if (sum < std::numeric_limits<SInt32>::min() || sum > std::numeric_limits<SInt32>::max())
      return 0;
    to.longint = SInt32(sum);
    SetChartValue(area, g, to, newValues);
  }
  return 1;
}

OSErr SumSeriesByCategory(ChartArea* area, SInt32 groupCount, ChartGroupMap categoryMap,
                          ChartLabelTableHandle series) {
  if (groupCount < 0 || groupCount > kChartMaxRecordCount) return kChartErrTooManyValues;
  OSErr err = noErr;
  // Runs from the last series to the first and replaces each as it is finished. After an error the
  // series above s already hold sums, while s and those below still hold their old values.
  for (SInt16 s = ChartLabelTableCount(series); s >= 1 && err == noErr; --s) {
    ChartValueTableHandle old = GetSeriesEntry(series, s).values;
    if (old == nullptr) continue;
    SInt16 type = ChartValueTableType(old);
    ChartValueTableHandle sums = nullptr;
    err = NewChartValueTable(area, 0, type, groupCount, &sums);
    if (err != noErr) break;
    const SInt32 n = ChartValueTableCount(old);
    if (type == kChartValueTypeReal) {
      for (SInt32 k = 1; k <= n; ++k) {
        ChartTableValue to;
        const SInt32 g = ChartGroupOf(categoryMap, k);
        if (GetChartValue(area, g, &to, sums) == nullptr) continue;
        // Reals are added directly, with no range test and no wider type to fall back on.
        to.real += EntryAsDouble(area, k, old);
        SetChartValue(area, g, to, sums);
      }
    } else if (type == kChartValueTypeInteger || type == kChartValueTypeLongint) {
      const bool fits = type == kChartValueTypeInteger
                            ? SumIntegersChecked(area, categoryMap, old, sums) != 0
                            : SumLongintsChecked(area, categoryMap, old, sums) != 0;
      if (!fits) {
        // A sum left the range: the series is summed again one type wider
        // (integers into longints, which cannot overflow over 32,767
        // values; longints into reals).
        DisposeChartValueTable(area, &sums);
        type = type == kChartValueTypeInteger ? SInt16(kChartValueTypeLongint)
                                              : SInt16(kChartValueTypeReal);
        err = NewChartValueTable(area, 0, type, groupCount, &sums);
        if (err != noErr) break;
        for (SInt32 k = 1; k <= n; ++k) {
          ChartTableValue to;
          const SInt32 g = ChartGroupOf(categoryMap, k);
          if (GetChartValue(area, g, &to, sums) == nullptr) continue;
          if (type == kChartValueTypeLongint)
            to.longint += SInt32(EntryAsDouble(area, k, old));
          else
            to.real += EntryAsDouble(area, k, old);
          SetChartValue(area, g, to, sums);
        }
      }
    }
    // Series that are not numbers come straight here: their new table has groupCount entries, to
    // which nothing was added. The old table is disposed only now, since both summing passes read
    // from it.
    ReplaceSeriesValues(area, series, s, sums);
  }
  return err;
}
