// VFormObject_PictureButton: a variable object of display kind 27 showing
// frame value + 1 of its picture's grid. A click steps the frame under the
// rules of its options (TrackPictureButton); a button with ticks animates
// in its idle time instead and never changes its value by a click.
#pragma once

#include "forms/entry/ui/VFormObject_PictureMenuButtonBase.h"

namespace forms {

class VFormObject_PictureButton : public VFormObject_PictureMenuButtonBase {
 public:
  VFormObject_PictureButton(VFormContext* context, Handle objectRecord, SInt32 page);

  // One step from the keyboard, then the standard action rule with event 4.
  void PressByKeyboard(const VKeySwitch& key) override;
  // The rollover mark and the animation step (not when disabled).
  void Idle() override;
  void ReadDescription() override;
  bool IsButton() const override { return true; }

 protected:
  void ClickPicture(const VClic& click) override;
};

// The factory's maker (installed from app/).
VFormObject* MakePictureButtonObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
