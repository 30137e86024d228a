// The network component host: the only way the server reaches the network.
//
// Components are registered in a numbered registry (from 1): the ones loaded
// from shared objects in the network components folder first, then the
// built-in TCP/IP component unless a loaded one already serves its key (29),
// so an installed component can replace it. Client connections always come
// from component 1.
//
// Every call goes through one gate, CallNetComponent, which keeps optional
// per-call-type statistics. A call that the component cannot finish at once
// answers a result above 0; the wrappers then wait: the running process
// sleeps on the result word (the scheduler wakes it when the word drops to 0
// or below, or when its connection is lost), while the main loop's idle and
// poll calls let the component finish the call. On the main fiber, where
// nothing can sleep, the wait idles every component instead.
//
// A waited call's block lives in host memory, not on the caller's stack: a
// process that stops waiting because its connection was lost leaves the call
// pending, and the component may still write its result. The host keeps such
// blocks until they complete. The data of such a call stays the caller's:
// after a receive or send that ended on a lost connection, the caller closes
// the connection (CloseClientConnection waits for the close to end) before it
// frees the buffer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"

namespace server {

// ---- Registry ----

// Loads the components once (later calls only answer whether any is
// registered): every shared object of type 'NCQ7' (or named "*.so") in the
// network components folder, then `builtIn` (may be null) unless a loaded
// component has key 29. An empty registry is logged. True when at least one
// component is registered.
bool LoadNetComponents(NetComponentEntryProc builtIn);
// De-initialises every component in order, unloads their code, empties the
// registry. LoadNetComponents may run again afterwards.
void UnloadNetComponents();
// Initialises a component and adds it. 0, the initialise error, or -2 (a
// component with the same key exists: the newcomer gets its de-initialise
// call and is dropped). `library` (0 for the built-in) is the shared object
// the entry comes from; the registry unloads it with the component. A
// loaded component's name gets the folder kind's suffix.
[[nodiscard]] OSErr RegisterNetComponent(SInt16 kind, NetComponentEntryProc entry, void* library,
                                         void* handle);
SInt16 CountNetComponents();
// 1-based number of the component with `key`, or 0.
SInt16 FindNetComponentByKey(SInt16 key);
SInt16 GetNetComponentKey(SInt16 component);
// The registered name (a C++ string of at most 63 + suffix characters);
// empty for an unknown number.
std::string GetNetComponentName(SInt16 component);

// ---- Gate ----

// Calls the component with the block (the instance filled in), passing the
// nesting depth before it is raised. A number out of range sets the result
// to 0 and calls nothing.
void CallNetComponent(NetComponentCallBlock* block, SInt16 component);

// Waits for a block that an earlier call left pending (result above 0).
// Unless `ignoreLost`, a lost connection of the running process ends the
// wait early. Answers the block's result.
SInt32 WaitNetCall(NetComponentCallBlock* block, bool ignoreLost);

// ---- Idle pacing ----

// Microseconds between rate-limited idle calls; negative (the default): no
// limit for IdleNetComponents and no idle call inside the wait procedure.
// The 32-bit value is sign-extended.
void SetIdleInterval(SInt32 micros);
// The low 32 bits of the interval.
SInt32 GetIdleInterval();

// Call type 1. 0 nothing happened, 1 activity, 2 a connection arrived (the
// arrival is counted in the scheduler's activity ring).
SInt16 IdleNetComponents(SInt16 component);

// ---- Client/server ----

[[nodiscard]] OSErr PublishServer(const unsigned char* name, SInt16 component);
[[nodiscard]] OSErr UnpublishServer(const unsigned char* name, SInt16 component);
// Call type 5: the connection and node of a client that opened a connection,
// both 0 when none. Answers the call's result.
[[nodiscard]] OSErr PollNetConnections(SInt32* connection, SInt32* node, SInt16 component);
// True when the component merged the polled connection into one it already
// serves (no process is needed for it).
bool AcceptNetConnection(SInt32 connection, SInt32 node, SInt16 component);
// Waits for the end of the close, even on a lost connection.
[[nodiscard]] OSErr CloseClientConnection(SInt32 connection, SInt16 component);
// Exactly `length` bytes of one message into `buffer`, which must stay in
// place until the call answers. Any other result than 0 marks the running
// process's connection lost.
[[nodiscard]] OSErr ReceiveClientData(SInt32 connection, void* buffer, SInt32 length,
                                      SInt16 component);
// Takes the next message, of exactly `length` bytes, off the connection and
// drops it: nothing is allocated for it, and the component keeps no more of
// it at a time than it keeps for any message. Same rules as a receive.
[[nodiscard]] OSErr ReceiveClientDataDiscarded(SInt32 connection, SInt32 length, SInt16 component);
// Sends `length` bytes as (the end of) one message; same rules as a receive.
[[nodiscard]] OSErr SendClientData(SInt32 connection, const void* data, SInt32 length,
                                   SInt16 component);
// A part under 128 bytes that leaves with the next send, in the same write.
// No wait, no statistics, no connection-lost mark.
[[nodiscard]] OSErr SendClientDataContinued(SInt32 connection, const void* data, SInt32 length,
                                            SInt16 component);
// True when the component secures its connections itself.
bool NetConnectionEncrypts(SInt16 component);
// True when the component secured this connection itself (the call block
// carries the connection; only a result of 0 counts).
bool NetConnectionEncrypts(SInt16 component, SInt32 connection);
// Resolves a length-prefixed name or address text ("^" in front is dropped)
// into an address object. -10021 for an empty text or no address.
[[nodiscard]] OSErr CallNetComponentWithName(const unsigned char* text, intptr_t* address,
                                             SInt16 component);
[[nodiscard]] OSErr ReleaseNetAddress(intptr_t address, SInt16 component);

// Marks the running process's connection lost (nothing on the main fiber),
// which ends its waits and its request loop.
void MarkConnectionLost();

// ---- Options (to the component with key 29; -1 without one) ----

// 'time' goes to every component: the client/server time-out in seconds.
[[nodiscard]] OSErr SetNetComponentsTimeout(SInt32 value);
[[nodiscard]] OSErr SetNetPort(SInt32 port);
// The client/server port; once published on port 0, the port the listener
// was given. 0 without the component.
SInt32 GetNetPort();
// The IPv4 address (host order) the client/server listener binds at the
// next publish; 0 every address.
[[nodiscard]] OSErr SetNetBindAddress(SInt32 ipv4);
// 0 stands for the service's own port (80, 443); kFreeWebPort asks the
// component for any free one, which the getters answer once it listens.
inline constexpr SInt32 kFreeWebPort = -1;
[[nodiscard]] OSErr SetWebPort(SInt32 port);        // 0: 80
[[nodiscard]] OSErr SetSecureWebPort(SInt32 port);  // 0: 443
// The ports the web listeners were asked for, or were given while they
// listen; 0 without the component.
SInt32 GetWebPort();
SInt32 GetSecureWebPort();
[[nodiscard]] OSErr SetWebBindAddress(SInt32 ipv4);
[[nodiscard]] OSErr SetStreamTimeout(SInt32 stream, SInt32 seconds);  // 0: 5
[[nodiscard]] OSErr SetDiscoveryEnabled(bool on);
[[nodiscard]] OSErr SetReconnectOption(bool on);
[[nodiscard]] OSErr SetNoDelayOption(SInt32 connection, bool on);
// The no-delay setting of a connection (0 for the default); 0 without the
// component.
SInt32 GetNoDelayOption(SInt32 connection);
// Replaces the address filter ("+pattern" admits, "-pattern" refuses, glob
// patterns); an empty list removes it. Answers the marker field (preset 0),
// or -1 without the component.
SInt32 SetAddressFilter(const std::vector<std::string>& patterns);
// A length-prefixed published service name.
[[nodiscard]] OSErr SetPublishedServiceName(const unsigned char* name);
// The client's IPv4 address of a connection; 0 without the component.
SInt32 GetClientIPAddress(SInt32 connection);

// ---- Web streams (the web server's calls) ----

// The component the web server uses (the one with key 29 after loading).
SInt16 WebComponentNumber();
void SetWebComponentNumber(SInt16 component);
// Call type 14: a waiting stream (connection = node = the stream), the
// client's IPv4 address and the local address text it came in on
// (length-prefixed, copied to `localAddress` when given); connection 0 when
// none. -1 without the key-29 component.
[[nodiscard]] OSErr AcceptWebStream(SInt32* connection, SInt32* node, SInt32* clientAddress,
                                    std::string* localAddress);
// Call type 15 on the web component: 0, 1 or 2 like IdleNetComponents.
SInt16 PollWebStreams();
[[nodiscard]] OSErr CloseStreamConnection(SInt32 connection, SInt16 component);
// *length in: capacity (0 one line, negative what is there); out: bytes read.
[[nodiscard]] OSErr ReceiveStreamData(SInt32 connection, void* buffer, SInt32* length,
                                      SInt16 component);
[[nodiscard]] OSErr SendStreamData(SInt32 connection, const void* data, SInt32 length,
                                   SInt16 component);
// 1 for a secure stream, 0 for a plain one (the component's answer).
SInt32 GetStreamSecurity(SInt32 connection, SInt16 component);
// The secure listener's error goes to LastWebListenerError().
[[nodiscard]] OSErr StartWebListeners(const unsigned char* name, SInt16 component);
SInt32 LastWebListenerError();
[[nodiscard]] OSErr StopWebListeners(const unsigned char* name, SInt16 component);
// Opens a stream to a resolved address; -1 without the key-29 component.
// hostName (a C string, the URL's host; null or "" for none) is the name a
// secure stream's certificate must carry; without one the address's dotted
// form is checked, which a certificate issued for a name never carries.
[[nodiscard]] OSErr OpenOutgoingStream(intptr_t address, SInt32* connection, SInt32* node,
                                       bool secure, const char* hostName = nullptr);
// Starts TLS on a stream (after a proxy's CONNECT, say), checking the
// certificate against hostName, else the name the stream was opened with.
[[nodiscard]] OSErr MakeStreamSecure(SInt32 connection, const char* hostName = nullptr);
// Outgoing streams opened and not yet closed.
SInt32 OutgoingStreamCount();

// ---- Discovery, interfaces, shut-down ----

// Up to `capacity` IPv4 addresses of the machine; *count receives how many.
[[nodiscard]] OSErr ListNetInterfaceAddresses(SInt32* addresses, SInt32 capacity, SInt32* count,
                                              SInt16 component);
[[nodiscard]] OSErr OpenDiscoveryProbe(intptr_t* probe, SInt16 component);
[[nodiscard]] OSErr CloseDiscoveryProbe(intptr_t probe, SInt16 component);
// `serverName` length-prefixed (empty: any server); `value` the component's.
[[nodiscard]] OSErr SendDiscoveryQuery(intptr_t probe, const unsigned char* serverName,
                                       SInt32 value, SInt16 component);
// *answers receives the component's answer list (owned by the component) and
// *count their number.
[[nodiscard]] OSErr CollectDiscoveryAnswers(intptr_t probe, void** answers, SInt32* count,
                                            SInt16 component);
[[nodiscard]] OSErr GetDiscoveryAnswerText(intptr_t probe, void** data, SInt32* length,
                                           unsigned char** text, SInt16 component);
// Call type 32 on every component: true when the server starts going down
// (new clients are refused), false when the shut-down is cancelled.
void NotifyNetComponentShutdown(bool goingDown);

// ---- Client calls the caller steps itself ----

class NetCallHolder;

// A send or a receive on a client connection that does not wait: the caller
// starts it and looks at its result later, so that its work goes on while
// the client answers (the progress messages of a long operation). One call
// at a time. The call's block and its bytes live in host memory: destroyed
// while its call is pending, the object leaves them to the host until the
// component ends the call.
class SteppedClientCall {
 public:
  static constexpr SInt32 kMaxBytes = 255;
  SteppedClientCall();
  ~SteppedClientCall();
  SteppedClientCall(const SteppedClientCall&) = delete;
  SteppedClientCall& operator=(const SteppedClientCall&) = delete;

  // Starts a send of `length` bytes (copied) as one message, or a receive of
  // a message of `length` bytes into the call's bytes. Answers the result: 0
  // done, above 0 pending, negative an error. A length outside 0..kMaxBytes,
  // or a call still pending, answers kNetErrFailed and starts nothing.
  [[nodiscard]] SInt32 StartSend(SInt32 connection, const void* data, SInt32 length,
                                 SInt16 component);
  [[nodiscard]] SInt32 StartReceive(SInt32 connection, SInt32 length, SInt16 component);
  // The last call's result as it stands (0 when none was made).
  SInt32 Result();
  // Waits for the last call to end, sleeping on its result; a lost
  // connection of the running process ends the wait. Answers the result.
  SInt32 Wait();
  // What a completed receive brought.
  const UInt8* bytes() const;

 private:
  // Counts the bytes of a call that ended well, once.
  void Account();

  std::unique_ptr<NetCallHolder> call_;
  bool accounted_ = true;
};

// ---- Statistics and counters ----

// The program's statistics switch (shell::SetTimingStatsEnabled), under the
// name the network callers know; off by default, costs nothing while off.
void SetNetStatisticsEnabled(bool on);
struct NetCallStatistics {
  SInt32 count[kNetCallTypeCount] = {};
  SInt32 micros[kNetCallTypeCount] = {};
};
// The current period and the last complete one (periods of 180 ticks).
const NetCallStatistics& CurrentNetStatistics();
const NetCallStatistics& LastNetStatistics();
// Bytes received and sent by ReceiveClientData / SendClientData(Continued).
SInt64 NetBytesReceived();
SInt64 NetBytesSent();

// ---- The main loop's seam ----

// Installs the host as the scheduler's network layer (shell::SetNetworkHost);
// RemoveNetworkHost restores "no components".
void InstallNetworkHost();
void RemoveNetworkHost();

// Forgets every component without calling them (tests).
void ResetNetComponentHostForTests();

}  // namespace server
