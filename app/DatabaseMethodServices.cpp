#include "app/DatabaseMethodServices.h"

#include "engine/data/records/CurrentRecord.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodCalls.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationSteps.h"
#include "shell/ErrorReporting.h"
#include "shell/ui/Alerts.h"

namespace app {

SInt16 DatabaseMethodId(SInt16 entry) {
  // 'DBPR' 0 holds ten method ids, -1 for none; a shorter or missing table
  // names no method for the entries it lacks.
  Handle table = GetPseudoResource('DBPR', 0, false);
  if (table == nullptr) return -1;
  SInt16 id = -1;
  if (entry >= 0 && GetHandleSize(table) >= Size(2 * (entry + 1)))
    id = SInt16(platform::ReadBE16(reinterpret_cast<const UInt8*>(*table) + 2 * entry));
  return id;
}

StartupMethodMarks& StartupMethod() {
  static StartupMethodMarks marks;
  return marks;
}

void RunServerStartupMethod() {
  const SInt16 methodId = DatabaseMethodId(kStartupMethodEntry);
  if (methodId != 0 && methodId != -1) {
    StartupMethod().running = 1;
    shell::LanguageErrorCode() = 0;
    language::RunDatabaseMethod(methodId, kStartupDatabaseMethod);
    // What the method left loaded is not the opening process's to keep.
    ReleaseProcessRecords();
    StartupMethod().running = 0;
  }
  StartupMethod().done = 1;
}

void InstallDatabaseMethodServices() {
  // The quit sequence runs only the shutdown method through this entry.
  shell::CurrentApplicationQueries().shutdownMethodId = [] {
    return DatabaseMethodId(kShutdownMethodEntry);
  };
  shell::CurrentApplicationQueries().runDatabaseMethod = [](SInt16 methodId) {
    language::RunDatabaseMethod(methodId, kShutdownDatabaseMethod);
  };
  language::MethodCallSeams().stackOverflowAlert = shell::ShowStackOverflowAlert;
}

void RemoveDatabaseMethodServices() {
  StartupMethod() = StartupMethodMarks{};
  shell::CurrentApplicationQueries().shutdownMethodId = nullptr;
  shell::CurrentApplicationQueries().runDatabaseMethod = nullptr;
  language::MethodCallSeams().stackOverflowAlert = nullptr;
}

}  // namespace app
