#include "forms/entry/ui/EnteredValueEntry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ChoiceListItems.h"
#include "forms/entry/ui/EntryFilterTextEdit.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "language/core/LangArrays.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/Alerts.h"

namespace forms {

namespace {

// Counts one more form event in progress for the object's data-entry
// context while the entry is converted and checked, so that what a check
// shows does not run the window's deferred work.
class EventNestingHold {
 public:
  explicit EventNestingHold(VFormContext* context) : input_(dynamic_cast<saisierec*>(context)) {
    if (input_ != nullptr) ++input_->eventNesting;
  }
  ~EventNestingHold() {
    if (input_ != nullptr) --input_->eventNesting;
  }
  EventNestingHold(const EventNestingHold&) = delete;
  EventNestingHold& operator=(const EventNestingHold&) = delete;

 private:
  saisierec* input_;
};

// The record's re-read option: an alpha, text or string entry is read
// again, whole, from the object's text before it is stored.
bool RereadsWholeText(Handle record) {
  const UInt8 kind = FormObjectRecord::kind::Get(record);
  if (kind == kFieldObject) return FieldObjectRecord::fieldByte70::Get(record) != 0;
  if (kind == kVariableObject) return VariableObjectRecord::varByte78::Get(record) != 0;
  return false;
}

bool IsTextKind(UInt8 type) {
  return type == kAlphaType || type == kTextType || type == kFixedStringType;
}

// A text value of the object's whole text (Mac Roman, as values hold it).
LangValue WholeTextOf(VFormObject* object) {
  VText text;
  object->GetText(text);
  std::string bytes(size_t(text.GetLength()) * 2 + 1, '\0');
  bytes.resize(size_t(text.ToBlock(bytes.data(), SInt32(bytes.size()), kCharSetMacRoman)));
  LangValue value;
  (void)MakeTextValue(&value, bytes.data(), SInt32(bytes.size()));
  return value;
}

// The characters typed into the object's filter out of the text value: a
// new text value the caller disposes.
LangValue EnteredCharacters(VFormObject* object, const LangValue& text) {
  LangValue entered;
  if (text.type != kTextType) {
    CopyValue(&text, &entered);
    return entered;
  }
  Handle out = NewHandle(0);
  if (out == nullptr) {
    CopyValue(&text, &entered);
    return entered;
  }
  GetFilteredTEText(text.handle, out, object->GetCompiledEntryFilter());
  HLock(out);
  (void)MakeTextValue(&entered, *out, SInt32(GetHandleSize(out)));
  HUnlock(out);
  DisposeHandle(out);
  return entered;
}

// The items a list-fed variable takes: the item list stored with its
// record (a 16-bit count at byte 4, then the length-prefixed texts), read
// only as far as the handle holds.
bool StoredItems(Handle record, std::vector<std::string>* items) {
  Handle list = VariableObjectRecord::designData::GetHandle(record);
  if (list == nullptr || *list == nullptr) return false;
  const Size size = GetHandleSize(list);
  if (size < 6) return false;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  const SInt32 count = SInt16(UInt16(bytes[4] << 8 | bytes[5]));
  Size at = 6;
  for (SInt32 i = 0; i < count && at < size; ++i) {
    const Size n = bytes[at];
    if (n > size - at - 1) break;
    items->emplace_back(reinterpret_cast<const char*>(bytes + at + 1), size_t(n));
    at += 1 + n;
  }
  return true;
}

bool IsListFedKind(UInt8 displayKind) {
  switch (displayKind) {
    case 5:
    case 6:
    case 16:
    case 21:
    case 25:
    case 26: return true;
    default: return false;
  }
}

}  // namespace

void ShowEntryMessage(const EntryMessage& message) {
  if (!message.IsSet()) return;
  const std::string text = EntryMessageText(message);
  Str255 shown;
  shown[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(shown + 1, text.data(), shown[0]);
  shell::ShowAlert(shown);
}

bool StoreEnteredText(VFormObject* object, bool quiet, SInt32 currentRecord,
                      const LangValue& text) {
  if (object == nullptr) return false;
  // (A hierarchical list variable keeps its own in-place edit; lists are
  // not made on this platform yet, so no variable names a live one.)
  LangValue current;
  if (!object->GetValue(&current, nullptr, false)) current = LangValue{};
  LangValue value;
  CopyValue(&current, &value);
  EntryMessage refusal;
  bool accepted = false;
  {
    const EventNestingHold nesting(object->GetContext());
    LangValue whole;
    const bool reread =
        IsTextKind(value.type) && !quiet && RereadsWholeText(object->GetObjectRecord());
    if (reread) whole = WholeTextOf(object);
    const LangValue& typed = reread ? whole : text;
    LangValue entered;
    if (value.type == kDateType || value.type == kTimeType)
      CopyValue(&typed, &entered);
    else
      entered = EnteredCharacters(object, typed);
    DisposeValue(&whole);
    accepted = ConvertEnteredText(entered, &value, quiet, object->GetEntryInfo(false), &refusal);
    DisposeValue(&entered);
    ShowEntryMessage(refusal);
    if (accepted && !quiet && object->GetKind() == kFieldObject)
      accepted = CheckUniqueField(object, value, currentRecord);
  }
  if (accepted) object->SetValue(value, true);
  DisposeValue(&value);
  return accepted;
}

bool CheckUniqueField(VFormObject* field, const LangValue& value, SInt32 currentRecord) {
  TableStructure* table = nullptr;
  SInt16 number = 0;
  RecordBuffer* record = nullptr;
  if (field == nullptr || !field->GetFieldRef(&table, &number, &record) || table == nullptr)
    return true;
  EntryMessage refusal;
  if (CheckUniqueFieldValue(table->TableNumber(), number, value, currentRecord, &refusal))
    return true;
  ShowEntryMessage(refusal);
  if (record != nullptr) ClearFieldChanged(*record, number);
  return false;
}

void FillObjectItemsFromList(VFormObject* object) {
  if (object == nullptr || object->GetKind() != kVariableObject) return;
  Handle record = object->GetObjectRecord();
  const UInt8 displayKind = VariableObjectRecord::displayKind::Get(record);
  if (!IsListFedKind(displayKind)) return;
  std::vector<std::string> items;
  const bool stored = StoredItems(record, &items);
  bool fromChoiceList = false;
  if (!stored && displayKind != 16) {
    Handle extra = object->GetEntryInfo(false);
    const SInt16 listId = extra != nullptr ? ObjectExtraRecord::reference1::Get(extra) : 0;
    if (listId == 0 || listId == -1) return;
    std::vector<ChoiceListItem> list;
    (void)LoadChoiceListItems(listId, &list);  // what was read before a short read still counts
    for (const ChoiceListItem& item : list) items.push_back(item.text);
    fromChoiceList = true;
  } else if (!stored) {
    return;
  }
  LangValue value;
  if (!object->GetValue(&value, nullptr, false)) value = LangValue{};
  const shell::taskuser* process = shell::CurrentProcessRecord();
  const bool dialogVariables = shell::DialogVariablesCurrent(process);
  // A value the dialog's caller set stays, and so does what compiled code
  // made, unless it is a text array of the object's own.
  if (value.type != kUndefinedType && dialogVariables) return;
  if (!dialogVariables && CodeRunnerActive() && value.type != kUndefinedType &&
      value.type != kTextArrayType)
    return;
  SInt32 wanted = value.type == kTextArrayType ? value.array.current : 1;
  if (fromChoiceList && (displayKind == 21 || displayKind == 26) && wanted == 0) wanted = 1;
  LangValue array;
  NewTextArrayValue(&array);
  for (const std::string& item : items) {
    Str255 text;
    text[0] = UInt8(std::min<size_t>(item.size(), 255));
    std::memcpy(text + 1, item.data(), text[0]);
    if (!AppendArrayElement(&array, text)) break;
  }
  const SInt32 count = array.array.count;
  if (fromChoiceList)
    array.array.current = SInt16(std::min(wanted, count));
  else if (count >= wanted)
    array.array.current = SInt16(wanted);
  object->SetValue(array, true);
  DisposeValue(&array);
}

void FillFormListObjects(Handle firstRecord) {
  for (Handle r = firstRecord; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (FormObjectRecord::kind::Get(r) != kVariableObject) continue;
    FillObjectItemsFromList(VFormObject::OfRecord(r));
  }
}

bool IsObjectEnterableByRecord(Handle record) {
  if (record == nullptr) return false;
  switch (FormObjectRecord::kind::Get(record)) {
    case kFieldObject: {
      if (FieldObjectRecord::fieldOption96::Get(record) != 0) return true;
      Handle extra = FieldObjectRecord::extraRecord::GetHandle(record);
      return extra == nullptr || ObjectExtraRecord::enterable::Get(extra) != 0;
    }
    case kVariableObject: {
      if (VariableObjectRecord::takesFocus::Get(record) != 0 ||
          VariableObjectRecord::listOption::Get(record) != 0)
        return true;
      Handle extra = VariableObjectRecord::extraRecord::GetHandle(record);
      return extra == nullptr || ObjectExtraRecord::enterable::Get(extra) != 0;
    }
    case kSubformObject: return (SubformObjectRecord::subformFlags::Get(record) & 0x18) != 0;
    case kListBoxObject: {
      VFormObject* object = VFormObject::OfRecord(record);
      return object != nullptr && object->AcceptsFocusAt(1, -1);
    }
    default: return false;
  }
}

}  // namespace forms
