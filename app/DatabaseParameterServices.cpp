// Connecting the database parameters to the shell and the engine.
#include "app/DatabaseParameterServices.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/OpeningSteps.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ServerPublication.h"
#include "engine/structure/StructureObjects.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestLogger.h"
#include "server/tcpip/TcpComponent.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/Scheduler.h"
#include "shell/SchedulerSettings.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

constexpr SInt32 kHostSelDatabaseTimeout = 554;
constexpr SInt32 kHostSelServerConnection = 552;

bool TableFieldsOfRunningProcess(SInt16 table, TableParameterFields* out) {
  TableState* state = GetTableState(table);
  if (!state) return false;
  out->sortThreshold = &state->sortThreshold;
  out->thresholdFlag = &state->thresholdFlag;
  out->indexThreshold = &state->indexThreshold;
  out->queryThreshold = &state->queryThreshold;
  return true;
}

bool FieldsOfRunningProcess(ProcessParameterFields* out) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (!self) return false;
  out->formToHtmlMode = &self->formToHtmlMode;
  out->nextReadTimeout = &self->nextReadTimeout;
  return true;
}

// The shell stores the scheduler's settings among the open structure's own
// resources (ids 1 to 3 included): the block is written through to the file
// and the shell's copy freed; the result goes to the resource error word.
void AddStructureBlock(Handle block, ResType type, SInt16 id) {
  const OSErr err = WritePrefHandle(type, id, block, true);
  DisposeHandle(block);
  platform::gProcessGlobals.resourceError = err;
}

// Host selector 554: the client/server time-out of table 1, with the
// block's handle field as the value and its byte 8 as the set flag.
void ServeDatabaseTimeout(HostParamBlock* block) {
  const SInt32 value = SInt32(reinterpret_cast<std::intptr_t>(block->handleOrPtr));
  block->answer =
      GetSetDatabaseParameter(1, kParamClientServerTimeout, block->byte8, value, nullptr, nullptr);
  block->error = noErr;
}

// Host selector 552, the server choice: this program is the server and has
// no server-connection dialog, so the choice is always cancelled. A caller
// reads the result through the cell handleOrPtr refers to: -1, which stays
// readable after the call; the server name is empty.
void ServeServerChoice(HostParamBlock* block) {
  static intptr_t cell;
  cell = -1;
  block->text[0] = 0;
  block->handleOrPtr = &cell;
  block->error = userCanceledErr;
}

// The database's client address list goes to the built-in component's
// filter; an entry without pattern (null) says nothing and is left out. A
// list left with no entry removes the filter: every address is admitted.
void GiveAddressListToNetwork(char** list, SInt32 count) {
  std::vector<std::string> patterns;
  for (SInt32 i = 0; i < count; ++i)
    if (list[i] != nullptr) patterns.emplace_back(list[i]);
  if (server::SetAddressFilter(patterns) != 0) {
    platform::Log(platform::LogLevel::kWarning,
                  "the client address list is not applied: no TCP/IP component is registered");
    return;
  }
  if (!patterns.empty())
    platform::Logf(platform::LogLevel::kInfo,
                   "clients are admitted by the database's address list (%d entries)",
                   int(patterns.size()));
}

// The running process's client connection on the built-in component, whose
// option 'ndel' the no-delay selector reads and sets; 0 when the process
// serves no connection of that component.
SInt32 ConnectionOfRunningProcess() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (!self || self->connectionRef == 0) return 0;
  if (self->clientNumber != server::FindNetComponentByKey(server::kTcpComponentKey)) return 0;
  return self->connectionRef;
}

bool GetNoDelayOfRunningConnection(SInt32* value) {
  const SInt32 connection = ConnectionOfRunningProcess();
  if (connection == 0) return false;
  *value = server::GetNoDelayOption(connection);
  return true;
}

void SetNoDelayOfRunningConnection(SInt32 value) {
  const SInt32 connection = ConnectionOfRunningProcess();
  if (connection == 0) return;
  IgnoreError(server::SetNoDelayOption(connection, value != 0),
              "a connection that is closing keeps its option");
}

// Once the database is open: the scheduler runs with the structure's
// settings ('schd' 2, written with preset 1 when it has none) and the network
// components get the client address list.
OSErr TakeDatabaseSettings() {
  IgnoreError(shell::LoadSchedulerSettings(), "without settings preset 1 runs and is written");
  IgnoreError(HandAddressListToNetwork(), "without a list the components take every address");
  return noErr;
}

}  // namespace

void ConnectDatabaseParameters() {
  DatabaseParameterHooks& hooks = ParameterHooks();
  hooks.tableFields = TableFieldsOfRunningProcess;
  hooks.processFields = FieldsOfRunningProcess;
  hooks.readSchedulerSettings = shell::ReadSchedulerSettings;
  hooks.writeSchedulerSettings = shell::WriteSchedulerSettings;
  hooks.getSchedulerPreset = shell::GetSchedulerPreset;
  hooks.applySchedulerSettings = shell::ApplySchedulerSettings;
  hooks.runningMaximumTimeout = [] { return SInt32(shell::Scheduler().eventTimeoutMax); };
  hooks.cacheBytes = [] { return shell::AppGlobals().cacheBytes; };
  hooks.requestLogNumber = server::GetRequestLogParameter;
  hooks.openRequestLogNumber = server::SetRequestLogParameter;
  hooks.closeRequestLog = [] { server::SetRequestLogParameter(0); };
  hooks.getConnectionNoDelay = GetNoDelayOfRunningConnection;
  hooks.setConnectionNoDelay = SetNoDelayOfRunningConnection;
  ServerPublicationHooks().setNetComponentsAddressList = GiveAddressListToNetwork;
  shell::ShellServices& services = shell::CurrentShellServices();
  services.addPseudoResource = AddStructureBlock;
  services.saveStructurePreferences = TouchStructurePrefsResource;
  SetOpeningStep(OpeningStep::kTakeDatabaseSettings, TakeDatabaseSettings);
  plugins::SetHostSelector(kHostSelDatabaseTimeout, ServeDatabaseTimeout);
  plugins::SetHostSelector(kHostSelServerConnection, ServeServerChoice);
}

void DisconnectDatabaseParameters() {
  ParameterHooks() = DatabaseParameterHooks{};
  ServerPublicationHooks() = PublicationHooks{};
  SetOpeningStep(OpeningStep::kTakeDatabaseSettings, nullptr);
  shell::CurrentShellServices().addPseudoResource = nullptr;
  shell::CurrentShellServices().saveStructurePreferences = nullptr;
  plugins::SetHostSelector(kHostSelDatabaseTimeout, nullptr);
  plugins::SetHostSelector(kHostSelServerConnection, nullptr);
}

}  // namespace app
