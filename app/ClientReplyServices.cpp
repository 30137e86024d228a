#include "app/ClientReplyServices.h"

#include "engine/index/jobs/IndexJobs.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/Progress.h"

namespace app {

void InstallClientReplyServices() {
  server::LoadRequestDispatcherSettings();
  server::InstallNoticeRequests();
  // Long work keeps its client's connection alive with empty replies.
  shell::CurrentProgressServices().sendEmptyClientReply = [] {
    server::SendClientReply(nullptr, 0, noErr);
  };
  // An index attached to or detached from a field changes the table's
  // field definitions, which every client workstation reloads.
  IndexJobHooks().structureChanged = server::NotifyTableStructureChanged;
}

}  // namespace app
