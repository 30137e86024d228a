#include "server/web/protocol/WebProcess.h"

#include "server/clients/NetComponentHost.h"
#include "server/web/protocol/WebServer.h"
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
  if (self == nullptr || self->webConnection == 0) return;
  (void)CloseStreamConnection(self->webConnection, self->webComponent);
  self->webConnection = 0;
  self->connectionLost = 0;
}

void WebConnectionProcess(SInt32 connection, SInt16 component, SInt32 clientAddress,
                          SInt32 serverAddress) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  self->webProcess = 1;
  self->kind = shell::kWebProcessKind;
  self->webConnection = connection;
  self->webComponent = component;
  self->webClientAddress = clientAddress;
  self->webServerAddress = serverAddress;
  self->webReplyStates[0] = -2;
  self->webReplyStates[1] = -2;
  shell::ClearWaitForStart();
  shell::YieldProcess();
  const WebProcessHookSet& hooks = WebProcessHooks();
  if (hooks.processStarts) hooks.processStarts();
  for (;;) {
    bool reusable = true;
    while (self->webConnection != 0) {
      WebRequestOutcome outcome;
      if (hooks.serveRequest && !self->abortRequested && !WebServer().stopping)
        outcome = hooks.serveRequest();
      reusable = reusable && outcome.reusable;
      if (!outcome.keepConnection) CloseWebConnection();
    }
    self->kind = shell::kWebProcessKind;
    if (!reusable || !WaitForWebConnection()) break;
  }
  if (hooks.processEnds) hooks.processEnds();
  self->webProcess = 0;
}

}  // namespace server
