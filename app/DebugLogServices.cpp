#include "app/DebugLogServices.h"

#include "app/AppearanceServices.h"
#include "engine/structure/DatabaseParameters.h"
#include "language/core/MethodCalls.h"
#include "server/clients/DebugLog.h"
#include "shell/ApplicationSteps.h"

namespace app {

void InstallDebugLoggerSteps() {
  // The resource bitmap cache waits for the forms run time: none is made.
  // The slot's order: the window layer's kind table (it takes the handlers
  // the services installed before start-up), the appearance manager, then
  // the logger.
  shell::SetStartupStep(shell::StartupStep::kStartWindowLayer, StartWindowLayer);
  shell::SetQuitStep(shell::QuitStep::kDeleteDebugLogger, [](bool) {
    server::DeleteResBitmapCache();
    server::DeleteDebugLogger();
  });
}

void InstallDebugLogServices() {
  DatabaseParameterHooks& parameters = ParameterHooks();
  parameters.debugLogIsOpen = server::VDebugLogger::IsOn;
  parameters.openDebugLog = server::VDebugLogger::Open;
  parameters.closeDebugLog = server::VDebugLogger::Close;

  language::DebugLogHooks& log = language::DebugLog();
  log.beginMethod = server::VDebugLogger::BeginMethod;
  log.endMethod = server::VDebugLogger::EndMethod;
  log.beginErrorHandler = server::VDebugLogger::BeginErrorHandler;
  log.endErrorHandler = server::VDebugLogger::EndErrorHandler;
  log.beginCommand = server::VDebugLogger::BeginCommand;
  log.endCall = server::VDebugLogger::EndCall;
  log.beginTrigger = server::VDebugLogger::BeginTrigger;
  log.endTrigger = server::VDebugLogger::EndTrigger;
  log.beginFormEvent = server::VDebugLogger::BeginFormEvent;
  log.endFormEvent = server::VDebugLogger::EndFormEvent;
  log.beginObjectEvent = server::VDebugLogger::BeginObjectEvent;
  log.endObjectEvent = server::VDebugLogger::EndObjectEvent;
}

}  // namespace app
