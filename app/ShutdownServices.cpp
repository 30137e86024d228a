/*
 * Registers the quit-notice setting and answers two questions from shared state: whether a process
 * holds the exclusive transaction, and whether the database is open.
 */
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
}

// Process number 0 stands for no holder.
bool ExclusiveTransactionHeld() { return TransactionGates().exclusiveProcess != 0; }

bool ServedDatabaseOpen() { return shell::AppGlobals().databaseOpen != 0; }

}  // namespace app
