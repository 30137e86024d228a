/*
 * Carries values between ODBC buffers and the language's fields and variables, and tells the
 * driver their sizes, types and row counts. For a column, a LangValue is given the type to read,
 * CopyToLangValue fills it, and it is stored into the record or variable; parameters go the other
 * way through SetFromLangValue. Field bindings fix their type when constructed, whereas variable
 * bindings look at the variable again on each call. The exception is a whole array between
 * BeginRows and EndRows: its head is kept in the binding, and the variable sees the new rows only
 * after EndRows.
 */
#include "server/services/odbc/BindQsevenVar.h"

#include <cstring>
#include <string>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangArrays.h"
#include "language/core/VariableAccess.h"
#include "server/services/odbc/CODBCBind.h"
#include "server/services/odbc/OdbcTypes.h"
#include "server/services/odbc/SqlStatementParse.h"

namespace server::odbc {

namespace {

// Fixed answers by type, not measured from the value: a one-character text asks for 32760 bytes
// just as a long one does.
constexpr SInt32 kLongTextBufferSize = 32760;
constexpr SInt32 kDataBufferSize = 32700;
constexpr SInt32 kOtherBufferSize = 255;

// Table numbers start at 1 and the last valid one equals Count(); anything outside gives nullptr,
// which callers must test.
TableStructure* StructureOf(SInt16 table) {
  return table > 0 && table <= OpenTableStructures().Count()
             ? OpenTableStructures().Structure(table)
             : nullptr;
}

// The constructor calls this once and keeps the answer, so -1 stays with the binding for its whole
// life, even if the table gets a structure later.
SInt32 FieldTypeOf(SInt16 table, SInt16 field) {
  const TableStructure* structure = StructureOf(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return -1;
  return structure->Field(field).Type();
}

// The language value a field of the type is read into and stored from: an
// alpha field's characters travel as a text (cut to the field's length when
// stored), a picture as its bytes.
UInt8 ReadTypeForFieldType(SInt32 fieldType) {
  // The argument must not be -1, which the cast in the default case would turn into 255;
  // StoreColumn turns such fields away before it gets here.
  switch (fieldType) {
    case kFieldAlpha: return kTextType;
    case kFieldPicture:
    case kFieldPictureLike: return kPictureType;
    default: return UInt8(fieldType);
  }
}

// Relies on the array types being numbered without a gap between these two constants; an array
// type numbered outside the range would be handled as a single value.
bool IsArray(UInt8 type) { return type >= kTwoDimArrayType && type <= kBooleanArrayType; }

}  // namespace

UInt8 ColumnReadTypeForValueType(UInt8 type) {
  switch (type) {
    case kRealArrayType: return kRealType;
    case kIntegerArrayType: return kIntegerType;
    case kLongintArrayType: return kLongintType;
    case kDateArrayType: return kDateType;
    case kTextArrayType: return kTextType;
    // A picture element is read as plain bytes here, unlike a picture field, which is read as
    // kPictureType.
    case kPictureArrayType: return kBlobType;
    case kPointerArrayType: return kTextType;
    case kStringArrayType: return kAlphaType;
    case kBooleanArrayType: return kBooleanType;
    default: return type;
  }
}

// --- Fields.

BindQsevenField::BindQsevenField(SInt16 number, SInt16 direction, SInt16 table, SInt16 field)
    : BindQsevenVar(number, direction),
      fieldType_(FieldTypeOf(table, field)),
      table_(table),
      field_(field) {}

SInt32 BindQsevenField::GetBufferSize() {
  switch (fieldType_) {
    case kFieldAlpha:
    case kFieldText:
    case kFixedStringType: return kLongTextBufferSize;
    case kFieldPicture:
    case kFieldBlob: return kDataBufferSize;
    default: return kOtherBufferSize;
  }
}

UInt8 BindQsevenField::GetValueType() {
  // The unknown type -1 is tested before the mask, so it is answered by name and not by what the
  // mask makes of it.
  return fieldType_ < 0 ? kNoBindValueType : UInt8(fieldType_ & 0xFF);
}

SInt16 BindQsevenField::StoreColumn(CODBCBind* column) {
  if (column == nullptr || fieldType_ < 0) return 1;
  TableStructure* structure = StructureOf(table_);
  TableState* state = GetTableState(table_);
  if (structure == nullptr || state == nullptr || state->record == nullptr) return 1;
  LangValue value;
  value.type = ReadTypeForFieldType(fieldType_);
  // CopyToLangValue converts to the type already set in value, so the type has to be chosen first.
  // The record is touched only after this succeeds, so a failed conversion leaves the field as it
  // was.
  if (column->CopyToLangValue(&value) != 0) {
    DisposeValue(&value);
    return 1;
  }
  language::MarkFieldAssigned(table_, *state->record, field_);
  // The conversion is looked up by the pair of types, for example kTextType into kFieldAlpha for
  // an alpha field.
  const language::FieldConversion conversion = language::FindFieldConversion(
      language::FieldArgumentAssignPairs(), value.type, UInt8(fieldType_));
  const OSErr err =
      language::StoreFieldValue(*structure, *state->record, field_, value, conversion);
  DisposeValue(&value);
  return err == noErr ? 0 : 1;
}

SInt32 BindQsevenFieldParam::GetRowCount() { return SelectionCount(Table()); }

SInt16 BindQsevenFieldParam::LoadParameter(CODBCParameter* parameter, SInt32 row) {
  if (parameter == nullptr) return 1;
  TableStructure* structure = StructureOf(Table());
  TableState* state = GetTableState(Table());
  if (structure == nullptr || state == nullptr) return 1;
  // One selected record into one buffer row.
  auto writeRecord = [&](SInt32 position, SInt32 bufferRow) -> SInt16 {
    // Rows count from 1 but selection positions from 0: row 3 is the record at position 2.
    state->position = position - 1;
    if (GotoRecord(GetSelectedRecordNumber(position - 1, Table()), Table()) != noErr) return 1;
    LangValue value;
    value.type = ReadTypeForFieldType(FieldType());
    if (language::ReadFieldOperand(structure, state->record, Field(), &value, true) != noErr) {
      DisposeValue(&value);
      return 1;
    }
    const SInt16 result = parameter->SetFromLangValue(&value, bufferRow);
    DisposeValue(&value);
    return result;
  };
  // A single row always lands in buffer row 1, whichever record it comes from; only the full walk
  // below spreads records over the buffer.
  if (row > 0) return writeRecord(row, 1);
  // Every row is written; the result is the last one's.
  SInt16 result = 0;
  // An empty selection writes nothing and returns 0.
  const SInt32 count = SelectionCount(Table());
  for (SInt32 i = 1; i <= count; ++i) result = writeRecord(i, i);
  return result;
}

// --- Variables.

BindQsevenVariable::CurrentValue::CurrentValue(VariableRef* ref) : ref_(ref) {
  // Reading and releasing are paired through this object, so every return path of a method
  // releases the value. The reference is kept by pointer and must outlive it.
  GetVariableRefValue(ref_, &value);
}

BindQsevenVariable::CurrentValue::~CurrentValue() { ResetValueForRef(ref_, &value); }

SInt32 BindQsevenVariable::GetBufferSize() {
  CurrentValue current(&ref_);
  const LangValue& v = current.value;
  switch (v.type) {
    // An alpha starts with its length byte, so "abcd" answers 4 and an empty one 0.
    case kAlphaType: return v.string[0];
    case kTextType:
    case kTextArrayType: return kLongTextBufferSize;
    case kPictureFieldType:
    case kPictureType:
    case kBlobType: return kDataBufferSize;
    case kStringArrayType: return ArrayElementSize(&v);
    case kFixedStringType: return v.declaredLength;
    default: return kOtherBufferSize;
  }
}

SInt32 BindQsevenVariable::GetRowCount() {
  CurrentValue current(&ref_);
  // A reference to one element of a longint array reads as a longint, so it counts as 1 row and
  // not as the array's count.
  return IsArray(current.value.type) ? current.value.array.count : 1;
}

UInt8 BindQsevenVariable::GetValueType() {
  CurrentValue current(&ref_);
  return current.value.type;
}

void BindQsevenVariable::BeginRows() {
  // A second call must not read the variable again: its head still has the old count, and the
  // elements appended since would be lost.
  if (holdingRows_) return;
  LangValue value;
  GetVariableRefValue(&ref_, &value);
  // Only a reference to the whole variable (elementIndex -1) is held; any other value read here is
  // released at once and StoreColumn works row by row.
  if (IsArray(value.type) && ref_.elementIndex == -1) {
    heldArray_ = value;
    holdingRows_ = true;
  } else {
    ResetValueForRef(&ref_, &value);
  }
}

void BindQsevenVariable::EndRows() {
  if (!holdingRows_) return;
  // Cleared first, so the destructor's call after an explicit EndRows does nothing and the array
  // is written back once.
  holdingRows_ = false;
  SetVariableRefValue(&ref_, &heldArray_);
  heldArray_ = LangValue{};  // the variable holds it again
}

SInt16 BindQsevenVariable::StoreColumn(CODBCBind* column) {
  if (column == nullptr) return 1;
  // Appending changes only the held head: an array of 2 that receives 3 rows stands at 5 here,
  // while the variable learns of it in EndRows.
  if (holdingRows_) {
    // A short text goes into a text array without a handle of its own on
    // the way.
    if ((heldArray_.type == kTextArrayType || heldArray_.type == kStringArrayType) &&
        column->GetCType() == kSqlCChar) {
      const std::string text = column->GetMacRomanText();
      // The length byte of a Str255 holds at most 255, so a text of 256 characters takes the
      // general path below.
      if (text.size() <= 255) {
        Str255 string;
        string[0] = UInt8(text.size());
        std::memcpy(string + 1, text.data(), text.size());
        return AppendArrayElement(&heldArray_, string) ? 0 : 1;
      }
    }
    LangValue read;
    read.type = ColumnReadTypeForValueType(heldArray_.type);
    const bool stored =
        column->CopyToLangValue(&read) == 0 && AppendValueToArray(&heldArray_, &read);
    DisposeValue(&read);
    return stored ? 0 : 1;
  }
  CurrentValue current(&ref_);
  LangValue read;
  read.type = ColumnReadTypeForValueType(current.value.type);
  // A fixed string's length is part of its type, so the conversion needs it beside the type.
  if (read.type == kFixedStringType) read.declaredLength = current.value.declaredLength;
  if (column->CopyToLangValue(&read) != 0) {
    DisposeValue(&read);
    return 1;
  }
  SInt16 result = 0;
  if (IsArray(current.value.type)) {
    // The array grows in the variable's own storage, then goes back to the
    // variable with its new head.
    if (AppendValueToArray(&current.value, &read))
      SetVariableRefValue(&ref_, &current.value);
    else
      result = 1;
    // The variable now holds the array: nothing of it is released here.
    current.value = LangValue{};
  } else if (!SetVariableRefTyped(&ref_, &read, true)) {
    result = 1;
  }
  DisposeValue(&read);
  return result;
}

SInt16 BindQsevenParam::LoadParameter(CODBCParameter* parameter, SInt32 row) {
  if (parameter == nullptr) return 1;
  CurrentValue current(&ref_);
  const LangValue& v = current.value;
  auto writeElement = [&](SInt32 element, SInt32 bufferRow) -> SInt16 {
    LangValue value;
    GetArrayElementValue(&v, element, -1, true, &value);
    const SInt16 result = parameter->SetFromLangValue(&value, bufferRow);
    DisposeValue(&value);
    return result;
  };
  if (row > 0) return writeElement(row, 1);
  const SInt32 rows = IsArray(v.type) ? v.array.count : 1;
  // A single value is passed as it stands, an array of one goes through its element, and an empty
  // array writes nothing and returns 0.
  if (rows < 2) {
    if (!IsArray(v.type)) return parameter->SetFromLangValue(&v, 1);
    return rows == 1 ? writeElement(1, 1) : 0;
  }
  // Stops at the first element that fails, with the earlier rows already in the buffer.
  for (SInt32 i = 1; i <= rows; ++i) {
    const SInt16 result = writeElement(i, i);
    if (result != 0) return result;
  }
  return 0;
}

bool IsBindableReference(const SqlMarker& marker) {
  if (marker.kind == SqlMarker::kField) {
    // Number and direction are fillers, since only the type is asked for. A field can fail in two
    // ways: an undefined type, or no type at all because its table or field number is out of
    // range.
    BindQsevenField probe(1, 1, marker.table, marker.field);
    return probe.GetValueType() != kUndefinedType && probe.GetValueType() != kNoBindValueType;
  }
  BindQsevenVariable probe(1, 1, marker.variable);
  return probe.GetValueType() != kUndefinedType;
}

}  // namespace server::odbc
