#include "language/commands/IndexSearchCommands.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/aggregate/DistinctValues.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexKey.h"
#include "engine/index/btree/IndexOrderSelection.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/index/query/ACVCritArray.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/FieldKey.h"
#include "engine/index/sort/IndexWalk.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/ArrayStorage.h"
#include "language/core/CriterionKeys.h"
#include "language/core/Expressions.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangArrays.h"
#include "language/core/LangValue.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "language/core/VariableRef.h"
#include "platform/Memory.h"
#include "shell/ErrorReporting.h"

namespace language::commands {

namespace {

// The operator code of a range given by two values.
constexpr UInt8 kIndexOpRange = 13;

// The index a search through the field may use: above 0 when the field is
// indexed and its index built, -1 otherwise.
SInt32 IdxUsableIndex(const FieldParamPlace& place) {
  if (place.depth != 0) return -1;
  return GetFieldIndexNumber(*place.structure, place.field);
}

// Whether a value of that type may be searched in a field of that type: the
// same type; texts and strings for alpha fields; reals and longints for the
// numeric fields.
bool IdxValueFitsField(UInt8 valueType, UInt8 fieldType) {
  if (valueType == fieldType) return true;
  if (fieldType == kFieldAlpha) return valueType == kTextType || valueType == kFixedStringType;
  if (fieldType == kFieldInteger || fieldType == kFieldLongint || fieldType == kFieldReal)
    return valueType == kRealType || valueType == kLongintType;
  return false;
}

bool IdxKeyOfValue(const LangValue& value, UInt8 fieldType, IndexKey* key) {
  FieldKey fieldKey;
  if (CriterionFromValue(value, fieldType, &fieldKey) != noErr) return false;
  return IndexKeyFromFieldKey(fieldKey, key);
}

// Clears the bits of `bitmap` (of `table`, a platform handle) that the
// search did not find. Both hold record n at bit n % 8 of byte n / 8, so
// this is a byte-wise AND; records past what the search marked were not
// found.
void IdxIntersect(Handle bitmap, SInt16 table, const std::vector<UInt8>& found) {
  if (bitmap == nullptr) return;
  const SInt32 bytes = std::min<SInt32>(SInt32(GetHandleSize(bitmap)),
                                        BitmapBytesForBits(BitmapBitsForTable(table)));
  UInt8* bits = reinterpret_cast<UInt8*>(*bitmap);
  for (SInt32 i = 0; i < bytes; ++i) bits[i] &= size_t(i) < found.size() ? found[size_t(i)] : 0;
}

// A bitmap of every record of the table (negated: of the transaction's new
// records); nil when it cannot be made.
Handle IdxFullBitmap(SInt16 table) {
  Handle bitmap = NewHandle(0);
  if (bitmap == nullptr) {
    LastFileError() = memFullErr;
    return nullptr;
  }
  if (SizeBitmapForTable(bitmap, table) != noErr) {
    DisposeHandle(bitmap);
    return nullptr;
  }
  SetAllBitmapBits(bitmap, table);
  return bitmap;
}

// The field parameter of the commands that work a selection through an
// index: none, or one reached through a subtable, raises 62.
bool IdxIndexCommandField(const CommandArgs* args, FieldParamPlace* place) {
  const CommandParam* param = ArgumentParam(*args, 1);
  if (param != nullptr && param->kind == kParamField && param->field.pathCount > 0) {
    RaiseArgumentError(kErrIndexOnSubtablePath);
    return false;
  }
  if (!ResolveFieldParamPlace(args, 1, place) || place->depth != 0) {
    RaiseArgumentError(kErrIndexOnSubtablePath);
    return false;
  }
  return true;
}

}  // namespace

bool ResolveFieldParamPlace(const CommandArgs* args, SInt16 i, FieldParamPlace* place) {
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamField || param->field.field <= 0) return false;
  FieldRefWords ref = param->field;
  // A field of table 0 is one of the running process's default table.
  if (ref.table == 0 && ref.pathCount == 0) ref.table = DefaultTable();
  CodeToken token;
  FieldRefToToken(ref, &token);
  TableStructure* structure = nullptr;
  SInt16 field = 0;
  GetFieldArgumentStructure(token, &structure, &field, CurrentSubtableContext());
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  place->structure = structure;
  place->field = field;
  place->table = GetTableOfStructure(structure, &place->depth);
  place->type = structure->Field(field).Type();
  return place->table > 0;
}

void IndexCriterionSearch(IndexCriterionState* state) {
  const UInt8 type = state->structure->Field(state->field).Type();
  if (state->low == nullptr || !IdxValueFitsField(state->low->type, type) ||
      (state->high != nullptr && !IdxValueFitsField(state->high->type, type))) {
    RaiseArgumentError(kErrValueNotForIndex);
    return;
  }
  FieldParamPlace place{state->structure, state->field, state->table, 0, type};
  const SInt32 index = IdxUsableIndex(place);
  QueryBoundPair* bounds = QueryBoundsForType(type);
  if (index <= 0 || bounds == nullptr) {
    RaiseArgumentError(kErrFieldNotIndexed);
    return;
  }
  if (!BeginIndexAccess(index)) return;
  // The bounds are the program's: filled once the index is ours and read by
  // the search with no yield in between.
  IndexKey low, high;
  const bool converted = IdxKeyOfValue(*state->low, type, &low) &&
                         (state->high == nullptr || IdxKeyOfValue(*state->high, type, &high));
  OSErr err = converted ? OSErr(noErr) : OSErr(kErrFieldTypeMismatch);
  if (err == noErr) {
    bounds->low = low;
    bounds->high = state->high != nullptr ? high : low;
    err = SearchIndexRange(*state->structure, state->field, state->table);
  }
  EndIndexAccess();
  if (err != noErr) return;
  const IndexSearchState& search = ProcessIndexSearch();
  IdxIntersect(state->found, state->table, search.foundRecords);
  IdxIntersect(state->foundCreated, SInt16(-state->table), search.foundTransactionRecords);
}

void Command64(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  if (args->count < 1) return;
  IndexCriterionState state;
  bool sized = true;
  for (SInt16 i = 1; i <= args->count;) {
    FieldParamPlace place;
    if (!ResolveFieldParamPlace(args, i, &place)) {
      ++i;
      continue;
    }
    if (state.table == 0) {
      // The first criterion names the table; every record starts selected.
      state.table = place.table;
      state.found = IdxFullBitmap(place.table);
      sized = state.found != nullptr;
      if (sized && InTransaction()) {
        state.foundCreated = IdxFullBitmap(SInt16(-place.table));
        sized = state.foundCreated != nullptr;
      }
    } else if (place.table != state.table || place.depth != 0) {
      // Reading this group's operator and values as further fields would
      // search with the wrong values: the whole command is refused before
      // any selection changes.
      RaiseArgumentError(kErrCriterionOfOtherTable);
      break;
    }
    const bool range = OperatorMarker(args, SInt16(i + 1)) == kIndexOpRange;
    state.structure = place.structure;
    state.field = place.field;
    state.low = ArgumentValue(*args, SInt16(i + 2));
    state.high = range ? ArgumentValue(*args, SInt16(i + 3)) : nullptr;
    i = SInt16(i + (range ? 4 : 3));
    if (!sized) continue;
    IndexCriterionSearch(&state);
    if (shell::LanguageErrorCode() != 0) break;
  }
  const bool failed = shell::LanguageErrorCode() != 0;
  if (!failed && sized && state.table > 0) {
    UnloadCurrentRecord(state.table);
    if (TableState* s = GetTableState(state.table)) s->position = 0;
    // A criterion dropped because its index could not be taken narrows
    // nothing: numbers of deleted records must not be selected then.
    OSErr err = SelectionFromBitmap(state.found, SInt16(state.table + kSelectionDropUnstored));
    if (err == noErr && state.foundCreated != nullptr)
      err = AddReservedRecordsToSelection(state.foundCreated, state.table);
    if (err != noErr) LastFileError() = err;
    ShowFirstSelectedRecord(state.table);
  }
  if (state.found != nullptr) DisposeHandle(state.found);
  if (state.foundCreated != nullptr) DisposeHandle(state.foundCreated);
}

void Command653(CommandArgs* args, const CommandConstants&) {
  // A look-up that cannot run answers -1 like one that finds nothing: 1
  // would name a record that was never found.
  SetNumber(args, -1);
  FieldParamPlace place;
  if (!ResolveFieldParamPlace(args, 1, &place)) return;
  const SInt32 index = IdxUsableIndex(place);
  if (index <= 0) {
    RaiseArgumentError(kErrFieldNotIndexed);
    return;
  }
  // Parameter 2: a field of its table's current record, or a variable.
  LangValue value;
  const CommandParam* param = ArgumentParam(*args, 2);
  FieldParamPlace source;
  VariableRef ref;
  bool isVariable = false;
  if (param != nullptr && param->kind == kParamField) {
    if (!ResolveFieldParamPlace(args, 2, &source)) return;
    const TableState* state = source.depth == 0 ? GetTableState(source.table) : nullptr;
    value.type = source.type;
    if (ReadFieldOperand(source.structure,
                         state != nullptr && state->loaded ? state->record : nullptr, source.field,
                         &value, true) != noErr)
      return;
  } else if (param != nullptr) {
    ref = MakeVariableRef(*param);
    GetVariableRefValue(&ref, &value);
    isVariable = true;
  } else if (const LangValue* given = ArgumentValue(*args, 2)) {
    value = *given;
  }
  IndexKey key;
  const bool converted = IdxKeyOfValue(value, place.type, &key);
  const UInt8 valueType = value.type;
  if (isVariable)
    ResetValueForRef(&ref, &value);
  else if (param != nullptr)
    DisposeValue(&value);
  if (!converted) {
    RaiseArgumentError(kErrValueNotForIndex);
    return;
  }
  if (!BeginIndexAccess(index)) return;
  const SInt32 record = FindIndexKey(&key, place.table, place.type == kFieldAlpha);
  EndIndexAccess();
  SetNumber(args, record >= 0 ? record : -1);
  if (record < 0 || place.type != kFieldAlpha || param == nullptr) return;
  // The key as the index holds it (its case and marks) goes back.
  const std::string_view text = key.Text();
  Str255 stored;
  stored[0] = UInt8(text.size());
  std::memcpy(stored + 1, text.data(), text.size());
  if (param->kind == kParamField) {
    TableState* state = GetTableState(source.table);
    if (state == nullptr || !state->loaded || source.depth != 0) return;
    if (source.type != kFieldAlpha && source.type != kFieldText) return;
    LangValue written;
    if (!MakeTextValue(&written, stored + 1, stored[0])) return;
    MarkFieldAssigned(source.table, *state->record, source.field);
    (void)StoreFieldValue(
        *source.structure, *state->record, source.field, written,
        source.type == kFieldAlpha ? FieldConversion::kAlphaCut : FieldConversion::kTextCopy);
    DisposeValue(&written);
  } else if (valueType == kTextType || valueType == kFixedStringType || valueType == kAlphaType) {
    SetArgumentText(*args, 2, stored);
  }
}

void Command644(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  FieldParamPlace place;
  if (!ResolveFieldParamPlace(args, 1, &place)) return;
  if (IdxUsableIndex(place) <= 0) {
    RaiseArgumentError(kErrFieldNotIndexed);
    return;
  }
  const CommandParam* param = ArgumentParam(*args, 2);
  if (param == nullptr || param->kind == kParamField || param->kind == kParamOperator) {
    RaiseArgumentError(kErrArrayNotForIndex);
    return;
  }
  VariableRef ref = MakeVariableRef(*param);
  LangValue array;
  GetVariableRefValue(&ref, &array);
  UInt8 wanted = 0;
  switch (place.type) {
    case kFieldReal: wanted = kRealArrayType; break;
    case kFieldInteger: wanted = kIntegerArrayType; break;
    case kFieldLongint:
    case kFieldTime: wanted = kLongintArrayType; break;
    case kFieldDate: wanted = kDateArrayType; break;
    case kFieldBoolean: wanted = kBooleanArrayType; break;
    case kFieldInteger64: wanted = kInt64ArrayType; break;
    default: break;
  }
  const bool fits =
      array.type == wanted || (place.type == kFieldAlpha &&
                               (array.type == kTextArrayType || array.type == kStringArrayType));
  std::vector<FieldKey> values;
  bool converted = fits;
  if (fits) {
    const SInt32 count = StoredElementLimit(&array);
    for (SInt32 e = 1; e <= count && converted; ++e) {
      LangValue element;
      GetArrayElementValue(&array, e, -1, true, &element);
      // A time field's longints are its seconds.
      if (place.type == kFieldTime && element.type == kLongintType) element.type = kTimeType;
      FieldKey key;
      converted = CriterionFromValue(element, place.type, &key) == noErr;
      if (converted) values.push_back(key);
      DisposeValue(&element);
    }
  }
  ResetValueForRef(&ref, &array);
  if (!converted) {
    RaiseArgumentError(kErrArrayNotForIndex);
    return;
  }
  const OSErr err = SelectByIndexedValue(place.table, place.field, values);
  if (err != noErr) LastFileError() = err;
}

void Command350(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  FieldParamPlace place;
  if (!IdxIndexCommandField(args, &place)) return;
  SInt32 limit = 0;
  if (const LangValue* given = ArgumentValue(*args, 2)) {
    double n = 0;
    if (NumberOfValue(*given, &n)) limit = SInt32(std::min(std::max(n, -2e9), 2e9));
  }
  const bool descending = OperatorMarker(args, 3) == 4;  // the "<" token
  UnloadCurrentRecord(place.table);
  const bool done =
      SelectAllInIndexOrder(descending ? SInt16(-place.table) : place.table, place.field, limit);
  (void)done;  // a field without index leaves -9951 in LastFileError
  SetCommandOK(true);
  ShowFirstSelectedRecord(place.table);
}

void Command340(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  FieldParamPlace place;
  if (!IdxIndexCommandField(args, &place)) return;
  if (place.type == kFieldSubtable || IdxUsableIndex(place) <= 0) {
    RaiseArgumentError(kErrNoIndexToRebuild);
    return;
  }
  const OSErr err = RebuildFieldIndex(place.table, place.field);
  if (err != noErr && err != kErrOperationStopped)
    shell::ReportCommandError(kIndexRebuildItem, err);
  SetCommandOK(err != kErrOperationStopped);
  ShowFirstSelectedRecord(place.table);
}

void Command701(CommandArgs* args, const CommandConstants&) {
  SetCommandOK(false);
  FieldParamPlace place;
  if (!ResolveFieldParamPlace(args, 1, &place)) return;
  if (IdxUsableIndex(place) <= 0) {
    RaiseArgumentError(kErrFieldNotIndexed);
    return;
  }
  SetCommandOK(CheckFieldIndex(place.table, place.field) == 1);
}

void Command260(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  // 261 gives (variable, field) pairs; 368 two positions before its pairs.
  const bool variableFirst = args->command == 261;
  const SInt16 first = args->command == 368 ? 3 : 1;
  struct Pair {
    FieldParamPlace place;
    UInt8 variable[kVariableRefBytes] = {};
  };
  std::vector<Pair> pairs;
  for (SInt16 i = first; i + 1 <= args->count; i = SInt16(i + 2)) {
    const SInt16 fieldAt = variableFirst ? SInt16(i + 1) : i;
    const CommandParam* field = ArgumentParam(*args, fieldAt);
    const CommandParam* variable = ArgumentParam(*args, variableFirst ? i : SInt16(i + 1));
    Pair pair;
    // A field through a subtable, a subtable field, or no field ends the
    // command before any query runs.
    if (field == nullptr || field->kind != kParamField || field->field.pathCount > 0 ||
        !ResolveFieldParamPlace(args, fieldAt, &pair.place) || pair.place.depth != 0 ||
        pair.place.type == kFieldSubtable || variable == nullptr || variable->kind == kParamField ||
        variable->kind == kParamOperator) {
      RaiseArgumentError(kErrPairNotAField);
      return;
    }
    const VariableRef ref = MakeVariableRef(*variable);
    VariableRefToBytes(ref, pair.variable);
    pairs.push_back(pair);
  }
  // The criteria work on the selection of the pairs' table (the default
  // table when they name none).
  const SInt16 table = pairs.empty() ? DefaultTable() : pairs.front().place.table;
  if (table <= 0 || GetTableState(table) == nullptr) return;
  ACVCritArray criteria(table);
  for (const Pair& pair : pairs) {
    if (pair.place.table != table) {
      RaiseArgumentError(kErrPairNotAField);
      return;
    }
    const SInt32 added = criteria.AddVariableCriterion(
        nullptr, pair.variable, SInt32(pair.place.table) << 16 | UInt16(pair.place.field));
    if (added < 0) {
      LastFileError() = OSErr(added);
      return;
    }
  }
  UnloadCurrentRecord(table);
  OSErr err = noErr;
  if (args->command == 261) {
    err = criteria.SelectInSelection(false, true);
  } else if (args->command == 368) {
    err = criteria.SelectRange(ParamLong(args, 1) - 1, ParamLong(args, 2) - 1, true);
  } else {
    err = criteria.SelectRange(0, 2000000000, true);
  }
  if (err != noErr) LastFileError() = err;
  ShowFirstSelectedRecord(table);
}

void Command339(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  SetCommandOK(false);
  FieldParamPlace place;
  if (!ResolveFieldParamPlace(args, 1, &place) || place.depth != 0) {
    RaiseArgumentError(kErrFieldNotIndexed);
    return;
  }
  if (place.type == kFieldPicture || place.type == kFieldBlob || place.type == kFieldPictureLike) {
    RaiseArgumentError(kErrDistinctOfPicture);
    return;
  }
  const SInt32 index = IdxUsableIndex(place);
  if (GetArgumentVariable(*args, 2) == nullptr) return;
  // An empty array of the variable's kind, which chooses among the kinds
  // the field's values may take; the variable keeps its value until the
  // filled array replaces it.
  const LangValue& previous = PreviousValue();
  LangValue array;
  if (IsArrayType(previous.type))
    MakeArrayValue(
        &array, previous.type,
        previous.type == kStringArrayType ? StringElementSize(previous.array.storage) : SInt16(0));
  else
    array.pending = previous.pending;
  bool made = false;
  const SInt16 answer =
      CollectIndexValues(&array, place.table, index > 0 ? SInt16(index) : SInt16(-place.field),
                         place.type, true, &made);
  if (answer == 0 && made) {
    StoreArrayArgument(*args, 2, &array);
    SetCommandOK(true);
  } else {
    DisposeValue(&array);
    if (answer < -1) shell::ReportCommandError(kDistinctValuesItem, answer);
    if (answer > 0) RaiseArgumentError(answer);
  }
}

void Command349(CommandArgs* args, const CommandConstants&) {
  // Loading the first record may run the table's load trigger.
  CommandFrameGuard guard(args);
  const SInt16 one = ParamTable(args, 1);
  const SInt16 many = ParamTable(args, 2);
  const bool carried = one > 0 && many > 0 && ProjectSelectionToTable(one, many);
  SetCommandOK(carried);
  if (carried) ShowFirstSelectedRecord(many);
}

void RegisterIndexSearchCommands() {
  RegisterCommandRoutine(64, Command64);
  RegisterCommandRoutine(653, Command653);
  RegisterCommandRoutine(644, Command644);
  RegisterCommandRoutine(350, Command350);
  RegisterCommandRoutine(340, Command340);
  RegisterCommandRoutine(701, Command701);
  RegisterCommandRoutine(260, Command260);
  RegisterCommandRoutine(368, Command260);
  RegisterCommandRoutine(261, Command260);
  RegisterCommandRoutine(339, Command339);
  RegisterCommandRoutine(349, Command349);
}

}  // namespace language::commands
