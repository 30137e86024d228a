/*
 * Sends events to plug-in areas with the area recorded as current, and answers the framework's
 * questions about an area through hooks. An event arriving through the hook is matched from its
 * record handle to a form object, passes through CallExternalArea, which sets the shared call
 * state, and goes on to the gate. The state is put back when the gate returns. The hooks are set
 * or cleared together.
 */
#include "forms/entry/ui/CallExternalArea.h"

#include "engine/structure/TableStructureList.h"
#include "forms/runtime/FormRecords.h"
#include "forms/runtime/VDBTableContext.h"
#include "forms/runtime/ui/ExternalAreaGate.h"
#include "forms/runtime/ui/VFormContext.h"
#include "forms/runtime/ui/VFormObject.h"
#include "framework/system/ExternalAreaEvents.h"
#include "language/core/PluginRoutines.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "plugins/loading/PluginTable.h"

namespace forms {
namespace {

// ExternalAreaCalls hands out a reference to this one state, so a caller inside an area call sees
// the area set for it.
ExternalAreaCallState gCalls;

void AreaObjectText(Handle object, SInt16* font, UInt8* style, SInt16* size) {
  *font = VariableObjectRecord::fontNumber::Get(object);
  *style = VariableObjectRecord::fontStyle::Get(object);
  *size = VariableObjectRecord::fontSize::Get(object);
}

void* AreaAppearanceHandler(Handle object) {
  return VariableObjectRecord::lookHandler::Get(object);
}

void* AreaCurrentPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

void* AreaCurrentPortWindow() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port != nullptr ? GetWindowFromPort(port) : nullptr;
}

// Routine numbers count from 1, so routine 1 reads routines[0]. A number below 1 or past the table
// answers 0.
SInt32 AreaObjectPlugin(Handle object) {
  const SInt16 routine = FindAreaRoutine(object);
  const auto& routines = language::PluginRoutineTables().routines;
  if (routine < 1 || size_t(routine) > routines.size()) return 0;
  return routines[size_t(routine - 1)].plugin;
}

// A plug-in of the 6.6 interface (its start answer) takes the extended
// area events.
bool WantsExtendedAreaEvents(SInt32 plugin) {
  const plugins::PluginEntry* entry = plugins::PluginAt(SInt16(plugin));
  return entry != nullptr && entry->api66 != 0;
}

// Mode 0 sends the initial event and any other mode sends as is. A record without a form object is
// sent straight to the gate, because CallExternalArea does nothing for a null area; the current
// area then stays unchanged.
void SendToArea(Handle object, SInt16 mode) {
  VFormObject* area = VFormObject::OfRecord(object);
  CallExternalArea(area != nullptr ? area->GetContext() : nullptr, area,
                   mode == 0 ? kAreaSendInit : kAreaSendAsIs);
  if (area == nullptr) SendExternalAreaEvent(object, mode == 0 ? kAreaSendInit : kAreaSendAsIs);
}

SInt16 AreaTableCount() { return OpenTableStructures().Count(); }

// Answers 0 when the object, its context or the table context is missing.
SInt16 AreaContextTableNumber(Handle object) {
  VFormObject* area = VFormObject::OfRecord(object);
  VFormContext* context = area != nullptr ? area->GetContext() : nullptr;
  return context != nullptr && context->tableContext != nullptr
             ? context->tableContext->GetTableNumber()
             : SInt16(0);
}

}  // namespace

ExternalAreaCallState& ExternalAreaCalls() { return gCalls; }

void CallExternalArea(VFormContext*, VFormObject* area, UInt8 mode) {
  if (area == nullptr) return;
  // Saves the whole state by value: if area A's event leads to a call for area B, A is current
  // again with inAreaCall still 1 once B returns.
  const ExternalAreaCallState saved = gCalls;
  gCalls.currentArea = area;
  gCalls.inAreaCall = 1;
  SendExternalAreaEvent(area->GetObjectRecord(), mode);
  gCalls = saved;
}

// Passing false sets each of these hooks to null, so none keeps pointing at a function here.
void InstallExternalAreaHooks(bool install) {
  ExternalAreaHooks& hooks = CurrentExternalAreaHooks();
  hooks.objectText = install ? AreaObjectText : nullptr;
  hooks.appearanceHandler = install ? AreaAppearanceHandler : nullptr;
  hooks.currentPort = install ? AreaCurrentPort : nullptr;
  hooks.currentPortWindow = install ? AreaCurrentPortWindow : nullptr;
  hooks.objectPlugin = install ? AreaObjectPlugin : nullptr;
  hooks.wantsExtendedAreaEvents = install ? WantsExtendedAreaEvents : nullptr;
  hooks.sendExternalAreaEvent = install ? SendToArea : nullptr;
  hooks.tableCount = install ? AreaTableCount : nullptr;
  hooks.contextTableNumber = install ? AreaContextTableNumber : nullptr;
}

}  // namespace forms
