#include "app/WebServerServices.h"

#include "app/OpeningSteps.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/core/InlineCommands.h"
#include "platform/Log.h"
#include "plugins/host/ApplicationServices.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/protocol/WebServer.h"
#include "shell/ApplicationSteps.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace app {
namespace {

void RegisterWebSettingKeys() {
  shell::RegisterServerSettingKey(server::kWebSetting,
                                  "off: the web server never starts, whatever the database says");
  shell::RegisterServerSettingKey(
      server::kWebPortSetting,
      "the web server's port in place of the database's (0: a free port, logged)");
  shell::RegisterServerSettingKey(
      server::kWebSecurePortSetting,
      "the web server's TLS port in place of the database's (0: a free port, logged)");
  shell::RegisterServerSettingKey(
      server::kWebPortFileSetting,
      "a file that receives the web port (and the TLS port on a second line) once listening");
  shell::RegisterServerSettingKey(
      server::kWebListenAddressSetting,
      "the IPv4 address the web server listens on, in place of the database's");
}

}  // namespace

void InstallWebServerServices() {
  RegisterWebSettingKeys();
  SetOpeningStep(OpeningStep::kStartWebServer, [] {
    // A web server that cannot start leaves the database served to its
    // clients: the failure is logged, the opening goes on.
    (void)server::StartWebServer(true);
    return OSErr(noErr);
  });
  shell::SetQuitStep(shell::QuitStep::kStopWebServer, [](bool) { server::StopWebServer(); });
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kReleaseWebGroup, [](shell::taskuser* context, SInt16) {
        // A web process ended by force still holds its
        // connection: the browser is not left waiting.
        if (context->webConnection != 0 && context->webComponent != 0) {
          (void)server::CloseStreamConnection(context->webConnection, context->webComponent);
          context->webConnection = 0;
        }
        context->webIdle = 0;
      });
  shell::CurrentApplicationQueries().webProcessCount = server::WebServerProcessCount;
  CurrentLowMemoryStages().endIdleWebProcesses = server::EndIdleWebProcesses;

  language::InlineCommandHooks& commands = language::InlineCommandSeams();
  commands.startWebServer = [](SInt16 mode) { return server::StartWebServer(mode != 0); };
  commands.stopWebServer = server::StopWebServer;

  plugins::WebServerHostSeams& host = plugins::WebServerSeams();
  host.start = [] { (void)server::StartWebServer(false); };
  host.stop = server::StopWebServer;
  host.port = server::CurrentWebPort;
  host.setPort = [](SInt32 port) { server::WebServer().requestedPort = port < 0 ? -1 : port; };
  host.listenerProcess = [] {
    const SInt16 listener = server::WebServer().listenerProcess;
    return listener > 0 ? listener : SInt16(0);
  };
}

}  // namespace app
