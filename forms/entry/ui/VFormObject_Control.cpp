// The control object of fields and of most variable objects: its value
// rules, focus answers, hit test, native default button, and how clicks,
// keyboard presses and keys reach its tracking and its standard action.
#include "forms/entry/ui/VFormObject_Control.h"

#include <algorithm>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructureList.h"
#include "forms/entry/ui/DefaultButtonDrawing.h"
#include "forms/entry/ui/EnteredValueEntry.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/FormFocusAndActions.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/entry/ui/PositionedPictures.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VPanesArray.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VKeySwitch.h"
#include "language/commands/FormObjectRefs.h"
#include "language/core/Expressions.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/draw/TextEdit.h"

namespace forms {

namespace {

constexpr SInt32 kControlClickEvent = 4;
constexpr SInt32 kControlDoubleClickEvent = 13;
constexpr UInt8 kSpace = 32;
constexpr UInt8 kReturn = 13;
constexpr UInt8 kLeftArrow = 28;
constexpr UInt8 kUpArrow = 30;
constexpr UInt8 kDownArrow = 31;
// The same number as kTabReason, so a focus answer asked with this reason applies the Tab flag as
// well.
constexpr SInt32 kArrowFocusReason = 2;
constexpr SInt32 kTabReason = 2;
// The appearance push button a default button is under the theme look.
// The standard action of tab controls and button grids: go to a page.
constexpr SInt32 kPageAction = 15;
constexpr SInt16 kThemePushButtonProc = 368;

bool IsVariable(Handle record) { return FormObjectRecord::kind::Get(record) == kVariableObject; }

// Reads the variable layout of the record, so callers must know from IsVariable that the object is
// no field.
UInt8 DisplayKindOf(Handle record) { return VariableObjectRecord::displayKind::Get(record); }

// The kinds whose variable NormalizeControlValue turns into a longint. For other kinds it leaves
// the variable as it is, whatever its type.
bool HoldsNumber(UInt8 kind) {
  switch (kind) {
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 18:
    case 19:
    case 20:
    case 22:
    case 27:
    case 28:
    case 29: return true;
    default: return false;
  }
}

// The kinds whose number may also be a boolean.
bool KeepsBoolean(UInt8 kind) {
  // A subset of HoldsNumber. Kinds 12, 13, 14, 19, 22, 27 and 29 are missing here, so a boolean
  // found in one of their variables is replaced by 0.
  switch (kind) {
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9:
    case 18:
    case 20:
    case 28: return true;
    default: return false;
  }
}

saisierec* InputOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

}  // namespace

VFormObject* MakeControlObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Control(context, record, page);
}

VFormObject_Control::VFormObject_Control(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject(context, objectRecord, page) {}

VFormObject_Control::~VFormObject_Control() {
  // These steps need the object's record, so it must outlive the object. After a Detach the native
  // control's slot is already null and DisposeNativeControl returns at once.
  if (textEdit != nullptr) TEDispose(reinterpret_cast<TEHandle>(textEdit));
  DeleteTextFrame();
  DisposeNativeControl();
}

SInt32 VFormObject_Control::GetStandardAction() const {
  if (!IsVariable(objectRecord)) return 0;
  switch (DisplayKindOf(objectRecord)) {
    case 2:
    case 6:
    case 7:
    case 8:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 25:
    case 26:
    case 27:
    case 28: break;
    default: return 0;
  }
  const SInt32 action = VariableObjectRecord::standardAction::Get(objectRecord);
  // 0 means no standard action, and a number above 34 is treated the same way: 34 is kept, 35
  // becomes 0. Fields and the kinds not listed above also answer 0.
  return action > 34 ? 0 : action;
}

SInt32 VFormObject_Control::GetLookNumber() const {
  return IsVariable(objectRecord) ? VariableObjectRecord::lookNumber::Get(objectRecord)
                                  : FieldObjectRecord::lookNumber::Get(objectRecord);
}

ControlRef VFormObject_Control::GetNativeControl() const {
  if (!IsVariable(objectRecord)) return nullptr;
  auto control = static_cast<ControlRef>(VariableObjectRecord::nativeReference::Get(objectRecord));
  // The record can still hold a control that went away with its window, so the reference is
  // checked before it is handed out.
  return IsValidControlHandle(control) ? control : nullptr;
}

SInt16 VFormObject_Control::GetMinWidth() {
  if (!IsVariable(objectRecord)) return 0;
  return DisplayKindOf(objectRecord) == VariableObjectRecord::kScrollableAreaKind
             ? GetScrollBarWidth()
             : SInt16(10);
}

SInt16 VFormObject_Control::GetMinHeight() { return IsVariable(objectRecord) ? 10 : 0; }

bool VFormObject_Control::IsButtonLike() {
  if (!IsVariable(objectRecord)) return false;
  switch (DisplayKindOf(objectRecord)) {
    case 2:
    case 7:
    case 8:
    case 16:
    case 21:
    case 25:
    case 26:
    case 28:
    case 30:
    case 31: return true;
    default: return false;
  }
}

bool VFormObject_Control::IsInSameGroup(VFormObject* other) {
  if (other == nullptr) return false;
  Handle theirs = other->GetObjectRecord();
  if (!IsVariable(objectRecord) || !IsVariable(theirs)) return false;
  const UInt8 kind = DisplayKindOf(objectRecord);
  // Only kinds 3, 9 and 20 form groups, and both objects must be of the same kind: a 3 and a 9 do
  // not clear each other even if their names or group numbers match.
  if (kind != DisplayKindOf(theirs) || (kind != 3 && kind != 9 && kind != 20)) return false;
  if (UsesRadioButtonGroups() && (context == nullptr || context->GetFormDialog() == nullptr)) {
    const SInt32 group = VariableObjectRecord::radioGroup::Get(objectRecord);
    // Group number 0 means no group: two buttons with group 2 belong together, two with group 0 do
    // not. In a form dialog, or when group numbers are not in use, the first letter of the
    // variable names decides instead.
    return group != 0 && group == VariableObjectRecord::radioGroup::Get(theirs);
  }
  return VariableNamesShareFirstLetter(objectRecord, theirs);
}

// ---- Values.

void VFormObject_Control::NormalizeControlValue(bool reset) {
  if (!IsVariable(objectRecord)) return;
  const UInt8 kind = DisplayKindOf(objectRecord);
  if (!HoldsNumber(kind)) return;
  // Without `reset` a usable number is left as it is; with it the variable becomes 0 even if it
  // already holds a number.
  if (!reset) {
    LangValue value;
    // A variable that cannot be read counts as undefined, so it goes on to be created as 0.
    if (!GetValue(&value, nullptr, false)) value.type = kUndefinedType;
    if (value.type == kRealType || value.type == kLongintType || value.type == kInt64Type) return;
    if (value.type == kBooleanType && KeepsBoolean(kind)) return;
  }
  // Assigned by name, whatever the variable held: a text or an undefined
  // variable becomes the number the control counts with, its old contents
  // released.
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  VariableProvider* provider = context != nullptr ? context->AsVariableProvider() : nullptr;
  const UInt8 scope = VariableObjectScope(objectRecord);
  LangValue current;
  if (GetTypedVariable(provider, scope, name, &current, nullptr, nullptr, nullptr))
    DisposeValue(&current);
  LangValue zero;
  zero.type = kLongintType;
  zero.longint = 0;
  // The old value was disposed of just above, and the flag tells the assignment so, to keep it
  // from releasing the contents twice. It must be cleared straight afterwards, or the next
  // assignment would skip a release it needs.
  VariableAccess().oldContentsReleased = 1;
  SetTypedVariable(provider, scope, name, &zero, nullptr, nullptr);
  VariableAccess().oldContentsReleased = 0;
}

void VFormObject_Control::ResetForRecord(bool loadDefaults) {
  if (loadDefaults) ApplyDefaultValue();
  // In a form that does not run as a dialog, number controls start again from 0. In a dialog, or
  // without a context, a number already there is kept and only an unsuitable type is replaced.
  NormalizeControlValue(context != nullptr && !ContextRunsAsDialog(context));
  ResetTextScrollBar();
  // A list-fed variable takes its items; what a dialog's caller put there
  // stays.
  FillObjectItemsFromList(this);
}

// ---- Pages.

void VFormObject_Control::Attach(SInt32) {
  // Passes false so that coming to a page keeps the number a control already holds; only a
  // variable of the wrong type becomes 0.
  NormalizeControlValue(false);
  const bool field = !IsVariable(objectRecord);
  // A field's record has no display kind to read, so it takes 0 here.
  const UInt8 kind = field ? 0 : DisplayKindOf(objectRecord);
  if (!field && GetStandardAction() == kPageAction && !IsInDetailBand(false))
    TakeCurrentPageAsValue();
  if (!field) {
    switch (kind) {
      case 1:
      case 25:
      case 27: wantsIdle = true; break;
      // The native button is made only under the theme look and outside the detail band, where one
      // object is drawn for many rows and a single control could not stand for them.
      case 28:
        if (GetLookNumber() == kThemeLookNumber && !IsInDetailBand(false))
          MakeNativeDefaultButton();
        break;
      case 16:
        if (!IsInDetailBand(false)) LayOutTabs();
        break;
      default: break;
    }
  }
  // A text object hidden now gets its text frame when it is first shown
  // (HiddenChanged), not before.
  if ((field || kind <= 1) && textFrame == nullptr && IsHidden() && NeedsTextFrame())
    loadPending = 1;
  if (field || kind <= 1) {
    MakeTextFrame();
    MakeTextScrollBar();
  }
}

void VFormObject_Control::TakeCurrentPageAsValue() {
  if (context == nullptr) return;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  VariableProvider* provider = context->AsVariableProvider();
  const UInt8 scope = VariableObjectScope(objectRecord);
  // The value shares the variable's storage; storing it back only moves
  // the selection.
  LangValue value;
  if (!GetTypedVariable(provider, scope, name, &value, nullptr, nullptr, nullptr) ||
      !IsArrayType(value.type))
    return;
  // Limited to the array's size: on page 5 an array of 3 elements selects element 3. An array
  // already at that element is not stored again.
  const SInt32 page = std::min<SInt32>(context->currentPage, value.array.count);
  if (value.array.current == page) return;
  value.array.current = SInt16(page);
  SetTypedVariable(provider, scope, name, &value, nullptr, nullptr);
}

// Pictures, booleans and values of types 3 and 7 are shown without a text frame.
bool VFormObject_Control::NeedsTextFrame() {
  const UInt8 type = GetValueType();
  return type != kPictureType && type != kBooleanType && type != 3 && type != 7;
}

void VFormObject_Control::Detach(SInt32) {
  DeleteTextFrame();
  DisposeNativeControl();
}

void VFormObject_Control::MakeNativeDefaultButton() {
  // Keeps a repeated Attach from making a second control over the first.
  if (GetNativeControl() != nullptr) return;
  VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
  WindowRef window = owner != nullptr ? owner->GetWindowRef() : nullptr;
  if (window == nullptr) return;
  const Rect r = GetRectInWindow(-1);
  const Str255 noTitle = {0};
  // Created with value 0 in the range 0 to 1, an empty title, and visible only if the object is
  // not hidden.
  ControlRef control =
      NewControl(window, &r, noTitle, !IsHidden(), 0, 0, 1, kThemePushButtonProc, 0);
  if (control == nullptr) return;
  if (HasNoValue()) DeactivateControl(control);
  // Drawn over the form's background once the window keeps one on it.
  (void)InstallDefaultButtonDrawing(control);
  // The record is where the control is kept: GetNativeControl finds it there and
  // DisposeNativeControl clears it on Detach or destruction.
  VariableObjectRecord::nativeReference::Set(objectRecord, control);
}

void VFormObject_Control::DisposeNativeControl() {
  const bool variable = IsVariable(objectRecord);
  // The slot differs by object: a variable keeps its native control there, a field the scroll bar
  // of its text.
  void* slot = variable ? VariableObjectRecord::nativeReference::Get(objectRecord)
                        : FieldObjectRecord::scrollBarControl::Get(objectRecord);
  if (slot == nullptr) return;
  // The window may have taken the control with it already; its id goes
  // either way.
  if (variable)
    VariableObjectRecord::nativeReference::Set(objectRecord, nullptr);
  else
    FieldObjectRecord::scrollBarControl::Set(objectRecord, nullptr);
  ForgetFormSlotObject(slot);
  auto control = static_cast<ControlRef>(slot);
  // The record no longer names the control, but `slot` still does. The check avoids disposing of
  // one the window has already taken with it.
  if (IsValidControlHandle(control)) DisposeControl(control);
}

void VFormObject_Control::HiddenChanged(bool hidden, const language::commands::VFormObjectRef*) {
  if (ControlRef control = GetNativeControl()) SetControlVisibility(control, !hidden, true);
  // Left to fields, since a variable's native control was already shown or hidden by the line
  // above.
  if (ControlRef bar = GetTextScrollBar(); bar != nullptr && !IsVariable(objectRecord))
    SetControlVisibility(bar, !hidden, true);
  // Only a text object that Attach found hidden has loadPending set; for others, showing the
  // object again makes no frame here.
  if (hidden || loadPending == 0 || textFrame != nullptr || context == nullptr) return;
  // Objects of page 0 pass whatever page is current; those of another page keep loadPending set
  // and get no frame now.
  if (pageNumber != 0 && pageNumber != context->currentPage) return;
  if (IsVariable(objectRecord) && DisplayKindOf(objectRecord) > 1) return;
  if (!NeedsTextFrame()) return;
  // Cleared first, so the delayed frame is asked for once.
  loadPending = 0;
  MakeTextFrame();
}

void VFormObject_Control::MoveResize(const Rect&, const Rect&) {
  // A text's frame and bar follow the object; a default button is the
  // object's rectangle.
  ControlRef bar = GetTextScrollBar();
  if (textFrame != nullptr || bar != nullptr) FollowObjectWithTextFrame();
  // The bar can be the very control the record holds. Without this test it would be stretched over
  // the whole object just after being placed beside the text.
  if (ControlRef control = GetNativeControl(); control != nullptr && control != bar) {
    const Rect r = GetRectInWindow(-1);
    SetControlBounds(control, &r);
  }
  if (context != nullptr && (pageNumber == 0 || pageNumber == context->currentPage)) LayOutTabs();
}

// ---- Focus and the hit test.

bool VFormObject_Control::HitTest(Point point, SInt32 row) {
  Rect r = GetRectInWindow(row);
  bool movesHorizontally = false;
  if (IsPaneSplitter(&movesHorizontally) && context != nullptr) {
    // A splitter is too thin to hit: 2 more pixels each side across it
    // where it lies over the form's area.
    Rect area;
    context->GetFormBounds(&area, true);
    Rect overlap;
    // SectRect answers false when the two rectangles do not meet, so a splitter outside the form's
    // area keeps its exact rectangle.
    if (SectRect(&r, &area, &overlap)) {
      if (movesHorizontally) {
        // A splitter from 100 to 104 is hit from 98 to 106. Only the local copy grows; the
        // object's own rectangle is unchanged.
        r.left = SInt16(r.left - 2);
        r.right = SInt16(r.right + 2);
      } else {
        r.top = SInt16(r.top - 2);
        r.bottom = SInt16(r.bottom + 2);
      }
    }
  }
  if (PtInRect(point, &r)) return true;
  // The text's scroll bar stands just outside the object and is its part.
  if (ControlRef bar = GetTextScrollBar(); bar != nullptr && IsControlVisible(bar)) {
    Rect bounds;
    GetControlBounds(bar, &bounds);
    return PtInRect(point, &bounds);
  }
  return false;
}

bool VFormObject_Control::CanHaveFocus() {
  if (!IsVariable(objectRecord)) return true;
  // Kind 1 passes here even without a value, although CanHaveFocusInRow and TakesFocusBy both
  // refuse that kind.
  return DisplayKindOf(objectRecord) == 1 || !HasNoValue();
}

bool VFormObject_Control::CanHaveFocusInRow(SInt32) {
  // For a variable the kind alone decides; the checks below concern fields, first the object's own
  // enterable setting, then the field's descriptor.
  if (IsVariable(objectRecord)) return DisplayKindOf(objectRecord) != 1;
  if (Handle extra = ExtraRecord();
      extra != nullptr && ObjectExtraRecord::enterable::Get(extra) == 0)
    return false;
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  // Field numbers start at 1 and run to FieldCount inclusive. The range is checked before Field is
  // called with the number.
  if (!GetFieldRef(&table, &field, &record) || table == nullptr || field < 1 ||
      field > table->FieldCount())
    return false;
  // The descriptor's enterable (0x04) and modifiable (0x08) attributes.
  constexpr UInt8 kModifiable = kFieldFlagBit2 | kFieldTargetOptionB;
  // Both bits must be set, 0x0C together. Flags of 0x04 alone give 0x04 and are refused, which a
  // test for nonzero would have let through.
  return (table->Field(field).Flags() & kModifiable) == kModifiable;
}

bool VFormObject_Control::AcceptsFocus(SInt32 reason) {
  saisierec* input = InputOf(context);
  if (input == nullptr || input->entryAllowed == 0) return false;
  // A field is answered before queryMode is looked at, so it can take the focus during a query
  // while a variable cannot.
  if (!IsVariable(objectRecord)) return TakesFocusBy(reason);
  if (input->queryMode != 0) return false;
  return TakesFocusBy(reason) && !HasNoValue();
}

bool VFormObject_Control::AcceptsFocusInRow(SInt32 reason, SInt32) { return TakesFocusBy(reason); }

bool VFormObject_Control::TakesFocusBy(SInt32 reason) {
  if (!IsVariable(objectRecord)) {
    // A boolean field takes the focus only when fieldOption96 is set, whatever the reason.
    if (GetValueType() == kBooleanType && FieldObjectRecord::fieldOption96::Get(objectRecord) == 0)
      return false;
    // fieldOption97 matters for reason 2 alone; a click, for example, is accepted without it.
    return reason != kTabReason || FieldObjectRecord::fieldOption97::Get(objectRecord) != 0;
  }
  const UInt8 kind = DisplayKindOf(objectRecord);
  // Kinds 0, 23 and 25 do not look at takesFocus, but the Tab flag below still applies to them.
  if (kind != 0 && kind != 23 && kind != 25 &&
      VariableObjectRecord::takesFocus::Get(objectRecord) == 0)
    return false;
  if (reason == kTabReason && VariableObjectRecord::takesTabFocus::Get(objectRecord) == 0)
    return false;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  // An object without a variable name has nothing to enter a value into and refuses the focus.
  if (name[0] == 0) return false;
  switch (kind) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
    case 21:
    case 23:
    case 25:
    case 28: return true;
    case 26: return BehavesAsDropDown();
    default: return false;
  }
}

// ---- Clicks, presses and keys.

void VFormObject_Control::RunStandardAction(SInt32 event) {
  const SInt32 action = GetStandardAction();
  saisierec* input = InputOf(context);
  if (action == 0) {
    RunButtonClick(input, objectRecord, event);
    return;
  }
  // For actions 8 to 14, 28 to 30 and 33 the object's event runs before the action and the
  // action's answer is ignored. For the others the action runs first, and the event follows only
  // if it answers true: with action 15, a page change that answers false raises no event.
  const bool clickFirst =
      (action >= 8 && action <= 14) || (action >= 28 && action <= 30) || action == 33;
  if (clickFirst) {
    RunButtonClick(input, objectRecord, event);
    RunButtonAction(SInt16(action), objectRecord, context);
  } else if (RunButtonAction(SInt16(action), objectRecord, context)) {
    RunButtonClick(input, objectRecord, event);
  }
}

void VFormObject_Control::Click(const VClic& click) {
  const Point where = {SInt16(click.clickV), SInt16(click.clickH)};
  const bool doubleClick = click.IsDoubleClick();
  // Recorded before any tracking, so a method run by this click finds the right state in the input
  // record.
  if (saisierec* input = InputOf(context)) input->doubleClick = doubleClick ? 1 : 0;
  // The bar stands outside the object's rectangle but HitTest counts it as part of the object, so
  // its clicks are taken out before the kinds are looked at.
  if (ClickTextScrollBar(click)) return;
  if (!IsVariable(objectRecord)) {
    // A field showing its text in a frame: the click is the text's.
    if (textFrame != nullptr || textEdit != nullptr) {
      (void)ClickTextFrame(click);
      return;
    }
    if (GetValueType() == kBooleanType)
      TrackBooleanField(this, doubleClick ? kControlDoubleClickEvent : kControlClickEvent);
    // A picture the field shows is clicked and dragged as a picture while
    // the field can be entered.
    saisierec* input = InputOf(context);
    // Outside entry, or when the field is not enterable, a click on its picture does nothing.
    if (GetValueType() == kPictureType && input != nullptr && input->entryAllowed != 0 &&
        IsEnterable())
      ClickPositionedPicture(this, click);
    return;
  }
  const UInt8 kind = DisplayKindOf(objectRecord);
  if (kind == 0 && GetValueType() == kPictureType) {
    // A picture variable of kind 0 is handled wholly by the picture code; no standard action or
    // event is run from here.
    if (!HasNoValue()) ClickPositionedPicture(this, click);
    return;
  }
  if (kind == 0) {
    (void)ClickTextFrame(click);
    return;
  }
  if (kind == 1) {
    // Shown text is selectable; the click is the object's as well.
    (void)ClickTextFrame(click);
    RunStandardAction(doubleClick ? kControlDoubleClickEvent : kControlClickEvent);
    return;
  }
  // Set when the press ended as a real activation. It decides whether the shared line after the
  // switch runs the action, so a press given up during tracking has no effect there.
  bool activated = false;
  switch (kind) {
    case 2:
    case 28: activated = TrackPushButton(this, where); break;
    case 3: activated = TrackRadioButton(this); break;
    case 4: activated = TrackCheckBox(this); break;
    // Kind 7 has no tracking: the value becomes 1 at the press and the action runs at once.
    case 7:
      if (HasNoValue()) return;
      SetLongValue(1);
      activated = true;
      break;
    case 8: activated = TrackHighlightButton(this, false); break;
    case 12:
    case 13:
    case 14: {
      if (HasNoValue()) return;
      Handle extra = VariableObjectRecord::extraRecord::GetHandle(objectRecord);
      // An indicator that is not enterable ignores the click entirely: no tracking and no event.
      if (extra != nullptr && ObjectExtraRecord::enterable::Get(extra) == 0) return;
      TrackIndicator(this);
      // Set whatever the tracking did, so a press on an indicator runs its action even if the
      // value stayed the same.
      activated = true;
      break;
    }
    case 9: activated = TrackHighlightRadioButton(this, false); break;
    case 5:
    case 21:
    case 26: activated = ClickChoice(); break;
    case 29:
      // A single click drags the splitter through the panes; a double click
      // is the object's.
      if (HasNoValue()) return;
      if (!doubleClick) {
        TrackSplitter(this, VariableObjectRecord::varOption121::Get(objectRecord) != 0);
        return;
      }
      RunStandardAction(kControlDoubleClickEvent);
      return;
    default: return;
  }
  if (activated) RunStandardAction(doubleClick ? kControlDoubleClickEvent : kControlClickEvent);
}

void VFormObject_Control::PressByKeyboard(const VKeySwitch&) {
  // A keyboard press passes no hit test, so hidden objects, those without a value and fields are
  // turned away here.
  if (IsHidden() || HasNoValue() || !IsVariable(objectRecord)) return;
  switch (DisplayKindOf(objectRecord)) {
    case 2:
    case 28:
      SetLongValue(1);
      Invalidate(false);
      RunStandardAction(kControlClickEvent);
      break;
    case 3:
      SetLongValue(1);
      Invalidate(false);
      // Runs before the event, so the object's method finds the group already settled. The new
      // value is in place before that too.
      ResetRadioGroup(this);
      RunStandardAction(kControlClickEvent);
      break;
    case 4:
      // Any nonzero value counts as checked: 0 becomes 1, and 1 or 2 becomes 0.
      SetLongValue(GetLongValue() == 0 ? 1 : 0);
      Invalidate(false);
      RunStandardAction(kControlClickEvent);
      break;
    case 7:
      SetLongValue(1);
      RunStandardAction(kControlClickEvent);
      break;
    case 8:
      // The second argument is true for a keyboard press, where Click passes false. The action
      // runs only if the tracking reports an activation.
      if (TrackHighlightButton(this, true)) RunStandardAction(kControlClickEvent);
      break;
    case 9:
      if (TrackHighlightRadioButton(this, true)) RunStandardAction(kControlClickEvent);
      break;
    default: break;
  }
}

bool VFormObject_Control::HandleKey(const VKeySwitch& key) {
  const UniChar c = key.character;
  // Text and picture objects answer for themselves. Below them the result is false even when a key
  // pressed a button or moved the focus.
  if (IsTextObject()) return HandleTextKey(key);
  if (!IsVariable(objectRecord) && GetValueType() == kPictureType) return HandlePictureKey(key);
  if (IsVariable(objectRecord) && DisplayKindOf(objectRecord) == 0 &&
      GetValueType() == kPictureType)
    return HandlePictureKey(key);
  if (!IsVariable(objectRecord)) {
    // The space bar acts as a single click on a boolean field, through the same tracking Click
    // uses.
    if (GetValueType() == kBooleanType && c == kSpace) TrackBooleanField(this, kControlClickEvent);
    return false;
  }
  switch (DisplayKindOf(objectRecord)) {
    case 2:
    case 28:
      // Push buttons take Space or Return; check boxes and radio buttons take Space alone, so
      // Return on them is left to the caller.
      if (c == kSpace || c == kReturn) DispatchPress(key);
      break;
    case 4:
      if (c == kSpace) DispatchPress(key);
      break;
    case 21:
    case 26: HandleChoiceKey(key); break;
    case 3:
      if (c == kSpace) {
        DispatchPress(key);
      } else if (c >= kLeftArrow && c <= kDownArrow && context != nullptr) {
        // The four arrow codes run from 28 to 31: left (28) and up (30) go to the previous button
        // of the group, right (29) and down (31) to the next.
        const bool backwards = c == kLeftArrow || c == kUpArrow;
        Handle next = FindRadioGroupNeighbour(
            objectRecord, GetFormPageObjects(context->form, SInt16(pageNumber)), backwards);
        VFormObject* target = next != nullptr ? VFormObject::OfRecord(next) : nullptr;
        VFormContext* input = context->GetInputFormContext();
        // Nothing moves when the neighbour has no live object or is this button itself.
        if (input != nullptr && target != nullptr && target != this)
          input->MoveFocusToObject(target, kArrowFocusReason);
      }
      break;
    default: break;
  }
  return false;
}

void VFormObject_Control::GetDataSource(PointerRecord& out) {
  // Emptied first, so a field that cannot be resolved leaves an empty record and not the caller's
  // old contents.
  out = PointerRecord{};
  if (IsVariable(objectRecord)) {
    language::PointerTarget target;
    target.kind = language::kVariablePointerKind;
    target.scope = VariableObjectScope(objectRecord);
    const bool interprocess = target.scope == kInterprocessScope;
    Str255 name;
    VariableObjectRecord::variableName::Get(objectRecord, name);
    // The length byte is limited to 31 before the name is resolved: a name of 40 characters is cut
    // to its first 31, a shorter one is left alone.
    name[0] = std::min<UInt8>(name[0], 31);
    ResolveObjectVariableName(name, target.name, interprocess);
    target.elementIndex = -1;
    out = language::MakePointerRecord(target);
    return;
  }
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  if (GetFieldRef(&table, &field, &record) && table != nullptr)
    out = language::commands::VQ7Pointer(table, field).GetRecord();
}

}  // namespace forms
