// VDragger: the base of every drag in the views framework.
//
// A drag starts from a click in a frame (the source) and follows the mouse
// until the button is released. The dragger keeps the click, the source, the
// frame under the mouse (the target, found through a pluggable drop frame
// locator) and the mouse position; it scrolls a chosen view when the mouse
// leaves it, and calls three operations its subclasses fill in to draw their
// feedback and to act at the end (BeginFeedback, MoveFeedback, EndDrag).
//
// A drag runs in one of two forms:
// - the framework's own loop (areaKind 0 to 2): outlines of tool bars, split
//   bars, column sizers. The loop polls the button, draws through a painter
//   on a port that covers the screen and never yields;
// - a Drag Manager drag (areaKind 3 with a drag reference): other windows and
//   programs can receive it. The drag carries the private flavour 'xtbx' on
//   item 1 so that the framework's tracking handlers find the dragger again.
//
// The 'xtbx' flavour never carries an address. Its 8 bytes hold the id of the
// dragger in the registry of live draggers (made and removed with the
// dragger) followed by a 0 word; GetDraggerFromDrag answers only a live
// dragger registered under that id for that very drag, so flavour data from
// elsewhere (another program, a dragger already deleted) names no dragger and
// the drag counts as foreign.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/VObject.h"
#include "framework/system/VPoint.h"
#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "framework/ui/views/VClic.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VFrame;
class VView;
class VPainter;
class VScrolledView;
class VDragger;

// The Drag Manager's drag (platform/ui/Drag.h).
struct OpaqueDragRef;
using DragRef = OpaqueDragRef*;

// The private flavour that names the framework dragger of a Drag Manager drag.
constexpr OSType kDraggerFlavor = 'xtbx';
// Its item, size and flags (sender only | not saved).
constexpr UInt32 kDraggerFlavorItem = 1;
constexpr SInt32 kDraggerFlavorSize = 8;
constexpr UInt32 kDraggerFlavorFlags = 5;
// The drop actions a new drag allows: copy (1), generic (4) and move (16).
constexpr UInt32 kDraggerDropActions = 21;
// The positions a dragger starts with before the mouse was seen.
constexpr SInt32 kDragNoPosition = -32000;
// Pixels outside the scroll view within which auto-scroll moves by line
// steps; farther out it moves by page steps.
constexpr SInt32 kAutoScrollLineZone = 32;

// Where the feedback of the own loop is painted (VDragger::SetAreaKind).
enum : SInt32 {
  kDragAreaSourceFrame = 0,
  kDragAreaSourceWindow = 1,
  kDragAreaMainScreen = 2,
  kDragAreaDragManager = 3,  // the whole desktop in the own loop
};

// The phases handed to the feedback operations.
enum : SInt16 {
  kDragPhaseOwnLoop = 0,
  kDragPhaseEnterWindow = 2,
  kDragPhaseInWindow = 3,
  kDragPhaseEnded = 5,
};

// Where GetClickPosition and MoveFrameToDragPosition put their point.
enum : SInt32 {
  kDragPositionLocal = 0,   // the frame's own coordinates
  kDragPositionWindow = 1,  // its window's content
  kDragPositionScreen = 2,  // global (3 means the same)
  kDragPositionGlobal = 3,
};

// The small record handed to the three feedback operations.
class DragDropInfo : public VObject {
 public:
  SInt16 phase = kDragPhaseOwnLoop;
  // The keys held at the end of a Drag Manager drag (phase 5); 0 otherwise.
  UInt8 shiftDown = 0;
  UInt8 optionDown = 0;
  UInt8 commandDown = 0;
};

// Finds the frame under the mouse for a dragger.
class VDropFrameLocator : public VObject {
 public:
  // The deepest visible frame of the framework window of `window` at the
  // point (window coordinates); null when the window is no framework window.
  virtual VFrame* FindFrame(WindowRef window, const VPoint& point);
  // The deepest visible frame at the point that accepts the drag; null when
  // none does or the window is no framework window.
  virtual VFrame* FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point);
};

// A locator that finds only text-entry frames: both answers are the base's
// when that frame is a text-entry frame, else null. The text-entry frame
// class lives above the views; until it installs its test every answer is
// null.
class VDropFrameLocatorVFrameTextEdit : public VDropFrameLocator {
 public:
  using FrameTest = bool (*)(const VFrame* frame);
  VFrame* FindFrame(WindowRef window, const VPoint& point) override;
  VFrame* FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point) override;

  // Installed by the text-entry frame class: whether a frame is one of
  // its kind. Null (the default) accepts none.
  static void SetTextEditTest(FrameTest test);
  static FrameTest GetTextEditTest();
};

class VDragger : public VObject {
 public:
  // A drag of `source` from the click (copied; the live mouse state when
  // null). It owns a new Drag Manager drag allowing the actions copy,
  // generic and move, erases its feedback while scrolling and draws in
  // screen coordinates.
  VDragger(VFrame* source, const VClic* click);
  // No source, no drag; tracking is set. A subclass installs a drag with
  // SetDragRef.
  VDragger();
  // Deletes the locator and the shape, disposes the drag when owned and
  // leaves the registry.
  ~VDragger() override;
  VDragger(const VDragger&) = delete;
  VDragger& operator=(const VDragger&) = delete;

  // -- the virtual slots, in their order --
  // Nothing in the base: every subclass supplies its feedback.
  virtual void BeginFeedback(VPainter* painter, DragDropInfo* info);
  virtual void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh,
                            SInt32 dv, DragDropInfo* info);
  virtual void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info);
  // A new painter on the window's port; the caller deletes it.
  virtual VPainter* NewPainter(WindowRef window);
  // Nothing in the base.
  virtual void DrawFeedback(VPainter* painter, bool erase);
  // Scrolls the auto-scroll view by (dh, dv) (message -987), erasing the
  // feedback before and drawing it after when eraseWhileScrolling.
  virtual void AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv);
  // The frame under a point (window coordinates) through the locator; null
  // without one.
  virtual VFrame* LocateFrame(WindowRef window, const VPoint& point);

  // -- running --
  // Runs the drag to its end: as a Drag Manager drag when there is a drag
  // and areaKind is 3, else in the framework's own loop. Returns when the
  // button is up.
  void TrackDrag();

  // -- setters, before TrackDrag --
  // The dragger owns the locator; the previous one is deleted.
  void SetLocator(VDropFrameLocator* locator);
  // The dragger owns the region (source coordinates); the previous one is
  // deleted.
  void SetDragShape(VRegion* shape);
  void SetAreaKind(SInt32 kind) { fAreaKind = kind; }
  void SetAutoScrollView(VScrolledView* view, bool noHorizontal, bool noVertical);
  void SetWatchedModifiers(bool command, bool option, bool shift);
  // The previous drag is disposed when it was owned.
  void SetDragRef(DragRef drag, bool owned);
  // Stored, and shown at once while tracking.
  void SetDragCursor(SInt32 id);
  void SetRestoreCursor(SInt32 id) { fRestoreCursor = id; }
  void SetTarget(VFrame* frame, const VPoint& grab);
  void SetEraseWhileScrolling(bool erase) { fEraseWhileScrolling = erase; }
  void SetScreenCoordinates(bool screen) { fScreenCoordinates = screen; }
  // The target rectangle (screen coordinates): a move whose target frame
  // is unchanged and whose point lies inside it is a move within that
  // frame; any other move leaves the old frame and enters the new one. A
  // frame sets it when a drag enters it; empty, every move leaves and
  // enters.
  void SetTargetRect(const VRect& rect) { fTargetRect = rect; }
  const VRect& GetTargetRect() const { return fTargetRect; }

  // -- getters --
  VDropFrameLocator* GetLocator() const { return fLocator; }
  VRegion* GetDragShape() const { return fDragShape; }
  SInt32 GetAreaKind() const { return fAreaKind; }
  // Puts (grabH, grabV) into the point; answers the target.
  VFrame* GetGrabPoint(VPoint& point) const;
  VFrame* GetSource() const { return fSource; }
  VFrame* GetTarget() const { return fTarget; }
  DragRef GetDragRef() const { return fDragRef; }
  bool OwnsDrag() const { return fOwnsDrag; }
  const VClic& GetClick() const { return fClick; }
  VScrolledView* GetAutoScrollView() const { return fScrollView; }
  SInt32 GetDragCursor() const { return fDragCursor; }
  SInt32 GetRestoreCursor() const { return fRestoreCursor; }
  bool IsTracking() const { return fTracking; }
  bool GetEraseWhileScrolling() const { return fEraseWhileScrolling; }
  bool GetScreenCoordinates() const { return fScreenCoordinates; }
  void GetMousePosition(SInt32* h, SInt32* v) const {
    *h = fMouseH;
    *v = fMouseV;
  }
  void GetStartPosition(SInt32* h, SInt32* v) const {
    *h = fStartH;
    *v = fStartV;
  }
  // The click position plus the source's origin by kind (kDragPosition...):
  // 0 source coordinates, 1 its window, 2 or 3 the screen.
  void GetClickPosition(VPoint& point, SInt32 kind) const;
  // The drop position: with a target the grab point plus the target's
  // origin by kind (as GetClickPosition); without one the global mouse.
  // Callers comparing it with GetClickPosition use kind 3, which means the
  // same with and without a target.
  void MoveFrameToDragPosition(VPoint& point, SInt32 kind) const;

  // -- the Drag Manager form --
  // The id the dragger has in the registry of live draggers (never 0).
  UInt32 GetRegistryId() const { return fRegistryId; }
  // The live dragger named by the drag's 'xtbx' flavour: item 1's data,
  // readable and exactly 8 bytes, naming a registered dragger whose drag is
  // this drag. Null otherwise: the drag is foreign.
  static VDragger* GetDraggerFromDrag(DragRef drag);
  // The live dragger registered under the id; null when none.
  static VDragger* FindRegistered(UInt32 id);
  // What the tracking handlers of framework windows do for a framework
  // drag (message: the Drag Manager's kDragTracking... numbers): enter
  // window (2) makes the drag painter and begins the feedback, in window (3)
  // is a move step, leave handler (5) a last move step with the keys held,
  // then EndDrag. Always 0.
  OSErr HandleTracking(SInt16 message, WindowRef window, void* handlerRef, DragRef drag);
  // The tracking handler of framework windows: hands a framework drag to
  // its dragger's HandleTracking; a foreign drag is left alone. Always 0.
  // Install it once for every window (window null): a handler installed per
  // window is told that the drag left it (5) at each window's edge, which
  // ends the feedback before the drop.
  static OSErr TrackingHandler(SInt16 message, WindowRef window, void* handlerRef, DragRef drag);
  // 0 with a target; dragNotAcceptedErr (-1857) without.
  OSErr CanAcceptDrop() const;
  // The painter of the Drag Manager drag in progress (from entering a
  // window to the end); null otherwise.
  static VPainter* GetDragPainter();

 protected:
  // One move of the mouse to the global point: auto-scroll, the new target,
  // MoveFeedback.
  void MoveStep(SInt32 h, SInt32 v, VPainter* painter, DragDropInfo* info);
  // The frame under (fMouseH, fMouseV) becomes the target, with the grab
  // point in its coordinates; the current port comes back afterwards.
  void FindTarget();
  // The auto-scroll amounts for the mouse at (fMouseH, fMouseV).
  void ComputeAutoScroll(SInt32* dh, SInt32* dv);

  VDropFrameLocator* fLocator = nullptr;
  VClic fClick;
  VFrame* fSource = nullptr;
  VFrame* fTarget = nullptr;
  VRegion* fDragShape = nullptr;
  VScrolledView* fScrollView = nullptr;
  bool fNoHorizontalScroll = false;
  bool fNoVerticalScroll = false;
  SInt32 fClickPosH = kDragNoPosition, fClickPosV = kDragNoPosition;
  SInt32 fGrabH = kDragNoPosition, fGrabV = kDragNoPosition;
  SInt32 fStartH = kDragNoPosition, fStartV = kDragNoPosition;
  SInt32 fMouseH = kDragNoPosition, fMouseV = kDragNoPosition;
  SInt32 fDragCursor = 0;
  SInt32 fRestoreCursor = 0;
  SInt32 fAreaKind = kDragAreaSourceFrame;
  bool fTracking = false;
  bool fWatchCommand = false, fWatchOption = false, fWatchShift = false;
  bool fEraseWhileScrolling = true;
  bool fScreenCoordinates = true;
  bool fOwnsDrag = true;
  DragRef fDragRef = nullptr;
  VRect fTargetRect;

 private:
  void RunOwnLoop();
  void RunDragManagerDrag();
  UInt32 fRegistryId = 0;
};

// The drag of a tool bar by its grip: an outline framed in grey with an
// inverting pen, sized by the side of the dock view it points at. The dock
// view supplies the sizes, the zones and the starting side.
class VToolbarDragger : public VDragger {
 public:
  // Side codes: 0 floating, else the 1-based position of a zone.
  enum : UInt8 { kFloating = 0, kLeft = 1, kTop = 2, kRight = 3, kBottom = 4 };
  // The cursor shown while a bar is dragged.
  static constexpr SInt32 kToolbarDragCursor = 9001;

  // The dock view is the source; the outline starts at the bar's rectangle
  // moved 2 pixels up and left. Feedback on the main screen, own loop.
  VToolbarDragger(VView* dockView, const VClic* click, const VFrame* bar);
  // Empties the zone list without deleting the zones.
  ~VToolbarDragger() override;

  void BeginFeedback(VPainter* painter, DragDropInfo* info) override;
  void MoveFeedback(VPainter* painter, VFrame* oldTarget, VFrame* newTarget, SInt32 dh, SInt32 dv,
                    DragDropInfo* info) override;
  void EndDrag(VPainter* painter, VFrame* target, DragDropInfo* info) override;
  void DrawFeedback(VPainter* painter, bool erase) override;

  // Zones in side order left, top, right, bottom (dock view coordinates);
  // the dragger does not own them and they must outlive it.
  void AddZone(const VRect* zone);
  void SetSide(UInt8 side) { fSide = side; }
  UInt8 GetSide() const { return fSide; }
  const VRect& GetOutline() const { return fOutline; }
  VRect& FloatingRect() { return fFloatingRect; }
  VRect& HorizontalRect() { return fHorizontalRect; }
  VRect& VerticalRect() { return fVerticalRect; }

 private:
  VRect fOutline;
  VRect fFloatingRect;
  VRect fHorizontalRect;
  VRect fVerticalRect;
  std::vector<const VRect*> fZones;
  UInt8 fSide = kFloating;
};
