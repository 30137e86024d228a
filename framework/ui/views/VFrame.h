// VFrame: the base of every visible element of the views framework.
//
// A frame has a 32-bit rectangle placed in its parent (left, top in the
// parent's coordinates), knows its origin in the coordinates of its window's
// content (windowH, windowV), draws itself through a painter, marks areas of
// its window for redrawing, receives clicks, wheel turns and keys, and sends
// numbered messages up the chain of its parents until a frame that
// understands them answers. VView (VView.h) holds children; VWindow
// (VWindow.h) is the top of a tree and binds it to a platform window.
//
// Rectangles become 16-bit toolbox rectangles only at platform calls, where
// every edge is pinned to -32768..32767.
//
// Message parameters are pointer-sized: a query message passes a pointer to
// an intptr_t answer cell, valid only when the answer is nonzero.
#pragma once

#include <cstdint>

#include "framework/core/VObject.h"
#include "framework/system/VPoint.h"
#include "framework/system/VRegion.h"
#include "framework/system/VShape.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

class VView;
class VWindow;
class VPainter;
class VClic;
class VKeySwitch;
class VCommand;
class VShortcut;
class VString;
class VDragger;
class VDragDropProperties;
class VLookHandler;
class VResourceFile;

// The framework's frame messages. Negative numbers are the framework's own;
// positive numbers are command numbers.
enum : SInt32 {
  kFrameMsgQueryFocusMgr = -2000,
  kFrameMsgMergeFocusMgr = -1999,
  kFrameMsgFocusMgrUser = -1998,
  kFrameMsgQueryFocusMgrUsers = -1997,
  kFrameMsgTabChain = -1996,
  kFrameMsgListenTargetChanges = -1995,
  kFrameMsgBecomeDefaultTarget = -1994,
  kFrameMsgQueryDefaultTarget = -1993,
  kFrameMsgRequestTarget = -1992,
  kFrameMsgQueryTarget = -1991,
  kFrameMsgBecameTarget = -1990,
  kFrameMsgResignedTarget = -1989,
  kFrameMsgLeaving = -999,
  kFrameMsgModalBegins = -998,
  kFrameMsgModalEnds = -997,
  kFrameMsgQueryWindowActive = -995,
  kFrameMsgScrollH = -989,
  kFrameMsgScrollV = -988,
  kFrameMsgScrollBoth = -987,
  kFrameMsgQueryMouseOver = -984,
  kFrameMsgContentSizeChanged = -983,
  kFrameMsgDrawSizeBox = -973,
  kFrameMsgScrollBatchBegin = -972,
  kFrameMsgScrollBatchEnd = -971,
};

// The invalidation modes of Invalidate and InvalidateRect.
enum : SInt32 {
  kInvalNone = 0,     // nothing
  kInvalPending = 1,  // added to the window's pending update area
  kInvalNow = 2,      // drawn at once through an offscreen buffer
  kInvalByTop = 3,    // the top of the tree invalidates the frame (mode 1)
};

// 'STR#' of the framework's default and alternate texts (items 1 and 2).
constexpr SInt16 kFrameTextsList = 9002;

// Pixels scrolled per wheel step; frames lower than this ignore the wheel.
constexpr SInt32 kWheelStepPixels = 48;
constexpr SInt32 kWheelMinimumHeight = 6;

class VFrame : public VObject {
 public:
  // Joins the parent at once (its AddChild). Without a rectangle the frame
  // is at (0, 0) with the parent's size (0 x 0 without a parent).
  explicit VFrame(VView* parent = nullptr, const VRect* rect = nullptr);
  // Tells its window and focus manager that it goes (-999) while the parent
  // still lists it, then leaves the parent (which does not delete it).
  ~VFrame() override;
  VFrame(const VFrame&) = delete;
  VFrame& operator=(const VFrame&) = delete;

  // -- the virtual slots, in their order --
  virtual void MoveTo(SInt32 h, SInt32 v, bool redraw);
  virtual void ResizeTo(SInt32 width, SInt32 height, bool redraw);
  virtual void UpdateWindowPosition(bool parentScrolls);
  virtual bool ContainsLocalPoint(const VPoint& point) const;
  virtual bool ContainsPoint(const VPoint& point) const;
  virtual OSType GetFrameType() const;
  virtual bool IsView() const;
  virtual void Draw(VPainter* painter);
  virtual void Invalidate(SInt32 mode);
  virtual void InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode);
  virtual void InvalidateFrame(VFrame* frame);
  virtual void UpdateNow(SInt32 left, SInt32 top, SInt32 width, SInt32 height);
  virtual void SetTitlePString(ConstStr255Param title);
  virtual void SetTitle(const VString& title);
  virtual void SetTitleCString(const char* title);
  // The frame's own title string (null when none was set); VWindow answers
  // a new string that the caller deletes.
  virtual VString* GetTitle();
  virtual void SetVisible(bool visible);
  virtual bool IsVisible() const;
  virtual void SetTransparent(bool transparent);
  virtual bool IsInActiveWindow();
  virtual bool Click(VClic* clic);
  virtual bool ContextualClick(VClic* clic);
  virtual void MouseWheel(VClic* wheel);
  // 1: not handled; anything else stops the key chain.
  virtual SInt32 HandleKey(const VKeySwitch& key);
  virtual void TargetNotify(SInt32 param);
  // Nothing in the base: the text-entry frames and drop-downs supply theirs.
  virtual void PrepareResignTarget();
  virtual void ResignTarget(VFrame* newTarget);
  virtual void BecomeTarget();
  virtual void TargetChanged(VFrame* oldTarget, VFrame* newTarget);
  virtual void ListenToTargetChanges(bool listen);
  virtual bool CanResignTarget();
  virtual bool CanBecomeTarget();
  virtual bool RequestTarget();
  // Climbs the parents until one answers; 0 at the top.
  virtual SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param);
  virtual void Idle(bool eventPending);
  virtual void ShowActivation(bool active);
  virtual void TrackMouse(const VPoint& point, bool entering);
  virtual void MouseEnter();
  virtual void MouseWithin();
  virtual void MouseLeave();
  virtual SInt32 GetCursorId();
  virtual SInt32 GetStoredCursorId() const;
  virtual void SetCursorId(SInt32 id);
  virtual VFrame* FindFrameAt(const VPoint& local);
  virtual VFrame* FindDropTargetAt(VDragger* drag, const VPoint& local);
  virtual void DrawDragFeedback(VDragger* dragger, const VPoint& point, SInt32 phase,
                                VPainter* painter, void* data);
  virtual bool CanAcceptDrag(VDragger* drag, void* data);
  virtual void ReceiveDrop(VDragger* dragger, const VPoint& point, void* data);
  virtual bool CanStartDrag();
  virtual void StartDrag(VClic* clic);
  virtual VFrame* FindClickableFrameAt(const VPoint& local, bool onlyClickable);
  virtual VWindow* GetWindow();
  virtual void SetActive(bool active);
  virtual intptr_t QueryMessage2000();
  virtual void SendMessage1994();
  virtual intptr_t QueryMessage1993();
  virtual intptr_t QueryMessage1991();
  virtual void BeginDestroy();
  virtual void SetClickable(bool clickable);
  virtual bool IsClickable() const;
  virtual void ShowActivationTree(bool active);
  virtual void DrawTree(VPainter* painter);
  virtual void IdleTree(bool eventPending);
  virtual bool DispatchClick(VClic* clic);
  virtual void DispatchMouseWheel(VClic* wheel);
  virtual VShortcut* FindShortcut(SInt32 command);
  virtual VCommand* FindCommand(SInt32 number);
  // A new frame of the same class in newParent, then CopyFrom.
  virtual VFrame* Clone(VView* newParent, SInt32 options);
  virtual void CopyFrom(VView* newParent, const VFrame& source, SInt32 options);
  virtual bool AcceptsScrapFlavor(OSType flavor);
  virtual UInt32 GetEditCommandFlags();
  virtual bool CanUndo(SInt32 selectionStart, SInt32 textLength);
  virtual void GetDefaultText(VString& out);
  virtual void GetAlternateText(VString& out);
  virtual bool ClickReleased(VClic* clic);
  virtual bool ContextualClickReleased(VClic* clic);
  virtual void TargetIdle();
  virtual void StartDragAt(VClic* clic);
  virtual void GetVisibleRegion(VRegion& out);
  // A painter of the window with its origin at the frame's top-left, or
  // null (no window, or a drawing session already open). Every painter
  // answered is given back with one ReleasePainter.
  virtual VPainter* GetPainter();
  virtual WindowRef GetWindowRef();
  virtual void SetLookIndex(SInt16 look);
  virtual void SetParent(VView* parent);
  virtual void AttachToParent(VView* parent);
  virtual void ReleasePainter();
  virtual void ScrollContent(SInt32 dh, SInt32 dv, VRegion& updateOut);
  // Pops up the text menu 'XMNU' menuID of the file, in the look of the
  // frame's painter (small: in the small system font), with its top-left at
  // (h, v) of the frame; the chosen item's command goes up this frame's
  // message chain. Nothing without FrameMenuHooks().
  virtual void PopUpMenu(VResourceFile* file, SInt16 menuID, SInt32 h, SInt32 v, bool small);
  virtual void GetMouse(SInt32* h, SInt32* v);
  virtual void SetParentHidden(bool hidden);
  virtual bool IsScrollingView() const;
  // True for the framework's controls (framework/ui/controls), false for
  // every other frame.
  virtual bool IsControl() const;
  virtual bool IsPopUpChooser() const;
  virtual bool IsWindow() const;
  virtual bool GetDestroying() const;
  virtual VDragDropProperties* GetDragDropProperties();
  virtual void SetEnabled(bool enabled);
  virtual void InvalidateWindowRect(WindowRef window, const VRect* windowRect, bool validate);
  // The scroll offsets of a scrolling view; (0, 0) for any other frame.
  virtual void GetScrollOffsets(SInt32* h, SInt32* v) const;
  // A key went up; nothing in the base.
  virtual void KeyUp();
  // The frame's text was changed by committed input; nothing in the base.
  virtual void MarkModified(SInt32 value);
  // Whether the frame follows the mouse while the button is held over it
  // (its component then sends it MouseDragged); false in the base.
  virtual bool WantsStillDownTracking();
  // The mouse moved with the button down over a frame that follows it;
  // nothing in the base.
  virtual void MouseDragged(VClic* clic);
  // Whether the frame supplies its own undo and redo state; false in the
  // base.
  virtual bool HandlesEditCommands();
  // The help-tip identifier of what lies under the point (the frame's
  // coordinates); 0 in the base: no tip.
  virtual SInt32 GetHelpId(const VPoint& point);

  // -- non-virtual --
  // The edit commands the frame can do now (kEditBit... of VCommandMgr.h)
  // and whether it pastes a clipboard flavour: the slots above by the names
  // the component views use.
  UInt32 GetEditCommandBits() { return GetEditCommandFlags(); }
  bool AcceptsScrapType(OSType flavor) { return AcceptsScrapFlavor(flavor); }
  void GetOrigin(SInt32* h, SInt32* v) const {
    *h = fWindowH;
    *v = fWindowV;
  }
  void GetOrigin(VPoint& out) const { out.Set(fWindowH, fWindowV); }
  void GetPosition(SInt32* h, SInt32* v) const {
    *h = fLeft;
    *v = fTop;
  }
  // The origin in global coordinates: the window origin plus the global
  // top-left of the window's content.
  void GetScreenOrigin(SInt32* h, SInt32* v) const;
  void GetScreenOrigin(VPoint& out) const;
  SInt32 GetLeft() const { return fLeft; }
  SInt32 GetTop() const { return fTop; }
  SInt32 GetWidth() const { return fWidth; }
  SInt32 GetHeight() const { return fHeight; }
  VRect GetRect() const { return VRect(fLeft, fTop, fWidth, fHeight); }
  VView* GetParent() const { return fParent; }
  bool IsEnabled() const { return fEnabled; }
  bool IsTransparent() const { return fTransparent; }
  bool IsActive() const { return fActive; }
  bool IsTarget() const { return fTarget; }
  bool IsHiddenByParent() const { return fHiddenByParent; }
  bool GetOwnVisible() const { return fVisible; }
  SInt16 GetLookIndex() const { return fLookIndex; }
  SInt32 GetSpare() const { return fSpare; }
  void SetSpare(SInt32 spare) { fSpare = spare; }
  bool GetRedrawMark() const { return fRedrawMark; }
  void SetRedrawMark(bool mark) { fRedrawMark = mark; }
  VFrame* GetNextKeyHandler() const { return fNextKeyHandler; }
  void SetNextKeyHandler(VFrame* next) { fNextKeyHandler = next; }

  // The look handler of the first explicit look up the parent chain (of the
  // top frame's look when none is explicit); null when that look has none.
  VLookHandler* GetLookHandler() const;
  // The explicit look index GetLookHandler stops at.
  SInt16 GetInheritedLookIndex() const;
  // A look box drawn by the painter in rect, or in (0, 0, width, height).
  void DrawBox(VPainter* painter, SInt32 boxType, SInt32 boxState, const VString* title,
               const VRect* rect);
  // Offers the key to the frame, then along nextKeyHandler while the answer
  // is 1 (not handled).
  static SInt32 DispatchKeyChain(VFrame* frame, const VKeySwitch& key);
  void DrawDragFeedbackXor(VDragger* dragger, const VPoint& point, SInt32 phase, VPainter* painter,
                           void* data);
  bool IsInSizeBoxCorner();
  // The two frames' rectangles overlap or touch, edges included.
  static bool RectsTouch(const VFrame& a, const VFrame& b);
  // The frame's rectangle in window coordinates.
  VRect GetWindowRect() const { return VRect(fWindowH, fWindowV, fWidth, fHeight); }

 protected:
  // The title string made on first use.
  VString* OwnTitle();
  // Click, ContextualClick, ClickReleased or ContextualClickReleased by the
  // click's flags.
  bool ClickByFlags(VClic* clic);

  VView* fParent = nullptr;
  SInt32 fLeft = 0, fTop = 0;
  SInt32 fWidth = 0, fHeight = 0;
  SInt32 fWindowH = 0, fWindowV = 0;
  bool fVisible = true;
  bool fEnabled = true;
  bool fHiddenByParent = false;
  bool fRedrawMark = false;
  bool fTransparent = false;
  bool fActive = false;
  bool fTarget = false;
  bool fClickable = true;
  bool fDestroying = false;
  SInt16 fLookIndex = -2;
  SInt32 fSpare = 0;
  SInt32 fCursorId = 0;
  VString* fTitle = nullptr;
  VFrame* fNextKeyHandler = nullptr;
};

// How a frame pops up a text menu: the menus (framework/ui/controls/menus)
// sit above the views. Filled at start-up by InstallFrameworkMenusHooks
// (framework/ui/controls/menus/VTextMenu.cpp), which the program runs before
// InitFramework; empty, VFrame::PopUpMenu shows nothing.
struct FrameMenuHookSet {
  // Builds the text menu of owner frame, file and id, pops it up at the
  // global point and deletes it.
  void (*popUpTextMenu)(VFrame* owner, VResourceFile* file, SInt16 menuID, SInt32 globalH,
                        SInt32 globalV, bool small) = nullptr;
};
FrameMenuHookSet& FrameMenuHooks();
