/*
 * Wraps a platform window as the root of a tree of frames. Construction creates or adopts the
 * platform window, reads its bounds into the frame's fields, attaches a focus manager and enters
 * the wrapper in a global list searched by window reference. Events come in from the task or the
 * platform, go down to child frames in local coordinates or to the focus manager, and messages the
 * window doesn't answer go on to its owner frame or task. Drawing runs in sessions on one cached
 * painter, so a GetPainter that succeeds must be matched by a ReleasePainter. The last functions
 * work on a bare platform window, marking areas for update and finding what other windows leave
 * uncovered.
 */
#include "framework/ui/views/VWindow.h"

#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VEngine.h"
#include "framework/system/VSystem.h"
#include "framework/system/VTip.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFocusMgr.h"
#include "platform/Events.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"

namespace {

// The user acts: the next tip waits the whole tip delay from the mouse's
// last movement.
void HoldTips() {
  if (Framework().tip) Framework().tip->SetTag(1);
}

// Made by the first Register call and null until then, so readers test it. It holds the newest
// wrapper of a platform window; older ones hang off that wrapper's links.
VChainListPtrOf<VObject*>* gFrameworkWindowList = nullptr;

// May be null; the callers here test it and go on without the engine's part.
VEngine* Engine() { return Framework().engine; }

// Host window layers set before a window is made.
constexpr SInt32 kHostFloatingLayer = 2;
constexpr SInt32 kHostHelpLayer = 8;

// A framework rectangle (window coordinates) as a toolbox one, pinned.
Rect PinnedRect(const VRect& r) {
  // Right and bottom are summed in 64 bits, so a large left plus width can't overflow before it is
  // pinned to the toolbox range.
  Rect out;
  ::SetRect(&out, platform::PinCoordinate(r.GetLeft()), platform::PinCoordinate(r.GetTop()),
            platform::PinCoordinate(SInt64(r.GetLeft()) + r.GetWidth()),
            platform::PinCoordinate(SInt64(r.GetTop()) + r.GetHeight()));
  return out;
}

// The three title setters end here: at most 255 characters reach the
// platform window.
void PlatformTitle(WindowRef window, const VString* title) {
  // A null title leaves the text empty, which clears the platform title.
  Str255 text = {0};
  if (title) title->ToPString(text, 255, kCharSetMacRoman);
  SetWTitle(window, text);
}

}  // namespace

VChainListPtrOf<VObject*>* FrameworkWindowList() { return gFrameworkWindowList; }

// Makes its own platform window. The type picks the window class, and the box flags count only for
// the types that read them: a movable modal takes closeBox alone, and a plain box takes none.
VWindow::VWindow(VFrame* ownerFrame, SInt16 type, bool sizeBox, bool zoomBox, bool closeBox)
    : VView(nullptr), fOwnerFrame(ownerFrame), fWindowType(type) {
  WindowClass windowClass = kPlainWindowClass;
  WindowAttributes attributes = 0;
  switch (type) {
    case kModalDialog:
    case kAlternateBox: windowClass = kMovableAlertWindowClass; break;
    case kMovableModal:
      windowClass = kMovableAlertWindowClass;
      if (closeBox) attributes |= kWindowCloseBoxAttribute;
      fHasCloseBox = closeBox;
      fMovable = true;
      break;
    case kPlainBox: windowClass = kAlertWindowClass; break;
    case kDocument:
    case kFloating:
      windowClass = type == kDocument ? kDocumentWindowClass : kFloatingWindowClass;
      if (closeBox) attributes |= kWindowCloseBoxAttribute;
      if (sizeBox) attributes |= kWindowResizableAttribute;
      if (zoomBox) attributes |= kWindowFullZoomAttribute;
      if (type == kDocument) attributes |= kWindowCollapseBoxAttribute;
      fHasCloseBox = closeBox;
      fHasSizeBox = sizeBox;
      fHasZoomBox = zoomBox;
      fMovable = true;
      break;
    case kHelpLayer:
    case kHelpLayerPopUp:
      // Systems before 0x1000 have no help class: a plain window stands in.
      windowClass = VSystem::GetSystemVersion() <= 0x0FFF ? kPlainWindowClass : kHelpWindowClass;
      break;
    default: break;
  }
  VEngine* engine = Engine();
  // The layer has to be set before CreateNewWindow and is put back to 0 below, so that windows
  // made later don't inherit it.
  if (engine && type == kFloating) engine->SetNextWindowKind(kHostFloatingLayer);
  if (engine && (type == kHelpLayer || type == kHelpLayerPopUp))
    engine->SetNextWindowKind(kHostHelpLayer);
  // In top, left, bottom, right order this is a 100 by 100 window well off the screen, where it
  // waits until it is moved and sized.
  const Rect hidden{-500, -500, -400, -400};
  CreateNewWindow(windowClass, attributes, &hidden, &fWindowRef);
  if (fWindowRef) {
    if (windowClass == kHelpWindowClass)
      SetWindowGroup(fWindowRef, GetWindowGroupOfClass(kHelpWindowClass));
    const unsigned char empty[1] = {0};
    SetWTitle(fWindowRef, empty);
    SetPortWindowPort(fWindowRef);
    Rect bounds;
    GetWindowPortBounds(fWindowRef, &bounds);
    ClipRect(&bounds);
    // SetActive may only have the flag to change when there is no platform window, so the current
    // flag is handed to the engine once the window exists.
    if (engine) engine->SetWindowActivatable(fWindowRef, fActive);
  }
  if (engine) engine->SetNextWindowKind(0);
  // Takes the frame's bounds and insets from the window just made, replacing whatever the base
  // constructor set.
  UpdateWindowPosition(false);
  fFocusManager = new VFocusMgr(this);
  Register();
}

// Wraps a window made elsewhere. fForeignWindow keeps this object from moving, sizing or disposing
// of it; type, boxes and title are read from the platform instead of being chosen here.
VWindow::VWindow(VFrame* ownerFrame, WindowRef window)
    : VView(nullptr), fOwnerFrame(ownerFrame), fForeignWindow(true), fWindowRef(window) {
  switch (GetWindowKind(window)) {
    case 0:
    case 4:
    case 8:
    case 12:
      fWindowType = kDocument;
      fMovable = true;
      break;
    case 1: fWindowType = kModalDialog; break;
    case 2: fWindowType = kPlainBox; break;
    case 3: fWindowType = kAlternateBox; break;
    case 5:
      fWindowType = kMovableModal;
      fMovable = true;
      break;
    // Kinds not listed get type 0 but still count as movable.
    default:
      fWindowType = 0;
      fMovable = true;
      break;
  }
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  fHasCloseBox = (attributes & kWindowCloseBoxAttribute) != 0;
  fHasZoomBox = (attributes & kWindowFullZoomAttribute) != 0;
  // The size box is read from the window's variant bits, unlike the other two boxes, which come
  // from its attributes.
  fHasSizeBox = (GetWVariant(window) & 0x02) != 0;
  Str255 title;
  GetWTitle(window, title);
  // The title goes into the frame's own copy directly, since the platform window already shows it.
  OwnTitle()->FromPString(title);
  UpdateWindowPosition(false);
  fFocusManager = new VFocusMgr(this);
  Register();
}

VWindow::~VWindow() {
  // A pending offscreen buffer refers to a frame about to go.
  if (fPainter && fPainter->IsRedirected()) fPainter->EndOffscreen();
  // Has to run while the focus manager still exists, because BeginDestroy deactivates it before
  // the frames are torn down.
  BeginDestroy();
  delete fPainter;
  fPainter = nullptr;
  ReleaseFocusManager();
  fFocusManager = nullptr;
  // The wrapper leaves the list before its platform window is disposed of, so no lookup can return
  // a wrapper whose window is gone.
  Unregister();
  if (!fForeignWindow && fWindowRef) DisposeWindow(fWindowRef);
  // The task holds the address of a member of this object and must drop it before the memory goes.
  if (fTask) fTask->RemoveWindow(&fTaskFrame);
  fTask = nullptr;
  fWindowRef = nullptr;
}

// The old task lets go before the new one takes the window, so the window is never in two tasks.
// Null leaves it without a task.
void VWindow::SetTask(VTask_Root* task) {
  if (task == fTask) return;
  if (fTask) fTask->RemoveWindow(&fTaskFrame);
  fTask = task;
  if (task) task->AddWindow(&fTaskFrame);
}

void VWindow::TaskFrame::Activate(bool active) {
  if (active)
    fWindow->BecomeTarget();
  else
    fWindow->ResignTarget(nullptr);
}

// Handles mouse presses and releases only. The click count is worked out for presses, not for
// releases.
void VWindow::TaskFrame::HandleEvent(const EventRecord& event) {
  if (event.what != mouseDown && event.what != mouseUp) return;
  VClic clic(event, fWindow->fWindowRef);
  if (event.what == mouseDown) clic.ComputeClickCount();
  fWindow->DispatchClick(&clic);
}

UInt8 VWindow::TaskFrame::HandleMessage(SInt32 code, SInt32, SInt32) {
  if (code != kWindowMsgCloseBox) return 0;
  // Only the low byte of the answer is passed on, so a result such as 0x100 would arrive as 0.
  return UInt8(fWindow->HandleMessage(fWindow, kWindowMsgCloseBox, 0) & 0xFF);
}

// ---- the live-window list ----

void VWindow::Register() {
  if (!gFrameworkWindowList) gFrameworkWindowList = new VChainListPtrOf<VObject*>(-1);
  // Wrapping a window that already has a wrapper hides the older one: it leaves the list and is
  // linked behind this one, so lookups find the newest.
  if (VWindow* older = FindByWindowRef(fWindowRef)) {
    gFrameworkWindowList->Remove(older, true);
    older->fNewerWrapper = this;
    fOlderWrapper = older;
  }
  gFrameworkWindowList->Add(this);
}

// Takes this wrapper out of the chain of wrappers for the same window. With A, then B, then C made
// on one window, deleting B links C to A and leaves the list alone; deleting C afterwards puts A
// back in the list.
void VWindow::Unregister() {
  if (fNewerWrapper) {
    fNewerWrapper->fOlderWrapper = fOlderWrapper;
    if (fOlderWrapper) fOlderWrapper->fNewerWrapper = fNewerWrapper;
  } else if (fOlderWrapper) {
    fOlderWrapper->fNewerWrapper = nullptr;
    if (gFrameworkWindowList) gFrameworkWindowList->Add(fOlderWrapper);
  }
  fNewerWrapper = fOlderWrapper = nullptr;
  // A wrapper hidden by a newer one is not in the list, hence the search before removal.
  if (gFrameworkWindowList && gFrameworkWindowList->Find(this) > 0)
    gFrameworkWindowList->Remove(this, true);
}

// Walks the list and returns the first match, or null when there is none or no list yet. The cast
// relies on the list holding nothing but windows.
VWindow* VWindow::FindByWindowRef(WindowRef window) {
  if (!gFrameworkWindowList) return nullptr;
  VChainIteratorOf<VObject*> it(gFrameworkWindowList);
  while (VObject* object = it.Next()) {
    VWindow* candidate = static_cast<VWindow*>(object);
    if (candidate->GetWindowRef() == window) return candidate;
  }
  return nullptr;
}

// ---- geometry ----

void VWindow::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  // A foreign window is not moved; the request is dropped and the real position is read again.
  // ResizeTo does the same.
  if (fForeignWindow) {
    UpdateWindowPosition(false);
    return;
  }
  // The last argument keeps the window from being brought to the front by the move.
  if (fWindowRef)
    MoveWindow(fWindowRef, platform::PinCoordinate(h), platform::PinCoordinate(v), false);
  VFrame::MoveTo(h, v, redraw);
}

void VWindow::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  if (fForeignWindow) {
    UpdateWindowPosition(false);
    return;
  }
  if (fWindowRef)
    SizeWindow(fWindowRef, platform::PinCoordinate(width), platform::PinCoordinate(height), false);
  VFrame::ResizeTo(width, height, redraw);
  // A lone child is made to fill the window. With two or more children their places are left as
  // the base call set them.
  if (CountChildren() == 1) {
    VFrame* child = GetFirstChild();
    child->MoveTo(0, 0, true);
    child->ResizeTo(fWidth, fHeight, true);
  }
}

// Copies the platform's state into the frame: content bounds, visibility, and insets measured as
// the border between structure and content. Content left 100 with structure left 95 gives a left
// inset of 5. Without a platform window the bounds stay as they were.
void VWindow::UpdateWindowPosition(bool) {
  fWindowH = fWindowV = 0;
  if (!fWindowRef) return;
  Rect content, structure;
  GetWindowBounds(fWindowRef, kWindowContentRgn, &content);
  GetWindowBounds(fWindowRef, kWindowStructureRgn, &structure);
  fLeft = content.left;
  fTop = content.top;
  fWidth = content.right - content.left;
  fHeight = content.bottom - content.top;
  fInsetLeft = SInt16(content.left - structure.left);
  fInsetTop = SInt16(content.top - structure.top);
  fInsetRight = SInt16(structure.right - content.right);
  fInsetBottom = SInt16(structure.bottom - content.bottom);
  fVisible = IsWindowVisible(fWindowRef);
  // Children come last, when the window's own bounds are already up to date.
  for (VFrame* child = GetFirstChild(); child; child = GetNextChild(child))
    child->UpdateWindowPosition(false);
}

void VWindow::GetInsets(SInt16* left, SInt16* top, SInt16* right, SInt16* bottom) const {
  *left = fInsetLeft;
  *top = fInsetTop;
  *right = fInsetRight;
  *bottom = fInsetBottom;
}

void VWindow::Draw(VPainter*) {}

// A window never invalidates itself as a frame: its children reach the
// platform window through InvalidateWindowRect.
void VWindow::InvalidateRect(SInt32, SInt32, SInt32, SInt32, SInt32) {}

// ---- titles ----

void VWindow::PushTitle() {
  // The frame keeps the whole title; only the platform's copy is cut to 255 characters.
  if (fWindowRef) PlatformTitle(fWindowRef, fTitle);
}

void VWindow::SetTitlePString(ConstStr255Param title) {
  VFrame::SetTitlePString(title);
  PushTitle();
}

void VWindow::SetTitle(const VString& title) {
  VFrame::SetTitle(title);
  PushTitle();
}

void VWindow::SetTitleCString(const char* title) {
  VFrame::SetTitleCString(title);
  PushTitle();
}

// Returns a new string that the caller must delete. It is read from the platform window, so a
// longer title comes back cut, and it is empty when there is no window.
VString* VWindow::GetTitle() {
  VString* title = new VStr<255>;
  Str255 text = {0};
  if (fWindowRef) GetWTitle(fWindowRef, text);
  title->FromPString(text);
  return title;
}

// ---- activation ----

void VWindow::SetVisible(bool visible) {
  // Showing makes the window the target after it is on screen, and hiding resigns the target
  // before it goes. A call that changes nothing returns early and so doesn't activate the window
  // either.
  if (visible == fVisible) return;
  if (visible) {
    VFrame::SetVisible(true);
    if (fWindowRef) ShowWindow(fWindowRef);
    BecomeTarget();
  } else {
    VFrame::SetVisible(false);
    if (fTarget) ResignTarget(nullptr);
    if (fWindowRef) HideWindow(fWindowRef);
  }
}

// Asks the platform about highlighting rather than using fTarget, so the two can differ.
bool VWindow::IsInActiveWindow() { return fWindowRef && IsWindowHilited(fWindowRef); }

SInt32 VWindow::HandleKey(const VKeySwitch& key) {
  HoldTips();
  return fFocusManager ? fFocusManager->HandleKey(key, true) : 1;
}

// Undoes BecomeTarget in reverse order. fTarget is cleared last, so a frame that asks whether the
// window is active during these calls still gets yes. A repeated call does nothing.
void VWindow::ResignTarget(VFrame*) {
  if (!fTarget) return;
  ShowActivationTree(false);
  if (fFocusManager) fFocusManager->Deactivate();
  fTarget = false;
}

void VWindow::BecomeTarget() {
  if (fTarget) return;
  // Set before the calls below, so frames that query the window while being activated are told it
  // is active.
  fTarget = true;
  if (fFocusManager) fFocusManager->Activate();
  ShowActivationTree(true);
}

// Focus messages go to the focus manager, a few are answered here, and the rest go to the owner
// frame if there is one, otherwise to the task. With neither, the answer is 0.
SInt32 VWindow::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message >= kFrameMsgQueryFocusMgr && message <= kFrameMsgResignedTarget)
    return fFocusManager && fFocusManager->HandleMessage(sender, message, param) ? 1 : 0;
  switch (message) {
    case kFrameMsgLeaving:
      // TrackMouseMoved would otherwise call MouseLeave on a frame that has left the window.
      if (sender == fMouseOverFrame) fMouseOverFrame = nullptr;
      return fFocusManager && fFocusManager->HandleMessage(sender, message, param) ? 1 : 0;
    case kFrameMsgModalBegins:
      ResignTarget(nullptr);
      // ResignTarget returns at once when the window isn't the target, so the tree is shown
      // inactive explicitly as well.
      ShowActivationTree(false);
      return 0;
    case kFrameMsgModalEnds:
      ShowActivationTree(true);
      BecomeTarget();
      return 0;
    case kFrameMsgQueryWindowActive: return fTarget ? 1 : 0;
    case kFrameMsgQueryMouseOver:
      // The frame is written through param, which must point to an intptr_t; the return value only
      // says the message was answered.
      if (param) *reinterpret_cast<intptr_t*>(param) = reinterpret_cast<intptr_t>(fMouseOverFrame);
      return 1;
    case kFrameMsgDrawSizeBox: {
      if (!fHasSizeBox) return 1;
      VPainter* painter = reinterpret_cast<VPainter*>(param);
      // A null param means the window draws in its own session, which it must then release. If
      // another session is open, GetPainter gives null and nothing is drawn.
      const bool own = !painter;
      if (own) painter = GetPainter();
      if (!painter) return 1;
      painter->SaveClip(false);
      painter->ClipToRect(VRect(0, 0, fWidth, fHeight), false);
      // The grow icon sits at the window's corner whatever origin the
      // caller's painter has.
      const SInt32 originX = painter->GetOriginX(), originY = painter->GetOriginY();
      painter->PushOrigin(-originX, -originY);
      painter->DrawGrowIcon();
      painter->PopOrigin();
      painter->RestoreClip();
      if (own) ReleasePainter();
      return 1;
    }
    default: break;
  }
  if (fOwnerFrame) return fOwnerFrame->HandleMessage(sender, message, param);
  if (fTask) return fTask->HandleFrameMessage(sender, message, param);
  return 0;
}

// ---- hit testing, clicks, wheel ----

VFrame* VWindow::FindFrameAt(const VPoint& local) {
  // Goes from the last child to the first because later children lie on top. The point is made
  // local at each level: 15,25 against a child at 10,20 becomes 5,5. When no child claims it, the
  // window tests itself.
  for (VFrame* child = GetLastChild(); child; child = GetPreviousChild(child)) {
    if (!child->IsVisible()) continue;
    SInt32 dh, dv;
    if (child->IsWindow()) {
      dh = child->GetLeft();
      dv = child->GetTop();
    } else {
      child->GetOrigin(&dh, &dv);
    }
    const VPoint inChild(local.GetX() - dh, local.GetY() - dv);
    if (VFrame* found = child->FindFrameAt(inChild)) return found;
  }
  return VFrame::FindFrameAt(local);
}

VWindow* VWindow::GetWindow() { return this; }

void VWindow::SetActive(bool active) {
  if (active == fActive) return;
  fActive = active;
  if (VEngine* engine = Engine(); engine && fWindowRef)
    engine->SetWindowActivatable(fWindowRef, active);
}

// Hands out the focus manager's address as an integer, 0 when there is none; ownership stays as it
// was.
intptr_t VWindow::QueryMessage2000() { return reinterpret_cast<intptr_t>(fFocusManager); }

void VWindow::BeginDestroy() {
  if (fFocusManager) fFocusManager->Deactivate();
  VView::BeginDestroy();
}

void VWindow::IdleTree(bool eventPending) {
  // Focus is checked only in the target window and only when no event is waiting, since that event
  // may change the focus itself.
  if (!eventPending && fTarget && fFocusManager) fFocusManager->EnsureFocus();
  VView::IdleTree(eventPending);
}

// Returning true means the click was consumed, which includes one swallowed on behalf of the
// focused frame.
bool VWindow::DispatchClick(VClic* clic) {
  if (!clic) return false;
  if (!clic->released) HoldTips();
  VFrame* focus = fFocusManager ? fFocusManager->GetFocus() : nullptr;
  if (fCheckFocusOnClick && !clic->released && focus) {
    bool inside = false;
    // The focused frame can belong to another window, as a focus manager may be shared. The click
    // then counts as outside it, whatever its coordinates.
    if (focus->GetWindow() == this) {
      SInt32 h, v;
      focus->GetOrigin(&h, &v);
      inside = VRect(h, v, focus->GetWidth(), focus->GetHeight()).ContainsPoint(*clic);
    }
    // A focused frame that may not lose the focus (invalid content)
    // swallows a click outside it.
    if (!inside && !focus->CanResignTarget()) return true;
  }
  return VView::DispatchClick(clic);
}

void VWindow::DispatchMouseWheel(VClic* wheel) {
  if (!wheel) return;
  DispatchWheelToChild(wheel);
}

// The task is asked before the owner frame here, the reverse of the order in HandleMessage.
VCommand* VWindow::FindCommand(SInt32 number) {
  if (fTask) return fTask->FindCommand(number);
  return fOwnerFrame ? fOwnerFrame->FindCommand(number) : nullptr;
}

// Tracks which frame the mouse is over. The clic comes in with window coordinates and leaves with
// those of the frame found; the fLastMouse fields stay in window coordinates.
void VWindow::TrackMouseMoved(VClic* clic) {
  if (!clic) return;
  // The drag starts from the last recorded position, made local to the frame, because the current
  // one may already lie outside it.
  if (Button() && fMouseOverFrame && fMouseOverFrame->CanStartDrag()) {
    VClic copy(*clic);
    SInt32 h, v;
    fMouseOverFrame->GetOrigin(&h, &v);
    copy.Set(fLastMouseH - h, fLastMouseV - v);
    IdleTree(true);
    fMouseOverFrame->StartDragAt(&copy);
    // The mouse may have moved during the drag, so its position is read again before looking for
    // the frame under it.
    SInt32 mouseH, mouseV;
    GetMouse(&mouseH, &mouseV);
    clic->Set(mouseH, mouseV);
  }
  fLastMouseH = clic->GetX();
  fLastMouseV = clic->GetY();
  VFrame* frame = nullptr;
  // The right and bottom edges are included: in a window 300 wide, a position of 300 is still
  // looked up.
  if (fLastMouseH >= 0 && fLastMouseH <= fWidth && fLastMouseV >= 0 && fLastMouseV <= fHeight)
    frame = FindClickableFrameAt(*clic, false);
  if (!frame) {
    if (fMouseOverFrame) fMouseOverFrame->MouseLeave();
    fMouseOverFrame = nullptr;
    return;
  }
  SInt32 h, v;
  frame->GetOrigin(&h, &v);
  const VPoint inFrame(fLastMouseH - h, fLastMouseV - v);
  clic->Set(inFrame.GetX(), inFrame.GetY());
  // Staying in a frame passes false to TrackMouse and entering one passes true. On a change the
  // old frame hears MouseLeave first.
  if (frame == fMouseOverFrame) {
    frame->TrackMouse(inFrame, false);
    return;
  }
  if (fMouseOverFrame) fMouseOverFrame->MouseLeave();
  fMouseOverFrame = frame;
  frame->TrackMouse(inFrame, true);
}

// ---- painter ----

VPainter* VWindow::GetPainter() {
  // One session at a time: a second request gets null until the first is released. A caller given
  // null must not call ReleasePainter, as that would end the other caller's session.
  if (fPainter && fDrawDepth >= 1) return nullptr;
  if (!fWindowRef) return nullptr;
  if (!fPainter)
    fPainter = new VScreenPainter(GetWindowPort(fWindowRef));
  else
    fPainter->Reset();
  if (VEngine* engine = Engine()) fPainter->SetLookHandler(SInt16(engine->GetDefaultLook()));
  fPainter->SetLookHandler(fLookIndex);
  ++fDrawDepth;
  return fPainter;
}

WindowRef VWindow::GetWindowRef() { return fWindowRef; }

void VWindow::ReleasePainter() {
  // Without an open session there is nothing to release, so an extra call does nothing.
  if (fDrawDepth == 0 || !fPainter) return;
  // Offscreen drawing has to end before the painter is reset or deleted below.
  if (fPainter->IsRedirected()) fPainter->EndOffscreen();
  --fDrawDepth;
  if (fForeignWindow) {
    // The port may go away with a window made elsewhere.
    delete fPainter;
    fPainter = nullptr;
  } else {
    fPainter->Reset();
  }
}

bool VWindow::IsWindow() const { return true; }

// ---- zoom, focus, drag ----

void VWindow::ToggleZoom() {
  // The first call saves the bounds and fills the main screen; the next restores them. On a 1024
  // by 768 screen with a 20-pixel menu bar, a movable window goes to 10,50 and becomes 1004 by
  // 708, the extra 20 at the top leaving room for the title bar.
  if (!fZoomed) {
    fSavedRect.top = platform::PinCoordinate(fTop);
    fSavedRect.left = platform::PinCoordinate(fLeft);
    fSavedRect.bottom = platform::PinCoordinate(SInt64(fTop) + fHeight);
    fSavedRect.right = platform::PinCoordinate(SInt64(fLeft) + fWidth);
    Rect screen{0, 0, 0, 0};
    if (GDHandle device = GetMainDevice()) screen = (*device)->gdRect;
    const SInt16 left = SInt16(screen.left + 10);
    const SInt16 top = SInt16(screen.top + 10 + GetMBarHeight() + (fMovable ? 20 : 0));
    const SInt16 right = SInt16(screen.right - 10);
    const SInt16 bottom = SInt16(screen.bottom - 10);
    // Hidden while it moves and grows, so the steps in between don't show. Showing it again also
    // makes it the target, even if it wasn't before.
    SetVisible(false);
    MoveTo(left, top, true);
    ResizeTo(right - left, bottom - top, true);
    SetVisible(true);
    fZoomed = true;
    return;
  }
  SetVisible(false);
  MoveTo(fSavedRect.left, fSavedRect.top, true);
  ResizeTo(fSavedRect.right - fSavedRect.left, fSavedRect.bottom - fSavedRect.top, true);
  SetVisible(true);
  fZoomed = false;
}

// Leaves fFocusManager pointing at a manager that may be deleted, so a caller must overwrite the
// field straight away, as both callers here do.
void VWindow::ReleaseFocusManager() {
  if (!fFocusManager) return;
  // The last user deletes the manager; any other only stops using it.
  intptr_t users = 0;
  if (fFocusManager->HandleMessage(this, kFrameMsgQueryFocusMgrUsers,
                                   reinterpret_cast<intptr_t>(&users)) &&
      users == 1)
    delete fFocusManager;
  else
    fFocusManager->HandleMessage(this, kFrameMsgFocusMgrUser, 0);
}

void VWindow::SetFocusManager(VFocusMgr* manager) {
  // Without this check, setting the same manager again could delete it in the release below.
  if (manager == fFocusManager) return;
  // The new manager takes over the old one's tab chain and listeners; the
  // sender of the merge is the manager given up.
  if (manager && fFocusManager)
    manager->HandleMessage(reinterpret_cast<VFrame*>(fFocusManager), kFrameMsgMergeFocusMgr, 0);
  // Must follow the merge, which still reads the old manager, because this may delete it.
  ReleaseFocusManager();
  fFocusManager = manager;
  if (manager) manager->HandleMessage(this, kFrameMsgFocusMgrUser, 1);
}

void VWindow::DragWindow() {
  // With the command key down the window is dragged without being activated.
  if (!(GetCurrentKeyModifiers() & cmdKey)) BecomeTarget();
  if (!fWindowRef) return;
  Point mouse;
  GetGlobalMouse(&mouse);
  ::DragWindow(fWindowRef, mouse, nullptr);
  // The platform moved the window without going through MoveTo, so the frame's position is read
  // back.
  UpdateWindowPosition(false);
}

// ---- platform update areas ----

void VWindow::InvalidateWindowArea(WindowRef window, const VRect* area, bool validate) {
  if (!window) return;
  Rect r;
  if (area)
    r = PinnedRect(*area);
  else
    GetWindowPortBounds(window, &r);
  if (validate)
    ValidWindowRect(window, &r);
  else
    InvalWindowRect(window, &r);
}

void VWindow::InvalidateWindowRegion(WindowRef window, const VRegion* area, bool validate) {
  if (!window) return;
  if (!area) {
    InvalidateWindowArea(window, nullptr, validate);
    return;
  }
  // Works on a copy, so that shifting it by the origin leaves the caller's region as it was.
  RgnHandle rgn = NewRgn();
  if (!rgn) return;
  // An area without a platform region leaves the copy empty, and then nothing is marked.
  if (area->PeekRegion()) CopyRgn(area->PeekRegion(), rgn);
  OffsetRgn(rgn, platform::PinCoordinate(area->GetOriginX()),
            platform::PinCoordinate(area->GetOriginY()));
  if (validate)
    ValidWindowRgn(window, rgn);
  else
    InvalWindowRgn(window, rgn);
  DisposeRgn(rgn);
}

// Starts from the window's whole structure, subtracts each visible window in front of it and keeps
// what lies in the content. The result is in screen coordinates. If the content spans 0 to 100 and
// a window in front covers it from 60 on, 0 to 60 remains.
void VWindow::GetUncoveredContentRegion(WindowRef window, VRegion& out) {
  out.SetEmpty();
  if (!window) return;
  Rect structure, content;
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  GetWindowBounds(window, kWindowContentRgn, &content);
  RgnHandle area = NewRgn();
  RgnHandle other = NewRgn();
  // If either region can't be allocated, out stays empty and the one that was made is freed below.
  if (area && other) {
    RectRgn(area, &structure);
    // The list runs from front to back, so the walk stops at this window; those behind it can't
    // cover it. Each one counts as its structure rectangle.
    for (WindowRef front = GetWindowList(); front && front != window;
         front = GetNextWindow(front)) {
      if (!IsWindowVisible(front)) continue;
      Rect frontStructure;
      GetWindowBounds(front, kWindowStructureRgn, &frontStructure);
      RectRgn(other, &frontStructure);
      DiffRgn(area, other, area);
    }
    RectRgn(other, &content);
    SectRgn(area, other, area);
    out.SetRegion(area, true);
    // The handle was passed to out, so it is cleared here to keep the cleanup below from disposing
    // of it.
    area = nullptr;
  }
  if (area) DisposeRgn(area);
  if (other) DisposeRgn(other);
}
