#include "language/commands/RecordCommands.h"

#include <algorithm>

#include "engine/data/DataFile.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/rat/RecordAddressTable.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/DateTimeText.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangValue.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands {

namespace {

// The operator code of the asterisk given as a parameter.
constexpr UInt8 kAsteriskOperator = 3;

bool IsTableReference(const CommandParam* param) {
  return param != nullptr && param->kind == kParamField && param->field.field == 0 &&
         param->field.table != 0;
}

// The table of a command whose only parameter is an optional table: the
// reference, else the default table (0 when neither).
SInt16 OptionalTable(const CommandArgs* args) {
  const CommandParam* first = ArgumentParam(*args, 1);
  return IsTableReference(first) ? first->field.table : DefaultTable();
}

// The table of Command47: a table reference, then the asterisk when a second
// parameter follows; a first parameter that is not a table is the asterisk.
// Without a table the default table, or table 1 with the asterisk; else 0
// and runtime error 5.
SInt16 NavigationTable(const CommandArgs* args, bool* asterisk) {
  const CommandParam* first = ArgumentParam(*args, 1);
  SInt16 table = 0;
  if (IsTableReference(first)) {
    table = first->field.table;
    *asterisk = args->count >= 2;
  } else {
    *asterisk = args->count >= 1;
  }
  if (table == 0) table = DefaultTable();
  if (table == 0 && *asterisk) table = 1;
  if (table == 0) RaiseArgumentError(kErrNoDefaultTable);
  return table;
}

// Makes the record at the table's position current, or leaves none when
// the position is outside the selection; the selection stays.
void LoadRecordAtPosition(SInt16 table, TableState& state) {
  const bool inside = state.position >= 0 && state.position < state.selectionCount;
  GotoRecordAndSelect(inside ? GetSelectedRecordNumber(state.position, table) : -1, table, false);
}

void SetReadOnly(SInt16 table, bool on) {
  if (TableState* state = GetTableState(table)) state->readOnlyTable = on ? 1 : 0;
}

// Delete one record: the loaded one, else the one at the position (the
// selection is then emptied); the current record is unloaded either way.
void DeleteCurrentOrPositioned(SInt16 table, TableState& state) {
  if (state.loaded) {
    // A new record that was never saved has nothing stored to delete.
    if (state.currentRecord >= 0) (void)DeleteRecord(table, state.currentRecord, true, true);
  } else if (state.position >= 0 && state.position < state.selectionCount) {
    if (DeleteRecord(table, GetSelectedRecordNumber(state.position, table), true, true)) {
      IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
      state.position = 0;
    }
  }
  UnloadCurrentRecord(table);
}

// Duplicate: the loaded record becomes a new one with the same values.
void DuplicateCurrentRecord(SInt16 table, TableState& state) {
  if (!state.loaded || state.record == nullptr) return;
  const TableStructure* structure = OpenTableStructures().Structure(table);
  if (structure == nullptr) return;
  if (state.currentRecord >= 0) {
    if (state.locked) UnlockRecordForProcess(state.currentRecord, table);
    // A sequence number drawn for the record it was copied from must not be
    // saved a second time with the copy.
    state.sequenceTaken = state.sequenceReserved = 0;
  }
  state.locked = 0;
  state.currentRecord = kNewCurrentRecord;
  state.lockedElsewhere = 0;
  state.isNew = 1;
  state.record->recordNumber = -1;
  state.record->flags |= kRecordBufferNew;
  ClearRecordChangeBits(*structure, *state.record);
  state.modified = 1;
  ++state.changeCounter;
}

}  // namespace

void Command47(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard frame(args);
  const SInt32 mode = constants.values[0];
  bool asterisk = false;
  const SInt16 table = NavigationTable(args, &asterisk);
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) return;
  switch (mode) {
    case kNavCreate:
      IgnoreError(GotoRecord(kNewCurrentRecord, table), "the record layer reports its failure");
      break;
    case kNavSave: SaveCurrentRecordIfLoaded(table); break;
    case kNavLoad:
      if (state->position >= 0 && state->position < state->selectionCount)
        IgnoreError(GotoRecord(GetSelectedRecordNumber(state->position, table), table),
                    "a record that does not load leaves none current");
      break;
    case kNavNext:
      if (state->position == kBeforeFirstRecord) state->position = -1;
      if (state->position < state->selectionCount) ++state->position;
      LoadRecordAtPosition(table, *state);
      break;
    case kNavFirst:
      state->position = 0;
      LoadRecordAtPosition(table, *state);
      break;
    case kNavSelectAll: SelectAllRecords(table); break;
    case kNavDelete: DeleteCurrentOrPositioned(table, *state); break;
    case kNavDeleteSelection: (void)DeleteSelection(table, false); break;
    case kNavDisplay:
      // Drawing needs a window and the table's output form: a server
      // process has neither, so nothing is drawn.
      break;
    case kNavPrevious:
      // The mark before the first record counts as below the first: one
      // less than it would be a position nothing can step forward from.
      state->position = state->position < 1 || state->position == kBeforeFirstRecord
                            ? kBeforeFirstRecord
                            : state->position - 1;
      LoadRecordAtPosition(table, *state);
      break;
    case kNavPush:
      if (state->loaded)
        IgnoreError(PushRecord(table), "the record layer reports its failure");
      else
        RaiseArgumentError(kErrPushWithoutRecord);
      break;
    case kNavPop: IgnoreError(PopRecord(table), "the record layer reports its failure"); break;
    case kNavLast:
      state->position = std::max<SInt32>(state->selectionCount - 1, 0);
      LoadRecordAtPosition(table, *state);
      break;
    case kNavReadOnly:
    case kNavReadWrite: {
      const bool on = mode == kNavReadOnly;
      if (asterisk) {
        const SInt16 count = OpenTableStructures().Count();
        for (SInt16 t = 1; t <= count; ++t) SetReadOnly(t, on);
      } else {
        SetReadOnly(table, on);
      }
      break;
    }
    case kNavUnload: UnloadCurrentRecord(table); break;
    case kNavOneRecord:
      state->position = 0;
      if (state->currentRecord == kNoCurrentRecord || state->currentRecord == kNewCurrentRecord)
        IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
      else
        IgnoreError(SelectOnlyRecord(table, state->currentRecord),
                    "a one-record selection is small enough to make");
      break;
    case kNavDuplicate: DuplicateCurrentRecord(table, *state); break;
    default: break;  // modes 7 and 18 do nothing
  }
}

void Command351(CommandArgs* args, const CommandConstants&) {
  CommandFrameGuard frame(args);
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next, kErrNoTable);
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) return;
  IgnoreError(TruncateSelection(table, ParamLong(args, next)), "keeping fewer records cannot fail");
  state->position = 0;
  if (state->selectionCount > 0)
    GotoRecordAndSelect(GetSelectedRecordNumber(0, table), table, false);
  else
    UnloadCurrentRecord(table);
}

void Command242(CommandArgs* args, const CommandConstants& constants) {
  CommandFrameGuard frame(args);
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) return;
  const SInt32 d = ParamLong(args, next);
  GotoRecordAndSelect(-1, table, false);
  if (constants.values[0] == 0) {
    state->position = 0;
    // Every record number of the table, deleted ones included (they empty
    // the selection below), not only as many as there are live records.
    if (!RecordNumberInRange(table, d)) {
      // A number the method asked for is no sign of damage in the file. The
      // report names the table, d and the engine's -10503; the method (its
      // ERROR, the end its caller sees) gets the language's error 22.
      shell::ReportDataFileError(kErrRecordNumberRange, kRecordNumberOutOfRangeCode, table, d,
                                 true);
      shell::RecordErrorCode(kErrRecordNumberRange);
      return;
    }
    IgnoreError(GotoRecord(d, table), "a record that does not load is checked below");
    if (state->deleted || !state->loaded) {
      IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
      UnloadCurrentRecord(table);
    } else {
      IgnoreError(SelectOnlyRecord(table, d), "a one-record selection is small enough to make");
    }
    return;
  }
  if (d == 0) {
    state->position = -1;
    return;
  }
  if (d >= 1 && d <= state->selectionCount) state->position = d - 1;
  if (state->position >= 0 && state->position < state->selectionCount)
    GotoRecordAndSelect(GetSelectedRecordNumber(state->position, table), table, false);
  else
    UnloadCurrentRecord(table);
}

// --- Record, selection and trigger state.

bool EventCommandAnswer(SInt16 command, UInt8 event, bool webForm) {
  switch (command) {
    case 29: return event == 1 || event == 8 || event == 9 || (event == 23 && webForm);
    case 30:
      switch (event) {
        case 2:
        case 4:
        case 8:
        case 9:
        case 13:
        case 14:
        case 15:
        case 18:
        case 19:
        case 20:
        case 22:
        case 23:
        case 25:
        case 26: return true;
        default: return false;
      }
    case 31: return event == 3;
    case 112: return event == 5;
    case 113: return event == 6;
    case 191: return event == 7;
    case 328: return event == 10;
    case 346: return event == 11;
    case 347: return event == 12;
    default: return false;
  }
}

namespace {

struct ResolvedField {
  TableStructure* structure = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  bool IsField() const {
    return structure != nullptr && field >= 1 && field <= structure->FieldCount();
  }
};

// Parameter i as a field of the running process's records; no field when
// it is not a field reference.
ResolvedField ResolveFieldParameter(const CommandArgs* args, SInt16 i) {
  ResolvedField out;
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamField) return out;
  CodeToken token;
  FieldRefToToken(param->field, &token);
  TableStructure* context = args->frame != nullptr ? args->frame->defaultTable : nullptr;
  (void)ResolveFieldArgument(token, &out.structure, &out.record, &out.field, context);
  return out;
}

void SetResultValue(CommandArgs* args, const LangValue& value) {
  if (args->result == nullptr) return;
  DisposeValue(args->result);
  *args->result = value;
}

// A field value in the form the old-value command answers it.
LangValue OldValueOf(const FieldDescriptor& descriptor, const FieldValue& stored) {
  LangValue v;
  switch (descriptor.Type()) {
    case kFieldAlpha:
      v.type = kFixedStringType;
      v.declaredLength = std::clamp<SInt16>(descriptor.AlphaLength(), 1, 255);
      std::copy(stored.alpha, stored.alpha + stored.alpha[0] + 1, v.string);
      break;
    case kFieldReal:
      v.type = kRealType;
      v.real = stored.real;
      break;
    case kFieldDate:
      v.type = kDateType;
      if (stored.day == 0 && stored.month == 0 && stored.year == 0) {
        TextToDate(reinterpret_cast<ConstStr255Param>("\x08"
                                                      "0/0/0000"),
                   &v.date);
      } else {
        v.date.day = stored.day;
        v.date.month = stored.month;
        v.date.year = stored.year;
      }
      break;
    case kFieldBoolean:
      v.type = kBooleanType;
      v.boolean = stored.word == 1 ? 1 : 0;
      break;
    case kFieldInteger:
      v.type = kLongintType;
      v.longint = stored.word;
      break;
    case kFieldLongint:
      v.type = kLongintType;
      v.longint = stored.longValue;
      break;
    case kFieldTime:
      v.type = kTimeType;
      v.longint = stored.longValue;
      break;
    default: break;  // text, picture, BLOB, subtable and the rest: undefined
  }
  return v;
}

bool BeingCreated(SInt16 table) {
  for (const TriggerStackEntry& entry : GetEngineProcessGlobals().triggerStack)
    if (entry.table == table && entry.event == kTriggerSavingNew) return true;
  return false;
}

}  // namespace

void Command29(CommandArgs* args, const CommandConstants&) {
  if (args->command == 32) {
    const ResolvedField f = ResolveFieldParameter(args, 1);
    SetBoolean(args, f.IsField() && f.record != nullptr && IsFieldChanged(*f.record, f.field));
    return;
  }
  const UInt8 event = args->frame != nullptr ? args->frame->formEvent : 0;
  const shell::taskuser* process = shell::CurrentProcessRecord();
  // Only the web server's processes run forms for a browser.
  const bool webForm = process != nullptr && process->webProcess != 0;
  SetBoolean(args, EventCommandAnswer(args->command, event, webForm));
}

void Command7(CommandArgs* args, const CommandConstants&) {
  const ResolvedField f = ResolveFieldParameter(args, 1);
  if (!f.IsField()) {
    SetNumber(args, 0);
    return;
  }
  if (!f.structure->Field(f.field).IsSubtable()) {
    RaiseArgumentError(kErrNotSubtableField);
    return;
  }
  RecordBuffer* first = nullptr;
  if (f.record != nullptr)
    IgnoreError(GetSubrecordList(*f.record, f.field, &first), "a subtable field was checked");
  SetNumber(args, CountSubrecords(first));
}

void Command35(CommandArgs* args, const CommandConstants&) {
  const ResolvedField f = ResolveFieldParameter(args, 1);
  if (!f.IsField()) {
    SetResultValue(args, LangValue{});
    return;
  }
  SInt16 depth = 0;
  const SInt16 table = GetTableOfStructure(f.structure, &depth);
  const TableState* state = table != 0 ? GetTableState(table) : nullptr;
  FieldValue stored;
  RecordBuffer* storedVersion = nullptr;
  if (table != 0 && BeingCreated(table)) {
    // The record is being created: it had no value before.
  } else {
    const RecordBuffer* source = f.record;
    // A changed record of the table itself: the value as it is stored.
    if (depth == 0 && state != nullptr && state->currentRecord >= 0 && f.record != nullptr &&
        (state->modified || HasModifiedFields(*f.record))) {
      if (ReadRecordIntoBuffer(*f.structure, &storedVersion, state->currentRecord, table, false,
                               false) == noErr)
        source = storedVersion;
      else
        ClearEngineError();
    }
    if (source != nullptr)
      IgnoreError(GetRecordFieldValue(*f.structure, *source, f.field, &stored),
                  "a field in range always reads");
  }
  SetResultValue(args, OldValueOf(f.structure->Field(f.field), stored));
  DisposeRecordBuffer(storedVersion);
}

void Command36(CommandArgs* args, const CommandConstants&) {
  const bool boolean = args->command != 76 && args->command != 83;
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  const TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) {
    if (boolean)
      SetBoolean(args, false);
    else
      SetNumber(args, 0);
    return;
  }
  switch (args->command) {
    case 36:
      SetBoolean(args,
                 state->position != kBeforeFirstRecord && state->position >= state->selectionCount);
      break;
    case 198:
      SetBoolean(args, state->position == kBeforeFirstRecord || state->selectionCount == 0);
      break;
    case 76: SetNumber(args, state->selectionCount); break;
    case 83:
      // The records the running transaction created, less those it deleted.
      SetNumber(args,
                std::max<SInt32>(CountTableRecords(table), 0) + TransactionRecordDelta(table));
      break;
    case 147: SetBoolean(args, state->lockedElsewhere != 0); break;
    case 314: SetBoolean(args, state->modified != 0); break;
    default: break;
  }
}

void Command362(CommandArgs* args, const CommandConstants&) {
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  const TableState* state = table != 0 ? GetTableState(table) : nullptr;
  SetBoolean(args, state != nullptr && state->readOnlyTable != 0);
}

void Command243(CommandArgs* args, const CommandConstants& constants) {
  SInt16 next = 1;
  const SInt16 table = LeadingTable(args, &next);
  TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) return;
  switch (constants.values[0]) {
    case 1: SetNumber(args, state->currentRecord); break;
    case 2:
      if (state->sequencePeek && GetEngineProcessGlobals().triggerStack.empty()) {
        if (!state->sequenceTaken) state->sequenceNumber = GetNextSequenceNumber(table);
      } else {
        (void)TakeRecordSequenceNumber(table);
      }
      SetNumber(args, state->sequenceNumber + 1);
      break;
    case 3: {
      SInt32 position = 0;
      if (state->position != kBeforeFirstRecord && state->selectionCount > 0)
        position = std::min(state->position, state->selectionCount) + 1;
      SetNumber(args, position);
      break;
    }
    default: break;
  }
}

void Command668(CommandArgs* args, const CommandConstants& constants) {
  const SInt16 table = OptionalTable(args);
  const TableState* state = table != 0 ? GetTableState(table) : nullptr;
  if (state == nullptr) {
    SetBoolean(args, false);
    return;
  }
  SetBoolean(args, constants.values[0] == 1 ? state->currentRecord == kNewCurrentRecord
                                            : state->currentRecord != kNoCurrentRecord);
}

void Command399(CommandArgs* args, const CommandConstants&) {
  const SInt32 level = ParamLong(args, 1);
  const std::vector<TriggerStackEntry>& stack = GetEngineProcessGlobals().triggerStack;
  if (level < 1 || level > SInt32(stack.size())) return;
  const TriggerStackEntry& entry = stack[size_t(level - 1)];
  SetArgumentLong(*args, 2, entry.event);
  SetArgumentLong(*args, 3, entry.table);
  SetArgumentLong(*args, 4, entry.record);
}

void Command662(CommandArgs* args, const CommandConstants&) {
  SInt16 table = 0;
  bool every = false;
  const CommandParam* first = ArgumentParam(*args, 1);
  if (IsTableReference(first))
    table = first->field.table;
  else if (OperatorMarker(args, 1) != 0)
    every = true;
  else
    table = DefaultTable();
  if (!every && table == 0) return;
  const SInt16 process = EngineProcessNumber();
  ReleaseProcessRecordLocks(every ? 0 : table, process);
  // A loaded record whose lock went is read-only from now on: saving it
  // would overwrite what another process may now change.
  const SInt16 count = OpenTableStructures().Count();
  for (SInt16 t = every ? 1 : table; t <= (every ? count : table); ++t) {
    TableState* state = GetTableState(t);
    if (state == nullptr || !state->locked || state->currentRecord < 0) continue;
    if (GetRecordLockOwner(t, state->currentRecord) == process) continue;
    state->locked = 0;
    state->lockedElsewhere = 1;
  }
}

void Command716(CommandArgs* args, const CommandConstants&) {
  bool failed = false;
  for (const DataSegmentDescriptor& segment : DataFile().segments)
    failed = failed || segment.errorMark;
  SetBoolean(args, failed);
}

void RegisterRecordCommands() {
  RegisterCommandRoutine(47, Command47);
  RegisterCommandRoutine(242, Command242);
  RegisterCommandRoutine(351, Command351);
  RegisterCommandRoutine(7, Command7);
  RegisterCommandRoutine(29, Command29);
  RegisterCommandRoutine(35, Command35);
  RegisterCommandRoutine(36, Command36);
  RegisterCommandRoutine(243, Command243);
  RegisterCommandRoutine(362, Command362);
  RegisterCommandRoutine(399, Command399);
  RegisterCommandRoutine(662, Command662);
  RegisterCommandRoutine(668, Command668);
  RegisterCommandRoutine(716, Command716);
}

}  // namespace language::commands
