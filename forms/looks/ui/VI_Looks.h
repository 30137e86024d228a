// The seven look handlers. Each draws with the base behaviour for now: the
// looks' own drawing overrides the base operations one by one.
#pragma once

#include "forms/looks/ui/VI_Handler.h"
#include "forms/looks/ui/VI_Handler_MacOS.h"
#include "forms/looks/ui/VI_Handler_Printer.h"
// Look 3, grey 3D faces.
#include "forms/looks/ui/VI_Handler_2000.h"
// Look 2, black outlines on white.
#include "forms/looks/ui/VI_Handler_311.h"
#include "forms/looks/ui/VI_Handler_Platinum.h"

namespace forms {

// Look 2: forms/looks/ui/VI_Handler_311.h.
// Look 3: forms/looks/ui/VI_Handler_2000.h.
// Look 4: forms/looks/ui/VI_Handler_Platinum.h.
// Looks 5 and 6 (two instances), the theme; both say 5. Until the theme
// draws its own backgrounds and area frames, a form's background is the
// window's erase and an area's frame the object's own drawing, so the
// default look paints neither (inverting them, as the base does, would
// blacken every form the server draws for a browser or a picture).
class VI_Handler_MacTheme : public VI_Handler {
 public:
  VI_Handler_MacTheme() : VI_Handler(5) {}
  void DrawBackground(VIObj&) override {}
  void DrawAreaFrame(VIObj&) override {}
};

}  // namespace forms
