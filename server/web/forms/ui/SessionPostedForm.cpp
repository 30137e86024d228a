/*
 * Carries the values of a posted web form into the running form: process variables by name, record
 * fields through the page's field objects, and the form's own checks and methods. Variable
 * operations work on a private copy: ReadOwnCopy fetches it, the method inspects or changes it,
 * and it is then either written back with Store or freed with DisposeValue. Fields get their type
 * from GetFieldInfo and are written by StoreFieldValue. ValidateEntry reads the stored values back
 * instead of taking the posted texts, so it has to run after they are in place. The context
 * pointer is borrowed and has to outlive the object.
 */
#include "server/web/forms/ui/SessionPostedForm.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/FieldOperands.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/WebTextConversions.h"
#include "shell/ui/Alerts.h"

namespace server {

namespace {

namespace FormObjectRecord = forms::FormObjectRecord;
namespace VariableObjectRecord = forms::VariableObjectRecord;
namespace FieldObjectRecord = forms::FieldObjectRecord;

constexpr UInt8 kSessionProcessScope = 1;
// ValidateEntry also compares this number with the scope kept in a variable object's record, so it
// has to match that record as well as the variable calls.
constexpr UInt8 kSessionInterprocessScope = 2;

UInt8 ScopeOf(bool interprocess) {
  return interprocess ? kSessionInterprocessScope : kSessionProcessScope;
}

// Builds a length-prefixed name cut to 31 characters: a 40-character name gives out[0] = 31 and
// its first 31 bytes. Two longer names that share those 31 bytes therefore reach the same
// variable.
void NameOf(const std::string& name, Str255 out) {
  const size_t n = std::min<size_t>(name.size(), 31);
  out[0] = UInt8(n);
  if (n > 0) std::memcpy(out + 1, name.data(), n);
}

// The variable's value as its own copy; false when it has none.
bool ReadOwnCopy(const std::string& name, bool interprocess, LangValue* out) {
  Str255 p;
  NameOf(name, p);
  // The value read by name is used just long enough to be copied and is not disposed here. On a
  // false return `out` is untouched, so the caller has nothing to free.
  LangValue shallow;
  GetVariableByName(ScopeOf(interprocess), p, &shallow, 0);
  if (shallow.type == kUndefinedType) return false;
  CopyValue(&shallow, out);
  return true;
}

void Store(const std::string& name, bool interprocess, LangValue* value) {
  Str255 p;
  NameOf(name, p);
  SetVariableByName(ScopeOf(interprocess), p, value, 0);
}

// The array types whose selected element a posted list may set; SetArraySelection refuses other
// types.
bool IsSelectableArray(UInt8 type) {
  return type == kRealArrayType || type == kIntegerArrayType || type == kLongintArrayType ||
         type == kDateArrayType || type == kTextArrayType || type == kStringArrayType;
}

// Tells StoreFieldValue whether a write can be skipped. Values of different types count as
// changed.
bool SameFieldValue(const LangValue& a, const LangValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    // The length byte is compared along with the characters, so "Ann" compares 4 bytes and "Anna"
    // against "Ann" already differs at the first.
    case kAlphaType: return std::memcmp(a.string, b.string, size_t(a.string[0]) + 1) == 0;
    case kRealType: return a.real == b.real;
    case kDateType: return a.date == b.date;
    case kBooleanType: return a.boolean == b.boolean;
    case kIntegerType: return a.integer == b.integer;
    case kLongintType:
    case kTimeType: return a.longint == b.longint;
    default: return false;  // texts always count as changed
  }
}

// The limits of one entered value; true when it passes.
bool PassesLimits(const LangValue& value, Handle extra, forms::EntryMessage* refusal) {
  switch (value.type) {
    case kRealType: return forms::CheckNumberLimits(value.real, extra, refusal);
    case kIntegerType: return forms::CheckNumberLimits(value.integer, extra, refusal);
    case kLongintType: return forms::CheckNumberLimits(value.longint, extra, refusal);
    case kDateType: return forms::CheckDateLimits(value.date, extra, refusal);
    // A time is held in the longint member, as in SameFieldValue.
    case kTimeType: return forms::CheckTimeLimits(value.longint, extra, refusal);
    // Types without a numeric, date or time range, such as alpha and text, pass without a look at
    // `extra`.
    default: return true;
  }
}

}  // namespace

std::vector<Handle> SessionPostedForm::PageObjects() {
  std::vector<Handle> out;
  // The count limit ends the walk even if the chain of records loops back on itself.
  for (Handle r = context_->pageObjects; r != nullptr && out.size() < 100000;
       r = FormObjectRecord::next::GetHandle(r))
    out.push_back(r);
  return out;
}

SInt16 SessionPostedForm::FormTable() {
  // Zero stands for a form without a table; field objects use the same zero to mean the form's own
  // table.
  return context_->table != nullptr ? context_->table->TableNumber() : 0;
}
bool SessionPostedForm::QueryMode() { return context_->queryMode != 0; }
bool SessionPostedForm::ListMode() { return context_->listMode != 0; }
// An input form over a table that lets its records be entered; a program
// dialog and a display form store nothing.
bool SessionPostedForm::FormModifies() {
  return !context_->IsProgramDialog() && context_->table != nullptr && context_->entryAllowed != 0;
}
// The structure we load keeps no access groups per table yet: every user of a
// form that modifies may save its table's records.
bool SessionPostedForm::UserMaySave(SInt16) { return true; }

void SessionPostedForm::AssignVariableText(const std::string& name, bool interprocess,
                                           const std::string& text) {
  LangValue value;
  // The variable's present type decides how the text is converted, so a variable without a value
  // is left alone instead of being created from the post.
  if (!ReadOwnCopy(name, interprocess, &value)) return;
  // A single text cannot replace a whole array; the copy is freed and the array stays as it was.
  if (IsArrayType(value.type)) {
    DisposeValue(&value);
    return;
  }
  Handle h = NewHandle(Size(text.size()));
  if (h == nullptr) {
    DisposeValue(&value);
    return;
  }
  // An empty text still goes through the conversion, as a handle of size zero; just the copy of
  // bytes is skipped.
  if (!text.empty()) std::memcpy(*h, text.data(), text.size());
  ConvertPostedValue(h, &value);
  DisposeHandle(h);
  Store(name, interprocess, &value);
}

// Stores a number while keeping a longint variable a longint. Any other variable, including an
// integer one or one without a value, becomes a real. A pressed button whose variable held longint
// 0 thus ends as longint 1.
void SessionPostedForm::SetVariableNumber(const std::string& name, bool interprocess,
                                          SInt32 number) {
  LangValue value;
  const bool known = ReadOwnCopy(name, interprocess, &value);
  const bool longint = known && value.type == kLongintType;
  // The copy may own memory, for instance a text, so it is freed before the reset below overwrites
  // its members.
  if (known) DisposeValue(&value);
  value = LangValue{};
  if (longint) {
    value.type = kLongintType;
    value.longint = number;
  } else {
    value.type = kRealType;
    value.real = number;
  }
  Store(name, interprocess, &value);
}

// Reads the whole array, changes its current element and stores it back, leaving the elements as
// they were. False means the variable has no value or is not one of the selectable array types,
// and nothing is stored.
bool SessionPostedForm::SetArraySelection(const std::string& name, bool interprocess,
                                          SInt32 element) {
  LangValue value;
  if (!ReadOwnCopy(name, interprocess, &value)) return false;
  if (!IsSelectableArray(value.type)) {
    DisposeValue(&value);
    return false;
  }
  // The current element is a 16-bit number, so the request is clamped before the cast: 40000
  // becomes 32767 and -1 becomes 0, where a bare cast would wrap 40000 to a negative number.
  value.array.current = SInt16(std::clamp<SInt32>(element, 0, INT16_MAX));
  Store(name, interprocess, &value);
  return true;
}

// Gives a variable as a whole number, and 0 when it has no value or is not numeric, so a caller
// cannot tell those cases from a real zero.
SInt32 SessionPostedForm::VariableNumber(const std::string& name, bool interprocess) {
  LangValue value;
  if (!ReadOwnCopy(name, interprocess, &value)) return 0;
  SInt32 number = 0;
  if (value.type == kLongintType) number = value.longint;
  if (value.type == kIntegerType) number = value.integer;
  // The range test comes before the cast because converting an out-of-range real to an integer is
  // undefined in C++. 3.9 gives 3, while 3000000000.0 and a NaN, which fails both comparisons,
  // give 0.
  if (value.type == kRealType)
    number = value.real >= -2147483648.0 && value.real <= 2147483647.0 ? SInt32(value.real) : 0;
  DisposeValue(&value);
  return number;
}

// The form's own table is taken from the context, other tables from the list of open structures.
// Field numbers start at 1; for an unknown table or a number outside the range the result is false
// and `out` is not written.
bool SessionPostedForm::GetFieldInfo(SInt16 table, SInt16 field, WebFieldInfo* out) {
  TableStructure* structure =
      table == FormTable() ? context_->table : OpenTableStructures().Structure(table);
  if (structure == nullptr || field < 1 || field > structure->FieldCount()) return false;
  const FieldDescriptor descriptor = structure->Field(field);
  out->type = descriptor.Type();
  out->length = descriptor.AlphaLength();
  out->mandatory = (descriptor.Flags() & kFieldMandatory) != 0;
  return true;
}

// Stores a value through the page object that shows the field. A field with no object on the page
// is not stored and gives false, so a post cannot reach fields the form does not show.
bool SessionPostedForm::StoreFieldValue(SInt16 table, SInt16 field, const LangValue& value) {
  // The record is the one the page's field object shows: the form's record
  // for its table, else that table's current record.
  const SInt16 formTable = FormTable();
  for (Handle r : PageObjects()) {
    if (FormObjectRecord::kind::Get(r) != forms::kFieldObject) continue;
    SInt16 objectTable = FieldObjectRecord::tableNumber::Get(r);
    // An object with table number 0 belongs to the form's table: on a form over table 3 it matches
    // a request for table 3.
    if (objectTable == 0) objectTable = formTable;
    if (objectTable != table || FieldObjectRecord::fieldNumber::Get(r) != field) continue;
    forms::VFormObject* object = forms::VFormObject::OfRecord(r);
    TableStructure* structure = nullptr;
    SInt16 number = 0;
    RecordBuffer* record = nullptr;
    if (object == nullptr || !object->GetFieldRef(&structure, &number, &record) ||
        record == nullptr || structure == nullptr)
      return false;
    LangValue previous;
    previous.type = value.type;
    // A failed read of the old value counts as a difference, so the new value is still written.
    const bool same =
        language::ReadFieldOperand(structure, record, number, &previous, true) == noErr &&
        SameFieldValue(previous, value);
    DisposeValue(&previous);
    // An unchanged value keeps the field's modified mark as it was.
    if (same) return true;
    return language::SetFieldValueExactType(structure, record, number, value) == noErr;
  }
  return false;
}

void SessionPostedForm::KeepQueryText(SInt16 field, const std::string& text) {
  // A later post for the same field replaces the earlier text, and an empty text is kept as an
  // entry of its own.
  queryTexts_[field] = text;
}

// Runs the record check first and then the limits of the page's objects, in list order, stopping
// at the first refusal. With no minimum and a maximum of 10, a stored 99 is refused and 10 passes.
// Objects without an entry-control record, or whose value cannot be read, are passed over.
bool SessionPostedForm::ValidateEntry() {
  // CheckRecordBeforeSave returns true to refuse, the opposite sense of this method.
  if (forms::CheckRecordBeforeSave(context_)) return false;
  for (Handle r : PageObjects()) {
    const UInt8 kind = FormObjectRecord::kind::Get(r);
    LangValue value;
    Handle extra = nullptr;
    if (kind == forms::kFieldObject) {
      extra = FieldObjectRecord::extraRecord::GetHandle(r);
      forms::VFormObject* object = forms::VFormObject::OfRecord(r);
      TableStructure* structure = nullptr;
      SInt16 number = 0;
      RecordBuffer* record = nullptr;
      if (extra == nullptr || object == nullptr ||
          !object->GetFieldRef(&structure, &number, &record) || record == nullptr ||
          structure == nullptr || number < 1 || number > structure->FieldCount())
        continue;
      value.type = structure->Field(number).Type();
      if (language::ReadFieldOperand(structure, record, number, &value, true) != noErr) {
        DisposeValue(&value);
        continue;
      }
    } else if (kind == forms::kVariableObject && VariableObjectRecord::displayKind::Get(r) == 0) {
      extra = VariableObjectRecord::extraRecord::GetHandle(r);
      Str255 name;
      VariableObjectRecord::variableName::Get(r, name);
      // The test for `extra` comes first so that no copy is made for an object without limits;
      // this `continue` would otherwise leave that copy unfreed.
      if (extra == nullptr ||
          !ReadOwnCopy(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                       VariableObjectRecord::scope::Get(r) == kSessionInterprocessScope, &value))
        continue;
    } else {
      continue;
    }
    forms::EntryMessage refusal;
    const bool passes = PassesLimits(value, extra, &refusal);
    // Freed before the result is acted on, so the refusing return and the next round of the loop
    // both leave nothing behind.
    DisposeValue(&value);
    if (!passes) {
      platform::Log(platform::LogLevel::kInfo,
                    "a posted entry is refused: " + forms::EntryMessageText(refusal));
      return false;
    }
  }
  return true;
}

bool SessionPostedForm::AskAreYouSure() { return shell::AskAreYouSure(nullptr); }

SInt32 SessionPostedForm::PageCount() {
  // A context without a form reports no pages.
  return context_->form != nullptr ? forms::FormRecord::pageCount::Get(context_->form) : 0;
}
SInt32 SessionPostedForm::CurrentPage() { return context_->currentPage; }
void SessionPostedForm::ShowPage(SInt32 page) { context_->SetCurrentPage(page); }

// Runs the object's method through its runtime object with the click event; the method number
// passed in is not used. A record with no runtime object runs nothing.
void SessionPostedForm::RunObjectMethod(Handle object, SInt16) {
  forms::VFormObject* runtime = forms::VFormObject::OfRecord(object);
  if (runtime != nullptr) (void)runtime->RunObjectMethod(kPostedClickEvent);
}
// A window's click handling tracks the mouse and redraws; a page has done
// both in the browser, so the context only recomputes its buttons.
void SessionPostedForm::RunFormClickHandling(Handle) { context_->MarkControlsDirty(); }
void SessionPostedForm::RunFormMethod(SInt32 event) {
  (void)context_->RunFormMethod(event, -1, nullptr);
}

bool SessionPostedForm::DialogMode() { return context_->IsProgramDialog(); }
// Outside calls of a web process's form wait with its session (WebFormWaits.h)
// and are run there between requests: none is pending here.
bool SessionPostedForm::HasPendingOutsideCall() { return false; }
void SessionPostedForm::RunPendingOutsideCall() {}
void SessionPostedForm::RunObjectAndFormEvent(SInt32 event) {
  (void)forms::RunObjectAndFormEvent(context_, event, 0, nullptr, nullptr, true);
}

}  // namespace server
