#include "app/ShutdownServices.h"

#include "app/ServerShutdown.h"
#include "engine/data/txn/Transactions.h"
#include "server/clients/NetComponentHost.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"

namespace app {

void InstallShutdownServices() {
  shell::RegisterServerSettingKey(
      kServerQuitMinutesSetting,
      "minutes of notice the clients get when a quit asks how to treat them (10)");
  ServerShutdownHooks& hooks = CurrentServerShutdownHooks();
  hooks.notifyComponents = [](bool goingDown) { server::NotifyNetComponentShutdown(goingDown); };
  hooks.exclusiveTransaction = [] { return TransactionGates().exclusiveProcess != 0; };
  hooks.databaseOpen = [] { return shell::AppGlobals().databaseOpen != 0; };
}

}  // namespace app
