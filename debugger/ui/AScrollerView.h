// AScrollerView: a live scroll bar attached to the view it scrolls.
//
// The scroller never moves its scrolled view itself: every change it would
// make (an arrow, a page, the thumb, Home and End through the parts 1 and
// 2) is proposed to the view's Scrolled, which may change the value or
// refuse it; the scroller takes the value the view accepts. A scroller with
// no scrolled view ignores scrolling.
//
// Its kind is 'vScr' until it makes its control; then a scroller lower than
// wide is 'vScr' and any other 'hScr', as the kit has always named them.
#pragma once

#include "debugger/ui/AControlView.h"

namespace debugger {

// Scroll parts: to the start and the end (keys Home and End), the arrows,
// the page areas, and the thumb moving.
inline constexpr SInt16 kScrollerToStart = 1;
inline constexpr SInt16 kScrollerToEnd = 2;
inline constexpr SInt16 kScrollerUpArrow = 20;
inline constexpr SInt16 kScrollerDownArrow = 21;
inline constexpr SInt16 kScrollerPageUp = 22;
inline constexpr SInt16 kScrollerPageDown = 23;
inline constexpr SInt16 kScrollerThumb = 129;

class AScrollerView : public AControlView {
 public:
  AScrollerView();
  ~AScrollerView() override;

  // Press only: tracks the control with the live action procedure.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // Highlights the control 0 or 255 in its window's port.
  void Activate(bool active) override;
  // Draws the control when it is visible.
  void DrawContent() override;
  // Takes the kind from the shape; the control has range 0 to 0.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;
  SInt16 GetProcId() override;

  // Sets the maximum, then the minimum.
  virtual void SetRange(SInt32 minimum, SInt32 maximum);
  virtual void SetRangeAndPage(SInt32 minimum, SInt32 maximum, SInt32 viewSize);
  // Proposes the value that part (with delta for the thumb) gives to the
  // scrolled view, and takes the value it accepts. Parts 20 at the minimum
  // and 21 at the maximum do nothing.
  virtual void Scroll(SInt16 part, SInt32 delta);

  // What the live action procedure does for a part while the control is
  // tracked: arrows and pages scroll, the thumb asks the scrolled view.
  void TrackAction(SInt16 part);
  // Whether the scrolled view is set and still alive (a replaced view is not).
  bool HasScrolledView() const;
  // Whether the scroller is its scrolled view's horizontal one.
  bool IsHorizontalOfView() const;

  AView* scrolledView = nullptr;
  SInt32 viewSize = 0;  // the page, as SetRangeAndPage gave it
};

}  // namespace debugger
