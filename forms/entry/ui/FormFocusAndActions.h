// The focus rules of a data-entry window and the standard actions of its
// buttons and keys: which object takes the focus and when, whether the
// focused object accepts its entry, and what a click in the form's content
// or an accept, cancel or navigation key does. The window handler
// (FormWindowEventHandler.h) and the controls call them; the pending focus
// they store is applied only by the handler's common steps.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

class VClic;
namespace language::commands {
class VFormObjectRef;
}

namespace forms {

class saisierec;
class VFormContext;
class VFormObject;

// The focused object gives up the focus (validating when asked), and so
// does an enclosing subform that still holds it; false when refused.
bool ReleaseFocusForAction(saisierec* context, bool validate);
// The focused object checks its entry and keeps the focus; true without a
// focused object.
bool ValidateCurrentObject(saisierec* context);
// The focused object releases the focus, validating, and `object` takes it
// with `reason` (1 click, 2 Tab, 3 a list's subform); false when refused.
bool MoveFocusToObject(saisierec* context, VFormObject* object, SInt32 reason);
// Tab (forward) or Shift-Tab: the next enterable object, wrapping.
void MoveFocusToNextObject(saisierec* context, bool forward);
// Store the object to take the focus after the event (null: none), keeping
// one reference; the first clears the row, the second sets it.
void SetPendingFocusObject(saisierec* context, language::commands::VFormObjectRef* reference);
void SetPendingFocusObjectAt(saisierec* context, language::commands::VFormObjectRef* reference,
                             SInt32 row);
// The pending focus object takes the focus (the handler's common steps).
void ApplyPendingFocus(saisierec* context);
// The first object of the page that takes the focus by Tab, else
// `defaultObject`, takes it.
void SetInitialFocus(saisierec* context, VFormObject* defaultObject);
// 2: the focused object is an enterable control with a text editor; 1: with
// a text record only; 0: otherwise.
SInt32 FocusedObjectEditKind(saisierec* context);

// The standard action on the input context `context` belongs to; true when
// done.
bool RunButtonAction(SInt16 action, Handle objectRecord, VFormContext* context);
// The buttons' keys (default button, shortcuts) for a key-down; true when a
// button took it.
bool PressButtonForKey(saisierec* context, const EventRecord& key);
// A mouse-down in the form's content.
void FormContentClick(saisierec* context, const VClic& click);
// The mandatory-field tests before a save; true when one failed (its alert
// was shown).
bool CheckRecordBeforeSave(saisierec* context);

}  // namespace forms
