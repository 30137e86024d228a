#include "app/WebServerServices.h"

#include "app/NetworkServices.h"
#include "app/OpeningSteps.h"
#include "app/ServerSession.h"
#include "forms/entry/ui/FormDialogWebStep.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/commands/SelectionListCommands.h"
#include "language/commands/WebReplyCommands.h"
#include "language/commands/ui/RecordEntryCommands.h"
#include "language/core/InlineCommands.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "plugins/host/ApplicationServices.h"
#include "plugins/host/RegistrySelectors.h"
#include "plugins/host/SystemServices.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/forms/WebFormWaits.h"
#include "server/web/forms/ui/SessionFormPages.h"
#include "server/web/forms/ui/SessionSelectionPage.h"
#include "server/web/forms/ui/WebFormAreas.h"
#include "server/web/forms/ui/WebFormLoops.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/protocol/BrowserOpening.h"
#include "server/web/protocol/CgiScripts.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebFilters.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ApplicationSteps.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/Help.h"

namespace app {
namespace {

// DISPLAY SELECTION and MODIFY SELECTION in a web process: the list page,
// the records opened from it as form pages.
SInt16 RunWebSelectionList(const language::commands::SelectionListRequestRecord& request) {
  return server::RunListLoop(request.table, request.modify, request.firstStar);
}

// What an ending process holds of the web server: a web process ended by
// force still holds its connection (the browser is not left waiting), its
// request context and buffers.
void ReleaseWebGroup(shell::taskuser* context) {
  auto* web = static_cast<server::WebTaskFields*>(context->webServer);
  if (web == nullptr) return;
  if (web->connection != 0 && web->component != 0)
    (void)server::CloseStreamConnection(web->connection, web->component);
  web->connection = 0;
  context->webConnection = 0;
  server::ReleaseWebFields(context);
}

}  // namespace

void OpenUrlForPlugin(const std::string& url, bool normalise, SInt32 option) {
  std::string text = url;
  if (normalise) {
    Handle copy = nullptr;
    if (PtrToHand(url.data(), &copy, Size(url.size())) != noErr) return;
    // The handle is taken; the prepared one ends with a zero byte.
    Handle prepared = language::commands::PrepareWebUrl(copy, false, option != 0 ? 1 : 0);
    if (prepared == nullptr) return;
    const Size size = GetHandleSize(prepared);
    text.assign(*prepared, size_t(size > 0 ? size - 1 : 0));
    DisposeHandle(prepared);
  }
  (void)server::OpenUrlInBrowser(text);
}

void InstallWebServerServices() {
  server::RegisterWebServerSettingKeys();
  server::InstallWebSessions();
  server::InstallWebFormWaits();
  // -- the form pages of the sessions --
  server::InstallWebFormPages();
  // -- end of the form pages --
  // -- the areas of the shown forms ("Q7layout", area pictures, "Q7map") --
  server::InstallWebFormAreas();
  // -- end of the form areas --

  // -- the display-selection pages of the sessions --
  server::InstallWebSelectionPage();
  // -- end of the display-selection pages --
  // -- the form loops of web processes --
  language::commands::GetSelectionListHooks().openSelectionList = RunWebSelectionList;
  language::commands::RecordEntryHooks().runRecordEntry = server::RunWebRecordEntry;
  // The toolkit's dialogs (alerts, plug-ins' dialogs) step on the browser.
  forms::CurrentFormDialogWebHooks().waitForBrowser = server::WaitWebFormDialog;
  // -- end of the form loops --
  SetOpeningStep(OpeningStep::kStartWebServer, [] {
    // A web server that cannot start leaves the database served to its
    // clients: the failure is logged, the opening goes on.
    RefreshSslSettingsFromStructure();
    if (server::StartWebServer(true)) server::LogWebDefaultUser();
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kStopWebServer, [](bool) { server::StopWebServer(); });
  shell::SetProcessEndStep(shell::ProcessEndStep::kReleaseWebGroup,
                           [](shell::taskuser* context, SInt16) { ReleaseWebGroup(context); });
  shell::CurrentShellServices().copyWebSettings = server::CopyWebSettingsToProcess;
  shell::CurrentApplicationQueries().webProcessCount = server::WebServerProcessCount;
  CurrentLowMemoryStages().endIdleWebProcesses = server::EndIdleWebProcesses;
  CurrentLowMemoryStages().dropWebPageCache = PurgeWebCache;

  language::InlineCommandHooks& commands = language::InlineCommandSeams();
  commands.startWebServer = [](SInt16 mode) { return server::StartWebServer(mode != 0); };
  commands.stopWebServer = server::StopWebServer;

  server::InstallCgiScripts();
  // A browser opens only on a desktop; a daemon logs the URL instead.
  plugins::SystemSeams().openUrl = &OpenUrlForPlugin;
  shell::CurrentHelpHooks().openUrl = [](const std::string& url) {
    (void)server::OpenUrlInBrowser(url);
  };

  plugins::WebServerHostSeams& host = plugins::WebServerSeams();
  host.start = [] { (void)server::StartWebServer(false); };
  host.stop = server::StopWebServer;
  host.port = server::CurrentWebPort;
  host.setPort = [](SInt32 port) { server::WebServer().requestedPort = port < 0 ? -1 : port; };
  host.listenerProcess = [] {
    const SInt16 listener = server::WebServer().listenerProcess;
    return listener > 0 ? listener : SInt16(0);
  };
  // A plug-in called in a contextual session reads its suffix numbers: the
  // session's key and page counter, from a web process serving it or from
  // the session process itself.
  host.session = server::ServedSessionNumbers;
  // A plug-in may install or replace its filters at any time: they are read
  // at every call.
  server::CurrentWebFilterSeams().current = [] {
    const plugins::ReplacementWebLayer& installed = plugins::InstalledWebLayer();
    server::WebFilterHooks hooks;
    hooks.requestFilter = reinterpret_cast<server::WebFilterHooks::Filter>(installed.requestFilter);
    hooks.replyFilter = reinterpret_cast<server::WebFilterHooks::Filter>(installed.replyFilter);
    hooks.release = reinterpret_cast<server::WebFilterHooks::Release>(installed.release);
    hooks.raw = installed.raw != 0;
    return hooks;
  };
}

}  // namespace app
