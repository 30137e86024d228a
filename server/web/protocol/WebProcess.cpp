#include "server/web/protocol/WebProcess.h"

#include "server/clients/NetComponentHost.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDialogFlags.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebLog.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/TaskUser.h"

namespace server {

WebProcessHookSet& WebProcessHooks() {
  static WebProcessHookSet hooks;
  return hooks;
}

void CloseWebConnection() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* web = CurrentWebFields();
  if (self == nullptr || web == nullptr) return;
  // A connection that failed (-10002) is gone already.
  if (web->connection != 0 && web->lastWebError != -10002)
    (void)CloseStreamConnection(web->connection, web->component);
  web->connection = 0;
  self->webConnection = 0;
  self->connectionLost = 0;
}

void TakeWebConnection(shell::taskuser& process, WebTaskFields& web,
                       const WebConnectionHandOver& handed) {
  process.webConnection = handed.connection;
  process.kind = shell::kWebProcessKind;
  web.connection = handed.connection;
  web.component = handed.component;
  web.clientAddress = handed.clientAddress;
  web.serverAddress = handed.serverAddress;
  web.carried = handed.arrived;
  web.connectionRequests = handed.requestCount;
}

void WebConnectionProcess(const WebConnectionHandOver& handed) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* fields = CurrentWebFields();
  if (self == nullptr || fields == nullptr) {
    (void)CloseStreamConnection(handed.connection, handed.component);
    shell::ClearWaitForStart();
    return;
  }
  WebTaskFields& web = *fields;
  self->webProcess = 1;
  TakeWebConnection(*self, web, handed);
  web.sessionIndex = -2;
  web.sessionKey = -2;
  web.ownSessionKey = 0;
  web.pageCounter = 0;
  web.defaultPage = ProcessHomePage(self);
  shell::ClearWaitForStart();
  shell::YieldProcess();
  const WebProcessHookSet& hooks = WebProcessHooks();
  for (;;) {
    bool reusable = true;
    while (web.connection != 0) {
      WebRequestOutcome outcome;
      if (hooks.serveRequest && !self->abortRequested && !WebServer().stopping) {
        // The request's forms are pages (WebDialogFlags.h).
        const WebDialogFlags dialogs(true);
        outcome = hooks.serveRequest();
      }
      reusable = reusable && outcome.reusable;
      if (!outcome.keepConnection) {
        CloseWebConnection();
      } else if (web.carried.empty() && web.context != nullptr &&
                 HoldWebConnection(web.context->GetRequestCount())) {
        // The listener waits for the next request; the process is free.
        web.connection = 0;
        self->webConnection = 0;
      }
    }
    self->kind = shell::kWebProcessKind;
    if (!reusable || !WaitForWebConnection()) break;
  }
  FlushWebLog(true);
  self->webProcess = 0;
  ReleaseWebFields(self);
}

}  // namespace server
