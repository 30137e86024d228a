#include "app/DatabaseMethodServices.h"

#include "language/core/MethodCalls.h"
#include "shell/ApplicationSteps.h"
#include "shell/ui/Alerts.h"

namespace app {

void InstallDatabaseMethodServices() {
  // The quit sequence runs only the shutdown method through this entry.
  shell::CurrentApplicationQueries().runDatabaseMethod = [](SInt16 methodId) {
    language::RunDatabaseMethod(methodId, kShutdownDatabaseMethod);
  };
  language::MethodCallSeams().stackOverflowAlert = shell::ShowStackOverflowAlert;
}

void RemoveDatabaseMethodServices() {
  shell::CurrentApplicationQueries().runDatabaseMethod = nullptr;
  language::MethodCallSeams().stackOverflowAlert = nullptr;
}

}  // namespace app
