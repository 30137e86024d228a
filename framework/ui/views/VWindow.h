// VWindow: the top of a frame tree, bound to one platform window.
//
// Its frame geometry is global: left/top are the global position of the
// window's content, width/height its size, and its window origin is (0, 0),
// so every child's window coordinates are relative to the content's
// top-left. It answers what frames send up the tree: the window and port to
// draw in, the painter (one drawing session at a time), where pending
// updates go, who holds the keyboard focus, and the owner frame beyond the
// tree for messages and commands nobody in it handles.
//
// The program-wide live-window list holds at most one framework window per
// platform window, the newest wrapper; an older wrapper over the same window
// is taken out and put back when the newer one goes.
#pragma once

#include "framework/ui/VTask.h"
#include "framework/ui/views/VView.h"

class VFocusMgr;

// The message a window of a task gets when the user clicks its close box.
constexpr SInt32 kWindowMsgCloseBox = -994;

class VWindow : public VView {
 public:
  // The framework window types.
  enum : SInt16 {
    kModalDialog = 1,
    kMovableModal = 2,
    kPlainBox = 3,
    kAlternateBox = 4,
    kDocument = 5,
    kFloating = 6,
    kHelpLayer = 7,
    kHelpLayerPopUp = 8,
  };

  // A platform window of its own, hidden at (-500, -500, -400, -400) with
  // an empty title.
  VWindow(VFrame* ownerFrame, SInt16 type, bool sizeBox, bool zoomBox, bool closeBox);
  // Wraps a window made elsewhere; it is not disposed here.
  VWindow(VFrame* ownerFrame, WindowRef window);
  ~VWindow() override;

  // -- new virtual slots --
  virtual void ToggleZoom();
  // clic: in window coordinates.
  virtual void TrackMouseMoved(VClic* clic);
  virtual void SetFocusManager(VFocusMgr* manager);

  // -- VFrame slots replaced --
  void MoveTo(SInt32 h, SInt32 v, bool redraw) override;
  void ResizeTo(SInt32 width, SInt32 height, bool redraw) override;
  void UpdateWindowPosition(bool parentScrolls) override;
  void Draw(VPainter* painter) override;
  void InvalidateRect(SInt32 left, SInt32 top, SInt32 width, SInt32 height, SInt32 mode) override;
  void SetTitlePString(ConstStr255Param title) override;
  void SetTitle(const VString& title) override;
  void SetTitleCString(const char* title) override;
  // A new string with the platform window's title; the caller deletes it.
  VString* GetTitle() override;
  void SetVisible(bool visible) override;
  bool IsInActiveWindow() override;
  SInt32 HandleKey(const VKeySwitch& key) override;
  void ResignTarget(VFrame* newTarget) override;
  void BecomeTarget() override;
  SInt32 HandleMessage(VFrame* sender, SInt32 message, intptr_t param) override;
  VFrame* FindFrameAt(const VPoint& local) override;
  VWindow* GetWindow() override;
  void SetActive(bool active) override;
  intptr_t QueryMessage2000() override;
  void BeginDestroy() override;
  void IdleTree(bool eventPending) override;
  bool DispatchClick(VClic* clic) override;
  void DispatchMouseWheel(VClic* wheel) override;
  VCommand* FindCommand(SInt32 number) override;
  // Null while a drawing session is open (no nesting).
  VPainter* GetPainter() override;
  WindowRef GetWindowRef() override;
  void ReleasePainter() override;
  bool IsWindow() const override;

  // -- non-virtual --
  // The framework window over the platform window: the newest wrapper; null
  // when it has none.
  static VWindow* FindByWindowRef(WindowRef window);
  // The old task is told that the window leaves it, the new one that it
  // joins it.
  void SetTask(VTask_Root* task);
  VTask_Root* GetTask() const { return fTask; }
  void GetInsets(SInt16* left, SInt16* top, SInt16* right, SInt16* bottom) const;
  bool HasSizeBox() const { return fHasSizeBox; }
  bool HasCloseBox() const { return fHasCloseBox; }
  bool HasZoomBox() const { return fHasZoomBox; }
  bool IsMovable() const { return fMovable; }
  bool IsZoomed() const { return fZoomed; }
  bool IsForeign() const { return fForeignWindow; }
  SInt16 GetWindowType() const { return fWindowType; }
  // The frame beyond the tree that gets the messages and command searches
  // nobody in it answers; null for none.
  VFrame* GetOwnerFrame() const { return fOwnerFrame; }
  VFrame* GetMouseOverFrame() const { return fMouseOverFrame; }
  VFocusMgr* GetFocusManager() const { return fFocusManager; }
  VWindow* GetOlderWrapper() const { return fOlderWrapper; }
  VWindow* GetNewerWrapper() const { return fNewerWrapper; }
  SInt16 GetDrawDepth() const { return fDrawDepth; }
  void SetCheckFocusOnClick(bool check) { fCheckFocusOnClick = check; }
  // Unless the Command key is down the window is activated first.
  void DragWindow();

  // The area (window coordinates) added to the window's pending update
  // area, or taken out of it when validate; the whole port without one.
  static void InvalidateWindowArea(WindowRef window, const VRect* area, bool validate);
  static void InvalidateWindowRegion(WindowRef window, const VRegion* area, bool validate);
  // The window's structure less the structures of the visible windows in
  // front of it, within its content (global coordinates).
  static void GetUncoveredContentRegion(WindowRef window, VRegion& out);

 private:
  void Register();
  void Unregister();
  // Stops using the focus manager, deleting it when this was its last user;
  // fFocusManager is left for the caller to replace.
  void ReleaseFocusManager();
  // The platform title from the frame's own title.
  void PushTitle();

  // The window as its task sees it.
  class TaskFrame : public VTaskFrame {
   public:
    explicit TaskFrame(VWindow* window) : fWindow(window) {}
    WindowRef GetWindow() override { return fWindow->fWindowRef; }
    void Activate(bool active) override;
    // A task's windows take their mouse-downs and mouse-ups from the task's
    // loop as clicks in window coordinates.
    void HandleEvent(const EventRecord& event) override;
    // The close box the task tracked reaches the window as message -994.
    UInt8 HandleMessage(SInt32 code, SInt32 param1, SInt32 param2) override;

   private:
    VWindow* fWindow;
  };

  TaskFrame fTaskFrame{this};
  VWindow* fNewerWrapper = nullptr;
  VWindow* fOlderWrapper = nullptr;
  VTask_Root* fTask = nullptr;
  VFrame* fOwnerFrame = nullptr;
  VPainter* fPainter = nullptr;
  SInt16 fDrawDepth = 0;
  bool fHasCloseBox = false;
  bool fHasSizeBox = false;
  bool fHasZoomBox = false;
  bool fMovable = false;
  bool fZoomed = false;
  bool fCheckFocusOnClick = true;
  bool fForeignWindow = false;
  WindowRef fWindowRef = nullptr;
  SInt16 fWindowType = 0;
  Rect fSavedRect{0, 0, 0, 0};
  SInt16 fInsetLeft = 0, fInsetRight = 0, fInsetTop = 0, fInsetBottom = 0;
  VFrame* fMouseOverFrame = nullptr;
  SInt32 fLastMouseH = 0, fLastMouseV = 0;
  VFocusMgr* fFocusManager = nullptr;
};

// The live framework windows (VWindow objects), in the order they were
// listed; null until the first VWindow is made. Never deleted while the
// program runs.
VChainListPtrOf<VObject*>* FrameworkWindowList();
