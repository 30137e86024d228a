// The frame around a field's or variable's value, drawn by the current look
// (or the object's own): the border style of its record and, while it
// holds the focus in an active window, the look's focus ring. An object
// without a border style and without the focus draws no frame; one with
// a border style 0 holding the focus gets what its look draws for that
// (the theme look none, Platinum its ring). Combo boxes, kind 28 buttons
// and splitters frame themselves, so they take no frame here.
//
// The description is the object's own, turned into an area frame of its
// display kind (a boolean field's is the check box kind 4), so the look
// chooses the frame each kind has: the theme's edit-text frame for a text,
// its list box frame for a scrollable area.
#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Manager.h"
#include "forms/runtime/FormRecords.h"

namespace forms {

namespace {

// The display kinds whose look draws their own frame.
bool DisplayKindFramesItself(UInt8 displayKind) {
  return displayKind == 25 || displayKind == 28 || displayKind == 29;
}

constexpr SInt8 kBooleanAreaFrameType = 4;

}  // namespace

void VFormObject_Control::DrawFrameThroughLook() {
  const UInt8 kind = GetKind();
  if (kind != kFieldObject && kind != kVariableObject) return;
  if (GetAppearanceManager() == nullptr) return;
  const bool variable = kind == kVariableObject;
  const UInt8 displayKind = variable ? VariableObjectRecord::displayKind::Get(objectRecord) : 0;
  if (variable && DisplayKindFramesItself(displayKind)) return;
  const bool focused = IsFocusedObject();
  if (GetLookNumber() == 0 && !focused) return;
  VIObj frame(this);
  if (frame.GetHandler(nullptr) == nullptr) return;
  const bool boolean = frame.category == kLookBooleanField;
  frame.category = kLookArea;
  frame.type = variable ? SInt8(displayKind) : boolean ? kBooleanAreaFrameType : SInt8(0);
  // The ring marks where typing goes: a plain text shows it only when it
  // may be entered (the look itself leaves it out in an inactive window).
  const bool ring = focused && (frame.type != 0 || (frame.flags & kVIEnterable) != 0);
  frame.flags = UInt8(ring ? frame.flags | kVIHasFocus : frame.flags & ~kVIHasFocus);
  frame.Draw(0, nullptr);
}

}  // namespace forms
