#include "forms/entry/ui/InputFormContext.h"

#include "forms/entry/FormWindowEvents.h"
#include "platform/Memory.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace forms {

saisierec::saisierec(TableStructure* table) : VFormContext(table, false) {
  InitInputFormContext(this);
}

saisierec::saisierec(FormDialogRecord* dialog) : VFormContext(nullptr, false) {
  InitInputFormContext(this);
  formDialog = dialog;
}

saisierec::~saisierec() {
  if (undoText != nullptr) DisposeHandle(undoText);
  undoText = nullptr;
  delete slides;
  slides = nullptr;
}

FormDialogRecord* saisierec::GetFormDialog() { return formDialog; }

void saisierec::Draw(RgnHandle area) { VFormContext::DrawForm(area); }

bool saisierec::AskParent() { return VFormContext::AskParent(); }

void saisierec::Scrolled(SInt32 dx, SInt32 dy, bool redrawNow) {
  VFormContext::Scrolled(dx, dy, redrawNow);
}

void saisierec::DrawForm(RgnHandle area) { VFormContext::DrawForm(area); }

void saisierec::MarkControlsDirty() {
  buttonsDirty = 1;
  menusDirty = 1;
}

void saisierec::ClearUndoText() { forms::ClearUndoText(this); }

void saisierec::ClearEventChangeMarks(VFormObject*) {}

bool saisierec::MoveFocusToObject(VFormObject*, SInt32) { return false; }

SInt32 saisierec::RunObjectAndFormEvent(SInt32 event, VFormObject* object,
                                        VFormContext* subformContext, bool refresh) {
  return forms::RunObjectAndFormEvent(this, event, 0, object, subformContext, refresh);
}

saisierec* InitInputFormContext(saisierec* context) {
  context->endingAtCreation = IsProcessEndingForForms() ? 1 : 0;
  return context;
}

SInt32 RunObjectAndFormEvent(saisierec*, SInt32, SInt16, VFormObject*, VFormContext*, bool) {
  return 0;
}

bool IsInputContextAlive(const saisierec* context) { return context != nullptr; }

void OpenFormInWindow(saisierec*) {}
void CloseFormInWindow(saisierec*) {}
void BeginRecordEntry(saisierec*) {}
void EndRecordEntry(saisierec*) {}
void RefreshFormValues(saisierec*) {}
void UpdateWindowActivatable(saisierec*) {}
void RefreshAfterChange(saisierec*) {}
void CheckRecordPosition(saisierec*, bool) {}
saisierec* GetTargetFormContext(saisierec* context) {
  return context != nullptr ? context : CurrentInputFormContext();
}

void SaveUndoText(saisierec* context, Handle text) {
  ClearUndoText(context);
  if (text == nullptr) return;
  Handle copy = text;
  if (HandToHand(&copy) != noErr) return;
  context->undoText = copy;
  context->undoValid = 1;
}

void ClearUndoText(saisierec* context) {
  if (context->undoText != nullptr) DisposeHandle(context->undoText);
  context->undoText = nullptr;
  context->undoValid = 0;
}

void SetUndoValid(saisierec* context, bool valid) { context->undoValid = valid ? 1 : 0; }

void RememberEventStartFocus(saisierec* context) {
  context->focusAtEventStart = context->focusObject;
}

SInt32 GetIdleWaitTicks(const saisierec* context) {
  return IdleWaitTicksForPeriod(context->timerPeriod);
}

void ClearModifiedMarks(TableStructure*, Handle, saisierec*) {}

void RegisterSplitterMove(saisierec* context, Handle record, SInt32 value) {
  if (context->splitterTracking != 0) return;
  if (context->slides == nullptr) context->slides = new ASlidesArray;
  context->slides->Register(record, value);
}

saisierec* CurrentInputFormContext() {
  shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr ? static_cast<saisierec*>(process->currentInputFormContext) : nullptr;
}

}  // namespace forms
