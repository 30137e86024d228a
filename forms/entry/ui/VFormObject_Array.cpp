// The scrollable area: its rows, its group, its scroll bar and what a click,
// the wheel, a method's scroll request and a refresh do to them.
//
// The first visible row is kept in the record's 16-bit `activation` and the
// selection in the array's own 16-bit current-element number, so both are
// pinned to 0..32767 whatever the array's count; the row arithmetic of a
// click is done in 32 bits over 16-bit coordinates and cannot overflow.
//
// A group's chain (`groupNext`) comes from a stored form: a chain that loops
// or leaves the page is cut where it does, so no walk over it runs forever.
#include "forms/entry/ui/VFormObject_Array.h"

#include <algorithm>
#include <set>
#include <string>

#include "forms/entry/ui/EnteredValueEntry.h"
#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormValueText.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VUniString.h"
#include "framework/system/Int64Words.h"
#include "framework/system/PictureResources.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/views/VClic.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "language/core/VariableRef.h"
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/AppWindows.h"

namespace forms {

namespace {

constexpr SInt32 kAreaClickEvent = 4;
constexpr SInt32 kAreaDoubleClickEvent = 13;
// The standard action that makes the selection follow the form's page.
constexpr SInt32 kAreaPageAction = 15;
constexpr UInt8 kAreaKind = VariableObjectRecord::kScrollableAreaKind;
constexpr SInt32 kAreaLargest16 = 32767;
// Alignment codes of the record (and of the display texts).
constexpr SInt32 kAreaAlignLeft = 8;
constexpr SInt32 kAreaAlignRight = 9;
constexpr SInt32 kAreaAlignAutomatic = 10;
constexpr SInt32 kAreaAlignCentre = 11;

saisierec* AreaInputOf(VFormContext* context) {
  return context != nullptr ? context->GetEnclosingInputContext() : nullptr;
}

bool IsAreaRecord(Handle record) {
  return record != nullptr && FormObjectRecord::kind::Get(record) == kVariableObject &&
         VariableObjectRecord::displayKind::Get(record) == kAreaKind;
}

VFormObject_Array* AreaOf(Handle record) {
  if (!IsAreaRecord(record)) return nullptr;
  return dynamic_cast<VFormObject_Array*>(VFormObject::OfRecord(record));
}

SInt32 AreaPin16(SInt32 value) { return std::clamp<SInt32>(value, 0, kAreaLargest16); }

// The shared action procedure of every area's scroll bar: the bar's
// reference is the slot id of the record whose area owns it.
void AreaScrollBarAction(ControlRef bar, ControlPartCode part) {
  Handle record = static_cast<Handle>(FormSlotObject(GetControlReference(bar)));
  VFormObject_Array* area = AreaOf(record);
  if (area == nullptr || area->GetScrollBar() != bar) return;
  area->ScrollBarAction(part);
}

ControlActionUPP SharedAreaAction() {
  static const ControlActionUPP action = NewControlActionUPP(&AreaScrollBarAction);
  return action;
}

// The clip narrowed to `r` within what it was; the former clip, which the
// caller sets back and disposes, or null (clip unchanged) when memory is
// short.
RgnHandle AreaNarrowClip(const Rect& r) {
  RgnHandle former = NewRgn();
  if (former == nullptr) return nullptr;
  GetClip(former);
  if (RgnHandle clip = NewRgn()) {
    RectRgn(clip, &r);
    SectRgn(clip, former, clip);
    SetClip(clip);
    DisposeRgn(clip);
  }
  return former;
}

// The variable's value as the language holds it (sharing its storage).
bool ReadAreaArray(VFormContext* context, Handle record, LangValue* value) {
  Str255 name;
  VariableObjectRecord::variableName::Get(record, name);
  VariableProvider* provider = context != nullptr ? context->AsVariableProvider() : nullptr;
  if (!GetTypedVariable(provider, VariableObjectScope(record), name, value, nullptr, nullptr,
                        nullptr))
    return false;
  return IsArrayType(value->type) && value->type != kTwoDimArrayType;
}

}  // namespace

VFormObject* MakeArrayObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_Array(context, record, page);
}

VFormObject_Array::VFormObject_Array(VFormContext* context, Handle objectRecord, SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {
  (void)SharedAreaAction();
}

VFormObject_Array::~VFormObject_Array() = default;

// ---- The array.

bool VFormObject_Array::HasArrayValue() {
  LangValue value;
  return ReadAreaArray(context, objectRecord, &value);
}

SInt32 VFormObject_Array::GetElementCount() {
  LangValue value;
  if (!ReadAreaArray(context, objectRecord, &value)) return 0;
  return std::max<SInt32>(value.array.count, 0);
}

SInt32 VFormObject_Array::GetSelectedElement() {
  LangValue value;
  if (!ReadAreaArray(context, objectRecord, &value)) return 0;
  return value.array.current;
}

bool VFormObject_Array::SetSelectedElement(SInt32 element) {
  LangValue value;
  if (!ReadAreaArray(context, objectRecord, &value)) return false;
  const SInt16 wanted = SInt16(AreaPin16(element));
  if (value.array.current == wanted) return true;
  value.array.current = wanted;
  Str255 name;
  VariableObjectRecord::variableName::Get(objectRecord, name);
  // The value shares the variable's storage: storing it moves the
  // selection only, and counts as a change for every object showing it.
  SetTypedVariable(context != nullptr ? context->AsVariableProvider() : nullptr,
                   VariableObjectScope(objectRecord), name, &value, nullptr, nullptr);
  return true;
}

// ---- Rows.

SInt16 VFormObject_Array::GetRowHeight() {
  if (rowHeightCache > 0) return rowHeightCache;
  SInt16 height = VariableObjectRecord::groupLineHeight::Get(objectRecord);
  if (height <= 0) {
    FontInfo info{};
    platform::FontMetricsFor(VariableObjectRecord::fontNumber::Get(objectRecord),
                             VariableObjectRecord::fontSize::Get(objectRecord),
                             Style(VariableObjectRecord::fontStyle::Get(objectRecord)), &info);
    height = SInt16(info.ascent + info.descent + info.leading);
  }
  // A font that cannot be measured still gives rows of a pixel: nothing
  // divides by its height.
  rowHeightCache = std::max<SInt16>(height, 1);
  return rowHeightCache;
}

SInt32 VFormObject_Array::VisibleRowsRoundedUp() {
  const Rect r = GetRecordRect();
  const SInt32 height = std::max<SInt32>(SInt32(r.bottom) - r.top, 0);
  const SInt32 row = GetRowHeight();
  return (height + row - 1) / row;
}

SInt32 VFormObject_Array::VisibleRowsRoundedDown() {
  const Rect r = GetRecordRect();
  const SInt32 height = std::max<SInt32>(SInt32(r.bottom) - r.top, 0);
  return height / GetRowHeight();
}

SInt32 VFormObject_Array::GetFirstVisibleRow() const {
  return std::max<SInt32>(VariableObjectRecord::activation::Get(objectRecord), 0);
}

void VFormObject_Array::SetFirstVisibleRow(SInt32 first) {
  VariableObjectRecord::activation::Set(objectRecord, SInt16(AreaPin16(first)));
}

// ---- The group.

VFormObject_Array* VFormObject_Array::GetGroupHead() {
  if (context == nullptr || context->form == nullptr) return this;
  Handle page = GetFormPageObjects(context->form, SInt16(pageNumber));
  Handle present = objectRecord;
  std::set<Handle> seen{present};
  while (VariableObjectRecord::groupFirst::Get(present) == 0) {
    Handle before = nullptr;
    for (Handle r = page; r != nullptr; r = FormObjectRecord::next::GetHandle(r)) {
      if (IsAreaRecord(r) && VariableObjectRecord::groupNext::GetHandle(r) == present) {
        before = r;
        break;
      }
    }
    if (before == nullptr || !seen.insert(before).second) break;
    present = before;
  }
  VFormObject_Array* head = AreaOf(present);
  return head != nullptr ? head : this;
}

std::vector<VFormObject_Array*> VFormObject_Array::GetGroup() {
  std::vector<VFormObject_Array*> group;
  std::set<Handle> seen;
  VFormObject_Array* head = GetGroupHead();
  for (Handle r = head->objectRecord; r != nullptr && seen.insert(r).second;
       r = VariableObjectRecord::groupNext::GetHandle(r)) {
    VFormObject_Array* area = AreaOf(r);
    if (area == nullptr || area->context != context || area->pageNumber != pageNumber) break;
    group.push_back(area);
  }
  // An area that its head's chain does not reach still forms a group of
  // its own.
  if (std::find(group.begin(), group.end(), this) == group.end()) group.insert(group.begin(), this);
  return group;
}

void VFormObject_Array::FollowInGroup(VFormObject_Array* other, bool storeSelection) {
  other->SetFirstVisibleRow(GetFirstVisibleRow());
  if (storeSelection && other->HasArrayValue()) {
    const SInt32 selected = GetSelectedElement();
    // An element the other array does not have selects none there.
    (void)other->SetSelectedElement(selected <= other->GetElementCount() ? selected : 0);
  }
  other->UpdateScrollBar(false);
  other->Invalidate(true);
}

void VFormObject_Array::ScrollGroupTo(SInt32 first) {
  for (VFormObject_Array* area : GetGroup()) {
    area->SetFirstVisibleRow(first);
    // The rows follow the bar while it is tracked: drawn now, in the
    // form's window (the bar draws itself as its value changes).
    VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
    if (owner == nullptr || area->IsHidden() || !area->IsOnShownPage()) continue;
    ClipSaver saver;
    area->SaveClip(saver, false);
    area->DrawRows(false);
    area->RestoreClip(saver);
  }
  if (VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr)
    SetPortWindowPort(owner->GetWindowRef());
}

// ---- The scroll bar.

ControlRef VFormObject_Array::GetScrollBar() const { return GetNativeControl(); }

void VFormObject_Array::MakeScrollBar() {
  if (GetScrollBar() != nullptr || context == nullptr) return;
  VFormWindow* owner = context->GetOwnerFrame();
  WindowRef window = owner != nullptr ? owner->GetWindowRef() : nullptr;
  if (window == nullptr) return;
  const Rect area = GetRectInWindow(-1);
  const Rect r{area.top, SInt16(area.right - GetScrollBarWidth()), area.bottom, area.right};
  ControlRef bar = nullptr;
  if (CreateScrollBarControl(window, &r, 0, 0, 0, 0, true, SharedAreaAction(), &bar) != noErr ||
      bar == nullptr)
    return;
  // Configured while hidden, then shown as the object is.
  SetControlVisibility(bar, false, false);
  SetControlReference(bar, FormSlotId(objectRecord));
  VariableObjectRecord::nativeReference::Set(objectRecord, bar);
  UpdateScrollBar(false);
  SetControlVisibility(bar, !IsHidden(), false);
}

void VFormObject_Array::DisposeScrollBar() {
  void* slot = VariableObjectRecord::nativeReference::Get(objectRecord);
  if (slot == nullptr) return;
  VariableObjectRecord::nativeReference::Set(objectRecord, nullptr);
  ForgetFormSlotObject(slot);
  auto bar = static_cast<ControlRef>(slot);
  if (IsValidControlHandle(bar)) DisposeControl(bar);
}

void VFormObject_Array::UpdateScrollBar(bool keepSelectionVisible) {
  const Rect r = GetRecordRect();
  const SInt32 height = SInt32(r.bottom) - r.top;
  const SInt32 visible = height / GetRowHeight();
  SInt32 maximum = 0;
  SInt32 selected = 0;
  LangValue value;
  if (ReadAreaArray(context, objectRecord, &value)) {
    const SInt32 count = std::max<SInt32>(value.array.count, 0);
    maximum = AreaPin16(std::max<SInt32>(count - visible, 0));
    selected = std::clamp<SInt32>(value.array.current, 0, count);
  }
  SInt32 first = std::min(GetFirstVisibleRow(), maximum);
  if (keepSelectionVisible && selected > 0) {
    if (selected - 1 < first)
      first = selected - 1;
    else if (first + visible < selected)
      first = selected - visible;
  }
  SetFirstVisibleRow(first);
  ControlRef bar = GetScrollBar();
  if (bar == nullptr) return;
  const bool shown = IsControlVisible(bar);
  SetControlVisibility(bar, false, false);
  SetControlMaximum(bar, SInt16(maximum));
  SetControlValue(bar, SInt16(AreaPin16(first)));
  SetControlViewSize(bar, std::max<SInt32>(visible, 0));
  SetControlVisibility(bar, shown, false);
}

void VFormObject_Array::ScrollBarAction(ControlPartCode part) {
  ControlRef bar = GetScrollBar();
  if (bar == nullptr) return;
  const SInt32 rows = VisibleRowsRoundedUp();
  const SInt32 value = GetControlValue(bar);
  const SInt32 maximum = GetControlMaximum(bar);
  SInt32 next = value;
  switch (part) {
    case kControlPageUpPart: next = std::max<SInt32>(value - rows, 0); break;
    case kControlUpButtonPart: next = value > 0 ? value - 1 : value; break;
    case kControlDownButtonPart: next = value < maximum ? value + 1 : value; break;
    case kControlPageDownPart: next = std::min<SInt32>(value + rows, maximum); break;
    case kControlIndicatorPart: break;
    default: return;
  }
  if (next != value) SetControlValue(bar, SInt16(AreaPin16(next)));
  ScrollGroupTo(next);
}

Rect VFormObject_Array::GetContentRect() {
  Rect r = GetRectInWindow(-1);
  if (ControlRef bar = GetScrollBar()) {
    Rect bounds;
    GetControlBounds(bar, &bounds);
    r.right = SInt16(r.right - (bounds.right - bounds.left));
  }
  return r;
}

// ---- Operations of the class.

void VFormObject_Array::SetScrollBars(bool, bool vertical) {
  if (vertical) {
    VariableObjectRecord::groupFirst::Set(objectRecord, 1);
    if (IsOnShownPage()) MakeScrollBar();
  } else {
    if (ControlRef bar = GetScrollBar()) HideControl(bar);
    DisposeScrollBar();
    VariableObjectRecord::groupFirst::Set(objectRecord, 0);
  }
  MarkDirty(true);
}

void VFormObject_Array::RequestScroll(SInt32 row, bool force) {
  LangValue value;
  if (!ReadAreaArray(context, objectRecord, &value)) return;
  if (row < 0) row = value.array.current;
  if (row < 1 || row > value.array.count) return;
  const SInt32 first = GetFirstVisibleRow();
  if (!force && first < row && row <= first + VisibleRowsRoundedUp()) return;
  if (row - 1 == first) return;
  SetFirstVisibleRow(row - 1);
  UpdateScrollBar(false);
  for (VFormObject_Array* other : GetGroup())
    if (other != this) FollowInGroup(other, true);
  MarkDirty(true);
}

bool VFormObject_Array::RefreshContent(bool redraw) {
  if (!HasSourceChanged(true)) return false;
  if (GetStandardAction() == kAreaPageAction && context != nullptr) {
    const SInt32 count = GetElementCount();
    if (HasArrayValue()) (void)SetSelectedElement(std::min<SInt32>(context->currentPage, count));
    (void)HasSourceChanged(true);
  }
  if (redraw || !IsHidden()) Invalidate(true);
  UpdateScrollBar(true);
  for (VFormObject_Array* other : GetGroup()) {
    if (other == this) continue;
    // An area whose own value changed too and that owns a bar refreshes
    // itself and leads the others then.
    if (other->HasSourceChanged(false) && other->GetScrollBar() != nullptr) continue;
    FollowInGroup(other, true);
  }
  return true;
}

void VFormObject_Array::Click(const VClic& click) {
  // A click the window passed on uncounted is counted here, so a quick
  // second click on the area is its double click.
  SInt16 count = click.clickCount;
  if (count == 0 && !click.released) {
    VClic counted(click);
    count = counted.ComputeClickCount();
  }
  const bool doubleClick = count >= 2;
  saisierec* input = AreaInputOf(context);
  if (input != nullptr) input->doubleClick = doubleClick ? 1 : 0;
  const Point where{SInt16(click.clickV), SInt16(click.clickH)};
  if (ControlRef bar = GetScrollBar(); bar != nullptr && IsControlVisible(bar)) {
    if (TestControl(bar, where) != kControlNoPart) {
      shell::ControlTrackingDepth(false);
      (void)HandleControlClick(bar, where, click.hasEvent ? click.event.modifiers : 0,
                               ControlOwnAction());
      shell::ControlTrackingDepth(true);
      HiliteControl(bar, kControlNoPart);
      return;
    }
  }
  if (HasNoValue()) return;
  const Rect r = GetRectInWindow(-1);
  SInt32 row = (SInt32(where.v) - r.top) / GetRowHeight() + GetFirstVisibleRow() + 1;
  bool changed = false;
  for (VFormObject_Array* area : GetGroup()) {
    LangValue value;
    if (!ReadAreaArray(area->context, area->objectRecord, &value)) continue;
    // Once a row lies beyond one array it selects nothing in the rest.
    if (row < 0 || row > value.array.count) row = 0;
    if (value.array.current != row) {
      (void)area->SetSelectedElement(row);
      area->Invalidate(true);
      changed = true;
    }
  }
  const bool single = changed || !doubleClick;
  if (input != nullptr && changed) input->doubleClick = 0;
  if (StillDown() && input != nullptr && input->IsObjectDraggable(this, where) &&
      input->StartObjectDrag(this, click, false) != 0)
    return;
  RunStandardAction(single ? kAreaClickEvent : kAreaDoubleClickEvent);
}

void VFormObject_Array::MouseWheel(const EventRecord& wheel) {
  VFormObject_Array* head = GetGroupHead();
  if (head != this) {
    head->MouseWheel(wheel);
    return;
  }
  ControlRef bar = GetScrollBar();
  if (bar == nullptr || VariableObjectRecord::groupFirst::Get(objectRecord) == 0) return;
  const SInt32 delta = static_cast<SInt16>(wheel.message);
  const SInt32 value = GetControlValue(bar);
  const SInt32 next =
      std::clamp<SInt32>(value - delta, GetControlMinimum(bar), GetControlMaximum(bar));
  if (next == value) return;
  SetControlValue(bar, SInt16(next));
  ScrollBarAction(kControlIndicatorPart);
}

void VFormObject_Array::ResetForRecord(bool) {
  if (shell::AppGlobals().quitRequested) return;
  const bool reset = context != nullptr && !ContextRunsAsDialog(context);
  NormalizeControlValue(reset);
  if (reset) {
    (void)SetSelectedElement(0);
    SetFirstVisibleRow(0);
  }
  FillObjectItemsFromList(this);
}

void VFormObject_Array::Attach(SInt32) {
  NormalizeControlValue(false);
  if (IsInDetailBand(false) && context != nullptr && context->GetListEntryRow() == -1) return;
  if (GetStandardAction() == kAreaPageAction && context != nullptr && HasArrayValue())
    (void)SetSelectedElement(std::min<SInt32>(context->currentPage, GetElementCount()));
  if (VariableObjectRecord::groupFirst::Get(objectRecord) != 0 && GetScrollBar() == nullptr)
    MakeScrollBar();
}

void VFormObject_Array::Detach(SInt32) {
  if (IsInDetailBand(false) && context != nullptr && context->GetListEntryRow() == -1) return;
  DisposeScrollBar();
}

void VFormObject_Array::MoveResize(const Rect&, const Rect&) {
  ControlRef bar = GetScrollBar();
  if (bar == nullptr) return;
  const bool shown = IsControlVisible(bar);
  SetControlVisibility(bar, false, false);
  MoveBarAlongRightEdge(bar, GetRectInWindow(-1));
  SetControlVisibility(bar, shown, false);
  if (IsOnShownPage()) UpdateScrollBar(false);
}

bool VFormObject_Array::CanHaveFocus() { return false; }
bool VFormObject_Array::AcceptsFocus(SInt32) { return false; }
bool VFormObject_Array::HandleKey(const VKeySwitch&) { return false; }

void VFormObject_Array::SetFont(SInt16 fontNumber) {
  VFormObject_Control::SetFont(fontNumber);
  ApplyTextStyle();
}
void VFormObject_Array::SetFontSize(SInt16 fontSize) {
  VFormObject_Control::SetFontSize(fontSize);
  ApplyTextStyle();
}
void VFormObject_Array::SetFontStyle(UInt8 fontStyle) {
  VFormObject_Control::SetFontStyle(fontStyle);
  ApplyTextStyle();
}

// ---- Drawing.

void VFormObject_Array::Draw(VPainter*, bool) {
  // Into the current port: the window's update draws through a buffer.
  if (ControlRef bar = GetScrollBar()) DrawControlInCurrentPort(bar);
  DrawRows(false);
  // The frame of a border style or of the current object is the look's,
  // which draws nothing until it is there.
}

void VFormObject_Array::DrawRows(bool printing) {
  const Rect content = GetContentRect();
  RgnHandle formerClip = AreaNarrowClip(content);
  if (formerClip == nullptr) return;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore{}, back{};
  GetForeColor(&fore);
  GetBackColor(&back);
  PenNormal();
  ApplyColors(false);
  const bool transparent = VariableObjectRecord::transparentPlain::Get(objectRecord) != 0;
  if (!transparent) EraseRect(&content);
  LangValue value;
  if (ReadAreaArray(context, objectRecord, &value)) {
    GrafPtr port = nullptr;
    GetPort(&port);
    const SInt16 formerFont = GetPortTextFont(port);
    const SInt16 formerSize = GetPortTextSize(port);
    const Style formerFace = GetPortTextFace(port);
    const SInt16 formerMode = GetPortTextMode(port);
    TextFont(VariableObjectRecord::fontNumber::Get(objectRecord));
    TextSize(VariableObjectRecord::fontSize::Get(objectRecord));
    TextFace(Style(VariableObjectRecord::fontStyle::Get(objectRecord)));
    TextMode(srcOr);
    GetFontInfo(&rowFont);
    rowFontValid = true;
    const SInt32 rows = VisibleRowsRoundedUp();
    const SInt32 first = GetFirstVisibleRow();
    const SInt32 count = std::max<SInt32>(value.array.count, 0);
    const SInt32 rowHeight = GetRowHeight();
    for (SInt32 j = 1; j <= std::min(rows, count); ++j) {
      const SInt32 element = first + j;
      if (element > count) break;
      const SInt32 top = SInt32(content.top) + (j - 1) * rowHeight;
      const Rect rowRect{SInt16(std::min<SInt32>(top, kAreaLargest16)), content.left,
                         SInt16(std::min<SInt32>(top + rowHeight, kAreaLargest16)), content.right};
      DrawRow(value, element, rowRect, element == value.array.current && !printing, printing);
    }
    rowFontValid = false;
    TextFont(formerFont);
    TextSize(formerSize);
    TextFace(formerFace);
    TextMode(formerMode);
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
  SetPenState(&pen);
  SetClip(formerClip);
  DisposeRgn(formerClip);
}

void VFormObject_Array::DrawRow(const LangValue& array, SInt32 element, const Rect& rowRect,
                                bool highlighted, bool printing) {
  if (element < 1 || element > array.array.count) return;
  LangValue item;
  GetArrayElementValue(&array, element, -1, false, &item);
  // The content's clip holds a row's text across; only a picture, or a
  // font taller than the row, could reach into the next row.
  FontInfo font = rowFont;
  if (!rowFontValid) GetFontInfo(&font);
  const bool ownClip = item.type == kPictureType ||
                       SInt32(font.ascent) + font.descent > SInt32(rowRect.bottom) - rowRect.top;
  RgnHandle formerClip = nullptr;
  if (ownClip && (formerClip = AreaNarrowClip(rowRect)) == nullptr) return;
  RGBColor fore{}, back{};
  GetForeColor(&fore);
  GetBackColor(&back);
  if (highlighted) {
    // The selection colour is the system's highlight while the window is
    // active and the theme's secondary highlight when it is not; the look
    // blends it with the back colour once it is there.
    VFormWindow* owner = context != nullptr ? context->GetOwnerFrame() : nullptr;
    const bool active = owner != nullptr && IsWindowHilited(owner->GetWindowRef());
    RGBColor selection{};
    if (active)
      LMGetHiliteRGB(&selection);
    else if (GetThemeBrushAsColor(kThemeBrushSecondaryHighlightColor, 32, true, &selection) !=
             noErr)
      LMGetHiliteRGB(&selection);
    RGBBackColor(&selection);
    EraseRect(&rowRect);
  }
  if (item.type == kPictureType) {
    if (item.handle != nullptr) {
      Rect frame{};
      if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(*item.handle),
                                  GetHandleSize(item.handle), &frame) == noErr) {
        const Rect at{rowRect.top, rowRect.left, SInt16(rowRect.top + (frame.bottom - frame.top)),
                      SInt16(rowRect.left + (frame.right - frame.left))};
        DrawPictureInRect(item.handle, at, highlighted);
      }
    }
  } else {
    VStr<255> text;
    bool alignRight = false;
    if (GetElementText(item, text, &alignRight)) {
      SInt32 code = VariableObjectRecord::justification::Get(objectRecord);
      if (code != kAreaAlignLeft && code != kAreaAlignRight && code != kAreaAlignCentre &&
          code != kAreaAlignAutomatic) {
        // Numbers to the right, the rest to the left; mirrored right to
        // left.
        const bool right = alignRight != (GetSysDirection() == -1);
        code = right ? kAreaAlignRight : kAreaAlignLeft;
      }
      rowAlignment = code;
      DrawTextInRect(text, rowRect, printing);
    }
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
  if (formerClip != nullptr) {
    SetClip(formerClip);
    DisposeRgn(formerClip);
  }
}

bool VFormObject_Array::GetElementText(const LangValue& element, VString& out, bool* alignRight) {
  Str255 format = {0};
  GetFormat(format, true);
  // The "!" of a choice is no display format.
  if (format[0] == 1 && format[1] == '!') format[0] = 0;
  *alignRight = element.type == kRealType || element.type == kLongintType ||
                element.type == kIntegerType || element.type == kInt64Type;
  if (element.type == kInt64Type && format[0] == 0) {
    // The number itself; the display texts give an 8-byte integer none.
    out.FromCString(std::to_string(Int64Value(element.int64)).c_str(), kCharSetMacRoman);
    return true;
  }
  // Without a display format a date shows in style 4 and a time in style
  // 1: a format of the one code character says so.
  if (format[0] == 0 && (element.type == kDateType || element.type == kTimeType)) {
    format[0] = 1;
    format[1] = element.type == kDateType ? 4 : 1;
  }
  SInt32 alignment = 0;
  if (!FormatValueToPString(element, format, out, &alignment, intlMgr)) return false;
  if (element.type == kTextType && format[0] == 0) {
    // A text shows its first line only.
    const SInt32 cr = out.FindUniChar(13, 1, false);
    if (cr > 0) out.SetLength(cr - 1);
  }
  return true;
}

void VFormObject_Array::DrawTextInRect(const VString& text, const Rect& r, bool) {
  // One line in the port's font, size, style and fore colour, drawn as the
  // single-line shared frame lays it out: a margin of 2 pixels each side,
  // the line centred on the row.
  constexpr SInt32 kMargin = 2;
  Str255 bytes;
  text.ToPString(bytes, 255, kCharSetMacRoman);
  SInt32 code = rowAlignment;
  if (code == kAreaAlignAutomatic)
    code = GetSysDirection() == -1 ? kAreaAlignRight : kAreaAlignLeft;
  const SInt32 room = std::max<SInt32>(SInt32(r.right) - r.left - 2 * kMargin, 0);
  const bool theme = GetLookNumber() == kThemeLookNumber;
  // A left-aligned text outside the theme look needs no measure.
  SInt32 width = theme || code != kAreaAlignLeft ? TextWidth(bytes, 1, bytes[0]) : 0;
  // The theme look cuts a text too wide for its row at its end.
  if (theme && width > room) {
    constexpr UInt8 kEllipsis = 0xC9;
    const SInt32 ellipsis = TextWidth(&kEllipsis, 0, 1);
    while (bytes[0] > 1 && TextWidth(bytes, 1, bytes[0]) + ellipsis > room) --bytes[0];
    bytes[++bytes[0]] = kEllipsis;
    width = TextWidth(bytes, 1, bytes[0]);
  }
  SInt32 h = SInt32(r.left) + kMargin;
  if (code == kAreaAlignRight)
    h = SInt32(r.right) - kMargin - width;
  else if (code == kAreaAlignCentre)
    h = SInt32(r.left) + (SInt32(r.right) - r.left - width) / 2;
  FontInfo info = rowFont;
  if (!rowFontValid) GetFontInfo(&info);
  const SInt32 v =
      SInt32(r.top) + (SInt32(r.bottom) - r.top - info.ascent - info.descent) / 2 + info.ascent;
  MoveTo(SInt16(std::clamp<SInt32>(h, -kAreaLargest16, kAreaLargest16)),
         SInt16(std::clamp<SInt32>(v, -kAreaLargest16, kAreaLargest16)));
  DrawText(bytes, 1, bytes[0]);
}

}  // namespace forms
