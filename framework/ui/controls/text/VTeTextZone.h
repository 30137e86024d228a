// VTeTextEditor::VTeTextZone: the scrolled view inside a VTeTextEditor. It
// owns the styled TextEdit record and does the interactive work: the
// framework's key codes, the edit commands 1 to 7, clicks with automatic
// scrolling while the button is down, the contextual menu 540, drawing into
// any painter, activation and the caret's blinking, inline input, one level
// of undo and redo, and a content size that follows the text's height.
//
// TextEdit's rectangles are in window coordinates: the view rectangle is the
// frame inset by one pixel at the top and left and two at the right and
// bottom; the destination rectangle has its left, top and right shifted by
// the scroll position and its bottom at 32767. Both are placed again from
// the frame whenever it moves, resizes or scrolls, and before each use.
//
// Undo: BeginUndo / EndUndo nest; only the outermost pair captures (the
// text and its styles, or the styles of the selection only) and commits.
// Undo swaps the captured state with the present one, so a second Undo
// redoes; any later committed change starts over.
#pragma once

#include "framework/ui/controls/text/VTeTextEditor.h"
#include "framework/ui/views/VScrolledView.h"
#include "platform/draw/TextEdit.h"
#include "platform/ui/TextServices.h"

class VTeTextEditor::VTeTextZone : public VScrolledView {
 public:
  explicit VTeTextZone(VTeTextEditor* editor);
  ~VTeTextZone() override;

  // -- VFrame's and VScrolledView's slots replaced --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void Draw(VPainter* painter) override;
  bool Click(VClic* clic) override;
  bool ContextualClick(VClic* clic) override;
  void MouseWheel(VClic* wheel) override;
  // 0 when handled, 1 when the key should climb to the parent frames.
  SInt32 HandleKey(const VKeySwitch& key) override;
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  void ShowActivationTree(bool active) override;
  void IdleTree(bool eventPending) override;
  bool AcceptsScrapFlavor(OSType flavor) override;
  UInt32 GetEditCommandFlags() override;
  bool HandlesEditCommands() override;
  SInt32 GetVerticalLineStep(bool towardsStart) override;
  void ScrollTo(SInt32 h, SInt32 v, bool notify, SInt32 param) override;
  void SetContentSize(SInt32 width, SInt32 height, bool notify, SInt32 param) override;
  void ScrollContentBy(VPainter* painter, SInt32 dh, SInt32 dv) override;
  void ShiftScrollPosition(SInt32 dh, SInt32 dv) override;

  // -- new virtual slots, in their order --
  // 0x00BBGGRR; each component becomes its byte times 257.
  virtual void SetBackColor(UInt32 color);
  virtual void BeginAutoView();
  virtual void EndAutoView();
  // Answers whether the capture holds styles and, unless styleOnly, text.
  virtual bool BeginUndo(bool styleOnly);
  virtual void EndUndo(bool commit);
  virtual void ClearUndo();
  virtual bool Undo();
  virtual SInt32 GetTextLength(bool whole);
  virtual SInt32 GetLengthWithoutSelection();
  // The sum of the line heights of every line.
  virtual SInt32 GetTextHeight();
  // Mode 1 after text was added, 2 after it was removed, pasted or undone.
  virtual void AdjustContentSize(SInt32 mode);
  virtual void DeleteInlineDocument();
  virtual void CreateInlineDocument();

  // -- non-virtual --
  TEHandle GetTE() const { return fText; }
  VTeTextEditor* GetEditor() const { return fEditor; }
  bool IsUndoEnabled() const { return fUndoEnabled != 0; }
  void SetUndoEnabled(bool on) { fUndoEnabled = on ? 1 : 0; }
  const RGBColor& GetBackColor() const { return fBackColor; }
  TSMDocumentID GetInlineDocument() const { return fInlineDocument; }
  // Both anchor flags back to 0 (a typed key or an edit command).
  void ClearAnchors() { fHorizontalAnchor = fVerticalAnchor = 0; }

  // The zone a click is selecting in; null outside a click.
  static VTeTextZone* TrackingZone();

 private:
  // Sets the port to TextEdit's for the duration of one call.
  class PortScope;

  // TextEdit's rectangles from the frame's window position, size and scroll.
  void ComputeRectangles(Rect* dest, Rect* view) const;
  void PlaceRectangles();
  bool IsTargetAndVisible();
  void MoveHorizontally(bool left, bool extend);
  void ExtendVertically(bool up);
  SInt32 TypeKey(const VKeySwitch& key);
  // One pass of the click loop: scrolls when the mouse is outside the view.
  void ClickLoopStep();
  static bool ClickLoop(TEPtr te);

  VTeTextEditor* fEditor;
  TEHandle fText = nullptr;
  UInt8 fHorizontalAnchor = 0;
  UInt8 fVerticalAnchor = 0;
  SInt16 fSavedSelStart = 0, fSavedSelEnd = 0;
  RGBColor fBackColor{0xFFFF, 0xFFFF, 0xFFFF};
  Rect fSavedDestRect{0, 0, 0, 0};
  UInt8 fUndoStyleOnly = 0;
  UInt8 fPendingStyleOnly = 0;
  UInt8 fUndoEnabled = 1;
  UInt8 fRedoState = 0;
  SInt32 fUndoNesting = 0;
  Handle fUndoText = nullptr;
  Handle fUndoStyles = nullptr;
  Handle fPendingText = nullptr;
  Handle fPendingStyles = nullptr;
  SInt32 fPendingSelStart = 0, fPendingSelEnd = 0;
  SInt32 fUndoSelStart = 0, fUndoSelEnd = 0;
  TSMDocumentID fInlineDocument = nullptr;
};
