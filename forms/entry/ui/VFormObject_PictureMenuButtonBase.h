// VFormObject_PictureMenuButtonBase: the control objects whose face is one
// cell of a picture cut into a grid, picture buttons (display kind 27,
// VFormObject_PictureButton.h) and picture pop-up menus (kind 17,
// VFormObject_PictureMenu.h). The base keeps the description read from the
// object's format and follows the picture variable: the picture is read
// again before every draw and every click, so the object shows the
// variable's present picture. The cells themselves are drawn, tracked and
// popped up by PictureControls.h.
#pragma once

#include "forms/entry/ui/VFormObject_Control.h"
#include "forms/entry/ui/VPictureButtonInfoBlock.h"

namespace forms {

class VFormObject_PictureMenuButtonBase : public VFormObject_Control {
 public:
  VFormObject_PictureMenuButtonBase(VFormContext* context, Handle objectRecord, SInt32 page);
  ~VFormObject_PictureMenuButtonBase() override;

  // Stores the format, reads the description again and drops the look's
  // cached drawing information.
  void SetFormat(ConstStr255Param format) override;
  // The picture from its variable, then the cell the value shows.
  void Draw(VPainter* painter, bool drawValueOnly) override;
  // The picture from its variable, then the kind's click.
  void Click(const VClic& click) override;

  // Reads the description from the object's format (none in the base).
  virtual void ReadDescription();

  VPictureButtonInfoBlock& Description() { return description; }
  // The picture again from the description's variable, when it names one.
  void RereadPicture();
  // Whether the object is a picture button (else a picture menu).
  virtual bool IsButton() const = 0;

 protected:
  // The description read from the object's format, as a menu or a button.
  void ParseOwnFormat(bool menu);
  // The kind's own click, after the picture was read again.
  virtual void ClickPicture(const VClic& click) = 0;

  VPictureButtonInfoBlock description;
};

}  // namespace forms
