// VSplittedPane: one pane of a pane grid (VPaneSplitter.h).
//
// A split view (VViewSplitter.h) that knows its column and row in the grid.
// It hands the grid's business to its parent splitter: scrolling (so the
// whole row or column follows), the shared drawing session and its split
// boxes' drags; a layout request from the splitter lays the pane itself
// out. Its scroll bars are made disabled again each time they are created
// when the owner asked for that.
#pragma once

#include "framework/ui/views/splitters/VViewSplitter.h"

class VPaneSplitter;

class VSplittedPane : public VViewSplitter {
 public:
  VSplittedPane(VView* parent, bool verticalBar, bool horizontalBar, bool verticalSplitBox,
                bool horizontalSplitBox);

  // -- VFrame and split view slots replaced --
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  // A pane in newParent (listed by its splitter when it is one), then
  // CopyFrom.
  VFrame* Clone(VView* newParent, SInt32 options) override;
  void CopyFrom(VView* newParent, const VFrame& source, SInt32 options) override;
  void SetHorizontalScrollBar(bool on, bool relayout) override;
  void SetVerticalScrollBar(bool on, bool relayout) override;

  // -- non-virtual --
  SInt16 GetColumn() const { return fColumn; }
  SInt16 GetRow() const { return fRow; }
  void SetPlace(SInt16 column, SInt16 row) {
    fColumn = column;
    fRow = row;
  }
  bool GetHBarDisabled() const { return fHBarDisabled; }
  bool GetVBarDisabled() const { return fVBarDisabled; }
  void SetHBarDisabled(bool disabled) { fHBarDisabled = disabled; }
  void SetVBarDisabled(bool disabled) { fVBarDisabled = disabled; }
  // The two flags the owner keeps in the pane; only CopyFrom reads them.
  bool GetOwnerFlag(int which) const { return fOwnerFlags[which & 1]; }
  void SetOwnerFlag(int which, bool on) { fOwnerFlags[which & 1] = on; }
  // Whether IsCurrentPane: the pane is at its splitter's current place.
  bool IsCurrentPane();

  // Takes the frame out of the slot without touching it (it stays a child
  // of the pane until another pane takes it); answers it.
  VFrame* TakeSideFrame(SideSlot slot);
  // Puts the frame into the slot and makes the pane its parent; the slot
  // must be empty. No layout.
  void GiveSideFrame(SideSlot slot, VFrame* frame);
  // The splitter the pane lies in, or null.
  VPaneSplitter* GetSplitter() const;
  // Scrolls the pane's own view without drawing (a split moved the pane).
  void ScrollWithoutDrawing(SInt32 dh, SInt32 dv);

  // -- the top-right gadget --
  // A frame at the pane's right edge above the vertical scroll bar, as wide
  // as the bar and as high as the frame itself (the bar-head slot of the
  // split view); a list box continues its header row over the bar with it.
  // The pane deletes the previous one. Without a vertical bar it is moved
  // out of sight (kParkedPosition, size 0).
  void SetTopRightGadget(VFrame* frame, bool relayout) { SetVBarFrame(frame, relayout); }
  // Shows or hides it; a hidden gadget is moved out of sight at once.
  void ShowTopRightGadget(bool show, bool relayout);
  VFrame* GetTopRightGadget() const { return GetSideFrame(kVBarFrame); }

 private:
  SInt16 fColumn = 1;
  SInt16 fRow = 1;
  bool fHBarDisabled = false;
  bool fVBarDisabled = false;
  bool fOwnerFlags[2] = {false, false};
};
