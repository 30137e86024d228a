// The text scroll bar of the control object: a text field, or a variable
// shown as an enterable or non-enterable area, whose extra record asks for
// a vertical scroll bar gets a native one just right of it when its page
// shows. The bar's range is the text's (drawn mode while the text frame
// shows it, TextScrolling.h); its action, the wheel and the edits move the
// text, and the text frame's engine shows it from the record's scroll
// position: its destination starts that many pixels above its view.
//
// The frame's engine would keep room for a bar of its own at its right
// edge; the object's bar stands outside the object instead, so the frame
// lays its text out across the whole object, as the measured lines are.
#include <algorithm>

#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "forms/entry/ui/TextScrolling.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/core/VUniString.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/text/MLTEText.h"
#include "framework/ui/views/VClic.h"
#include "platform/draw/TextEdit.h"
#include "platform/draw/TextObjects.h"

namespace forms {

namespace {

bool IsScrolledVariable(Handle record) {
  return FormObjectRecord::kind::Get(record) == kVariableObject;
}

// The frame's engine object with its view and destination; false without
// a frame or an engine object.
bool FrameEngineBounds(VFilteredTextEdit* frame, MLTEText** text, Rect* view, TXNLongRect* dest) {
  if (frame == nullptr) return false;
  *text = frame->GetTextObject();
  return *text != nullptr && (*text)->object != nullptr &&
         TXNGetRectBounds((*text)->object, view, dest, nullptr) == noErr;
}

SInt16 PinBarNumber(SInt64 value) { return SInt16(std::clamp<SInt64>(value, -0x8000, 0x7FFF)); }

}  // namespace

bool VFormObject_Control::AsksForTextScrollBar() {
  Handle extra = ExtraRecord();
  if (extra == nullptr || ObjectExtraRecord::verticalScrollBar::Get(extra) == 0) return false;
  if (IsScrolledVariable(objectRecord)) {
    const UInt8 kind = VariableObjectRecord::displayKind::Get(objectRecord);
    return kind == 0 || kind == 1;
  }
  TableStructure* table = nullptr;
  SInt16 field = 0;
  RecordBuffer* record = nullptr;
  if (!GetFieldRef(&table, &field, &record) || table == nullptr || field < 1 ||
      field > table->FieldCount())
    return false;
  return table->Field(field).Type() == kFieldText;
}

ControlRef VFormObject_Control::GetTextScrollBar() const {
  void* slot = nullptr;
  if (!IsScrolledVariable(objectRecord)) {
    slot = FieldObjectRecord::scrollBarControl::Get(objectRecord);
  } else {
    const UInt8 kind = VariableObjectRecord::displayKind::Get(objectRecord);
    if (kind == 0 || kind == 1) slot = VariableObjectRecord::nativeReference::Get(objectRecord);
  }
  auto bar = static_cast<ControlRef>(slot);
  return IsValidControlHandle(bar) ? bar : nullptr;
}

Rect VFormObject_Control::GetTextScrollBarRect() const {
  const Rect r = GetRectInWindow(-1);
  return Rect{r.top, r.right, r.bottom, PinBarNumber(SInt32(r.right) + GetScrollBarWidth())};
}

void VFormObject_Control::MakeTextScrollBar() {
  if (GetTextScrollBar() != nullptr || context == nullptr || IsInDetailBand(false) ||
      !AsksForTextScrollBar())
    return;
  VFormWindow* owner = context->GetOwnerFrame();
  WindowRef window = owner != nullptr ? owner->GetWindowRef() : nullptr;
  if (window == nullptr) return;
  TextScrollMetrics metrics;
  {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    const bool measured = GetTextScrollMetrics(objectRecord, &metrics);
    SetPort(saved);
    if (!measured) return;
  }
  const SInt32 value = std::clamp<SInt32>(GetTextScrollPosition(objectRecord) / metrics.lineHeight,
                                          0, metrics.lastFirstLine);
  const Rect bounds = GetTextScrollBarRect();
  ControlRef bar = nullptr;
  if (CreateScrollBarControl(window, &bounds, value, 0, metrics.lastFirstLine, metrics.visibleLines,
                             true, GetTextScrollAction(), &bar) != noErr ||
      bar == nullptr)
    return;
  if (IsHidden()) HideControl(bar);
  if (IsScrolledVariable(objectRecord))
    VariableObjectRecord::nativeReference::Set(objectRecord, bar);
  else
    FieldObjectRecord::scrollBarControl::Set(objectRecord, bar);
  SetTextScrollPosition(objectRecord, SInt64(value) * metrics.lineHeight);
  ShowTextFromScrollPosition();
}

void VFormObject_Control::WidenFrameTextToView() {
  MLTEText* t = nullptr;
  Rect view{};
  TXNLongRect dest{};
  if (!FrameEngineBounds(textFrame, &t, &view, &dest)) return;
  dest.right = dest.left + (SInt32(view.right) - view.left);
  t->destRect.right = PinBarNumber(dest.right);
  (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
}

void VFormObject_Control::ShowTextFromScrollPosition() {
  MLTEText* t = nullptr;
  Rect view{};
  TXNLongRect dest{};
  if (!FrameEngineBounds(textFrame, &t, &view, &dest)) return;
  const SInt32 height = dest.bottom - dest.top;
  dest.top = SInt32(view.top) - GetTextScrollPosition(objectRecord);
  dest.bottom = dest.top + height;
  t->destRect.top = PinBarNumber(dest.top);
  t->destRect.bottom = PinBarNumber(dest.bottom);
  (void)TXNSetRectBounds(t->object, nullptr, &dest, false);
}

bool VFormObject_Control::GetFrameScrollPosition(SInt32* out) {
  MLTEText* t = nullptr;
  Rect view{};
  TXNLongRect dest{};
  if (!FrameEngineBounds(textFrame, &t, &view, &dest)) return false;
  *out = std::max<SInt32>(0, SInt32(view.top) - dest.top);
  return true;
}

bool VFormObject_Control::GetScrolledText(std::vector<UInt8>* out) {
  out->clear();
  VText text;
  if (textFrame != nullptr) {
    textFrame->GetTextRange(text, 0, -1);
  } else {
    const UInt8 type = GetValueType();
    if ((type != kTextType && type != kAlphaType) || !GetValueText(text)) return false;
  }
  out->resize(size_t(text.GetLength()) * 2 + 1);
  out->resize(size_t(text.ToBlock(out->data(), SInt32(out->size()), kCharSetMacRoman)));
  return true;
}

SInt32 VFormObject_Control::GetFrameLineCount() {
  if (textFrame == nullptr) return -1;
  VText text;
  textFrame->GetTextRange(text, 0, -1);
  // The engine keeps one empty line for the caret.
  if (text.GetLength() == 0) return 0;
  return MLTEGetLineCount(textFrame->GetTextObject());
}

void VFormObject_Control::DrawScrolledText() {
  if (textEdit != nullptr) {
    DrawTextEditArea(objectRecord);
    return;
  }
  if (textFrame != nullptr) {
    GrafPtr port = nullptr;
    GetPort(&port);
    MLTEDraw(textFrame->GetTextObject(), port);
    return;
  }
  VFormObject::Draw(nullptr, true);
}

void VFormObject_Control::SyncTextScrollBarNow() {
  ControlRef bar = GetTextScrollBar();
  if (bar == nullptr) return;
  if (textEdit != nullptr) {
    SyncTextScrollBar(reinterpret_cast<TEHandle>(textEdit), bar, objectRecord);
    return;
  }
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(GetControlOwner(bar));
  TextScrollMetrics m;
  if (GetTextScrollMetrics(objectRecord, &m)) {
    // The frame's engine may have moved its text itself (typing, the
    // selection shown): the record's position takes where it stands, within
    // the text's range.
    SInt32 position = GetTextScrollPosition(objectRecord);
    const bool framed = GetFrameScrollPosition(&position);
    const SInt32 value = std::clamp<SInt32>(position / m.lineHeight, 0, m.lastFirstLine);
    const bool pulledBack = position / m.lineHeight != value;
    if (pulledBack) position = value * m.lineHeight;
    SetControlMaximum(bar, PinBarNumber(m.lastFirstLine));
    SetControlViewSize(bar, m.visibleLines);
    SetControlValue(bar, PinBarNumber(value));
    SetTextScrollPosition(objectRecord, position);
    if (framed) ShowTextFromScrollPosition();
    if (pulledBack) Invalidate(false);
  }
  SetPort(saved);
}

void VFormObject_Control::Draw(VPainter* painter, bool drawValueOnly) {
  // A text with its frame (or its TextEdit record) draws itself: what is
  // being edited, from the scroll position only the frame knows; then the
  // bar. A control the looks draw is drawn by its look; any other object
  // draws its value through the value drawer. The frame goes last, around
  // what the value drew.
  ControlRef bar = GetTextScrollBar();
  if (DrawsTextFromFrame())
    DrawScrolledText();
  else if (!DrawThroughLook())
    VFormObject::Draw(painter, drawValueOnly);
  if (bar != nullptr) DrawControlInCurrentPort(bar);
  DrawFrameThroughLook();
}

bool VFormObject_Control::ClickTextScrollBar(const VClic& click) {
  ControlRef bar = GetTextScrollBar();
  const Point where = {SInt16(click.clickV), SInt16(click.clickH)};
  if (bar == nullptr || TestControl(bar, where) == kControlNoPart) return false;
  UInt16 modifiers = click.hasEvent ? click.event.modifiers : 0;
  if (click.shiftKey) modifiers |= shiftKey;
  TrackTextScrollBar(objectRecord, where, modifiers, bar);
  return true;
}

void VFormObject_Control::ResetTextScrollBar() {
  ControlRef bar = GetTextScrollBar();
  if (bar == nullptr) return;
  SetControlValue(bar, 0);
  SetTextScrollPosition(objectRecord, 0);
  ShowTextFromScrollPosition();
}

bool VFormObject_Control::WheelScrollsText(const EventRecord& wheel) {
  constexpr UInt16 kHorizontalWheel = 0x0200;
  ControlRef bar = GetTextScrollBar();
  if (bar == nullptr) return false;
  // The message's low 16 bits are the signed steps, positive towards the
  // top.
  if ((wheel.modifiers & kHorizontalWheel) == 0)
    (void)ScrollTextByWheel(objectRecord, SInt16(wheel.message & 0xFFFF), bar);
  return true;
}

}  // namespace forms
