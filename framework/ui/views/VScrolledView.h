// VScrolledView: a view whose content is larger than its frame.
//
// It keeps a content size and a scroll position (the content point shown at
// its top-left corner), draws itself and its children shifted by that
// position, and takes every point that comes in (clicks, wheel turns, hit
// tests, the mouse, drags) into content coordinates. It owns no scroll bars:
// its parent is normally a VViewScroller (VViewScroller.h), which it tells
// when the content size changes and which does the scrolling on screen.
//
// The allowed scroll range is 0 .. contentWidth - width horizontally and
// 0 .. contentHeight - height vertically (0 when the content is the
// smaller). ScrollTo only clamps to 0 .. content size; callers go through
// ClampScrollDeltaH/V and Get...ScrollInfo for the finer range.
#pragma once

#include "framework/ui/views/VView.h"

class VViewScroller;

class VScrolledView : public VView {
 public:
  explicit VScrolledView(VView* parent, const VRect* rect = nullptr);

  // -- new virtual slots, in their order --
  // Turns the framework key codes 138 .. 145 (home, end, page up and down,
  // the four arrows) into scroll messages to the parent; false for other
  // keys and without a parent.
  virtual bool HandleScrollKey(const VKeySwitch& key);
  virtual SInt32 GetVerticalLineStep(bool towardsStart);
  virtual SInt32 GetHorizontalLineStep(bool towardsStart);
  virtual SInt32 GetHorizontalPageStep(bool towardsStart);
  virtual SInt32 GetVerticalPageStep(bool towardsStart);
  virtual void SetScrollH(SInt32 h, bool notify, SInt32 param);
  virtual void SetScrollV(SInt32 v, bool notify, SInt32 param);
  // Clamps to 0 .. content size, re-places the children and, when notify,
  // has the parent scroller lay out again with param. Draws nothing.
  virtual void ScrollTo(SInt32 h, SInt32 v, bool notify, SInt32 param);
  virtual void SetWidthFollowsView(bool follows);
  virtual void SetHeightFollowsView(bool follows);
  virtual void SetContentHeight(SInt32 height, bool notify, SInt32 param);
  virtual void SetContentWidth(SInt32 width, bool notify, SInt32 param);
  // -1 for a dimension makes it follow the view (when notify); a changed
  // size is told to the parent as -983 with param (when notify).
  virtual void SetContentSize(SInt32 width, SInt32 height, bool notify, SInt32 param);
  // Subclasses snap a delta (to rows, say); unchanged here.
  virtual SInt32 AdjustScrollDeltaV(SInt32 delta, SInt32 current);
  virtual SInt32 AdjustScrollDeltaH(SInt32 delta, SInt32 current);
  // Adds the delta to the scroll position and re-places the children; the
  // painter's origin is at the content's (0, 0) after the move. Subclasses
  // that keep their drawn pixels move them here (MoveDrawnContent).
  virtual void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv);
  // Adds the delta to the scroll position and re-places the children.
  virtual void ShiftScrollPosition(SInt32 dh, SInt32 dv);
  // value: the position clamped to the range (and stored back), max: the
  // range's end (0 when the content fits), page: the view's size.
  virtual void GetHorizontalScrollInfo(SInt32* value, SInt32* max, SInt32* page);
  virtual void GetVerticalScrollInfo(SInt32* value, SInt32* max, SInt32* page);
  // The part of a delta that keeps the position within the range, after
  // AdjustScrollDelta...; 0 when it cannot move that way.
  virtual SInt32 ClampScrollDeltaH(SInt32 delta);
  virtual SInt32 ClampScrollDeltaV(SInt32 delta);

  // -- VFrame slots replaced (points that come in are in view coordinates) --
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Invalidate(SInt32 mode) override;
  // The rectangle is in content coordinates.
  void InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode) override;
  void TrackMouse(const VPoint& point, bool entering) override;
  VFrame* FindFrameAt(const VPoint& local) override;
  VFrame* FindDropTargetAt(VDragger* drag, const VPoint& local) override;
  VFrame* FindClickableFrameAt(const VPoint& local, bool onlyClickable) override;
  void DrawTree(VPainter* painter) override;
  bool DispatchClick(VClic* clic) override;
  void DispatchMouseWheel(VClic* wheel) override;
  void StartDragAt(VClic* clic) override;
  // The painter draws in content coordinates.
  VPainter* GetPainter() override;
  void ScrollContent(SInt32 dh, SInt32 dv, VRegion& updateOut) override;
  // The point is in content coordinates.
  void PopUpMenu(VResourceFile* file, SInt16 menuID, SInt32 h, SInt32 v, bool small) override;
  void GetMouse(SInt32* h, SInt32* v) override;
  bool IsScrollingView() const override;
  void GetScrollOffsets(SInt32* h, SInt32* v) const override;
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;

  // -- non-virtual --
  SInt32 GetScrollH() const { return fScrollH; }
  SInt32 GetScrollV() const { return fScrollV; }
  SInt32 GetContentWidth() const { return fContentWidth; }
  SInt32 GetContentHeight() const { return fContentHeight; }
  bool GetWidthFollowsView() const { return fWidthFollowsView; }
  bool GetHeightFollowsView() const { return fHeightFollowsView; }
  // A point in view coordinates taken to content coordinates, and back.
  VPoint ToContent(const VPoint& viewPoint) const;
  VPoint ToView(const VPoint& contentPoint) const;

 protected:
  // For ScrollContentBy of views that keep their pixels: after the position
  // has moved by (dh, dv) and with the painter's origin at the content's
  // (0, 0), moves the pixels still visible where they are shown, draws what
  // came into view (from outside the view, or from under a frame lying
  // over it) into the painter and clears the redraw mark.
  void MoveDrawnContent(VPainter* painter, SInt32 dh, SInt32 dv);

 public:
  // What the last MoveDrawnContent drew (content coordinates): the part of
  // the shown view whose pixels did not come from the view. The scroller
  // copies it to the screen for the view.
  const VRegion& GetUncoveredRegion() const { return fUncovered; }

 protected:
  // The parent when it is a view scroller.
  VViewScroller* GetScroller() const;

  SInt32 fScrollH = 0, fScrollV = 0;
  SInt32 fContentWidth = 0, fContentHeight = 0;
  bool fWidthFollowsView = false;
  bool fHeightFollowsView = false;
  VRegion fUncovered;

 private:
  void ReplaceChildren();
};
