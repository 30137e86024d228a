// The horizontal ruler of the quick report editor's grids, in the
// document's ruler unit (0 points, 1 centimetres, 2 inches), drawn in
// "Geneva" 9 through a painter. It is not a frame: the view that owns it
// decides where it goes.
#pragma once

#include "framework/core/VObject.h"
#include "platform/MacTypes.h"

class VPainter;
class VRect;

namespace quickreport {

enum : SInt16 { kQRRulerPoints = 0, kQRRulerCentimetres = 1, kQRRulerInches = 2 };

class CRulerView : public VObject {
 public:
  CRulerView() = default;
  ~CRulerView() override;

  // The line height of the ruler font + 5; the font is measured once.
  SInt16 GetHeight(VPainter& painter);
  // The whole ruler in rect: its background and box, and the scale in the
  // band that starts leftOffset points in.
  void Draw(VPainter& painter, const VRect& rect, SInt32 leftOffset, SInt16 unit);
  // The labels and ticks of the scale in the band (its left, top and width
  // are used).
  void DrawScale(VPainter& painter, const VRect& band, SInt16 unit);

  SInt16 GetDigitWidth() const { return fDigitWidth; }
  SInt16 GetLineHeight() const { return fLineHeight; }
  // The height once the font was measured (GetHeight); 0 before.
  SInt16 GetMeasuredHeight() const { return fLineHeight > 0 ? SInt16(fLineHeight + 5) : 0; }

 private:
  void SetRulerFont(VPainter& painter);

  SInt16 fDigitWidth = 0;
  SInt16 fLineHeight = 0;
};

}  // namespace quickreport
