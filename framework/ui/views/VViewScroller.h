// VViewScroller: the view that puts scroll bars around one scrolled view.
//
// It lays out the view and its bars (right and bottom edges; the view fills
// the rest), keeps the bars' range, page and value in step with the view,
// and turns the scroll messages that climb to it (wheel, scroll keys, its
// own bars) into scrolling drawn in one offscreen step. A batch (-972 ..
// -971) keeps one offscreen buffer open over many steps, so a held scroll
// bar or a wheel turn reaches the screen one whole step at a time.
//
// Scrolling redraws the whole scroller, or, when movesPixels is set, moves
// the pixels the view already drew and redraws only what it marks.
#pragma once

#include "framework/ui/views/VView.h"

class VScrolledView;
class VScrollBar;

class VViewScroller : public VView {
 public:
  VViewScroller(VView* parent, bool verticalBar, bool horizontalBar, bool smallBars,
                const VRect* rect = nullptr);
  // Closes a batch still open.
  ~VViewScroller() override;

  // -- new virtual slots, in their order --
  virtual void SetHorizontalScrollBar(bool on, bool relayout);
  virtual void SetVerticalScrollBar(bool on, bool relayout);
  virtual void SetHorizontalBarScrollable(bool scrollable, SInt32 redrawMode);
  virtual void SetVerticalBarScrollable(bool scrollable, SInt32 redrawMode);
  // Clamps the delta through the view, moves the bars' values and, in
  // mode 2, draws the scroll; other modes only move the position.
  virtual void ScrollBy(SInt32 dh, SInt32 dv, SInt32 mode);
  virtual VScrolledView* GetTargetView();
  virtual void Layout(SInt32 redrawMode);
  // With the painter's origin at the scroller's top-left: has the view
  // scroll its content by the delta, the origin at the new content (0, 0).
  virtual void DrawScrolled(VPainter* painter, SInt32 dh, SInt32 dv);
  // Moves the view's scroll position without drawing.
  virtual void ShiftContent(SInt32 dh, SInt32 dv);

  // -- VFrame slots replaced --
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  // Without a parent every message answers 0.
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  void BeginDestroy() override;
  // The batch's painter while a batch is open.
  VPainter* GetPainter() override;
  void ReleasePainter() override;

  // -- non-virtual --
  // Deletes a different view attached before; takes the view as a child.
  void SetScrolledView(VScrolledView* view, bool relayout);
  VScrollBar* GetHorizontalBar() const { return fHorizontalBar; }
  VScrollBar* GetVerticalBar() const { return fVerticalBar; }
  // Draws a child at once: into the batch's buffer and to the screen while
  // a batch is open, else through its Invalidate(2).
  void RedrawChildNow(VFrame* child);
  bool IsBatchOpen() const { return fBatchPainter != nullptr; }
  bool GetMovesPixels() const { return fMovesPixels; }
  void SetMovesPixels(bool moves) { fMovesPixels = moves; }
  bool GetSmallBars() const { return fSmallBars; }
  bool GetInSizeBoxCorner() const { return fInSizeBoxCorner; }
  // One scroll step drawn by moving pixels, into a painter whose origin is
  // at the scroller's top-left and whose drawing goes to an offscreen
  // buffer: the view moves the pixels it drew and draws what came into
  // view, the other visible children are drawn again (a scroll bar that
  // did not move along its axis only when stillBarsToo), and what reached
  // the buffer is added to update (scroller coordinates) for the caller to
  // copy to the screen.
  void DrawScrollStep(VPainter* painter, SInt32 dh, SInt32 dv, bool stillBarsToo, VRegion& update);

 protected:
  VScrolledView* fScrolledView = nullptr;
  VScrollBar* fHorizontalBar = nullptr;
  VScrollBar* fVerticalBar = nullptr;
  bool fWantsHorizontal = false;
  bool fWantsVertical = false;
  VPainter* fBatchPainter = nullptr;
  bool fInSizeBoxCorner = false;
  bool fMovesPixels = false;
  bool fSmallBars = false;

 private:
  // A painter with an offscreen buffer over the scroller: the batch's, or a
  // session of its own (own set) that CloseSession ends. Null without one.
  VPainter* OpenSession(bool* own);
  void CloseSession(VPainter* painter, bool own);
  void ScrollByRedrawing(SInt32 dh, SInt32 dv);
  void ScrollByMovingPixels(SInt32 dh, SInt32 dv);
  void OpenBatch();
  void CloseBatch();
};

// The framework's text editor over a scroller: it tells its parent when
// its text becomes modified.
class VTextEditorImp : public VViewScroller {
 public:
  using VViewScroller::VViewScroller;
  // The command sent to the parent when the text becomes modified; 0: none.
  void SetChangeCommand(SInt32 command) { fChangeCommand = command; }
  SInt32 GetChangeCommand() const { return fChangeCommand; }
  // Becoming modified sends the change command (param 0) to the parent;
  // becoming unmodified sends nothing.
  virtual void SetModified(bool modified);
  bool IsModified() const { return fModified; }

 private:
  SInt32 fChangeCommand = 0;
  bool fModified = false;
};
