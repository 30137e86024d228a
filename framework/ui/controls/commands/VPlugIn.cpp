/*
 * Builds a component view from a host's setup event, takes it apart again, and routes messages,
 * commands, clicks and redraw requests in between. Construction ties it to the framework window
 * over the current port; destruction unties children, focus manager, painter and window in that
 * order, since they may name one another. Messages pass through HandleMessage, which picks the
 * focus manager, the focused frame, the owning dialog or DoCommand. Redraw requests gather in
 * pendingUpdate and push updateDeadline on, and a later idle event hands the region to the window.
 * GetPainter and ReleasePainter must be paired, because painterInUse bars a second borrower.
 */
#include "framework/ui/controls/commands/VPlugIn.h"

#include "framework/system/ExternalAreaEvents.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SystemServices.h"
#include "framework/system/VEngine.h"
#include "framework/system/VResourceFile.h"
#include "framework/system/VScrap.h"
#include "framework/system/VTip.h"
#include "framework/ui/views/PainterKinds.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/VWindow.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/Endian.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

using ListNode = VChainNode<VObject*>;

// Where a host record of a setup event other than the init event keeps the
// area's number and page.
constexpr size_t kHostRecordAreaPage = 26;
constexpr size_t kHostRecordAreaNumber = 28;

// Offscreen painter size of a component without a window.
constexpr SInt32 kWindowlessPainterSize = 16;

// The edit-command names of the application's resources, empty without one.
void GetEditName(VString& out, SInt16 index) {
  out.SetEmpty(false);
  if (VResourceFile* file = Framework().resFile) file->GetString(out, kPlugInEditNamesList, index);
}

// A Str255 has one length byte in front of its characters, so 255 is the most it can hold.
void ToPString(const VString& text, Str255 out) { text.ToPString(out, 255, kCharSetMacRoman); }

}  // namespace

VPlugIn::VPlugIn(VDialQ7* dialog, const VString& name, AreaSetupRecord* setup)
    : VDockView(nullptr), ownerDialog(dialog), noOwner(dialog == nullptr) {
  if (dialog) dialog->AddAreaFrame(this);
  componentName.FromString(name);
  focusManager = new VFocusMgr(this);
  fLookIndex = -2;
  if (!setup || !setup->event) {
    standAlone = true;
    areaNumber = 0;
    areaPage = -1;
    VDockView::ResizeTo(kPlugInStandAloneSize, kPlugInStandAloneSize, false);
    return;
  }
  standAlone = false;
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  // The window is found through the current port, so the host must have set its window's port
  // before it constructs the component. With no port, or none that belongs to a window, window
  // stays null and GetPainter falls back to an offscreen painter.
  GetGWorld(&port, &device);
  if (WindowRef platformWindow = port ? GetWindowFromPort(port) : nullptr) {
    // Components over the same platform window share one VWindow. Only the one that had to make it
    // sets ownsWindow, which decides who deletes it later.
    window = VWindow::FindByWindowRef(platformWindow);
    if (!window) {
      window = new VWindow(nullptr, platformWindow);
      ownsWindow = true;
    }
  }
  // The slot is a plain void pointer to a VPlugIn, so whoever reads it must cast back to exactly
  // that type. It is filled before construction has finished.
  if (setup->areaSlot) *setup->areaSlot = this;
  if (window) SetParent(window);

  const EventRecord& event = *setup->event;
  // Only the low byte of the vertical word counts: 0x0100 gives false, 0x0101 gives true.
  areaFlag = (UInt16(event.where.v) & 0xFF) != 0;
  if (event.what == kAreaKindInit) {
    // All bits set means an area without a number. Without this test the low half would turn into
    // -1, which the check further down would take for a real number.
    areaNumber = event.when == 0xFFFFFFFFu ? 0 : SInt16(event.when & 0xFFFF);
    areaPage = event.where.h;
  } else {
    // The message names the host's record of the area; a message that
    // names none (or too short a record) gives no area number.
    size_t size = 0;
    const UInt8* record = AreaHostRecordFromMessage(event.message, &size);
    // The number is two bytes at offset 28, so the record needs at least 30 bytes. The page at
    // offset 26 lies before it and is covered by the same test.
    if (record && size >= kHostRecordAreaNumber + 2) {
      areaNumber = SInt16(platform::ReadBE16(record + kHostRecordAreaNumber));
      areaPage = SInt16(platform::ReadBE16(record + kHostRecordAreaPage));
    } else {
      // Zero leads into the branch below that also resets the flag and the page, so nothing read
      // from this event is left half set.
      areaNumber = 0;
    }
  }
  if (areaNumber != 0) {
    if (setup->areaName) areaName.FromPString(setup->areaName);
  } else {
    areaFlag = false;
    areaPage = -1;
  }
  if (const Rect* r = setup->areaRect) {
    // An unnumbered area is one row taller than its rectangle: from (10, 20) to (110, 70) it
    // becomes 100 wide and 51 high, a numbered one 100 by 50. Later events take their size from
    // GetAreaBounds, which has its own rule for the extra.
    const SInt32 extra = areaNumber <= 0 ? 1 : 0;
    MoveTo(r->left, r->top, false);
    VDockView::ResizeTo(SInt32(r->right) - r->left, SInt32(r->bottom) - r->top + extra, false);
  }
}

VPlugIn::~VPlugIn() {
  // The children go first, while this is still a component view: their
  // leaving reaches this focus manager (which may be shared and outlive
  // the component) and clears the hover frame.
  while (VFrame* child = GetLastChild()) delete child;
  mainView = nullptr;
  if (focusManager) {
    // The manager writes its number of users through this address. With one user this component is
    // the last and deletes it; with three it signs off and leaves it to the others. A query that
    // goes unanswered leaves 0 and counts as the last user.
    intptr_t users = 0;
    focusManager->HandleMessage(this, kFrameMsgQueryFocusMgrUsers,
                                reinterpret_cast<intptr_t>(&users));
    if (users <= 1)
      delete focusManager;
    else
      focusManager->HandleMessage(this, kFrameMsgFocusMgrUser, 0);
    focusManager = nullptr;
  }
  shortcuts.RemoveAll(false);
  delete painter;
  painter = nullptr;
  if (ownerDialog) ownerDialog->RemoveAreaFrame(this);
  if (window) {
    // The member is cleared first, so anything that asks this component for its window while it
    // leaves gets null; the local keeps the window reachable for the steps below.
    VWindow* const home = window;
    window = nullptr;
    // The window forgets the component before it leaves: its mouse-over
    // frame and focus manager may name it.
    home->HandleMessage(this, kFrameMsgLeaving, 0);
    AttachToParent(nullptr);
    if (WindowRef ref = home->GetWindowRef()) VWindow::InvalidateWindowArea(ref, nullptr, true);
    if (ownsWindow) {
      // Counted after this component has detached, so zero means that no other frame is left in
      // the window.
      if (home->CountChildren() == 0) {
        delete home;
      } else {
        // Another component still lives in the window this one made: it
        // takes the window over, so the last to go deletes it.
        for (VFrame* child = home->GetFirstChild(); child; child = home->GetNextChild(child)) {
          if (auto* other = dynamic_cast<VPlugIn*>(child)) {
            other->ownsWindow = true;
            break;
          }
        }
      }
    }
  }
}

// ---- loading and tables ----

void VPlugIn::LoadCommands(VResourceFile* file, SInt16 id) { commands.LoadFromResource(file, id); }

void VPlugIn::LoadShortcuts(VResourceFile* file, SInt16 id) {
  LoadShortcutsFromResource(&shortcuts, file, id);
}

VCommand* VPlugIn::SetCommand(SInt32 number, const VString& name) {
  return commands.AddCommand(number, name);
}

void VPlugIn::RemoveCommand(SInt32 number) { commands.RemoveCommand(number); }

// The list is searched from its start, so of two shortcuts for the same key the earlier one wins.
// Elements that are not shortcuts are passed over.
VShortcut* VPlugIn::FindShortcutForKey(const VKeySwitch& key) {
  for (const ListNode* node = shortcuts.GetFirstNode(); node; node = node->next) {
    auto* shortcut = dynamic_cast<VShortcut*>(node->element);
    if (shortcut && shortcut->Matches(key)) return shortcut;
  }
  return nullptr;
}

// ---- frame slots ----

void VPlugIn::MoveTo(SInt32 h, SInt32 v, bool redraw) {
  // The component sits directly in its window, so its position in the parent and in the window are
  // kept equal. Both are compared, so a stale pair still gets corrected.
  if (h == fLeft && v == fTop && h == fWindowH && v == fWindowV) return;
  fWindowH = fLeft = h;
  fWindowV = fTop = v;
  UpdateWindowPosition(false);
  Invalidate(redraw ? kInvalPending : kInvalNone);
}

// The left and top edges belong to the component, the right and bottom ones do not: at 10 with a
// width of 100 it holds 10 to 109. The sums are done in 64 bits so that a large position plus size
// cannot overflow.
bool VPlugIn::ContainsPoint(const VPoint& point) const {
  const SInt64 h = point.GetX(), v = point.GetY();
  return h >= fWindowH && h < SInt64(fWindowH) + fWidth && v >= fWindowV &&
         v < SInt64(fWindowV) + fHeight;
}

OSType VPlugIn::GetFrameType() const { return kPlugInFrameType; }

void VPlugIn::Draw(VPainter* p) {
  if (!p) return;
  if (drawsFrameBox) {
    VDockView::Draw(p);
    return;
  }
  p->SetBackColor(0);
  p->EraseRectCoords(0, 0, fWidth, fHeight);
}

// Nothing is invalidated at once. Each call restarts the delay, so a burst of changes is handed
// over together: with a delay of 2, calls at ticks 1000 and 1001 move the deadline from 1002 to
// 1003.
void VPlugIn::InvalidateFrame(VFrame* frame) {
  if (!frame) return;
  pendingUpdate.Union(frame->GetWindowRect());
  SetDeadline();
}

// Despite the name this defers like InvalidateFrame. The rectangle must be in window coordinates,
// because the region is later given to the window as it is.
void VPlugIn::UpdateNow(SInt32 left, SInt32 top, SInt32 width, SInt32 height) {
  pendingUpdate.UnionRect(left, top, width, height);
  SetDeadline();
}

bool VPlugIn::IsInActiveWindow() { return window ? window->IsInActiveWindow() : false; }

void VPlugIn::ResignTarget(VFrame*) {
  if (focusManager) focusManager->Deactivate();
  fTarget = false;
  // The bars are hidden but keep their enabled state, from which BecomeTarget knows which ones to
  // show again.
  for (const ListNode* node = floatingBars.GetFirstNode(); node; node = node->next)
    if (auto* bar = dynamic_cast<VFrame*>(node->element)) bar->SetVisible(false);
}

// fTarget has to be set before UpdateEditCommands, which reads it to choose the focused frame and
// to decide whether the host's menu is told.
void VPlugIn::BecomeTarget() {
  fTarget = true;
  if (focusManager) focusManager->Activate();
  UpdateEditCommands(2);
  for (const ListNode* node = floatingBars.GetFirstNode(); node; node = node->next)
    if (auto* bar = dynamic_cast<VFrame*>(node->element)) bar->SetVisible(bar->IsEnabled());
}

bool VPlugIn::CanResignTarget() { return !focusManager || focusManager->CanResignFocus(); }

// The tests run from the special to the general: focus messages, named messages, edit commands,
// then other positive numbers as commands. A zero or negative number that nothing claims gets 0.
SInt32 VPlugIn::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  if (message >= kFrameMsgQueryFocusMgr && message <= kFrameMsgResignedTarget)
    return focusManager && focusManager->HandleMessage(sender, message, param) ? 1 : 0;
  switch (message) {
    case kFrameMsgLeaving:
      // A frame that leaves may be on its way to deletion, so the hover pointer must drop it
      // before the next idle or mouse event uses it.
      if (sender == hoverFrame) hoverFrame = nullptr;
      return focusManager && focusManager->HandleMessage(sender, message, param) ? 1 : 0;
    case kFrameMsgModalBegins:
      ResignTarget(nullptr);
      ShowActivationTree(false);
      Invalidate(kInvalNow);
      return 1;
    case kFrameMsgModalEnds:
      ShowActivationTree(true);
      BecomeTarget();
      Invalidate(kInvalNow);
      return 1;
    case kPlugInMsgHasFocus:
      // Asking a numbered area that lacks the target also reports it to the engine. fTarget is
      // read again afterwards, so a change made during that call shows in the answer.
      if (!fTarget && !standAlone && areaNumber > 0) {
        if (VEngine* engine = Framework().engine) {
          Str255 name;
          ToPString(areaName, name);
          engine->NotifyAreaFocus(name, areaFlag ? 2 : 1);
        }
      }
      return fTarget ? 1 : 0;
    case kFrameMsgQueryWindowActive: return IsInActiveWindow() ? 1 : 0;
    // This goes straight to DoCommand and past the owning dialog, whereas a plain command number
    // goes to the dialog first.
    case kPlugInMsgDoCommand: return DoCommand(sender, message, param);
    case kPlugInMsgIdleTree: IdleTree(true); return 1;
    case kFrameMsgQueryMouseOver:
      if (param) *reinterpret_cast<intptr_t*>(param) = reinterpret_cast<intptr_t>(hoverFrame);
      return 1;
    case kFrameMsgDrawSizeBox:
      if (areaNumber > 0) return 1;
      return window ? window->HandleMessage(sender, message, param) : 0;
    // The number is positive, so without this case it would fall through and be run as a command.
    case kPlugInMsgToolBarsDialog: return VDockView::HandleMessage(sender, message, param);
    default: break;
  }
  if (message >= kCommandUndo && message <= kCommandSelectAll) {
    // A focused frame that does not take the command passes it up to this
    // component again: that second arrival answers false.
    VFrame* focus = focusManager ? focusManager->GetFocus() : nullptr;
    if (!focus || focus == this || forwardingEditCommand) return 0;
    forwardingEditCommand = true;
    const SInt32 answer = focus->HandleMessage(sender, message, param);
    forwardingEditCommand = false;
    return answer;
  }
  if (message > 0) {
    if (ownerDialog) {
      const SInt32 answer = ownerDialog->HandleCommand(sender, message, param);
      ownerDialog->FlushChanges();
      return answer;
    }
    return DoCommand(sender, message, param);
  }
  return 0;
}

// The point arrives in window coordinates and is shifted to the component's: at (30, 40), the
// point (35, 50) becomes (5, 10). The caller's flag is ignored.
VFrame* VPlugIn::FindClickableFrameAt(const VPoint& local, bool) {
  const VPoint inside(local.GetX() - fWindowH, local.GetY() - fWindowV);
  return VDockView::FindClickableFrameAt(inside, false);
}

VWindow* VPlugIn::GetWindow() { return window; }

void VPlugIn::SetActive(bool active) { fActive = active; }

// A press outside the focused frame first asks that frame to let go. If it refuses, true ends the
// click here and no other frame sees it; a release skips the question.
bool VPlugIn::DispatchClick(VClic* clic) {
  if (!clic) return false;
  VFrame* focus = focusManager ? focusManager->GetFocus() : nullptr;
  if (!clic->released && focus && focus != this) {
    bool outside = true;
    if (focus->GetWindow() == window) {
      const VRect r = focus->GetWindowRect();
      // The click is relative to the component but the frame's rectangle is in window coordinates,
      // so the position is added back: 30 in a component at 100 is compared as 130.
      const SInt64 h = SInt64(clic->GetX()) + fWindowH, v = SInt64(clic->GetY()) + fWindowV;
      outside = h < r.GetLeft() || h >= SInt64(r.GetLeft()) + r.GetWidth() || v < r.GetTop() ||
                v >= SInt64(r.GetTop()) + r.GetHeight();
    }
    if (outside && !focus->CanResignTarget()) return true;
  }
  return VDockView::DispatchClick(clic);
}

void VPlugIn::DispatchMouseWheel(VClic* wheel) {
  if (wheel) DispatchWheelToChild(wheel);
}

VShortcut* VPlugIn::FindShortcut(SInt32 command) {
  for (const ListNode* node = shortcuts.GetFirstNode(); node; node = node->next) {
    auto* shortcut = dynamic_cast<VShortcut*>(node->element);
    if (shortcut && shortcut->commandNumber == command) return shortcut;
  }
  return nullptr;
}

VCommand* VPlugIn::FindCommand(SInt32 number) { return commands.GetCommand(number); }

// hostClip is taken from the host's port at the start of an event, so between events this still
// gives the last one's bounds, as a plain rectangle.
void VPlugIn::GetVisibleRegion(VRegion& out) { out.SetToRect(hostClip); }

// Null while the painter is lent out, so a caller must test the result and hand it back through
// ReleasePainter. The pushed origin makes (0, 0) the component's own corner.
VPainter* VPlugIn::GetPainter() {
  if (painterInUse) return nullptr;
  if (painter) {
    painter->ResetState();
  } else if (WindowRef ref = window ? window->GetWindowRef() : nullptr) {
    painter = new VScreenPainter(GetWindowPort(ref));
  } else {
    painter = new VOffscreenPainter(kWindowlessPainterSize, kWindowlessPainterSize, 0);
  }
  painterInUse = true;
  painter->SetLookHandler(fLookIndex);
  painter->PushOrigin(fWindowH, fWindowV);
  return painter;
}

void VPlugIn::ReleasePainter() {
  if (!painterInUse || !painter) return;
  painter->EndOffscreen();
  painterInUse = false;
  if (areaNumber <= 0) {
    painter->Reset();
  } else {
    // A numbered area draws through a painter of its own each time: the
    // host's port may change between events.
    delete painter;
    painter = nullptr;
  }
}

// ---- hooks ----

void VPlugIn::OnInit(SInt32, SInt32) {}
void VPlugIn::OnSecondHook() {}
void VPlugIn::OnClose() {}
bool VPlugIn::CanClose(bool) { return true; }
void VPlugIn::OnFocusHandedBack() {}
void VPlugIn::OnBeforeDrop(void*) {}
SInt32 VPlugIn::DoCommand(VFrame*, SInt32, intptr_t) { return 1; }
bool VPlugIn::AnswerHostQuery(SInt32, SInt32) { return false; }
// With false, HandleKeyEvent goes on treating the key as handled; true turns its reply into not
// handled.
bool VPlugIn::HandleUnboundShortcut(SInt32) { return false; }

void VPlugIn::UpdateEditCommands(SInt32 mode) {
  VFrame* frame = nullptr;
  // Without the target nothing is focused for the user, so the frame that would get the focus by
  // default decides the state.
  if (focusManager) frame = fTarget ? focusManager->GetFocus() : focusManager->GetDefaultFocus();
  SInt32 bits = 0;
  if (frame) {
    bits = SInt32(frame->GetEditCommandBits() & kEditBitsAll);
    // Paste survives only if the frame accepts at least one flavor on the clipboard. Flavors are
    // numbered from 1 and tried from the last down; without a clipboard, Paste goes off.
    if (bits & kEditBitPaste) {
      bool accepted = false;
      if (VClipScrap* scrap = Framework().clipScrap) {
        for (SInt32 n = scrap->CountAvailableFlavors(); n >= 1 && !accepted; --n)
          accepted = frame->AcceptsScrapType(scrap->GetAvailableFlavor(n));
      }
      if (!accepted) bits &= ~kEditBitPaste;
    }
  }
  constexpr SInt32 kUndoRedo = kEditBitUndo | kEditBitRedo;
  // Undo and Redo are decided apart from the other bits, as the component can stand in for a frame
  // that does not handle them. If the frame offers Copy but handles no edit commands and the
  // component offers Undo, the result is Copy and Undo. HandleEditCommandEvent picks its receiver
  // by the same rule, so keep the two in step.
  bits &= ~kUndoRedo;
  if (frame && frame->HandlesEditCommands())
    bits |= SInt32(frame->GetEditCommandBits()) & kUndoRedo;
  else if (HandlesEditCommands())
    bits |= SInt32(GetEditCommandBits()) & kUndoRedo;

  VStr<255> undoName, redoName;
  // With Undo possible and Redo not, strings 1 and 4 are loaded.
  GetEditName(undoName, (bits & kEditBitUndo) ? 1 : 3);
  GetEditName(redoName, (bits & kEditBitRedo) ? 2 : 4);
  const bool changed = commands.UpdateEditCommands(bits, undoName, redoName, mode);
  if (fTarget && (mode == 2 || changed)) {
    if (VEngine* engine = Framework().engine) {
      Str255 undo, redo;
      ToPString(undoName, undo);
      ToPString(redoName, redo);
      engine->UpdateEditMenu(bits, undo, redo);
    }
  }
}

// ---- steps the event kinds share ----

void VPlugIn::SetDeadline() { updateDeadline = SysTickCount() + UInt32(updateDelay); }

void VPlugIn::HideTips() {
  if (VTip* tip = Framework().tip) tip->SetTag(1);
}
