/*
 * Turns clicks, key presses and idle time on a picture button into tracking or animation by the
 * PictureControls functions, and runs the standard action only when tracking returns true.
 */
#include "forms/entry/ui/VFormObject_PictureButton.h"

#include "forms/entry/ui/PictureControls.h"
#include "forms/runtime/ui/VFormContext.h"
#include "framework/ui/views/VClic.h"

namespace forms {

namespace {
constexpr SInt32 kButtonClickEvent = 4;
constexpr SInt32 kButtonDoubleClickEvent = 13;
}  // namespace

VFormObject* MakePictureButtonObject(VFormContext* context, Handle record, SInt32 page) {
  return new VFormObject_PictureButton(context, record, page);
}

VFormObject_PictureButton::VFormObject_PictureButton(VFormContext* context, Handle objectRecord,
                                                     SInt32 page)
    : VFormObject_PictureMenuButtonBase(context, objectRecord, page) {
  // Called here because a virtual call made in the base constructor would not reach this class's
  // override.
  ReadDescription();
}

void VFormObject_PictureButton::ReadDescription() { ParseOwnFormat(false); }

void VFormObject_PictureButton::ClickPicture(const VClic& click) {
  if (TrackPictureButton(this, &click))
    RunStandardAction(click.IsDoubleClick() ? kButtonDoubleClickEvent : kButtonClickEvent);
}

void VFormObject_PictureButton::PressByKeyboard(const VKeySwitch&) {
  if (IsHidden()) return;
  RereadPicture();
  // The null click marks the keyboard path; a false result ends it with neither redraw nor action.
  if (!TrackPictureButton(this, nullptr)) return;
  Invalidate(false);
  RunStandardAction(kButtonClickEvent);
}

void VFormObject_PictureButton::Idle() {
  VFormObject_PictureMenuButtonBase::Idle();
  // Stops only the animation; the base's idle work has already run.
  if (HasNoValue()) return;
  // The variable may hold another picture since the last draw.
  RereadPicture();
  if (AnimatePictureButton(this, GetClipRect())) Invalidate(false);
}

}  // namespace forms
