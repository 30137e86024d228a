#include "debugger/ui/AShapeView.h"

#include "debugger/ui/GetThemeBackgroundColor.h"
#include "debugger/ui/LookDrawing.h"
#include "framework/system/DrawingUtilities.h"

namespace debugger {

namespace {

// The port's pen and foreground colour, put back when it goes.
class StPenAndFore {
 public:
  StPenAndFore() {
    GetPenState(&pen_);
    GetForeColor(&fore_);
  }
  ~StPenAndFore() {
    SetPenState(&pen_);
    RGBForeColor(&fore_);
  }
  StPenAndFore(const StPenAndFore&) = delete;
  StPenAndFore& operator=(const StPenAndFore&) = delete;

 private:
  PenState pen_{};
  RGBColor fore_{};
};

// The look's frame over r (element 4, the look's rectangle frame).
constexpr SInt16 kLookFrameElement = 4;

}  // namespace

AShapeView::AShapeView() = default;
bool AShapeView::HitTest(Point) { return false; }
bool AShapeView::GetRegion(RgnHandle) { return false; }

AFrameView::AFrameView() { kind = 'Rect'; }

void AFrameView::DrawContent() {
  StPenAndFore saved;
  PenNormal();
  Rect frame = bounds;
  frame.bottom = SInt16(frame.bottom - 1);
  frame.right = SInt16(frame.right - 1);
  // The white frame one pixel down and right of the dark one shows inside
  // its top and left edges and outside its bottom and right edges.
  Rect light = frame;
  OffsetRect(&light, 1, 1);
  RGBForeColor(&kWhiteColour);
  FrameRect(&light);
  RGBForeColor(&kEtchDarkGray);
  FrameRect(&frame);
}

ALineView::ALineView() { kind = 'Line'; }

void ALineView::DrawContent() {
  StPenAndFore saved;
  PenNormal();
  PenSize(penWidth, penHeight);
  const Rect& b = bounds;
  const bool wide = b.right - b.left > b.bottom - b.top;
  RGBForeColor(&kEtchDarkGray);
  // The pen hangs below and right of its point: the line ends on the last
  // pixel inside bounds.
  const SInt16 endH = wide ? SInt16(b.right - penWidth) : b.left;
  const SInt16 endV = wide ? b.top : SInt16(b.bottom - penHeight);
  MoveTo(b.left, b.top);
  LineTo(endH, endV);
  if (!HasDatabaseLook()) return;
  RGBForeColor(&kWhiteColour);
  const SInt16 dh = wide ? 0 : 1;
  const SInt16 dv = wide ? 1 : 0;
  MoveTo(SInt16(b.left + dh), SInt16(b.top + dv));
  LineTo(SInt16(endH + dh), SInt16(endV + dv));
}

ARectView::ARectView() {
  kind = 'eRec';
  GetThemeBackgroundColor(&fillColour);
}

void ARectView::DrawContent() {
  RGBColor back;
  GetBackColor(&back);
  Rect interior = bounds;
  InsetRect(&interior, 1, 1);
  RGBBackColor(&fillColour);
  FillLookRect(interior);
  RGBBackColor(&back);
  Rect frame = bounds;
  frame.bottom = SInt16(frame.bottom - 1);
  DrawLookElement(kLookFrameElement, 1, 0, frame);
}

}  // namespace debugger
