// VScrollBar: the framework's own scroll bar.
//
// A frame drawn in the current look, hit-tested with the theme's scroll bar
// geometry (platform/ui/Appearance.h) and tracked by the framework itself.
// It scrolls nothing: while the mouse is held on it, it sends scroll
// messages with pixel amounts (-989 horizontal, -988 vertical) to its
// parent, normally a VViewScroller, which clamps them, moves the bar's value
// and draws. Its range, page and value are set by the scroller's layout.
//
// Parts: 1 up or left arrow, 2 down or right arrow, 3 page up or left,
// 4 page down or right, 5 thumb; drawing also uses 6 (the bar's frame) and
// 7 (the whole bar drawn by the look at once).
//
// Its look gives the geometry: metric 0 proportional thumbs, 2 the bar's
// thickness (5 for small bars), 3 the shortest thumb, 4 both arrows at the
// bottom or right end, 6 the look draws the whole bar as element 36.
#pragma once

#include "framework/ui/views/VFrame.h"

class VScrolledView;

// The look metrics the bar reads.
enum : SInt32 {
  kLookMetricProportionalThumb = 0,
  kLookMetricScrollBarThickness = 2,
  kLookMetricMinimumThumb = 3,
  kLookMetricArrowsTogether = 4,
  kLookMetricSmallScrollBarThickness = 5,
  kLookMetricDrawsWholeScrollBar = 6,
};

// The look elements of a bar's parts (horizontal, vertical).
enum : SInt32 {
  kElementScrollTrackH = 19,
  kElementScrollTrackV = 20,
  kElementScrollThumbH = 21,
  kElementScrollThumbV = 22,
  kElementScrollFrame = 23,
  kElementArrowLeft = 26,
  kElementArrowRight = 27,
  kElementArrowUp = 28,
  kElementArrowDown = 29,
  kElementWholeScrollBar = 36,
};

// The element states the bar draws with.
enum : SInt32 {
  kElementStateNormal = 0,
  kElementStatePressed = -100,
  kElementStateDimmed = -96,
  kElementStateInactive = -93,
};

class VScrollBar : public VFrame {
 public:
  enum : UInt8 {
    kPartNone = 0,
    kPartStartArrow = 1,
    kPartEndArrow = 2,
    kPartPageStart = 3,
    kPartPageEnd = 4,
    kPartThumb = 5,
    kPartFrame = 6,
    kPartWhole = 7,
  };
  // Pixels the mouse may stray across the bar while the thumb follows it.
  static constexpr SInt32 kThumbSlop = 32;
  // Ticks between the first step of an arrow or page press and the second.
  static constexpr UInt32 kRepeatDelayTicks = 10;

  // At (-1000, -1000), 100 long, value, maximum and page 0, not scrollable.
  VScrollBar(VView* parent, bool horizontal, bool small);

  // -- new virtual slot --
  virtual void SetScrollable(bool scrollable, SInt32 redrawMode);

  // -- VFrame slots replaced --
  // The dimension across the bar is the look's thickness whatever is given.
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // Tracks the mouse while the button is held; always true.
  bool Click(VClic* clic) override;
  void ShowActivation(bool active) override;
  void SetLookIndex(SInt16 look) override;

  // -- non-virtual --
  // Clamped to 0 .. maximum.
  void SetValue(SInt32 value, SInt32 redrawMode);
  void SetMaximum(SInt32 maximum, SInt32 redrawMode);
  void SetPageSize(SInt32 pageSize, SInt32 redrawMode);
  void SetDisabled(bool disabled);
  SInt32 GetValue() const { return fValue; }
  SInt32 GetMaximum() const { return fMaximum; }
  SInt32 GetPageSize() const { return fPageSize; }
  SInt32 GetThumbLength() const { return fThumbLength; }
  SInt32 GetThumbTravel() const { return fThumbTravel; }
  UInt8 GetPressedPart() const { return fPressedPart; }
  bool IsHorizontal() const { return fHorizontal; }
  bool IsScrollable() const { return fScrollable; }
  bool IsDisabled() const { return fDisabled; }
  bool GetArrowsTogether() const { return fArrowsTogether; }
  bool IsSmall() const { return fSmall; }
  bool GetActiveLook() const { return fActiveLook; }

  // The part under a point of the bar (its edges count as inside); 0 for
  // none.
  UInt8 HitTest(const VPoint& point) const;
  // The thumb's first pixel along the bar; meaningful while it is shown.
  SInt32 GetThumbStart() const;
  // A part's rectangle in the bar's coordinates (parts 1 to 6); for 3 and 4
  // the page area before or after the thumb, or the whole track when
  // nothing can scroll.
  VRect GetPartRect(UInt8 part) const;
  // The look's metric, or the default look's when the bar's look has no
  // handler.
  SInt32 GetLookMetric(SInt32 kind) const;
  // Scrollable, not disabled, and long enough for two arrows and the thumb.
  bool CanTrack() const;

 private:
  void ComputeThumbGeometry();
  SInt32 Thickness() const { return fHorizontal ? fHeight : fWidth; }
  SInt32 Length() const { return fHorizontal ? fWidth : fHeight; }
  bool ShowsThumb() const { return fScrollable && !fDisabled; }
  VRect AlongRect(SInt32 start, SInt32 length) const;
  SInt32 ElementState(UInt8 part) const;
  void DrawPart(VPainter* painter, UInt8 part, SInt32 element);
  // The bar drawn at once (through the scroller's batch when one is open).
  void RedrawNow();
  void SetPressedPart(UInt8 part);
  VScrolledView* TargetView() const;
  // The mouse in the bar's coordinates.
  VPoint MouseInBar();
  // Sends a step that can move, limited to the range.
  void SendStep(SInt64 delta);
  void TrackThumb(const VPoint& press);
  void TrackRepeating(UInt8 part);

  SInt32 fMaximum = 0;
  SInt32 fValue = 0;
  SInt32 fPageSize = 0;
  SInt32 fThumbLength = 0;
  SInt32 fThumbTravel = 0;
  UInt8 fPressedPart = kPartNone;
  bool fHorizontal = false;
  bool fActiveLook = true;
  bool fScrollable = false;
  bool fDisabled = false;
  bool fArrowsTogether = false;
  bool fSmall = false;
};
