#include "framework/ui/controls/controls/VCheckRadioButton.h"

#include "framework/core/VLong.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VRegion.h"
#include "framework/system/VSystem.h"
#include "framework/ui/views/VPainter.h"

namespace {

constexpr ResType kCheckBoxResourceType = MakeOSType("XCHK");
constexpr SInt32 kFlagsOffset = 54 - kControlRecordHeadSize;
constexpr UInt8 kThreeStateBit = 0x80;
// The system font kind the title is measured in.
constexpr SInt32 kTitleFontKind = 2;
// From this system on an invalidation waits for the next update; before it
// the looks whose box leaves marks outside itself are redrawn at once.
constexpr SInt32 kDeferredRedrawSystem = 0x1000;

}  // namespace

VCheckRadioButton::VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file,
                                     SInt16 resourceId, SInt32 commandNumber)
    : VControl(parent, 0) {
  // An immediate redraw paints the parent under the box first, so the box
  // stands on any background.
  SetTransparent(true);
  if (commandNumber != 0) SetCommand(commandNumber);
  if (resourceId == 0 || !file) return;
  ControlRecordHead head;
  UInt8 rest[kCheckBoxRecordSize - kControlRecordHeadSize] = {};
  if (!ReadRecordHead(file, kCheckBoxResourceType, resourceId, kCheckBoxRecordSize, head, rest)) {
    MoveTo(0, 0, true);
    ResizeTo(kCheckBoxDefaultWidth, kCheckBoxDefaultHeight, true);
    return;
  }
  if (commandNumber == 0) SetCommand(head.commandNumber);
  threeState = (rest[kFlagsOffset] & kThreeStateBit) != 0;
  SInt32 width = head.width, height = head.height;
  if (head.title.GetLength() != 0 && painter) {
    painter->SetSystemFont(kTitleFontKind);
    const SInt32 titled =
        SInt32(double(kCheckBoxTitleMargin) + painter->GetStringWidth(head.title));
    if (titled > width) width = titled;
  }
  if (width == 0) width = kCheckBoxDefaultWidth;
  if (height == 0) height = kCheckBoxDefaultHeight;
  PlaceFromRecord(head, width, height);
}

VCheckRadioButton::~VCheckRadioButton() = default;

SInt32 VCheckRadioButton::GetDrawState() {
  if (!command) return kBoxStateDisabled;
  const SInt32 value = command->GetLongValue();
  if (commandEnabled) return value;
  if (value == 1) return kBoxStateDisabledOn;
  if (value == 2) return kBoxStateDisabledMixed;
  return kBoxStateDisabled;
}

void VCheckRadioButton::Draw(VPainter* painter) {
  DrawBox(painter, boxKind, GetDrawState(), fTitle, nullptr);
}

bool VCheckRadioButton::Click(VClic*) {
  if (!commandEnabled || !command) return true;
  GetValueObject();
  SInt32 value = command->GetLongValue();
  SInt32 pressed, next;
  if (value == 2) {
    pressed = kBoxStatePressedMixed;
    next = 0;
  } else if (value == 1) {
    pressed = kBoxStatePressedOn;
    next = threeState ? 2 : KeepsCheckOnClick() ? 1 : 0;
  } else {
    value = 0;
    pressed = kBoxStatePressed;
    next = 1;
  }
  VPainter* painter = GetPainter();
  if (!painter) return true;
  const SInt16 look = painter->GetLookIndex();
  VRegion visible;
  GetVisibleRegion(visible);
  painter->SaveClip(false);
  painter->ClipToRegion(&visible, false);
  // Only the box is redrawn while the mouse is held; the title stays.
  bool shownInside = false;
  const auto mouseInside = [this] {
    SInt32 h, v;
    GetMouse(&h, &v);
    return ContainsLocalPoint(VPoint(h, v));
  };
  while (SysStillDown(true)) {
    const bool inside = mouseInside();
    if (inside == shownInside) continue;
    shownInside = inside;
    DrawBox(painter, boxKind, inside ? pressed : value, nullptr, nullptr);
  }
  // Where the button was let go: a release that took the mouse out also
  // takes the pressed look away.
  const bool releasedInside = mouseInside();
  if (releasedInside)
    DrawBox(painter, boxKind, next, nullptr, nullptr);
  else if (shownInside)
    DrawBox(painter, boxKind, value, nullptr, nullptr);
  painter->RestoreClip();
  ReleasePainter();
  if (releasedInside && next != value) {
    const SInt32 number = command->GetNumber();
    command->SetLongValue(this, next, kInvalPending);
    HandleMessage(this, number, 0);
    if ((look == 4 || look == 5) && next == 0)
      Invalidate(VSystem::GetSystemVersion() >= kDeferredRedrawSystem ? kInvalPending : kInvalNow);
  }
  tipState = kTipFinished;
  return true;
}

void VCheckRadioButton::CopyFrom(VView* newParent, const VFrame& source, SInt32 options) {
  VControl::CopyFrom(newParent, source, options);
  if (const auto* button = dynamic_cast<const VCheckRadioButton*>(&source)) {
    threeState = button->threeState;
    boxKind = button->boxKind;
  }
}

void VCheckRadioButton::GetValueObject() { MakeValueLong(); }
