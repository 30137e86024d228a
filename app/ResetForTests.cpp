/*
 * Two resets, the wider calling the narrower, put program-wide variables back by plain assignment,
 * a default-built struct replacing whatever hooks or services were installed.
 */
#include "app/ResetForTests.h"

#include "app/ServerSession.h"
#include "app/ServerShutdown.h"
#include "engine/data/base/EngineYield.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/StructureDataPairing.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/ResetForTests.h"
#include "shell/ServerSettings.h"
#include "shell/ui/ResetUiForTests.h"

namespace app {

void ResetForTests() {
  CurrentServerShutdownHooks() = ServerShutdownHooks{};
  CurrentServerSessionHooks() = ServerSessionHooks{};
  // Rests at -2, not at zero like the flags below.
  ServerQuitMode = -2;
  ServerQuitRequested = 0;
  ServerShuttingDown = 0;
  ServerQuitRetried = 0;
  SessionStopRequested = 0;
}

void ResetServedSessionForTests() {
  // The host goes first, while the state reset below is still as the session left it.
  server::RemoveNetworkHost();
  server::ResetForTests();
  shell::ResetServerSettingsForTests();
  YieldHooks().processNumber = nullptr;
  ClearIndexJobs();
  StructurePairingServices() = PairingServices{};
  ResetForTests();
  shell::ResetUiForTests();
}

}  // namespace app
