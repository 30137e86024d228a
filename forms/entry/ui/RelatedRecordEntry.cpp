/*
 * Connects the value typed into a relation's field with the record it names in the related table.
 * The lookup searches that table for the value, makes the matches its selection and loads the
 * first one; the offer then searches again and, when there is no match, can ask the user to create
 * the record in the related table's own input form. Both read the value from the record buffer,
 * not from the object, so it must be stored there before they are called. Small scope objects
 * change process-wide or form-wide state meanwhile and put it back on each return path.
 */
#include "forms/entry/ui/RelatedRecordEntry.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/TableState.h"
#include "engine/index/query/CriterionLine.h"
#include "engine/index/query/QueryByCriteria.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/sort/FieldKey.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/EnteredValues.h"
#include "forms/entry/ui/ApplicationFormsMode.h"
#include "forms/entry/ui/EnteredValueEntry.h"
#include "forms/entry/ui/FormDialogToolkit.h"
#include "forms/entry/ui/FormDialogVariables.h"
#include "forms/entry/ui/FormWindowGeometry.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/TableFormDialogLoop.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/core/VUniString.h"
#include "language/core/TableFormRefs.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "shell/LanguageSymbols.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace forms {

namespace {

// The 'STR#' list and item of the refusal shown to a user who may not
// create records in the related table.
constexpr SInt16 kRelatedMessages = 160;
// The same message takes the related table's name as its parameter.
constexpr SInt16 kMayNotCreateItem = 2;

// The field behind a field object, when it is a relation's many end of a
// type an index can hold.
struct RelatedField {
  TableStructure* structure = nullptr;
  SInt16 table = 0;  // the field's table (the form's when the object names none)
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  UInt8 type = 0;
  SInt16 relatedTable = 0;
  SInt16 relatedField = 0;
  UInt8 relationBits = 0;
};

// True does not promise a record or a relation: the record may be null and the related table 0, so
// callers test both. After false the result may be partly filled and must not be used.
bool GetRelatedField(VFormObject* object, RelatedField* out) {
  if (object == nullptr) return false;
  if (!object->GetFieldRef(&out->structure, &out->field, &out->record)) return false;
  if (out->structure == nullptr || out->field < 1 || out->field > out->structure->FieldCount())
    return false;
  const FieldDescriptor d = out->structure->Field(out->field);
  out->type = d.Type();
  if (!IsIndexableFieldType(out->type)) return false;
  out->table = out->structure->TableNumber();
  // A structure numbered 0 does not say which table it is, so the form's table stands in; it stays
  // 0 when the form has none.
  if (out->table == 0 && object->GetContext() != nullptr && object->GetContext()->table != nullptr)
    out->table = object->GetContext()->table->TableNumber();
  out->relatedTable = d.RelatedTable();
  out->relatedField = d.RelatedField();
  out->relationBits = d.Flags2();
  return true;
}

SInt16 FormTableOf(VFormObject* object) {
  VFormContext* context = object->GetContext();
  return context != nullptr && context->table != nullptr ? context->table->TableNumber() : 0;
}

saisierec* InputContextOf(VFormObject* object) {
  VFormContext* context = object->GetContext();
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

// Counts the form context's event nesting up for a scope, so that the
// form window leaves posted focus and page changes alone meanwhile.
class EventNesting {
 public:
  explicit EventNesting(saisierec* context) : context_(context) {
    if (context_ != nullptr) ++context_->eventNesting;
  }
  ~EventNesting() {
    // The form may be closed while the scope lasts, so the context is touched again only if it
    // still exists.
    if (context_ != nullptr && IsInputContextAlive(context_)) --context_->eventNesting;
  }
  EventNesting(const EventNesting&) = delete;
  EventNesting& operator=(const EventNesting&) = delete;

 private:
  saisierec* context_;
};

// Adds tables to the running process's set of tables whose automatic
// relations are not loaded, and puts the set back as it was.
class TableSetExtension {
 public:
  TableSetExtension(std::initializer_list<SInt16> tables)
      : saved_(GetEngineProcessGlobals().automaticRelationsOff) {
    for (SInt16 t : tables) GetEngineProcessGlobals().automaticRelationsOff.Add(t);
  }
  ~TableSetExtension() { GetEngineProcessGlobals().automaticRelationsOff = saved_; }
  TableSetExtension(const TableSetExtension&) = delete;
  TableSetExtension& operator=(const TableSetExtension&) = delete;

 private:
  TableSet saved_;
};

std::string AlphaText(const FieldValue& v) {
  return std::string(reinterpret_cast<const char*>(v.alpha + 1), v.alpha[0]);
}

void SetAlphaText(FieldValue* v, const std::string& text) {
  // Text longer than an alpha value can hold is cut without an error.
  const size_t n = std::min<size_t>(text.size(), kMaxAlphaLength);
  v->alpha[0] = UInt8(n);
  std::memcpy(v->alpha + 1, text.data(), n);
}

// The records of `table` whose `field` matches `key` (alpha by the queries'
// comparison, a final wildcard matching a prefix), in record order; at most
// `limit` (0: all).
OSErr FindRelatedRecords(SInt16 table, SInt16 field, const FieldKey& key, SInt32 limit,
                         std::vector<SInt32>* records) {
  // The list is emptied first, so a failed search leaves no records from an earlier one.
  records->clear();
  CriterionLine line;
  line.table = table;
  line.field = field;
  line.comparison = kCompareIsEqual;
  line.value = key;
  Handle found = NewHandle(0);
  if (found == nullptr) return memFullErr;
  OSErr err = FindByCriteria(table, {line}, false, limit, found);
  if (err == noErr)
    for (SInt32 r = FindNextSelectedBit(found, 0, table); r >= 0;
         r = FindNextSelectedBit(found, r + 1, table))
      records->push_back(r);
  DisposeHandle(found);
  return err;
}

// The name of the table's input form: the one the process chose, else the
// first of the list's default positions, else the list's first form.
void InputFormNameOf(SInt16 table, Str255 name) {
  // The name stays empty when the table has no chosen form and no usable form list.
  name[0] = 0;
  if (TableState* state = GetTableState(table)) {
    const language::TableFormRef* ref = language::TableInputForm(*state);
    if (ref != nullptr && ref->name[0] != 0) {
      std::memcpy(name, ref->name, size_t(ref->name[0]) + 1);
      return;
    }
  }
  const TableStructure* s = OpenTableStructures().Structure(table);
  if (s == nullptr || s->formList.size() < size_t(kFormListHeadSize + kFormListEntrySize)) return;
  const UInt8* list = s->formList.data();
  // The head holds two big-endian words, the number of forms and the default position, counted
  // from 1. Bytes 0, 3, 0, 2 mean three forms with the second as default, whose entry begins one
  // entry size after the head.
  const SInt16 count = SInt16((list[0] << 8) | list[1]);
  SInt16 position = SInt16((list[2] << 8) | list[3]);
  if (position < 1 || position > count) position = 1;
  const size_t at = size_t(kFormListHeadSize + (position - 1) * kFormListEntrySize);
  // An entry's name takes 32 bytes, a length byte and up to 31 characters; a list that ends inside
  // it gives no name, and a larger length byte is cut to 31.
  if (at + 32 > s->formList.size()) return;
  const UInt8 length = std::min<UInt8>(list[at], 31);
  name[0] = length;
  std::memcpy(name + 1, list + at + 1, length);
}

// The refusal to a user without the right to create records there.
void ShowMayNotCreate(SInt16 table) {
  ShowEntryMessage(
      EntryMessage{kRelatedMessages, kMayNotCreateItem, OpenTableStructures().Name(table)});
}

// Asks in the "CreateLinkedRecord" dialog whether to create a record of
// `table`; true when accepted.
bool AskToCreate(saisierec* input, SInt16 table) {
  // The graphics port is saved here as well, since the dialog draws in a window of its own.
  EventNesting nesting(input);
  GrafPtr port = nullptr;
  GetPort(&port);
  FormDialogRecord* dialog = NewFormDialog(true);
  const std::string tableName = OpenTableStructures().Name(table);
  Str255 name;
  name[0] = UInt8(std::min<size_t>(tableName.size(), 255));
  std::memcpy(name + 1, tableName.data(), name[0]);
  SetFormDialogText(dialog, "mess0", name);
  // Starting as cancelled makes a dialog that could not be loaded count as a refusal, so no record
  // is created without consent.
  UInt8 cancelled = 1;
  // The dialog is one of the program's own forms, not the structure's.
  const ApplicationFormsMode mode(shell::CurrentProcessRecord());
  const bool loaded = LoadFormDialog(kCreateLinkedRecordForm, &ZeroRect, kFormDialogModal, 1, 0,
                                     dialog, 0) == dialog;
  if (loaded) {
    Str31 ended = {0};
    // Each call handles part of the dialog's run; the loop ends when the dialog reports that it is
    // done.
    while (!RunFormDialog(dialog, ended, &cancelled, nullptr)) {
    }
  } else {
    platform::Log(platform::LogLevel::kWarning,
                  "form \"CreateLinkedRecord\" not found: no record of [" +
                      platform::LogTextFromStructure(tableName) + "] created");
  }
  DisposeFormDialog(dialog, false);
  if (port != nullptr) SetPort(port);
  return cancelled == 0;
}

}  // namespace

// Clears the masked flag bits of one field for as long as the object lives. A null table or a
// field number out of range makes it do nothing, which the destructor recognises by the null
// table.
RelatedFieldBitsHold::RelatedFieldBitsHold(TableStructure* table, SInt16 field)
    : table_(table), field_(field) {
  if (table_ == nullptr || field_ < 1 || field_ > table_->FieldCount()) {
    table_ = nullptr;
    return;
  }
  FieldDescriptor d = table_->Field(field_);
  saved_ = d.Flags() & kLinkedEntryClearedBits;
  d.SetFlags(UInt8(d.Flags() & ~kLinkedEntryClearedBits));
  // The same restoration is also left with the process as a step. It captures plain copies and not
  // this object, so it can run without it; the destructor takes it off again, which requires holds
  // and other steps to end in reverse order.
  if (shell::CurrentProcessRecord() != nullptr) {
    TableStructure* t = table_;
    const SInt16 f = field_;
    const UInt8 bits = saved_;
    shell::PushStackOverflowStep([t, f, bits] {
      FieldDescriptor owed = t->Field(f);
      owed.SetFlags(UInt8((owed.Flags() & ~kLinkedEntryClearedBits) | bits));
    });
    stepPushed_ = true;
  }
}

RelatedFieldBitsHold::~RelatedFieldBitsHold() {
  if (table_ == nullptr) return;
  FieldDescriptor d = table_->Field(field_);
  // Only the masked bits are put back, so changes made to the other flags in the meantime survive.
  d.SetFlags(UInt8((d.Flags() & ~kLinkedEntryClearedBits) | saved_));
  if (stepPushed_) shell::PopStackOverflowStep();
}

// False means that the search or the loading failed. Having nothing to look up, or finding no
// record, still gives true.
bool LookUpRelatedRecord(VFormObject* object) {
  RelatedField f;
  if (!GetRelatedField(object, &f) || f.record == nullptr) return true;
  const TableStructure* related = OpenTableStructures().Structure(f.relatedTable);
  if (f.relatedTable == 0 || f.relatedField == 0 || related == nullptr ||
      !FieldHasRelation(*f.structure, f.field) || !IsRelationAutomatic(f.table, f.field))
    return true;
  // A relation inside the form's own table: loading the record it names
  // would replace the record being entered.
  if (f.relatedTable == f.table || f.relatedTable == FormTableOf(object)) return true;

  // The wildcard prefix: the typed text gets the wildcard unless it ends
  // with it already.
  const UInt8 wildcard = shell::LanguageSymbols().wildcard;
  // Stays empty unless the relation searches by prefix, and so also tells the end of the function
  // whether the field's text has to be replaced. For "Sm" the buffer holds "Sm" and the wildcard
  // during the search; if "Smith" is found, the field becomes "Smith".
  std::string prefixed;
  if ((f.relationBits & kRelationWildcardChoice) != 0 && f.type == kFieldAlpha) {
    FieldValue value;
    if (GetRecordFieldValue(*f.structure, *f.record, f.field, &value) == noErr) {
      prefixed = AlphaText(value);
      if (!prefixed.empty() && UInt8(prefixed.back()) != wildcard) {
        prefixed.push_back(char(wildcard));
        SetAlphaText(&value, prefixed);
        if (SetRecordFieldValue(*f.structure, *f.record, f.field, value) != noErr)
          prefixed.pop_back();
      }
    }
  }

  bool answered = true;
  {
    // Automatic relations of the form's table stay off during the search and the loading; the set
    // is restored before the field is written below.
    TableSetExtension tables{FormTableOf(object)};
    EventNesting nesting(InputContextOf(object));
    FieldKey key;
    std::vector<SInt32> found;
    OSErr err = FieldKeyFromBuffer(*f.structure, *f.record, f.field, &key);
    if (err == noErr) err = FindRelatedRecords(f.relatedTable, f.relatedField, key, 0, &found);
    // The selection is replaced even when nothing matched. An empty one then goes with an unloaded
    // current record, so no earlier related record stays on show beside the new value.
    if (err == noErr) err = SelectionFromList(f.relatedTable, found.data(), SInt32(found.size()));
    if (err == noErr) {
      if (found.empty())
        UnloadCurrentRecord(f.relatedTable);
      else
        err = GotoRecord(found.front(), f.relatedTable);
    }
    answered = err == noErr;
  }

  if (prefixed.empty()) return answered;
  FieldValue value;
  if (SelectionCount(f.relatedTable) == 0) {
    // Nothing begins so: the field shows the text as typed.
    prefixed.pop_back();
    SetAlphaText(&value, prefixed);
    (void)SetRecordFieldValue(*f.structure, *f.record, f.field, value);
  } else if (TableState* state = GetTableState(f.relatedTable);
             state != nullptr && state->record != nullptr &&
             GetRecordFieldValue(*related, *state->record, f.relatedField, &value) == noErr) {
    // The field takes the whole value of the record found.
    (void)SetRecordFieldValue(*f.structure, *f.record, f.field, value);
  }
  return answered;
}

// True lets the entry go on: no offer applied, a matching record exists, the search failed, or the
// user lacks the right and the field was emptied. False means that the user declined or that the
// new record was not completed and saved.
bool OfferLinkedRecordCreation(VFormObject* object, LangValue* text) {
  RelatedField f;
  if (!GetRelatedField(object, &f) || f.record == nullptr) return true;
  TableStructure* related = OpenTableStructures().Structure(f.relatedTable);
  if (related == nullptr || f.relatedField == 0 || f.relatedField > related->FieldCount())
    return true;
  // A missing value and one that is not text count as empty, just as text of length 0 does.
  const bool empty = text == nullptr || text->type != kTextType || text->size == 0;
  // Without the propose bit nothing is asked. With it, a typed value is enough on an automatic
  // relation; the second bit asks in all cases, for an empty value and for a relation that is not
  // automatic too.
  const bool asked = (f.relationBits & kRelationProposeCreation) != 0 &&
                     ((IsRelationAutomatic(f.table, f.field) && !empty) ||
                      (f.relationBits & kRelationCreateEvenWhenEmpty) != 0);
  if (!asked) return true;

  if (!MayAccessRecords(f.relatedTable, true)) {
    ShowMayNotCreate(f.relatedTable);
    // The value is emptied in three places, the object, the record buffer and the caller's text,
    // because any one left behind would keep a value that names no record. The caller's old text
    // is disposed of before the empty one takes its place.
    object->SetText(VStr<255>(""));
    FieldValue none;
    (void)SetRecordFieldValue(*f.structure, *f.record, f.field, none);
    if (text != nullptr) {
      DisposeValue(text);
      (void)MakeTextValue(text, nullptr, 0);
    }
    return true;
  }

  saisierec* input = InputContextOf(object);
  {
    FieldKey key;
    std::vector<SInt32> found;
    EventNesting nesting(input);
    if (FieldKeyFromBuffer(*f.structure, *f.record, f.field, &key) != noErr) return true;
    // One match is enough to know that nothing has to be created, hence the limit of 1.
    if (FindRelatedRecords(f.relatedTable, f.relatedField, key, 1, &found) != noErr) return true;
    if (!found.empty()) return true;
  }
  const SInt16 formTable = FormTableOf(object);
  // Creating a record in the form's own table would replace the current record that is being
  // entered.
  if (f.relatedTable == formTable) return true;

  if (!AskToCreate(input, f.relatedTable)) return false;

  // The new record, entered in the related table's input form in the
  // window the form lends meanwhile.
  if (input != nullptr) SuspendFormWindowContext(input);
  bool created = false;
  {
    TableSetExtension tables{f.table, formTable};
    if (GotoRecord(kNewCurrentRecord, f.relatedTable) == noErr) {
      // Optional because the bits are held only when the two fields have the same type, which is
      // also the condition for copying the typed value into the new record.
      std::optional<RelatedFieldBitsHold> bits;
      const FieldDescriptor target = related->Field(f.relatedField);
      TableState* state = GetTableState(f.relatedTable);
      if (target.Type() == f.type && state != nullptr && state->record != nullptr) {
        bits.emplace(related, f.relatedField);
        FieldValue value;
        // The new record starts with the value that was typed, so that it matches the relation
        // once it is saved.
        if (GetRecordFieldValue(*f.structure, *f.record, f.field, &value) == noErr)
          (void)SetRecordFieldValue(*related, *state->record, f.relatedField, value);
      }
      Str255 formName;
      InputFormNameOf(f.relatedTable, formName);
      bool accepted = RunTableFormDialogLoop(related, formName);
      // Accepting the form saves the new record.
      if (accepted) accepted = SaveCurrentRecord(f.relatedTable) == noErr;
      // The table's state is fetched again, since running the form and saving may have changed it.
      // A record counts as created only with a real record number and no failed loading.
      state = GetTableState(f.relatedTable);
      created = accepted && state != nullptr && state->currentRecord >= 0 && !state->loadFailed;
      // The field's bits come back before the windows are unwound and the form resumes.
      bits.reset();
      if (input != nullptr && IsInputContextAlive(input)) {
        // Windows that the nested form left open are closed down to one above the depth the form
        // noted: with a depth of 2 and a count of 5, the stack goes back to 3.
        if (language::ProcessWindowStackCount() > input->windowStackDepth + 1)
          language::UnwindProcessWindowStack(SInt16(input->windowStackDepth + 1));
      }
      // The new record becomes the related table's whole selection, as a successful lookup would
      // have left it. If any step failed, the current record is unloaded so that a half-entered
      // one does not stay loaded.
      if (created) created = SelectOnlyRecord(f.relatedTable, state->currentRecord) == noErr;
      if (!created) UnloadCurrentRecord(f.relatedTable);
    }
  }
  // The form is checked once more, because it may have gone while the other form ran. Its values
  // are refreshed since they may show fields of the related table.
  if (input != nullptr && IsInputContextAlive(input)) {
    ResumeFormWindowContext(input);
    RefreshFormValues(input);
  }
  return created;
}

// The lookup has to come first: when its prefix search finds a record, it puts the full value in
// the buffer, and the offer's own search then finds that record and asks nothing. Its answer is
// ignored, so only the offer decides whether the entry goes on.
bool CheckRelatedRecordsAtEntry(VFormObject* object, LangValue* text) {
  (void)LookUpRelatedRecord(object);
  return OfferLinkedRecordCreation(object, text);
}

}  // namespace forms
