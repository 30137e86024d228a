// The values of field and variable objects: read from the current record or
// the variable, stored back, turned into text, watched for changes and kept
// per list row in the object's row cache.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/VIntlMgr.h"
#include "language/core/FieldOperands.h"
#include "language/core/RuntimeLookups.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace forms {

namespace {

// The alignment code of values shown right-aligned.
constexpr SInt32 kValueRightAlignment = 9;
// The text-direction option that turns the right-to-left defaults off.
constexpr SInt32 kValueNoRightToLeftDefaults = 2;

SInt32 ValueRoundedLongint(double real) {
  if (std::isnan(real)) return 0;
  const double r = std::rint(real);
  if (r <= double(std::numeric_limits<SInt32>::min())) return std::numeric_limits<SInt32>::min();
  if (r >= double(std::numeric_limits<SInt32>::max())) return std::numeric_limits<SInt32>::max();
  return SInt32(r);
}

// Releases a retained manager at the end of a scope.
struct ValueIntlMgrHold {
  explicit ValueIntlMgrHold(VIntlMgr* m) : manager(m) {}
  ~ValueIntlMgrHold() {
    if (manager != nullptr) manager->Release();
  }
  ValueIntlMgrHold(const ValueIntlMgrHold&) = delete;
  ValueIntlMgrHold& operator=(const ValueIntlMgrHold&) = delete;
  VIntlMgr* manager;
};

}  // namespace

// ---- the context's part

SInt32 VFormContext::GetValueRow() { return -1; }

bool VFormContext::GetQueryFieldEntry(const TableStructure* fieldTable, SInt16 field,
                                      QueryFieldEntry* entry) {
  return parent != nullptr && parent->GetQueryFieldEntry(fieldTable, field, entry);
}

// ---- the object's part

namespace {

VariableProvider* ValueProviderOf(VFormContext* context) {
  return context != nullptr ? context->AsVariableProvider() : nullptr;
}

bool IsValueTextType(UInt8 type) {
  return type == kAlphaType || type == kTextType || type == kFixedStringType;
}

// Converts the value into the type the target has. The language converts
// no number, date or time into characters; an object showing characters
// takes such a value as its plain text instead.
bool ConvertValueForSource(const LangValue& value, LangValue* target, VIntlMgr* manager) {
  if (ConvertValueToType(&value, target, true)) return true;
  if (!IsValueTextType(target->type) || IsValueTextType(value.type)) return false;
  VStr<255> text;
  if (!FormatValueToString(value, nullptr, nullptr, text, manager)) return false;
  LangValue characters;
  characters.type = kAlphaType;
  text.ToPString(characters.string, 255, kCharSetMacRoman);
  return ConvertValueToType(&characters, target, true);
}

// A field object's value from its record buffer into out, kept by the
// object's scratch value (allocated on the first read) until the next.
bool ReadFieldObjectValue(VFormObject& object, LangValue*& scratch, LangValue* out) {
  // The last value read goes: the caller of that read was done with it.
  if (scratch != nullptr) {
    DisposeValue(scratch);
  } else {
    void* block = std::malloc(sizeof(LangValue));
    if (block == nullptr) {
      LastFileError() = memFullErr;
      *out = LangValue{};
      return false;
    }
    scratch = new (block) LangValue;
  }
  TableStructure* fieldTable = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  object.GetFieldRef(&fieldTable, &field, &record);
  *out = LangValue{};
  if (fieldTable == nullptr || field < 1 || field > fieldTable->FieldCount()) return false;
  const UInt8 fieldType = fieldTable->Field(field).Type();
  VFormContext* context = object.GetContext();
  VFormContext::QueryFieldEntry entry;
  const bool querying =
      context != nullptr && context->GetQueryFieldEntry(fieldTable, field, &entry);
  if (querying && entry.hasEntry) {
    // The editor's criteria, shared with the editor, which owns them.
    if (fieldType == kFieldBoolean) {
      out->type = kLongintType;
      out->longint = entry.number;
    } else {
      out->type = kTextType;
      out->handle = entry.text;
      out->size = entry.text != nullptr ? SInt32(GetHandleSize(entry.text)) : 0;
    }
    return true;
  }
  // Outside a query the field keeps its own kind; a query reads it as the
  // criteria are compared.
  if (!querying) out->type = fieldType;
  const OSErr err = language::ReadFieldOperand(fieldTable, record, field, out, !querying);
  CopyValueShallow(out, scratch);
  if (err != noErr) {
    // What a failed copy left is no value of the field: a row cached from
    // this read must not show it as one.
    DisposeValue(scratch);
    *out = LangValue{};
    LastFileError() = err;
    return false;
  }
  return true;
}

}  // namespace

bool VFormObject::GetFieldRef(TableStructure** fieldTable, SInt16* field, RecordBuffer** record) {
  *fieldTable = nullptr;
  *field = 0;
  *record = nullptr;
  if (GetKind() != kFieldObject) return false;
  const UInt8 tableNumber = FieldObjectRecord::tableNumber::Get(objectRecord);
  if (tableNumber != 0) {
    *fieldTable = OpenTableStructures().Structure(tableNumber);
    *record = language::GetCurrentRecordBufferOf(*fieldTable);
  } else if (context != nullptr) {
    *fieldTable = context->table;
    *record =
        context->tableContext != nullptr ? context->tableContext->GetCurrentRecord() : nullptr;
  }
  *field = FieldObjectRecord::fieldNumber::Get(objectRecord);
  return true;
}

bool VFormObject::GetValue(LangValue* out, UInt8* flag, bool useRowCache) {
  const UInt8 kind = GetKind();
  if (kind != kFieldObject && kind != kVariableObject) return false;
  const SInt32 row = context != nullptr ? context->GetValueRow() : -1;
  if (useRowCache && context != nullptr && context->AskParent())
    return rowCache.Get(row, out, flag);

  bool answer = false;
  if (kind == kFieldObject) {
    if (flag != nullptr) *flag = 0;
    if (out != nullptr) answer = ReadFieldObjectValue(*this, scratchValue, out);
  } else {
    LangValue local;
    Str255 name;
    VariableObjectRecord::variableName::Get(objectRecord, name);
    answer = GetTypedVariable(ValueProviderOf(context), VariableObjectScope(objectRecord), name,
                              out != nullptr ? out : &local, nullptr, flag, nullptr);
  }
  if (useRowCache) rowCache.Put(row, out, flag);
  return answer;
}

void VFormObject::SetValue(const LangValue& value, bool bumpStamp) {
  const ValueIntlMgrHold manager(RetainIntlMgr());
  const UInt8 kind = GetKind();
  if (kind == kVariableObject) {
    VariableProvider* provider = ValueProviderOf(context);
    const UInt8 scope = VariableObjectScope(objectRecord);
    Str255 name;
    VariableObjectRecord::variableName::Get(objectRecord, name);
    // current shares the variable's storage, which the assignment reuses
    // or the conversion and the copy release.
    LangValue current;
    UInt32 stamp = 0;
    GetTypedVariable(provider, scope, name, &current, nullptr, nullptr, &stamp);
    if (current.type == kUndefinedType) InitArrayValue(&current);
    if (!AssignValueInPlace(&value, &current) &&
        !ConvertValueForSource(value, &current, manager.manager)) {
      if (CodeRunnerActive()) return;
      LangValue copy;
      CopyValue(&value, &copy);
      if (copy.type != value.type) return;  // out of memory: the variable stays as it was
      DisposeValue(&current);
      current = copy;
    }
    // A store that fails leaves the variable undefined, no longer holding
    // what current holds.
    VariableAccess().oldContentsReleased = 1;
    const bool stored = SetTypedVariable(provider, scope, name, &current, nullptr, nullptr);
    VariableAccess().oldContentsReleased = 0;
    if (!stored) {
      if (GetVariableTable(provider, scope) != nullptr) DisposeValue(&current);
      return;
    }
    // The store counted a change for every object showing the variable;
    // without bumpStamp an object that was up to date stays so.
    if (!bumpStamp && SInt32(stamp) == sourceStamp) {
      LangValue after;
      UInt32 now = 0;
      if (GetTypedVariable(provider, scope, name, &after, nullptr, nullptr, &now))
        sourceStamp = SInt32(now);
    }
    return;
  }
  if (kind != kFieldObject) return;
  TableStructure* fieldTable = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  GetFieldRef(&fieldTable, &field, &record);
  if (record == nullptr || fieldTable == nullptr || field < 1 || field > fieldTable->FieldCount())
    return;
  const UInt8 fieldType = fieldTable->Field(field).Type();
  OSErr err = noErr;
  // A picture value's type code is not the picture field's: its data goes
  // in as it is.
  const bool picture =
      value.type == kPictureType && (fieldType == kFieldPicture || fieldType == kFieldPictureLike);
  if (picture) {
    err = language::StoreFieldValue(*fieldTable, *record, field, value,
                                    language::FieldConversion::kDataCopy);
  } else if (value.type == fieldType) {
    err = language::SetFieldValueExactType(fieldTable, record, field, value);
  } else {
    LangValue converted;
    converted.type = fieldType;
    err = language::ReadFieldOperand(fieldTable, record, field, &converted, true);
    if (err == noErr && ConvertValueForSource(value, &converted, manager.manager))
      err = language::SetFieldValueExactType(fieldTable, record, field, converted);
    DisposeValue(&converted);
  }
  // A value the field's type does not take is not stored, and that is no
  // fault; a copy that failed is left where the memory calls leave theirs.
  if (err != noErr && err != language::kFieldPairNotStored) LastFileError() = err;
}

UInt8 VFormObject::GetValueType() {
  LangValue value;
  GetValue(&value, nullptr, true);
  return value.type;
}

SInt32 VFormObject::GetLongValue() {
  LangValue value;
  GetValue(&value, nullptr, true);
  switch (value.type) {
    case kRealType: return ValueRoundedLongint(value.real);
    case kBooleanType: return value.boolean != 0 ? 1 : 0;
    case kIntegerType: return value.integer;
    case kLongintType: return value.longint;
    case kInt64Type: return Int64ToLongint(&value.int64);
    default: return 0;
  }
}

double VFormObject::GetRealValue() {
  LangValue value;
  GetValue(&value, nullptr, true);
  switch (value.type) {
    case kRealType: return value.real;
    case kBooleanType: return value.boolean != 0 ? 1.0 : 0.0;
    case kIntegerType: return value.integer;
    case kLongintType: return value.longint;
    case kInt64Type: return Int64ToReal(&value.int64);
    default: return 0.0;
  }
}

bool VFormObject::GetBoolValue() {
  LangValue value;
  GetValue(&value, nullptr, true);
  switch (value.type) {
    case kRealType: return std::rint(value.real) != 0.0;
    case kBooleanType: return value.boolean != 0;
    case kIntegerType: return value.integer != 0;
    case kLongintType: return value.longint != 0;
    case kInt64Type: return Int64ToReal(&value.int64) != 0.0;
    default: return false;
  }
}

void VFormObject::SetLongValue(SInt32 number) {
  LangValue value;
  value.type = kLongintType;
  value.longint = number;
  SetValue(value, true);
}

void VFormObject::SetFlagValue(bool on) { SetLongValue(on ? 1 : 0); }

bool VFormObject::GetValueText(VString& out) {
  const ValueIntlMgrHold manager(RetainIntlMgr());
  LangValue value;
  GetValue(&value, nullptr, true);
  Str255 filter = {0};
  Str255 format = {0};
  if (Handle extra = GetEntryInfo(false)) ObjectExtraRecord::filterText::Get(extra, filter);
  const UInt8 kind = GetKind();
  if (kind == kFieldObject) FieldObjectRecord::format::Get(objectRecord, format);
  if (kind == kVariableObject) VariableObjectRecord::format::Get(objectRecord, format);
  return FormatValueToString(value, filter, format, out, manager.manager);
}

bool VFormObject::GetDisplayText(VString& out, SInt32* alignment, bool useRowCache) {
  LangValue value;
  GetValue(&value, nullptr, useRowCache);
  Str255 format = {0};
  GetFormat(format, false);
  const bool answer = FormatValueToPString(value, format, out, alignment, intlMgr);
  if (alignment != nullptr) {
    const SInt16 own = GetAlignment();
    if (own != 0) {
      *alignment = own;
    } else if (GetSystemScript() != smRoman && GetSysDirection() == -1 &&
               DatabaseParameters().textDirection != kValueNoRightToLeftDefaults) {
      *alignment = kValueRightAlignment;
    }
  }
  return answer;
}

bool VFormObject::HasSourceChanged(bool remember) {
  SInt32 stamp = 0;
  const UInt8 kind = GetKind();
  if (kind == kFieldObject) {
    TableStructure* fieldTable = nullptr;
    SInt16 field = 0;
    RecordBuffer* record = nullptr;
    GetFieldRef(&fieldTable, &field, &record);
    stamp = GetFieldRefCode(record, field);
  } else if (kind == kVariableObject) {
    Str255 name;
    VariableObjectRecord::variableName::Get(objectRecord, name);
    LangValue value;
    UInt32 counter = 0;
    if (GetTypedVariable(ValueProviderOf(context), VariableObjectScope(objectRecord), name, &value,
                         nullptr, nullptr, &counter))
      stamp = SInt32(counter);
  } else {
    // Only fields and variables have a source to watch.
    return false;
  }
  const SInt32 old = sourceStamp;
  if (remember && (context == nullptr || !context->AskParent())) sourceStamp = stamp;
  return old != stamp;
}

bool VFormObject::HasNoValue() {
  const UInt8 kind = GetKind();
  if (kind == kFieldObject || kind == kSubformObject || kind >= kListBoxObject) return false;
  if (kind != kVariableObject) return true;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  LangValue value;
  UInt8 mark = 0;
  GetTypedVariable(ValueProviderOf(context), VariableObjectScope(objectRecord), name, &value,
                   nullptr, &mark, nullptr);
  return mark != 0;
}

void VFormObject::SetVariableFlag(UInt8 mark) {
  if (GetKind() != kVariableObject) return;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  SetTypedVariable(ValueProviderOf(context), VariableObjectScope(objectRecord), name, nullptr,
                   &mark, nullptr);
}

UInt8 VariableObjectScope(Handle record) {
  return VariableObjectRecord::scope::Get(record) != 0 ? UInt8(kInterprocessScope)
                                                       : UInt8(kProcessScope);
}

}  // namespace forms
