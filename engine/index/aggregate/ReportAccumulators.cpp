/*
 * Keeps running totals for a report, for fields of the current record and for named variables.
 * Registration fills two lists, accumulated values and subtotal slots, which the accumulate calls
 * then update once per record. ClearSortLevels must run before subtotal slots are added, because
 * it sets how many levels each slot gets. All of it sits in one state object held by the process
 * globals, which CurrentReportAccumulators creates on first use.
 */
#include "engine/index/aggregate/ReportAccumulators.h"

#include <algorithm>

#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"

namespace {

ReportVariableHook gVariableHook = nullptr;
ReportScanHook gScanHook = nullptr;

// The numeric value an entry (field or variable) has now.
bool CurrentValue(SInt16 table, SInt16 field, const std::string& variable, double* value) {
  if (field == 0) return gVariableHook && gVariableHook(variable, value);
  const TableStructure* s = OpenTableStructures().Structure(table);
  const TableState* state = GetTableState(table);
  if (!s || !state || !state->record) return false;
  FieldKey key;
  if (FieldKeyFromBuffer(*s, *state->record, field, &key)) return false;
  return FieldKeyNumber(key, value);
}

// Field 0 marks a variable, which is matched by name alone; other entries match by table and
// field. The pointer returned is good only until the list changes.
template <typename T>
T* FindEntry(std::vector<T>& entries, SInt16 table, SInt16 field, const std::string& variable) {
  for (T& e : entries) {
    if (field == 0 ? (e.field == 0 && e.variable == variable)
                   : (e.field == field && e.table == table))
      return &e;
  }
  return nullptr;
}

}  // namespace

ReportAccumulators& CurrentReportAccumulators() {
  // The slot is untyped, so the cast below relies on nothing else being stored in it.
  std::shared_ptr<void>& slot = GetEngineProcessGlobals().report;
  if (!slot) slot = std::make_shared<ReportAccumulators>();
  return *static_cast<ReportAccumulators*>(slot.get());
}

void SetReportVariableHook(ReportVariableHook hook) { gVariableHook = hook; }
void SetReportScanHook(ReportScanHook hook) { gScanHook = hook; }

void AddAccumulatedField(SInt16 table, SInt16 field) {
  auto& v = CurrentReportAccumulators().accumulatedValues;
  if (field > 0 && !FindEntry(v, table, field, {})) {
    AccumulatedValue e;
    e.table = table;
    e.field = field;
    v.push_back(e);
  }
}

void AddAccumulatedVariable(const std::string& name) {
  auto& v = CurrentReportAccumulators().accumulatedValues;
  if (!FindEntry(v, 0, 0, name)) {
    AccumulatedValue e;
    e.variable = name;
    v.push_back(e);
  }
}

void AddSubtotalField(SInt16 table, SInt16 field) {
  ReportAccumulators& r = CurrentReportAccumulators();
  // The number of levels is fixed when the slot is added; later calls only change the values.
  if (field > 0 && !FindEntry(r.subtotalSlots, table, field, {}))
    r.subtotalSlots.push_back({table, field, {}, std::vector<double>(r.breakValues.size(), 0)});
}

void AddSubtotalVariable(const std::string& name) {
  ReportAccumulators& r = CurrentReportAccumulators();
  if (!FindEntry(r.subtotalSlots, 0, 0, name))
    r.subtotalSlots.push_back({0, 0, name, std::vector<double>(r.breakValues.size(), 0)});
}

void RegisterFormAccumulatedFields(SInt16 table) {
  if (gScanHook) gScanHook(table, false);
}

void RegisterFormSubtotalSlots(SInt16 table) {
  if (gScanHook) gScanHook(table, true);
}

void AccumulateCurrentRecord() {
  for (AccumulatedValue& e : CurrentReportAccumulators().accumulatedValues) {
    double v;
    if (!CurrentValue(e.table, e.field, e.variable, &v)) continue;
    e.sum += v;
    e.sumOfSquares += v * v;
    e.minimum = std::min(e.minimum, v);
    e.maximum = std::max(e.maximum, v);
    // The count tells an entry that has values from one that was only registered.
    ++e.count;
  }
}

void AccumulateSubtotals() {
  for (SubtotalSlot& s : CurrentReportAccumulators().subtotalSlots) {
    double v;
    if (!CurrentValue(s.table, s.field, s.variable, &v)) continue;
    // Each level adds the same value; they drift apart only through ResetSubtotalsFromLevel.
    for (double& level : s.levels) level += v;
  }
}

// Removes the entries themselves, not just their sums; the snapshot and the subtotals stay.
void ClearBreakLevels() { CurrentReportAccumulators().accumulatedValues.clear(); }

void TakeAccumulatedSnapshot() {
  ReportAccumulators& r = CurrentReportAccumulators();
  r.accumulatedSnapshot = r.accumulatedValues;
}

// Exchanges the two lists, so a second call restores the earlier state.
void SwapAccumulatedSnapshot() {
  ReportAccumulators& r = CurrentReportAccumulators();
  r.accumulatedValues.swap(r.accumulatedSnapshot);
}

void ClearSortLevels(SInt32 breakLevels) {
  ReportAccumulators& r = CurrentReportAccumulators();
  r.subtotalSlots.clear();
  // One entry more than the break levels: 2 gives levels 0 to 2, and a negative number gives level
  // 0 alone.
  r.breakValues.assign(size_t(std::max<SInt32>(breakLevels, 0) + 1), FieldKey());
  r.firstRecord = true;
}

// Clears the given level and all higher-numbered ones, and ends the first-record state that makes
// BreakValueChanged answer true.
void ResetSubtotalsFromLevel(SInt32 level) {
  ReportAccumulators& r = CurrentReportAccumulators();
  for (SubtotalSlot& s : r.subtotalSlots)
    for (size_t i = size_t(std::max<SInt32>(level, 0)); i < s.levels.size(); ++i) s.levels[i] = 0;
  r.firstRecord = false;
}

bool BreakValueChanged(SInt32 level, const FieldKey& value) {
  ReportAccumulators& r = CurrentReportAccumulators();
  if (level < 0 || size_t(level) >= r.breakValues.size()) return false;
  FieldKey& kept = r.breakValues[size_t(level)];
  // The type is compared first, so CompareFieldKeys only sees keys of one type.
  const bool changed =
      r.firstRecord || kept.type != value.type || CompareFieldKeys(kept, value) != 0;
  // The new value is stored on each valid call, so asking twice for the same record answers false
  // the second time once the first-record state is over.
  kept = value;
  return changed;
}

double ComputeSubtotal(SInt16 table, SInt16 field, const std::string& variable, SInt32 level) {
  SubtotalSlot* s = FindEntry(CurrentReportAccumulators().subtotalSlots, table, field, variable);
  if (!s || level < 0 || size_t(level) >= s->levels.size()) return 0;
  return s->levels[size_t(level)];
}

// A variable name, when given, takes precedence over the field number.
double GetBreakAccumulator(SInt16 kind, SInt16 field, SInt16 table, const std::string& variable) {
  AccumulatedValue* e = FindEntry(CurrentReportAccumulators().accumulatedValues, table,
                                  variable.empty() ? field : SInt16(0), variable);
  // With no values yet, the answer is 0 and not the starting minimum or maximum.
  if (!e || e->count == 0) return 0;
  switch (kind) {
    case kAccumulateSum: return e->sum;
    case kAccumulateSumOfSquares: return e->sumOfSquares;
    case kAccumulateMinimum: return e->minimum;
    case kAccumulateMaximum: return e->maximum;
    default: return 0;
  }
}
