// AEventHandler: the event dispatcher of one kit window.
//
// Every event of a kit window (clicks, keys, updates, activation, the wheel,
// the kit's own deferred commands) comes through Dispatch, which turns it
// into calls on the window's description (AWindowDesc.h); a null event is the
// idle pass, which follows the mouse while a click is tracked or a drag runs.
// RunLoop is the modal loop of a kit window: it waits for the owning
// process's events and, when nothing happens, asks the Responder what the
// person does (the daemon takes the description's default).
//
// Event 12, a deferred command, names a block of five pointer-wide words
// through a 32-bit id (PostDeferredCommand); the handler the block names is
// called only while it is alive.
#pragma once

#include <array>

#include "platform/Events.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"
#include "shell/ShellHelpers.h"

namespace debugger {

class AView;
class AWindowDesc;
class ADropDataHandler;

using shell::MsgWord;

// Event kinds of the kit beyond the system's.
inline constexpr UInt16 kDeferredCommandEvent = 12;
inline constexpr UInt16 kHighLevelEvent = 23;
inline constexpr UInt16 kMouseWheelEvent = 39;
// Modifier of a wheel event on the horizontal axis.
inline constexpr UInt16 kHorizontalWheelModifier = 0x200;
// The longest RunLoop waits for an event while no drag runs.
inline constexpr SInt32 kRunLoopWaitTicks = 5;

// The block of a deferred command: w1 names the handler, whose DoCommand
// runs with (w2, w0, w3, w4), i.e. sender w2, command w0, further words w3
// and w4. Pointer-wide words; made by PostDeferredCommand.
using DeferredCommandBlock = std::array<MsgWord, 5>;

// Queues event 12 for process n (0: the running process) asking handler to
// run DoCommand(sender, command, word1, word2) when a kit window of that
// process dispatches it. The event's message is the id of a new
// non-relocatable block; answers the id (0 when memory is short: nothing
// queued).
UInt32 PostDeferredCommand(SInt16 n, shell::VMsgHandler* handler, void* sender, SInt32 command,
                           MsgWord word1, MsgWord word2);
// The block an id names, or null once it was handled (tests).
DeferredCommandBlock* DeferredCommandBlockOf(UInt32 id);
// Blocks queued and not yet handled (tests watch for leaks with it).
SInt32 PendingDeferredCommands();

class AEventHandler : public shell::VMsgHandler {
 public:
  // Made by owner when it attaches to its window; deleted with it.
  explicit AEventHandler(AWindowDesc* owner);
  ~AEventHandler() override;

  // Handles one event for desc (or, without one, the owner); a null event is
  // an idle pass.
  void Dispatch(const EventRecord* event, AWindowDesc* desc);

  // Follows the mouse: drives a running drag, makes up a mouse-up the
  // system lost while a click is tracked, tells the description where the
  // mouse is.
  virtual void Idle();
  // Runs until the owner's closeState leaves 0 or the running process is
  // asked to abort.
  virtual void RunLoop();
  virtual void HandleUpdate(AWindowDesc* desc, const EventRecord& event);
  virtual void HandleKey(AWindowDesc* desc, const EventRecord& event);
  // result: menu id in the high 16 bits, item in the low.
  virtual void HandleMenuChoice(AWindowDesc* desc, SInt32 result, UInt16 modifiers);
  virtual void HandleDrag(AWindowDesc* desc, const EventRecord& event, WindowRef window);
  virtual void HandleGoAway(AWindowDesc* desc, const EventRecord& event, WindowRef window);
  virtual void HandleGrow(AWindowDesc* desc, const EventRecord& event, WindowRef window);
  virtual void HandleZoom(AWindowDesc* desc, const EventRecord& event, WindowRef window,
                          SInt16 part);
  virtual void HandleContentClick(AWindowDesc* desc, const EventRecord& event);
  virtual void HandleMouseUp(AWindowDesc* desc, const EventRecord& event);
  virtual void HandleWheel(AWindowDesc* desc, const EventRecord& event);
  virtual void HandleActivate(AWindowDesc* desc, const EventRecord& event);
  // Dragging between views (point in local coordinates).
  virtual void BeginViewDrag(Point point, AView* source);
  virtual void TrackViewDrag(Point point);
  virtual void EndViewDrag(Point point);
  virtual bool DragOverViews(AView* source, Point point);
  // The description in window's reference constant when window is the
  // owner's, else null.
  virtual AWindowDesc* DescOfWindow(WindowRef window);

  // Deletes the running drag's state (drag), if any; nesting and
  // dragSource are the caller's.
  void DeleteDrag();

  AWindowDesc* owner = nullptr;
  AView* dragSource = nullptr;
  ADropDataHandler* drag = nullptr;  // owned
  bool menuKeys = true;
  SInt16 nesting = 0;
  EventRecord lastEvent{};
};

// Runs the modal loop of desc's event handler.
void RunModal(AWindowDesc* desc);

// Reads 'acur' 0 (else 'acur' 2), turns each frame's cursor id into its
// cursor and keeps a copy of each until the next call; nothing is kept when
// neither resource exists.
void LoadBusyCursors();
// The frames LoadBusyCursors keeps (tests).
SInt32 BusyCursorFrameCount();

}  // namespace debugger
