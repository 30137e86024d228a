#include "framework/ui/controls/controls/VDropDown.h"

#include "framework/core/VArrayValue.h"
#include "framework/system/HostCallback.h"
#include "framework/system/VEngine.h"
#include "framework/system/VQ7Event.h"
#include "framework/ui/VSystemScreens.h"
#include "framework/ui/controls/controls/VDropWindow.h"
#include "framework/ui/controls/controls/VNatifEditFrame.h"
#include "framework/ui/controls/controls/VTextDropDownList.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFocusMgr.h"
#include "framework/ui/views/VKeySwitch.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/looks/VCopLookHandler.h"
#include "platform/Events.h"
#include "platform/Responder.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"

namespace {

// The look metric of the drop arrow's width.
constexpr SInt32 kDropArrowMetric = 8;
constexpr SInt32 kDropArrowDefaultWidth = 16;
// What the drop loop waits for: every kind but the high-level events, which
// stay queued for the main loop (a quit request must not be lost while a
// list is open).
constexpr UInt16 kDropLoopMask = UInt16(everyEvent & ~highLevelEventMask);
// What the closing flushes, so the closing click or key reaches nobody.
constexpr UInt16 kDropFlushMask = mDownMask | keyDownMask | keyUpMask;

SInt32 DropArrowWidth(const VFrame& frame) {
  VLookHandler* look = frame.GetLookHandler();
  const SInt32 width = look ? look->GetMetric(kDropArrowMetric) : 0;
  return width > 0 ? width : kDropArrowDefaultWidth;
}

// Draws the window's tree at once through an offscreen, optionally clipped
// to the whole window first.
void DrawDropWindowNow(VWindow* window, bool clipToWindow) {
  VPainter* painter = window->GetPainter();
  if (!painter) return;
  if (clipToWindow) {
    const VRect whole(0, 0, window->GetWidth(), window->GetHeight());
    painter->ClipToRect(whole, false);
  }
  painter->BeginOffscreen(window);
  window->DrawTree(painter);
  painter->CopyOffscreen(false);
  window->ReleasePainter();
}

// Whether the person can no longer see the control's window: hidden,
// collapsed (with the Appearance Manager) or wholly covered.
bool DropOwnerWindowGone(WindowRef window) {
  if (!window || !IsWindowVisible(window)) return true;
  if (looks::AppearanceVersion() != 0 && IsWindowCollapsed(window)) return true;
  VRegion uncovered;
  VWindow::GetUncoveredContentRegion(window, uncovered);
  return uncovered.IsEmpty();
}

// The pop-up window's port clips to the whole window again before its views
// take a click or the mouse: a drawing of the list may have left it smaller.
void ResetDropWindowClip(WindowRef window) {
  if (!window) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(window);
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  ClipRect(&bounds);
  SetPort(saved);
}

void TellHostDropSpan(SInt32 selector) {
  HostParamBlock block{};
  CallHost(selector, &block);
}

}  // namespace

VDropDown::VDropDown(VView* parent, SInt32 commandNumber) : VListControl(parent, commandNumber) {}

VDropDown::~VDropDown() {
  DestroyDropWindow();
  delete editFrame;
  editFrame = nullptr;
}

// ---- geometry and drawing ----

VRect VDropDown::GetFrameRect() const {
  return framed ? VRect(0, 0, fWidth, fHeight) : VRect(-1, -1, fWidth + 2, fHeight + 2);
}

void VDropDown::GetArrowRect(VRect& out) {
  const SInt32 a = DropArrowWidth(*this);
  out =
      framed ? VRect(fWidth - a, 2, a - 2, fHeight - 4) : VRect(fWidth - a, 1, a - 2, fHeight - 2);
}

void VDropDown::GetTextRect(VRect& out) {
  const SInt32 a = DropArrowWidth(*this);
  out =
      framed ? VRect(2, 2, fWidth - a - 2, fHeight - 4) : VRect(1, 1, fWidth - a - 1, fHeight - 2);
}

void VDropDown::ResizeTo(SInt32 width, SInt32 height, bool redraw) {
  VListControl::ResizeTo(width, height, redraw);
  if (!editFrame) return;
  VRect text;
  GetTextRect(text);
  editFrame->MoveTo(text.GetLeft(), text.GetTop(), redraw);
  editFrame->ResizeTo(text.GetWidth(), text.GetHeight(), redraw);
}

void VDropDown::Draw(VPainter* painter) {
  const SInt32 state = commandEnabled ? kBoxStateOff : kBoxStateDisabled;
  const VRect frame = GetFrameRect();
  DrawBox(painter, kBoxEditFrame, state, nullptr, &frame);
  VRect arrow;
  GetArrowRect(arrow);
  DrawBox(painter, kBoxDropDownArrow, state, nullptr, &arrow);
  if (!editFrame) {
    VRect text;
    GetTextRect(text);
    DrawValue(painter, text);
  }
}

void VDropDown::DrawValue(VPainter*, const VRect&) {}

void VDropDown::DrawArrowNow(SInt32 state) {
  if (!dropPainter) return;
  VRect arrow;
  GetArrowRect(arrow);
  dropPainter->BeginOffscreen(this);
  DrawBox(dropPainter, kBoxDropDownArrow, state, nullptr, &arrow);
  dropPainter->CopyOffscreenRect(&arrow, false);
}

void VDropDown::RedrawWhileOpen() {
  if (!dropPainter) return;
  dropPainter->BeginOffscreen(this);
  DrawTree(dropPainter);
  dropPainter->CopyOffscreen(false);
}

// ---- the virtual slots of the drop-down ----

bool VDropDown::CanDrop() { return false; }
bool VDropDown::IsEditable() { return editable; }
SInt32 VDropDown::GetDropListHeight(SInt32) { return kDefaultDropListHeight; }
SInt32 VDropDown::GetDropListWidth(SInt32) { return fWidth - 4; }

VRect VDropDown::PlaceDropList(SInt32 h, SInt32 v, SInt32 width, SInt32 height, SInt32 screenWidth,
                               SInt32 screenHeight, SInt32 listWidth, SInt32 listHeight) {
  SInt32 left = h + 2;
  if (h + listWidth + 2 > screenWidth) left = h + width - 2 - listWidth;
  SInt32 top = v + height + 2;
  if (v + listHeight + height + 2 > screenHeight) top = v - listHeight - 2;
  return VRect(left, top, listWidth, listHeight);
}

void VDropDown::GetDropListTexts(std::vector<std::string>& out) {
  out.clear();
  auto* list = command ? dynamic_cast<VArrayValue*>(command->GetTarget()) : nullptr;
  if (!list) return;
  for (SInt32 i = 1; i <= list->GetCount(); ++i) {
    VStr<255> text;
    list->GetValue(text, i);
    char bytes[256] = {};
    text.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    out.emplace_back(bytes);
  }
}

void VDropDown::TrackDropList(VClic* clic) {
  dropPainter = GetPainter();
  if (!dropPainter) {
    // The list never opened: nothing was chosen, and the subclass must not
    // take the element it showed at the start as a choice.
    dismissed = true;
    return;
  }

  VRect arrow;
  GetArrowRect(arrow);
  arrowPressed = false;
  if (clic && arrow.ContainsPoint(*clic)) {
    arrowPressed = true;
    DrawArrowNow(kBoxStatePressed);
  }

  SInt32 h = 0, v = 0;
  GetScreenOrigin(&h, &v);

  // The pop-up window shares the control's focus manager, so the keyboard
  // focus of both windows is one.
  dropWindow = new VDropWindow(this);
  dropWindow->SetLookIndex(dropPainter->GetLookIndex());
  dropWindow->SetFocusManager(reinterpret_cast<VFocusMgr*>(QueryMessage2000()));

  WindowRef ownerWindow = GetWindowRef();
  WindowRef popUpWindow = dropWindow->GetWindowRef();

  const VPoint origin(h, v);
  const VRect screen = VSystemScreens::GetDeviceBoundsAt(&origin);
  const SInt32 screenWidth = screen.GetWidth(), screenHeight = screen.GetHeight();
  const SInt32 roomBelow = screenHeight - v - fHeight - 4;
  const SInt32 roomAbove = v - 4 - VSystemScreens::GetMenuBarHeight(false);
  const SInt32 maxHeight = roomBelow > roomAbove ? roomBelow : roomAbove;
  const SInt32 listWidth = GetDropListWidth(screenWidth);
  const SInt32 listHeight = GetDropListHeight(maxHeight);
  const VRect place =
      PlaceDropList(h, v, fWidth, fHeight, screenWidth, screenHeight, listWidth, listHeight);
  dropWindow->MoveTo(place.GetLeft(), place.GetTop(), true);
  dropWindow->ResizeTo(place.GetWidth(), place.GetHeight(), true);

  {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (popUpWindow) SetPortWindowPort(popUpWindow);
    FillDropWindow(dropWindow);
    dropWindow->SetVisible(true);
    DrawDropWindowNow(dropWindow, true);
    SetPort(saved);
  }

  listOpen = true;
  dismissed = false;
  committed = false;
  TellHostDropSpan(kHostSelNoEffectA);

  SInt32 lastH = 0, lastV = 0;
  dropWindow->GetMouse(&lastH, &lastV);
  VFrame* hovered = nullptr;
  // Updates of other windows wait for the loop to end: nothing makes them
  // again from the windows' update areas, so they go back into the queue.
  std::vector<EventRecord> waitingUpdates;

  while (listOpen && dropWindow) {
    EventRecord event;
    if (WaitNextEvent(kDropLoopMask, &event, kDropLoopWaitTicks, nullptr)) {
      switch (event.what) {
        case mouseDown: {
          WindowRef where = nullptr;
          FindWindow(event.where, &where);
          if (where && where == popUpWindow) {
            VClic click;
            click.SetFromEvent(event, popUpWindow);
            click.ComputeClickCount();
            ResetDropWindowClip(popUpWindow);
            dropWindow->DispatchClick(&click);
            if (dropWindow) dropWindow->GetMouse(&lastH, &lastV);
          } else {
            listOpen = false;
            dismissed = true;
          }
          break;
        }
        case mouseUp: {
          if (arrowPressed) {
            DrawArrowNow(kBoxStateOff);
            arrowPressed = false;
          }
          WindowRef where = nullptr;
          FindWindow(event.where, &where);
          if (where && where == popUpWindow) {
            VClic click;
            click.SetFromEvent(event, popUpWindow);
            ResetDropWindowClip(popUpWindow);
            dropWindow->DispatchClick(&click);
            if (dropWindow) dropWindow->GetMouse(&lastH, &lastV);
          }
          break;
        }
        case keyDown:
        case autoKey: {
          VKeySwitch key;
          if (key.SetFromEvent(event, true)) {
            // The key is the event being handled: an edit frame's text
            // engine reads it as the current one.
            auto* node = new VQ7Event(nullptr, &event);
            VQ7Event* outer = VEngine::SetLoopEventNode(node);
            HandleKey(key);
            VEngine::SetLoopEventNode(outer);
            ReleaseEventNode(node);
          }
          break;
        }
        case updateEvt:
          if (MessageToWindow(event.message) == popUpWindow) {
            BeginUpdate(popUpWindow);
            DrawDropWindowNow(dropWindow, false);
            EndUpdate(popUpWindow);
          } else {
            waitingUpdates.push_back(event);
          }
          break;
        default: break;
      }
      continue;
    }
    // The wait may have closed the list itself (an activation change).
    if (!listOpen) break;

    SInt32 mouseH = 0, mouseV = 0;
    dropWindow->GetMouse(&mouseH, &mouseV);
    if (mouseH != lastH || mouseV != lastV) {
      if (arrowPressed) {
        SInt32 ownH = 0, ownV = 0;
        GetMouse(&ownH, &ownV);
        if (!arrow.ContainsPoint(VPoint(ownH, ownV))) {
          DrawArrowNow(kBoxStateOff);
          arrowPressed = false;
        }
      }
      ResetDropWindowClip(popUpWindow);
      lastH = mouseH;
      lastV = mouseV;
      const VPoint at(mouseH, mouseV);
      VFrame* under = dropWindow->FindClickableFrameAt(at, false);
      VPoint local(at);
      if (under) {
        SInt32 originH = 0, originV = 0;
        under->GetOrigin(&originH, &originV);
        local.Offset(-originH, -originV);
      }
      if (under && under == hovered) {
        under->TrackMouse(local, false);
      } else {
        if (hovered) hovered->MouseLeave();
        hovered = under;
        if (hovered) hovered->TrackMouse(local, true);
      }
      continue;
    }

    if (DropOwnerWindowGone(ownerWindow)) {
      listOpen = false;
      dismissed = true;
      continue;
    }
    // Nobody touched the list in this pass: is the person still there?
    platform::Question question;
    question.kind = platform::QuestionKind::kTracking;
    question.source = kDropListQuestionSource;
    GetDropListTexts(question.texts);
    if (platform::Ask(question).item == 0) {
      listOpen = false;
      dismissed = true;
    }
  }

  listOpen = false;
  arrowPressed = false;
  TellHostDropSpan(kHostSelNoEffectB);
  EndDrop();
  ReleasePainter();
  dropPainter = nullptr;
  {
    // The window gives the target back to a control that lost it, whose
    // BecomeTarget clears the flags: how the list closed must survive it.
    const bool wasDismissed = dismissed, wasCommitted = committed;
    DestroyDropWindow();
    dismissed = wasDismissed;
    committed = wasCommitted;
  }
  FlushEvents(kDropFlushMask, 0);
  FlushEvents(kDropFlushMask, 0);
  for (const EventRecord& update : waitingUpdates) (void)PostEventRecord(update);
}

// ---- clicks, keys, focus and messages ----

bool VDropDown::Click(VClic* clic) {
  if (fHiddenByParent || !commandEnabled || !IsVisible() || !command) return true;
  committed = false;
  if (!fTarget) RequestTarget();
  if (!fTarget) return true;
  if (editFrame) {
    if (editFrame->ContainsPoint(*clic)) {
      VClic inner(*clic);
      inner.Offset(-editFrame->GetLeft(), -editFrame->GetTop());
      return editFrame->Click(&inner);
    }
    VRect arrow;
    GetArrowRect(arrow);
    if (CanDrop() && arrow.ContainsPoint(*clic)) DropDown(clic);
    return true;
  }
  if (CanDrop()) DropDown(clic);
  return true;
}

void VDropDown::MouseWheel(VClic*) {}

void VDropDown::MarkModified(SInt32 value) {
  if (editFrame) editFrame->MarkModified(value);
}

void VDropDown::DeleteEditFrame() {
  if (!editFrame) return;
  VNatifEditFrame* frame = editFrame;
  editFrame = nullptr;
  frame->ResignTarget(nullptr);
  frame->BeginDestroy();
  delete frame;
}

void VDropDown::ResignTarget(VFrame* newTarget) {
  VListControl::ResignTarget(newTarget);
  DeleteEditFrame();
  if (IsVisible() && !fHiddenByParent) Invalidate(kInvalPending);
}

void VDropDown::BecomeTarget() {
  VListControl::BecomeTarget();
  if (IsEditable()) {
    if (!editFrame) editFrame = CreateEditFrame();
    if (editFrame) editFrame->BecomeTarget();
  }
  dismissed = false;
  committed = false;
}

SInt32 VDropDown::HandleMessage(VFrame* sender, SInt32 message, intptr_t param) {
  switch (message) {
    case kFrameMsgListMovedByKey:
      TakeListSelection();
      RedrawWhileOpen();
      return 1;
    case kFrameMsgListChoice: listOpen = false; return 1;
    default: break;
  }
  if (message >= 3 && message <= 7 && editFrame)
    return editFrame->HandleMessage(sender, message, param);
  return fParent ? fParent->HandleMessage(sender, message, param) : 0;
}

void VDropDown::ShowActivation(bool) {
  if (!listOpen) return;
  // Nobody chose: the window came or went from under the list. Taken as a
  // choice, the highlighted element would be handed to the owner.
  listOpen = false;
  dismissed = true;
}

void VDropDown::DestroyDropWindow() {
  if (!dropWindow) return;
  VDropWindow* window = dropWindow;
  dropWindow = nullptr;
  window->BeginDestroy();
  // The focus manager is the owner window's: the pop-up window lets go of
  // it before it goes, or its destruction would deactivate it and take the
  // focus from the control.
  window->SetFocusManager(nullptr);
  delete window;
}

void VDropDown::BeginDestroy() {
  DestroyDropWindow();
  DeleteEditFrame();
}

bool VDropDown::AcceptsScrapFlavor(OSType flavor) {
  return editFrame ? editFrame->AcceptsScrapFlavor(flavor) : false;
}

UInt32 VDropDown::GetEditCommandFlags() { return editFrame ? editFrame->GetEditCommandFlags() : 0; }
