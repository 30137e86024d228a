/*
 * Turns the event stream of a kit window into calls on its description. RunLoop alternates an idle
 * pass with at most one queued event, finds the event's description through WindowOfEvent and
 * DescOfWindow, and hands both to Dispatch, whose Handle methods set the window's port before they
 * call the description. The loop watches the owner's closeState, so closing is a state change and
 * not a direct exit. A running drag diverts idle passes and mouse-ups from the description.
 * Deferred commands wait in one map shared by all handlers until their event is dispatched.
 */
#include "debugger/ui/AEventHandler.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debugger/ui/AKitHooks.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWindowDesc.h"
#include "framework/ui/PopUpMenus.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Responder.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace debugger {

namespace {

// The grow square at the bottom right of a kit window's content.
constexpr SInt16 kKitGrowSquare = 16;

// Deferred commands waiting for their event: the block each 32-bit event
// message names. Ids are never reused, so a message that outlived its block
// names nothing.
struct DeferredCommands {
  std::map<UInt32, Ptr> blocks;
  // Starts at 1 because PostDeferredCommand answers 0 for failure.
  UInt32 nextId = 1;
};

DeferredCommands& Deferred() {
  static DeferredCommands deferred;
  return deferred;
}

// The busy cursor's frames of the last LoadBusyCursors, copied: the
// resource file they came from may be closed before the next call.
struct BusyCursors {
  std::vector<Cursor> frames;
};

BusyCursors& Busy() {
  static BusyCursors busy;
  return busy;
}

// Makes the port of desc's window current; nothing without a window.
void UseWindowPort(const AWindowDesc* desc) {
  if (desc && desc->window) SetPort(GetWindowPort(desc->window));
}

void ClipToPort(WindowRef window) {
  Rect port;
  GetWindowPortBounds(window, &port);
  ClipRect(&port);
}

void InvalidateWholePort(WindowRef window) {
  Rect port;
  GetWindowPortBounds(window, &port);
  shell::AddWindowUpdateRect(window, &port);
}

// False when the hook is not installed, so such a window is then treated like any other.
bool IsServerDialWindow(WindowRef window) {
  return window && KitHooks().isServerDialWindow && KitHooks().isServerDialWindow(window);
}

// Converts through the window's port and restores the caller's port. Without a window the point
// comes back unchanged, still global.
Point LocalPoint(const AWindowDesc* desc, Point global) {
  if (!desc || !desc->window) return global;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(GetWindowPort(desc->window));
  GlobalToLocal(&global);
  SetPort(saved);
  return global;
}

// Whether the running process was asked to stop (the quit sequence, an
// abort from the debugger).
bool ProcessAbortRequested() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self && self->abortRequested != 0;
}

}  // namespace

// One set shared by every kit window. Hooks are optional, so callers here test each one before
// calling it.
AKitHookSet& KitHooks() {
  static AKitHookSet hooks;
  return hooks;
}

// The block holds raw pointers to handler and sender. Only the handler is checked for being alive
// when the command runs, so the sender must stay valid for as long as the handler may use it.
UInt32 PostDeferredCommand(SInt16 n, shell::VMsgHandler* handler, void* sender, SInt32 command,
                           MsgWord word1, MsgWord word2) {
  Ptr block = NewPtr(sizeof(DeferredCommandBlock));
  if (!block) return 0;
  // The order is fixed by RunDeferredCommand, which reads the command from word 0, the handler
  // from word 1 and the sender from word 2.
  const DeferredCommandBlock words = {command, reinterpret_cast<MsgWord>(handler),
                                      reinterpret_cast<MsgWord>(sender), word1, word2};
  std::memcpy(block, words.data(), sizeof words);
  DeferredCommands& deferred = Deferred();
  const UInt32 id = deferred.nextId++;
  // Registered before the event is posted, so the id already names its block when the event
  // arrives.
  deferred.blocks[id] = block;
  EventRecord event;
  event.what = kDeferredCommandEvent;
  event.message = id;
  event.when = TickCount();
  shell::PostProcessEvent(event, n != 0 ? n : shell::GetCurrentProcessNumber());
  return id;
}

DeferredCommandBlock* DeferredCommandBlockOf(UInt32 id) {
  const auto found = Deferred().blocks.find(id);
  return found == Deferred().blocks.end() ? nullptr
                                          : reinterpret_cast<DeferredCommandBlock*>(found->second);
}

SInt32 PendingDeferredCommands() { return static_cast<SInt32>(Deferred().blocks.size()); }

AEventHandler::AEventHandler(AWindowDesc* descOwner) : owner(descOwner) {}

// A drag still running when the handler goes is deleted with it.
AEventHandler::~AEventHandler() { DeleteDrag(); }

namespace {

// Runs the deferred command message names, when its handler is still alive,
// and frees its block in any case.
void RunDeferredCommand(UInt32 message) {
  DeferredCommands& deferred = Deferred();
  const auto found = deferred.blocks.find(message);
  if (found == deferred.blocks.end()) return;
  Ptr block = found->second;
  // The entry leaves the map before the handler runs, so a nested event loop inside DoCommand
  // cannot run the same command twice. The iterator is not used after this.
  deferred.blocks.erase(found);
  DeferredCommandBlock words;
  std::memcpy(words.data(), block, sizeof words);
  auto* handler = reinterpret_cast<shell::VMsgHandler*>(words[1]);
  if (shell::VMsgHandler::IsLive(handler)) {
    handler->DoCommand(reinterpret_cast<void*>(words[2]), static_cast<SInt32>(words[0]), words[3],
                       words[4]);
  } else {
    platform::Log(platform::LogLevel::kWarning,
                  "debugger: a deferred command named no live handler; dropped");
  }
  DisposePtr(block);
}

}  // namespace

// Two descriptions are in play. desc is null when the event belongs to no window of this handler,
// and target then falls back to the owner. Keys, menus, mouse-ups and the wheel go to target;
// window-bound work such as updates, activation, growing and zooming needs desc, so that another
// window's event does not act on the owner.
void AEventHandler::Dispatch(const EventRecord* event, AWindowDesc* desc) {
  AWindowDesc* target = desc ? desc : owner;
  if (!event) {
    if (!target) return;
    UseWindowPort(target);
    // The idle pass is recorded as a null event with the present time and mouse position, so
    // lastEvent stays current for RunLoop, which passes it to CloseRequested.
    lastEvent.what = nullEvent;
    lastEvent.message = 0;
    lastEvent.modifiers = 0;
    lastEvent.when = TickCount();
    GetGlobalMouse(&lastEvent.where);
    WindowRef front = nullptr;
    shell::GetFrontVisibleAppWindow(&front);
    // The mouse is followed only while the window is the front visible one; NullEvent below runs
    // in either case.
    if (front && front == target->window) Idle();
    target->NullEvent();
    return;
  }
  lastEvent = *event;
  switch (event->what) {
    case mouseDown: {
      WindowRef window = nullptr;
      const SInt16 part = FindWindow(event->where, &window);
      switch (part) {
        case inMenuBar:
          if (!target) break;
          target->AdjustMenus();
          HandleMenuChoice(target, MenuSelect(event->where), event->modifiers);
          break;
        case inContent: {
          if (!desc) {
            // The click fell in a window this handler has no description for, so it only selects
            // that window.
            if (window) shell::SelectAppWindow(window);
            break;
          }
          Rect port;
          GetWindowPortBounds(desc->window, &port);
          const Point local = LocalPoint(desc, event->where);
          // Rect order is top, left, bottom, right. A port of 200 by 300 (height by width) with
          // its origin at 0, 0 gives {184, 284, 200, 300}. The square is tested here because the
          // click was reported as inContent, not inGrow.
          const Rect grow = {static_cast<SInt16>(port.bottom - kKitGrowSquare),
                             static_cast<SInt16>(port.right - kKitGrowSquare), port.bottom,
                             port.right};
          if (desc->hasGrowBox && PtInRect(local, &grow))
            HandleGrow(desc, *event, desc->window);
          else
            HandleContentClick(desc, *event);
          break;
        }
        case inDrag: HandleDrag(desc, *event, window); break;
        case inGrow:
          if (desc) HandleGrow(desc, *event, window);
          break;
        case inGoAway:
          // Tested before desc, since this window is served through the hooks and needs no
          // description.
          if (IsServerDialWindow(window)) {
            if (TrackGoAway(window, event->where) && KitHooks().closeServerDialWindow)
              KitHooks().closeServerDialWindow();
          } else if (desc) {
            HandleGoAway(desc, *event, window);
          }
          break;
        case inZoomIn:
        case inZoomOut:
          if (desc) HandleZoom(desc, *event, window, part);
          break;
        default: break;
      }
      break;
    }
    case mouseUp:
      if (target) HandleMouseUp(target, *event);
      break;
    case keyDown:
    case autoKey: {
      if (!target) break;
      // Menus are adjusted first so that the key is matched against their current state. A Command
      // key that no menu takes falls through to HandleKey as an ordinary key.
      if (menuKeys && (event->modifiers & cmdKey)) {
        target->AdjustMenus();
        const UInt32 result = MenuEventWrapper(*event);
        if (result != 0) {
          HandleMenuChoice(target, static_cast<SInt32>(result), event->modifiers);
          break;
        }
      }
      HandleKey(target, *event);
      break;
    }
    case updateEvt:
      if (IsServerDialWindow(MessageToWindow(event->message))) {
        if (KitHooks().drawServerDialWindow) KitHooks().drawServerDialWindow();
      } else if (desc) {
        HandleUpdate(desc, *event);
      }
      break;
    case activateEvt:
      if (desc) HandleActivate(desc, *event);
      break;
    case kDeferredCommandEvent: RunDeferredCommand(event->message); break;
    case kHighLevelEvent: break;
    case kMouseWheelEvent:
      if (target) HandleWheel(target, *event);
      break;
    default:
      if (KitHooks().applicationEvent) KitHooks().applicationEvent(*event);
      break;
  }
}

// A running drag takes the whole pass: the button decides between tracking and ending it, and the
// description hears nothing.
void AEventHandler::Idle() {
  if (!owner) return;
  // The button first: with a scripted mouse path, polling it moves the mouse.
  const bool down = Button();
  Point global;
  GetGlobalMouse(&global);
  const Point local = LocalPoint(owner, global);
  if (drag) {
    if (down)
      TrackViewDrag(local);
    else
      EndViewDrag(local);
    return;
  }
  // The button is up although the description still tracks a click, so the release never reached
  // it. The made-up event carries the current mouse position, and MouseMoved still follows.
  if ((owner->tracking || owner->capturedView) && !down) {
    EventRecord up;
    up.what = mouseUp;
    up.when = TickCount();
    up.where = global;
    up.modifiers = 0;
    owner->MouseUp(up);
  }
  owner->MouseMoved(local);
}

namespace {

// What the person does when a kit window runs modally and nothing is
// queued: the description's texts and default item go to the Responder;
// the close box closes, any other item is a command of the description.
void AskWhatThePersonDoes(AWindowDesc* desc, const EventRecord& last) {
  platform::Question question;
  question.kind = platform::QuestionKind::kModalDialog;
  question.source = desc->GetModalSource();
  question.textsFromStructure = desc->ModalTextsFromStructure();
  desc->GetModalTexts(&question.texts);
  question.defaultItem = desc->GetModalDefaultItem();
  question.cancelItem = kModalCloseBoxItem;
  const platform::Answer answer = platform::Ask(question);
  if (platform::IsCancelAnswer(question, answer) || answer.item == kModalCloseBoxItem)
    desc->CloseRequested(last);
  else
    desc->DoMessage(answer.item);
}

// The window an event of the modal loop belongs to.
WindowRef WindowOfEvent(const EventRecord& event) {
  WindowRef window = nullptr;
  switch (event.what) {
    case mouseDown: FindWindow(event.where, &window); return window;
    case mouseUp:
    case keyDown:
    case autoKey: return shell::GetFrontModalWindow();
    case updateEvt:
    case activateEvt: return MessageToWindow(event.message);
    default: return nullptr;
  }
}

}  // namespace

// The person is asked at most once per run: asked is never reset, even if events arrive after the
// answer.
void AEventHandler::RunLoop() {
  if (!owner) return;
  bool asked = false;
  while (owner->closeState == kWindowRunning && !ProcessAbortRequested()) {
    Dispatch(nullptr, owner);
    if (KitHooks().formDialogsIdle) KitHooks().formDialogsIdle();
    // The idle pass or the hook may have closed the window, so the state is read again before an
    // event is taken or the person is asked.
    if (owner->closeState != kWindowRunning) break;
    EventRecord event;
    // This only looks; the event stays queued until GetNextProcessEvent removes it below.
    if (!shell::EventAvailForProcess(everyEvent, &event)) {
      if (nesting >= 1) continue;  // a drag runs: follow the mouse, no wait
      if (!asked) {
        asked = true;
        AskWhatThePersonDoes(owner, lastEvent);
        continue;
      }
      // Asked already, and the answer left the window open with nothing to
      // do: nobody will come, so the window closes as by its close box
      // rather than waiting forever.
      platform::Log(platform::LogLevel::kInfo,
                    "debugger: a kit window had nothing more to do; closed");
      owner->CloseRequested(lastEvent);
      break;
    }
    if (!shell::GetNextProcessEvent(everyEvent, &event, nesting < 1 ? kRunLoopWaitTicks : 0))
      continue;
    // An event the form dialogs take is finished here and must not be dispatched a second time.
    if (KitHooks().formDialogsTakeEvent && KitHooks().formDialogsTakeEvent(event)) continue;
    Dispatch(&event, DescOfWindow(WindowOfEvent(event)));
  }
}

// An update for any window but the description's own is ignored.
void AEventHandler::HandleUpdate(AWindowDesc* desc, const EventRecord& event) {
  if (!desc->window || MessageToWindow(event.message) != desc->window) return;
  UseWindowPort(desc);
  desc->Redraw();
  // The clip ends as the whole port, whatever Redraw left it at.
  ClipToPort(desc->window);
}

void AEventHandler::HandleKey(AWindowDesc* desc, const EventRecord& event) {
  UseWindowPort(desc);
  desc->KeyDown(event);
}

// A result of 0 means nothing was chosen, yet the menu title's highlight must still be removed.
// For example, 0x00810003 is item 3 of menu 129.
void AEventHandler::HandleMenuChoice(AWindowDesc* desc, SInt32 result, UInt16) {
  UseWindowPort(desc);
  if (result != 0) {
    desc->MenuChoice(static_cast<SInt16>(result >> 16), static_cast<SInt16>(result & 0xFFFF));
  }
  shell::HiliteAppMenu(0);
}

// An override must accept a null desc, because Dispatch calls this without checking it.
void AEventHandler::HandleDrag(AWindowDesc*, const EventRecord&, WindowRef) {}

void AEventHandler::HandleGoAway(AWindowDesc* desc, const EventRecord& event, WindowRef window) {
  UseWindowPort(desc);
  if (TrackGoAway(window, event.where)) desc->CloseRequested(event);
}

void AEventHandler::HandleGrow(AWindowDesc* desc, const EventRecord& event, WindowRef window) {
  UseWindowPort(desc);
  // The new height is in the high word and the width in the low: 0x00C80140 is 200 high and 320
  // wide. A result of 0 means the size did not change.
  const SInt32 size = GrowWindow(window, event.where, &desc->sizeLimits);
  if (size == 0) return;
  SizeWindow(window, static_cast<SInt16>(size & 0xFFFF), static_cast<SInt16>(size >> 16), true);
  InvalidateWholePort(window);
  desc->Resized(event);
}

// Zooms with the standard state moved below the tool bar when one is showing. Nothing happens if
// the mouse leaves the zoom box before the release.
void AEventHandler::HandleZoom(AWindowDesc* desc, const EventRecord& event, WindowRef window,
                               SInt16 part) {
  UseWindowPort(desc);
  if (!TrackBox(window, event.where, part)) return;
  const shell::AppToolBarState& toolBar = shell::AppToolBar();
  const SInt16 toolBarHeight = shell::ToolBarWindowExists() && !toolBar.hidden
                                   ? shell::GetToolBarHeight(toolBar, -1)
                                   : SInt16{0};
  Rect standard;
  // Remembers whether the standard state was really read and shifted, since only then is there an
  // original to put back.
  const bool moved = toolBarHeight > 0 && GetWindowStandardState(window, &standard) == noErr;
  if (moved) {
    Rect below = standard;
    OffsetRect(&below, 0, toolBarHeight);
    SetWindowStandardState(window, &below);
  }
  Rect ideal;
  GetWindowStandardState(window, &ideal);
  // A Point holds the vertical value first, so this is height, then width.
  Point idealSize = {static_cast<SInt16>(ideal.bottom - ideal.top),
                     static_cast<SInt16>(ideal.right - ideal.left)};
  ZoomWindowIdeal(window, part, &idealSize);
  // Puts the unshifted rectangle back; otherwise each zoom would push the window down by another
  // tool bar height.
  if (moved) SetWindowStandardState(window, &standard);
  if (window == shell::WindowList().mainWindow) shell::AppWindows().mainWindowResized = 1;
  InvalidateWholePort(window);
  desc->Zoomed(event, part);
}

void AEventHandler::HandleContentClick(AWindowDesc* desc, const EventRecord& event) {
  UseWindowPort(desc);
  desc->ContentClick(event);
}

void AEventHandler::HandleMouseUp(AWindowDesc* desc, const EventRecord& event) {
  UseWindowPort(desc);
  // The release ends the drag and is not passed to the description as a mouse-up.
  if (drag) {
    EndViewDrag(LocalPoint(desc, event.where));
    return;
  }
  desc->MouseUp(event);
}

void AEventHandler::HandleWheel(AWindowDesc* desc, const EventRecord& event) {
  UseWindowPort(desc);
  desc->Wheel(event);
}

void AEventHandler::HandleActivate(AWindowDesc* desc, const EventRecord& event) {
  UseWindowPort(desc);
  // The same event kind reports both directions; the flag in modifiers tells activation from
  // deactivation.
  desc->Activate((event.modifiers & activeFlag) != 0);
}

AWindowDesc* AEventHandler::DescOfWindow(WindowRef window) {
  // The description is its window's reference constant: for the owner's
  // window that is the owner itself.
  return owner && window && window == owner->window ? owner : nullptr;
}

void RunModal(AWindowDesc* desc) {
  if (desc && desc->handler) desc->handler->RunLoop();
}

void LoadBusyCursors() {
  BusyCursors& busy = Busy();
  // Cleared before the lookup, so a failed load leaves no frames from an earlier one.
  busy.frames.clear();
  Handle resource = GetResource('acur', 0);
  if (!resource) resource = GetResource('acur', 2);
  if (!resource) return;
  // 'acur': frame count, a word of the animation's, then per frame the
  // cursor's id in the high word of a 32-bit slot.
  const auto bytes = reinterpret_cast<const UInt8*>(*resource);
  const SInt64 length = GetHandleSize(resource);
  const SInt32 count = length >= 4 ? (bytes[0] << 8) | bytes[1] : 0;
  // Stops at the count or at the end of the data, whichever comes first. With 12 bytes and a count
  // of 5, slots 0 and 1 end their ids at bytes 6 and 10, but slot 2 would need 14, so two ids are
  // read.
  for (SInt32 i = 0; i < count && 4 + SInt64{i} * 4 + 2 <= length; ++i) {
    const auto id = static_cast<SInt16>((bytes[4 + i * 4] << 8) | bytes[5 + i * 4]);
    Cursor frame;
    // A cursor that cannot be loaded or converted is skipped, so fewer frames may be kept than the
    // resource lists.
    if (CursHandle cursor = GetCursor(id); cursor && CursorFromHandle(cursor, &frame))
      busy.frames.push_back(frame);
  }
  ReleaseResource(resource);
}

SInt32 BusyCursorFrameCount() { return static_cast<SInt32>(Busy().frames.size()); }

}  // namespace debugger
