// Form events: the mask tests, an object running its method for an event,
// and the form context's dispatch of one event to its objects, the table
// trigger and the form method.
#include <cstring>

#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodResources.h"
#include "language/core/StructureLookups.h"
#include "language/core/TableFormRefs.h"
#include "language/core/ValueNumbers.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"

namespace forms {

namespace {

constexpr SInt32 kLoadEvent = 0;
constexpr SInt32 kAlwaysEvent = 2;
constexpr SInt32 kClickEvent = 4;
constexpr SInt32 kDoubleClickEvent = 13;
constexpr SInt32 kMaskedEventCount = 64;

bool MaskHas(const UInt32 mask[2], SInt32 event) {
  if (event < 0 || event >= kMaskedEventCount) return false;
  return (mask[event / 32] >> (event % 32) & 1u) != 0;
}

// The mask rule once the mask is known: a disabled double click answers for
// the click.
bool MaskTakes(const UInt32 mask[2], SInt32 event, UInt8* reportedAs) {
  if (MaskHas(mask, event)) return true;
  if (event != kDoubleClickEvent) return false;
  if (reportedAs != nullptr) *reportedAs = UInt8(kClickEvent);
  return MaskHas(mask, kClickEvent);
}

void FormMask(Handle form, UInt32 out[2]) {
  out[0] = FormRecord::eventMask1::Get(form);
  out[1] = FormRecord::eventMask2::Get(form);
}

// The object's own mask test once codes 0 and 2 are settled: an object
// without a method takes nothing.
bool ObjectMaskTakes(VFormObject& object, SInt32 event, UInt8* reportedAs) {
  UInt32 mask[2] = {0, 0};
  return object.GetObjectEventMask(mask) && MaskTakes(mask, event, reportedAs);
}

bool MethodReloading() { return shell::AppGlobals().methodReloadProcess != 0; }

// The running process's current-trigger pointer is cleared while a form's
// own methods run, so that they do not count as inside the trigger that
// raised the event.
class TriggerPointerCleared {
 public:
  TriggerPointerCleared() : saved_(GetEngineProcessGlobals().triggerDescriptor) {
    GetEngineProcessGlobals().triggerDescriptor = nullptr;
  }
  ~TriggerPointerCleared() { GetEngineProcessGlobals().triggerDescriptor = saved_; }
  TriggerPointerCleared(const TriggerPointerCleared&) = delete;
  TriggerPointerCleared& operator=(const TriggerPointerCleared&) = delete;

 private:
  const void* saved_;
};

// Runs a form's method or trigger code for the code to run; with
// parameterCount -1 and no parameters the result is asked for all the same.
SInt32 CallWithResult(Handle code, SInt16 lines, VFormContext* context, UInt8 event,
                      SInt16 parameterCount, Handle parameters, SInt16 methodId) {
  if (parameters != nullptr) {
    language::CallObjectMethod(code, lines, static_cast<VObject*>(context), event, parameterCount,
                               parameters, methodId);
    return ValueToLongint(reinterpret_cast<LangValue*>(*parameters));
  }
  language::MethodResult result;
  if (result.Parameters() == nullptr) {
    shell::LanguageErrorCode() = memFullErr;
    return 0;
  }
  language::CallObjectMethod(code, lines, static_cast<VObject*>(context), event, 0,
                             result.Parameters(), methodId);
  return ValueToLongint(result.Value());
}

}  // namespace

TableStructure* SubtableShownBy(const TableStructure* table, Handle record) {
  if (table == nullptr || record == nullptr ||
      FormObjectRecord::kind::Get(record) != kSubformObject)
    return nullptr;
  const SInt16 field = SubformObjectRecord::source::Get(record);
  if (field < 1 || field > table->FieldCount() || !table->Field(field).IsSubtable()) return nullptr;
  return table->Subtable(field);
}

bool FindSubformForm(const TableStructure& rows, Handle record, language::TableFormRef* out) {
  Str255 name;
  SubformObjectRecord::listFormName::Get(record, name);
  const SInt16 position = language::FindFormByName(&rows, name);
  if (const UInt8* entry =
          language::FormListEntryAt(rows.formList.data(), SInt32(rows.formList.size()), position)) {
    out->formId = language::FormEntryId(entry);
    std::memcpy(out->name, name, size_t(name[0]) + 1);
    return out->formId != 0;
  }
  // Current forms live in a table's state; a subtable has no state of its
  // own, so for it there is none and the subform is skipped.
  if (TableState* state = GetTableContext(rows)) {
    *out = *language::TableOutputForm(*state);
    return out->formId != 0;
  }
  return false;
}

bool IsFormEventEnabled(Handle record, SInt32 event) {
  if (event == kLoadEvent || event == kAlwaysEvent) return true;
  if (record == nullptr) return false;
  if (FormObjectRecord::kind::Get(record) != kFormObject) return true;
  UInt32 mask[2];
  FormMask(record, mask);
  return MaskTakes(mask, event, nullptr);
}

bool TestObjectEventMask(Handle record, SInt32 event, UInt8* reportedAs) {
  if (reportedAs != nullptr) *reportedAs = UInt8(event);
  if (event == kLoadEvent || event == kAlwaysEvent) return true;
  if (record == nullptr) return false;
  if (FormObjectRecord::kind::Get(record) != kFormObject) {
    VFormObject* object = VFormObject::OfRecord(record);
    return object != nullptr && ObjectMaskTakes(*object, event, reportedAs);
  }
  UInt32 mask[2];
  FormMask(record, mask);
  return MaskTakes(mask, event, reportedAs);
}

bool IsExternalAreaObject(Handle record) {
  if (record == nullptr || FormObjectRecord::kind::Get(record) != kVariableObject) return false;
  const UInt8 display = VariableObjectRecord::displayKind::Get(record);
  return display == 10 || display == 11;
}

// ---- The object side.

SInt16 VFormObject::GetObjectMethodId() {
  switch (GetKind()) {
    case kFieldObject: return FieldObjectRecord::methodId::Get(objectRecord);
    case kVariableObject: return VariableObjectRecord::methodId::Get(objectRecord);
    default: return 0;
  }
}

bool VFormObject::GetObjectEventMask(UInt32 out[2]) {
  switch (GetKind()) {
    case kFieldObject:
      out[0] = FieldObjectRecord::eventMask1::Get(objectRecord);
      out[1] = FieldObjectRecord::eventMask2::Get(objectRecord);
      break;
    case kVariableObject:
      out[0] = VariableObjectRecord::eventMask1::Get(objectRecord);
      out[1] = VariableObjectRecord::eventMask2::Get(objectRecord);
      break;
    default: out[0] = out[1] = 0; return false;
  }
  return GetObjectMethodId() != 0;
}

bool VFormObject::IsEventEnabled(SInt32 event, UInt8* reportedAs) {
  return TestObjectEventMask(objectRecord, event, reportedAs);
}

SInt32 VFormObject::RunObjectMethod(SInt32 event) {
  const SInt16 id = GetObjectMethodId();
  const bool runner = CodeRunnerActive();
  if (!runner && methodCode == nullptr && id != 0)
    methodCode = language::LoadMethodResource(id, &methodCodeCount, nullptr);
  if (methodCode == nullptr && !runner) return 0;
  // The record's object is this one: the mask test asks it directly.
  UInt8 toRun = UInt8(event);
  if (event != kLoadEvent && event != kAlwaysEvent && !ObjectMaskTakes(*this, event, &toRun))
    return 0;

  ++runDepth;
  // The frame's object: the call seams read a form object as a VObject.
  void* self = static_cast<VObject*>(this);
  language::DebugLogBeginObjectEvent(self, UInt8(event));
  debugger::PushScriptDynaDesc(context->table, context->form, self);
  SInt32 answer = 0;
  // These events want no result.
  if (toRun == 1 || toRun == 3 || toRun == 24) {
    language::CallObjectMethod(methodCode, methodCodeCount, self, toRun, -1, nullptr, id);
  } else {
    language::MethodResult result;
    if (result.Parameters() == nullptr) {
      shell::LanguageErrorCode() = memFullErr;
    } else {
      language::CallObjectMethod(methodCode, methodCodeCount, self, toRun, 0, result.Parameters(),
                                 id);
      answer = ValueToLongint(result.Value());
    }
  }
  debugger::PopCodeDesc();
  language::DebugLogEndObjectEvent();
  --runDepth;

  // While methods are being edited the next event reads the method again;
  // a program dialog keeps its code until it closes, and a run still in
  // progress further out keeps the lines it is executing.
  if (MethodReloading() && context->GetFormDialog() == nullptr && runDepth == 0 &&
      methodCode != nullptr) {
    language::DisposeMethodLines(methodCode);
    methodCode = nullptr;
    methodCodeCount = 0;
  }
  return answer;
}

// ---- The context side.

bool VFormContext::TriggerMayRun() {
  return GetFormDialog() == nullptr && table != nullptr && triggerId != 0 &&
         RunTableTriggersOnFormEvents();
}

SInt32 VFormContext::CallTableTrigger(UInt8 event, SInt16 parameterCount, Handle parameters) {
  TriggerPointerCleared cleared;
  debugger::PushFileFormulaDesc(table);
  const SInt32 answer =
      CallWithResult(triggerCode, triggerLines, this, event, parameterCount, parameters, triggerId);
  debugger::PopCodeDesc();
  return answer;
}

SInt32 VFormContext::CallFormMethod(UInt8 event, SInt16 parameterCount, Handle parameters) {
  if (MethodReloading() && GetFormDialog() == nullptr) {
    if (formMethod != nullptr) language::DisposeMethodLines(formMethod);
    formMethod = language::LoadMethodResource(formMethodId, &formMethodLines, nullptr);
  }
  TriggerPointerCleared cleared;
  debugger::PushLayoutDesc(table, form);
  const SInt32 answer = CallWithResult(formMethod, formMethodLines, this, event, parameterCount,
                                       parameters, formMethodId);
  debugger::PopCodeDesc();
  return answer;
}

void VFormContext::DispatchFormEvent(SInt32 event, bool skipTrigger) {
  (void)DispatchFormEventWalk(event, skipTrigger);
}

SInt16 VFormContext::DispatchFormEventWalk(SInt32 event, bool skipTrigger) {
  shell::LanguageErrorCode() = 0;
  if (pageObjects == nullptr || form == nullptr) return 0;
  UInt8 toRun = UInt8(event);
  if (!TestObjectEventMask(form, event, &toRun)) return 0;

  for (VFormObjectIterator it(this); it.Current() != nullptr && shell::LanguageErrorCode() == 0;
       it.Next()) {
    if (DispatchToSubformRows(it.Current(), event, skipTrigger)) continue;
    if (VFormObject* object = VFormObject::OfRecord(it.Current())) object->RunObjectMethod(event);
  }

  // An object's error has been reported where it happened and ends only the
  // walk: left pending, it would stop the trigger and the form method at
  // their first line.
  const SInt16 walkError = shell::LanguageErrorCode();
  shell::LanguageErrorCode() = 0;

  const bool dialog = GetFormDialog() != nullptr;
  if (!dialog && table != nullptr && tableContext != nullptr)
    if (RecordBuffer* current = tableContext->GetCurrentRecord())
      ClearFieldChangeBits(*tableContext->GetTable(), *current);

  if (!skipTrigger && !listMode && TriggerMayRun()) CallTableTrigger(toRun, -1, nullptr);

  void* self = static_cast<VObject*>(this);
  language::DebugLogBeginFormEvent(self, SInt16(event));
  if (formMethodId != 0) CallFormMethod(toRun, -1, nullptr);
  language::DebugLogEndFormEvent();
  debugger::DismissDebugWindow();
  return walkError;
}

bool VFormContext::DispatchToSubformRows(Handle record, SInt32 event, bool skipTrigger) {
  TableStructure* rows = SubtableShownBy(table, record);
  if (rows == nullptr) return false;
  language::TableFormRef ref;
  if (!FindSubformForm(*rows, record, &ref)) return true;
  // The subform's own context lives for this walk only; its table context
  // holds the rows of the parent's current record in that field.
  VFormContext subform(rows, this);
  if (subform.tableContext == nullptr) return true;
  (void)subform.LoadForm(&ref, true);
  if (!subform.HasForm()) return true;
  VDBTableContext& subrecords = *subform.tableContext;
  // Rows are counted afresh at each step: a method may add or delete
  // subrecords while the walk runs.
  SInt16 walkError = 0;
  for (SInt32 row = 0;
       walkError == 0 && shell::LanguageErrorCode() == 0 && subrecords.LoadRow(row, false, false);
       ++row)
    walkError = subform.DispatchFormEventWalk(event, skipTrigger);
  (void)subrecords.ReleaseRow(false);
  // The error that ended a subrecord's object walk ends the parent's walk
  // too; the dispatch that saw it has already cleared it for its own form
  // method.
  if (shell::LanguageErrorCode() == 0) shell::LanguageErrorCode() = walkError;
  return true;
}

void VFormContext::RunSubformFormMethods(SInt32 event) {
  if (form == nullptr) return;
  for (Handle r = pageObjects; r != nullptr && shell::LanguageErrorCode() == 0;
       r = FormObjectRecord::next::GetHandle(r)) {
    TableStructure* rows = SubtableShownBy(table, r);
    language::TableFormRef ref;
    if (rows == nullptr || !FindSubformForm(*rows, r, &ref)) continue;
    VFormContext subform(rows, this);
    if (subform.tableContext == nullptr) continue;
    (void)subform.LoadForm(&ref, true);
    UInt8 toRun = UInt8(event);
    if (!subform.HasForm() || !TestObjectEventMask(subform.form, event, &toRun)) continue;
    (void)subform.RunFormMethod(toRun, -1, nullptr);
  }
}

SInt32 VFormContext::RunFormMethod(SInt32 event, SInt16 parameterCount, Handle parameters) {
  if (formMethodId == 0) return 0;
  return CallFormMethod(UInt8(event), parameterCount, parameters);
}

SInt32 VFormContext::RunTableTrigger(SInt32 event, SInt16 parameterCount, Handle parameters) {
  if (!TriggerMayRun()) return 0;
  return CallTableTrigger(UInt8(event), parameterCount, parameters);
}

void VFormContext::DispatchEventToArea(SInt32 event, UInt32 areaFlags) {
  for (Handle r = pageObjects; r != nullptr && shell::LanguageErrorCode() == 0;
       r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* object = VFormObject::OfRecord(r);
    if (object != nullptr && object->MatchesBandFilter(areaFlags)) object->RunObjectMethod(event);
  }
}

void VFormContext::DispatchEventToBand(SInt32 event, SInt16 top, SInt16 bottom) {
  for (Handle r = pageObjects; r != nullptr && shell::LanguageErrorCode() == 0;
       r = FormObjectRecord::next::GetHandle(r)) {
    const Rect rect = FormObjectRecord::GetRect(r);
    if (rect.top > bottom || rect.bottom < top) continue;
    if (VFormObject* object = VFormObject::OfRecord(r)) object->RunObjectMethod(event);
  }
}

}  // namespace forms
