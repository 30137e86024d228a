// What drawing a form needs of the looks and of the layout drawers, which
// belong to subsystems that have not landed: app/ fills these when they do,
// and nothing installs them before. Empty, a look paints nothing and
// answers none, and a passive object (rectangle, oval, line, static text,
// picture, group box) paints nothing; the redraw marks, clips and opaque
// regions around them are kept all the same, so a form loads, walks, maps
// and refreshes without them.
#pragma once

#include "platform/MacTypes.h"

namespace forms {

struct FormLookServices {
  // Paints `r` (window coordinates, current port) as the look handler draws
  // the part; part 0 is a form's background. Empty: nothing.
  void (*drawInterfaceRect)(void* lookHandler, SInt32 part, const Rect& r) = nullptr;
};
FormLookServices& GetFormLookServices();

struct FormLayoutServices {
  // Draws a passive object's record in its window rectangle into the
  // current port. Empty: nothing.
  void (*drawPassiveObject)(Handle record, const Rect& windowRect) = nullptr;
};
FormLayoutServices& GetFormLayoutServices();

}  // namespace forms
