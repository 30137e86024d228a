// The event side of a run-time form object: the form events it raises for
// itself, the keyboard focus taken and given up, and the mouse, key, wheel,
// idle and activation traffic of the form window reaching the object's
// virtual operations inside its clip. Which object gets an event, and the
// order of a focus move, are the window's data-entry context's; the object
// reaches it through the context's virtual operations.
#include "engine/data/records/RecordBuffer.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VIntlMgr.h"
#include "framework/system/VSystem.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"

namespace forms {

namespace {

constexpr SInt32 kLosingFocusEvent = 14;
constexpr SInt32 kGettingFocusEvent = 15;
constexpr SInt32 kMouseEnterEvent = 35;
constexpr SInt32 kMouseLeaveEvent = 36;
constexpr SInt32 kMouseMovedEvent = 37;
constexpr SInt32 kClickFocusReason = 1;
// Keys below this are control characters, the only ones GetFormKeys can
// keep for the window.
constexpr UniChar kFirstPrintable = 32;

// The clip-and-call of every dispatcher: the owner window's port clipped
// to the object's clip for the life of the scope.
class ObjectClip {
 public:
  explicit ObjectClip(const VFormObject& object) : object_(object) {
    object_.SaveClip(saver_, false);
  }
  ~ObjectClip() { object_.RestoreClip(saver_); }
  ObjectClip(const ObjectClip&) = delete;
  ObjectClip& operator=(const ObjectClip&) = delete;

 private:
  const VFormObject& object_;
  ClipSaver saver_;
};

// Sets the losing-focus mark of the data-entry context for one event run.
class LosingFocusMark {
 public:
  LosingFocusMark(VFormContext* input, bool on) : input_(on ? input : nullptr) {
    if (input_ != nullptr) input_->SetInLosingFocusEvent(true);
  }
  ~LosingFocusMark() {
    if (input_ != nullptr) input_->SetInLosingFocusEvent(false);
  }
  LosingFocusMark(const LosingFocusMark&) = delete;
  LosingFocusMark& operator=(const LosingFocusMark&) = delete;

 private:
  VFormContext* input_;
};

// The object's data-entry context, null without one.
VFormContext* InputOf(VFormContext* context) {
  return context != nullptr ? context->GetInputFormContext() : nullptr;
}

// A subform's context inside a list: the form context a window raises the
// subform's events with.
VFormContext* SubformContextOf(VFormContext* context) {
  return context != nullptr && context->GetParentSubformObject() != nullptr ? context : nullptr;
}

}  // namespace

void RestoreDefaultKeyboardScript() {
  if (VIntlManagerRoot* root = Framework().intlRoot) root->SetCurrentDialect(0, false);
  if (VSystem* system = Framework().system) system->ActivateTextInput(true);
}

// ---- Focus answers of the base.

bool VFormObject::CanHaveFocus() {
  const UInt8 kind = GetKind();
  return kind == kFieldObject || kind == kVariableObject || kind == kSubformObject ||
         kind >= kListBoxObject;
}

bool VFormObject::IsFocusedObject() const {
  VFormContext* input = InputOf(context);
  return input != nullptr && input->GetFocusObject() == objectRecord;
}

bool VFormObject::IsHovered() const {
  VFormContext* input = InputOf(context);
  return input != nullptr && input->GetHoveredObject() == this;
}

// -1 stands for the row being drawn (the open row while one is open); -1
// after that means no row at all.
SInt32 VFormObject::FocusRowOf(SInt32 row) const {
  return row == -1 ? context->GetListDrawRow() : row;
}

bool VFormObject::CanFocusAt(SInt32 row) {
  if (IsHidden() || !IsOnShownPage()) return false;
  if (!IsInDetailBand(false)) return CanHaveFocus();
  // Objects of the row template shown only on selected (or unselected)
  // rows refuse the others; no row at all counts as a selected one.
  const SInt32 at = FocusRowOf(row);
  const bool selected = at < 0 || context->IsListRowSelected(at);
  switch (FormObjectRecord::rowCondition::Get(objectRecord)) {
    case 1:
      if (!selected) return false;
      break;
    case 2:
      if (selected) return false;
      break;
    default: break;
  }
  // Only the row open for entry has live objects; any other row (or none)
  // asks what the object would take there.
  if (at == -1 || at != context->GetListEntryRow()) return CanHaveFocusInRow(at);
  return CanHaveFocus();
}

bool VFormObject::AcceptsFocusAt(SInt32 reason, SInt32 row) {
  if (!CanFocusAt(row)) return false;
  if (!IsInDetailBand(false)) return AcceptsFocus(reason);
  const SInt32 at = FocusRowOf(row);
  if (at == -1 || at != context->GetListEntryRow()) return AcceptsFocusInRow(reason, at);
  return AcceptsFocus(reason);
}

// ---- Events raised for the object.

SInt32 VFormObject::RunObjectEvent(SInt32 event, SInt32 sync) {
  VFormContext* input = InputOf(context);
  if (input == nullptr) return 0;
  if (input->tableContext != nullptr) {
    if (sync == 1 && context->tableContext != nullptr) {
      if (RecordBuffer* current = context->tableContext->GetCurrentRecord())
        ClearFieldChangeBits(*context->tableContext->GetTable(), *current);
    } else if (sync == 2) {
      input->ClearEventChangeMarks(this);
    }
  }
  LosingFocusMark mark(input, event == kLosingFocusEvent);
  return input->RunObjectAndFormEvent(event, this, SubformContextOf(context), true);
}

void VFormObject::GotFocus(SInt32) {
  RunObjectEvent(kGettingFocusEvent, 0);
  if (VFormContext* input = InputOf(context)) input->ClearUndoText();
}

bool VFormObject::LostFocus(bool raise) {
  if (raise) RunObjectEvent(kLosingFocusEvent, 2);
  if (VFormContext* input = InputOf(context)) input->ClearUndoText();
  return true;
}

void VFormObject::MouseEnter(Point, SInt32) {
  // The hover highlight needs a look with a hover state, which only the
  // looks' library answers; without it no look has one and only the event
  // is raised.
  RunObjectEvent(kMouseEnterEvent, 0);
}

void VFormObject::MouseLeave(Point) {
  if (mouseInside) {
    mouseInside = false;
    Invalidate(false);
  }
  RunObjectEvent(kMouseLeaveEvent, 0);
}

void VFormObject::MouseMoved(Point) { RunObjectEvent(kMouseMovedEvent, 0); }

// ---- The mouse-down.

void VFormObject::MouseDown(const VClic& click) {
  VFormContext* input = InputOf(context);
  if (input == nullptr) return;
  const bool option = click.optionKey;
  const bool textSource = IsTextDragSource();
  if ((option || textSource) && !IsExternalAreaObject(objectRecord) && StillDown()) {
    const bool textDrag = textSource && !option;
    const Point where = {SInt16(click.clickV), SInt16(click.clickH)};
    if ((input->IsObjectDraggable(this, where) || textDrag) &&
        input->StartObjectDrag(this, click, textDrag) != 0)
      return;
  }
  if (!input->MoveFocusToObject(this, kClickFocusReason)) return;
  ObjectClip clip(*this);
  Click(click);
}

// ---- Keys, wheel, idle and activation.

bool VFormObject::OfferKey(const VKeySwitch& key) {
  // A switch keeps no control character of its own (0): the event's byte
  // says which it is.
  const UInt8 c = key.GetMacChar();
  if (c < kFirstPrintable) {
    std::set<SInt16> windowKeys;
    GetFormKeys(windowKeys);
    if (windowKeys.count(SInt16(c)) != 0) return false;
  }
  return DispatchKey(key);
}

bool VFormObject::DispatchKey(const VKeySwitch& key) {
  ObjectClip clip(*this);
  return HandleKey(key);
}

void VFormObject::DispatchWheel(const EventRecord& wheel) {
  ObjectClip clip(*this);
  MouseWheel(wheel);
}

void VFormObject::DispatchIdle() {
  if (wantsIdle && !IsHidden() && IsOnShownPage()) Idle();
}

void VFormObject::DispatchPress(const VKeySwitch& key) {
  ObjectClip clip(*this);
  PressByKeyboard(key);
}

void VFormObject::DispatchFocusActive(bool active, bool switchScript) {
  {
    ObjectClip clip(*this);
    SetFocusActive(active, switchScript);
  }
  if (!active || !switchScript || !IsFocusedObject()) return;
  const UInt8 kind = GetKind();
  if (kind != kFieldObject && kind != kVariableObject && kind != kListBoxObject) return;
  if (VIntlManagerRoot* root = Framework().intlRoot)
    root->SetCurrentDialect(intlMgr != nullptr ? intlMgr->GetDialect() : 0, false);
}

void VFormObject::DispatchMouseEnter(Point point, SInt32 row) {
  ObjectClip clip(*this);
  MouseEnter(point, row);
  AdjustCursor(point);
}

void VFormObject::DispatchMouseLeave(Point point) {
  ObjectClip clip(*this);
  MouseLeave(point);
}

void VFormObject::DispatchMouseMoved(Point point) {
  ObjectClip clip(*this);
  MouseMoved(point);
}

// ---- Taking and giving up the focus.

bool VFormObject::AcceptEntry(bool flag) {
  ObjectClip clip(*this);
  return ValidateEntry(flag);
}

void VFormObject::TakeFocus(SInt32 reason) {
  VFormContext* input = InputOf(context);
  if (input == nullptr) return;
  // A row object has nothing to edit until its row is open.
  if (IsInDetailBand(false) && context->GetListEntryRow() == -1) return;
  ObjectClip clip(*this);
  input->SetFocusObject(objectRecord);
  GotFocus(reason);
  input->MarkControlsDirty();
}

bool VFormObject::ReleaseFocus(bool validate, bool restoreScript) {
  ObjectClip clip(*this);
  bool answer = validate ? ValidateEntry(true) : true;
  VFormContext* input = InputOf(context);
  if (input == nullptr || input->GetFocusObject() != objectRecord) return answer;
  if (answer) answer = LostFocus(validate);
  if (!answer) return false;
  VFormObject* subform = context->GetParentSubformObject();
  input->SetFocusObject(subform != nullptr ? subform->GetObjectRecord() : nullptr);
  input->ClearFocusAtEventStart();
  input->MarkControlsDirty();
  if (restoreScript) RestoreDefaultKeyboardScript();
  return true;
}

// ---- The context's base answers: a context that is no data-entry context.

VFormContext* VFormContext::GetInputFormContext() {
  return parent != nullptr ? parent->GetInputFormContext() : nullptr;
}
Handle VFormContext::GetFocusObject() { return nullptr; }
void VFormContext::SetFocusObject(Handle) {}
VFormObject* VFormContext::GetHoveredObject() { return nullptr; }
void VFormContext::ClearFocusAtEventStart() {}
void VFormContext::MarkControlsDirty() {}
void VFormContext::ClearUndoText() {}
void VFormContext::SetInLosingFocusEvent(bool) {}
void VFormContext::ClearEventChangeMarks(VFormObject*) {}
bool VFormContext::MoveFocusToObject(VFormObject*, SInt32) { return false; }
SInt32 VFormContext::RunObjectAndFormEvent(SInt32, VFormObject*, VFormContext*, bool) { return 0; }
bool VFormContext::IsObjectDraggable(VFormObject*, Point) { return false; }
SInt32 VFormContext::StartObjectDrag(VFormObject*, const VClic&, bool) { return 0; }

}  // namespace forms
