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

#include "framework/core/VStack.h"
#include "framework/ui/views/VView.h"

class VResourceFile;
class VString;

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

// VTextEditorImp: the abstract base of the framework's styled text editors
// (VTeTextEditor, framework/ui/controls/text). An editor is a scroller
// around one scrolled text zone. The base keeps the changed state and tells
// the parent of it, keeps a stack of saved selections, and loads, sets and
// reads the text once for every editor, over the operations the concrete
// editor supplies (PutTextBytes, CopyTextHandle, PutStyleScrap,
// SetSelection, GetSelection).
//
// LoadFromResource reads three stored formats, all big-endian: 'TEXT' (with
// 'styl', its style scrap, for type 'styl'), and the editor's own styled
// text under a type with "HE" in either half: a block format (version word
// 1 in its high half: text, a TextEdit style record image, 18-byte style
// elements) and a stream format (marker, version 128, style scrap, text,
// selection). A resource whose lengths or counts run past its end loads
// nothing: the editor is emptied and false answered, nothing past the
// resource is read.
class VTextEditorImp : public VViewScroller {
 public:
  // The scroll bars: vertical first, then horizontal.
  VTextEditorImp(VView* parent, bool verticalBar, bool horizontalBar);
  // Saved selections are dropped without being restored.
  ~VTextEditorImp() override;

  // -- new virtual slots, in their order --
  virtual bool IsChanged() const;
  // Every call with true sends the change message (when not 0) to the
  // parent, also when the editor was already changed.
  virtual void SetChanged(bool changed);
  // Kept for the owner; nothing here reads them.
  virtual bool GetOwnerFlag1() const;
  virtual void SetOwnerFlag1(bool on);
  virtual bool GetOwnerFlag2() const;
  virtual void SetOwnerFlag2(bool on);
  // Puts the string's bytes (Mac Roman) through PutTextBytes and answers it.
  virtual bool SetText(const VString& text, bool replaceAll);
  virtual bool SetTextFrom(const VString& text, bool replaceAll);
  virtual bool ReservedOp1();
  // Loads the resource (type 'TEXT', 'styl', or "HE" in either half);
  // false and an emptied editor when nothing was loaded.
  virtual bool LoadFromResource(VResourceFile* file, ResType type, SInt16 id, bool replaceAll);
  // The whole text or the selection, as Mac Roman.
  virtual void GetText(VString& out, bool wholeText);
  virtual void ReservedOp2();
  virtual SInt32 ReservedOp3();
  // Null here; the concrete editor answers CopyTextHandle's.
  virtual Handle GetTextHandle(bool wholeText);
  // False here; the concrete editor answers PutTextBytes'.
  virtual bool SetTextBytes(const char* text, SInt32 length, bool replaceAll);

  // -- supplied by the concrete editor (VTeTextEditor's slots) --
  // Replaces the text (replaceAll) or the selection; false when refused.
  virtual bool PutTextBytes(const char* text, SInt32 length, bool replaceAll) = 0;
  // A new framework-memory handle (the caller's) with the text's bytes.
  virtual Handle CopyTextHandle(bool whole) = 0;
  // Applies a style scrap (kStyleScrapHeaderSize + 20-byte elements).
  virtual bool PutStyleScrap(const void* scrap, SInt32 length, bool wholeText) = 0;
  virtual void SetSelection(SInt32 start, SInt32 end) = 0;
  virtual void GetSelection(SInt32* start, SInt32* end) = 0;
  // Saves the selection (start and end on their stacks) / restores the
  // latest saved one through SetSelection.
  virtual void PushSelection();
  virtual void PopSelection();

  // -- non-virtual --
  // The frame message sent to the parent on SetChanged (true); 0: none.
  void SetChangeMessage(SInt32 message) { fChangeMessage = message; }
  SInt32 GetChangeMessage() const { return fChangeMessage; }
  SInt32 GetSavedSelectionCount() const;

 protected:
  VLongStack fSelectionStarts;
  VLongStack fSelectionEnds;
  SInt32 fChangeMessage = 0;
  bool fChanged = false;
  bool fOwnerFlag1 = true;
  bool fOwnerFlag2 = true;
};
