// The watch items of tables and fields: a table with its selection count,
// whose rows are its locked records and its fields; a field of the table's
// current record, shown and edited through the language's field operands so
// it sees (and marks) exactly what a method line assigning it would; and the
// count of a table's locked records.

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/PStrings.h"
#include "framework/system/VStreamVIT.h"
#include "language/core/DisplayTexts.h"
#include "language/core/EditorServices.h"
#include "language/core/FieldOperands.h"
#include "language/core/TokenizedCode.h"
#include "language/core/WatchItems.h"
#include "language/core/WatchTexts.h"
#include "platform/Memory.h"

namespace language {

namespace {

// Shows a table, its fields and its lock count as rows, working from table and field numbers.
// Reading goes through ReadWatchField, which runs a one-token line of code and leaves the value
// for its caller to dispose of. Editing goes from SetValueFromText, which makes a value of the
// right type, to SetValue, which needs a loaded record. AWatchField::FieldType guards the display
// and edit paths by answering 255 for a table or field that is not there.
constexpr UInt8 kNoSuchFieldType = 255;

// "[" table "]" for the numbers a label adds.
void AppendWatchTableNumber(StringPtr text, SInt16 size, SInt16 table) {
  AppendWatchSymbol(text, size, kWatchSymbolTableOpen);
  AppendWatchNumber(text, size, table);
  AppendWatchSymbol(text, size, kWatchSymbolTableClose);
}

// Evaluates the field of the table's current record as a method line would.
SInt16 ReadWatchField(SInt16 table, SInt16 field, LangValue* out) {
  *out = LangValue{};
  CodeToken token;
  MakeFieldToken(&token, table, field, nullptr, 0);
  Handle line = NewTokenizedLine();
  // -108 is the Memory Manager's out-of-memory error. It answers a line that cannot be allocated,
  // and error starts with it so that a failed append reports it too.
  if (line == nullptr) return -108;
  SInt16 error = -108;
  if (AppendToken(line, token) == noErr) {
    error = RunCodeForDebugger(nullptr, line, out);
    // A failed run may leave part of a value, which is released here; after success the value is
    // the caller's to dispose of.
    if (error != 0) DisposeValue(out);
  }
  DisposeHandle(line);
  return error;
}

// The table's field numbers in number order, or by name.
std::vector<SInt16> WatchFieldOrder(SInt16 table, bool byName) {
  std::vector<SInt16> fields;
  TableStructure* structure = OpenTableStructures().Structure(table);
  // A table without a structure gives no field numbers, so its row expands to the locked records
  // alone.
  if (structure == nullptr) return fields;
  for (SInt16 f = 1; f <= structure->FieldCount(); ++f) fields.push_back(f);
  if (byName) {
    // The sort is stable and starts from number order, so fields whose names compare equal stay in
    // number order.
    std::stable_sort(fields.begin(), fields.end(), [structure](SInt16 a, SInt16 b) {
      return structure->Field(a).Name() < structure->Field(b).Name();
    });
  }
  return fields;
}

SInt32 ReadWatchTableNumber(VStreamVIT* stream, SInt16* table) { return stream->GetWord(table); }

}  // namespace

// ---- Tables.

bool AWatchFile::IsSameKind(const AWatch* other) const {
  const auto* f = dynamic_cast<const AWatchFile*>(other);
  return f != nullptr && f->table_ == table_;
}

AWatch* AWatchFile::NewInstance() const { return new AWatchFile(table_); }

UInt32 AWatchFile::MakeItemID() const {
  // The table number goes above the low 18 bits, which leaves 14 bits for it in a 32-bit id and
  // makes 16384 the first number too large. Table 3 gives 786432 combined with the kind's bits.
  // Other numbers fall back to the base class's id.
  if (table_ > 0 && table_ < (1 << 14)) return UInt32(table_) << 18 | kWatchIdTableField;
  return AWatch::MakeItemID();
}

void AWatchFile::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32 flags) {
  text[0] = 0;
  AppendBracketedTableName(text, size, table_);
  if (flags & kWatchShowNumbers) {
    Str255 number = {0};
    AppendWatchTableNumber(number, 256, table_);
    AppendWatchSeparated(text, size, number);
  }
}

void AWatchFile::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  // Table numbers run from 1 to the count of open structures; with any other number the text stays
  // empty.
  if (table_ <= 0 || table_ > OpenTableStructures().Count()) return;
  AppendWatchNumber(text, size, SelectionCount(table_));
  AppendWatchListText(text, size, kWatchTexts, kWatchRecordsItem);
}

void AWatchFile::GetValue(LangValue* out) {
  *out = LangValue{};
  if (table_ <= 0) return;
  out->type = kLongintType;
  out->longint = SelectionCount(table_);
}

void AWatchFile::FillRow(WatchRow* row, MethodFrame*) { row->flags |= kWatchRowHasChildren; }

void AWatchFile::OnExpand(AWatchRows* view, SInt32 row) {
  AWatchLockedRecords locked(table_);
  // The locked records row comes first. If it cannot be added, after is -1 and the first field
  // goes to the front instead.
  SInt32 after = view->InsertRow(row, -1, &locked);
  for (SInt16 field : WatchFieldOrder(table_, view->SortsByName())) {
    AWatchField item(table_, field);
    const SInt32 inserted = view->InsertRow(row, after, &item);
    if (inserted >= 0) after = inserted;
  }
}

void AWatchFile::OnCollapse(AWatchRows* view, SInt32 row) { view->DeleteChildren(row); }

SInt32 AWatchFile::SaveToStreamVIT(VStreamVIT* stream) { return stream->PutWord(&table_); }

SInt32 AWatchFile::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchTableNumber(stream, &table_);
}

// ---- Fields.

UInt8 AWatchField::FieldType() const {
  TableStructure* structure = OpenTableStructures().Structure(table_);
  // The null test must come before the count is asked, and field numbers start at 1. A result
  // other than kNoSuchFieldType therefore also tells that the structure exists, which GetLabel
  // relies on when it asks for the alpha length.
  if (structure == nullptr || field_ < 1 || field_ > structure->FieldCount())
    return kNoSuchFieldType;
  return structure->Field(field_).Type();
}

bool AWatchField::IsSameKind(const AWatch* other) const {
  const auto* f = dynamic_cast<const AWatchField*>(other);
  return f != nullptr && f->table_ == table_ && f->field_ == field_;
}

AWatch* AWatchField::NewInstance() const { return new AWatchField(table_, field_); }

void AWatchField::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32 flags) {
  text[0] = 0;
  TableStructure* structure = OpenTableStructures().Structure(table_);
  Str255 name;
  GetFieldPathName(structure, field_, name);
  AppendWatchText(text, size, name);
  if (flags & kWatchShowNumbers) {
    Str255 numbers = {0};
    // For field 5 of table 3 this makes a bracketed 3 followed by 5, in a string of its own
    // because the separator may put text on both sides of it.
    AppendWatchTableNumber(numbers, 256, table_);
    AppendWatchNumber(numbers, 256, field_);
    AppendWatchSeparated(text, size, numbers);
  }
  const UInt8 type = FieldType();
  if ((flags & kWatchShowTypes) && type != kNoSuchFieldType) {
    Str255 typeName;
    const SInt16 length = type == kFieldAlpha ? structure->Field(field_).AlphaLength() : 0;
    ValueTypeName(type, length, typeName, 256);
    if (typeName[0] != 0) AppendWatchSeparated(text, size, typeName);
  }
}

void AWatchField::GetValueText(StringPtr text, SInt16 size, MethodFrame* frame, SInt32 flags) {
  text[0] = 0;
  const UInt8 type = FieldType();
  // A subtable is not shown as a value, and a missing field must not be run as code, so both leave
  // the text empty.
  if (type == kFieldSubtable || type == kNoSuchFieldType) return;
  LangValue value;
  ReadWatchField(table_, field_, &value);
  FormatWatchValue(&value, kDisplayWholeArray, text, size, flags, frame);
  DisposeValue(&value);
}

void AWatchField::GetValue(LangValue* out) { ReadWatchField(table_, field_, out); }

bool AWatchField::SetValue(LangValue* value) {
  TableState* state = table_ > 0 ? GetTableState(table_) : nullptr;
  // Without a loaded record there is nothing to assign to. A true result says only that the
  // assignment was handed on, since no outcome is read back from AssignFieldArgument.
  if (state == nullptr || state->record == nullptr || FieldType() == kNoSuchFieldType) return false;
  CodeToken token;
  MakeFieldToken(&token, table_, field_, nullptr, 0);
  AssignFieldArgument(token, value);
  return true;
}

bool AWatchField::IsValueEditable(MethodFrame*) {
  const UInt8 type = FieldType();
  return type != kNoSuchFieldType && type != kFieldPicture && type != kFieldSubtable &&
         type != kFieldBlob;
}

bool AWatchField::SetValueFromText(ConstStr255Param text, MethodFrame* frame) {
  if (!IsValueEditable(frame)) return false;
  // The text becomes a value of the field's own type first: alpha as a
  // fixed string of at most 80 characters, an integer as a longint.
  LangValue value;
  const UInt8 type = FieldType();
  switch (type) {
    case kFieldAlpha:
      value.type = kFixedStringType;
      value.declaredLength = kAlphaMaxLength;
      break;
    case kFieldInteger: value.type = kLongintType; break;
    // Other field types use their own number as the value's type, so the two numberings must agree
    // for them.
    default: value.type = type; break;
  }
  AssignValueFromText(text, &value, -1, -1);
  const bool stored = SetValue(&value);
  // The local value is disposed of whether it was stored or not, which is why the result is kept
  // first.
  DisposeValue(&value);
  return stored;
}

SInt32 AWatchField::SaveToStreamVIT(VStreamVIT* stream) {
  // A field reference: table, field, an empty subtable path.
  const SInt16 zero = 0;
  SInt32 err = stream->PutWord(&table_);
  // Table 0 is written as a single word with nothing after it. Field 5 of table 3 becomes the
  // words 3, 5 and 0, each written only if the one before it succeeded.
  if (err == 0 && table_ != 0) {
    err = stream->PutWord(&field_);
    if (err == 0) err = stream->PutWord(&zero);
  }
  return err;
}

SInt32 AWatchField::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  SInt16 pathLength = 0;
  const SInt32 err = ReadWatchFieldRef(stream, &table_, &field_, &pathLength);
  // A subtable's field is not a field item: the reference is read whole
  // and the item refused.
  return err == 0 && pathLength != 0 ? -1 : err;
}

// ---- Locked records.

bool AWatchLockedRecords::IsSameKind(const AWatch* other) const {
  // The class is part of the test, so this row differs from the table's own item though both hold
  // the same table number.
  const auto* l = dynamic_cast<const AWatchLockedRecords*>(other);
  return l != nullptr && l->table_ == table_;
}

AWatch* AWatchLockedRecords::NewInstance() const { return new AWatchLockedRecords(table_); }

void AWatchLockedRecords::GetLabel(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  AppendWatchListText(text, size, kWatchTexts, kWatchLockedRecordsItem);
  AppendBracketedTableName(text, size, table_);
}

void AWatchLockedRecords::GetValueText(StringPtr text, SInt16 size, MethodFrame*, SInt32) {
  text[0] = 0;
  // The range test is the one the table's own count uses, so a table that is gone shows no number
  // rather than 0.
  if (table_ <= 0 || table_ > OpenTableStructures().Count()) return;
  AppendWatchNumber(text, size, CountLockedRecords(table_, 0, 0));
}

SInt32 AWatchLockedRecords::SaveToStreamVIT(VStreamVIT* stream) { return stream->PutWord(&table_); }

SInt32 AWatchLockedRecords::LoadFromStreamVIT(VStreamVIT* stream, OSType) {
  return ReadWatchTableNumber(stream, &table_);
}

}  // namespace language
