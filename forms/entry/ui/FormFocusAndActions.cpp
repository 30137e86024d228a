#include "forms/entry/ui/FormFocusAndActions.h"

#include "forms/entry/ui/InputFormContext.h"

namespace forms {

bool ReleaseFocusForAction(saisierec*, bool) { return true; }
bool ValidateCurrentObject(saisierec*) { return true; }
bool MoveFocusToObject(saisierec*, VFormObject*, SInt32) { return false; }
void MoveFocusToNextObject(saisierec*, bool) {}
void SetPendingFocusObject(saisierec*, language::commands::VFormObjectRef*) {}
void SetPendingFocusObjectAt(saisierec*, language::commands::VFormObjectRef*, SInt32) {}
void ApplyPendingFocus(saisierec*) {}
void SetInitialFocus(saisierec*, VFormObject*) {}
SInt32 FocusedObjectEditKind(saisierec*) { return 0; }
bool RunButtonAction(SInt16, Handle, VFormContext*) { return false; }
bool PressButtonForKey(saisierec*, const EventRecord&) { return false; }
void FormContentClick(saisierec*, const VClic&) {}
bool CheckRecordBeforeSave(saisierec*) { return false; }

}  // namespace forms
