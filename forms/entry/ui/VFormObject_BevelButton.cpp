/*
 * Turns mouse presses and keyboard activation of a bevel button into value changes and form
 * events. Construction and successful changes of format, font size or font style rebuild bevelInfo
 * from the object, so the hit testing in TrackBevelButton works on current settings. Click hands
 * the press to TrackBevelButton and acts on the part and press kind it returns: the menu part and
 * a long press run their own events and leave the value alone, while a plain release on the body
 * goes through ApplyBodyValue before its click event. PressByKeyboard skips the tracking and takes
 * that last path directly.
 */
#include "forms/entry/ui/VFormObject_BevelButton.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/entry/ui/FormControlTracking.h"
#include "forms/entry/ui/InputFormContext.h"
#include "forms/looks/ParamStringMerger.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/ToolboxHelpers.h"
#include "framework/ui/views/VClic.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "shell/LanguageSymbols.h"

namespace forms {

namespace {

constexpr SInt32 kBevelClickEvent = 4;
constexpr SInt32 kBevelDoubleClickEvent = 13;
constexpr SInt32 kLongPressEvent = 38;
constexpr SInt32 kArrowEvent = 39;
// A press that moves farther than this is no long press.
constexpr SInt32 kLongPressSlop = 2;

}  // namespace

VFormObject* MakeBevelButtonObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_BevelButton(context, record, page);
}

VFormObject_BevelButton::VFormObject_BevelButton(VFormContext* context, Handle objectRecord,
                                                 SInt32 page)
    : VFormObject_Control(context, objectRecord, page) {
  bevelInfo.InitFromObject(this, false);
}

VFormObject_BevelButton::~VFormObject_BevelButton() = default;

Rect VFormObject_BevelButton::GetBevelBounds() { return GetRectInWindow(-1); }

void VFormObject_BevelButton::GetBevelParameters(Str255 params) { GetFormat(params, false); }

void VFormObject_BevelButton::SetFormat(ConstStr255Param format) {
  Str255 stored;
  GetFormat(stored, false);
  Str255 merged;
  ParamStringMerger(stored, format, merged);
  VFormObject_Control::SetFormat(merged);
  Str255 now;
  GetFormat(now, false);
  // A record that could not grow keeps the old format and its bevel.
  if (std::memcmp(now, merged, merged[0] + 1u) != 0) {
    // Leaving here skips InitFromObject, so bevelInfo keeps matching the format still in the
    // record. The comparison covers the length byte plus the text, hence the + 1.
    MarkDirty(false);
    return;
  }
  bevelInfo.InitFromObject(this, false);
}

// Replaces only the first parameter and keeps the rest: with "Old;1;2" stored and ";" as
// separator, "New" gives "New;1;2". The result goes straight to the base class, without the merge
// in SetFormat. A stored format that is empty or has no separator has no tail to keep and takes
// the SetFormat path instead.
void VFormObject_BevelButton::SetFormatForCommand(ConstStr255Param format) {
  Str255 stored;
  GetFormat(stored, false);
  ConstStringPtr symbol = shell::LanguageSymbol(shell::kSymbolParameterSeparator);
  const std::string separator =
      symbol[0] != 0 ? std::string(reinterpret_cast<const char*>(symbol + 1), symbol[0])
                     : std::string(";");
  const std::string text(reinterpret_cast<const char*>(stored + 1), stored[0]);
  const size_t at = text.find(separator);
  if (text.empty() || at == std::string::npos) {
    SetFormat(format);
    return;
  }
  std::string result(reinterpret_cast<const char*>(format + 1), format[0]);
  result += text.substr(at);
  Str255 replaced;
  // A Str255 counts its text in one byte, so a longer result is cut at 255 characters.
  replaced[0] = UInt8(std::min<size_t>(result.size(), 255));
  std::memcpy(replaced + 1, result.data(), replaced[0]);
  VFormObject_Control::SetFormat(replaced);
  bevelInfo.InitFromObject(this, false);
}

void VFormObject_BevelButton::SetFontSize(SInt16 fontSize) {
  VFormObject_Control::SetFontSize(fontSize);
  bevelInfo.InitFromObject(this, false);
}

void VFormObject_BevelButton::SetFontStyle(UInt8 fontStyle) {
  VFormObject_Control::SetFontStyle(fontStyle);
  bevelInfo.InitFromObject(this, false);
}

void VFormObject_BevelButton::MoveResize(const Rect&, const Rect&) { bevelInfo.needsLayout = 1; }

// Event 38 is bit 6 of the second mask word (38 / 32 = 1, 38 % 32 = 6). An object whose mask can't
// be obtained gets no long press.
bool VFormObject_BevelButton::AllowsLongPress() {
  UInt32 masks[2] = {0, 0};
  if (!GetObjectEventMask(masks)) return false;
  return (masks[kLongPressEvent / 32] & (UInt32(1) << (kLongPressEvent % 32))) != 0;
}

void VFormObject_BevelButton::ApplyBodyValue() {
  switch (VariableObjectRecord::displayKind::Get(objectRecord)) {
    // Kind 19 toggles: 0 becomes 1 and any other value becomes 0. The other kinds end at 1 however
    // often they are pressed.
    case 19: SetLongValue(GetLongValue() == 0 ? 1 : 0); break;
    case 20:
      SetLongValue(1);
      ResetRadioGroup(this);
      break;
    default: SetLongValue(1); break;
  }
  Invalidate(false);
}

void VFormObject_BevelButton::Click(const VClic& click) {
  if (HasNoValue() || !bevelInfo.IsTrackable()) return;
  if (saisierec* input = context != nullptr ? context->GetEnclosingInputContext() : nullptr)
    input->doubleClick = click.IsDoubleClick() ? 1 : 0;
  const BevelTrackResult result = TrackBevelButton(this, AllowsLongPress(), click);
  if (result.part == 2) {
    // The forced state spans the whole action, and each change of it needs its own Invalidate to
    // show.
    forcedDrawState = kArrowPressed;
    Invalidate(false);
    RunStandardAction(kArrowEvent);
    forcedDrawState = kNotForced;
    Invalidate(false);
    return;
  }
  if (result.part != 1) return;
  if (result.press == 2) {
    forcedDrawState = kLongPressed;
    Invalidate(false);
    RunStandardAction(kLongPressEvent);
    forcedDrawState = kNotForced;
    Invalidate(false);
    return;
  }
  // The value changes first, so code run by the event already sees the new one.
  ApplyBodyValue();
  RunStandardAction(click.IsDoubleClick() ? kBevelDoubleClickEvent : kBevelClickEvent);
}

void VFormObject_BevelButton::PressByKeyboard(const VKeySwitch&) {
  if (IsHidden() || HasNoValue()) return;
  // Drawn pressed and flushed; the process is not held for the 3 ticks.
  if (WindowRef window = FormObjectWindow(this)) QDFlushPortBuffer(GetWindowPort(window), nullptr);
  ApplyBodyValue();
  RunStandardAction(kBevelClickEvent);
}

BevelTrackResult TrackBevelButton(VFormObject_BevelButton* object, bool longPressAllowed,
                                  const VClic& click) {
  BevelTrackResult result;
  VI_BevelInfoBlock& bevel = object->BevelInfo();
  bevel.bounds = object->GetBevelBounds();
  const Point start{SInt16(click.clickV), SInt16(click.clickH)};
  WindowRef window = FormObjectWindow(object);
  Point mouse = start;
  if (bevel.HitPart(start) == VI_BevelInfoBlock::kHitMenu) {
    // The menu part answers at the press; the release is the menu's.
    while (StillDownAt(window, &mouse)) {
    }
    result.part = 2;
    return result;
  }
  const Rect r = bevel.bounds;
  const UInt32 began = TickCount();
  // Once cleared this is not set again: from h = 50 a move to 52 keeps the long press possible, 53
  // ends it even if the mouse comes back. The loop then just waits for the release, which can
  // still count as a click.
  bool armed = longPressAllowed;
  while (StillDownAt(window, &mouse)) {
    if (!armed) continue;
    if (std::abs(SInt32(mouse.h) - start.h) > kLongPressSlop ||
        std::abs(SInt32(mouse.v) - start.v) > kLongPressSlop) {
      armed = false;
      continue;
    }
    // A long press is reported while the button is still down, as soon as the hold exceeds the
    // double-click time.
    if (PtInRect(mouse, &r) && TickCount() - began > GetDblTime()) {
      result.part = 1;
      result.press = 2;
      return result;
    }
  }
  // Released: where the mouse let go decides.
  mouse = MouseInFormObjectWindow(object);
  // Letting go outside the bounds gives part 0, which Click ignores, so a press can be cancelled
  // by dragging off.
  result.part = PtInRect(mouse, &r) ? 1 : 0;
  return result;
}

}  // namespace forms
