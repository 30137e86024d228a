// The web server as a whole: one listener process and a pool of web
// processes, all cooperative processes of kind -3.
//
// StartWebServer prepares what the web processes need (settings, the web
// root), starts the listener and waits until it has published its number;
// the listener opens the listeners of the built-in TCP/IP component and,
// each time the main loop's hand-off (shell::Scheduler().webListener)
// delivers a stream, takes that one and every further waiting stream
// (AcceptWebStream) and hands each to AcceptWebConnection. A connection of
// the built-in component is held by the listener until its request arrives
// (a read it keeps pending, which the main loop's poll moves), and a web
// process takes it only then: an idle pooled one, or a new one while the
// maximum allows. A keep-alive connection comes back to the listener after
// each reply (HoldWebConnection), so an idle connection never keeps a
// process. Connections whose request waits for a free process queue in
// arrival order; only past kMostHeldWebConnections is a new one answered
// with the 503 page, and refusals are logged as a count at most once a
// minute. StopWebServer makes every web process and then the listener end,
// and returns when they have; the held connections are closed.
//
// The operator keeps the last word over the database (WebSettings.h): "web =
// off" in the settings file refuses every start, "web = on" starts it as the
// database opens; "web-folder", "web-contextual", "web-page-cache", "web-port",
// "web-secure-port" and "web-listen-address" replace the database's port,
// secure port and address; "web-port-file" receives the ports listened on. A port below
// 1024 is bound with the rights the service was given (an ambient
// capability), never by running the program again with more: a refused
// bind is the listen error, logged.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace server {

// The database's structure properties ('PRQ7' 0): the byte that starts the
// web server when the database opens and the big-endian web port word.
inline constexpr SInt32 kWebStartByteOffset = 71;
inline constexpr SInt32 kWebPortWordOffset = 68;

inline constexpr SInt32 kWebListenerStackBytes = 22000;
inline constexpr SInt16 kWebProcessStackKind = 8;
// An idle pooled process looks again at the pool after this many ticks.
inline constexpr SInt32 kWebIdleWaitTicks = 300;
// The connections the listener holds at most (waiting for their next
// request or for a free process); a new connection past them gets 503.
inline constexpr SInt32 kMostHeldWebConnections = 4096;
// What the listener's read of a held connection takes at once; the rest of
// a head is read by the process that serves it.
inline constexpr SInt32 kHeldReadBytes = 4096;
// Refusals are logged as one count line at most this often.
inline constexpr UInt32 kWebRefusalLogTicks = 60 * 60;
// The service name the built-in component listens under.
inline constexpr const unsigned char kWebServiceName[] = "\016 Q7 Web Server";

// The 'STR#' lists and items of the web server.
inline constexpr SInt16 kWebStringList = 401;
inline constexpr SInt16 kWebListenerNameItem = 1;
inline constexpr SInt16 kWebProcessNameItem = 26;
inline constexpr SInt16 kWebAlertList = 406;
inline constexpr SInt16 kNoNetworkLayerItem = 1;
inline constexpr SInt16 kServerMessageStrings = 90;
inline constexpr SInt16 kListenErrorItem = 67;
inline constexpr SInt16 kPortInUseItem = 68;
inline constexpr SInt32 kPortInUseError = -3212;

// The statistics of the status pages, reset by each start.
struct WebStatistics {
  UInt32 startTime = 0;  // seconds since 1904
  SInt32 requests = 0;
  SInt32 sessionsOpened = 0;
  SInt32 further = 0;  // kept at 0
  SInt32 failedAuthentications = 0;
};

struct WebServerState {
  // The listener's process number; 0 while stopped, -1 while it starts.
  SInt16 listenerProcess = 0;
  // Set by StopWebServer while the web processes end: nothing is sent and
  // no connection accepted meanwhile.
  UInt8 stopping = 0;
  UInt8 listenerStop = 0;
  SInt32 listenError = 0;
  SInt32 peak = 0;
  UInt8 reuseProcesses = 1;
  // 'Qbkt' 0 was present at the start: only images are served from files.
  UInt8 onlyImages = 0;
  WebStatistics statistics;
  // Where the listeners listen once started (for the log, the port file and
  // the plug-ins).
  SInt32 port = 0;
  SInt32 securePort = 0;
  std::string address;
  // The port a plug-in asked for (-1 none): used in place of the
  // database's at the next start, unless the settings file names one.
  SInt32 requestedPort = -1;
  // The connections the listener holds at most (tests lower it).
  SInt32 mostHeldConnections = kMostHeldWebConnections;
  // A web root that was prepared; forgotten at each stop so the next start
  // prepares it again.
  UInt8 rootPrepared = 0;
  // The processes waiting in WaitForWebConnection, each once, so that
  // picking and counting idle processes does not walk the whole process
  // table at every request. An entry is only a candidate: whether it is a
  // live web process that is still idle is asked again where it is used, so
  // one left by a process ended meanwhile is skipped (and dropped).
  std::vector<SInt16> idleProcesses;
};
WebServerState& WebServer();

// What the server does at its start and stop besides the pool and its log: the plug-ins'
// replacement network layer. Installed nowhere yet: selectors 170 and 171 are not wired to it. An
// empty member does nothing.
struct WebServerStartHooks {
  // Tells the plug-ins' replacement network layer of the start (3) and the
  // stop (4).
  void (*notifyPlugins)(SInt32 code) = nullptr;
};
WebServerStartHooks& WebStartHooks();

// Reads the web settings (ReadWebSettings) and hands them to the request
// and reply layer and the character conversions.
void ApplyWebSettings();

// Starts the server, or answers true when it runs already. `automatic`: the
// database opens; it then starts only when the database's property says so
// (and says nothing when it does not).
bool StartWebServer(bool automatic);
// Ends the web processes and the listener; returns once they have ended.
void StopWebServer();
// Whether the web server starts as the database opens: "web = on" in the
// settings file, else the database's property.
bool WebServerStartsWithDatabase();
// The port listened on while the server runs; otherwise the one the next
// start asks for (0: a free one).
SInt32 CurrentWebPort();

// An IPv4 address (host order) in dotted decimal.
std::string DottedText(UInt32 address);

// The listener process's entry.
void WebListenerProcess();
// Hands one accepted connection to a web process, or answers 503.
void AcceptWebConnection(SInt32 connection, SInt16 component, SInt32 clientAddress,
                         SInt32 serverAddress);
// The 503 answer on a connection no process takes.
void SendWebServiceUnavailable(SInt32 connection, SInt16 component);
// Gives the running web process's connection back to the listener after a
// reply, with the requests served on it so far; false when the listener
// cannot hold it (another network layer, the server stopping, bytes of a
// next request already read, the bound reached): the process keeps it.
bool HoldWebConnection(SInt32 requestCount);
// The connections the listener holds (idle and waiting for a process).
SInt32 HeldWebConnectionCount();
// A refused connection: counted, and the count logged at most once a minute
// (at once for the first since the last line; `flushNow` logs what is
// counted whatever the time).
void NoteWebRefusal();
void LogWebRefusals(bool flushNow);

// Live web processes other than the listener (only those not idle when
// `onlyBusy`).
SInt32 CountWebProcesses(bool onlyBusy);
SInt32 CountIdleWebProcesses();
void GetWebProcessCounts(SInt32* count, SInt32* peak);
bool CanStartWebProcess();
// The idle, live, not aborted web process with the smallest scheduler
// counter (the later in the table on a tie); 0 when none.
SInt16 PickIdleWebProcess();
// Every idle web process but the caller is asked to end (low memory).
void EndIdleWebProcesses();
// The web processes, the contextual sessions and the listener that are left
// (the quit waits for 0).
SInt32 WebServerProcessCount();

// Whether the running pooled web process, without a connection, would wait
// for one now rather than end (WaitForWebConnection's first answer).
bool WebProcessMayWait();
// WaitForWebConnection once WebProcessMayWait said yes.
bool WaitForWebConnectionNow();
// A pooled web process without a connection waits for one: true when the
// listener handed it one, false when it is to end (timed out with enough
// idle processes, aborted, quitting, the server stopping).
bool WaitForWebConnection();

// Forgets every state (tests).
void ResetWebServerForTests();

}  // namespace server
