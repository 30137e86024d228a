// The event records a form window takes besides the classic ones: the
// internal types the program sends to open, load, unload and close a form,
// validate, move the focus or pass on a command, and the rules around them
// that need no screen: how long a data-entry loop waits for an event, when
// the form's timer is due, which pending errors are never shown, and when a
// window closes because its process is ending.
#pragma once

#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The internal event types (EventRecord::what) of a form window. The classic
// types below 16 (mouse down 1, key down 3, auto-key 5, update 6, activate 8)
// keep the toolbox's numbers; any other type gets only the common steps.
enum : UInt16 {
  kFormEventOpenForm = 16,
  kFormEventCloseForm = 17,
  kFormEventIdle = 18,
  kFormEventCheckRecord = 19,  // answer in message: 0 may save, 1 refused
  kFormEventLoadRecord = 21,
  kFormEventUnloadRecord = 22,
  kFormEventClearMarks = 31,
  kFormEventLeaveDialog = 32,
  kFormEventOutsideCall = 33,
  kFormEventAcceptEntry = 34,  // answer in message: 1 accepted
  kFormEventSizeChanged = 35,
  kFormEventMenuChoice = 36,  // message: menu * 65536 + item
  kFormEventApplyPending = 37,
  kFormEventActivation = 38,  // modifiers bit 0: gains the active state
  kFormEventWheel = 39,       // message: delta; modifiers 0x0200: horizontal
  kFormEventCommand = 40,     // message: four-character command
  kFormEventTextInput = 44,
  kFormEventFormClosing = 70,
  kFormEventBrowserValues = 99,
  kFormEventBrowserRequest = 100,
};

// The longest wait of a data-entry loop for an event, in ticks, for a form
// timer period: 0 for every idle pass (-1), 5 without a timer (0), else the
// period up to 5.
SInt32 IdleWaitTicksForPeriod(SInt32 timerPeriod);

// Whether the form timer fires at `now`: a period of -1 fires every pass, 0
// never, else once more than `period` ticks lie between `now` and the last
// tick (either way round, so a clock set back does not stall it).
bool IsFormTimerDue(SInt32 timerPeriod, SInt32 lastTimerTick, UInt32 now);

// Pending language errors the window leaves unshown after its event (a
// method's own stop and the two user cancels).
bool IsSilentPendingError(SInt32 code);

// Whether the process or the program is ending: the process was asked to
// end, the program shuts down or quitting was requested. A window opened
// while this holds keeps its close until the ending reaches it by other
// means; one opened before closes as cancelled after its next event.
bool IsProcessEndingForForms();

}  // namespace forms
