#include "server/web/protocol/WebServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/SslSecurity.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VWebContext.h"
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

// A live pooled web process (not the listener, nor a contextual session,
// which sleeps between its requests outside the pool), with its web fields.
bool IsWebProcess(SInt16 n, WebTaskFields** out = nullptr) {
  if (n == WebServer().listenerProcess || !shell::IsProcessAlive(n)) return false;
  shell::taskuser* ctx = shell::GetProcessContext(n);
  if (ctx == nullptr || ctx->ended || ctx->webProcess == 0 || ctx->webServer == nullptr ||
      ctx->kind == kSessionProcessKind)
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

// A connection the listener holds between requests: a read of it stays
// pending (the main loop's poll moves it) until the client sends, the
// client closes or the connection's idle time-out ends it.
struct HeldWebConnection {
  WebConnectionHandOver handOver;
  NetComponentCallBlock read{};
  UInt8 bytes[kHeldReadBytes];
};

std::vector<std::unique_ptr<HeldWebConnection>>& HeldConnections() {
  static std::vector<std::unique_ptr<HeldWebConnection>> held;
  return held;
}

struct RefusalCount {
  SInt32 count = 0;
  UInt32 lastLineTick = 0;
  bool lineWritten = false;
};

RefusalCount& Refusals() {
  static RefusalCount refusals;
  return refusals;
}

// Only the built-in component's streams are held: another network layer's
// connections reach the pool as they always did.
bool HoldsConnectionsOf(SInt16 component) {
  return component != 0 && component == FindNetComponentByKey(kTcpComponentKey) &&
         CurrentWebRequestHooks().receive == nullptr;
}

// Starts the held read; false when the connection is gone already.
bool StartHeldRead(HeldWebConnection& held) {
  held.read = NetComponentCallBlock{};
  held.read.callType = kNetCallReadStream;
  held.read.connection = held.handOver.connection;
  held.read.data = held.bytes;
  held.read.length = -kHeldReadBytes;
  CallNetComponent(&held.read, held.handOver.component);
  return held.read.result >= 0;
}

bool HoldConnection(WebConnectionHandOver handOver) {
  // Not value-initialised: the read area is written before it is read (the
  // read's length says how far), and zeroing it cost more than the hold.
  std::unique_ptr<HeldWebConnection> held(new HeldWebConnection);
  held->handOver = std::move(handOver);
  if (!StartHeldRead(*held)) {
    (void)CloseStreamConnection(held->handOver.connection, held->handOver.component);
    return true;
  }
  HeldConnections().push_back(std::move(held));
  return true;
}

// A free process can take a connection now.
bool PoolCanTake() { return PickIdleWebProcess() != 0 || CanStartWebProcess(); }

// The scheduler's question for the listener (WebListenerHandOff).
bool HeldConnectionsReady() {
  // The log's oldest line has waited a second: the listener writes it.
  if (WebLogFlushDue()) return true;
  bool canTake = false, asked = false;
  for (const auto& held : HeldConnections()) {
    if (held->read.result < 0) return true;
    if (held->read.result > 0) continue;
    if (!asked) {
      canTake = PoolCanTake();
      asked = true;
    }
    if (canTake) return true;
  }
  return false;
}

void CloseHeldConnections() {
  auto& held = HeldConnections();
  // Closing ends the pending read before its block goes.
  for (auto& one : held)
    (void)CloseStreamConnection(one->handOver.connection, one->handOver.component);
  held.clear();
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

namespace {

// A live pooled process that waits for a connection now.
bool IsIdleWebProcess(SInt16 n) {
  WebTaskFields* web = nullptr;
  return IsWebProcess(n, &web) && web->idle != 0 && !shell::GetProcessContext(n)->abortRequested;
}

// The idle list without the entries that no longer wait.
std::vector<SInt16>& IdleWebProcesses() {
  std::vector<SInt16>& idle = WebServer().idleProcesses;
  std::erase_if(idle, [](SInt16 n) { return !IsIdleWebProcess(n); });
  return idle;
}

void NoteIdle(SInt16 n) {
  std::vector<SInt16>& idle = WebServer().idleProcesses;
  if (std::find(idle.begin(), idle.end(), n) == idle.end()) idle.push_back(n);
}

void NoteNotIdle(SInt16 n) { std::erase(WebServer().idleProcesses, n); }

}  // namespace

SInt32 CountIdleWebProcesses() { return SInt32(IdleWebProcesses().size()); }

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
  for (const SInt16 n : IdleWebProcesses()) {
    const SInt32 counter = shell::GetProcessTableCounter(n);
    // Ticks wrap: compared by their difference; the later in the table wins
    // a tie.
    const SInt32 difference = SInt32(UInt32(counter) - UInt32(pickedCounter));
    if (picked == 0 || difference < 0 || (difference == 0 && n > picked)) {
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
  // Sessions are no pooled processes, but the quit waits for them too.
  return CountWebProcesses(false) + CountLiveSessions() + (listener != 0 ? 1 : 0);
}

void SendWebServiceUnavailable(SInt32 connection, SInt16 component) {
  std::string body;
  if (Handle page = GetResource(kHtmlPageType, kServiceUnavailablePage)) {
    body.assign(*page, size_t(GetHandleSize(page)));
  } else {
    body = kServiceUnavailableBody;
  }
  std::string reply =
      "HTTP/1.0 503 Service Unavailable\r\nServer: Q7_Ravelin_D/2004\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nContent-Type: text/html\r\n\r\n";
  reply += body;
  (void)SendStreamData(connection, reply.data(), SInt32(reply.size()), component);
}

namespace {

// Hands a connection to the idle pooled process `idle`.
void GiveToIdleWebProcess(SInt16 idle, const WebConnectionHandOver& handOver) {
  shell::taskuser* ctx = shell::GetProcessContext(idle);
  WebTaskFields& web = *static_cast<WebTaskFields*>(ctx->webServer);
  TakeWebConnection(*ctx, web, handOver);
  // Clearing the flag it waits on wakes it at once.
  web.idle = 0;
  shell::DelayProcess(idle, 0);
}

// Hands a connection to an idle pooled process, or to a new one while the
// maximum allows: the taker, or 0 (with *startError set when a process
// could not start).
SInt16 GiveToWebProcess(const WebConnectionHandOver& handOver, OSErr* startError) {
  WebServerState& st = WebServer();
  *startError = noErr;
  SInt16 taker = 0;
  // An idle process takes it whatever the maximum: it counts already (and
  // the peak stays: only a new process can raise it).
  const SInt16 idle = st.reuseProcesses ? PickIdleWebProcess() : 0;
  if (idle != 0) {
    GiveToIdleWebProcess(idle, handOver);
    return idle;
  }
  if (CanStartWebProcess()) {
    Str255 name;
    StringItem(kWebStringList, kWebProcessNameItem, "Web process", name);
    LastFileError() = noErr;
    const SInt16 slot = shell::StartProcess([handOver] { WebConnectionProcess(handOver); }, 1,
                                            shell::GetProcessStackSize(kWebProcessStackKind), name,
                                            0, shell::kWebProcessKind);
    if (slot != 0) {
      taker = slot;
    } else {
      *startError = LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
    }
  }
  NotePeak();
  return taker;
}

// A connection no process takes: the 503 page (or, when no process could
// start, only the error line), then closed.
void RefuseWebConnection(SInt32 connection, SInt16 component, OSErr startError) {
  if (startError == noErr) {
    NoteWebRefusal();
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

// The scheduler's hand-off (WebListenerHandOff::handHeldConnections): the
// held connections whose request arrived go to idle processes, in the order
// they were held, until none is idle; the rest (a process to start, a
// connection that ended) wake the listener as before.
void HandHeldConnectionsToIdleProcesses() {
  const WebServerState& st = WebServer();
  if (st.stopping || !st.reuseProcesses) return;
  auto& held = HeldConnections();
  for (size_t i = 0; i < held.size();) {
    if (held[i]->read.result != 0) {
      ++i;
      continue;
    }
    const SInt16 idle = PickIdleWebProcess();
    if (idle == 0) return;
    std::unique_ptr<HeldWebConnection> taken = std::move(held[i]);
    held.erase(held.begin() + std::ptrdiff_t(i));
    taken->handOver.arrived.assign(
        reinterpret_cast<const char*>(taken->bytes),
        size_t(std::clamp<SInt32>(taken->read.length, 0, kHeldReadBytes)));
    GiveToIdleWebProcess(idle, taken->handOver);
  }
}

// The held connections whose request arrived go to free processes, in the
// order they were held; those that ended are forgotten.
void ServeHeldConnections() {
  auto& held = HeldConnections();
  shell::WebListenerHandOff& hand = shell::Scheduler().webListener;
  const UInt8 wasWorking = hand.working;
  hand.working = 1;
  struct Done {
    shell::WebListenerHandOff& hand;
    UInt8 was;
    ~Done() { hand.working = was; }
  } done{hand, wasWorking};
  bool poolFull = false;
  for (size_t i = 0; i < held.size();) {
    HeldWebConnection& one = *held[i];
    if (one.read.result > 0 || (one.read.result == 0 && poolFull)) {
      ++i;
      continue;
    }
    std::unique_ptr<HeldWebConnection> taken = std::move(held[i]);
    held.erase(held.begin() + std::ptrdiff_t(i));
    if (one.read.result < 0 || WebServer().stopping) {
      // Closed by the client or cut by its idle time-out: the stream is
      // gone with it; closing answers an error then, which says nothing.
      (void)CloseStreamConnection(one.handOver.connection, one.handOver.component);
      continue;
    }
    one.handOver.arrived.assign(reinterpret_cast<const char*>(one.bytes),
                                size_t(std::clamp<SInt32>(one.read.length, 0, kHeldReadBytes)));
    OSErr startError = noErr;
    if (GiveToWebProcess(one.handOver, &startError) != 0) continue;
    if (startError != noErr) {
      RefuseWebConnection(one.handOver.connection, one.handOver.component, startError);
      continue;
    }
    // No process is free: it waits, in its place, for the next that is.
    poolFull = true;
    one.handOver.arrived.clear();
    held.insert(held.begin() + std::ptrdiff_t(i), std::move(taken));
    ++i;
  }
}

}  // namespace

SInt32 HeldWebConnectionCount() { return SInt32(HeldConnections().size()); }

void NoteWebRefusal() {
  ++Refusals().count;
  LogWebRefusals(false);
}

void LogWebRefusals(bool flushNow) {
  RefusalCount& refusals = Refusals();
  if (refusals.count == 0) return;
  const UInt32 now = TickCount();
  if (!flushNow && refusals.lineWritten && now - refusals.lastLineTick < kWebRefusalLogTicks)
    return;
  platform::Logf(platform::LogLevel::kWarning,
                 "%d web connection%s refused (503): %d web processes were busy and %d "
                 "connections waited for one; refusals are counted for a minute at a time",
                 int(refusals.count), refusals.count == 1 ? "" : "s", int(CountWebProcesses(false)),
                 int(HeldWebConnectionCount()));
  refusals.count = 0;
  refusals.lastLineTick = now;
  refusals.lineWritten = true;
}

bool HoldWebConnection(SInt32 requestCount) {
  WebServerState& st = WebServer();
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* web = CurrentWebFields();
  if (self == nullptr || web == nullptr || st.stopping || st.listenerProcess <= 0 || Quitting() ||
      self->connectionLost || !web->carried.empty() || !HoldsConnectionsOf(web->component) ||
      HeldWebConnectionCount() >= st.mostHeldConnections)
    return false;
  WebConnectionHandOver handOver;
  handOver.connection = web->connection;
  handOver.component = web->component;
  handOver.clientAddress = web->clientAddress;
  handOver.serverAddress = web->serverAddress;
  handOver.requestCount = requestCount;
  return HoldConnection(std::move(handOver));
}

void AcceptWebConnection(SInt32 connection, SInt16 component, SInt32 clientAddress,
                         SInt32 serverAddress) {
  WebServerState& st = WebServer();
  if (st.stopping) {
    (void)CloseStreamConnection(connection, component);
    return;
  }
  WebConnectionHandOver handOver;
  handOver.connection = connection;
  handOver.component = component;
  handOver.clientAddress = clientAddress;
  handOver.serverAddress = serverAddress;
  if (HoldsConnectionsOf(component)) {
    if (HeldWebConnectionCount() < st.mostHeldConnections) {
      // No process until the client sends its request.
      handOver.requestCount = 0;
      (void)SetStreamTimeout(connection, CurrentWebRequestSettings().keepAliveTimeout);
      (void)HoldConnection(std::move(handOver));
      return;
    }
    RefuseWebConnection(connection, component, noErr);
    return;
  }
  OSErr startError = noErr;
  if (GiveToWebProcess(handOver, &startError) == 0)
    RefuseWebConnection(connection, component, startError);
}

namespace {

// The idle processes wanted for a pool setting (the most or the fewest),
// where the connections the listener holds count as processes that will be
// wanted (each kept one before): ending and starting a process for every
// request of a keep-alive connection costs more than the wait.
SInt32 WantedIdleProcesses(SInt32 setting) {
  const SInt32 held = std::min(HeldWebConnectionCount(), CurrentWebSettings().WebMaxTasks);
  return std::max(setting, held);
}

}  // namespace

bool WebProcessMayWait() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  const WebServerState& st = WebServer();
  if (self == nullptr || CurrentWebFields() == nullptr || !st.reuseProcesses || Quitting() ||
      st.stopping || self->abortRequested)
    return false;
  // Only while fewer than the most idle processes wait already.
  return CountIdleWebProcesses() < WantedIdleProcesses(CurrentWebSettings().maxIdleProcesses);
}

bool WaitForWebConnection() { return WebProcessMayWait() && WaitForWebConnectionNow(); }

bool WaitForWebConnectionNow() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields& web = *CurrentWebFields();
  const SInt16 me = shell::GetCurrentProcessNumber();
  WebServerState& st = WebServer();
  const WebSettings& pool = CurrentWebSettings();
  Str255 name;
  StringItem(kWebStringList, kWebProcessNameItem, "Web process", name);
  std::memcpy(self->name, name, std::min<size_t>(name[0] + 1, sizeof self->name));
  if (self->name[0] > sizeof self->name - 1) self->name[0] = UInt8(sizeof self->name - 1);
  web.connection = 0;
  self->webConnection = 0;
  web.idle = 1;
  NoteIdle(me);
  // Off the idle list however the wait ends, the process's stack unwound
  // included.
  struct LeaveIdleList {
    SInt16 me;
    ~LeaveIdleList() { NoteNotIdle(me); }
  } leave{me};
  for (;;) {
    shell::SetProcessWaitFlag(&web.idle);
    shell::DelayProcess(me, kWebIdleWaitTicks);
    shell::YieldProcess();
    shell::SetProcessWaitFlag(nullptr);
    shell::DelayProcess(me, 0);
    if (web.idle == 0) return web.connection != 0 && !self->abortRequested;
    if (Quitting() || st.stopping || self->abortRequested) break;
    // Timed out: it keeps waiting while no more than the fewest idle
    // processes wait (itself included; the held connections counted as
    // above), and that number is not 0.
    if (WantedIdleProcesses(pool.minIdleProcesses) == 0 ||
        CountIdleWebProcesses() > WantedIdleProcesses(pool.minIdleProcesses))
      break;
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
      hand.heldConnectionsReady = nullptr;
      hand.handHeldConnections = nullptr;
      hand.working = 0;
      CloseHeldConnections();
      LogWebRefusals(true);
      hand.stop = 0;
      hand.deliveredComponent = 0;
      hand.busy = 0;
      if (listening) (void)StopWebListeners(kWebServiceName, WebComponentNumber());
      if (WebStartHooks().notifyPlugins) WebStartHooks().notifyPlugins(4);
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
  if (WebStartHooks().notifyPlugins) WebStartHooks().notifyPlugins(3);
  StartListening(WebComponentNumber());
  end.listening = st.listenError == 0;
  st.listenerProcess = self;
  if (st.listenError != 0) return;
  hand.stop = 0;
  hand.process = self;
  hand.heldConnectionsReady = HeldConnectionsReady;
  hand.handHeldConnections = HandHeldConnectionsToIdleProcesses;
  while (!Quitting() && !st.listenerStop) {
    if (shell::taskuser* ctx = shell::CurrentProcessRecord(); ctx && ctx->abortRequested) break;
    shell::YieldProcess();
    if (st.listenerStop) continue;
    ServeHeldConnections();
    LogWebRefusals(false);
    FlushWebLog(false);
    if (hand.deliveredComponent == 0) continue;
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
    // A new connection that sent its request with its connect is served
    // in this same turn.
    ServeHeldConnections();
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
  HeldConnections().clear();
  Refusals() = RefusalCount{};
  WebServer() = WebServerState{};
  WebStartHooks() = WebServerStartHooks{};
}

}  // namespace server
