// How a component view answers its host's events: one entry,
// VPlugIn::HandleEventRecord, and one step per event kind. The reply goes
// into the event's message, a few kinds answer in its modifiers word; the
// host reads both after the call.
#include <cstddef>

#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VEngine.h"
#include "framework/ui/controls/commands/VPlugIn.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VCommand.h"
#include "framework/ui/views/VCommandMgr.h"
#include "framework/ui/views/VCursor.h"
#include "framework/ui/views/VDragDropDragger.h"
#include "framework/ui/views/VDragger.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "platform/Endian.h"
#include "platform/draw/Devices.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace {

// The lowest host versions (the low 16 bits of the word the host gives at
// start-up) that send the drag kinds.
constexpr UInt16 kDragOverVersion = 0x0671;
// Drops and drag feedback share this minimum. Only the low 16 bits are compared, so a host word of
// 0x00010671 gets drag-over events but neither of these.
constexpr UInt16 kDropVersion = 0x0700;

// Offsets in the host's drag records.
enum : size_t {
  kFeedbackRect = 8,  // top, left, bottom, right (16 bits each)
  kFeedbackPointV = 16,
  kFeedbackPointH = 18,
  kFeedbackMode = 20,
  // The last field, the mode, is two bytes at 20, so a usable record has at least 22 bytes. A
  // field added behind it must raise this size.
  kFeedbackRecordSize = 22,
  kDropPointV = 32,
  kDropPointH = 34,
  // Two bytes at 34 end at 36. As in the feedback record, the vertical coordinate comes before the
  // horizontal one.
  kDropRecordSize = 36,
};

// A feedback mode in which the area only draws: the rectangle is not given
// back.
constexpr SInt16 kFeedbackModeDrawOnly = 1;

// The reply codes of a key's result (VFocusMgr::HandleKey's answers).
UInt32 KeyReply(SInt32 result) {
  // Zero means that no special code applies; HandleKeyEvent then decides by replyMode whether to
  // answer 301.
  switch (result) {
    case kFocusKeyNotHandled: return kAreaReplyNotHandled;
    case kFocusKeyTabOutForward: return kAreaReplyTabForward;
    case kFocusKeyTabOutBackward: return kAreaReplyTabBackward;
    default: return 0;
  }
}

// The device saved at entry is given back only while the system still lists
// it: a screen may have gone during the call.
bool DeviceListed(GDHandle device) {
  // The handle is only compared, since a device that has gone must not be read through. A null
  // device is not found either.
  for (GDHandle d = GetDeviceList(); d; d = GetNextDevice(d))
    if (d == device) return true;
  return false;
}

// Turns edges into a position and size: a clip from (10, 20) to (110, 70) gives (10, 20, 100, 50).
// Without a port or a region the result is a default rectangle.
VRect ClipBounds(CGrafPtr port) {
  if (!port) return VRect();
  RgnHandle clip = NewRgn();
  if (!clip) return VRect();
  GetPortClipRegion(port, clip);
  Rect bounds;
  GetRegionBounds(clip, &bounds);
  DisposeRgn(clip);
  return VRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

// The port's clip region as a framework region (port coordinates).
VRegion PortClip(CGrafPtr port) {
  // Without a port the region stays empty, as NewRgn made it. It is handed to the framework region
  // as it is and not disposed of here, unlike in ClipBounds.
  RgnHandle clip = NewRgn();
  if (clip && port) GetPortClipRegion(port, clip);
  return VRegion(clip, true);
}

}  // namespace

// ---- The steps the kinds share.

void VPlugIn::MakeWhereGlobal(EventRecord& event) {
  // LocalToGlobal works from the current port, so the window's port is set for the length of this
  // method. Without a window the point stays as the host sent it.
  WindowRef ref = window ? window->GetWindowRef() : nullptr;
  if (!ref) return;
  const StPortSetter port(GetWindowPort(ref));
  LocalToGlobal(&event.where);
}

// On false the four results are left untouched, so callers set them beforehand. The rectangle (10,
// 20) to (110, 70) gives 100 by 50, or 101 by 51 with the extra. The update and move steps compare
// these values with the current frame, so a change to the rule makes components resize at their
// next event.
bool VPlugIn::GetAreaBounds(const AreaSetupRecord& setup, SInt32* left, SInt32* top, SInt32* width,
                            SInt32* height) const {
  if (!setup.areaRect) return false;
  const Rect& r = *setup.areaRect;
  // A component drawn on its own covers its area's last row and column too.
  const SInt32 extra = areaNumber <= 0 && !ownerDialog && !noOwner && !HasStatusBar() ? 1 : 0;
  *left = r.left;
  *top = r.top;
  *width = SInt32(r.right) - r.left + extra;
  *height = SInt32(r.bottom) - r.top + extra;
  return true;
}

// replyMode governs one 301 reply, then nextReplyMode takes over. With replyMode 1 and
// nextReplyMode 0, the first mouse move is answered and the following ones are not.
void VPlugIn::ReplyHandled(EventRecord& event) {
  event.message = kAreaReplyHandled;
  replyMode = nextReplyMode;
}

// ---- The entry.

void VPlugIn::HandleEventRecord(AreaSetupRecord* setup) {
  if (!setup || !setup->event) return;
  EventRecord& event = *setup->event;
  // A component the host has closed keeps nothing to act on: only another
  // close reaches it.
  if ((closed || GetDestroying()) && event.what != kAreaKindClose) {
    event.message = kAreaReplyNotHandled;
    return;
  }
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  // The steps may switch port and device while they work, so both are saved here and put back
  // after the switch. The clip is read now, while the host's port is still current.
  GetGWorld(&savedPort, &savedDevice);
  hostClip = ClipBounds(savedPort);

  // The message is both input and reply: a step that writes nothing gives the host its own value
  // back. A step that needs the incoming value must therefore read it before it answers.
  switch (event.what) {
    case kAreaKindIdle: HandleIdleEvent(setup); break;
    case kAreaKindMouseDown: HandleMouseDownEvent(setup); break;
    case kAreaKindMouseUp: HandleMouseUpEvent(setup); break;
    case kAreaKindKeyDown:
    case kAreaKindKeyRepeat: HandleKeyEvent(setup); break;
    case kAreaKindKeyUp: HandleKeyUpEvent(setup); break;
    case kAreaKindUpdate: HandleUpdateEvent(setup); break;
    case kAreaKindInit: HandleInitEvent(setup); break;
    case kAreaKindClose: HandleCloseEvent(setup); break;
    case kAreaKindMouseMoved: HandleMouseMovedEvent(setup); break;
    case kAreaKindFocusQuery: HandleFocusQueryEvent(setup); break;
    case kAreaKindFocusGiven: HandleFocusGivenEvent(setup); break;
    case kAreaKindFocusTaken: HandleFocusTakenEvent(setup); break;
    case kAreaKindMovedOrResized: HandleMovedOrResizedEvent(setup); break;
    case kAreaKindUndo: HandleEditCommandEvent(setup, kCommandUndo); break;
    case kAreaKindCut: HandleEditCommandEvent(setup, kCommandCut); break;
    case kAreaKindCopy: HandleEditCommandEvent(setup, kCommandCopy); break;
    case kAreaKindPaste: HandleEditCommandEvent(setup, kCommandPaste); break;
    case kAreaKindClear: HandleEditCommandEvent(setup, kCommandClear); break;
    case kAreaKindSelectAll: HandleEditCommandEvent(setup, kCommandSelectAll); break;
    case kAreaKindRedo: HandleEditCommandEvent(setup, kCommandRedo); break;
    case kAreaKindFocusSet: HandleFocusSetEvent(setup); break;
    case kAreaKindWheel: HandleWheelEvent(setup); break;
    case kAreaKindRefreshEditCommands: HandleRefreshEditCommandsEvent(setup); break;
    case kAreaKindInputCommitted: HandleInputCommittedEvent(setup); break;
    case kAreaKindPageShown: HandlePageShownEvent(setup); break;
    case kAreaKindHostQuery: HandleHostQueryEvent(setup); break;
    case kAreaKindDragOver: HandleDragOverEvent(setup); break;
    // Unlike an unknown kind, which is answered 112, this one leaves the event as it came.
    case kAreaKindIgnored: break;
    case kAreaKindDrop: HandleDropEvent(setup); break;
    case kAreaKindDragFeedback: HandleDragFeedbackEvent(setup); break;
    default: event.message = kAreaReplyNotHandled; break;
  }

  SetGWorld(savedPort, DeviceListed(savedDevice) ? savedDevice : nullptr);
}

// ---- One step per kind.

void VPlugIn::HandleIdleEvent(AreaSetupRecord*) {
  // While a key is down, idle events do nothing but push the deadline on, so pending updates wait
  // for the release. The keyboard is asked directly, so a release is noticed even without a key-up
  // event.
  if (keyHeld) {
    SetDeadline();
    keyHeld = SysIsAnyKeyDown(true);
    if (keyHeld) return;
    focusManager->KeyUp();
  }
  if (hoverFrame && window) {
    SInt32 h = 0, v = 0;
    window->GetMouse(&h, &v);
    const bool inside =
        h >= fWindowH && h <= fWindowH + fWidth && v >= fWindowV && v <= fWindowV + fHeight;
    if (!inside) {
      // These values make the next mouse-moved event count as a change, so a mouse that comes back
      // to the same spot is tracked again.
      lastMouseH = lastMouseV = -1;
      VFrame* leaving = hoverFrame;
      // Cleared before the frame is told, so anything that asks for the hover frame during
      // MouseLeave no longer gets this one.
      hoverFrame = nullptr;
      leaving->MouseLeave();
      if (VCursor* cursor = TheCursor()) cursor->Set(-1);
    }
  }
  if (IsInActiveWindow() && IsTarget()) focusManager->EnsureFocus();
  IdleTree(false);
  // The deadline is compared modulo 2^32: a tick count that wraps between
  // two idle events still reaches it.
  if (updateDeadline != 0 && SInt32(SysTickCount() - updateDeadline) >= 0) {
    // Mode 1 tells the host's menu only when something changed, so this regular refresh stays
    // quiet otherwise.
    if (IsTarget()) UpdateEditCommands(1);
    if (!pendingUpdate.IsEmpty()) {
      if (WindowRef ref = window ? window->GetWindowRef() : nullptr)
        VWindow::InvalidateWindowRegion(ref, &pendingUpdate, false);
      pendingUpdate.SetEmpty();
    }
    updateDeadline = 0;
  }
}

void VPlugIn::HandleMouseDownEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // The click is built from the event, so the point must be global before that. The click is then
  // shifted to the component's own coordinates, which DispatchClick expects.
  MakeWhereGlobal(event);
  VClic clic(event, window ? window->GetWindowRef() : nullptr);
  clic.ComputeClickCount();
  IdleTree(true);
  HideTips();
  mouseDown = true;
  clic.Offset(-fWindowH, -fWindowV);
  DispatchClick(&clic);
  // Set after the dispatch, so the delay counts from the end of the click's handling, however long
  // that took.
  SetDeadline();
  // Modes 0, 1 and 4 answer 301 here. Modes 2 and 3 leave the host's message in place.
  if (replyMode != kReplyNone && replyMode != kReplyKeysOnly) ReplyHandled(event);
}

void VPlugIn::HandleMouseUpEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  VClic clic;
  IdleTree(true);
  HideTips();
  mouseDown = false;
  MakeWhereGlobal(event);
  clic.SetFromEvent(event, window ? window->GetWindowRef() : nullptr);
  clic.Offset(-fWindowH, -fWindowV);
  DispatchClick(&clic);
  // The button is asked again because it may have been pressed anew while the release was being
  // handled.
  mouseDown = SysStillDown(false);
  SetDeadline();
}

void VPlugIn::HandleKeyEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // The first byte of a two-byte character waits for the second.
  if (!lastKey.SetFromEvent(event, true)) return;
  keyHeld = true;
  IdleTree(true);
  HideTips();
  // The key goes to the focus manager first, then to the component's own HandleKey, and last to
  // the shortcuts. The second step is left out when the component is itself the focus, so that it
  // is not offered the same key twice.
  SInt32 result = focusManager->HandleKey(lastKey, tabMoves);
  if (result == kFocusKeyNotHandled && focusManager->GetFocus() != this)
    result = HandleKey(lastKey);
  if (result == kFocusKeyNotHandled) {
    if (VShortcut* shortcut = FindShortcutForKey(lastKey)) {
      // A matching shortcut uses up the key even if its command is missing or disabled. The
      // exception is a HandleUnboundShortcut that answers true, which needs an engine with a host
      // state and gives the host 112.
      result = kFocusKeyHandled;
      const SInt32 number = shortcut->commandNumber;
      VCommand* command = FindCommand(number);
      if (command && command->IsEnabled()) {
        // The value flips before the command is sent, from 0 to 1 or from any other value to 0, so
        // the code that runs the command already reads the new state.
        if (shortcut->toggles)
          command->SetLongValue(nullptr, command->GetLongValue() == 0 ? 1 : 0, 1);
        // Going through HandleMessage gives a shortcut the same route as any other command: edit
        // commands to the focused frame, the rest to the owning dialog or DoCommand.
        HandleMessage(this, number, 0);
      } else if (Framework().engine && Framework().engine->GetHostState() &&
                 HandleUnboundShortcut(number)) {
        result = kFocusKeyNotHandled;
      }
      // Takes the highlight off any menu title, whether or not the command ran.
      HiliteMenu(0);
    }
  }
  // Special key results win over replyMode, so a Tab that leaves the component is reported even in
  // a mode that stays silent. Otherwise modes 0, 1 and 3 answer 301.
  if (const UInt32 reply = KeyReply(result); reply != 0)
    event.message = reply;
  else if (replyMode != kReplyNone && replyMode != kReplyMouseOnly)
    ReplyHandled(event);
  SetDeadline();
}

void VPlugIn::HandleKeyUpEvent(AreaSetupRecord*) {
  // The idle step may have noticed the release already and called KeyUp, so the focus manager can
  // receive it twice for one key.
  keyHeld = false;
  focusManager->KeyUp();
}

void VPlugIn::HandleUpdateEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  if (event.when != 0) {
    event.message = kAreaReplyNotHandled;
    return;
  }
  CGrafPtr entryPort = nullptr;
  GDHandle entryDevice = nullptr;
  // Moving and resizing below may change the current port, and a component without a painter of
  // its own draws into the host's.
  GetGWorld(&entryPort, &entryDevice);
  const SInt16 look = GetInheritedLookIndex();
  // The window is brought up to date before the comparison, so that the component's position is
  // judged against its current state.
  if (window) window->UpdateWindowPosition(false);
  WindowRef ref = window ? window->GetWindowRef() : nullptr;

  SInt32 left = 0, top = 0, width = 0, height = 0;
  if (GetAreaBounds(*setup, &left, &top, &width, &height) &&
      (fWindowH != left || fWindowV != top || fWidth != width || fHeight != height)) {
    MoveTo(left, top, true);
    ResizeTo(width, height, true);
    if (ref) VWindow::InvalidateWindowArea(ref, nullptr, true);
    SetGWorld(entryPort, entryDevice);
    // The window has just been marked as a whole, so the smaller areas gathered for later add
    // nothing.
    pendingUpdate.SetEmpty();
  }

  // A component made without a dialog starts with noOwner true, so it takes this path only after
  // SetNoOwner(false). If its painter is already lent out, GetPainter gives null and the temporary
  // painter below is used instead.
  const bool ownPainter = areaNumber <= 0 && !ownerDialog && !noOwner;
  VPainter* drawing = ownPainter ? GetPainter() : nullptr;
  VPainter* temporary = nullptr;
  if (drawing) {
    VRegion clip = PortClip(ref ? GetWindowPort(ref) : entryPort);
    drawing->SaveClip(false);
    drawing->ClipToRegion(&clip, false);
    // What lies inside the clip is drawn now, so it is taken out of the region that the idle step
    // would invalidate later. Parts outside the clip stay pending.
    pendingUpdate.Subtract(clip);
    drawing->BeginOffscreen(this);
  } else {
    if (!entryPort) return;
    temporary = new VScreenPainter(entryPort);
    VRegion clip = PortClip(entryPort);
    temporary->SaveClip(false);
    temporary->ClipToRegion(&clip, false);
    pendingUpdate.Subtract(clip);
    // GetPainter does this for the component's own painter; a temporary one needs it here so that
    // frames draw relative to the component.
    temporary->PushOrigin(fWindowH, fWindowV);
    drawing = temporary;
  }
  drawing->SetLookHandler(look);
  // Noted before the drawing starts, since the frames may change the clip while they draw.
  const VRect drawnClip = ClipBounds(drawing == temporary || !ref ? entryPort : GetWindowPort(ref));
  DrawTree(drawing);
  if (ownPainter) HandleMessage(this, kFrameMsgDrawSizeBox, reinterpret_cast<intptr_t>(drawing));
  // What was just drawn of the area is up to date. Following the window's
  // place above lays the frames out again, and a splitter marks itself in
  // the window at each layout: left marked, the area would bring the same
  // update back for ever.
  if (ref) {
    Rect own, clip, drawn;
    VRect(fWindowH, fWindowV, fWidth, fHeight).ToQDRect(&own);
    drawnClip.ToQDRect(&clip);
    // Only the overlap is marked valid. If the area spans 0 to 100 and the clip 50 to 200, then 50
    // to 100 is done and 0 to 50 can still bring an update.
    if (SectRect(&own, &clip, &drawn)) ValidWindowRect(ref, &drawn);
  }
  if (temporary) {
    temporary->RestoreClip();
    delete temporary;
  } else {
    // The tree was drawn offscreen, so this is the step that brings it into the window. It comes
    // before the clip is restored, and ReleasePainter comes last because it may delete the
    // painter.
    drawing->CopyOffscreen(false);
    drawing->RestoreClip();
    ReleasePainter();
  }
}

void VPlugIn::HandleInitEvent(AreaSetupRecord* setup) {
  // Look 4 applies with an owning dialog or with noOwner set; otherwise the engine's default is
  // used, or -2 without an engine. It is chosen before OnInit, so a subclass that builds its
  // frames there already has it.
  SetLookIndex(ownerDialog || noOwner ? 4
               : Framework().engine   ? SInt16(Framework().engine->GetDefaultLook())
                                      : SInt16(-2));
  standAlone = false;
  OnInit(0, 0);
  if (setup->areaSlot) *setup->areaSlot = this;
  ShowActivationTree(true);
  SetDeadline();
}

void VPlugIn::HandleCloseEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // A repeated close ends here with the message untouched, so OnClose and BeginDestroy run once.
  if (closed) return;
  IdleTree(true);
  HideTips();
  focusManager->Deactivate();
  // Read before any reply is written, because a refusal overwrites the same field.
  const bool forced = event.message == kAreaCloseForced;
  // CanClose is asked even when the close is forced; it is told that it may not refuse, and its
  // answer is then ignored.
  if (CanClose(!forced) || forced) {
    OnClose();
    BeginDestroy();
    // From here on HandleEventRecord answers 112 to every kind but another close. The object
    // itself is not deleted by this step.
    closed = true;
  } else {
    event.message = kAreaReplyRefusesClose;
  }
}

void VPlugIn::HandleMouseMovedEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // A repeat of the last position ends here, so it neither tracks a frame nor uses up a 301 reply.
  if (event.where.h == lastMouseH && event.where.v == lastMouseV) return;
  WindowRef ref = window ? window->GetWindowRef() : nullptr;
  MakeWhereGlobal(event);
  VClic clic(event, ref);
  mouseDown = SysStillDown(false);
  // With the button down, a frame that wants it gets the drag in its own coordinates, even when
  // the mouse has left its bounds.
  if (mouseDown && hoverFrame && hoverFrame->WantsStillDownTracking()) {
    SInt32 h = 0, v = 0;
    hoverFrame->GetOrigin(&h, &v);
    clic.Offset(-h, -v);
    IdleTree(true);
    hoverFrame->MouseDragged(&clic);
    // The drag may have moved the mouse on: the rest of the step works from
    // where it is now.
    SInt32 mouseH = 0, mouseV = 0;
    GetMouse(&mouseH, &mouseV);
    // GetMouse gives a position relative to the component, so adding the window position restores
    // the form the host sent: 12 in a component at 100 becomes 112. Rebuilding the click below
    // also undoes the shift made for the dragged frame.
    event.where.h = SInt16(mouseH + fWindowH);
    event.where.v = SInt16(mouseV + fWindowV);
    event.when = SysTickCount();
    mouseDown = SysStillDown(false);
    MakeWhereGlobal(event);
    clic.SetFromEvent(event, ref);
  }
  lastMouseH = clic.GetX();
  lastMouseV = clic.GetY();
  // The click is still in window coordinates here, as FindClickableFrameAt expects; it takes off
  // the component's position itself.
  VFrame* under = FindClickableFrameAt(clic, false);
  if (under) {
    SInt32 h = 0, v = 0;
    under->GetOrigin(&h, &v);
    const VPoint local(clic.GetX() - h, clic.GetY() - v);
    if (under == hoverFrame) {
      under->TrackMouse(local, false);
    } else {
      VFrame* old = hoverFrame;
      // The new frame is recorded before the old one hears that the mouse left, so a query for the
      // hover frame in between gets the new one. The true passed to TrackMouse marks the entry,
      // false a move within the same frame.
      hoverFrame = under;
      if (old) old->MouseLeave();
      under->TrackMouse(local, true);
    }
  } else if (hoverFrame) {
    VFrame* old = hoverFrame;
    hoverFrame = nullptr;
    old->MouseLeave();
  }
  if (replyMode == kReplyAlsoMouseMoves) ReplyHandled(event);
}

void VPlugIn::HandleFocusQueryEvent(AreaSetupRecord* setup) {
  // Both answers are written: a component that cannot take the focus replies 0 here, not 112.
  setup->event->message = CanBecomeTarget() ? UInt32(kAreaReplyCanFocus) : 0;
}

void VPlugIn::HandleFocusGivenEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  IdleTree(true);
  HideTips();
  if (event.when == 1) ShowActivationTree(true);
  // A component that already has the target leaves the message as it came, which is also what
  // happens after a successful BecomeTarget.
  if (IsTarget()) return;
  if (CanBecomeTarget())
    BecomeTarget();
  else
    event.message = kAreaReplyNotHandled;
}

void VPlugIn::HandleFocusTakenEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  IdleTree(true);
  HideTips();
  if (event.when == 1) ShowActivationTree(false);
  if (!CanResignTarget()) {
    event.message = kAreaReplyRefusesFocus;
    return;
  }
  // With message 1 the hook runs in place of ResignTarget. The base hook does nothing, so the
  // component keeps the target unless a subclass gives it up.
  if (event.message == 1)
    OnFocusHandedBack();
  else
    ResignTarget(nullptr);
}

void VPlugIn::HandleMovedOrResizedEvent(AreaSetupRecord* setup) {
  SInt32 left = 0, top = 0, width = 0, height = 0;
  if (!GetAreaBounds(*setup, &left, &top, &width, &height)) return;
  // Hosts may send this without a real change; stopping here avoids a needless layout and redraw.
  if (fWindowH == left && fWindowV == top && fWidth == width && fHeight == height) return;
  if (window) window->UpdateWindowPosition(false);
  MoveTo(left, top, true);
  ResizeTo(width, height, true);
}

void VPlugIn::HandleEditCommandEvent(AreaSetupRecord*, SInt32 command) {
  VCommand* found = FindCommand(command);
  // A command that is missing or disabled is dropped without a reply. The enabled state comes from
  // the last UpdateEditCommands, so it can be as old as the last refresh.
  if (!found || !found->IsEnabled()) return;
  VFrame* focus = focusManager->GetFocus();
  VFrame* receiver = nullptr;
  // Undo and Redo may fall back to the component when the focused frame does not handle them; the
  // other commands need a focused frame and are dropped without one.
  if (command == kCommandUndo || command == kCommandRedo) {
    if (focus && focus->HandlesEditCommands())
      receiver = focus;
    else if (HandlesEditCommands())
      receiver = this;
  } else {
    receiver = focus;
  }
  if (!receiver) return;
  IdleTree(true);
  receiver->HandleMessage(this, command, 0);
  SetDeadline();
}

void VPlugIn::HandleFocusSetEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // The modifiers word carries the wish here: 1 takes the target, anything else gives it up.
  // Unlike the focus-given step, this one does not ask CanBecomeTarget.
  if (event.modifiers == 1)
    BecomeTarget();
  else if (CanResignTarget())
    ResignTarget(nullptr);
  else
    event.message = kAreaReplyRefusesFocus;
}

// Prepared like a mouse press, but a wheel turn leaves the tip and mouseDown alone and does not
// answer 301.
void VPlugIn::HandleWheelEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  MakeWhereGlobal(event);
  VClic clic(event, window ? window->GetWindowRef() : nullptr);
  clic.ComputeClickCount();
  IdleTree(true);
  clic.Offset(-fWindowH, -fWindowV);
  DispatchMouseWheel(&clic);
  SetDeadline();
}

void VPlugIn::HandleRefreshEditCommandsEvent(AreaSetupRecord*) { UpdateEditCommands(1); }

void VPlugIn::HandleInputCommittedEvent(AreaSetupRecord* setup) {
  focusManager->SignalInput(SInt32(setup->event->message));
}

void VPlugIn::HandlePageShownEvent(AreaSetupRecord* setup) {
  // An area without a number, or with page 0, keeps its visibility whichever page is shown.
  if (areaNumber == 0 || areaPage == 0) return;
  // Only the low 16 bits name the page, so 0x00010002 means page 2.
  SetVisible(SInt16(setup->event->when & 0xFFFF) == areaPage);
}

void VPlugIn::HandleHostQueryEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  // Cleared first, so modifiers left over from the host cannot be mistaken for a yes.
  event.modifiers = 0;
  if (AnswerHostQuery(SInt32(event.when), SInt32(event.message))) event.modifiers = 1;
}

// ---- Drags.

namespace {

// Whether the host sends the drag kind at all: a host older than the kind,
// a component without drag-and-drop properties or an empty message leave
// the event alone.
bool DragKindApplies(VFrame* component, const EventRecord& event, UInt16 minimumVersion) {
  // Without an engine the version counts as 0, which is below both minimums, so the drag kinds are
  // then left alone.
  const UInt32 version = Framework().engine ? Framework().engine->GetHostVersionWord() : 0;
  return (version & 0xFFFF) >= minimumVersion && component->GetDragDropProperties() != nullptr &&
         event.message != 0;
}

// The drag record the message names, or null (the reply is then 112 and
// nothing is read): the message carries a registry id of the host's live
// record, never an address.
UInt8* DragRecord(EventRecord& event, size_t minimumSize) {
  size_t size = 0;
  UInt8* record = AreaHostRecordFromMessage(event.message, &size);
  if (!record || size < minimumSize) {
    event.message = kAreaReplyNotHandled;
    return nullptr;
  }
  return record;
}

}  // namespace

void VPlugIn::HandleDragOverEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  if (!DragKindApplies(this, event, kDragOverVersion)) return;
  // A minimum size of 0 only checks that the message names a live record; nothing is read from it
  // here.
  if (!DragRecord(event, 0)) return;
  VDragDropDragger drag(nullptr, 0);
  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);
  // For this kind the point arrives in screen coordinates, so the component's screen origin is
  // taken off: 500 with an origin of 420 gives 80.
  const VPoint point(event.where.h - h, event.where.v - v);
  event.modifiers =
      CanAcceptDrag(&drag, const_cast<VPoint*>(&point)) ? kAreaDragAccepted : kAreaDragRefused;
}

void VPlugIn::HandleDropEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  if (!DragKindApplies(this, event, kDropVersion)) return;
  UInt8* record = DragRecord(event, kDropRecordSize);
  if (!record) return;
  VDragDropDragger drag(nullptr, 0);
  DragDropInfo info;
  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);
  // The fields are stored high byte first and are signed. The cast keeps positions left of or
  // above the main screen negative: 0xFFF6 is -10, not 65526.
  const VPoint point(SInt16(platform::ReadBE16(record + kDropPointH)) - h,
                     SInt16(platform::ReadBE16(record + kDropPointV)) - v);
  // The hook gets the host's raw record before the drop is carried out, so a subclass can take
  // what it needs from it first.
  OnBeforeDrop(record);
  ReceiveDrop(&drag, point, &info);
}

void VPlugIn::HandleDragFeedbackEvent(AreaSetupRecord* setup) {
  EventRecord& event = *setup->event;
  if (!DragKindApplies(this, event, kDropVersion)) return;
  UInt8* record = DragRecord(event, kFeedbackRecordSize);
  if (!record) return;
  WindowRef ref = window ? window->GetWindowRef() : nullptr;
  VDragDropDragger drag(nullptr, 0);
  DragDropInfo info;
  // The painter belongs to this step and is deleted as soon as the feedback has been drawn.
  VPainter* plain = drag.NewPainter(ref);
  // Unlike the drop point, this one is passed on without taking off the screen origin.
  const VPoint point(SInt16(platform::ReadBE16(record + kFeedbackPointH)),
                     SInt16(platform::ReadBE16(record + kFeedbackPointV)));
  const SInt16 mode = SInt16(platform::ReadBE16(record + kFeedbackMode));
  DrawDragFeedback(&drag, point, mode, plain, &info);
  delete plain;
  if (mode != kFeedbackModeDrawOnly) {
    Rect r;
    // The target rectangle is read after DrawDragFeedback, which is given the same drag object,
    // and goes back into the host's record in the order top, left, bottom, right.
    drag.GetTargetRect().ToQDRect(&r);
    platform::WriteBE16(record + kFeedbackRect, UInt16(r.top));
    platform::WriteBE16(record + kFeedbackRect + 2, UInt16(r.left));
    platform::WriteBE16(record + kFeedbackRect + 4, UInt16(r.bottom));
    platform::WriteBE16(record + kFeedbackRect + 6, UInt16(r.right));
  }
  // Written whatever the drawing came to: here it says that the feedback was dealt with, while the
  // drag-over step is the one that judges whether a drop is welcome.
  event.modifiers = kAreaDragAccepted;
}
