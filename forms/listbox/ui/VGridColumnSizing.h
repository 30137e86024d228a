// The two drags of a list box's header row: VGridColumnSizer resizes a
// column by its right border, live while the mouse moves; VGridColumnDragger
// slides a half-transparent image of a column's header over the header row
// with an insertion bar and tells on release where the column would go. The
// grid view's entry points (VGridView::ResizeColumnFromHeader and
// MoveColumnFromHeader, VGridColumnSizing.cpp) make one for a click, track
// it and delete it; the run-time view moves the column itself.
//
// Both follow the mouse by the movements the framework's own drag loop
// hands them (VDragger::MoveFeedback), so they run the same under
// platform::sim input as under a real mouse; with the button already up the
// drag ends at once and nothing changes.
#pragma once

#include "framework/system/VShape.h"
#include "framework/ui/views/VDragger.h"

class VCellScrolledView;
class VGridView;
class VOffscreenPainter;
class VSplittedPane;

class VGridColumnSizer : public VDragger {
 public:
  // A resize of column from the click (the view's coordinates), with the
  // pane's scrolled view as horizontal auto-scroll view. The width starts at
  // the column's unzoomed width (0 when hidden); a negative own limit means
  // 0 and 32000.
  VGridColumnSizer(VGridView* view, VSplittedPane* pane, SInt32 column, const VClic* click);

  // Where the limits are reached, and whether the pane was scrolled to its
  // right end (kept for every sizer: the width changes keep it there).
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  // The new width follows the mouse's distance from the click, held within
  // the column's limits, and is applied at once.
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  // The sizer never scrolls.
  void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) override;

  SInt32 GetColumn() const { return fColumn; }
  SInt32 GetMouseX() const { return fMouseX; }
  SInt32 GetMinX() const { return fMinX; }
  SInt32 GetMaxX() const { return fMaxX; }
  SInt16 GetAppliedWidth() const { return fWidth; }
  SInt16 GetMinWidth() const { return fMinWidth; }
  SInt16 GetMaxWidth() const { return fMaxWidth; }
  // The program-wide flag: the pane was scrolled to its right end when the
  // last sizer began.
  static bool WasScrolledToRightEnd();

 private:
  VGridView* fView;
  VSplittedPane* fPane;
  SInt32 fColumn;
  SInt32 fMouseX;
  SInt32 fStartX;
  SInt32 fMinX = 0;
  SInt32 fMaxX = 0;
  SInt16 fWidth;
  SInt16 fStartWidth;
  SInt16 fMinWidth;
  SInt16 fMaxWidth;
};

class VGridColumnDragger : public VDragger {
 public:
  // The insertion bar's colour, 0x00BBGGRR.
  static constexpr SInt32 kInsertionBarColor = 0x800000;
  // Horizontal pixels the mouse must go past before a drag counts.
  static constexpr SInt32 kMoveThreshold = 4;
  // The header image's blend level over the strip (half transparent).
  static constexpr UInt8 kImageBlendLevel = 128;

  // A move of column (lockedColumns fixed at the start) from the click (the
  // view's coordinates), the pane's scrolled view scrolling horizontally.
  VGridColumnDragger(VGridView* view, VSplittedPane* pane, SInt32 column, SInt32 lockedColumns,
                     const VClic* click);
  // Deletes both images.
  ~VGridColumnDragger() override;

  // Makes the header image and the strip image.
  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  // Past the threshold: moves the header image and shows the frame
  // (MakeFrame) on the screen at the header row, clipped to the strip and
  // to the view's visible rectangle.
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  // The framework's scrolling, then the strip image drawn again.
  void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) override;

  // The drop position for the mouse at x (the view's coordinates): the
  // column before which the dragged one would go, count + 1 after the last;
  // 0 outside the strip.
  SInt32 FindDropTarget(SInt32 x) const;
  // The column's new number for the release where the mouse is now: 0 when
  // it does not move (dropped outside, on itself, or among the locked
  // columns).
  SInt32 GetNewPosition() const;
  // One frame of the feedback, as the screen gets it: the strip, the
  // insertion bar, the blended header image. Null before the images are
  // made or while the image lies outside the strip. The caller deletes it.
  VOffscreenPainter* MakeFrame() const;

  bool HasMoved() const { return fMoved; }
  SInt32 GetMouseX() const { return fMouseX; }
  SInt32 GetStartX() const { return fStartX; }
  const VRect& GetImageRect() const { return fImageRect; }
  SInt32 GetStripLeft() const { return fStripLeft; }
  SInt32 GetStripRight() const { return fStripRight; }
  VOffscreenPainter* GetHeaderImage() const { return fHeaderImage; }
  VOffscreenPainter* GetStripImage() const { return fStripImage; }

 private:
  // The visible header cells drawn into the strip image.
  void RedrawStrip();
  // The header strip of the pane and its position in the view.
  VCellScrolledView* GetStrip() const;
  void GetStripOrigin(SInt32* h, SInt32* v) const;
  SInt32 ScrollOffset() const;
  SInt16 HeaderHeight() const;

  bool fMoved = false;
  VGridView* fView;
  VSplittedPane* fPane;
  SInt32 fColumn;
  SInt32 fLockedColumns;
  VRect fImageRect;
  VOffscreenPainter* fHeaderImage = nullptr;
  VOffscreenPainter* fStripImage = nullptr;
  SInt32 fMouseX;
  SInt32 fStartX;
  SInt32 fStripLeft = 0;
  SInt32 fStripRight = 0;
};
