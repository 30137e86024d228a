// The one gate of plug-in area events. Every exchange between the program
// and a plug-in (external) area of a form is one event handed to the area's
// routine through SendExternalAreaEvent: the callers (the form's plug-in
// area objects, key handling, printing) fill ExternalAreaEvent
// (framework/system/ExternalAreaEvents.h) before the call and read the
// routine's answer from it afterwards.
//
// The gate finds the routine, keeps the area's state (its reference, its
// init and activation states) in the area's object record, makes the call
// and copies the answer back. Two kinds of routine serve an area:
// - a plug-in routine (a command named "%..." or "_..."), found by the
//   name the record's format holds, or by the routine number the record
//   marks; it is called through CallAreaRoutine, the one call path that the
//   areas of windows of their own (plugins/host/ui/PluginAreas.cpp) take
//   too;
// - an area procedure of the program (the framework's dialogs draw their
//   areas themselves): the variable named like the area with "#" appended
//   holds the id under which the procedure was registered here. A number
//   that names no live registered procedure is never called: the area then
//   answers 4444 as one without a routine does.
//
// The area reference of a plug-in routine is the routine's own 32-bit
// number; that of an area procedure is pointer-wide, so the record keeps
// it as an id of the form slot registry (forms/runtime/FormSlotRegistry.h).
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/Events.h"
#include "platform/MacTypes.h"

namespace forms {

// The rectangle of print event 29 (instead of the object's own); the
// caller sets it.
inline Rect ExternalAreaRect = {0, 0, 0, 0};

// The modes of SendExternalAreaEvent.
enum : UInt8 {
  kAreaSendInit = 0,        // becomes event 16, states cleared, reference 0 passed
  kAreaSendAsIs = 1,        // ExternalAreaEvent as the caller left it
  kAreaSendDeinit = 2,      // becomes event 17
  kAreaSendMouseMoved = 3,  // becomes event 18
};

// The message of an area that no routine serves; nothing was called.
inline constexpr UInt32 kAreaNoRoutineAnswer = 4444;
// The marker of a record whose routine is given by number.
inline constexpr UInt8 kAreaRoutineByNumber = 0xFE;

// ---- Area procedures: a registry of ids.

// The id of the procedure (the same id for the same procedure, never 0);
// 0 for null.
SInt32 RegisterAreaProcedure(HostAreaEventProc procedure);
// Takes the procedure out: its id names nothing from now on.
void UnregisterAreaProcedure(HostAreaEventProc procedure);
// The live procedure of an id; null for 0 or any other number.
HostAreaEventProc AreaProcedureOfId(SInt32 id);
void ResetAreaProceduresForTests();

// ---- Plug-in routines.

// The routine position (from 1) of an area routine by name; 0 when no
// loaded routine has that name.
SInt16 FindAreaRoutineByName(ConstStr255Param name);
// The routine of an area's record: the routine number when the record
// marks it (kAreaRoutineByNumber), else the routine its format names, else
// for display kind 10 the first routine of the first plug-in; 0 for none.
SInt16 FindAreaRoutine(Handle record);
// Calls area routine `routine` with the event (which it may change to
// answer), the area's state, the call mode (0 creation, 1 an event, 2
// closing) and the area's name (length-prefixed, nil when it has none):
// the routine's parameters are those four addresses, in that order. False
// when there is no such routine or it may not be called.
bool CallAreaRoutine(SInt16 routine, HostAreaEvent* event, HostAreaState* state, SInt16 mode,
                     ConstStr255Param name = nullptr);

// ---- The gate.

// Sends ExternalAreaEvent to the area of a variable record of display kind
// 10 or 11 in `mode`; the answer is in ExternalAreaEvent and the record's
// area reference. Events 21 and 22, 40 and 41 alternate with the record's
// init and activation states: one that would repeat the state is not
// passed and ExternalAreaEvent comes back as sent. The current resource
// file and the current port's clip are what they were.
void SendExternalAreaEvent(Handle record, UInt8 mode);

// The area's init state (events 21/22) and activation state (40/41) as
// the gate keeps them.
UInt8 AreaInitState(Handle record);
UInt8 AreaActivationState(Handle record);
// The area reference the routine left (a plug-in routine's number).
SInt32 AreaReference(Handle record);

// ---- The pending object event: a form event code that an area sets for
// the form to raise after its answer 301; 19 when none is pending.
inline constexpr UInt8 kNoPendingAreaEvent = 19;
UInt8& PendingAreaObjectEvent();

// ---- The plug-in area objects a form context starts and ends
// (VFormContext::InitPluginAreas and DeinitPluginAreas walk them). The
// class is VFormObject_Plugin (forms/entry/ui).
class IExternalAreaObject {
 public:
  virtual ~IExternalAreaObject() = default;
  // how 1: the rows of a list form; else the form itself.
  virtual void InitArea(SInt32 how) = 0;
  virtual void DeinitArea(SInt32 how) = 0;
  // The form is being closed (cancelled: the form's cancelled flag).
  virtual void NotifyClosing(bool cancelled) = 0;
};

}  // namespace forms
