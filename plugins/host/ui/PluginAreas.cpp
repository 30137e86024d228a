#include "plugins/host/ui/PluginAreas.h"

#include <cstddef>

#include "forms/runtime/ui/ExternalAreaGate.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/core/PluginRoutines.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ui/ExternalWindows.h"

namespace plugins {
namespace {

// The area event and state cross as the C views of the interface.
static_assert(sizeof(HostAreaEvent) == sizeof(EventRecord));
static_assert(offsetof(HostAreaEvent, message) == offsetof(EventRecord, message));
static_assert(offsetof(HostAreaEvent, when) == offsetof(EventRecord, when));
static_assert(offsetof(HostAreaEvent, whereV) == offsetof(EventRecord, where));
static_assert(offsetof(HostAreaEvent, modifiers) == offsetof(EventRecord, modifiers));

bool FindAreaRoutine(ConstStr255Param name, SInt16* routineNumber, SInt16* resourceId) {
  // The lookup and the call below are the forms' own: an area of a window
  // and an area of a form find and call their routines one way.
  const SInt16 routine = forms::FindAreaRoutineByName(name);
  if (routine < 1) return false;
  *routineNumber = routine;
  // The plug-in's number stands for its resources: the start-hidden test
  // reads its resource file.
  *resourceId = language::PluginRoutineTables().routines[size_t(routine - 1)].plugin;
  return true;
}

bool StartsHidden(SInt16 plugin) {
  const PluginEntry* entry = PluginAt(plugin);
  if (entry == nullptr || entry->resourceFile == -1) return false;
  const SInt16 saved = CurResFile();
  UseResFile(entry->resourceFile);
  const bool hidden = Count1Resources(kStartHiddenResource) > 0;
  UseResFile(saved);
  return hidden;
}

void* NewAreaRecord(SInt16 routineNumber) {
  const auto& routines = language::PluginRoutineTables().routines;
  if (routineNumber < 1 || size_t(routineNumber) > routines.size()) return nullptr;
  Handle object = NewHandleClear(kAreaObjectBytes);
  if (object == nullptr) return nullptr;
  auto* record = new PluginAreaRecord;
  record->formObject = object;
  record->routine = routineNumber;
  record->plugin = routines[size_t(routineNumber - 1)].plugin;
  return record;
}

void DisposeAreaRecord(void* areaRecord) {
  auto* record = static_cast<PluginAreaRecord*>(areaRecord);
  if (record == nullptr) return;
  if (record->formObject != nullptr) DisposeHandle(record->formObject);
  delete record;
}

HostAreaEvent ToHost(const EventRecord& e) {
  return HostAreaEvent{e.what, e.message, e.when, e.where.v, e.where.h, e.modifiers};
}
EventRecord FromHost(const HostAreaEvent& e) {
  return EventRecord{e.what, e.message, e.when, Point{e.whereV, e.whereH}, e.modifiers};
}

// The routine gets the event, the area's state and the mode; what it
// changes in the first two comes back.
void SendAreaEvent(void* areaRecord, shell::ExternalAreaState* state, SInt16 mode) {
  const auto* record = static_cast<const PluginAreaRecord*>(areaRecord);
  if (record == nullptr || state == nullptr) return;
  HostAreaEvent event = ToHost(ExternalAreaEvent);
  HostAreaState area{state->areaReference,   state->active,          state->fourthFlag,
                     state->portBounds.top,  state->portBounds.left, state->portBounds.bottom,
                     state->portBounds.right};
  if (!forms::CallAreaRoutine(record->routine, &event, &area, mode)) return;
  ExternalAreaEvent = FromHost(event);
  state->areaReference = area.areaReference;
  state->active = area.active;
  state->fourthFlag = area.fourthFlag;
}

}  // namespace

void InstallPluginAreaHooks() {
  shell::ExternalWindowHooks& hooks = shell::CurrentExternalWindowHooks();
  hooks.findPluginRoutine = FindAreaRoutine;
  hooks.startsHidden = StartsHidden;
  hooks.newAreaRecord = NewAreaRecord;
  hooks.disposeAreaRecord = DisposeAreaRecord;
  hooks.sendAreaEvent = SendAreaEvent;
}

void RemovePluginAreaHooks() { shell::CurrentExternalWindowHooks() = shell::ExternalWindowHooks{}; }

SInt16 AreaRecordPlugin(const void* areaRecord) {
  const auto* record = static_cast<const PluginAreaRecord*>(areaRecord);
  return record != nullptr ? record->plugin : SInt16(0);
}

}  // namespace plugins
