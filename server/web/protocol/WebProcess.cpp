#include "server/web/protocol/WebProcess.h"

#include <utility>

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

namespace {

// The per-client start of a web process's fields.
void StartWebClientFields(shell::taskuser& self, WebTaskFields& web) {
  web.sessionIndex = -2;
  web.sessionKey = -2;
  web.ownSessionKey = 0;
  web.pageCounter = 0;
  web.defaultPage = ProcessHomePage(&self);
}

}  // namespace

shell::taskuser* RenewWebProcessForNextClient() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->webServer == nullptr) return nullptr;
  auto* old = static_cast<WebTaskFields*>(self->webServer);
  if (old->connection != 0) return nullptr;
  // Only the buffers' room and the request context (made afresh by every
  // request) go on; what a method left in the fields (paging, a pending
  // error, a session held) goes with them.
  auto* fresh = new WebTaskFields;
  std::swap(fresh->request, old->request);
  std::swap(fresh->reply, old->reply);
  std::swap(fresh->scratch, old->scratch);
  std::swap(fresh->context, old->context);
  ReleaseWebFields(self);
  shell::taskuser* listener = WebServer().listenerProcess > 0
                                  ? shell::GetProcessContext(WebServer().listenerProcess)
                                  : nullptr;
  shell::taskuser* renewed = shell::RenewRunningProcessContext(listener);
  if (renewed == nullptr) {
    delete fresh;
    return nullptr;
  }
  renewed->webServer = fresh;
  renewed->webProcess = 1;
  renewed->kind = shell::kWebProcessKind;
  StartWebClientFields(*renewed, *fresh);
  return renewed;
}

void WebConnectionProcess(const WebConnectionHandOver& handed) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* web = CurrentWebFields();
  if (self == nullptr || web == nullptr) {
    (void)CloseStreamConnection(handed.connection, handed.component);
    shell::ClearWaitForStart();
    return;
  }
  self->webProcess = 1;
  TakeWebConnection(*self, *web, handed);
  StartWebClientFields(*self, *web);
  shell::ClearWaitForStart();
  shell::YieldProcess();
  const WebProcessHookSet& hooks = WebProcessHooks();
  for (;;) {
    bool reusable = true;
    while (web->connection != 0) {
      WebRequestOutcome outcome;
      if (hooks.serveRequest && !self->abortRequested && !WebServer().stopping) {
        // The request's forms are pages (WebDialogFlags.h).
        const WebDialogFlags dialogs(true);
        outcome = hooks.serveRequest();
      }
      reusable = reusable && outcome.reusable;
      if (!outcome.keepConnection) {
        CloseWebConnection();
      } else if (web->carried.empty() && web->context != nullptr &&
                 HoldWebConnection(web->context->GetRequestCount())) {
        // The listener waits for the next request; the process is free.
        web->connection = 0;
        self->webConnection = 0;
      }
    }
    self->kind = shell::kWebProcessKind;
    if (!WebProcessMayWait()) break;
    if (!reusable) {
      // What the method left (process variables, selections and current
      // records, sets, locks, the user, the web fields) ends with its
      // context; the next client gets a context of its own on this fiber.
      self = RenewWebProcessForNextClient();
      // No memory for the new context: the process has none and ends.
      if (self == nullptr) return;
      web = CurrentWebFields();
    }
    if (!WaitForWebConnectionNow()) break;
  }
  FlushWebLog(true);
  self->webProcess = 0;
  ReleaseWebFields(self);
}

}  // namespace server
