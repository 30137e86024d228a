/*
 * Runs a drag from the press to the release, in its own mouse loop or through the Drag Manager,
 * and keeps track of the frame under the mouse. TrackDrag picks the form; both send moves through
 * MoveStep, which scrolls, finds the target anew and then calls the MoveFeedback hook. In the Drag
 * Manager form the drag carries the dragger's registry id as a flavour, which leads
 * TrackingHandler back to the object, and the painter is shared state in Draggers(). The tool bar
 * dragger overrides the hooks to move an outline between dock zones.
 */
#include "framework/ui/views/VDragger.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "framework/system/SystemServices.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VScrolledView.h"
#include "framework/ui/views/VView.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Drag.h"

namespace {

// The live draggers by registry id, the painter of the Drag Manager drag in
// progress and the dragger that made it. Ids are never reused while the
// program runs, so a stale id names nobody.
struct DraggerState {
  // The pointers are borrowed: a dragger enters itself when constructed and its destructor takes
  // it out.
  std::map<UInt32, VDragger*> live;
  UInt32 lastId = 0;
  VPainter* dragPainter = nullptr;
  // Compared by address and not followed, to decide whose painter it is.
  const VDragger* dragPainterOwner = nullptr;
  VDropFrameLocatorVFrameTextEdit::FrameTest textEditTest = nullptr;
};

DraggerState& Draggers() {
  static DraggerState state;
  return state;
}

UInt32 RegisterDragger(VDragger* dragger) {
  DraggerState& state = Draggers();
  // If the counter wraps from 4294967295 to 0, the loop passes over 0 and any id still live.
  do {
    ++state.lastId;
  } while (state.lastId == 0 || state.live.count(state.lastId) != 0);
  state.live[state.lastId] = dragger;
  return state.lastId;
}

// Does nothing harmful when there is no painter. The owner is cleared as well, so a later
// dragger's destructor does not match a painter that is gone.
void DeleteDragPainter() {
  DraggerState& state = Draggers();
  delete state.dragPainter;
  state.dragPainter = nullptr;
  state.dragPainterOwner = nullptr;
}

// The click of a dragger made without one: no event, no position. Built
// from a release so that nothing polls the button (a poll would take a step
// of a scripted mouse path).
VClic ClickOfNoEvent() {
  EventRecord release;
  release.what = mouseUp;
  VClic click(release, nullptr);
  // With the record emptied and hasEvent false, RunDragManagerDrag passes no event to the Drag
  // Manager.
  click.event = EventRecord{};
  click.hasEvent = false;
  click.Set(kDragNoPosition, kDragNoPosition);
  click.clickH = click.clickV = kDragNoPosition;
  return click;
}

SInt32 FrameworkCursorId() { return TheCursor() ? TheCursor()->GetCurrent() : 0; }

void ShowFrameworkCursor(SInt32 id) {
  if (VCursor* cursor = TheCursor()) cursor->Set(id);
}

Point DragGlobalPoint(SInt32 h, SInt32 v) {
  // Point holds v before h. Clamping keeps a far position on its own side: 40000 becomes 32767,
  // where a plain cast would give -25536.
  return Point{SInt16(std::clamp<SInt32>(v, -32768, 32767)),
               SInt16(std::clamp<SInt32>(h, -32768, 32767))};
}

// Whether the frame is still part of the tree of a live framework window.
// Only addresses are compared on the way, so a frame deleted meanwhile is
// never touched.
bool FrameInTree(const VFrame* root, const VFrame* frame) {
  if (root == frame) return true;
  // The cast below is valid only for views, and a frame that is no view has no children to search.
  if (!root->IsView()) return false;
  const VView* view = static_cast<const VView*>(root);
  for (VFrame* child = view->GetFirstChild(); child; child = view->GetNextChild(child))
    if (FrameInTree(child, frame)) return true;
  return false;
}

bool FrameInLiveWindow(const VFrame* frame) {
  VChainListPtrOf<VObject*>* windows = FrameworkWindowList();
  if (!frame || !windows) return false;
  // The window list is the root of the search; the cast relies on it holding nothing but windows.
  for (auto* node = windows->GetFirstNode(); node; node = node->next)
    if (FrameInTree(static_cast<VWindow*>(node->element), frame)) return true;
  return false;
}

// A 16-bit scroll amount for the -987 parameter; a page step of a huge view
// must not change sign.
SInt16 PinScrollAmount(SInt32 value) { return SInt16(std::clamp<SInt32>(value, -32768, 32767)); }

}  // namespace

// ---- locators ----

VFrame* VDropFrameLocator::FindFrame(WindowRef window, const VPoint& point) {
  VWindow* frameworkWindow = VWindow::FindByWindowRef(window);
  return frameworkWindow ? frameworkWindow->FindFrameAt(point) : nullptr;
}

VFrame* VDropFrameLocator::FindDropFrame(VDragger* drag, WindowRef window, const VPoint& point) {
  VWindow* frameworkWindow = VWindow::FindByWindowRef(window);
  return frameworkWindow ? frameworkWindow->FindDropTargetAt(drag, point) : nullptr;
}

VFrame* VDropFrameLocatorVFrameTextEdit::FindFrame(WindowRef window, const VPoint& point) {
  VFrame* frame = VDropFrameLocator::FindFrame(window, point);
  const FrameTest test = GetTextEditTest();
  // The test filters the frame that was found and does not look further for a text frame. With no
  // test set, nothing passes and the result is null.
  return frame && test && test(frame) ? frame : nullptr;
}

VFrame* VDropFrameLocatorVFrameTextEdit::FindDropFrame(VDragger* drag, WindowRef window,
                                                       const VPoint& point) {
  VFrame* frame = VDropFrameLocator::FindDropFrame(drag, window, point);
  const FrameTest test = GetTextEditTest();
  return frame && test && test(frame) ? frame : nullptr;
}

// One test serves the whole program, so setting it changes the answer of locators that already
// exist.
void VDropFrameLocatorVFrameTextEdit::SetTextEditTest(FrameTest test) {
  Draggers().textEditTest = test;
}

VDropFrameLocatorVFrameTextEdit::FrameTest VDropFrameLocatorVFrameTextEdit::GetTextEditTest() {
  return Draggers().textEditTest;
}

// ---- construction ----

VDragger::VDragger(VFrame* source, const VClic* click)
    : fClick(click ? *click : VClic()), fSource(source) {
  // The click is in the source frame's coordinates; GetClickPosition and RunOwnLoop add the
  // source's origin when they need others.
  fClickPosH = fClick.GetX();
  fClickPosV = fClick.GetY();
  // Both start as the cursor now showing, which is the one RunOwnLoop brings back when no target
  // takes over.
  fDragCursor = fRestoreCursor = FrameworkCursorId();
  fEraseWhileScrolling = true;
  fScreenCoordinates = true;
  fOwnsDrag = true;
  // A failure leaves fDragRef null, and TrackDrag then falls back to its own loop. A drag whose
  // actions cannot be set is disposed of at once, so no half-prepared drag is run.
  if (NewDrag(&fDragRef) != noErr)
    fDragRef = nullptr;
  else if (SetDragDropAction(fDragRef, kDraggerDropActions) != noErr) {
    DisposeDrag(fDragRef);
    fDragRef = nullptr;
  }
  fRegistryId = RegisterDragger(this);
}

// Makes no drag; one can be given later through SetDragRef. It counts as tracking from the start,
// so SetDragCursor takes effect at once.
VDragger::VDragger() : fClick(ClickOfNoEvent()) {
  fDragCursor = fRestoreCursor = FrameworkCursorId();
  fTracking = true;
  fEraseWhileScrolling = false;
  fScreenCoordinates = false;
  fOwnsDrag = true;
  fRegistryId = RegisterDragger(this);
}

VDragger::~VDragger() {
  // Taken out of the registry first, so that a lookup by id cannot return an object being
  // destroyed. The locator, the shape and an owned drag go with the dragger; source, target and
  // scroll view are borrowed.
  Draggers().live.erase(fRegistryId);
  if (Draggers().dragPainterOwner == this) DeleteDragPainter();
  delete fLocator;
  delete fDragShape;
  if (fDragRef && fOwnsDrag) DisposeDrag(fDragRef);
}

// ---- the virtual slots ----

void VDragger::BeginFeedback(VPainter*, DragDropInfo*) {}
void VDragger::MoveFeedback(VPainter*, VFrame*, VFrame*, SInt32, SInt32, DragDropInfo*) {}
void VDragger::EndDrag(VPainter*, VFrame*, DragDropInfo*) {}

// The caller owns the painter; HandleTracking keeps it in the shared state, where
// DeleteDragPainter frees it.
VPainter* VDragger::NewPainter(WindowRef window) {
  return new VPainter(window ? GetWindowPort(window) : nullptr, true);
}

void VDragger::DrawFeedback(VPainter*, bool) {}

void VDragger::AutoScroll(VPainter* painter, SInt32 dh, SInt32 dv) {
  if (!fScrollView) return;
  // The feedback is erased before the pixels move and drawn again afterwards; otherwise the scroll
  // would carry a copy of it along.
  if (fEraseWhileScrolling) DrawFeedback(painter, true);
  // The horizontal amount goes in the high 16 bits, the vertical in the low: -16 and 5 give
  // 0xFFF00005. Without the UInt16 cast a negative dv would extend its sign over the horizontal
  // half.
  const UInt32 param = (UInt32(UInt16(PinScrollAmount(dh))) << 16) | UInt16(PinScrollAmount(dv));
  fScrollView->HandleMessage(fScrollView, kFrameMsgScrollBoth, intptr_t(param));
  if (fEraseWhileScrolling) DrawFeedback(painter, false);
}

VFrame* VDragger::LocateFrame(WindowRef window, const VPoint& point) {
  // Without a locator no frame is found. RunOwnLoop installs the plain one before its first
  // search, but RunDragManagerDrag does not.
  return fLocator ? fLocator->FindFrame(window, point) : nullptr;
}

// ---- setters and getters ----

void VDragger::SetLocator(VDropFrameLocator* locator) {
  // The dragger owns its locator. Setting the same one again must return here, or it would be
  // deleted and then kept.
  if (locator == fLocator) return;
  delete fLocator;
  fLocator = locator;
}

void VDragger::SetDragShape(VRegion* shape) {
  if (shape == fDragShape) return;
  delete fDragShape;
  fDragShape = shape;
}

void VDragger::SetAutoScrollView(VScrolledView* view, bool noHorizontal, bool noVertical) {
  // The view is borrowed and has to outlive its use here; null turns auto scrolling off.
  fScrollView = view;
  fNoHorizontalScroll = noHorizontal;
  fNoVerticalScroll = noVertical;
}

void VDragger::SetWatchedModifiers(bool command, bool option, bool shift) {
  fWatchCommand = command;
  fWatchOption = option;
  fWatchShift = shift;
}

void VDragger::SetDragRef(DragRef drag, bool owned) {
  // The old drag is disposed of only if owned and really replaced. Passing the same one again just
  // changes who owns it.
  if (fDragRef && fOwnsDrag && fDragRef != drag) DisposeDrag(fDragRef);
  fDragRef = drag;
  fOwnsDrag = owned;
}

void VDragger::SetDragCursor(SInt32 id) {
  fDragCursor = id;
  if (fTracking) ShowFrameworkCursor(id);
}

void VDragger::SetTarget(VFrame* frame, const VPoint& grab) {
  fTarget = frame;
  fGrabH = grab.GetX();
  fGrabV = grab.GetY();
}

// The point is relative to the returned frame. After a move that finds no frame the result is null
// and the point is -1, -1.
VFrame* VDragger::GetGrabPoint(VPoint& point) const {
  point.Set(fGrabH, fGrabV);
  return fTarget;
}

// Any other kind leaves the click in source coordinates. For a click at 10, 5 in a source whose
// window origin is 100, 40, the window kind gives 110, 45.
void VDragger::GetClickPosition(VPoint& point, SInt32 kind) const {
  SInt32 h = fClickPosH, v = fClickPosV;
  if (fSource) {
    SInt32 dh = 0, dv = 0;
    if (kind == kDragPositionWindow)
      fSource->GetOrigin(&dh, &dv);
    else if (kind == kDragPositionScreen || kind == kDragPositionGlobal)
      fSource->GetScreenOrigin(&dh, &dv);
    h += dh;
    v += dv;
  }
  point.Set(h, v);
}

// Moves no frame: it fills the point with the grab position, shifted by the target's origin for
// the kind asked. Without a target the mouse position is given as it is, whatever the kind.
void VDragger::MoveFrameToDragPosition(VPoint& point, SInt32 kind) const {
  if (!fTarget) {
    point.Set(fMouseH, fMouseV);
    return;
  }
  SInt32 dh = 0, dv = 0;
  if (kind == kDragPositionWindow)
    fTarget->GetOrigin(&dh, &dv);
  else if (kind == kDragPositionScreen || kind == kDragPositionGlobal)
    fTarget->GetScreenOrigin(&dh, &dv);
  point.Set(fGrabH + dh, fGrabV + dv);
}

// ---- running ----

void VDragger::TrackDrag() {
  // Both conditions are needed. With the Drag Manager area but no drag, the own loop runs and
  // takes the whole desktop as its area.
  if (fDragRef && fAreaKind == kDragAreaDragManager)
    RunDragManagerDrag();
  else
    RunOwnLoop();
}

// Looks up the frame under fMouseH, fMouseV and sets the grab point relative to it. When nothing
// is found the old grab point stays, which is why MoveStep resets it beforehand. The current port
// is put back at the end, whatever the locator did with it.
void VDragger::FindTarget() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  fTarget = nullptr;
  WindowRef window = nullptr;
  FindWindow(DragGlobalPoint(fMouseH, fMouseV), &window);
  if (window) {
    Rect content{0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &content);
    // The locator wants window coordinates: a mouse at 150, 90 over content starting at 100, 40
    // becomes 50, 50.
    fTarget = LocateFrame(window, VPoint(fMouseH - content.left, fMouseV - content.top));
  }
  if (fTarget) {
    SInt32 h, v;
    fTarget->GetScreenOrigin(&h, &v);
    fGrabH = fMouseH - h;
    fGrabV = fMouseV - v;
  }
  SetPort(saved);
}

void VDragger::ComputeAutoScroll(SInt32* dh, SInt32* dv) {
  *dh = *dv = 0;
  // MoveStep calls this only with a scroll view set; the pointer is not checked here.
  VScrolledView* view = fScrollView;
  SInt32 left, top;
  view->GetScreenOrigin(&left, &top);
  // Summed in 64 bits so that an origin near the 32-bit limit cannot overflow. The right and
  // bottom edges themselves already count as outside.
  const SInt64 right = SInt64(left) + view->GetWidth();
  const SInt64 bottom = SInt64(top) + view->GetHeight();
  if (!fNoHorizontalScroll) {
    // Up to kAutoScrollLineZone outside the edge the view moves by a line, farther out by a page.
    // The sign gives the direction, negative towards the start.
    if (fMouseH < left)
      *dh = left - SInt64(fMouseH) > kAutoScrollLineZone ? -view->GetHorizontalPageStep(true)
                                                         : -view->GetHorizontalLineStep(true);
    else if (fMouseH >= right)
      *dh = fMouseH - right > kAutoScrollLineZone ? view->GetHorizontalPageStep(false)
                                                  : view->GetHorizontalLineStep(false);
    // No scroll is asked for at an end already reached: scrolled to 300 with a width of 200 and a
    // content of 500, a move to the right becomes 0.
    if ((*dh < 0 && view->GetScrollH() <= 0) ||
        (*dh > 0 && SInt64(view->GetScrollH()) + view->GetWidth() >= view->GetContentWidth()))
      *dh = 0;
  }
  if (!fNoVerticalScroll) {
    if (fMouseV < top)
      *dv = top - SInt64(fMouseV) > kAutoScrollLineZone ? -view->GetVerticalPageStep(true)
                                                        : -view->GetVerticalLineStep(true);
    else if (fMouseV >= bottom)
      *dv = fMouseV - bottom > kAutoScrollLineZone ? view->GetVerticalPageStep(false)
                                                   : view->GetVerticalLineStep(false);
    if ((*dv < 0 && view->GetScrollV() <= 0) ||
        (*dv > 0 && SInt64(view->GetScrollV()) + view->GetHeight() >= view->GetContentHeight()))
      *dv = 0;
  }
}

void VDragger::MoveStep(SInt32 h, SInt32 v, VPainter* painter, DragDropInfo* info) {
  const SInt32 oldH = fMouseH, oldV = fMouseV;
  fMouseH = h;
  fMouseV = v;
  // Scrolling comes before the search, because it moves the contents under the mouse and the
  // target has to be found in the new layout.
  if (fScrollView) {
    SInt32 dh, dv;
    ComputeAutoScroll(&dh, &dv);
    if (dh != 0 || dv != 0) AutoScroll(painter, dh, dv);
  }
  VFrame* oldTarget = fTarget;
  // Cleared first, so that a search that finds nothing leaves no target and no stale grab point
  // from the last step.
  fTarget = nullptr;
  fGrabH = fGrabV = -1;
  if (painter) painter->SaveClip(false);
  FindTarget();
  if (painter) {
    painter->RestoreClip();
    // A scroll drew in the view's window: the subclass draws on the painter's port.
    painter->SetCurrentPort();
  }
  // The deltas are new minus old: from 100, 50 to 103, 48 gives 3, -2. A step caused by a key
  // alone passes 0, 0.
  MoveFeedback(painter, oldTarget, fTarget, fMouseH - oldH, fMouseV - oldV, info);
}

void VDragger::RunOwnLoop() {
  if (!fLocator) fLocator = new VDropFrameLocator;
  fTracking = true;

  GrafPtr keptPort = nullptr;
  GetPort(&keptPort);
  VRect desktop;
  VSystemScreens::GetScreenBoundsAt(&desktop, nullptr);
  // Feedback may cross windows, so it gets a port of its own, sized to the right and bottom of the
  // desktop. If no port can be made, the loop still runs and the painter gets a null port.
  CGrafPtr screenPort = CreateNewPort();
  if (screenPort) {
    SetPort(screenPort);
    PortSize(PinScrollAmount(std::max<SInt64>(0, desktop.GetRight())),
             PinScrollAmount(std::max<SInt64>(0, desktop.GetBottom())));
  }
  VPainter* painter = new VPainter(screenPort, true);

  SInt32 sourceH = 0, sourceV = 0;
  if (fSource) {
    fSource->GetScreenOrigin(&sourceH, &sourceV);
    if (WindowRef window = fSource->GetWindowRef()) SetPortWindowPort(window);
  }
  // The click becomes a screen position. Without a source the origin is 0, 0, so the click is
  // taken as already on the screen.
  fStartH = fMouseH = fClickPosH + sourceH;
  fStartV = fMouseV = fClickPosV + sourceV;
  FindTarget();

  VRect area;
  switch (fAreaKind) {
    case kDragAreaSourceFrame:
      if (fSource) area = VRect(sourceH, sourceV, fSource->GetWidth(), fSource->GetHeight());
      break;
    case kDragAreaSourceWindow:
      if (fSource && fSource->GetWindowRef()) {
        Rect content{0, 0, 0, 0};
        GetWindowBounds(fSource->GetWindowRef(), kWindowContentRgn, &content);
        area = VRect(content.left, content.top, content.right - content.left,
                     content.bottom - content.top);
      }
      break;
    case kDragAreaMainScreen: VSystemScreens::GetMainScreenBounds(&area); break;
    case kDragAreaDragManager: area = desktop; break;
    default: break;
  }
  // The area is in screen coordinates, so it is set before the origin moves to the source; the
  // hooks then draw in source coordinates.
  if (screenPort) painter->ClipToRect(area, false);
  painter->PushOrigin(sourceH, sourceV);

  ShowFrameworkCursor(fDragCursor);
  DragDropInfo info;
  // The port is set again before each hook, since the hook before or the target search may have
  // left another one current.
  painter->SetCurrentPort();
  BeginFeedback(painter, &info);
  painter->SetCurrentPort();
  DrawFeedback(painter, false);

  bool command = fClick.commandKey, option = fClick.optionKey, shift = fClick.shiftKey;
  while (SysStillDown(true)) {
    SInt32 h, v;
    GetGlobalMousePos(&h, &v);
    // With the mouse at rest, a step runs only if a watched key changed. So a view does not go on
    // scrolling while the mouse is held still outside it.
    if (h == fMouseH && v == fMouseV) {
      bool changed = false;
      auto watch = [&changed](bool watched, bool now, bool& remembered) {
        if (watched && now != remembered) changed = true;
        // Unwatched keys are remembered too. The three calls are separate statements, so no key is
        // missed when several change at once, and they cause a single step.
        remembered = now;
      };
      watch(fWatchCommand, SysIsCommandKeyDown(), command);
      watch(fWatchOption, SysIsOptionKeyDown(), option);
      watch(fWatchShift, SysIsShiftKeyDown(), shift);
      if (!changed) continue;
    }
    painter->SetCurrentPort();
    MoveStep(h, v, painter, &info);
  }

  painter->SetCurrentPort();
  // Erased before EndDrag, which may reset the pen that the erasing needs.
  DrawFeedback(painter, true);
  painter->SetCurrentPort();
  EndDrag(painter, fTarget, &info);

  // The painter goes before the port it draws on, and the old port is current again before the new
  // one is disposed of.
  delete painter;
  SetPort(keptPort);
  if (screenPort) DisposePort(screenPort);

  // The target may have gone with what EndDrag did: only a frame still in a
  // live window is asked to take the cursor over.
  if (fTarget && FrameInLiveWindow(fTarget)) {
    VClic clic;
    clic.Set(fGrabH, fGrabV);
    fTarget->TrackMouse(clic, true);
  } else {
    ShowFrameworkCursor(fRestoreCursor);
  }
  // Cleared last, so a cursor set during EndDrag still shows at once.
  fTracking = false;
}

// ---- the Drag Manager form ----

void VDragger::RunDragManagerDrag() {
  // Turns off the DrawFeedback calls in AutoScroll for this form.
  fEraseWhileScrolling = false;
  fScreenCoordinates = false;
  // The bytes after the id stay zero; GetDraggerFromDrag checks the four that follow it.
  UInt8 flavor[kDraggerFlavorSize] = {};
  // The id in the program's own order: the flavour never leaves the program.
  std::memcpy(flavor, &fRegistryId, sizeof fRegistryId);
  AddDragItemFlavor(fDragRef, kDraggerFlavorItem, kDraggerFlavor, flavor, kDraggerFlavorSize,
                    kDraggerFlavorFlags);

  VRegion region = fDragShape ? VRegion(*fDragShape)
                              : VRegion(0, 0, fSource ? fSource->GetWidth() : 0,
                                        fSource ? fSource->GetHeight() : 0);
  if (fSource) {
    SInt32 h, v;
    fSource->GetScreenOrigin(&h, &v);
    // The Drag Manager takes the outline in global coordinates: a region at 0, 0 in a source at
    // 100, 40 on the screen starts at 100, 40.
    region.SetPosition(region.GetLeft() + h, region.GetTop() + v);
  }
  fTracking = true;
  // Without the press's own record the Drag Manager takes the keys held now.
  ::TrackDrag(fDragRef, fClick.hasEvent ? &fClick.event : nullptr, region.GetNativeRegion(false));
  fTracking = false;
}

VDragger* VDragger::FindRegistered(UInt32 id) {
  const auto& live = Draggers().live;
  const auto found = live.find(id);
  return found == live.end() ? nullptr : found->second;
}

// Gives null unless the flavour has the exact size before and after reading, the padding is zero,
// the id is registered and that dragger still holds this very drag. The id is looked up in the
// registry and not turned into a pointer, so one left by a deleted dragger finds nothing.
VDragger* VDragger::GetDraggerFromDrag(DragRef drag) {
  if (!drag) return nullptr;
  Size size = 0;
  if (GetFlavorDataSize(drag, kDraggerFlavorItem, kDraggerFlavor, &size) != noErr ||
      size != kDraggerFlavorSize)
    return nullptr;
  UInt8 data[kDraggerFlavorSize] = {};
  size = kDraggerFlavorSize;
  if (GetFlavorData(drag, kDraggerFlavorItem, kDraggerFlavor, data, &size, 0) != noErr ||
      size != kDraggerFlavorSize)
    return nullptr;
  UInt32 id = 0, zero = 0;
  std::memcpy(&id, data, 4);
  std::memcpy(&zero, data + 4, 4);
  if (zero != 0) return nullptr;
  VDragger* dragger = FindRegistered(id);
  return dragger && dragger->fDragRef == drag ? dragger : nullptr;
}

OSErr VDragger::HandleTracking(SInt16 message, WindowRef window, void*, DragRef drag) {
  Point mouse{0, 0}, pinned{0, 0};
  GetDragMouse(drag, &mouse, &pinned);
  DraggerState& state = Draggers();
  DragDropInfo info;
  switch (message) {
    case kDragTrackingEnterWindow: {
      // A painter of a window left before goes with that window.
      DeleteDragPainter();
      state.dragPainter = NewPainter(window);
      state.dragPainterOwner = this;
      // Set directly and not through MoveStep, so entering a window counts as no movement, and the
      // next delta starts from the point of entry.
      fMouseH = mouse.h;
      fMouseV = mouse.v;
      FindTarget();
      if (fSource && state.dragPainter) {
        SInt32 h, v;
        fSource->GetOrigin(&h, &v);
        state.dragPainter->PushOrigin(h, v);
      }
      info.phase = kDragPhaseEnterWindow;
      BeginFeedback(state.dragPainter, &info);
      break;
    }
    case kDragTrackingInWindow:
      info.phase = kDragPhaseInWindow;
      MoveStep(mouse.h, mouse.v, state.dragPainter, &info);
      break;
    case kDragTrackingLeaveHandler:
      info.phase = kDragPhaseEnded;
      info.shiftDown = SysIsShiftKeyDown();
      info.optionDown = SysIsOptionKeyDown();
      info.commandDown = SysIsCommandKeyDown();
      // A last step brings target and grab point up to date before EndDrag uses them. The modifier
      // keys are filled in for this phase only.
      MoveStep(mouse.h, mouse.v, state.dragPainter, &info);
      EndDrag(state.dragPainter, fTarget, &info);
      // The owner is asked again after the hooks, so a painter belonging to another dragger is
      // left alone.
      if (state.dragPainterOwner == this) DeleteDragPainter();
      break;
    default: break;
  }
  return noErr;
}

OSErr VDragger::TrackingHandler(SInt16 message, WindowRef window, void* handlerRef, DragRef drag) {
  // Drags that carry no live dragger of this program are ignored and still answer noErr.
  if (VDragger* dragger = GetDraggerFromDrag(drag))
    dragger->HandleTracking(message, window, handlerRef, drag);
  return noErr;
}

// Depends on the last search alone, so FindTarget has to have run for the current mouse position.
OSErr VDragger::CanAcceptDrop() const { return fTarget ? OSErr(noErr) : OSErr(dragNotAcceptedErr); }

VPainter* VDragger::GetDragPainter() { return Draggers().dragPainter; }

// ---- tool bars ----

VToolbarDragger::VToolbarDragger(VView* dockView, const VClic* click, const VFrame* bar)
    : VDragger(dockView, click) {
  // With this area TrackDrag takes the own loop, although the base constructor may have made a
  // drag.
  fAreaKind = kDragAreaMainScreen;
  if (bar)
    fOutline = VRect(bar->GetLeft() - 2, bar->GetTop() - 2, bar->GetWidth(), bar->GetHeight());
}

VToolbarDragger::~VToolbarDragger() { fZones.clear(); }

// The order of the calls gives the side numbers: the first zone added is side 1. The rectangles
// are borrowed and must outlive the dragger.
void VToolbarDragger::AddZone(const VRect* zone) { fZones.push_back(zone); }

void VToolbarDragger::BeginFeedback(VPainter* painter, DragDropInfo*) {
  ShowFrameworkCursor(kToolbarDragCursor);
  if (!painter) return;
  painter->SetDrawingMode(2);
  painter->SetLineColor(10);
  painter->SetLinePattern(3);
}

void VToolbarDragger::DrawFeedback(VPainter* painter, bool) {
  // The inverting pen: framing twice erases, so erase and draw are one.
  if (!painter) return;
  // The width depends on fSide, so an outline has to be erased before fSide changes, or the second
  // framing would not cover the first.
  painter->SetLineWidth(fSide != kFloating ? 1 : 4);
  painter->FrameRect(fOutline);
}

void VToolbarDragger::MoveFeedback(VPainter* painter, VFrame*, VFrame* newTarget, SInt32 dh,
                                   SInt32 dv, DragDropInfo*) {
  // Erased first, while position, size and side are still those it was drawn with.
  DrawFeedback(painter, true);
  SInt32 h = fGrabH, v = fGrabV;
  const VFrame* frame = newTarget;
  // Climbs from the target to the dock view, adding the offset of each frame on the way: a grab at
  // 5, 5 in a frame at 20, 30 becomes 25, 35. Reaching null means that the target is not inside
  // the dock view, and the bar floats.
  while (frame && frame != fSource) {
    h += frame->GetLeft();
    v += frame->GetTop();
    frame = frame->GetParent();
  }
  UInt8 newSide = kFloating;
  if (frame && frame == fSource) {
    fTarget = fSource;
    fGrabH = h;
    fGrabV = v;
    const VPoint p(h, v);
    // The present zone is tried first, so where zones overlap the bar stays docked as it is and
    // does not jump to an earlier one.
    if (fSide != kFloating && fSide <= fZones.size() && fZones[fSide - 1]->ContainsPoint(p)) {
      newSide = fSide;
    } else {
      for (size_t i = 0; i < fZones.size(); ++i) {
        if (fZones[i]->ContainsPoint(p)) {
          newSide = UInt8(i + 1);
          break;
        }
      }
    }
  } else {
    fTarget = nullptr;
    fGrabH = fGrabV = -1;
  }
  fOutline.SetPosition(fOutline.GetLeft() + dh, fOutline.GetTop() + dv);
  if (newSide != fSide) {
    fSide = newSide;
    const VRect* size = &fFloatingRect;
    if (newSide != kFloating) {
      const VRect* zone = fZones[newSide - 1];
      // A zone wider than high takes the horizontal size, so 600 by 30 is horizontal; a square one
      // counts as vertical.
      size = zone->GetWidth() > zone->GetHeight() ? &fHorizontalRect : &fVerticalRect;
    }
    fOutline.SetSize(size->GetWidth(), size->GetHeight());
  }
  DrawFeedback(painter, false);
}

void VToolbarDragger::EndDrag(VPainter* painter, VFrame*, DragDropInfo*) {
  // The own loop has already erased the outline, so the pen can be set back here.
  if (painter) {
    painter->SetDrawingMode(0);
    painter->SetLinePattern(6);
  }
  ShowFrameworkCursor(0);
}
