// The kit's views that show a resource: a colour icon ('cicn', else the
// black-and-white 'ICON' of the id) or a picture ('PICT'). A missing
// resource draws nothing.
#pragma once

#include "debugger/ui/AView.h"

namespace debugger {

class AIconView : public AView {
 public:
  AIconView();
  void DrawContent() override;
  // Sets the icon's id and invalidates.
  virtual void SetIconId(SInt16 id);

  SInt16 resourceId = 0;
};

class APictureView : public AView {
 public:
  APictureView();
  // The picture drawn into bounds.
  void DrawContent() override;
  // Sets the picture's id and invalidates.
  virtual void SetPictureId(SInt16 id);

  SInt16 resourceId = 0;
};

// A place holder that can take the keyboard focus and draws nothing.
class AUserItemView : public AView {
 public:
  AUserItemView();
};

// A pop-up menu item of a dialog: no behaviour of its own (pop-up menus are
// shown through AView::PopUpPropertyMenu); its kind stays 'none'.
class APopUpMenuView : public AView {
 public:
  APopUpMenuView() = default;
};

}  // namespace debugger
