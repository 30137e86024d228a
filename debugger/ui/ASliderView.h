// ASliderView: the splitter bar between two panes of a window. Dragging it
// moves the bar across itself (up and down for a bar wider than high, left
// and right for any other) within the window, then lets the window lay out
// its panes again around the bar's new place.
#pragma once

#include "debugger/ui/AView.h"

namespace debugger {

// The cursors over a bar wider than high, and over any other.
inline constexpr SInt16 kHorizontalSplitterCursorId = 352;
inline constexpr SInt16 kVerticalSplitterCursorId = 500;
// How thick a bar is.
inline constexpr SInt16 kSplitterThickness = 3;
// The look's separator drawn along the bar (element 17, value 5).
inline constexpr SInt16 kSplitterSeparatorValue = 5;

class ASliderView : public AView {
 public:
  ASliderView();

  // The look's background, then a one-pixel separator along the top edge
  // (horizontal bar) or the left edge.
  void DrawContent() override;
  // 'CURS' 352 over a horizontal bar, 'CURS' 500 over a vertical one.
  bool AdjustCursor(Point point) override;
  // Press only, while the button is still down: a gray XOR copy of the bar
  // follows the mouse within the drag limits (less the bar's thickness at
  // both ends); at the release the bar moves there and the owner lays out
  // and draws its views again.
  void Click(Point point, UInt16 modifiers, bool mouseUp) override;
  // The bar becomes 3 pixels thick across its longer side.
  void SetBounds(const Rect& rect, bool redraw) override;
  // Sizes the bar and keeps the window's port bounds as the drag limits.
  bool Create(ConstStr255Param title, const AItemStyle* style) override;

  Rect dragLimits = {0, 0, 0, 0};
  bool isHorizontal = false;

 private:
  // The rectangle made 3 pixels thick, isHorizontal set from its shape.
  Rect Thin(const Rect& rect);
};

}  // namespace debugger
