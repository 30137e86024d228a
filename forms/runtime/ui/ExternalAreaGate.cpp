/*
 * Delivers one event to the code serving a plug-in area and brings the answer back through the
 * shared ExternalAreaEvent. A send first settles who serves the area: a registered procedure found
 * through a variable, else a plug-in routine found from the object record. It then adapts the
 * event to the mode, drops repeats of paired events, and makes the call with the reference and
 * states kept in the record. Callers fill ExternalAreaEvent before a send and read it right after,
 * since the next send reuses it.
 */
#include "forms/runtime/ui/ExternalAreaGate.h"

#include <cstring>
#include <vector>

#include "forms/runtime/FormRecords.h"
#include "forms/runtime/FormSlotRegistry.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/core/LangValue.h"
#include "language/core/MethodFrame.h"
#include "language/core/PluginRoutines.h"
#include "language/core/ValueNumbers.h"
#include "language/core/VariableAccess.h"
#include "platform/Resources.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "plugins/loading/PluginCalling.h"

namespace forms {
namespace {

// The event record and the area event cross as the C view of the interface.
static_assert(sizeof(HostAreaEvent) == sizeof(EventRecord));

// The registry keeps the procedures in the order of their ids; an id is
// its position plus one, and an unregistered procedure leaves a hole, so
// an id is never handed to another procedure.
std::vector<HostAreaEventProc>& AreaProcedures() {
  static std::vector<HostAreaEventProc> procedures;
  return procedures;
}

UInt8 gPendingObjectEvent = kNoPendingAreaEvent;

HostAreaEvent ToHostAreaEvent(const EventRecord& e) {
  return HostAreaEvent{e.what, e.message, e.when, e.where.v, e.where.h, e.modifiers};
}
EventRecord FromHostAreaEvent(const HostAreaEvent& e) {
  return EventRecord{e.what, e.message, e.when, Point{e.whereV, e.whereH}, e.modifiers};
}

// Codes in this range, both ends included, go to plug-in routines and skip the area procedures.
bool IsExtendedCode(UInt16 what) { return what >= 600 && what <= 650; }

// The area procedure the variable "<area name>#" names, or null: the
// variable holds a registry id, and only a live one counts.
HostAreaEventProc AreaProcedureOf(Handle record, ConstStr255Param areaName) {
  // A name of at most 30 characters leaves room for the "#" within 31.
  if (areaName[0] == 0 || areaName[0] >= 31) return nullptr;
  Str255 name;
  std::memcpy(name, areaName, size_t(areaName[0]) + 1);
  // The length grows first and then serves as the index: "vArea" goes from 5 to 6 and the mark
  // lands in name[6].
  name[++name[0]] = '#';
  VFormObject* object = VFormObject::OfRecord(record);
  VFormContext* context = object != nullptr ? object->GetContext() : nullptr;
  LangValue value;
  if (!GetTypedVariable(context != nullptr ? context->AsVariableProvider() : nullptr,
                        VariableObjectScope(record), name, &value, nullptr, nullptr, nullptr))
    return nullptr;
  const SInt32 id = ValueToLongint(&value);
  return id != 0 ? AreaProcedureOfId(id) : nullptr;
}

// The area's rectangle in its port: the run-time object's, else the
// record's.
Rect GateAreaRect(Handle record) {
  if (VFormObject* object = VFormObject::OfRecord(record)) return object->GetRectInWindow(-1);
  UInt8 b[8];
  FormObjectRecord::rect::Get(record, b);
  // The record keeps top, left, bottom and right as big-endian 16-bit numbers, so the bytes 0 and
  // 10 give 10. They are joined by hand to be independent of the machine's byte order.
  return Rect{SInt16((b[0] << 8) | b[1]), SInt16((b[2] << 8) | b[3]), SInt16((b[4] << 8) | b[5]),
              SInt16((b[6] << 8) | b[7])};
}

// The clip of the current port kept to the area while the routine runs.
class AreaClip {
 public:
  AreaClip(const Rect& area, bool active) {
    GetPort(&port_);
    if (!active || port_ == nullptr) return;
    saved_ = NewRgn();
    RgnHandle areaRgn = NewRgn();
    // If either region cannot be made, the other is released and the call goes ahead with the clip
    // unchanged.
    if (saved_ == nullptr || areaRgn == nullptr) {
      if (areaRgn != nullptr) DisposeRgn(areaRgn);
      if (saved_ != nullptr) DisposeRgn(saved_);
      saved_ = nullptr;
      return;
    }
    GetClip(saved_);
    RectRgn(areaRgn, &area);
    // Intersecting with the old clip keeps the routine from drawing where the caller had already
    // excluded it. The result goes into areaRgn, because saved_ must stay intact for the restore.
    SectRgn(saved_, areaRgn, areaRgn);
    SetClip(areaRgn);
    DisposeRgn(areaRgn);
  }
  // The routine may have switched ports. The clip belongs to the port it was taken from, so that
  // port is made current for the restore, and then the routine's choice of port is put back.
  ~AreaClip() {
    if (saved_ == nullptr) return;
    GrafPtr now = nullptr;
    GetPort(&now);
    SetPort(port_);
    SetClip(saved_);
    SetPort(now);
    DisposeRgn(saved_);
  }
  AreaClip(const AreaClip&) = delete;
  AreaClip& operator=(const AreaClip&) = delete;

 private:
  GrafPtr port_ = nullptr;
  RgnHandle saved_ = nullptr;
};

}  // namespace

// Registering a live procedure again finds its old position. After it has been taken out its slot
// is null and no longer matches, so a new registration gets a new id at the end.
SInt32 RegisterAreaProcedure(HostAreaEventProc procedure) {
  if (procedure == nullptr) return 0;
  auto& procedures = AreaProcedures();
  for (size_t i = 0; i < procedures.size(); ++i)
    if (procedures[i] == procedure) return SInt32(i + 1);
  procedures.push_back(procedure);
  return SInt32(procedures.size());
}

// The slot is cleared, not erased: with ids 1, 2 and 3, erasing the second would move the third to
// id 2 and break variables that hold 3.
void UnregisterAreaProcedure(HostAreaEventProc procedure) {
  for (HostAreaEventProc& p : AreaProcedures())
    if (p == procedure) p = nullptr;
}

HostAreaEventProc AreaProcedureOfId(SInt32 id) {
  const auto& procedures = AreaProcedures();
  // The lower bound is tested first because a negative id would turn into a huge size_t.
  if (id < 1 || size_t(id) > procedures.size()) return nullptr;
  return procedures[size_t(id - 1)];
}

void ResetAreaProceduresForTests() {
  AreaProcedures().clear();
  gPendingObjectEvent = kNoPendingAreaEvent;
}

UInt8& PendingAreaObjectEvent() { return gPendingObjectEvent; }

SInt16 FindAreaRoutineByName(ConstStr255Param name) {
  if (name == nullptr || name[0] == 0) return 0;
  const SInt16 routine = language::FindPluginRoutineByName(name, false);
  if (routine < 1) return 0;
  // Only an area routine takes an area's parameters: a command of the
  // same name would read them as its own.
  const auto& routines = language::PluginRoutineTables().routines;
  return routines[size_t(routine - 1)].areaFlag != 0 ? routine : SInt16(0);
}

// The order decides: a routine given by number wins, then display kind 10 takes the first
// plug-in's first routine without looking at the format, and the rest go by the name in the
// format. Each number is checked against the loaded routines, so a stale one gives 0.
SInt16 FindAreaRoutine(Handle record) {
  const auto& tables = language::PluginRoutineTables();
  if (VariableObjectRecord::areaRoutineMarker::Get(record) == kAreaRoutineByNumber) {
    const SInt16 number = VariableObjectRecord::areaRoutineNumber::Get(record);
    return number >= 1 && size_t(number) <= tables.routines.size() ? number : SInt16(0);
  }
  if (VariableObjectRecord::displayKind::Get(record) == 10) {
    if (tables.plugins.empty()) return 0;
    // The offset counts from 0 and routine numbers from 1: offset 0 is routine 1.
    const SInt32 first = SInt32(tables.plugins.front().routineOffset) + 1;
    return first >= 1 && size_t(first) <= tables.routines.size() ? SInt16(first) : SInt16(0);
  }
  Str255 name;
  VariableObjectRecord::format::Get(record, name);
  return FindAreaRoutineByName(name);
}

bool CallAreaRoutine(SInt16 routine, HostAreaEvent* event, HostAreaState* state, SInt16 mode,
                     ConstStr255Param name) {
  // The routine receives the address of the mode, so a write through it ends in this copy and is
  // not read back.
  SInt16 callMode = mode;
  void* parameters[4] = {event, state, &callMode, const_cast<unsigned char*>(name)};
  uintptr_t result = 0;
  return plugins::CallPluginRoutineByIndex(routine, parameters, &result, true);
}

UInt8 AreaInitState(Handle record) { return VariableObjectRecord::areaInitState::Get(record); }
UInt8 AreaActivationState(Handle record) {
  return VariableObjectRecord::areaActivationState::Get(record);
}
SInt32 AreaReference(Handle record) { return VariableObjectRecord::areaReference::Get(record); }

// A null record or one that is no external area returns at once with ExternalAreaEvent untouched,
// unlike an area without a routine, which answers 4444.
void SendExternalAreaEvent(Handle record, UInt8 mode) {
  if (record == nullptr || !IsExternalAreaObject(record)) return;
  const SInt16 resourceFile = CurResFile();
  // The work is done on a copy; the shared event is replaced just once, at the end.
  EventRecord local = ExternalAreaEvent;

  Str255 areaName;
  VariableObjectRecord::variableName::Get(record, areaName);
  HostAreaEventProc procedure = nullptr;
  SInt16 routine = 0;
  // This tests the code the caller left, before the mode below rewrites it.
  if (local.what != 26 && !IsExtendedCode(local.what))
    procedure = AreaProcedureOf(record, areaName);
  if (procedure == nullptr) routine = FindAreaRoutine(record);

  if (procedure == nullptr && routine == 0) {
    local.message = kAreaNoRoutineAnswer;
  } else {
    Rect area = local.what == 29 ? ExternalAreaRect : GateAreaRect(record);
    bool pass = true;
    UInt8 initState = AreaInitState(record);
    UInt8 activation = AreaActivationState(record);
    switch (mode) {
      // Creation starts from cleared states whatever the record held, so the next 21 or 40 passes
      // and a 22 or 41 does not.
      case kAreaSendInit:
        local.what = kAreaEventNotify;
        initState = activation = 0;
        break;
      case kAreaSendDeinit: local.what = 17; break;
      case kAreaSendMouseMoved: local.what = 18; break;
      default: break;
    }
    // The pairing rule: each of the pairs alternates, whatever the callers
    // send.
    const auto alternate = [&pass](UInt8& state, UInt8 from) {
      pass = state == from;
      state = UInt8(1 - from);
    };
    switch (local.what) {
      case 21: alternate(initState, 0); break;
      case 22: alternate(initState, 1); break;
      case 40: alternate(activation, 0); break;
      case 41: alternate(activation, 1); break;
      default: break;
    }
    // Stored before the call, so a routine that leads back to the record during the event already
    // finds the new states.
    if (mode == kAreaSendInit || pass) {
      VariableObjectRecord::areaInitState::Set(record, initState);
      VariableObjectRecord::areaActivationState::Set(record, activation);
    }
    if (pass) {
      // The narrowed clip is for plug-in routines found by name or kind; area procedures and
      // routines given by number draw under the caller's clip.
      const AreaClip clip(
          area, procedure == nullptr &&
                    VariableObjectRecord::areaRoutineMarker::Get(record) != kAreaRoutineByNumber);
      language::MethodFrame* const frame = language::CurrentMethodFrame();
      // The routine runs with no current method frame, so code it reaches does not take the
      // interrupted method's frame for its own. The frame is put back after the call.
      language::CurrentMethodFrame() = nullptr;
      HostAreaEvent event = ToHostAreaEvent(local);
      if (procedure != nullptr) {
        // An area procedure keeps a pointer-wide reference: the record holds
        // its slot id.
        void* reference = mode == kAreaSendInit
                              ? nullptr
                              : FormSlotObject(VariableObjectRecord::areaReference::Get(record));
        void* const before = reference;
        procedure(&reference, areaName, reinterpret_cast<intptr_t>(&area), &event);
        // When the procedure replaces or clears its reference, the old object's slot is dropped,
        // so the registry does not keep an entry for something the area has given up. An unchanged
        // reference keeps its slot.
        if (reference != before && before != nullptr) ForgetFormSlotObject(before);
        VariableObjectRecord::areaReference::Set(record, FormSlotId(reference));
      } else {
        HostAreaState state{mode == kAreaSendInit ? 0 : AreaReference(record),
                            activation,
                            initState,
                            area.top,
                            area.left,
                            area.bottom,
                            area.right};
        const SInt16 callMode = mode == kAreaSendInit     ? SInt16(0)
                                : mode == kAreaSendDeinit ? SInt16(2)
                                                          : SInt16(1);
        // Of the state, just the reference is taken back, and only after a successful call;
        // changes the routine makes to the states or rectangle are not stored.
        if (CallAreaRoutine(routine, &event, &state, callMode, areaName))
          VariableObjectRecord::areaReference::Set(record, state.areaReference);
      }
      local = FromHostAreaEvent(event);
      language::CurrentMethodFrame() = frame;
    }
  }
  // Reached on all paths past the first check: it carries the routine's answer, the 4444, or a
  // dropped event's message as sent.
  ExternalAreaEvent = local;
  // The routine may have made its own resource file current.
  UseResFile(resourceFile);
}

}  // namespace forms
