// VViewSplitter: a scroller that can be split in two, with frames around
// its scrolled view.
//
// A leaf holds the scrolled view, its scroll bars, the split boxes at the
// heads of the bars and up to eleven frames placed around the view: headers
// on each side, four corners, a frame at the start of each bar and one where
// the bars meet. Dragging a split box splits the view: MakeHalves moves all
// of that into a first half, clones it as the second, and a VSplitBar lies
// between them. Each half is a complete VViewSplitter and may split again,
// so a split view is a tree whose leaves show the content. Dragging the bar
// moves the split; dragging it past a half's minimum size, or a double
// click, removes a half and the kept half's parts move back up.
//
// Invariant: splitBar is non-null exactly while the view is split; a split
// view holds the two halves and the bar as its only children and none of
// the leaf's parts. Every part is a child of the view and dies with it.
#pragma once

#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VViewScroller.h"

class VClic;
class VScrolledView;
class VSplitArea;
class VSplitBar;

// The split views' frame messages (param in brackets).
enum : SInt32 {
  kFrameMsgSplitBoxClicked = -978,   // a split box was pressed (the VClic*)
  kFrameMsgSplitBarClicked = -977,   // a split bar was pressed (the VClic*)
  kFrameMsgSplitBarDragged = -976,   // a pane grid's bar was dragged
  kFrameMsgRemoveSplit = -975,       // remove the split, keeping the second half
  kFrameMsgQueryFocusedView = -974,  // the scrolled view holding the focus (intptr_t* cell)
};

// The thickness of a split bar and of a split box along its axis.
constexpr SInt32 kSplitBarThickness = 5;
// Where a frame that is not placed waits: outside every window, 0 x 0.
constexpr SInt32 kParkedPosition = -1000;

class VViewSplitter : public VViewScroller {
 public:
  // The places of the side and corner frames, in the order of their setters.
  enum SideSlot : SInt32 {
    kTopFrame = 0,
    kLeftFrame,
    kTopLeftCorner,
    kBottomFrame,
    kRightFrame,
    kBottomRightCorner,
    kTopRightCorner,
    kBottomLeftCorner,
    kHBarFrame,
    kVBarFrame,
    kBarCorner,
    kSideSlotCount
  };

  // The scroller with the requested standard-size bars, then the split boxes
  // (each made only when its scroll bar exists).
  VViewSplitter(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitBox,
                bool horizontalSplitBox);
  ~VViewSplitter() override;

  // -- VFrame, VView and VViewScroller slots replaced --
  // The view's own, then Layout(kInvalPending).
  void UpdateWindowPosition(bool parentScrolls) override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // A new split view in newParent with the same bars and split-box flags,
  // then CopyFrom.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  // The frame's fields, clones of the side and corner frames and of the
  // scrolled view, movesPixels, the minimums, split-box flags and corner
  // modes. Other children are not copied.
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  void BeginDestroy() override;
  // Passed to both halves while split; turning a bar on brings back the
  // split box whose flag is set, turning it off destroys its box (the flag
  // stays).
  void SetHorizontalScrollBar(bool on, bool relayout) override;
  void SetVerticalScrollBar(bool on, bool relayout) override;
  // GetTargetView(false).
  VScrolledView* GetTargetView() override;
  // Split: keeps the first half's share of the size. Leaf: places the
  // scrolled view, bars, boxes and side and corner frames.
  void Layout(SInt32 redrawMode) override;
  // The scrolled view, and the side frames that scroll with it, draw what
  // a scroll by (dh, dv) exposed.
  void DrawScrolled(VPainter* painter, SInt32 dh, SInt32 dv) override;
  // The scrolled view's position, and the scrolling side frames along
  // their axis, move without drawing.
  void ShiftContent(SInt32 dh, SInt32 dv) override;

  // -- new virtual slots, in their order --
  // ask: the answer of -974 sent to itself (the scrolled view that holds
  // the keyboard focus anywhere in the tree, or null); otherwise the
  // scrolled view, or while split the first half's.
  virtual VScrolledView* GetTargetView(bool ask);
  // Passed to both halves while split; a box exists only while its flag is
  // set and its scroll bar exists.
  virtual void SetHorizontalSplitBox(bool on, bool relayout);
  virtual void SetVerticalSplitBox(bool on, bool relayout);
  // Each replaces its frame (the old one destroyed) while not split.
  virtual void SetTopFrame(VFrame* frame, bool relayout);
  virtual void SetLeftFrame(VFrame* frame, bool relayout);
  virtual void SetBottomFrame(VFrame* frame, bool relayout);
  virtual void SetTopLeftCorner(VFrame* frame, bool relayout);
  virtual void SetRightFrame(VFrame* frame, bool relayout);
  virtual void SetBottomRightCorner(VFrame* frame, bool relayout);
  virtual void SetTopRightCorner(VFrame* frame, bool relayout);
  virtual void SetBottomLeftCorner(VFrame* frame, bool relayout);
  virtual void SetHBarFrame(VFrame* frame, bool relayout);
  virtual void SetVBarFrame(VFrame* frame, bool relayout);
  virtual void SetBarCorner(VFrame* frame, bool relayout);
  // Each: false without the frame; else visible and enabled set to show
  // (a frame takes room only while enabled), Layout when relayout, true.
  virtual bool ShowTopFrame(bool show, bool relayout);
  virtual bool ShowLeftFrame(bool show, bool relayout);
  virtual bool ShowTopLeftCorner(bool show, bool relayout);
  virtual bool ShowBottomFrame(bool show, bool relayout);
  virtual bool ShowRightFrame(bool show, bool relayout);
  virtual bool ShowBottomRightCorner(bool show, bool relayout);
  virtual bool ShowTopRightCorner(bool show, bool relayout);
  virtual bool ShowBottomLeftCorner(bool show, bool relayout);
  virtual bool ShowHBarFrame(bool show, bool relayout);
  virtual bool ShowVBarFrame(bool show, bool relayout);
  virtual bool ShowBarCorner(bool show, bool relayout);
  // Splits at position (the bar's top, or left when !horizontal) into two
  // halves. False when already split, without a scrolled view, for a
  // negative position, or when a half could not reach the set minimum.
  virtual bool Split(bool horizontal, SInt32 position);
  // Moves every part into a new first half and clones it as the second.
  virtual void MakeHalves();
  // Removes the bar and one half (the first when keepSecond); the kept
  // half's parts move into this view.
  virtual void Unsplit(bool keepSecond);
  // Smallest sizes a half may keep before a bar drag removes it.
  virtual void GetMinimumHalfSizes(SInt32* left, SInt32* top, SInt32* right, SInt32* bottom);
  // Moves the bar by delta (limited by the set minimum); only while split.
  virtual void MoveSplit(SInt32 delta);
  // -1 for no minimum.
  virtual void SetMinimumPaneSize(SInt32 width, SInt32 height);

  // -- non-virtual --
  // Destroys the slot's old frame when destroyOld (and it is another
  // frame), takes frame as a child in the slot; nothing while split.
  void ReplaceSideFrame(SideSlot slot, VFrame* frame, bool destroyOld, bool relayout);
  VFrame* GetSideFrame(SideSlot slot) const { return fSides[slot]; }
  VFrame* GetTopFrame() const { return fSides[kTopFrame]; }
  VFrame* GetLeftFrame() const { return fSides[kLeftFrame]; }
  VFrame* GetBottomFrame() const { return fSides[kBottomFrame]; }
  VFrame* GetVBarFrame() const { return fSides[kVBarFrame]; }
  bool IsTopFrameVisible() const;
  bool IsLeftFrameVisible() const;
  // The drag of a split box (from -978) and of the bar (from -977); the
  // click is in the sender's coordinates.
  void TrackSplitBox(VSplitArea* box, VClic* click);
  void TrackSplitBar(VClic* click);
  // Corner modes: 0..5 (see Layout), anything else gives no room.
  void SetCornerModes(UInt8 topLeft, UInt8 topRight, UInt8 bottomLeft, UInt8 bottomRight);

  bool IsSplit() const { return fSplitBar != nullptr; }
  bool IsSplitHorizontal() const { return fSplitHorizontal; }
  VViewSplitter* GetOwnerSplitter() const { return fOwnerSplitter; }
  VViewSplitter* GetFirstHalf() const { return fFirstHalf; }
  VViewSplitter* GetSecondHalf() const { return fSecondHalf; }
  VSplitBar* GetSplitBar() const { return fSplitBar; }
  VSplitArea* GetHorizontalSplitBox() const { return fHorizontalSplitBox; }
  VSplitArea* GetVerticalSplitBox() const { return fVerticalSplitBox; }
  bool HasHorizontalSplitBox() const { return fHasHorizontalSplitBox; }
  bool HasVerticalSplitBox() const { return fHasVerticalSplitBox; }
  SInt32 GetMinPaneWidth() const { return fMinPaneWidth; }
  SInt32 GetMinPaneHeight() const { return fMinPaneHeight; }
  VScrolledView* GetScrolledView() const { return fScrolledView; }

 protected:
  // The part of MakeHalves that moves the leaf's parts into `to` and
  // clears them here; Unsplit moves them back the other way.
  void MovePartsTo(VViewSplitter* to);
  // Every child re-parented into `to`, keeping the focus registration.
  void MoveChildrenTo(VView* to);
  // A frame that is not placed.
  static void Park(VFrame* frame);
  // The width and height of a side frame that takes room (0 otherwise).
  SInt32 SideWidth(SideSlot slot) const;
  SInt32 SideHeight(SideSlot slot) const;
  // The view's size across a bar of that orientation.
  SInt32 SizeAlong(bool horizontal) const { return horizontal ? fHeight : fWidth; }

  VViewSplitter* fOwnerSplitter = nullptr;
  VViewSplitter* fFirstHalf = nullptr;
  VViewSplitter* fSecondHalf = nullptr;
  VSplitBar* fSplitBar = nullptr;
  VSplitArea* fHorizontalSplitBox = nullptr;
  VSplitArea* fVerticalSplitBox = nullptr;
  VFrame* fSides[kSideSlotCount] = {};
  SInt32 fMinPaneWidth = -1;
  SInt32 fMinPaneHeight = -1;
  bool fSplitHorizontal = false;
  bool fHasHorizontalSplitBox = false;
  bool fHasVerticalSplitBox = false;
  UInt8 fTopLeftMode = 5, fTopRightMode = 5, fBottomLeftMode = 5, fBottomRightMode = 5;

 private:
  void LayoutSplit(SInt32 redrawMode);
  void LayoutLeaf(SInt32 redrawMode);
  // Places a corner frame by its mode; answers its (width, height).
  void PlaceCorner(SideSlot slot, UInt8 mode, SInt32 b, SInt32 c, bool right, bool bottom,
                   SInt32* width, SInt32* height);
  // The answer of -974 for this view (below any owner).
  VScrolledView* FindFocusedView();
  bool ShowSide(SideSlot slot, bool show, bool relayout);
};

// The view splitter the import and export area uses as the scroller of its
// file view (both scroll bars, no split boxes).
class IE_ViewSplitter : public VViewSplitter {
 public:
  using VViewSplitter::VViewSplitter;
  ~IE_ViewSplitter() override;
};
