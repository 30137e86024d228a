// The run-time tracking of buttons, radio buttons and their groups, check
// boxes, highlight buttons and boolean fields.
#include "forms/entry/ui/FormControlTracking.h"

#include <cctype>

#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/WindowRects.h"
#include "language/core/LangValue.h"
#include "shell/ui/AppWindows.h"
#include "platform/ui/Controls.h"

namespace forms {

namespace {

constexpr UInt8 kPictureButtonPushOption = 0x20;
constexpr ControlPartCode kButtonPart = 10;

WindowRef WindowOf(VFormObject* object) {
  VFormWindow* owner = object->GetContext() != nullptr ? object->GetContext()->GetOwnerFrame()
                                                       : nullptr;
  return owner != nullptr ? owner->GetWindowRef() : nullptr;
}

// The press of a control: the looks' tracking where it is installed, else
// the mouse followed over the object's rectangle.
bool TrackPress(VFormObject* object, void (*pressed)(VFormObject*, bool)) {
  const Rect r = object->GetRectInWindow(-1);
  if (auto track = FormLookServices().trackControl) {
    Point start{0, 0};
    StillDownAt(WindowOf(object), &start);
    return track(object->GetLookHandler(), object->GetObjectRecord(), start) != 0;
  }
  return TrackMouseInRect(object, r, pressed);
}

void ShowPressed(VFormObject* object, bool) { object->Invalidate(false); }

// Sets every other member of the object's group on its page that holds a
// true value to 0.
void ClearOtherMembers(VFormObject* object) {
  VFormContext* context = object->GetContext();
  if (context == nullptr || context->form == nullptr) return;
  for (Handle r = GetFormPageObjects(context->form, SInt16(object->GetPageNumber())); r != nullptr;
       r = FormObjectRecord::next::GetHandle(r)) {
    VFormObject* other = VFormObject::OfRecord(r);
    if (other == nullptr || other == object || !object->IsInSameGroup(other)) continue;
    if (other->GetLongValue() == 0) continue;
    other->SetLongValue(0);
    other->Invalidate(false);
  }
}

// Radio buttons (display kind 3) whose variable names begin with the same
// letter: the keyboard's group, also where the structure groups them by
// number.
bool SameLetterRadioButtons(Handle a, Handle b) {
  for (Handle r : {a, b})
    if (FormObjectRecord::kind::Get(r) != kVariableObject ||
        VariableObjectRecord::displayKind::Get(r) != 3)
      return false;
  return VariableNamesShareFirstLetter(a, b);
}

}  // namespace

bool VariableNamesShareFirstLetter(Handle a, Handle b) {
  Str255 first, second;
  VariableObjectRecord::variableName::Get(a, first);
  VariableObjectRecord::variableName::Get(b, second);
  return first[0] != 0 && second[0] != 0 && std::toupper(first[1]) == std::toupper(second[1]);
}

bool IsActionButtonKind(Handle record) {
  if (FormObjectRecord::kind::Get(record) != kVariableObject) return false;
  switch (VariableObjectRecord::displayKind::Get(record)) {
    case 2: case 7: case 8: case 18: case 28: case 29: return true;
    case 27: return (VariableObjectRecord::varOption92::Get(record) & kPictureButtonPushOption) != 0;
    default: return false;
  }
}

void RunButtonClick(saisierec* context, Handle objectRecord, SInt32 event) {
  VFormObject* object = VFormObject::OfRecord(objectRecord);
  if (object == nullptr) return;
  const SInt32 id = FormSlotId(object);
  object->RunObjectEvent(event, 0);
  // The method may have closed the window, the object and its record
  // going with it: the registry tells without touching either.
  if (FormSlotObject(id) != object || !IsActionButtonKind(objectRecord)) return;
  if (context != nullptr && IsInputContextAlive(context) && context->closeRequested != 0) return;
  object->SetLongValue(0);
}

bool TrackMouseInRect(VFormObject* object, const Rect& r, void (*pressed)(VFormObject*, bool)) {
  WindowRef window = WindowOf(object);
  Point mouse{0, 0};
  bool inside = true;
  if (pressed != nullptr) pressed(object, true);
  while (StillDownAt(window, &mouse)) {
    const bool now = PtInRect(mouse, &r);
    if (now != inside && pressed != nullptr) pressed(object, now);
    inside = now;
  }
  // Released: where the mouse let go decides.
  GetGlobalMouse(&mouse);
  Rect content;
  if (window != nullptr && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
    mouse.h = SInt16(mouse.h - content.left);
    mouse.v = SInt16(mouse.v - content.top);
  }
  inside = PtInRect(mouse, &r);
  if (pressed != nullptr) pressed(object, false);
  return inside;
}

bool TrackPushButton(VFormObject_Control* object, Point click) {
  if (object->HasNoValue()) return false;
  ControlRef native = object->GetNativeControl();
  bool released = false;
  if (native != nullptr && object->GetLookNumber() == kThemeLookNumber) {
    shell::ControlTrackingDepth(false);
    released = TrackControl(native, click, nullptr) == kButtonPart;
    shell::ControlTrackingDepth(true);
  } else {
    released = TrackPress(object, ShowPressed);
  }
  if (released) object->SetLongValue(1);
  return released;
}

bool TrackRadioButton(VFormObject_Control* object) {
  if (object->HasNoValue()) return false;
  if (TrackPress(object, ShowPressed)) {
    object->SetLongValue(1);
    object->Invalidate(false);
    ClearOtherMembers(object);
  }
  return true;
}

void ResetRadioGroup(VFormObject* object) { ClearOtherMembers(object); }

bool TrackCheckBox(VFormObject_Control* object) {
  if (object->HasNoValue()) return false;
  if (!TrackPress(object, ShowPressed)) return false;
  object->SetLongValue(object->GetLongValue() == 0 ? 1 : 0);
  object->Invalidate(false);
  return true;
}

bool TrackHighlightButton(VFormObject_Control* object, bool timed) {
  if (object->HasNoValue()) return false;
  if (timed) {
    // A press from the keyboard shows as one flushed frame; the program
    // does not hold its process for the flash.
    object->Invalidate(false);
    FlushWindowPort(WindowOf(object));
  } else if (!TrackPress(object, ShowPressed)) {
    return false;
  }
  object->Invalidate(false);
  object->SetLongValue(1);
  return true;
}

bool TrackHighlightRadioButton(VFormObject_Control* object, bool timed) {
  if (object->HasNoValue()) return false;
  const SInt32 before = object->GetLongValue();
  if (!TrackHighlightButton(object, timed)) return false;
  object->SetLongValue(before == 0 ? 1 : 0);
  ClearOtherMembers(object);
  return true;
}

Handle FindRadioGroupNeighbour(Handle record, Handle firstOfPage, bool backwards) {
  Handle first = nullptr, last = nullptr, before = nullptr, after = nullptr;
  bool seen = false;
  for (Handle r = firstOfPage; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
    if (r != record && !SameLetterRadioButtons(record, r)) continue;
    if (first == nullptr) first = r;
    last = r;
    if (r == record) {
      seen = true;
    } else if (!seen) {
      before = r;
    } else if (after == nullptr) {
      after = r;
    }
  }
  if (backwards) return before != nullptr ? before : last != nullptr ? last : record;
  return after != nullptr ? after : first != nullptr ? first : record;
}

void TrackBooleanField(VFormObject_Control* object, SInt32 event) {
  LangValue value;
  if (!object->GetValue(&value, nullptr, false) || value.type != kBooleanType) return;
  // A mouse press counts when released on the box; a key has no press.
  if (StillDown() && !TrackPress(object, ShowPressed)) return;
  LangValue toggled;
  toggled.type = kBooleanType;
  toggled.boolean = value.boolean != 0 ? 0 : 1;
  object->SetValue(toggled, true);
  const SInt32 id = FormSlotId(object);
  object->RunObjectEvent(event, 0);
  if (FormSlotObject(id) == object) object->Invalidate(false);
}

}  // namespace forms
