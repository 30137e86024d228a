// The run-time tracking of buttons, radio buttons and their groups, check
// boxes, highlight buttons and boolean fields.
#include "forms/entry/ui/FormControlTracking.h"

#include <cctype>
#include <cmath>

#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VFormObject_PictureButton.h"
#include "forms/runtime/FormLookServices.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/PictureButtonFormat.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/WindowRects.h"
#include "language/core/LangValue.h"
#include "platform/ui/Controls.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms {

namespace {

constexpr ControlPartCode kButtonPart = 10;

WindowRef WindowOf(VFormObject* object) {
  VFormWindow* owner =
      object->GetContext() != nullptr ? object->GetContext()->GetOwnerFrame() : nullptr;
  return owner != nullptr ? owner->GetWindowRef() : nullptr;
}

// The mouse now, local to the window (global without one).
Point MouseInWindow(WindowRef window) {
  Point mouse{0, 0};
  GetGlobalMouse(&mouse);
  Rect content;
  if (window != nullptr && GetWindowBounds(window, kWindowContentRgn, &content) == noErr) {
    mouse.h = SInt16(mouse.h - content.left);
    mouse.v = SInt16(mouse.v - content.top);
  }
  return mouse;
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

WindowRef FormObjectWindow(VFormObject* object) { return WindowOf(object); }

Point MouseInFormObjectWindow(VFormObject* object) { return MouseInWindow(WindowOf(object)); }

void MoveBarAlongRightEdge(ControlRef bar, const Rect& area) {
  Rect bounds;
  GetControlBounds(bar, &bounds);
  const Rect moved{area.top, SInt16(area.right - (bounds.right - bounds.left)), area.bottom,
                   area.right};
  SetControlBounds(bar, &moved);
}

bool VariableNamesShareFirstLetter(Handle a, Handle b) {
  Str255 first, second;
  VariableObjectRecord::variableName::Get(a, first);
  VariableObjectRecord::variableName::Get(b, second);
  return first[0] != 0 && second[0] != 0 && std::toupper(first[1]) == std::toupper(second[1]);
}

bool IsActionButtonKind(Handle record) {
  if (FormObjectRecord::kind::Get(record) != kVariableObject) return false;
  switch (VariableObjectRecord::displayKind::Get(record)) {
    case 2:
    case 7:
    case 8:
    case 18:
    case 28:
    case 29: return true;
    case 27: {
      // The option lives in the button's description, read from its format.
      auto* button = dynamic_cast<VFormObject_PictureButton*>(VFormObject::OfRecord(record));
      return button != nullptr && (button->Description().options & kPictureSwitchBack) != 0;
    }
    default: return false;
  }
}

void RunButtonClick(saisierec* context, Handle objectRecord, SInt32 event) {
  VFormObject* object = VFormObject::OfRecord(objectRecord);
  if (object == nullptr) return;
  if (context != nullptr && context->queryMode) return;
  const SInt32 id = FormSlotId(object);
  if (context != nullptr) {
    if (!context->IsProgramDialog()) ClearModifiedMarks(nullptr, nullptr, context);
    context->rejected = 0;
  }
  object->RunObjectEvent(event, 0);
  // The method may have closed the window, the object and its record
  // going with it: the registry tells without touching either.
  if (context != nullptr && !IsInputContextAlive(context)) return;
  // An accept the click was to confirm: REQUEST ENTRY withdraws it, and so
  // does a mandatory field left empty.
  if (context != nullptr && context->closeRequested && !context->cancelled) {
    if (EntryWasRequested(context))
      context->closeRequested = 0;
    else if (!context->noRecordChecks && !context->listMode && CheckRecordBeforeSave(context))
      context->closeRequested = 0;
  }
  if (FormSlotObject(id) != object || !IsActionButtonKind(objectRecord)) return;
  if (context != nullptr && context->closeRequested != 0) return;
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
  mouse = MouseInWindow(window);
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

double IndicatorValue(ConstStr255Param format, SInt32 along, SInt32 length) {
  PictureButtonSpec spec;
  ParsePictureButtonSpec(format, &spec);
  const double minimum = spec.Number(0), maximum = spec.Number(1);
  const SInt32 step = spec.Number(3);
  double fraction = 0;
  if (length == 0) {
    SInt32 angle = ((along % 360) + 360 + 90) % 360;
    if (angle > 180 && angle <= 270) angle = 180;
    if (angle > 270) angle = 0;
    fraction = angle / 180.0;
  } else if (length > 0) {
    fraction = double(std::max<SInt32>(along, 0)) / length;
  }
  double value = minimum + fraction * (maximum - minimum);
  if (step > 0) value = std::round(value / step) * step;
  return value > maximum ? maximum : value;
}

void TrackIndicator(VFormObject_Control* object) {
  if (object->HasNoValue()) return;
  Handle record = object->GetObjectRecord();
  const UInt8 kind = VariableObjectRecord::displayKind::Get(record);
  Str255 format;
  VariableObjectRecord::format::Get(record, format);
  PictureButtonSpec spec;
  ParsePictureButtonSpec(format, &spec);
  const SInt32 options = spec.Number(4);
  // The label's room (InsetIndicatorForLabel) comes with the looks, which
  // draw the label; until then the whole rectangle is the track.
  const Rect r = object->GetRectInWindow(-1);
  const SInt32 width = SInt32(r.right) - r.left, height = SInt32(r.bottom) - r.top;
  WindowRef window = WindowOf(object);
  const SInt32 id = FormSlotId(object);
  // From the press itself, then at each poll while the button is held.
  Point mouse = MouseInWindow(window);
  do {
    SInt32 along = 0, length = 0;
    if (kind == 14) {
      const double dh = mouse.h - (r.left + width / 2.0), dv = r.bottom - mouse.v;
      along = SInt32(std::lround(std::atan2(dv, dh) * 180.0 / M_PI)) - 90;
    } else if (width > height) {
      along = mouse.h - r.left;
      length = width;
    } else {
      along = r.bottom - mouse.v;
      length = height;
    }
    const double value = IndicatorValue(format, along, length);
    LangValue stored;
    switch (object->GetValueType()) {
      case kLongintType:
        stored.type = kLongintType;
        stored.longint = SInt32(std::lround(value));
        break;
      case kInt64Type: {
        stored.type = kInt64Type;
        stored.int64 = Int64FromValue(std::llround(value));
        break;
      }
      default:
        stored.type = kRealType;
        stored.real = value;
        break;
    }
    object->SetValue(stored, true);
    if (options != 63) object->Invalidate(false);
    if (options > 31) {
      object->RunObjectEvent(20, 0);
      if (FormSlotObject(id) != object) return;
    }
    if (window != nullptr && shell::WindowHasPendingUpdate(window))
      object->GetContext()->UpdateOwnerWindowNow();
  } while (StillDownAt(window, &mouse));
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
