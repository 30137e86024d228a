// The drawing primitives of the passive form objects (rectangles, rounded
// rectangles, ovals, static texts, lines, pictures, groups, matrices, group
// boxes), each given the object's record, and the value drawer of fields and
// variables. They belong to the layout objects' screen library
// (forms/layout/ui), which sits above the forms' run time. Empty, a passive
// object draws nothing, while its redraw, clip and region bookkeeping still
// runs.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

// Installed by app/AppearanceServices.cpp through
// forms::InstallFormObjectDrawers (forms/layout/ui/StaticObjectDrawing.cpp),
// every member at once. Empty: the object draws nothing.
struct FormLayoutServicesTable {
  using Drawer = void (*)(Handle record);
  Drawer drawRectObject = nullptr;       // kind 2
  Drawer drawRoundRectObject = nullptr;  // kind 3
  Drawer drawOvalObject = nullptr;       // kind 4
  Drawer drawTextObject = nullptr;       // kind 5
  Drawer drawLineObject = nullptr;       // kind 6
  Drawer drawPictureObject = nullptr;    // kinds 10 and 21
  Drawer drawGroupObject = nullptr;      // kind 18
  Drawer drawMatrixObject = nullptr;     // kind 19
  Drawer drawGroupBoxObject = nullptr;   // kind 20
  // -- the values of fields and variables --
  // The value drawing of field and variable objects (kinds 1 and 9), in
  // a list's rows too, where the row's record is current; not for the row
  // open for entry, whose objects draw through their text frames. Empty:
  // the values show nothing.
  Drawer drawObjectValue = nullptr;
};
FormLayoutServicesTable& FormLayoutServices();

}  // namespace forms
