// VSplitArea: the split box at the head of a scroll bar, and VSplitBar: the
// bar between the two halves of a split view.
//
// Both are small frames that draw a look box and turn a click into a
// message to their parent split view, which runs the drag. A horizontal
// box sits above the vertical scroll bar and starts a horizontal bar
// (halves one above the other); the other sits beside the horizontal bar
// and starts a vertical one.
#pragma once

#include "framework/ui/views/VFrame.h"

// Help ids of the split boxes and bars: vertical, then horizontal.
constexpr SInt32 kSplitHelpIdVertical = 9010;
constexpr SInt32 kSplitHelpIdHorizontal = 9011;

// What the box and the bar share: the direction, the help id it gives, and
// a place of 0 x 0 until the split view's layout places it.
class VSplitPart : public VFrame {
 public:
  bool IsHorizontal() const { return fHorizontal; }
  SInt32 GetHelpId() const { return fHelpId; }
  // The whole part gives its one tip.
  SInt32 GetHelpId(const VPoint& /*point*/) override { return fHelpId; }

 protected:
  VSplitPart(VView* parent, bool horizontal);

  bool fHorizontal;
  SInt32 fHelpId;
};

class VSplitArea : public VSplitPart {
 public:
  VSplitArea(VView* parent, bool horizontal) : VSplitPart(parent, horizontal) {}

  // Look box 24 when horizontal, 25 otherwise, over the whole frame.
  void Draw(VPainter* painter) override;
  // Sends -978 with the click to the parent; handled.
  bool Click(VClic* clic) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
};

class VSplitBar : public VSplitPart {
 public:
  VSplitBar(VView* parent, bool horizontal) : VSplitPart(parent, horizontal) {}

  // Look boxes 0 and 16 in all but the far edge, and the far edge closed
  // by one line in look colour 10.
  void Draw(VPainter* painter) override;
  // A double click sends -975 (remove the split) to the parent, any other
  // click -977 with the click. Handled.
  bool Click(VClic* clic) override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
};
