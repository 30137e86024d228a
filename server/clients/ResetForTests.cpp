/*
 * Runs each client module's own reset and overwrites the hook tables with default-constructed
 * values, so that one test case's settings do not carry into the next.
 */
#include "server/clients/ResetForTests.h"

#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcedure.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/DebugLog.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslSecurity.h"

namespace server {

void ResetForTests() {
  ResetNetComponentHostForTests();
  ResetLoopbackComponent();
  UnloadSslBundle();
  ClearSslCertificatePaths();
  // Assigning a whole default struct also clears hooks that are added to it later.
  SslBundle() = SslBundleHooks{};
  SetWebSslEnabled(false);
  SetSecureWebListenerSwitch(false);
  ResetRequestDispatcher();
  ResetClientLoginState();
  ResetDebugLogForTests();
  ResetDurabilityRefusalsForTests();
  ClientProcedureSlots() = ClientProcedureHandOver{};
}

}  // namespace server
