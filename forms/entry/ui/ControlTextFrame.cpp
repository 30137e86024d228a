// The text frame of the control object on the window: the one path by which
// a click reaches it, by which a window update draws it and by which it
// follows its object moved or resized, for every text field and text
// variable, with or without its own scroll bar (ControlTextScrollBar.cpp
// adds the bar's part to each).
//
// The frame is a child of the form window made at the object's rectangle;
// outside a list's detail band it is what shows the text, so an update
// draws it, not the value drawer: the value drawer would draw the display
// text over (or instead of) what is being edited in the frame.
#include <cstdlib>

#include "forms/entry/ui/ControlTextEntry.h"
#include "forms/entry/ui/VFilteredTextEdit.h"
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/text/VFrameTextEdit.h"
#include "framework/ui/views/VClic.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {

namespace {

constexpr SInt32 kFrameClickFocusReason = 1;

// The click as the frame's engine reads it: an event whose point is
// global. A click made without an event gets one from its local point in
// the window's port.
EventRecord FrameClickEvent(const VClic& click, WindowRef window) {
  if (click.hasEvent) return click.event;
  EventRecord e{};
  e.what = mouseDown;
  e.when = click.when;
  Point where{SInt16(click.clickV), SInt16(click.clickH)};
  if (window != nullptr) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    LocalToGlobal(&where);
    SetPort(saved);
  }
  e.where = where;
  if (click.shiftKey) e.modifiers |= shiftKey;
  if (click.optionKey) e.modifiers |= optionKey;
  if (click.commandKey) e.modifiers |= cmdKey;
  return e;
}

}  // namespace

bool VFormObject_Control::DrawsTextFromFrame() {
  // Rows of a list draw their values through the value drawer; the open
  // row's objects are drawn by the row's entry.
  return (textEdit != nullptr || textFrame != nullptr) && !IsInDetailBand(false);
}

bool VFormObject_Control::IsEnterableNow() {
  return IsEnterable() && !HasNoValue() && AcceptsFocusAt(kFrameClickFocusReason, -1);
}

bool VFormObject_Control::FrameHitAreaContains(Point local) {
  if (textFrame == nullptr) return false;
  SInt32 h = 0, v = 0;
  textFrame->GetOrigin(&h, &v);
  return local.h >= h && local.h < h + textFrame->GetWidth() && local.v >= v &&
         local.v < v + textFrame->GetHeight();
}

bool VFormObject_Control::ClickTextFrame(const VClic& click) {
  if (!IsTextObject()) return false;
  const Point where = {SInt16(click.clickV), SInt16(click.clickH)};
  if (textEdit != nullptr) {
    TEClick(where, click.shiftKey, reinterpret_cast<TEHandle>(textEdit));
    SyncTextScrollBarNow();
    return true;
  }
  if (textFrame == nullptr) return false;
  // A text that cannot be entered now is still selectable where its frame
  // lies; a variable shown only (kind 1) never reaches past the frame.
  const bool shownOnly = FormObjectRecord::kind::Get(objectRecord) == kVariableObject &&
                         VariableObjectRecord::displayKind::Get(objectRecord) == 1;
  if ((shownOnly || !IsEnterableNow()) && !FrameHitAreaContains(where)) return false;
  VClic forFrame = click;
  forFrame.event = FrameClickEvent(click, textFrame->GetWindowRef());
  forFrame.hasEvent = true;
  (void)textFrame->ClickText(&forFrame);
  // The engine may have scrolled to the caret or the selection's end.
  SyncTextScrollBarNow();
  return true;
}

void VFormObject_Control::FollowObjectWithTextFrame() {
  if (textFrame != nullptr) {
    const Rect r = GetRectInWindow(-1);
    const SInt32 oldHeight = textFrame->GetHeight();
    textFrame->MoveTo(r.left, r.top, false);
    textFrame->ResizeTo(SInt32(r.right) - r.left, SInt32(r.bottom) - r.top, false);
    if (SInt32(r.bottom) - r.top != oldHeight) SwitchFrameLines(SInt32(r.bottom) - r.top);
    if (GetTextScrollBar() != nullptr) {
      // The frame lays the text out across the whole object again and
      // shows it from the record's position.
      WidenFrameTextToView();
      ShowTextFromScrollPosition();
    }
  }
  if (ControlRef bar = GetTextScrollBar()) {
    const Rect bounds = GetTextScrollBarRect();
    SetControlBounds(bar, &bounds);
    SyncTextScrollBarNow();
  }
}

void VFormObject_Control::SwitchFrameLines(SInt32 height) {
  Handle extra = ExtraRecord();
  const bool bars = extra != nullptr && (ObjectExtraRecord::verticalScrollBar::Get(extra) != 0 ||
                                         ObjectExtraRecord::horizontalScrollBar::Get(extra) != 0);
  if (bars || textFrame == nullptr) return;
  const bool wasMulti = textFrame->TestOption(kFrameTextMultiLine) != 0;
  const bool multi = IsMultiLineHeight(height, LineHeight());
  if (multi == wasMulti) return;
  (void)textFrame->SetOption(kFrameTextWordWrap, multi);
  (void)textFrame->SetOption(kFrameTextMultiLine, multi);
  if (multi) (void)textFrame->SetOption(kFrameTextScrollsVertically, true);
  (void)textFrame->SetOption(kFrameTextScrollsHorizontally, !multi);
  // A single line showed the formatted value cut to one line: the object
  // not being edited shows it again over its lines.
  if (multi && !IsFocusedObject()) ShowDisplayText();
}

}  // namespace forms
