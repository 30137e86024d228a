// Aggregates of a numeric field over a table's current selection: sum,
// average, maximum and minimum, computed either by loading the selected
// records (read-only, no lock, no trigger) or by walking the field's index
// over a bitmap of the selection. Both give the same result: integral
// fields are summed exactly in 64 bits, so the order of the walk cannot
// change a sum.
//
// Seeds: with no record left out (-1) the result starts at 0 (sum, average),
// -1e200 (maximum) or 1e200 (minimum). A caller that edits a record passes
// its number and its value: that record is left out of the walk and the
// result starts at the value instead. Every number but -1 brings its value,
// also one that names no selected record. The average divides by the selection's
// count. An empty selection gives 0 whatever the kind. Records created by
// the running transaction, and records that cannot be read, take no part.
#pragma once

#include "platform/MacTypes.h"

enum AggregateKind : SInt16 {
  kAggregateSum = 1,
  kAggregateAverage = 2,
  kAggregateMaximum = 3,
  kAggregateMinimum = 4,
};

// An aggregate over a field that is not numeric (alpha, text, date, ...).
enum : OSErr { kErrNotNumericField = -9969 };

// The record number that asks for no record to be left out.
inline constexpr SInt32 kAggregateNoRecordLeftOut = -1;

// The seeds of maximum and minimum.
constexpr double kAggregateMaximumSeed = -1e200;
constexpr double kAggregateMinimumSeed = 1e200;

// By loading the selected records. leaveOut is -1 or the record whose value
// `start` stands for. -9972 table out of range, -9971 field out of range,
// -9969 a field that is not numeric (real, integer, longint, time, 8-byte
// integer), -50 a kind outside 1..4.
[[nodiscard]] OSErr AggregateSelection(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut,
                                       double start, double* result);
// By walking the index `index` (its table and field) over the selection;
// `type` is the field's type as the caller knows it (checked against the
// structure). -9970 when the index is not usable; otherwise as above.
[[nodiscard]] OSErr AggregateViaIndex(SInt16 index, SInt16 kind, UInt8 type, SInt16 table,
                                      SInt32 leaveOut, double start, double* result);
// The same by the indexed field.
[[nodiscard]] OSErr AggregateFieldViaIndex(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut,
                                           double start, double* result);
// Chooses the way: the index when the field has a usable one and the
// selection holds more than 1 % of the table's records, else the records.
[[nodiscard]] OSErr AggregateField(SInt16 kind, SInt16 table, SInt16 field, SInt32 leaveOut,
                                   double start, double* result);
