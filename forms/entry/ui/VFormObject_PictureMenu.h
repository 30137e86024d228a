// VFormObject_PictureMenu: a variable object of display kind 17 showing the
// cell its value names (0 none). A click pops up the whole picture as a
// menu of its cells (RunPictureMenu); a chosen cell becomes the value and
// runs the standard action rule.
#pragma once

#include "forms/entry/ui/VFormObject_PictureMenuButtonBase.h"

namespace forms {

class VFormObject_PictureMenu : public VFormObject_PictureMenuButtonBase {
 public:
  VFormObject_PictureMenu(VFormContext* context, Handle objectRecord, SInt32 page);

  void ReadDescription() override;
  bool IsButton() const override { return false; }

 protected:
  void ClickPicture(const VClic& click) override;
};

// The factory's maker (installed from app/).
VFormObject* MakePictureMenuObject(VFormContext* context, Handle record, SInt32 page);

}  // namespace forms
