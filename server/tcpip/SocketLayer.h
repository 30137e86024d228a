// The socket layer of the built-in TCP/IP component: one TcpEndpoint per
// socket, holding the socket, a 30,000-byte receive buffer and the counters
// that let a transfer resume where a non-blocking call stopped. Every socket
// is non-blocking; every operation answers at once: done (0), pending (1) or
// failed (-1), unless its comment says otherwise.
//
// Every system call goes through SocketCalls(), a table of plain function
// pointers that tests replace to count calls or inject errors (reset with
// ResetSocketLayerForTests). Error numbers are the system's errno values,
// compared through their symbols (EAGAIN, EINPROGRESS...).
//
// Addresses cross this interface as IPv4 addresses in host byte order
// (192.168.1.5 is 0xC0A80105) and ports as host-order integers; only the
// socket layer builds the system's socket addresses.
//
// Secure sockets (protocols 25 and 26) are the SSL bundle's, made and released
// by the host's Security object. A secure socket is never made as a plain one:
// without a Security object its creation fails, since a peer that asked for
// TLS must not be answered in the clear. Every handle holds a SocketRecord
// (protocol, type, last error); a secure handle also holds the bundle socket,
// whose descriptor is the one watched.
#pragma once

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace server {

// Protocol numbers of endpoints.
inline constexpr SInt32 kTcpProtocolPlain = 6;
inline constexpr SInt32 kTcpProtocolDatagram = 17;
inline constexpr SInt32 kTcpProtocolSecureWeb = 25;
inline constexpr SInt32 kTcpProtocolSecureClient = 26;

// Socket types: a listening stream is made as a stream socket.
inline constexpr SInt32 kTcpSocketStream = 1;
inline constexpr SInt32 kTcpSocketDatagram = 2;
inline constexpr SInt32 kTcpSocketListen = 3;

inline constexpr SInt32 kTcpFamilyInet = 2;

// Answers of the endpoint operations.
inline constexpr int kSocketDone = 0;
inline constexpr int kSocketPending = 1;
inline constexpr int kSocketFailed = -1;
inline constexpr int kSocketConnectTimedOut = 2;

inline constexpr SInt32 kEndpointBufferSize = 30000;
// A connect still in progress after this many ticks gives up (20 s).
inline constexpr UInt32 kConnectTimeoutTicks = 1200;
// Listen backlog of every listener: the system's maximum
// (platform::MaximumListenBacklog), so that clients connecting together wait
// in the kernel's queue for the next poll instead of being dropped.

// set option kinds.
inline constexpr SInt32 kEndpointOptionNoDelay = 1;
inline constexpr SInt32 kEndpointOptionBroadcast = 2;

struct SocketRecord {
  SInt32 descriptor = -1;
  SInt32 protocol = 0;
  SInt32 family = kTcpFamilyInet;
  SInt32 type = kTcpSocketStream;
  // errno of the last failing call on this socket; 0 after a success.
  SInt32 lastError = 0;
};

class Security;
struct SecureSocket;

struct SocketHandle {
  SocketRecord* record = nullptr;
  bool secure = false;     // a bundle socket
  bool connected = false;  // a bundle socket sends and receives only once set
  SInt32 protocol = 0;     // of a bundle socket: 25 or 26
  // Ours: the bundle socket of a secure handle and the Security object that
  // made it (and releases it).
  SecureSocket* secureSocket = nullptr;
  Security* security = nullptr;
};

struct TcpEndpoint;

// The per-endpoint operations, in slot order.
struct TcpEndpointOps {
  // Binds to bindAddress:port (0: any) and listens. 0, or -10002.
  int (*bindAndListen)(TcpEndpoint* endpoint, void* secureListenParameter, UInt16 port,
                       SInt32 family, const char* serverName, const char* serviceName,
                       UInt32 bindAddress) = nullptr;
  int (*nothing)(TcpEndpoint* endpoint) = nullptr;
  // Binds a datagram socket to port on any address.
  int (*bindDatagram)(TcpEndpoint* endpoint, UInt16 port) = nullptr;
  // The IPv4 address the socket is bound to, 0 when unknown.
  UInt32 (*localAddress)(TcpEndpoint* endpoint) = nullptr;
  // Kind 1 with flag set: TCP_NODELAY on; kind 2: SO_BROADCAST on.
  int (*setOption)(TcpEndpoint* endpoint, SInt32 kind, SInt32 flag) = nullptr;
};

const TcpEndpointOps& PlainEndpointOps();

struct TcpEndpoint {
  const TcpEndpointOps* ops = &PlainEndpointOps();
  UInt16 port = 0;
  // Null while the endpoint has no socket.
  SocketHandle* socket = nullptr;
  SInt32 family = kTcpFamilyInet;
  UInt8 buffer[kEndpointBufferSize];
  SInt32 buffered = 0;      // bytes in buffer
  SInt32 position = 0;      // bytes of the current read already delivered
  SInt32 sendProgress = 0;  // bytes of the current send already sent
  UInt32 connectStart = 0;  // tick of the first connect attempt, 0 before
  bool refuse = false;      // accepted connections and discovery queries are dropped
  bool wouldBlockSeen = false;
  bool recordWouldBlock = false;  // on for web streams
  // Our own. The buffered bytes are buffer[start, start + buffered).
  SInt32 start = 0;
  bool connectStarted = false;
  // The watch of the descriptor in the platform event wait (-1 none). A
  // watch that fired asks for nothing until RearmEndpointWatches.
  int watchId = -1;
  bool watchArmed = false;
  // The last send or connect is pending: the watch asks for write readiness.
  bool wantWrite = false;
  UInt32 rearmTick = 0;
  bool rearmedThisTick = false;
  // The count of complete event waits when the watch was last armed (or its
  // events changed): a watch armed through a later wait without firing
  // shows a socket with nothing new.
  UInt64 armedAtWait = 0;
  // The id of the client/server peer that steps the endpoint (0 none): a
  // watch that fires names the peer to step.
  SInt32 ownerRef = 0;
  // The socket was emptied since its watch last fired: a receive found no
  // more than it took (or would block), or an accept found nothing waiting.
  // Such a watch is re-armed at once: it fires again only for new input.
  bool drained = false;
  // The last EndpointAccept took a connection off the backlog (even one it
  // closed at once): more may be waiting.
  bool tookConnection = false;
  // A bundle socket this side accepted, until its handshake is seen done,
  // and the tick of its accept.
  bool handshakePending = false;
  UInt32 acceptTick = 0;
};

// A new endpoint without a socket (null when no memory). Family 2 only.
TcpEndpoint* NewTcpEndpoint(SInt32 family = kTcpFamilyInet);
// Releases the socket (see ReleaseEndpointSocket) and frees the endpoint.
void DisposeTcpEndpoint(TcpEndpoint* endpoint);

// Creates the endpoint's socket: type 3 is made a stream socket, then set
// option (type, 1), then non-blocking. Protocols 25 and 26 make a bundle
// socket through security (26 with the client/server setting); without a
// Security object, or when it makes none, -10001. -10001 no socket, -10002
// non-blocking failed, else 0.
int EndpointCreateSocket(TcpEndpoint* endpoint, SInt32 family, SInt32 type, SInt32 protocol,
                         Security* security = nullptr);
// SO_REUSEADDR, bind and listen (the system's maximum backlog). A secure socket listens with
// the Security object's key and certificate (the web pair for protocol 25,
// the client/server pair for 26); without a usable pair the log says why.
// -10002 on failure.
int EndpointBindAndListen(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress);
// Whether the Security object has the secure web listener's key and
// certificate (read and forgotten again): without them nobody set the web
// server up for TLS.
bool SecureWebListenerHasCredentials(Security* security);
// The port the endpoint's socket is bound to (the one the system chose for a
// bind on 0); 0 when unknown.
UInt16 EndpointLocalPort(TcpEndpoint* endpoint);
// SO_REUSEADDR and bind on any address.
int EndpointBindDatagram(TcpEndpoint* endpoint, UInt16 port);
// SO_REUSEADDR and bind to bindAddress (0: any). With a device (an
// interface name) the socket hears that interface alone, broadcasts
// included, and EndpointReceiveDatagramTo tells where each datagram was
// sent. 0, or -1 (the socket's error says why).
int EndpointBindDatagramTo(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress,
                           const char* device);
// Takes one waiting connection into *accepted (a new endpoint around it).
// Nothing waiting or no buffers: 0 with *accepted null; another error
// -10001. With the refuse mark the new socket is closed at once and *accepted
// stays null. clientAddress/clientPort/localAddress may be null.
int EndpointAccept(TcpEndpoint* listener, TcpEndpoint** accepted, UInt32* clientAddress,
                   UInt16* clientPort, UInt32* localAddress);
// Connects (the first call notes the tick). 0 connected, 1 in progress, 2
// timed out after 1,200 ticks (the socket is then released), -1 failed.
int EndpointConnect(TcpEndpoint* endpoint, UInt32 address, UInt16 port);
// Sends data[sendProgress..count): 0 all sent, 1 part sent or would block,
// -1 failed (progress 0).
int EndpointSendExactly(TcpEndpoint* endpoint, const void* data, SInt32 count);
// Delivers count bytes into buffer (null: drops them) at position, from the
// receive buffer first, receiving once when it is empty. 0 all delivered, 1
// part (or nothing arrived), -1 closed or failed (position 0).
int EndpointReceiveExactly(TcpEndpoint* endpoint, void* buffer, SInt32 count);
// The buffered bytes up to and including the first CR LF, else all buffered
// bytes, at most capacity; receives once when the buffer is empty. 0 with
// *count delivered, 1 nothing arrived, -1 closed or failed.
int EndpointReadLine(TcpEndpoint* endpoint, void* buffer, SInt32 capacity, SInt32* count);
// Every buffered byte (at most capacity); nothing arrived: 0 with *count 0.
int EndpointReadAvailable(TcpEndpoint* endpoint, void* buffer, SInt32 capacity, SInt32* count);
// sendto: the count sent, 1 would block, -1 failed; 0 while refusing.
int EndpointSendDatagram(TcpEndpoint* endpoint, const void* data, SInt32 count, UInt32 address,
                         UInt16 port);
// recvfrom: the count received, 1 would block, -1 failed.
int EndpointReceiveDatagram(TcpEndpoint* endpoint, void* buffer, SInt32 size, UInt32* fromAddress,
                            UInt16* fromPort);
// As EndpointSendDatagram, leaving from the address `source` of this
// machine (0: the one the route chooses).
int EndpointSendDatagramFrom(TcpEndpoint* endpoint, const void* data, SInt32 count, UInt32 address,
                             UInt16 port, UInt32 source);
// As EndpointReceiveDatagram, with the datagram's destination address in
// *toAddress (0, unknown, unless the socket was bound to a device).
int EndpointReceiveDatagramTo(TcpEndpoint* endpoint, void* buffer, SInt32 size, UInt32* fromAddress,
                              UInt16* fromPort, UInt32* toAddress);
// Releases the endpoint's socket (shut down sending, drain, close once) and
// its watch; the endpoint stays, without a socket.
void ReleaseEndpointSocket(TcpEndpoint* endpoint);
// TCP_NODELAY on or off; -1 when the system refuses or there is no socket.
int EndpointSetNoDelay(TcpEndpoint* endpoint, bool on);
// The socket's TCP_NODELAY: 1 on, 0 off or unknown.
SInt32 EndpointNoDelay(TcpEndpoint* endpoint);
// The endpoint's descriptor, -1 without a socket.
int EndpointDescriptor(const TcpEndpoint* endpoint);
// The last error of the endpoint's socket, then cleared (errno without one).
// A bundle socket's codes are kept as the system's numbers: would-block as
// EAGAIN, a refused handshake or a reset as ECONNRESET, closed as ENOTCONN.
SInt32 EndpointLastError(TcpEndpoint* endpoint);
// The client side of a bundle socket's handshake checks the server against
// the system's trust store and the CA file (PEM, when not empty) and against
// hostName (a name or a dotted address). Before the connect. 0, or -1.
int EndpointSetVerification(TcpEndpoint* endpoint, const char* caFile, const char* hostName);
// Makes the endpoint's connected plain socket a bundle socket of protocol 25
// (call type 34): security takes the descriptor over, and the client side of
// the handshake, verifying as EndpointSetVerification says, runs inside the
// next reads and writes. 0; -1 when the socket is not plain or security
// makes no socket (the endpoint then has none).
int EndpointMakeSecure(TcpEndpoint* endpoint, Security* security, const char* caFile,
                       const char* hostName);
// Whether a bundle socket this side accepted has still not finished its
// handshake more than limitTicks after the accept (a client that speaks no
// TLS, or none at all, would otherwise hold its connection open).
bool EndpointHandshakeOverdue(TcpEndpoint* endpoint, UInt32 limitTicks);
// Whether the endpoint's socket is a bundle socket.
bool EndpointIsSecure(const TcpEndpoint* endpoint);
// Decrypted bytes waiting inside the endpoint's bundle socket (0 for a
// plain one): they are readable while the descriptor shows nothing.
SInt32 EndpointSecurePending(TcpEndpoint* endpoint);
// Whether any watched endpoint holds such bytes: the component then reports
// activity, so that the event wait does not sleep on a quiet descriptor.
bool AnyEndpointHasSecurePending();

// Every endpoint with a socket is watched in the platform event wait, so that
// a ready descriptor ends the scheduler's wait early: for reading always, for
// writing only while its last send or connect is pending. A watch that fires
// asks for nothing more until RearmEndpointWatches, which the component calls
// after stepping its connections; a descriptor is re-armed at most once per
// tick, so one that stays readable (its reader waits for the host) wakes the
// server at most once a tick instead of at every wait. A drained socket is
// re-armed at once: its next input is a new request, served in the pass it
// wakes.
void RearmEndpointWatches();
// Watches the endpoint's descriptor (again, after UnwatchEndpoint): for
// reading always, for writing while wantWrite. A watch that fired and waits
// for RearmEndpointWatches keeps waiting; only its events change.
void WatchEndpoint(TcpEndpoint* endpoint, bool wantWrite);
// Stops watching the endpoint's descriptor; the socket stays open.
void UnwatchEndpoint(TcpEndpoint* endpoint);
// Whether the endpoint's descriptor fired since it was last armed.
bool EndpointWatchFired(const TcpEndpoint* endpoint);
// Appends the owner ids (ownerRef) of the watched endpoints that are not
// quiet (EndpointWatchQuiet): those whose watch fired and is not armed
// again yet, and those armed since the last complete wait. Every other
// watched endpoint has shown nothing since it was armed.
void CollectUnquietEndpointOwners(std::vector<SInt32>* owners);
// How many watches the system dropped while their socket stayed open (it
// refused a change): who steps only what fired must look at everything
// again.
UInt64 DroppedEndpointWatches();
// Whether the endpoint's watch stayed armed through a complete event wait
// (platform::CompleteDescriptorWaits) without firing: its socket has shown
// nothing to read, nor, while wantWrite, room to write, since it was armed.
// False for an endpoint that is not watched, and whenever no wait ran since
// the arming (tests that step connections without the event wait).
bool EndpointWatchQuiet(const TcpEndpoint* endpoint);
// Whether a receive on the endpoint could find anything: bytes in its
// buffer or decrypted in its bundle socket, or a descriptor not known quiet.
// What answers false is not received from: a quiet connection costs no
// system call.
bool EndpointMayRead(TcpEndpoint* endpoint);
// Whether a send could make progress: none waits for write readiness, or
// the descriptor is not known quiet.
bool EndpointMayWrite(const TcpEndpoint* endpoint);

// IPv4 addresses of the interfaces that support multicast, loopback left out,
// at most capacity; answers the number written (0 when getifaddrs fails).
SInt32 ListInterfaceAddresses(SInt32* addresses, SInt32 capacity);
// The interface that holds the IPv4 address: its name and its broadcast
// address (0 when it has none, as the loopback). False when no interface
// holds it or getifaddrs fails.
bool FindInterfaceOfAddress(UInt32 address, std::string* name, UInt32* broadcast);
// Looks a host name up (through SocketCalls().lookupHost): the first IPv4
// address, or 0xFFFFFFFF for none and for names holding a tab. The system's
// lookup blocks the whole cooperative server: numeric addresses never reach
// it (see DottedAddress).
UInt32 LookupHostAddress(const char* name);
// A descriptor that becomes readable whenever a lookup of beginLookup ends
// (one for the whole program, never closed: a lookup that could not be
// cancelled may still signal it). DrainLookupWake empties it.
int LookupWakeDescriptor();
void DrainLookupWake();
// A name of digits and dots as an address (inet_addr); anything else
// 0xFFFFFFFF.
UInt32 DottedAddress(const char* name);
inline constexpr UInt32 kNoAddress = 0xFFFFFFFF;
// "a.b.c.d" of an address; text holds at least 16 bytes.
void FormatAddressText(UInt32 address, char* text);

// The system calls, replaceable by tests. Each answers as the system call
// does, with errno set on failure.
struct SocketSystemCalls {
  int (*socket)(int domain, int type, int protocol) = nullptr;
  int (*bind)(int fd, const sockaddr* address, socklen_t length) = nullptr;
  int (*listen)(int fd, int backlog) = nullptr;
  int (*accept)(int fd, sockaddr* address, socklen_t* length) = nullptr;
  int (*connect)(int fd, const sockaddr* address, socklen_t length) = nullptr;
  ssize_t (*send)(int fd, const void* data, size_t count, int flags) = nullptr;
  ssize_t (*recv)(int fd, void* buffer, size_t count, int flags) = nullptr;
  ssize_t (*sendto)(int fd, const void* data, size_t count, int flags, const sockaddr* to,
                    socklen_t length) = nullptr;
  ssize_t (*recvfrom)(int fd, void* buffer, size_t count, int flags, sockaddr* from,
                      socklen_t* length) = nullptr;
  ssize_t (*sendmsg)(int fd, const msghdr* message, int flags) = nullptr;
  ssize_t (*recvmsg)(int fd, msghdr* message, int flags) = nullptr;
  int (*shutdown)(int fd, int how) = nullptr;
  int (*close)(int fd) = nullptr;
  int (*setsockopt)(int fd, int level, int name, const void* value, socklen_t length) = nullptr;
  int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* length) = nullptr;
  int (*getsockname)(int fd, sockaddr* address, socklen_t* length) = nullptr;
  int (*setNonBlocking)(int fd) = nullptr;
  int (*getifaddrs)(ifaddrs** list) = nullptr;
  void (*freeifaddrs)(ifaddrs* list) = nullptr;
  // Host-name lookup (getaddrinfo, AF_INET): true with the first address in
  // host order. Tests fill it; no DNS query ever leaves a test.
  bool (*lookupHost)(const char* name, UInt32* address) = nullptr;
  // The same lookup without waiting (getaddrinfo_a): beginLookup starts one
  // and answers its token (null when it cannot start); checkLookup answers 1
  // while it runs, 0 with the first address (host order) once found, -1 when
  // the name has none; endLookup forgets a token, cancelling a running
  // lookup. Tests fill them too.
  void* (*beginLookup)(const char* name) = nullptr;
  int (*checkLookup)(void* lookup, UInt32* address) = nullptr;
  void (*endLookup)(void* lookup) = nullptr;
};

// The calls in use; the real ones by default.
SocketSystemCalls& SocketCalls();

// Real system calls back in, every watch and test hook dropped.
void ResetSocketLayerForTests();

}  // namespace server
