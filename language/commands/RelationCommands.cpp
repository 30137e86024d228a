#include "language/commands/RelationCommands.h"

#include <cstring>

#include "engine/data/TableGlobals.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/FieldIndexes.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexSearch.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/SortOrder.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/CommandFamilies.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangValue.h"
#include "language/core/RecordDeletion.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Memory.h"

namespace language::commands {

namespace {

// The operator code of the asterisk given as a parameter.
constexpr UInt8 kEffectiveStateMarker = 3;
// The modes as the commands count them.
enum : SInt32 {
  kRelationModeUnchanged = 0,
  kRelationModeManual = 2,
  kRelationModeAutomatic = 3,
  kHighestRelationMode = 3
};

// A relation parameter resolved over the structures: the table's (or
// subtable's) structure and the field, 0 for a table reference.
struct RelationField {
  TableStructure* structure = nullptr;
  SInt16 table = 0;
  SInt16 field = 0;
  bool isTableOwn = false;  // the structure is the table's own, not a subtable's
};

RelationField ResolveRelationParameter(const CommandArgs* args, SInt16 i) {
  RelationField out;
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamField) return out;
  CodeToken token;
  FieldRefToToken(param->field, &token);
  TableStructure* context = args->frame != nullptr ? args->frame->defaultTable : nullptr;
  GetFieldArgumentStructure(token, &out.structure, &out.field, context);
  if (out.structure == nullptr) return out;
  SInt16 depth = 0;
  out.table = GetTableOfStructure(out.structure, &depth);
  out.isTableOwn = out.table != 0 && depth == 0;
  if (out.field < 1 || out.field > out.structure->FieldCount()) out.field = 0;
  return out;
}

// The process's modes are kept per field of a table; a subtable's fields
// have none of their own and count as without a relation.
bool RelationFieldHasRelation(const RelationField& f) {
  return f.isTableOwn && f.field != 0 && FieldHasRelation(*f.structure, f.field);
}

// A mode parameter, rounded; -1 when outside 0..3.
SInt32 RelationModeParameter(const CommandArgs* args, SInt16 i) {
  const SInt32 mode = ParamLong(args, i);
  return mode >= kRelationModeUnchanged && mode <= kHighestRelationMode ? mode : -1;
}

}  // namespace

void Command310(CommandArgs* args, const CommandConstants&) {
  EngineProcessGlobals& globals = GetEngineProcessGlobals();
  globals.allManyToOneAutomatic = ParamFlag(args, 1);
  if (args->count >= 2) globals.allOneToManyAutomatic = ParamFlag(args, 2);
  SetOK(1);
}

void Command899(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const EngineProcessGlobals& globals = GetEngineProcessGlobals();
  SetArgumentBoolean(*args, 1, globals.allManyToOneAutomatic);
  SetArgumentBoolean(*args, 2, globals.allOneToManyAutomatic);
  SetOK(1);
}

void Command920(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const RelationField f = ResolveRelationParameter(args, 1);
  if (f.structure == nullptr || f.field == 0) {
    RaiseArgumentError(kErrRelationFieldUnresolved);
    return;
  }
  if (!RelationFieldHasRelation(f)) {
    RaiseArgumentError(kErrFieldWithoutRelation);
    return;
  }
  SInt32 manyToOne = 0;
  SInt32 oneToMany = 0;
  if (OperatorMarker(args, 4) == kEffectiveStateMarker) {
    manyToOne =
        IsManyToOneAutomatic(*f.structure, f.field) ? kRelationModeAutomatic : kRelationModeManual;
    oneToMany =
        IsOneToManyAutomatic(*f.structure, f.field) ? kRelationModeAutomatic : kRelationModeManual;
  } else {
    FieldRelationModes modes;
    if (const TableState* state = GetTableContext(*f.structure);
        state != nullptr && state->relationModes.size() >= size_t(f.field))
      modes = state->relationModes[size_t(f.field - 1)];
    manyToOne = modes.manyToOne + 1;
    oneToMany = modes.oneToMany + 1;
  }
  SetArgumentLong(*args, 2, manyToOne);
  SetArgumentLong(*args, 3, oneToMany);
  SetOK(1);
}

void Command919(CommandArgs* args, const CommandConstants&) {
  SetOK(0);
  const SInt32 manyToOne = RelationModeParameter(args, 2);
  const SInt32 oneToMany = RelationModeParameter(args, 3);
  if (manyToOne < 0 || oneToMany < 0) {
    RaiseArgumentError(kErrRelationModeRange);
    return;
  }
  if (manyToOne == kRelationModeUnchanged && oneToMany == kRelationModeUnchanged) return;
  const RelationField f = ResolveRelationParameter(args, 1);
  TableState* state = f.isTableOwn ? GetTableContext(*f.structure) : nullptr;
  if (f.structure == nullptr || (f.field == 0 && state == nullptr)) {
    RaiseArgumentError(kErrRelationFieldUnresolved);
    return;
  }
  if (f.field == 0) {
    SetTableRelationModes(*state, SInt16(manyToOne), SInt16(oneToMany));
    SetOK(1);
    return;
  }
  if (!RelationFieldHasRelation(f) || state == nullptr) {
    RaiseArgumentError(kErrFieldWithoutRelation);
    return;
  }
  SetFieldRelationModes(*state, f.field, SInt16(manyToOne), SInt16(oneToMany));
  SetOK(1);
}

bool IsRelationComparableType(UInt8 type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongint:
    case kFieldTime: return true;
    default: return false;
  }
}

bool RelationValuesEqual(UInt8 type, const FieldValue& a, const FieldValue& b) {
  switch (type) {
    case kFieldAlpha: return ComparePStrings(a.alpha, b.alpha) == kCompareEqual;
    case kFieldReal: return a.real == b.real;
    case kFieldDate: return a.day == b.day && a.month == b.month && a.year == b.year;
    case kFieldBoolean:
    case kFieldInteger: return a.word == b.word;
    case kFieldLongint:
    case kFieldTime: return a.longValue == b.longValue;
    default: return false;
  }
}

namespace {

// A field parameter resolved to the running process's record: the
// structure, the buffer (nil when none is loaded) and the field.
struct RelationRecordField {
  TableStructure* structure = nullptr;
  RecordBuffer* record = nullptr;
  SInt16 field = 0;
  SInt16 table = 0;
  SInt16 depth = 0;
  bool IsField() const {
    return structure != nullptr && field >= 1 && field <= structure->FieldCount();
  }
  FieldDescriptor Descriptor() const { return structure->Field(field); }
};

RelationRecordField ResolveRelationRecordField(const CommandArgs* args, SInt16 i) {
  RelationRecordField out;
  const CommandParam* param = ArgumentParam(*args, i);
  if (param == nullptr || param->kind != kParamField || param->field.field == 0) return out;
  CodeToken token;
  FieldRefToToken(param->field, &token);
  TableStructure* context = args->frame != nullptr ? args->frame->defaultTable : nullptr;
  (void)ResolveFieldArgument(token, &out.structure, &out.record, &out.field, context);
  // Without a record the field is still named: its value is then empty.
  if (out.field == 0) {
    out.record = nullptr;
    GetFieldArgumentStructure(token, &out.structure, &out.field, context);
  }
  if (out.structure != nullptr) out.table = GetTableOfStructure(out.structure, &out.depth);
  return out;
}

// The field's value in its record; the type's empty value without one.
FieldValue RelationFieldValue(const RelationRecordField& f) {
  FieldValue v;
  if (f.record != nullptr && GetRecordFieldValue(*f.structure, *f.record, f.field, &v) != noErr)
    v = FieldValue{};
  return v;
}

// The value as the language holds one of the field's type, for the indexed
// lookup; undefined for the types relations do not compare.
LangValue RelationLangValue(UInt8 type, const FieldValue& v) {
  LangValue out;
  switch (type) {
    case kFieldAlpha:
      out.type = kAlphaType;
      std::memcpy(out.string, v.alpha, size_t(v.alpha[0]) + 1);
      break;
    case kFieldReal:
      out.type = kRealType;
      out.real = v.real;
      break;
    case kFieldDate:
      out.type = kDateType;
      out.date.day = v.day;
      out.date.month = v.month;
      out.date.year = v.year;
      break;
    case kFieldBoolean:
      out.type = kBooleanType;
      out.boolean = v.word != 0 ? 1 : 0;
      break;
    case kFieldInteger:
      out.type = kIntegerType;
      out.integer = v.word;
      break;
    case kFieldLongint:
    case kFieldTime:
      out.type = type == kFieldLongint ? kLongintType : kTimeType;
      out.longint = v.longValue;
      break;
    default: break;
  }
  return out;
}

// The record of `table` whose indexed field holds the value; -1 when the
// field has no index or none holds it.
SInt32 FindRelatedRecord(UInt8 type, const FieldValue& value, SInt16 table, SInt16 field) {
  LangValue key = RelationLangValue(type, value);
  return FindRecordByIndexedValue(&key, field, table);
}

// The index key of a value of the field type.
IndexKey RelationIndexKey(UInt8 type, const FieldValue& v) {
  switch (type) {
    case kFieldAlpha:
      return IndexKey::Alpha(
          std::string_view(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]));
    case kFieldReal: return IndexKey::Real(v.real);
    case kFieldDate: return IndexKey::Date(v.day, v.month, v.year);
    case kFieldBoolean: return IndexKey::Boolean(v.word != 0);
    case kFieldInteger: return IndexKey::Integer(v.word);
    case kFieldTime: return IndexKey::Time(v.longValue);
    default: return IndexKey::Longint(v.longValue);
  }
}

// The range search's found records become the table's selection; inside a
// transaction the records it created and found follow.
void SelectFoundRecords(SInt16 table) {
  const IndexSearchState& found = ProcessIndexSearch();
  Handle bitmap = NewHandle(0);
  if (bitmap == nullptr || SizeBitmapForTable(bitmap, table) != noErr) {
    if (bitmap != nullptr) DisposeHandle(bitmap);
    IgnoreError(ClearSelection(table, 0), "emptying a selection cannot fail");
    return;
  }
  const SInt32 bits = BitmapBitsForTable(table);
  for (SInt32 r = 0; r < bits; ++r)
    if (RecordInBitmap(found.foundRecords, r)) SetBitmapBit(bitmap, r);
  IgnoreError(SelectionFromBitmap(bitmap, table), "the selection module reports its own failure");
  DisposeHandle(bitmap);
  if (!InTransaction() || found.foundTransactionRecords.empty()) return;
  const SInt32 created = SInt32(found.foundTransactionRecords.size()) * 8;
  Handle reserved = NewHandleClear(Size(found.foundTransactionRecords.size()));
  if (reserved == nullptr) return;
  for (SInt32 k = 0; k < created; ++k)
    if (RecordInBitmap(found.foundTransactionRecords, k)) SetBitmapBit(reserved, k);
  IgnoreError(AddReservedRecordsToSelection(reserved, table),
              "the selection module reports its own failure");
  DisposeHandle(reserved);
}

// A relation whose related field lies in a subtable: the related table's
// current record holds the subtable field named by the path's single step.
bool IsSubfieldRelation(const FieldDescriptor& d) { return d.PathCount() > 0; }

// Loads the related subrecord of a relation to a subfield: the first
// subrecord of the related subtable field holding the value becomes its
// current one; with create, a new subrecord is appended when none does.
void RelateSubrecord(const FieldDescriptor& d, UInt8 type, const FieldValue& value, bool create) {
  const SInt16 relatedTable = d.RelatedTable();
  TableState* state = GetTableState(relatedTable);
  const TableStructure* structure = OpenTableStructures().Structure(relatedTable);
  // Only a path of one subtable field leads to a subfield of the record.
  if (state == nullptr || structure == nullptr || state->record == nullptr || d.PathCount() != 1)
    return;
  const SInt16 subtableField = d.PathStep(0);
  if (subtableField < 1 || subtableField > structure->FieldCount() ||
      !structure->Field(subtableField).IsSubtable())
    return;
  const TableStructure* subtable = structure->Subtable(subtableField);
  const SInt16 subfield = d.RelatedField();
  if (subtable == nullptr || subfield < 1 || subfield > subtable->FieldCount()) return;
  RecordBuffer* match = nullptr;
  if (subtable->Field(subfield).Type() == type) {
    RecordBuffer* first = nullptr;
    IgnoreError(GetSubrecordList(*state->record, subtableField, &first),
                "the field was checked to be a subtable field");
    for (RecordBuffer* r = first; r != nullptr && match == nullptr; r = r->NextSubrecord()) {
      FieldValue held;
      if (GetRecordFieldValue(*subtable, *r, subfield, &held) == noErr &&
          RelationValuesEqual(type, held, value))
        match = r;
    }
  }
  if (match == nullptr && create) match = AddSubrecord(*state->record, subtableField);
  if (state->subtables.size() < size_t(subtableField))
    state->subtables.resize(size_t(subtableField));
  SubtableState& current = state->subtables[size_t(subtableField - 1)];
  current.current = match;
  ++current.changes;
}

// The table of a command whose parameter is absent or a table: the
// reference, else the default table; 0 with runtime error 5.
SInt16 RelationCommandTable(const CommandArgs* args) {
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamField && first->field.field == 0 &&
      first->field.table != 0)
    return first->field.table;
  const SInt16 table = DefaultTable();
  if (table == 0) RaiseArgumentError(kErrNoDefaultTable);
  return table;
}

bool RelationTableOnly(const CommandArgs* args) {
  const CommandParam* first = ArgumentParam(*args, 1);
  return first == nullptr ||
         (first->kind == kParamField && first->field.field == 0 && first->field.table != 0);
}

// The record found through the alternate field of 42's second parameter:
// it must be a field of the related table, of a type relations compare.
SInt32 FindThroughAlternateField(const CommandArgs* args, SInt16 relatedTable, UInt8 type,
                                 const FieldValue& value, RelationRecordField* alternate) {
  const CommandParam* param = ArgumentParam(*args, 2);
  if (param == nullptr || param->kind != kParamField || param->field.table != relatedTable) {
    RaiseArgumentError(kErrFieldOfAnotherTable);
    return -1;
  }
  *alternate = ResolveRelationRecordField(args, 2);
  if (!alternate->IsField() || alternate->depth != 0) {
    RaiseArgumentError(kErrFieldOfAnotherTable);
    return -1;
  }
  const UInt8 alternateType = alternate->Descriptor().Type();
  if (!IsRelationComparableType(alternateType) || alternateType != type) {
    RaiseArgumentError(kErrIncomparableField);
    return -1;
  }
  return FindRelatedRecord(type, value, relatedTable, alternate->field);
}

// Marks the field changed in the record and the record's table modified.
void MarkRecordFieldModified(const RelationRecordField& f) {
  MarkFieldChanged(*f.record, f.field);
  SInt16 depth = 0;
  if (TableState* owner = GetTableState(GetTableOfStructure(f.structure, &depth)))
    owner->modified = 1;
}

// The field parameter of 42, 44 and 65: true when it has a relation to a
// table for the caller to follow. A relation to a subfield is followed
// here; a field without relation raises 16 (42 and 44 pass over a subtable
// field).
bool FollowRelatedOne(const CommandArgs* args, bool creating, RelationRecordField* f) {
  *f = ResolveRelationRecordField(args, 1);
  if (!f->IsField()) return false;
  const FieldDescriptor d = f->Descriptor();
  if (d.IsSubtable() && !creating) return false;
  if (!FieldHasRelation(*f->structure, f->field)) {
    RaiseArgumentError(kErrFieldWithoutRelation);
    return false;
  }
  if (!IsSubfieldRelation(d)) return true;
  RelateSubrecord(d, d.Type(), RelationFieldValue(*f), creating);
  return false;
}

}  // namespace

void Command42(CommandArgs* args, const CommandConstants&) {
  if (RelationTableOnly(args)) {
    if (const SInt16 table = RelationCommandTable(args))
      IgnoreError(GotoRecord(kKeptCurrentRecord, table, true, false),
                  "the engine reports a record that does not load");
    return;
  }
  RelationRecordField f;
  if (!FollowRelatedOne(args, false, &f)) return;
  const FieldDescriptor d = f.Descriptor();
  const UInt8 type = d.Type();
  const FieldValue value = RelationFieldValue(f);
  const SInt16 relatedTable = d.RelatedTable();
  RelationRecordField alternate;
  const bool alternateGiven = args->count >= 2;
  const SInt32 record = alternateGiven
                            ? FindThroughAlternateField(args, relatedTable, type, value, &alternate)
                            : FindRelatedRecord(type, value, relatedTable, d.RelatedField());
  GotoRecordAndSelect(record, relatedTable, true);
  const TableState* related = GetTableState(relatedTable);
  if (!alternateGiven || record < 0 || related == nullptr || !related->loaded ||
      related->record == nullptr || f.record == nullptr)
    return;
  // The field takes the value of the relation's own related field in the
  // record found, so that the relation holds from now on.
  FieldValue own;
  const TableStructure* relatedStructure = OpenTableStructures().Structure(relatedTable);
  if (relatedStructure == nullptr ||
      GetRecordFieldValue(*relatedStructure, *related->record, d.RelatedField(), &own) != noErr ||
      SetRecordFieldValue(*f.structure, *f.record, f.field, own) != noErr)
    return;
  MarkRecordFieldModified(f);
}

void Command65(CommandArgs* args, const CommandConstants&) {
  RelationRecordField f;
  if (!FollowRelatedOne(args, true, &f)) return;
  const FieldDescriptor d = f.Descriptor();
  const UInt8 type = d.Type();
  const FieldValue value = RelationFieldValue(f);
  const SInt16 relatedTable = d.RelatedTable();
  SInt32 record = FindRelatedRecord(type, value, relatedTable, d.RelatedField());
  if (record < 0) {
    TableState* state = GetTableState(relatedTable);
    if (state == nullptr) return;
    // A record that cannot be saved is not kept current: the related table
    // is left with no record and an empty selection.
    record = kNoCurrentRecord;
    if (GotoRecord(kNewCurrentRecord, relatedTable) == noErr &&
        SaveNewRecord(relatedTable) == noErr && state->currentRecord >= 0)
      record = state->currentRecord;
  }
  GotoRecordAndSelect(record, relatedTable, true);
}

void Command43(CommandArgs* args, const CommandConstants&) {
  const RelationRecordField f = ResolveRelationRecordField(args, 1);
  if (!f.IsField()) return;
  const FieldDescriptor d = f.Descriptor();
  if (!FieldHasRelation(*f.structure, f.field) || IsSubfieldRelation(d)) {
    RaiseArgumentError(kErrFieldWithoutRelation);
    return;
  }
  SaveCurrentRecordIfLoaded(d.RelatedTable());
}

bool RelateManyInTable(const TableStructure& scanned, SInt16 scannedTable, SInt16 table,
                       SInt16 field, UInt8 type, const FieldValue* value) {
  for (SInt16 n = 1; n <= scanned.FieldCount(); ++n) {
    const FieldDescriptor d = scanned.Field(n);
    if (d.IsSubtable() || d.RelatedTable() != table || d.RelatedField() != field ||
        IsSubfieldRelation(d))
      continue;
    TableState* state = GetTableState(scannedTable);
    if (state == nullptr) return true;
    if (value == nullptr) {
      UnloadCurrentRecord(scannedTable);
      IgnoreError(ClearSelection(scannedTable, 0), "emptying a selection cannot fail");
      state->position = 0;
      return true;
    }
    const SInt32 index = GetFieldIndexNumber(scanned, n);
    if (d.Type() != type || !d.IsIndexed() || index <= 0) return true;
    QueryBoundPair* pair = QueryBoundsForType(type);
    if (pair == nullptr || !BeginIndexAccess(index)) return true;
    const IndexKey key = RelationIndexKey(type, *value);
    *pair = {key, key};
    const OSErr searched = SearchIndexRange(scanned, n, scannedTable);
    EndIndexAccess();
    if (searched != noErr) return true;
    SelectFoundRecords(scannedTable);
    state->position = 0;
    const SInt32 first = GetSelectedRecordNumber(0, scannedTable);
    IgnoreError(GotoRecord(first >= 0 ? first : kNoCurrentRecord, scannedTable),
                "the engine reports a record that does not load");
    return true;
  }
  for (SInt16 n = 1; n <= scanned.FieldCount(); ++n) {
    if (!scanned.Field(n).IsSubtable()) continue;
    if (const TableStructure* sub = scanned.Subtable(n))
      if (RelateManyInTable(*sub, scannedTable, table, field, type, value)) return true;
  }
  return false;
}

void Command262(CommandArgs* args, const CommandConstants&) {
  if (RelationTableOnly(args)) {
    if (const SInt16 table = RelationCommandTable(args))
      IgnoreError(GotoRecord(kKeptCurrentRecord, table, false, true),
                  "the engine reports a record that does not load");
    return;
  }
  const RelationRecordField f = ResolveRelationRecordField(args, 1);
  if (!f.IsField() || f.depth != 0) return;
  const UInt8 type = f.Descriptor().Type();
  if (type == kFieldPicture || type == kFieldSubtable || type == kFieldBlob) return;
  const TableState* state = GetTableState(f.table);
  const bool hasRecord = state != nullptr && state->record != nullptr;
  const FieldValue value = RelationFieldValue(f);
  TableStructureList& tables = OpenTableStructures();
  for (SInt16 t = 1; t <= tables.Count(); ++t)
    if (const TableStructure* scanned = tables.Structure(t))
      (void)RelateManyInTable(*scanned, t, f.table, f.field, type, hasRecord ? &value : nullptr);
}

void RegisterRelationCommands() {
  RegisterCommandRoutine(310, Command310);
  RegisterCommandRoutine(899, Command899);
  RegisterCommandRoutine(919, Command919);
  RegisterCommandRoutine(920, Command920);
  RegisterCommandRoutine(42, Command42);
  RegisterCommandRoutine(44, Command42);
  RegisterCommandRoutine(43, Command43);
  RegisterCommandRoutine(45, Command43);
  RegisterCommandRoutine(65, Command65);
  RegisterCommandRoutine(262, Command262);
  RegisterCommandRoutine(263, Command262);
}

}  // namespace language::commands
