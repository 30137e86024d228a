#include "forms/entry/ui/FormWindowEventHandler.h"

#include "forms/entry/ui/InputFormContext.h"

namespace forms {

void FormWindowEventHandler(saisierec*, EventRecord*) {}
void FormWindowMouseDown(saisierec*, EventRecord*) {}
void FormWindowKey(saisierec*, EventRecord*) {}
void FormWindowUpdate(saisierec*, EventRecord*) {}
void FormWindowActivate(saisierec*, EventRecord*) {}
void FormWindowIdle(saisierec*, EventRecord*) {}
void FormWindowWheel(saisierec*, EventRecord*) {}
void FormWindowMenuChoice(saisierec*, SInt32) {}
void RunEditCommand(saisierec*, SInt32) {}
void FormWindowUpdateProc(WindowRef, void*) {}
void FormWindowEventProc(EventRecord*, void*) {}
SInt32 FormContextActivate(void*, EventRecord*) { return 0; }
bool FormContextIsDialog(void* formContext) {
  return formContext != nullptr && static_cast<saisierec*>(formContext)->IsProgramDialog();
}

}  // namespace forms
