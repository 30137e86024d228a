#include "app/NetworkServices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/DatabaseProperties.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/SecurityManager.h"
#include "framework/system/StringLists.h"
#include "framework/system/VFolder.h"
#include "language/core/InlineCommands.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/EncryptionCommands.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/SslBundle.h"
#include "server/clients/SslSecurity.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"
#include "server/web/protocol/WebServer.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationSteps.h"
#include "shell/Notifications.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"

namespace app {

namespace {

// The texts of the server's own messages; item 4 follows a component's name
// when the server cannot be published on it.
constexpr SInt16 kServerMessageList = 214;
constexpr SInt16 kPublishRefusedItem = 4;
constexpr const char* kPublishRefusedFallback =
    ": the server cannot be published on this component, error ";
// The published name made from the file name is at most this long.
constexpr size_t kPublishNameMax = 30;

struct NetworkServicesState {
  unsigned char publishedName[256] = {0};
  std::vector<SInt16> published;  // components the name is published on
  // From the settings, checked at start; applied at every publish.
  bool portSet = false;
  SInt32 port = 0;
  bool addressSet = false;
  UInt32 address = 0;  // host order
  std::string addressText;
  std::string portFile;
  SInt32 clientProcessCap = kDefaultClientProcessCap;
  bool clientProcessCapSet = false;
  // The database's publication option, as its opening handed it over.
  bool databasePublished = true;
};

NetworkServicesState& NetServices() {
  static NetworkServicesState state;
  return state;
}

void CopyToPascal(const std::string& text, unsigned char* out) {
  const size_t n = text.size() > 255 ? 255 : text.size();
  out[0] = UInt8(n);
  text.copy(reinterpret_cast<char*>(out + 1), n);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Cut to at most `max` bytes without splitting a UTF-8 character.
std::string CutWholeCharacters(std::string text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (UInt8(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

bool EndsWithStructureExtension(const std::string& name) {
  static const char kExtension[] = ".q7b";
  if (name.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(UInt8(name[name.size() - 4 + i])) != kExtension[i]) return false;
  return true;
}

// Reads the settings once at start; a value that makes no sense is logged
// and left out, so the Parts' defaults hold for it.
void ReadNetworkSettings() {
  NetworkServicesState& st = NetServices();
  st.portSet = false;
  st.addressSet = false;
  st.portFile.clear();
  st.clientProcessCap = kDefaultClientProcessCap;
  st.clientProcessCapSet = false;
  std::string text;
  if (shell::GetServerSetting(kClientServerPortSetting, &text)) {
    char* end = nullptr;
    const long port = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || port < 0 || port > 65535) {
      platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no port; the database's is kept",
                     kClientServerPortSetting, text.c_str());
    } else {
      st.portSet = true;
      st.port = SInt32(port);
    }
  }
  if (shell::GetServerSetting(kClientServerAddressSetting, &text)) {
    const UInt32 address = server::DottedAddress(text.c_str());
    if (text.empty() || address == server::kNoAddress) {
      platform::Logf(platform::LogLevel::kError,
                     "%s: \"%s\" is no IPv4 address; every address is served",
                     kClientServerAddressSetting, text.c_str());
    } else {
      st.addressSet = true;
      st.address = address;
      st.addressText = text;
    }
  }
  if (shell::GetServerSetting(kClientServerPortFileSetting, &text)) st.portFile = text;
  if (shell::GetServerSetting(kClientProcessCapSetting, &text)) {
    char* end = nullptr;
    const long cap = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || cap < 0 || cap > 32000)
      platform::Logf(platform::LogLevel::kError, "%s: \"%s\" is no count; %d is kept",
                     kClientProcessCapSetting, text.c_str(), int(kDefaultClientProcessCap));
    else {
      st.clientProcessCap = SInt32(cap);
      st.clientProcessCapSet = true;
    }
  }
}

// Descriptors the server keeps for everything but its client connections:
// its own files (up to 64 data segments, the structure and its resources,
// the log and its journal, the request and debug logs, the settings, the
// event wait and the listeners) with what methods open (import, export,
// documents); a backup's copies of all those and its archive; the web
// server's listeners, the connections it holds waiting for a process and
// those its processes serve.
constexpr UInt64 kDescriptorsForFiles = 256;
constexpr UInt64 kDescriptorsForBackup = 128;
constexpr UInt64 kDescriptorsForWeb = UInt64(server::kMostHeldWebConnections) + 256;
// Processes the server runs for itself beside its clients (the core ones,
// the web's pool and contextual sessions, the backup, stored procedures),
// out of the 32,767 the process table holds.
constexpr UInt64 kProcessesForTheServer = 1024;
// Memory mappings the program holds besides its process stacks (its code
// and libraries, the heap's arenas, mapped files).
constexpr UInt64 kMappingsForTheProgram = 8192;

// What is left of `limit` once `reserve` is kept; a limit under twice the
// reserve is shared half and half.
UInt64 RoomBeside(UInt64 limit, UInt64 reserve) {
  return limit >= 2 * reserve ? limit - reserve : limit / 2;
}

// The client processes the process table and the mapping table leave room
// for: every process stack takes two mappings (its guard page splits it).
UInt64 ClientProcessRoom() {
  const UInt64 mappings = platform::MaximumMemoryMappings();
  const UInt64 byMappings =
      mappings > kMappingsForTheProgram ? (mappings - kMappingsForTheProgram) / 2 : 0;
  return std::min<UInt64>(0x7FFF - kProcessesForTheServer, byMappings);
}

SInt32 ClampToCount(UInt64 value) { return SInt32(std::clamp<UInt64>(value, 1, 0x7FFFFFFF)); }

// What an open-files limit leaves for client connections once the server's
// files, a backup and the web server have their room: the default
// tcp-max-peers (also held to the processes that can be made for its
// clients), and the most an explicit one may be (the web's room given up).
struct ClientConnectionBudget {
  SInt32 defaultPeers = 0;
  SInt32 mostPeers = 0;
};

ClientConnectionBudget ClientConnectionBudgetFor(UInt64 openFiles) {
  ClientConnectionBudget budget;
  const UInt64 reserve = kDescriptorsForFiles + kDescriptorsForBackup;
  budget.mostPeers = ClampToCount(RoomBeside(openFiles, reserve));
  budget.defaultPeers = ClampToCount(
      std::min(RoomBeside(openFiles, reserve + kDescriptorsForWeb), ClientProcessRoom()));
  return budget;
}

// Gives the TCP component the default peer cap of the open-files limit
// before it reads its settings.
void PrepareClientConnectionBudget(const ClientConnectionBudget& budget) {
  server::TcpSettings().maxPeers = budget.defaultPeers;
}

// After the component read its settings: an explicit tcp-max-peers past what
// the descriptors allow is cut to it; the default client-process cap follows
// the peers; both caps in force are logged beside the open-files limit.
void SettleClientConnectionBudget(UInt64 openFiles, const ClientConnectionBudget& budget) {
  SInt32& peers = server::TcpSettings().maxPeers;
  if (peers > budget.mostPeers) {
    platform::Logf(platform::LogLevel::kWarning,
                   "tcp-max-peers %d is more than the open files limit %llu allows: %d client "
                   "connections are served (raise the hard limit, ulimit -Hn, for more)",
                   int(peers), static_cast<unsigned long long>(openFiles), int(budget.mostPeers));
    peers = budget.mostPeers;
  }
  NetworkServicesState& st = NetServices();
  if (!st.clientProcessCapSet)
    st.clientProcessCap = ClampToCount(std::min<UInt64>(
        std::max<UInt64>(UInt64(peers), UInt64(kDefaultClientProcessCap)), ClientProcessRoom()));
  platform::Logf(
      platform::LogLevel::kInfo,
      "client connections at most: %d (tcp-max-peers%s %llu), client processes at "
      "most: %d (client-process-cap%s)",
      int(peers),
      peers == budget.defaultPeers ? ", from the open files limit" : "; open files limit",
      static_cast<unsigned long long>(openFiles), int(st.clientProcessCap),
      st.clientProcessCapSet ? "" : ", from the client connections");
}

void ApplyNetworkSettings() {
  const NetworkServicesState& st = NetServices();
  if (st.portSet && server::SetNetPort(st.port) != noErr)
    platform::Logf(platform::LogLevel::kError, "the client/server port %d is refused",
                   int(st.port));
  if (st.addressSet && server::SetNetBindAddress(SInt32(st.address)) != noErr)
    platform::Logf(platform::LogLevel::kError, "the client/server address %s is refused",
                   st.addressText.c_str());
}

// A component that refused the server: the operator is told with its name.
void ReportPublishRefused(SInt16 component, OSErr err) {
  std::string text = server::GetNetComponentName(component);
  if (text.size() > 62) text.resize(62);
  Str255 item;
  GetIndStringText(item, kServerMessageList, kPublishRefusedItem);
  if (item[0] != 0)
    text.append(reinterpret_cast<const char*>(item + 1), item[0]);
  else
    text += kPublishRefusedFallback;
  text += std::to_string(int(err));
  Str255 message;
  CopyToPascal(text, message);
  shell::PostNotification(message, true);
}

bool DatabaseHasPasswords() {
  const VSecurityProvider* provider = SecurityManager().GetProvider();
  return provider != nullptr && !provider->PasswordsOff();
}

bool ClientServerConnectionsSecured() {
  server::Security* security = server::GetSslSecurity();
  return security != nullptr && security->ClientServerConnectionsSecure();
}

void ReportListening() {
  const NetworkServicesState& st = NetServices();
  if (server::FindNetComponentByKey(server::kTcpComponentKey) == 0) return;
  const SInt16 builtIn = server::FindNetComponentByKey(server::kTcpComponentKey);
  bool builtInPublished = false;
  for (SInt16 c : st.published) builtInPublished |= c == builtIn;
  if (!builtInPublished) return;
  const SInt32 port = server::GetNetPort();
  const std::string address = st.addressSet ? st.addressText : std::string("0.0.0.0");
  // The port file is there before the log line that names the port.
  if (!st.portFile.empty()) {
    std::ofstream file(st.portFile, std::ios::trunc);
    file << port << "\n";
    if (!file.flush())
      platform::Logf(platform::LogLevel::kError, "the port file %s cannot be written",
                     st.portFile.c_str());
  }
  platform::Logf(platform::LogLevel::kInfo, "listening on %s:%d", address.c_str(), int(port));
  if (!st.databasePublished)
    platform::Log(platform::LogLevel::kInfo,
                  "the database's name is not announced on the network: discovery answers no "
                  "probe, clients connect by address");
  if (!DatabaseHasPasswords())
    platform::Logf(platform::LogLevel::kWarning,
                   "the database has no passwords: every client is let in as the Designer, on %s",
                   st.addressSet ? st.addressText.c_str() : "every address of this machine");
  else if (!ClientServerConnectionsSecured())
    platform::Log(platform::LogLevel::kWarning,
                  "the database has passwords and its clients connect in plain text");
}

// The machine's addresses the properties dialog offers, as the built-in
// component lists them; none without it.
SInt32 LocalMachineAddresses(SInt32* addresses, SInt32 capacity) {
  const SInt16 component = server::FindNetComponentByKey(server::kTcpComponentKey);
  SInt32 count = 0;
  if (component == 0 ||
      server::ListNetInterfaceAddresses(addresses, capacity, &count, component) != noErr)
    return 0;
  return count;
}

// The database's own network settings, as its opening reads them: the
// automatic reconnection, whether discovery answers for it (a database
// that is not published answers no probe) and its port, which the settings
// file's port replaces at each publish.
void TakeDatabaseNetworkOptions(bool autoReconnect, bool publish, UInt16 port) {
  NetServices().databasePublished = publish;
  IgnoreError(server::SetReconnectOption(autoReconnect),
              "without the built-in component there is nothing to reconnect");
  IgnoreError(server::SetDiscoveryEnabled(publish),
              "without the built-in component nothing answers discovery");
  IgnoreError(server::SetNetPort(port), "without the built-in component nothing listens");
}

void UnpublishAtQuit(bool) {
  shell::Scheduler().serverListener.process = 0;
  UnpublishServerOnEveryComponent();
}

}  // namespace

void GetServerPublishName(const std::string& structurePath, unsigned char* name) {
  const std::string file = FileNameOf(structurePath);
  if (GetResource('STR ', 101) != nullptr) {
    CopyToPascal(file, name);
    return;
  }
  name[0] = 0;
  IgnoreError(ReadPrefString('SENM', -1, name), "an empty name is made from the file's");
  if (name[0] != 0) return;
  std::string base = file;
  if (EndsWithStructureExtension(base)) base.resize(base.size() - 4);
  CopyToPascal(CutWholeCharacters(base, kPublishNameMax), name);
  if (const OSErr err = WritePrefString('SENM', -1, name); err != noErr)
    platform::Logf(platform::LogLevel::kWarning,
                   "the published name cannot be kept in the structure (error %d)", int(err));
}

// The secure listeners' key and certificate files sit beside the open
// structure, and its secure-connections switch ('eSSL' -2) decides whether
// the one client/server listener speaks TLS: both are read again at each
// publish, once the structure is open.
void RefreshSslSettingsFromStructure() {
  std::string structureFolder;
  const std::unique_ptr<VFolder> folder = shell::GetAppFolder(shell::kAppFolderStructure, false);
  if (!folder || !folder->GetPosixPath(&structureFolder)) structureFolder.clear();
  server::SetSslCertificatePaths(structureFolder, ReadPrefLong('eSSL', -2, 0) != 0);
  server::SetSecureWebListenerSwitch(ReadPrefLong('eSSL', -1, 1) != 0);
}

void PublishServerOnEveryComponent(const std::string& structurePath) {
  NetworkServicesState& st = NetServices();
  st.published.clear();
  ApplyNetworkSettings();
  RefreshSslSettingsFromStructure();
  GetServerPublishName(structurePath, st.publishedName);
  const SInt16 count = server::CountNetComponents();
  for (SInt16 c = 1; c <= count; ++c) {
    const OSErr err = server::PublishServer(st.publishedName, c);
    server::LastNetworkError = err;
    if (err != noErr) {
      ReportPublishRefused(c, err);
      continue;
    }
    st.published.push_back(c);
    platform::Logf(platform::LogLevel::kInfo, "published as \"%.*s\" on %s",
                   int(st.publishedName[0]), reinterpret_cast<const char*>(st.publishedName + 1),
                   server::GetNetComponentName(c).c_str());
  }
  ReportListening();
}

void UnpublishServerOnEveryComponent() {
  NetworkServicesState& st = NetServices();
  for (SInt16 c : st.published)
    server::LastNetworkError = server::UnpublishServer(st.publishedName, c);
  st.published.clear();
}

SInt32 ClientProcessCap() { return NetServices().clientProcessCap; }

void InstallServerPublishing() {
  ReadNetworkSettings();
  shell::SetQuitStep(shell::QuitStep::kUnpublishServers, UnpublishAtQuit);
}

void StartNetworkServices() {
  shell::RegisterServerSettingKey(
      kClientServerPortSetting,
      "the TCP port clients connect to (0: a free one); the database's port when not set");
  shell::RegisterServerSettingKey(
      kClientServerAddressSetting,
      "the IPv4 address the client/server listener binds; every address when not set");
  shell::RegisterServerSettingKey(kClientServerPortFileSetting,
                                  "a file that receives the port the server listens on");
  shell::RegisterServerSettingKey(kClientProcessCapSetting,
                                  "client processes that may exist at once (default: the "
                                  "client connections served, at least 1000)");
  // Before the components: the listeners take the Security object when
  // they are published.
  (void)server::LoadSslBundle();
  // The encryption commands answer 113 while no bundle is loaded.
  language::InlineCommandSeams().sslBundleLoaded = &server::IsSslBundleLoaded;
  language::InlineCommandSeams().sslBundleCommand = &server::RunEncryptionCommand;
  shell::SetQuitStep(shell::QuitStep::kUnloadSslBundle, [](bool) { server::UnloadSslBundle(); });
  const UInt64 openFiles = platform::RaiseOpenFilesLimit();
  const ClientConnectionBudget budget = ClientConnectionBudgetFor(openFiles);
  PrepareClientConnectionBudget(budget);
  (void)server::LoadNetComponents(server::TcpComponentEntry);
  server::InstallNetworkHost();
  InstallServerPublishing();
  SettleClientConnectionBudget(openFiles, budget);
  PropertiesHooks().localAddresses = LocalMachineAddresses;
  CurrentOpeningStepHooks().setBuiltInComponentOptions = TakeDatabaseNetworkOptions;
  shell::SetQuitStep(shell::QuitStep::kUnloadNetComponents, [](bool) { StopNetworkServices(); });
  // A client process the quit ends by force loses its connection first.
  shell::CurrentApplicationQueries().closeClientConnection = server::CloseConnectionOfProcess;
}

void StopNetworkServices() {
  PropertiesHooks().localAddresses = nullptr;
  CurrentOpeningStepHooks().setBuiltInComponentOptions = nullptr;
  server::UnloadNetComponents();
  server::RemoveNetworkHost();
}

}  // namespace app
