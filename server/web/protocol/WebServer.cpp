#include "server/web/protocol/WebServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/StringLists.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/SslSecurity.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/WebLog.h"
#include "server/web/protocol/WebProcess.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/Scheduler.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

constexpr ResType kHtmlPageType = 'Html';
constexpr SInt16 kServiceUnavailablePage = 56;
constexpr const char kServiceUnavailableBody[] = "<H1>HTTP/1.0 503 Service Unavailable<H1>";

bool Quitting() { return shell::AppGlobals().quitting != 0; }

// The structure properties record, or null.
Handle StructureProperties() { return GetLoadedPseudoResource('PRQ7', 0); }

SInt32 DatabaseWebPort() {
  Handle prefs = StructureProperties();
  if (prefs == nullptr || GetHandleSize(prefs) < kWebPortWordOffset + 2) return 0;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*prefs);
  return SInt32(UInt16((bytes[kWebPortWordOffset] << 8) | bytes[kWebPortWordOffset + 1]));
}

bool SecureListenerOpen() {
  Security* security = GetSslSecurity();
  return security != nullptr && security->SecureWebListenerEnabled() && LastWebListenerError() == 0;
}

void StringItem(SInt16 list, SInt16 item, const char* fallback, unsigned char* out /* 256 */) {
  GetIndStringText(out, list, item);
  if (out[0] != 0) return;
  const size_t length = std::min<size_t>(std::strlen(fallback), 255);
  out[0] = UInt8(length);
  std::memcpy(out + 1, fallback, length);
}

std::string StringItemText(SInt16 list, SInt16 item, const char* fallback) {
  Str255 text;
  StringItem(list, item, fallback, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A live pooled web process (not the listener), with its web fields.
bool IsWebProcess(SInt16 n, WebTaskFields** out = nullptr) {
  if (n == WebServer().listenerProcess || !shell::IsProcessAlive(n)) return false;
  shell::taskuser* ctx = shell::GetProcessContext(n);
  if (ctx == nullptr || ctx->ended || ctx->webProcess == 0 || ctx->webServer == nullptr)
    return false;
  if (out) *out = static_cast<WebTaskFields*>(ctx->webServer);
  return true;
}

// Ends the wait of a web process and asks it to end.
void AskToEnd(SInt16 n) {
  shell::taskuser* ctx = shell::GetProcessContext(n);
  if (ctx == nullptr) return;
  ctx->abortRequested = 1;
  if (ctx->webServer != nullptr) static_cast<WebTaskFields*>(ctx->webServer)->idle = 0;
  // A process paused by a shut-down must run to end.
  (void)shell::ResumeProcess(n);
  shell::DelayProcess(n, 0);
  shell::ClearOtherProcessWaitFlag(n);
}

void NotePeak() {
  WebServerState& st = WebServer();
  const SInt32 count = CountWebProcesses(false);
  if (count > st.peak) st.peak = count;
}

// The listening starts: ports and address to the component, the listeners
// opened; the places listened on are logged and written to the port file.
void StartListening(SInt16 component) {
  WebServerState& st = WebServer();
  const WebSettings& settings = CurrentWebSettings();
  SInt32 port = st.requestedPort >= 0 ? st.requestedPort : DatabaseWebPort();
  if (settings.file.port >= 0) port = settings.file.port == 0 ? kFreeWebPort : settings.file.port;
  // The settings file's 0 is a free port; the database's 0 is the
  // service's own.
  const SInt32 securePort = settings.file.securePort == 0 ? kFreeWebPort : settings.SecurePort();
  const UInt32 address = settings.ListenAddress();
  SetWebComponentNumber(component);
  // The secure listener opens only while 'eSSL' -1 says so (and the SSL
  // bundle, the key and the certificate are there).
  SetSecureWebListenerSwitch(settings.WebSSL != 0);
  (void)SetWebPort(port);
  (void)SetSecureWebPort(securePort);
  (void)SetWebBindAddress(SInt32(address));
  st.listenError = StartWebListeners(kWebServiceName, component);
  if (st.listenError != 0) {
    platform::Logf(platform::LogLevel::kError,
                   "the web server cannot listen on %s port %d (error %d)",
                   DottedText(address).c_str(),
                   int(port == kFreeWebPort ? 0
                       : port == 0          ? 80
                                            : port),
                   int(st.listenError));
    return;
  }
  st.port = GetWebPort();
  st.securePort = SecureListenerOpen() ? GetSecureWebPort() : 0;
  st.address = DottedText(address);
  (void)WriteWebPortFile(st.port, st.securePort);
  platform::Logf(platform::LogLevel::kInfo, "the web server listens on %s:%d", st.address.c_str(),
                 int(st.port));
  if (st.securePort != 0)
    platform::Logf(platform::LogLevel::kInfo, "the web server listens for TLS on %s:%d",
                   st.address.c_str(), int(st.securePort));
}

// The database's name, without its folder and its ".Q7B".
std::string DatabaseName() {
  std::string name = OpenStructurePath();
  name = name.substr(name.rfind(':') + 1);
  if (name.size() > 4 && (name.ends_with(".Q7B") || name.ends_with(".q7b")))
    name.resize(name.size() - 4);
  return name;
}

}  // namespace

void ApplyWebSettings() {
  (void)ReadWebSettings();
  ReadWebSessionSettings();
  const WebSettings& settings = CurrentWebSettings();
  CurrentWebRequestSettings().realm = DatabaseName();
  WebFolders().settings.webPath = settings.WebFolder();
  WebPageCache().settings.size = settings.WebCache;
  WebPageCache().settings.enabled = settings.PageCacheOn();
  if (!settings.file.credentialsOverTls)
    platform::Log(platform::LogLevel::kInfo,
                  "web requests may carry Basic credentials over plain connections "
                  "(web-credentials-over-tls = yes refuses them from other machines)");
}

WebServerState& WebServer() {
  static WebServerState state;
  return state;
}

WebServerStartHooks& WebStartHooks() {
  static WebServerStartHooks hooks;
  return hooks;
}

bool WebServerStartsWithDatabase() {
  // The settings file's "web = on" wins over the property ("web = off" is
  // said and kept at the start itself).
  if (WebSwitchInSettingsFile() == 1) return true;
  Handle prefs = StructureProperties();
  if (prefs == nullptr || GetHandleSize(prefs) <= kWebStartByteOffset) return false;
  return reinterpret_cast<const UInt8*>(*prefs)[kWebStartByteOffset] != 0;
}

std::string DottedText(UInt32 address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

SInt32 CurrentWebPort() {
  const WebServerState& st = WebServer();
  if (st.listenerProcess > 0 && st.port != 0) return st.port;
  const SInt32 port = ResolveWebPort(st.requestedPort >= 0 ? st.requestedPort : DatabaseWebPort());
  return port == 0 && CurrentWebSettings().file.port != 0 ? 80 : port;
}

SInt32 CountWebProcesses(bool onlyBusy) {
  SInt32 count = 0;
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    WebTaskFields* web = nullptr;
    if (!IsWebProcess(n, &web)) continue;
    if (onlyBusy && web->idle != 0) continue;
    ++count;
  }
  return count;
}

SInt32 CountIdleWebProcesses() { return CountWebProcesses(false) - CountWebProcesses(true); }

void GetWebProcessCounts(SInt32* count, SInt32* peak) {
  NotePeak();
  *count = CountWebProcesses(false);
  *peak = WebServer().peak;
}

bool CanStartWebProcess() {
  const SInt32 maximum = CurrentWebSettings().WebMaxTasks;
  return maximum <= 0 || CountWebProcesses(false) < maximum;
}

SInt16 PickIdleWebProcess() {
  SInt16 picked = 0;
  SInt32 pickedCounter = 0;
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    WebTaskFields* web = nullptr;
    if (!IsWebProcess(n, &web) || web->idle == 0 || shell::GetProcessContext(n)->abortRequested)
      continue;
    const SInt32 counter = shell::GetProcessTableCounter(n);
    // Ticks wrap: compared by their difference; the later one wins a tie.
    if (picked == 0 || SInt32(UInt32(counter) - UInt32(pickedCounter)) <= 0) {
      picked = n;
      pickedCounter = counter;
    }
  }
  return picked;
}

void EndIdleWebProcesses() {
  const SInt16 self = shell::GetCurrentProcessNumber();
  for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
    WebTaskFields* web = nullptr;
    if (n == self || !IsWebProcess(n, &web) || web->idle == 0) continue;
    AskToEnd(n);
  }
}

SInt32 WebServerProcessCount() {
  const SInt16 listener = WebServer().listenerProcess;
  return CountWebProcesses(false) + (listener != 0 ? 1 : 0);
}

void SendWebServiceUnavailable(SInt32 connection, SInt16 component) {
  std::string body;
  if (Handle page = GetResource(kHtmlPageType, kServiceUnavailablePage)) {
    body.assign(*page, size_t(GetHandleSize(page)));
  } else {
    body = kServiceUnavailableBody;
  }
  std::string reply;
  if (!WebProcessHooks().writeServiceUnavailableHead ||
      !WebProcessHooks().writeServiceUnavailableHead(SInt32(body.size()), &reply)) {
    reply = "HTTP/1.0 503 Service Unavailable\r\nServer: Q7_Ravelin_D/2004\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nContent-Type: text/html\r\n\r\n";
  }
  reply += body;
  (void)SendStreamData(connection, reply.data(), SInt32(reply.size()), component);
}

void AcceptWebConnection(SInt32 connection, SInt16 component, SInt32 clientAddress,
                         SInt32 serverAddress) {
  WebServerState& st = WebServer();
  if (st.stopping) {
    (void)CloseStreamConnection(connection, component);
    return;
  }
  SInt16 taker = 0;
  OSErr startError = noErr;
  const SInt16 idle = st.reuseProcesses ? PickIdleWebProcess() : 0;
  if (idle == 0) {
    if (CanStartWebProcess()) {
      Str255 name;
      StringItem(kWebStringList, kWebProcessNameItem, "Web process", name);
      LastFileError() = noErr;
      const SInt16 slot = shell::StartProcess(
          [connection, component, clientAddress, serverAddress] {
            WebConnectionProcess(connection, component, clientAddress, serverAddress);
          },
          1, shell::GetProcessStackSize(kWebProcessStackKind), name, 0, shell::kWebProcessKind);
      if (slot != 0) {
        taker = slot;
      } else {
        startError = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
      }
    }
  } else if (CanStartWebProcess()) {
    shell::taskuser* ctx = shell::GetProcessContext(idle);
    WebTaskFields& web = *static_cast<WebTaskFields*>(ctx->webServer);
    web.connection = connection;
    web.component = component;
    web.clientAddress = clientAddress;
    web.serverAddress = serverAddress;
    ctx->webConnection = connection;
    ctx->kind = shell::kWebProcessKind;
    // Clearing the flag it waits on wakes it at once.
    web.idle = 0;
    shell::DelayProcess(idle, 0);
    taker = idle;
  }
  NotePeak();
  if (taker != 0) return;
  if (startError == noErr) {
    platform::Logf(platform::LogLevel::kWarning,
                   "web connection refused: %d web processes are busy (503)",
                   int(CountWebProcesses(false)));
    SendWebServiceUnavailable(connection, component);
  } else {
    platform::Logf(platform::LogLevel::kError, "no web process could start for a connection (%d)",
                   int(startError));
  }
  (void)CloseStreamConnection(connection, component);
  // A failed send or close marks the running process's connection lost: the
  // refused connection is not the listener's.
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->connectionLost = 0;
}

bool WaitForWebConnection() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* fields = CurrentWebFields();
  const SInt16 me = shell::GetCurrentProcessNumber();
  WebServerState& st = WebServer();
  const WebSettings& pool = CurrentWebSettings();
  if (self == nullptr || fields == nullptr || !st.reuseProcesses || Quitting() || st.stopping ||
      self->abortRequested)
    return false;
  WebTaskFields& web = *fields;
  // Only while fewer than the most idle processes wait already.
  if (CountIdleWebProcesses() >= pool.maxIdleProcesses) return false;
  Str255 name;
  StringItem(kWebStringList, kWebProcessNameItem, "Web process", name);
  std::memcpy(self->name, name, std::min<size_t>(name[0] + 1, sizeof self->name));
  if (self->name[0] > sizeof self->name - 1) self->name[0] = UInt8(sizeof self->name - 1);
  web.connection = 0;
  self->webConnection = 0;
  web.idle = 1;
  for (;;) {
    shell::SetProcessWaitFlag(&web.idle);
    shell::DelayProcess(me, kWebIdleWaitTicks);
    shell::YieldProcess();
    shell::SetProcessWaitFlag(nullptr);
    shell::DelayProcess(me, 0);
    if (web.idle == 0) return web.connection != 0 && !self->abortRequested;
    if (Quitting() || st.stopping || self->abortRequested) break;
    // Timed out: it keeps waiting while no more than the fewest idle
    // processes wait (itself included), and that setting is not 0.
    if (pool.minIdleProcesses == 0 || CountIdleWebProcesses() > pool.minIdleProcesses) break;
  }
  web.idle = 0;
  return false;
}

void WebListenerProcess() {
  WebServerState& st = WebServer();
  shell::WebListenerHandOff& hand = shell::Scheduler().webListener;
  const SInt16 self = shell::GetCurrentProcessNumber();
  // What the listener leaves behind is released even when the process is
  // ended by force (its stack is unwound): the listening sockets, the log,
  // the cache, the hand-off.
  struct ListenerEnd {
    WebServerState& st;
    shell::WebListenerHandOff& hand;
    SInt16 self;
    bool listening = false;
    ~ListenerEnd() {
      if (hand.process == self) hand.process = 0;
      hand.stop = 0;
      hand.deliveredComponent = 0;
      hand.busy = 0;
      if (listening) (void)StopWebListeners(kWebServiceName, WebComponentNumber());
      if (WebStartHooks().notifyPlugins) WebStartHooks().notifyPlugins(4);
      if (WebStartHooks().listenerEnds) WebStartHooks().listenerEnds();
      CloseWebLog();
      WebPageCache().serverRunning = false;
      (void)PurgeWebCache();
      st.listenerProcess = 0;
      st.listenerStop = 0;
      st.stopping = 0;
    }
  } end{st, hand, self};
  shell::ClearWaitForStart();
  shell::YieldProcess();
  ResetWebCache();
  WebPageCache().serverRunning = true;
  WebPageCache().serverStartSeconds = st.statistics.startTime;
  if (OpenWebLogInDatabaseFolder() != noErr)
    platform::Log(platform::LogLevel::kError, "the web log cannot be opened: nothing is logged");
  if (WebStartHooks().listenerStarts) WebStartHooks().listenerStarts();
  if (WebStartHooks().notifyPlugins) WebStartHooks().notifyPlugins(3);
  StartListening(WebComponentNumber());
  end.listening = st.listenError == 0;
  st.listenerProcess = self;
  if (st.listenError != 0) return;
  hand.stop = 0;
  hand.process = self;
  while (!Quitting() && !st.listenerStop) {
    if (shell::taskuser* ctx = shell::CurrentProcessRecord(); ctx && ctx->abortRequested) break;
    shell::YieldProcess();
    if (hand.deliveredComponent == 0 || st.listenerStop) continue;
    hand.busy = 1;
    AcceptWebConnection(hand.deliveredWords[0], hand.deliveredComponent, hand.deliveredWords[2],
                        hand.deliveredWords[3]);
    // Once woken the listener takes every further waiting stream itself.
    for (;;) {
      SInt32 connection = 0, node = 0, client = 0;
      std::string local;
      if (st.stopping || AcceptWebStream(&connection, &node, &client, &local) != noErr ||
          connection == 0)
        break;
      AcceptWebConnection(connection, WebComponentNumber(), client,
                          SInt32(DottedAddress(local.c_str())));
    }
    hand.deliveredComponent = 0;
    hand.busy = 0;
  }
}

bool StartWebServer(bool automatic) {
  WebServerState& st = WebServer();
  st.statistics = WebStatistics{};
  GetDateTime(&st.statistics.startTime);
  st.peak = 0;
  st.onlyImages = GetResource('Qbkt', 0) != nullptr ? 1 : 0;
  if (automatic && !WebServerStartsWithDatabase()) return true;
  if (st.listenerProcess == 0) {
    ApplyWebSettings();
    if (CurrentWebSettings().file.webOff) {
      platform::Logf(platform::LogLevel::kInfo,
                     "the web server stays off: the settings file says web = off");
      return false;
    }
    // A double-byte system script: the lead bytes' table, once.
    PrepareDoubleByteTable();
    if (!st.rootPrepared) {
      // A root that cannot be had leaves one where every lookup fails.
      const OSErr rootError = PrepareWebRoot(true);
      if (rootError != noErr)
        platform::Logf(platform::LogLevel::kError, "the web folder \"%s\" cannot be used (%d)",
                       CurrentWebSettings().WebFolder().c_str(), int(rootError));
      st.rootPrepared = 1;
    }
    const SInt16 component = FindNetComponentByKey(kTcpComponentKey);
    if (component == 0) {
      if (!automatic)
        platform::Logf(platform::LogLevel::kError, "%s",
                       StringItemText(kWebAlertList, kNoNetworkLayerItem,
                                      "The web server needs the TCP/IP network component.")
                           .c_str());
      return false;
    }
    SetWebComponentNumber(component);
    st.listenError = 0;
    st.listenerStop = 0;
    st.stopping = 0;
    st.listenerProcess = -1;
    Str255 name;
    StringItem(kWebStringList, kWebListenerNameItem, "Web server", name);
    const SInt16 listener = shell::StartProcess(WebListenerProcess, 1, kWebListenerStackBytes, name,
                                                0, shell::kWebProcessKind);
    if (listener == 0) {
      st.listenerProcess = 0;
      platform::Log(platform::LogLevel::kError, "the web server's listener cannot start");
      return false;
    }
    while (st.listenerProcess == -1) shell::YieldProcess();
  }
  if (st.listenError != 0) {
    const SInt32 error = st.listenError;
    StopWebServer();
    const SInt16 item = error == kPortInUseError ? kPortInUseItem : kListenErrorItem;
    platform::Logf(
        platform::LogLevel::kError, "%s (%d)",
        StringItemText(kServerMessageStrings, item, "The web server cannot listen").c_str(),
        int(error));
    st.listenError = 0;
    return false;
  }
  return st.listenerProcess > 0;
}

void StopWebServer() {
  WebServerState& st = WebServer();
  if (st.listenerProcess == 0 || st.stopping) return;
  st.stopping = 1;
  const SInt16 self = shell::GetCurrentProcessNumber();
  for (;;) {
    bool left = false;
    for (SInt16 n = 1; n <= shell::GetProcessCount(); ++n) {
      if (n == self || !IsWebProcess(n)) continue;
      left = true;
      AskToEnd(n);
    }
    // Sessions are no pooled processes; they end with the server too.
    if (EndAllWebSessions() > 0) left = true;
    if (!left) break;
    shell::YieldProcess();
  }
  st.listenerStop = 1;
  shell::Scheduler().webListener.stop = 1;
  st.rootPrepared = 0;
  if (st.listenerProcess > 0 && st.listenerProcess != self)
    (void)shell::ResumeProcess(st.listenerProcess);
  while (st.listenerProcess != 0 && shell::IsProcessAlive(st.listenerProcess) &&
         st.listenerProcess != self)
    shell::YieldProcess();
  // A listener that never published (or ended without its cleanup) leaves
  // nothing behind.
  if (st.listenerProcess != self) {
    st.listenerProcess = 0;
    st.listenerStop = 0;
    st.stopping = 0;
  }
}

void ResetWebServerForTests() {
  WebServer() = WebServerState{};
  WebStartHooks() = WebServerStartHooks{};
}

}  // namespace server
