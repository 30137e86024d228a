#include "app/NetworkServices.h"

#include <cstdlib>
#include <string>

#include "app/DatabaseChoice.h"
#include "app/ServerSession.h"
#include "app/ServerShutdown.h"
#include "platform/Log.h"
#include "server/clients/NetComponentHost.h"
#include "server/tcpip/TcpComponent.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace app {

namespace {

// Client connections come from the first registered component.
constexpr SInt16 kClientComponent = 1;

struct NetworkServicesState {
  void (*openedBefore)() = nullptr;
  unsigned char publishedName[256] = {0};
  bool portSet = false;  // the settings name the port: publish on it
  bool published = false;
};

NetworkServicesState& NetServices() {
  static NetworkServicesState state;
  return state;
}

// The name the server is published under: the structure's file name
// without its extension.
void PublishedNameOf(const std::string& structurePath, unsigned char* name) {
  std::string base = structurePath.substr(structurePath.find_last_of('/') + 1);
  if (const size_t dot = base.find_last_of('.'); dot != std::string::npos && dot > 0)
    base.resize(dot);
  if (base.size() > 255) base.resize(255);
  name[0] = UInt8(base.size());
  base.copy(reinterpret_cast<char*>(name + 1), base.size());
}

// Takes the connections that the main loop polls from component 1. Until
// client processes serve them, each new connection is logged and kept open.
// It ends when it is no longer the announced listener (the quit's unpublish
// step withdraws it) or when its context is asked to end.
void ClientListenerProcess() {
  shell::ClearWaitForStart();
  shell::ServerListenerHandOff& hand = shell::Scheduler().serverListener;
  const SInt16 self = shell::GetCurrentProcessNumber();
  hand.process = self;
  for (;;) {
    shell::YieldProcess();
    const shell::taskuser* ctx = shell::CurrentProcessRecord();
    if (hand.process != self || (ctx != nullptr && ctx->abortRequested)) break;
    if (hand.delivered == 0) continue;
    const SInt32 connection = hand.deliveredConnection;
    const SInt32 node = hand.deliveredNode;
    hand.delivered = 0;
    if (!server::AcceptNetConnection(connection, node, kClientComponent))
      platform::Logf(platform::LogLevel::kInfo, "client connection %d on node %d", int(connection),
                     int(node));
  }
  if (hand.process == self) hand.process = 0;
}

void PublishAtDatabaseOpen() {
  NetworkServicesState& st = NetServices();
  if (st.openedBefore != nullptr) st.openedBefore();
  if (server::CountNetComponents() == 0 || !st.portSet) return;
  PublishedNameOf(ServedStructurePath(), st.publishedName);
  const OSErr err = server::PublishServer(st.publishedName, kClientComponent);
  if (err != noErr) {
    platform::Logf(platform::LogLevel::kError, "the server cannot be published (error %d)",
                   int(err));
    return;
  }
  st.published = true;
  platform::Logf(platform::LogLevel::kInfo, "published as \"%.*s\" on %s", int(st.publishedName[0]),
                 reinterpret_cast<const char*>(st.publishedName + 1),
                 server::GetNetComponentName(kClientComponent).c_str());
  static const unsigned char kName[] = "\017Client listener";
  if (shell::StartProcess(ClientListenerProcess, 1,
                          shell::GetProcessStackSize(shell::kDefaultProcessKind), kName, 0,
                          shell::kDefaultProcessKind) == 0)
    platform::Log(platform::LogLevel::kError, "the client listener cannot be started");
}

void UnpublishAtQuit(bool) {
  NetworkServicesState& st = NetServices();
  shell::Scheduler().serverListener.process = 0;
  if (!st.published) return;
  st.published = false;
  IgnoreError(server::UnpublishServer(st.publishedName, kClientComponent),
              "the components are unloaded later in the quit anyway");
}

// True when the settings name a port that the component took.
bool SetPortFromSettings() {
  std::string text;
  if (!shell::GetServerSetting(kClientServerPortSetting, &text)) return false;
  char* end = nullptr;
  const long port = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || port < 1 || port > 65535) {
    platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no port; the default is kept",
                   kClientServerPortSetting, text.c_str());
    return false;
  }
  if (server::SetNetPort(SInt32(port)) != noErr) {
    platform::Logf(platform::LogLevel::kError, "the client/server port %ld is refused", port);
    return false;
  }
  return true;
}

}  // namespace

void StartNetworkServices() {
  shell::RegisterServerSettingKey(
      kClientServerPortSetting,
      "the TCP port clients connect to; the server is published only when it is set");
  (void)server::LoadNetComponents(server::TcpComponentEntry);
  server::InstallNetworkHost();
  NetworkServicesState& st = NetServices();
  st.portSet = SetPortFromSettings();

  void (*&opened)() = CurrentServerSessionHooks().databaseOpened;
  if (opened != PublishAtDatabaseOpen) {
    st.openedBefore = opened;
    opened = PublishAtDatabaseOpen;
  }
  CurrentServerShutdownHooks().notifyComponents = [](bool goingDown) {
    server::NotifyNetComponentShutdown(goingDown);
  };
  shell::SetQuitStep(shell::QuitStep::kUnpublishServers, UnpublishAtQuit);
  shell::SetQuitStep(shell::QuitStep::kUnloadNetComponents, [](bool) { StopNetworkServices(); });
}

void StopNetworkServices() {
  server::UnloadNetComponents();
  server::RemoveNetworkHost();
}

}  // namespace app
