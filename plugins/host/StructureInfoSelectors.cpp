/*
 * Answers plug-in questions about tables and fields by reading a request block and writing the
 * answer into that same block. Most services first turn the view code in longs[3] into a choice
 * between the real structure, the registered display names and the visible tables, then translate
 * the caller's number to a real table or field before reading it. No state is kept here: the open
 * structure and the registrations are consulted anew on each call. A bad table gives error 4001
 * and a bad field 4003, while the text search reports a miss as zeros without an error.
 */
#include "plugins/host/StructureInfoSelectors.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/SortOrder.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/StructureLookups.h"
#include "language/core/TokenizedCode.h"
#include "shell/LanguageSymbols.h"

namespace plugins {
namespace {

// The display names a plug-in sees are those of list 0.
constexpr SInt16 kDisplayList = 0;
// Names go out in `text` cut to this length.
constexpr size_t kNameLimit = 247;
constexpr size_t kFieldPartLimit = 80;

enum class StructureView { kReal, kRegistered, kVisible };

SInt32 RegistrationCount() { return DisplayNameRegistrationCount(kDisplayList); }

// The view selectors 9 to 11 answer in.
StructureView TableView(SInt32 code) {
  // Once a registration exists, both view codes give the registered view; they differ only without
  // one. In a structure of four tables with two visible, code 911 then counts 4 and code 912
  // counts 2.
  const bool registered = RegistrationCount() > 0;
  if (code == kRegisteredView)
    return registered ? StructureView::kRegistered : StructureView::kReal;
  if (code == kVisibleView)
    return registered ? StructureView::kRegistered : StructureView::kVisible;
  return StructureView::kReal;
}

// Writes a length byte followed by the characters, with no closing zero. The limit must not exceed
// 255, or the length byte would wrap, and `out` needs room for limit + 1 bytes.
void PutText(unsigned char* out, const std::string& text, size_t limit) {
  const size_t n = std::min(text.size(), limit);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string PascalText(const unsigned char* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Subtable fields count here when visible, unlike in IsVisibleTable. A table with Name, an
// invisible Age, a subtable Children and Town gives 3.
SInt16 VisibleFieldCount(const TableStructure& s) {
  SInt16 n = 0;
  for (SInt16 f = 1; f <= s.FieldCount(); ++f)
    if (s.Field(f).IsVisibleEntry()) ++n;
  return n;
}

// Only a null pointer can be told apart here, so a caller using table number 0 must have put a
// TableStructure in handleOrPtr.
const TableStructure* FieldArrayOf(const HostParamBlock* b) {
  return static_cast<const TableStructure*>(b->handleOrPtr);
}

// The field count a registration answers with: its own list's, or the
// table's visible fields when it uses the table's own.
SInt16 RegisteredFieldCount(const DisplayNameRegistration& r) {
  // A negative count means the registration has no field list of its own; 0 is a list that is
  // present but empty.
  if (r.fieldCount >= 0) return r.fieldCount;
  return r.structure != nullptr ? VisibleFieldCount(*r.structure) : 0;
}

// Kept unsigned so that a word with bit 15 set widens to a positive number in longs[3] instead of
// a negative one.
UInt16 AttributeWord(const FieldDescriptor& d) { return UInt16(d.Get16(kFdFlags)); }

void CountTables(HostParamBlock* b) {
  switch (TableView(b->longs[3])) {
    case StructureView::kReal: b->longs[0] = OpenTableStructures().Count(); break;
    case StructureView::kRegistered: b->longs[0] = RegistrationCount(); break;
    case StructureView::kVisible: {
      SInt32 n = 0;
      for (SInt16 t = 1; t <= OpenTableStructures().Count(); ++t)
        if (IsVisibleTable(t)) ++n;
      b->longs[0] = n;
      break;
    }
  }
}

void CountFields(HostParamBlock* b) {
  // Cleared first, so that a failed request answers 0 instead of whatever the caller left in the
  // slot.
  b->longs[0] = 0;
  // Table 0 is settled before the view is looked at, so a field array is counted in full,
  // invisible fields included, under whichever view code.
  if (b->tableNumber == 0) {
    const TableStructure* s = FieldArrayOf(b);
    if (s == nullptr) {
      b->error = 4001;
      return;
    }
    b->longs[0] = s->FieldCount();
    return;
  }
  switch (TableView(b->longs[3])) {
    case StructureView::kVisible: {
      const SInt16 t = NthVisibleTable(b->tableNumber);
      if (t == 0) {
        b->error = 4001;
        return;
      }
      // The structure needs no null test: NthVisibleTable returns only numbers for which
      // IsVisibleTable found one.
      b->longs[0] = VisibleFieldCount(*OpenTableStructures().Structure(t));
      break;
    }
    case StructureView::kRegistered: {
      const DisplayNameRegistration* r = DisplayNameRegistrationAt(kDisplayList, b->tableNumber);
      if (r == nullptr) {
        b->error = 4001;
        return;
      }
      b->longs[0] = RegisteredFieldCount(*r);
      break;
    }
    case StructureView::kReal: {
      const TableStructure* s = OpenTableStructures().Structure(b->tableNumber);
      if (s == nullptr) {
        b->error = 4001;
        return;
      }
      b->longs[0] = s->FieldCount();
      break;
    }
  }
}

// Each view reduces the caller's number to a real table number in `t`, which stays 0 when nothing
// matches. One test after the switch then covers the failures, and the block's text is written
// only past it, so a failed request keeps the caller's text.
void TableNameAndAttributes(HostParamBlock* b) {
  TableStructureList& tables = OpenTableStructures();
  SInt16 t = 0;
  std::string name;
  switch (TableView(b->longs[3])) {
    case StructureView::kVisible:
      t = NthVisibleTable(b->tableNumber);
      if (t != 0) name = tables.Name(t);
      break;
    case StructureView::kRegistered:
      if (const DisplayNameRegistration* r =
              DisplayNameRegistrationAt(kDisplayList, b->tableNumber);
          r != nullptr && r->structure != nullptr) {
        // The name comes from the registration but the attributes from the real table, hence the
        // step back to its table number.
        t = r->structure->TableNumber();
        name = GetTableDisplayName(*r->structure, kDisplayList);
      }
      break;
    case StructureView::kReal:
      if (b->tableNumber >= 1 && b->tableNumber <= tables.Count()) {
        t = b->tableNumber;
        name = tables.Name(t);
      }
      break;
  }
  const TableRecord* record = t != 0 ? tables.Record(t) : nullptr;
  if (record == nullptr) {
    b->error = 4001;
    return;
  }
  PutText(b->text, name, kNameLimit);
  b->longs[0] = record->invisible != 0 ? 1 : 0;
  // This answer is inverted: 1 means the second flag is clear. An ordinary table with a visible
  // field gives 0, 1, 1; one with both flags set gives 1, 0, 0.
  b->longs[1] = record->secondFlag == 0 ? 1 : 0;
  b->longs[2] = IsVisibleTable(t) ? 1 : 0;
}

void FieldNameAndAttributes(HostParamBlock* b) {
  // Saved now because longs[3] is also an output and is overwritten with the attribute word at the
  // end.
  const SInt32 view = b->longs[3];
  const bool byRegistration = view == kRegisteredView && RegistrationCount() > 0;
  const TableStructure* s = nullptr;
  if (b->tableNumber == 0) {
    s = FieldArrayOf(b);
  } else if (byRegistration) {
    if (const DisplayNameRegistration* r = DisplayNameRegistrationAt(kDisplayList, b->tableNumber))
      s = r->structure;
  } else {
    s = OpenTableStructures().Structure(b->tableNumber);
  }
  if (s == nullptr) {
    b->error = 4001;
    return;
  }
  // The lookup goes by structure, not by the caller's number, so a field array passed as table 0
  // takes the same path as a numbered table.
  const DisplayNameRegistration* r =
      view == kRegisteredView ? FindTableRegistration(*s, kDisplayList) : nullptr;
  // Without a list of its own the registration does not renumber fields, and the table's own
  // numbers apply, invisible fields counted.
  if (r != nullptr && r->fieldCount < 0) r = nullptr;
  // The smaller of the stated count and the actual list size keeps the index into `fields` within
  // bounds.
  const SInt16 count = r != nullptr
                           ? SInt16(std::min<size_t>(size_t(r->fieldCount), r->fields.size()))
                           : s->FieldCount();
  if (b->fieldNumber < 1 || b->fieldNumber > count) {
    b->error = 4003;
    return;
  }
  const SInt16 field = r != nullptr ? r->fields[size_t(b->fieldNumber - 1)].field : b->fieldNumber;
  // A registration naming a field the table no longer has is no field.
  if (field < 1 || field > s->FieldCount()) {
    b->error = 4003;
    return;
  }
  const FieldDescriptor d = s->Field(field);
  PutText(b->text,
          view == kRegisteredView ? GetFieldDisplayName(*s, field, kDisplayList) : d.Name(),
          kNameLimit);
  b->longs[0] = d.Type();
  // On input this slot may have held the field array, so it is replaced only after `s` has been
  // taken from it. The pointer handed out still belongs to the structure; passed back with table
  // number 0, it lets the caller ask about the subtable's fields.
  b->handleOrPtr = d.IsSubtable() ? s->Subtable(field) : nullptr;
  b->longs[1] = d.AlphaLength();
  const UInt16 attributes = AttributeWord(d);
  b->longs[2] = (attributes & 0x8000) != 0 ? 1 : 0;
  b->longs[3] = attributes;
}

// Registered view: "[Display name]Field display name" against the
// registrations in order; the two parts are handed back in text and text2.
void FindRegisteredField(HostParamBlock* b) {
  // Copied out first, because the same buffer later receives the table part. "[Animals]Species" is
  // split at the last closing symbol into "Animals" and "Species"; without a closing symbol, the
  // whole text is the field part.
  const std::string text = PascalText(b->text);
  const std::string open = PascalText(shell::LanguageSymbol(shell::kSymbolTableOpen));
  const std::string close = PascalText(shell::LanguageSymbol(shell::kSymbolTableClose));
  std::string tablePart, fieldPart = text;
  // An empty closing symbol would be found at the end of the text and turn all of it into the
  // table part.
  const size_t at = close.empty() ? std::string::npos : text.rfind(close);
  if (at != std::string::npos) {
    tablePart = text.substr(0, at);
    tablePart.erase(0, std::min(open.size(), tablePart.size()));
    fieldPart = text.substr(at + close.size());
  }
  // The cut applies to the comparison below as well as to the copy in text2, so a longer field
  // name is matched by its first 80 characters only.
  fieldPart.resize(std::min(fieldPart.size(), kFieldPartLimit));
  std::memset(b->text2, 0, sizeof b->text2);
  std::memcpy(b->text2, fieldPart.data(), fieldPart.size());
  PutText(b->text, tablePart, kNameLimit);

  Str255 wantedTable, wantedField;
  PutText(wantedTable, tablePart, 255);
  PutText(wantedField, fieldPart, 255);
  const auto same = [](ConstStr255Param a, const std::string& name) {
    Str255 other;
    PutText(other, name, 255);
    return CompareVariableNames(a, other) == kCompareEqual;
  };
  b->tableNumber = 0;
  b->fieldNumber = 0;
  const SInt32 count = RegistrationCount();
  for (SInt32 i = 1; i <= count; ++i) {
    const DisplayNameRegistration* r = DisplayNameRegistrationAt(kDisplayList, i);
    if (r == nullptr || r->structure == nullptr) continue;
    if (!same(wantedTable, GetTableDisplayName(*r->structure, kDisplayList))) continue;
    // The answer is the registration's index, not the real table number. The first table name that
    // matches ends the search, so when its field is not found the table number stays set and the
    // field number is 0.
    b->tableNumber = SInt16(i);
    if (r->fieldCount >= 0) {
      for (size_t f = 0; f < r->fields.size(); ++f)
        if (same(wantedField, r->fields[f].name)) {
          // The position in the registered list, from 1, which may differ from the field's number
          // in its table.
          b->fieldNumber = SInt16(f + 1);
          break;
        }
    } else {
      for (SInt16 f = 1; f <= r->structure->FieldCount(); ++f)
        if (same(wantedField, r->structure->Field(f).Name())) {
          b->fieldNumber = f;
          break;
        }
    }
    return;
  }
}

void FindField(HostParamBlock* b) {
  const SInt32 view = b->longs[3];
  if (view == kRegisteredView && RegistrationCount() > 0) {
    FindRegisteredField(b);
    return;
  }
  language::CodeToken token;
  language::ParseFieldReferenceText(b->text, &token);
  SInt16 table = language::TokenWord(token.bytes, 4), field = language::TokenWord(token.bytes, 2);
  if (view == kRegisteredView) {
    // Without registrations this view is the visible structure.
    TableStructureList& tables = OpenTableStructures();
    const TableStructure* s = tables.Structure(table);
    // A hidden table or field clears both numbers, so the caller cannot tell it from a name that
    // does not exist. A table named alone has field 0 and is judged by its table entry only.
    if (s == nullptr || !tables.IsTableVisibleEntry(table) ||
        (field >= 1 && field <= s->FieldCount() && !s->Field(field).IsVisibleEntry()))
      table = field = 0;
  }
  b->tableNumber = table;
  b->fieldNumber = field;
}

void RelationAndChoiceList(HostParamBlock* b) {
  // Emptied before the checks, so no old text survives, whether the request fails or the field has
  // no choice list.
  b->text[0] = 0;
  const TableStructure* s =
      b->tableNumber == 0 ? FieldArrayOf(b) : OpenTableStructures().Structure(b->tableNumber);
  if (s == nullptr) {
    b->error = 4001;
    return;
  }
  if (b->fieldNumber < 1 || b->fieldNumber > s->FieldCount()) {
    b->error = 4003;
    return;
  }
  const FieldDescriptor d = s->Field(b->fieldNumber);
  if (d.IsSubtable()) {
    b->longs[0] = 0;
    b->longs[1] = 0;
    b->longs[3] = 0;
    return;
  }
  b->longs[0] = d.RelatedTable();
  b->longs[1] = d.RelatedField();
  b->longs[3] = AttributeWord(d);
  // The name is looked up only when the field has both an id and the choice list flag; an id not
  // found in the lists leaves the text empty.
  if (d.ChoiceListId() != -1 && (d.Flags() & kFieldChoiceList) != 0) {
    const SInt16 position = language::FindChoiceListIndexById(d.ChoiceListId());
    if (position > 0) language::GetChoiceListNameAt(b->text, position);
  }
}

// longs[0] is the question on entry (1 load, 2 save) and the answer on return. Other values come
// back unchanged, but a table number out of range answers 0 for all of them, without an error.
void MayLoadOrSave(HostParamBlock* b) {
  const SInt16 t = b->tableNumber;
  if (t < 1 || t > OpenTableStructures().Count()) {
    b->longs[0] = 0;
    return;
  }
  if (b->longs[0] == 1)
    b->longs[0] = MayAccessRecords(t, false) ? 1 : 0;
  else if (b->longs[0] == 2)
    b->longs[0] = MayAccessRecords(t, true) ? 1 : 0;
}

}  // namespace

bool IsVisibleTable(SInt16 table) {
  TableStructureList& tables = OpenTableStructures();
  const TableStructure* s = tables.Structure(table);
  if (s == nullptr || !tables.IsTableVisibleEntry(table)) return false;
  for (SInt16 f = 1; f <= s->FieldCount(); ++f) {
    const FieldDescriptor d = s->Field(f);
    // A visible subtable field alone does not make its table visible.
    if (!d.IsSubtable() && d.IsVisibleEntry()) return true;
  }
  return false;
}

SInt16 NthVisibleTable(SInt32 n) {
  if (n < 1) return 0;
  SInt32 seen = 0;
  // `seen` grows only on visible tables, since the second test runs only after the first succeeds.
  // If tables 1 and 4 of four are visible, n = 2 skips 2 and 3 and returns 4.
  for (SInt16 t = 1; t <= OpenTableStructures().Count(); ++t)
    if (IsVisibleTable(t) && ++seen == n) return t;
  return 0;
}

// The services are local to this source, so this list is what makes them reachable; a new one must
// be added here under the number its callers use.
void RegisterStructureInfoSelectors(
    const std::function<void(SInt32, std::function<void(HostParamBlock*)>)>& add) {
  add(9, CountTables);
  add(10, CountFields);
  add(11, TableNameAndAttributes);
  add(12, FieldNameAndAttributes);
  add(50, FindField);
  add(131, RelationAndChoiceList);
  add(533, MayLoadOrSave);
}

}  // namespace plugins
