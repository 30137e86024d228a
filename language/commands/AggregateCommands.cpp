#include "language/commands/AggregateCommands.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/TableState.h"
#include "engine/index/aggregate/AggregateSelection.h"
#include "engine/index/aggregate/ReportAccumulators.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/RealFunctions.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/LangValue.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/RuntimeLookups.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// STR# 91: "A record cannot be read from the data file."
constexpr SInt16 kRecordReadItem = 22;

// The field types commands 1 to 4 take.
bool IsSummableType(UInt8 type) {
  return type == kFieldReal || type == kFieldInteger || type == kFieldLongint ||
         type == kFieldTime || type == kFieldInteger64;
}

// The field types the statistics (26 to 28) take.
bool IsStatisticsType(UInt8 type) {
  return type == kFieldReal || type == kFieldInteger || type == kFieldLongint;
}

double FieldValueAsReal(const FieldValue& v, UInt8 type) {
  switch (type) {
    case kFieldReal: return v.real;
    case kFieldInteger: return v.word;
    case kFieldLongint:
    case kFieldTime: return v.longValue;
    case kFieldInteger64: return double(v.wide);
    default: return 0;
  }
}

bool ProcessIsPrinting() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->printing != 0;
}

// The field of a reference with a subtable path, over every subrecord of
// the subtable field that holds it in the parent's current record.
struct SubfieldValues {
  const TableStructure* subtable = nullptr;
  SInt16 subfield = 0;
  RecordBuffer* first = nullptr;  // null: no record or no subrecords
};

// Walks the path: intermediate levels through their current subrecords, the
// last level's whole chain. False when the path does not lead to a field.
bool WalkToSubrecords(const CommandArgs* args, const FieldRefWords& ref, SubfieldValues* out) {
  const SInt16 table =
      ref.table != 0 ? ref.table : (args->frame != nullptr ? args->frame->tableNumber : 0);
  TableStructure* at = OpenTableStructures().Structure(table);
  const TableState* state = at != nullptr ? GetTableState(table) : nullptr;
  RecordBuffer* record = state != nullptr && state->loaded ? state->record : nullptr;
  const SInt16 depth = ref.pathCount;
  if (at == nullptr || depth < 1 || depth > 5) return false;
  SInt16 step = ref.field;
  for (SInt16 i = 0; i < depth; ++i) {
    if (step < 1 || step > at->FieldCount() || !at->Field(step).IsSubtable()) return false;
    if (i + 1 < depth) {
      record = record != nullptr ? CurrentSubrecordOf(record, *at, step) : nullptr;
    } else if (record != nullptr) {
      RecordBuffer* first = nullptr;
      if (GetSubrecordList(*record, step, &first) != noErr) return false;
      out->first = first;
    }
    at = at->Subtable(step);
    if (at == nullptr) return false;
    step = ref.path[i];
  }
  if (step < 1 || step > at->FieldCount()) return false;
  out->subtable = at;
  out->subfield = step;
  return true;
}

// The subfield's values as reals, one per subrecord in chain order. False
// (runtime error 3 raised) when the path leads to no field of an accepted
// type.
bool ReadSubfieldValues(const CommandArgs* args, const FieldRefWords& ref, bool (*accepted)(UInt8),
                        std::vector<double>* values) {
  SubfieldValues walk;
  if (!WalkToSubrecords(args, ref, &walk) ||
      !accepted(walk.subtable->Field(walk.subfield).Type())) {
    RaiseArgumentError(kErrAggregateSubfieldType);
    return false;
  }
  const UInt8 type = walk.subtable->Field(walk.subfield).Type();
  for (RecordBuffer* r = walk.first; r != nullptr; r = r->NextSubrecord()) {
    FieldValue v;
    if (GetRecordFieldValue(*walk.subtable, *r, walk.subfield, &v) == noErr)
      values->push_back(FieldValueAsReal(v, type));
  }
  return true;
}

// A field of the report's records (table 0: the report's table): its
// structure's field type in *type. False, with runtime error 28 (no field)
// or 2 (`accepted` refuses the type) raised, otherwise.
bool ReportField(const FieldRefWords& ref, bool (*accepted)(UInt8), SInt16* table, UInt8* type) {
  *table = ref.table != 0 ? ref.table : gReportTable;
  const TableStructure* structure = OpenTableStructures().Structure(*table);
  if (structure == nullptr || ref.field < 1 || ref.field > structure->FieldCount()) {
    RaiseArgumentError(kErrAggregateNoField);
    return false;
  }
  *type = structure->Field(ref.field).Type();
  if (!accepted(*type)) {
    RaiseArgumentError(kErrAggregateNotNumeric);
    return false;
  }
  return true;
}

// The accumulator kind that answers commands 1 to 4 on the report path.
SInt16 ReportKindOf(SInt16 command) {
  switch (command) {
    case kAggregateMaximum: return kAccumulateMaximum;
    case kAggregateMinimum: return kAccumulateMinimum;
    default: return kAccumulateSum;
  }
}

// Sum and average divide by the break's record count, 0 without records.
double ReportAggregate(SInt16 command, SInt16 table, SInt16 field, const std::string& variable) {
  const double value = GetBreakAccumulator(ReportKindOf(command), field, table, variable);
  if (command != kAggregateAverage) return value;
  return gBreakRecordCount != 0 ? value / double(gBreakRecordCount) : 0;
}

// The result of commands 1 to 4: a time (rounded) into a time slot, or into
// an undefined slot when the source holds times; a real otherwise.
void SetAggregateResult(CommandArgs* args, double value, bool time) {
  if (args->result == nullptr) return;
  const UInt8 slot = args->result->type;
  if (slot != kTimeType && (slot != kUndefinedType || !time)) {
    SetRealResult(args, value);
    return;
  }
  DisposeValue(args->result);
  *args->result = LangValue{};
  args->result->type = kTimeType;
  args->result->longint = SInt32(std::lround(value));
}

std::string VariableName(const CommandParam& param) {
  return std::string(reinterpret_cast<const char*>(param.name + 1), param.name[0]);
}

// Commands 1 to 4 over subrecords: the extremes take a value equal to the
// one they hold, so an extreme is never lost to ordering.
double SubrecordAggregate(SInt16 command, const std::vector<double>& values) {
  double result = command == kAggregateMaximum   ? kSubrecordMaximumSeed
                  : command == kAggregateMinimum ? kSubrecordMinimumSeed
                                                 : 0;
  for (double x : values) {
    if (command == kAggregateMaximum) {
      if (x >= result) result = x;
    } else if (command == kAggregateMinimum) {
      if (x <= result) result = x;
    } else {
      result += x;
    }
  }
  if (command == kAggregateAverage) result = values.empty() ? 0 : result / double(values.size());
  return result;
}

// Commands 1 to 4 over the table's selection, by the field's index when the
// selection holds more than 1% of the table's records. The loaded record
// takes part with the value it holds now, which may not be saved yet.
void SelectionAggregate(CommandArgs* args, SInt16 command, const FieldRefWords& ref) {
  const SInt16 table =
      ref.table != 0 ? ref.table : (args->frame != nullptr ? args->frame->tableNumber : 0);
  const TableStructure* structure = OpenTableStructures().Structure(table);
  TableState* state = structure != nullptr ? GetTableState(table) : nullptr;
  if (state == nullptr || ref.field < 1 || ref.field > structure->FieldCount()) return;
  const FieldDescriptor field = structure->Field(ref.field);
  const UInt8 type = field.Type();
  if (!IsSummableType(type)) return;  // no result and no error
  const SInt32 total = CountTableRecords(table);
  SInt32 leaveOut = kAggregateNoRecordLeftOut;
  double start = 0;
  if (state->loaded && state->record != nullptr) {
    leaveOut = state->currentRecord;
    FieldValue v;
    if (GetRecordFieldValue(*structure, *state->record, ref.field, &v) == noErr)
      start = FieldValueAsReal(v, type);
  }
  const double share = total > 0 ? double(state->selectionCount) / double(total) : 0;
  const bool byIndex =
      field.IsIndexed() && !field.IsIndexMissing() && field.IndexNumber() != -1 && share > 0.01;
  AggregateEngineCalls& calls = AggregateEngine();
  double result = 0;
  OSErr err = kErrNoUsableIndex;
  if (byIndex)
    err = calls.viaIndex(field.IndexNumber(), command, type, table, leaveOut, start, &result);
  // An index that cannot be walked (being rebuilt, damaged) still leaves
  // the records to read.
  if (err == kErrNoUsableIndex)
    err = calls.selection(command, table, ref.field, leaveOut, start, &result);
  if (err != noErr) {
    // The engine could not read the selection: a made-up 0 would pass for
    // an answer, so the error is reported and the result left as it was.
    shell::ReportDataFileError(kRecordReadItem, err, table, -1, false);
    return;
  }
  SetAggregateResult(args, result, type == kFieldTime);
}

// Sum of squares, variance and deviation from n, S and Q; `divided` says the
// variance is the sample one, (nQ - S²) / (n(n - 1)); otherwise Q - S²/n.
double Statistic(SInt16 command, double n, double s, double q, bool divided) {
  if (command == 28) return q;
  double variance = divided ? (n * q - s * s) / (n * (n - 1)) : q - s * s / n;
  if (command == 27) return variance;
  const double half = 0.5;
  return PowerOf(&variance, &half);
}

}  // namespace

AggregateEngineCalls& AggregateEngine() {
  static AggregateEngineCalls calls;
  return calls;
}

void Command1(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  // The records loaded for the aggregate are read as stored: no trigger.
  TableTriggerSuspension quiet;
  const SInt16 command = args->command;
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param == nullptr) return;
  if (param->kind == kParamField && param->field.pathCount > 0) {
    std::vector<double> values;
    if (!ReadSubfieldValues(args, param->field, &IsSummableType, &values)) return;
    SetRealResult(args, SubrecordAggregate(command, values));
  } else if (param->kind == kParamField) {
    if (ProcessIsPrinting()) {
      SInt16 table = 0;
      UInt8 type = 0;
      if (!ReportField(param->field, &IsSummableType, &table, &type)) return;
      SetAggregateResult(args, ReportAggregate(command, table, param->field.field, ""),
                         type == kFieldTime);
    } else {
      SelectionAggregate(args, command, param->field);
    }
  } else if (param->kind == kParamVariable) {
    const bool time = GetArgumentType(*args, 1) == kTimeType;
    SetAggregateResult(args, ReportAggregate(command, 0, 0, VariableName(*param)), time);
  }
}

void Command26(CommandArgs* args, const CommandConstants&) {
  const SInt16 command = args->command;
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param == nullptr) return;
  if (param->kind == kParamField && param->field.pathCount > 0) {
    std::vector<double> values;
    if (!ReadSubfieldValues(args, param->field, &IsStatisticsType, &values)) return;
    double s = 0, q = 0;
    for (double x : values) {
      s += x;
      q += x * x;
    }
    SetRealResult(args, Statistic(command, double(values.size()), s, q, true));
  } else if (param->kind == kParamField) {
    SInt16 table = 0;
    UInt8 type = 0;
    if (!ReportField(param->field, &IsStatisticsType, &table, &type)) return;
    const SInt16 field = param->field.field;
    SetRealResult(
        args,
        Statistic(command, gBreakRecordCount, GetBreakAccumulator(kAccumulateSum, field, table, ""),
                  GetBreakAccumulator(kAccumulateSumOfSquares, field, table, ""), true));
  } else if (param->kind == kParamVariable) {
    const std::string name = VariableName(*param);
    SetRealResult(
        args, Statistic(command, gBreakRecordCount, GetBreakAccumulator(kAccumulateSum, 0, 0, name),
                        GetBreakAccumulator(kAccumulateSumOfSquares, 0, 0, name), false));
  }
}

void RegisterAggregateCommands() {
  for (SInt16 number : {1, 2, 3, 4}) RegisterCommandRoutine(number, Command1);
  for (SInt16 number : {26, 27, 28}) RegisterCommandRoutine(number, Command26);
}

}  // namespace language::commands
