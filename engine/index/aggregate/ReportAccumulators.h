// What a process keeps while it prints a selection through a form: the
// accumulated values that the language's aggregate functions read (sum, sum
// of squares, minimum and maximum of each field or variable they name), the
// subtotal slots per break level, and the values that detect a break.
//
// The original kept these in handles of 48-byte entries, 204-byte slots and
// 86-byte break values; nothing stores or sends them, so they are plain
// C++ objects here, one set per process (carried by the process switch with
// the other engine globals).
#pragma once

#include <string>
#include <vector>

#include "engine/index/sort/FieldKey.h"
#include "platform/MacTypes.h"

// What an accumulator entry yields.
enum AccumulatorKind : SInt16 {
  kAccumulateSum = 0,
  kAccumulateSumOfSquares = 1,
  kAccumulateMinimum = 3,
  kAccumulateMaximum = 4,
};

// One accumulated field (table, field) or variable (field 0, its name).
struct AccumulatedValue {
  SInt16 table = 0;
  SInt16 field = 0;
  std::string variable;
  double sum = 0;
  double sumOfSquares = 0;
  double minimum = 1e200;
  double maximum = -1e200;
  SInt32 count = 0;
};

// One subtotaled field or variable: its running total at each break level.
struct SubtotalSlot {
  SInt16 table = 0;
  SInt16 field = 0;
  std::string variable;
  std::vector<double> levels;
};

struct ReportAccumulators {
  std::vector<AccumulatedValue> accumulatedValues;
  std::vector<AccumulatedValue> accumulatedSnapshot;
  std::vector<SubtotalSlot> subtotalSlots;
  std::vector<FieldKey> breakValues;  // [level]: the value that opened the level's group
  bool firstRecord = true;
};

// The running process's set (made on first use).
ReportAccumulators& CurrentReportAccumulators();

// The printing code's two program-wide values: the number of records of the
// current break, and the report's table (for field references of table 0).
inline SInt16 gBreakRecordCount = 0;
inline SInt16 gReportTable = 0;

// How variables are read (the language installs it): the value of a numeric
// variable by name; false when there is none.
using ReportVariableHook = bool (*)(const std::string& name, double* value);
void SetReportVariableHook(ReportVariableHook hook);
// How a form's methods are scanned (the forms layer installs it): calls
// AddAccumulatedField / AddAccumulatedVariable (accumulators) or
// AddSubtotalField / AddSubtotalVariable (subtotals) for what the aggregate
// and subtotal functions of the table's output form and methods name.
using ReportScanHook = void (*)(SInt16 table, bool subtotals);
void SetReportScanHook(ReportScanHook hook);

// Adds an entry unless one for the same field or variable exists.
void AddAccumulatedField(SInt16 table, SInt16 field);
void AddAccumulatedVariable(const std::string& name);
void AddSubtotalField(SInt16 table, SInt16 field);
void AddSubtotalVariable(const std::string& name);

// Registers the accumulators (subtotal slots) of the table's output form
// through the scan hook.
void RegisterFormAccumulatedFields(SInt16 table);
void RegisterFormSubtotalSlots(SInt16 table);

// Adds the current record's values (and the variables' values) to every
// accumulated entry. A field whose table has no current record, or whose
// type is not numeric, adds nothing.
void AccumulateCurrentRecord();
// Adds the same values to every subtotal slot at every level.
void AccumulateSubtotals();
// Empties the accumulated values.
void ClearBreakLevels();
// Copies the accumulated values into the snapshot; swaps the two (page breaks).
void TakeAccumulatedSnapshot();
void SwapAccumulatedSnapshot();

// Empties the subtotal slots, makes breakLevels + 1 empty break values and
// sets the first-record flag.
void ClearSortLevels(SInt32 breakLevels);
// Zeroes the subtotals of `level` and every deeper level; clears the
// first-record flag.
void ResetSubtotalsFromLevel(SInt32 level);
// Whether `value` differs from the value that opened `level`'s group (always
// true for the first record); the level's value becomes `value`.
bool BreakValueChanged(SInt32 level, const FieldKey& value);

// The subtotal of a field (or, with a name, a variable) at a break level; 0
// when none is kept.
double ComputeSubtotal(SInt16 table, SInt16 field, const std::string& variable, SInt32 level);
// The accumulated value of that kind for a field (or a variable); 0 when no
// entry matches or nothing was accumulated.
double GetBreakAccumulator(SInt16 kind, SInt16 field, SInt16 table, const std::string& variable);
