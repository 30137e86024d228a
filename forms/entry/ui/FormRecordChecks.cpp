// The tests between an entry and a saved record: fields whose table marks
// them mandatory and field objects the form marks so, each refusing an
// empty value with one alert that names the field and where it lives.
#include <algorithm>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/PStrings.h"
#include "shell/LanguageSymbols.h"
#include "shell/ui/Alerts.h"

namespace forms {

namespace {

// The symbol is a Pascal string: byte 0 holds its length and the text starts at byte 1, so the
// length is passed along and no terminating zero is looked for.
std::string SymbolText(SInt16 n) {
  ConstStringPtr p = shell::LanguageSymbol(n);
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

std::string Item(SInt16 item) { return shell::FormatAlertText(kMandatoryAlertList, item, {}); }

// Items 1, the field, 2, then where the field lives (item 4 and the table
// in brackets, or item 3 and the subtable field), then item 5.
void ShowMandatoryAlert(const std::string& field, bool inSubtable, const std::string& where) {
  // For a field Name in a table People the text reads item 1, Name, item 2, item 4, the opening
  // symbol, People, the closing symbol, item 5. The symbols enclose a table's name only, not a
  // subtable field's.
  std::string text = Item(1) + field + Item(2);
  if (inSubtable)
    text += Item(3) + where;
  else
    text += Item(4) + SymbolText(shell::kSymbolTableOpen) + where +
            SymbolText(shell::kSymbolTableClose);
  text += Item(5);
  Str255 message;
  // A Str255 has a single length byte, so at most 255 bytes fit. A longer text is cut at its end,
  // which loses item 5 first and then the place, while the field name near the front survives
  // longest.
  MakePString(text.data(), message, SInt16(std::min<size_t>(text.size(), 255)));
  shell::ShowAlert(message);
}

// Walks the fields of `table` in `record`; a subtable's subrecords are
// walked with the subtable's fields, the alert naming the subtable field.
bool FirstEmptyMandatoryField(const TableStructure& table, const RecordBuffer& record,
                              std::string* field, std::string* subtableField) {
  for (SInt16 n = 1; n <= table.FieldCount(); ++n) {
    FieldDescriptor d = table.Field(n);
    if (d.IsSubtable()) {
      const TableStructure* sub = table.Subtable(n);
      // Field numbers start at 1 and the vector at 0, so field 3 uses entry 2. A record with fewer
      // entries than n holds no subrecords for this field, and the field is skipped instead of
      // being read past the end.
      if (sub == nullptr || size_t(n) > record.subrecords.size()) continue;
      for (const RecordBuffer* r = record.subrecords[size_t(n - 1)].first; r != nullptr;
           r = r->NextSubrecord()) {
        std::string inner;
        // The name found deeper down goes to inner and is dropped, because each level writes its
        // own subtable field on the way out. With subtables inside subtables the alert therefore
        // names the innermost field and the outermost subtable field.
        if (FirstEmptyMandatoryField(*sub, *r, field, &inner)) {
          *subtableField = GetFieldDisplayName(table, n, 0);
          return true;
        }
      }
      continue;
    }
    if ((d.Flags() & kFieldMandatory) == 0 || !IsMandatoryValueEmpty(table, record, n)) continue;
    *field = GetFieldDisplayName(table, n, 0);
    return true;
  }
  return false;
}

}  // namespace

bool IsMandatoryValueEmpty(const TableStructure& table, const RecordBuffer& record, SInt16 field) {
  FieldValue v;
  // A value that cannot be read counts as filled, so a read error does not block the save here.
  if (GetRecordFieldValue(table, record, field, &v) != noErr) return false;
  switch (table.Field(field).Type()) {
    // Byte 0 of the alpha value is its length.
    case kFieldAlpha: return v.alpha[0] == 0;
    case kFieldReal: return v.real == 0;
    case kFieldText:
    case kFieldPicture: return v.handle == nullptr || v.size == 0;
    case kFieldDate: return v.day == 0 && v.month == 0 && v.year == 0;
    case kFieldInteger: return v.word == 0;
    case kFieldLongint:
    case kFieldTime: return v.longValue == 0;
    case kFieldInteger64: return v.wide == 0;
    default: return false;
  }
}

bool CheckMandatoryFields(TableStructure* table, RecordBuffer* record, const std::string& tableName,
                          saisierec*) {
  if (table == nullptr || record == nullptr) return false;
  std::string field, subtableField;
  if (!FirstEmptyMandatoryField(*table, *record, &field, &subtableField)) return false;
  // The walk sets subtableField only when the empty field lies in a subrecord, so an empty string
  // here means a field of the table itself.
  if (subtableField.empty())
    ShowMandatoryAlert(field, false, tableName);
  else
    ShowMandatoryAlert(field, true, subtableField);
  return true;
}

bool CheckMandatoryObjects(saisierec* context) {
  for (VFormObjectIterator it(context); it.Current() != nullptr; it.Next()) {
    Handle r = it.Current();
    if (FormObjectRecord::kind::Get(r) != kFieldObject) continue;
    Handle extra = FieldObjectRecord::extraRecord::GetHandle(r);
    // Both marks are needed: a field object that is marked but not enterable is passed over, since
    // the user could not fill it there.
    if (extra == nullptr || ObjectExtraRecord::option6::Get(extra) == 0 ||
        ObjectExtraRecord::enterable::Get(extra) == 0)
      continue;
    VFormObject* object = VFormObject::OfRecord(r);
    TableStructure* table = nullptr;
    SInt16 field = 0;
    RecordBuffer* record = nullptr;
    if (object == nullptr || !object->GetFieldRef(&table, &field, &record)) continue;
    // The order matters: the pointers and the range 1 to FieldCount are tested before
    // IsMandatoryValueEmpty looks the field up by its number.
    if (table == nullptr || record == nullptr || field <= 0 || field > table->FieldCount() ||
        !IsMandatoryValueEmpty(*table, *record, field))
      continue;
    ShowMandatoryAlert(GetFieldDisplayName(*table, field, 0), false,
                       GetTableDisplayName(*table, 0));
    return true;
  }
  return false;
}

bool CheckRecordBeforeSave(saisierec* context) {
  if (context->noRecordChecks || context->queryMode || context->listMode) return false;
  // The table's own fields are tested before the form's objects, and the first failure returns, so
  // the user sees one alert per attempt. Without a table or table context only the objects are
  // tested.
  if (context->table != nullptr && context->tableContext != nullptr &&
      CheckMandatoryFields(context->table, context->tableContext->GetCurrentRecord(),
                           GetTableDisplayName(*context->table, 0), context))
    return true;
  return CheckMandatoryObjects(context);
}

}  // namespace forms
