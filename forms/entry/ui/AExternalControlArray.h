// AExternalControlArray: the native controls that program code (not form
// objects) places on the pages of a form window, so that the form window
// draws the controls of the page it shows. The form context owns the array
// (saisierec::externalControls), made on the first registration and
// deleted when the form window closes.
//
// The elements stay sorted by the control reference as an unsigned number
// (one control is registered once); each keeps its page and a hidden mark
// (0 at registration; a marked control is not drawn).
#pragma once

#include "framework/core/VArray.h"
#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Windows.h"

namespace forms {

class saisierec;

struct ExternalControl {
  ControlRef control = nullptr;
  SInt16 page = 0;
  UInt8 hidden = 0;
};

class AExternalControlArray : public VArray {
 public:
  explicit AExternalControlArray(WindowRef window);
  ~AExternalControlArray() override;

  // Orders by the control reference, unsigned: 1, -1 or 0.
  SInt32 Compare(const void* a, const void* b) const override;
  ExternalControl At(SInt32 index) const;
  WindowRef GetWindow() const { return window_; }

 private:
  WindowRef window_;
};

// Creates the array of the context's window when missing; adds the control
// (on `page`) when one is given.
void AddExternalControl(saisierec* context, ControlRef control, SInt16 page);
// Draws the registered controls of `page` that are not marked hidden, from
// the last to the first, with the window's port current: a control titled
// with the marker C5 B9 BE only when visible, any other with Draw1Control.
void DrawExternalControls(saisierec* context, SInt16 page);
// Forgets the controls (the form window's close).
void DeleteExternalControls(saisierec* context);
// Called when the form opens; there is nothing to do then.
void OpenExternalControls(saisierec* context);

}  // namespace forms
