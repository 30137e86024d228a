// The kit's drawn shapes: the etched frame (AFrameView), the etched line
// (ALineView) and the filled rectangle (ARectView). Shapes decorate a
// window: the mouse never hits them and they have no region.
#pragma once

#include "debugger/ui/AView.h"

namespace debugger {

// The dark gray of etched lines and frames.
inline constexpr RGBColor kEtchDarkGray = {0x4000, 0x4000, 0x4000};

class AShapeView : public AView {
 public:
  AShapeView();
  bool HitTest(Point point) override;
  bool GetRegion(RgnHandle region) override;

  SInt16 penHeight = 1;
  SInt16 penWidth = 1;
  SInt16 penThird = 8;  // carried, never read
};

// White lines inside the top and left edges and outside the bottom and
// right edges under a dark gray frame over bounds less one pixel at the
// bottom and right.
class AFrameView : public AShapeView {
 public:
  AFrameView();
  void DrawContent() override;
};

// A dark gray line from the top-left along the longer side, with a white
// line beside it (below, or to the right) when the database has a look.
class ALineView : public AShapeView {
 public:
  ALineView();
  void DrawContent() override;
};

// The interior filled with fillColour through the look, framed by the look.
class ARectView : public AShapeView {
 public:
  ARectView();
  void DrawContent() override;

  RGBColor fillColour = {0xFFFF, 0xFFFF, 0xFFFF};  // the look's at construction
};

}  // namespace debugger
