/*
 * Carries the server's TCP and UDP traffic over endpoints whose calls answer done, pending or
 * failed instead of waiting. An operation finds its descriptor through the endpoint's handle, then
 * runs a call from a replaceable table of system calls or, for a TLS socket, the matching
 * operation of the SSL bundle, and notes the error in the socket's record. Stream reads pass
 * through the endpoint's own buffer, and unfinished sends, reads and connects keep their progress
 * in the endpoint, so the caller repeats the same call until it stops answering pending. A
 * readiness watch on each descriptor fires once, is silenced, and must be armed again after the
 * connection was stepped. The sets that track this are shared by all endpoints and have no lock;
 * the resolver's threads touch only the wake descriptor.
 */
#include "server/tcpip/SocketLayer.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/SystemInfo.h"
#include "server/clients/SslBundleInterface.h"
#include "server/clients/SslSecurity.h"

namespace server {
namespace {

// The real system calls.
int SocketRealSetNonBlocking(int fd) {
  // FIONBIO takes a pointer to an int, and any nonzero value turns non-blocking mode on.
  int on = 1;
  return ioctl(fd, FIONBIO, &on);
}

// Sockets are not inherited by the programs the server starts: a child
// holding a client's descriptor would keep the connection open after the
// server closed it.
int SocketRealAccept(int fd, sockaddr* address, socklen_t* length) {
  return ::accept4(fd, address, length, SOCK_CLOEXEC);
}

// Blocks the calling thread until the resolver answers. Only IPv4 is asked for, and the first
// address found is stored in host order; on failure *address is left untouched.
bool SocketRealLookupHost(const char* name, UInt32* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  *address = ntohl(first->sin_addr.s_addr);
  freeaddrinfo(found);
  return true;
}

// A lookup running in the C library's resolver threads. The record must
// live until the library is done with it, cancelled or not.
struct SocketLookup {
  // The request points at hints and at the characters of name in this same record, so a record
  // must not be copied or moved once a lookup has begun.
  gaicb request{};
  addrinfo hints{};
  std::string name;
};

int SocketWakeDescriptor() {
  // Made at the first call and kept for the life of the process, also when it failed and fd is -1.
  // Non-blocking, so that draining it without a pending wake returns at once.
  static const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

// Runs on a resolver thread: only wakes the server's event wait.
void SocketLookupEnded(sigval) {
  // The value is added to the descriptor's counter, so several lookups that end close together
  // leave one readable descriptor, cleared by a single read.
  const uint64_t one = 1;
  const int fd = SocketWakeDescriptor();
  if (fd >= 0) (void)!::write(fd, &one, sizeof one);
}

// Lookups that could not be cancelled, freed once the library lets go.
std::vector<SocketLookup*>& SocketOrphanLookups() {
  static std::vector<SocketLookup*> orphans;
  return orphans;
}

void SocketFreeLookup(SocketLookup* lookup) {
  // A lookup that failed or was cancelled leaves no result list, and freeaddrinfo is not called
  // with null.
  if (lookup->request.ar_result != nullptr) freeaddrinfo(lookup->request.ar_result);
  delete lookup;
}

// Runs at the start of every new lookup, so an orphan's memory is held until then, even when its
// lookup ended long before.
void SocketReapOrphanLookups() {
  auto& orphans = SocketOrphanLookups();
  std::erase_if(orphans, [](SocketLookup* lookup) {
    if (gai_error(&lookup->request) == EAI_INPROGRESS) return false;
    SocketFreeLookup(lookup);
    return true;
  });
}

void* SocketRealBeginLookup(const char* name) {
  SocketReapOrphanLookups();
  // Without the wake descriptor a finished lookup could not end the server's event wait, so none
  // is begun.
  if (SocketWakeDescriptor() < 0) return nullptr;
  auto* lookup = new (std::nothrow) SocketLookup;
  if (lookup == nullptr) return nullptr;
  lookup->name = name;
  lookup->hints.ai_family = AF_INET;
  lookup->hints.ai_socktype = SOCK_STREAM;
  // Points into the string held by the record, which therefore must not be assigned again while
  // the resolver reads it.
  lookup->request.ar_name = lookup->name.c_str();
  lookup->request.ar_request = &lookup->hints;
  sigevent notice{};
  notice.sigev_notify = SIGEV_THREAD;
  notice.sigev_notify_function = SocketLookupEnded;
  gaicb* list[1] = {&lookup->request};
  // GAI_NOWAIT returns while the lookup is still running. When the call fails the library has not
  // taken the request, so the record can be deleted here.
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, &notice) != 0) {
    delete lookup;
    return nullptr;
  }
  return lookup;
}

// Answers 1 while the lookup runs, 0 with the address stored in host order, and -1 when it failed.
// The record is not freed in any of these cases: the token must still go to SocketRealEndLookup.
int SocketRealCheckLookup(void* token, UInt32* address) {
  auto* lookup = static_cast<SocketLookup*>(token);
  const int error = gai_error(&lookup->request);
  if (error == EAI_INPROGRESS) return 1;
  if (error != 0) return -1;
  for (const addrinfo* at = lookup->request.ar_result; at != nullptr; at = at->ai_next) {
    if (at->ai_family != AF_INET) continue;
    *address = ntohl(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr);
    return 0;
  }
  return -1;
}

void SocketRealEndLookup(void* token) {
  auto* lookup = static_cast<SocketLookup*>(token);
  if (lookup == nullptr) return;
  // A running lookup that cannot be cancelled is still being written by a resolver thread, so it
  // is parked instead of freed. If it ends between the two calls, the cancel reports it as done
  // rather than cancelled; it is parked too and goes at the next reaping.
  if (gai_error(&lookup->request) == EAI_INPROGRESS &&
      gai_cancel(&lookup->request) != EAI_CANCELED) {
    SocketOrphanLookups().push_back(lookup);
    return;
  }
  SocketFreeLookup(lookup);
}

// Builds a fresh table each time, so assigning a new SocketLayerState puts the real calls back
// after a test has replaced some.
SocketSystemCalls SocketRealCalls() {
  SocketSystemCalls calls;
  calls.socket = ::socket;
  calls.bind = ::bind;
  calls.listen = ::listen;
  calls.accept = SocketRealAccept;
  calls.connect = ::connect;
  calls.send = ::send;
  calls.recv = ::recv;
  calls.sendto = ::sendto;
  calls.recvfrom = ::recvfrom;
  calls.sendmsg = ::sendmsg;
  calls.recvmsg = ::recvmsg;
  calls.shutdown = ::shutdown;
  calls.close = ::close;
  calls.setsockopt = ::setsockopt;
  calls.getsockopt = ::getsockopt;
  calls.getsockname = ::getsockname;
  calls.setNonBlocking = SocketRealSetNonBlocking;
  calls.getifaddrs = ::getifaddrs;
  calls.freeifaddrs = ::freeifaddrs;
  calls.lookupHost = SocketRealLookupHost;
  calls.beginLookup = SocketRealBeginLookup;
  calls.checkLookup = SocketRealCheckLookup;
  calls.endLookup = SocketRealEndLookup;
  return calls;
}

// Everything the endpoints share. The sets hold plain pointers and own nothing, so an endpoint
// must leave them through StopEndpointWatch before it is deleted; DisposeTcpEndpoint does this by
// releasing the socket first.
struct SocketLayerState {
  SocketSystemCalls calls = SocketRealCalls();
  // Endpoints whose descriptor is watched; of those, the ones whose watch
  // fired and waits to be armed again, and the bundle sockets (which may
  // hold decrypted bytes while their descriptor is quiet). A pass over quiet
  // connections looks at the short sets only.
  std::set<TcpEndpoint*> watched;
  std::set<TcpEndpoint*> fired;
  std::set<TcpEndpoint*> secure;
  // Endpoints armed since the last complete wait (some may be through one
  // already: they leave the set when it is next looked at).
  std::set<TcpEndpoint*> fresh;
  // Counts watches the platform refused to change. Such an endpoint ends up with watchId -1, which
  // the tests below never take for quiet, so it is read and written without waiting for readiness.
  UInt64 droppedWatches = 0;
};

SocketLayerState& SocketState() {
  static SocketLayerState state;
  return state;
}

bool SocketWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

sockaddr_in SocketAddressOf(UInt32 address, UInt16 port) {
  sockaddr_in made{};
  made.sin_family = AF_INET;
  made.sin_port = htons(port);
  made.sin_addr.s_addr = htonl(address);
  return made;
}

// For a bundle socket the record's descriptor is -1, because the bundle owns the real one and has
// to be asked. Answers -1 for any endpoint without a usable socket, which callers take as their
// failure test.
int SocketDescriptorOf(const TcpEndpoint* endpoint) {
  if (endpoint == nullptr || endpoint->socket == nullptr) return -1;
  const SocketHandle* handle = endpoint->socket;
  if (handle->secure) {
    SecureSocket* secure = handle->secureSocket;
    return secure != nullptr ? secure->ops->descriptor(secure) : -1;
  }
  return handle->record != nullptr ? handle->record->descriptor : -1;
}

SecureSocket* SecureSocketOf(const TcpEndpoint* endpoint) {
  if (endpoint == nullptr || endpoint->socket == nullptr || !endpoint->socket->secure)
    return nullptr;
  return endpoint->socket->secureSocket;
}

// A bundle socket's error code as the system's number: -1 and 0 are "would
// block", a refused handshake counts as a reset.
int SystemErrorOfSecure(int code) {
  switch (code) {
    case kSslWouldBlock:
    case kSslNoError: return EAGAIN;
    case kSslErrorRefused:
    case kSslErrorReset: return ECONNRESET;
    case kSslErrorClosed: return ENOTCONN;
    case kSslErrorInvalid: return EINVAL;
    // Codes outside the list are passed through unchanged, so a bundle error that is already a
    // system number keeps its meaning.
    default: return code;
  }
}

// Notes the bundle socket's last error in the record and answers it as the
// system's number.
int NoteSecureError(TcpEndpoint* endpoint) {
  // The endpoint must have a socket handle, which is used without a test below. A handle without a
  // bundle socket counts as EINVAL.
  SecureSocket* secure = SecureSocketOf(endpoint);
  const int error =
      secure != nullptr ? SystemErrorOfSecure(secure->ops->lastError(secure)) : EINVAL;
  if (endpoint->socket->record != nullptr) endpoint->socket->record->lastError = error;
  return error;
}

// Notes errno of a failed call in the socket's record.
void NoteSocketError(TcpEndpoint* endpoint) {
  if (endpoint->socket != nullptr && endpoint->socket->record != nullptr)
    endpoint->socket->record->lastError = errno;
}

void NoteSocketSuccess(TcpEndpoint* endpoint) {
  if (endpoint->socket != nullptr && endpoint->socket->record != nullptr)
    endpoint->socket->record->lastError = 0;
}

// Write readiness is asked for only while a write waits. An idle connection can nearly always be
// written to, so asking for it all the time would end every wait at once.
UInt32 WatchEventsOf(const TcpEndpoint* endpoint) {
  return EPOLLIN | (endpoint->wantWrite ? UInt32(EPOLLOUT) : 0u);
}

// The watch asks for nothing once it fired: the scheduler's wait has ended,
// and the component steps the connection before it arms the watch again.
void DisarmFiredWatch(TcpEndpoint* endpoint) {
  // A second event delivered after the watch was silenced, or after it was stopped, changes
  // nothing.
  if (endpoint->watchId < 0 || !endpoint->watchArmed) return;
  endpoint->watchArmed = false;
  // New bytes or connections may have arrived, so what an earlier read learned about an empty
  // socket no longer holds.
  endpoint->drained = false;
  SocketState().fired.insert(endpoint);
  // The registration stays but asks for no events. The waits report readiness for as long as it
  // lasts, so without this the same unread bytes would end every wait until the connection was
  // stepped.
  if (!platform::ChangeDescriptorWatch(endpoint->watchId, 0)) {
    platform::UnwatchDescriptor(endpoint->watchId);
    endpoint->watchId = -1;
    SocketState().fired.erase(endpoint);
    ++SocketState().droppedWatches;
  }
}

// The watch asks for its events from now on: only a wait after this one
// can show it quiet.
void NoteWatchArmed(TcpEndpoint* endpoint) {
  endpoint->watchArmed = true;
  // Remembers how many waits were complete at this moment. If 7 were, EndpointWatchQuiet answers
  // true only once the count is 8 or more.
  endpoint->armedAtWait = platform::CompleteDescriptorWaits();
  SocketState().fresh.insert(endpoint);
}

void StartEndpointWatch(TcpEndpoint* endpoint) {
  const int fd = SocketDescriptorOf(endpoint);
  // May be called again at any time: an endpoint that is watched already, or has no descriptor
  // yet, is left as it is.
  if (fd < 0 || endpoint->watchId >= 0) return;
  // The callback holds the bare endpoint pointer, so the watch must be stopped before the endpoint
  // is freed.
  const int id = platform::WatchDescriptor(fd, WatchEventsOf(endpoint),
                                           [endpoint](int, UInt32) { DisarmFiredWatch(endpoint); });
  if (id < 0) return;  // not watched: the idle calls still step it
  endpoint->watchId = id;
  NoteWatchArmed(endpoint);
  SocketState().watched.insert(endpoint);
  if (SecureSocketOf(endpoint) != nullptr) SocketState().secure.insert(endpoint);
}

void StopEndpointWatch(TcpEndpoint* endpoint) {
  // Harmless on an endpoint that is not watched: the erases below find nothing. It must come
  // before the descriptor is closed, since the number may soon belong to another file.
  if (endpoint->watchId >= 0) platform::UnwatchDescriptor(endpoint->watchId);
  endpoint->watchId = -1;
  endpoint->watchArmed = false;
  SocketState().watched.erase(endpoint);
  SocketState().fired.erase(endpoint);
  SocketState().secure.erase(endpoint);
  SocketState().fresh.erase(endpoint);
}

// A write pending on the socket wants write readiness; nothing else does.
void SetWantWrite(TcpEndpoint* endpoint, bool wantWrite) {
  if (endpoint->wantWrite == wantWrite) return;
  endpoint->wantWrite = wantWrite;
  // A watch that has fired is not touched here, because that would arm it early.
  // RearmEndpointWatches reads wantWrite when it arms the watch again, so the change is not lost.
  if (endpoint->watchId < 0 || !endpoint->watchArmed) return;
  if (!platform::ChangeDescriptorWatch(endpoint->watchId, WatchEventsOf(endpoint))) {
    StopEndpointWatch(endpoint);
    ++SocketState().droppedWatches;
  } else {
    // The events asked for have changed, so silence seen by an earlier wait says nothing about
    // them and the count starts anew.
    NoteWatchArmed(endpoint);
  }
}

// Shut down the sending side, drop what has arrived, close once. Linux
// releases the descriptor even when close reports EINTR, so a retry could
// close a descriptor just handed out for another file: EINTR counts as done.
void ReleaseDescriptor(int fd) {
  SocketSystemCalls& calls = SocketState().calls;
  // The order matters. The shutdown lets the peer see an orderly end, and the reads then empty the
  // receive queue, because closing a TCP socket with unread bytes makes Linux send a reset that
  // can destroy data still on its way to the peer.
  IgnoreStatus(calls.shutdown(fd, SHUT_WR), "the peer may have gone already");
  char scrap[512];
  // Bounded: a peer that keeps sending cannot hold the release.
  for (SInt32 dropped = 0; dropped < kEndpointBufferSize;) {
    // Relies on a non-blocking descriptor: with nothing waiting, recv fails at once and ends the
    // loop, where a blocking one would hang here.
    const ssize_t got = calls.recv(fd, scrap, sizeof scrap, 0);
    if (got <= 0) break;
    dropped += SInt32(got);
  }
  IgnoreStatus(calls.close(fd), "close releases the descriptor even when it reports EINTR");
}

// On failure null is answered and fd stays open, still the caller's to close. On success the
// handle carries it.
SocketHandle* NewPlainHandle(int fd, SInt32 protocol, SInt32 family, SInt32 type) {
  auto* record = new (std::nothrow) SocketRecord{fd, protocol, family, type, 0};
  if (record == nullptr) return nullptr;
  auto* handle = new (std::nothrow) SocketHandle{};
  if (handle == nullptr) {
    delete record;
    return nullptr;
  }
  handle->record = record;
  return handle;
}

// A handle around a bundle socket, which it takes over (released on
// failure).
SocketHandle* NewSecureHandle(Security* security, SecureSocket* secure, SInt32 protocol,
                              SInt32 family, SInt32 type) {
  // The record keeps -1 as its descriptor, so only the bundle socket ever closes the real one. It
  // still serves for the last error and for the protocol, family and type that accepted sockets
  // take over.
  SocketHandle* handle = NewPlainHandle(-1, protocol, family, type);
  if (handle == nullptr) {
    security->ReleaseSecureSocket(secure);
    return nullptr;
  }
  handle->secure = true;
  handle->protocol = protocol;
  handle->secureSocket = secure;
  handle->security = security;
  return handle;
}

// Frees memory only. The descriptor or bundle socket must have been released before, as nothing
// remembers it afterwards.
void FreeHandle(SocketHandle* handle) {
  if (handle == nullptr) return;
  delete handle->record;
  delete handle;
}

// Receives once from a bundle socket into the empty receive buffer; the
// handshake runs inside the first receives.
int FillSecureEndpointBuffer(TcpEndpoint* endpoint, SecureSocket* secure) {
  // The mark is set by accepting, connecting or wrapping, so a listener or a socket whose connect
  // is still pending fails here.
  if (!endpoint->socket->connected) return kSocketFailed;
  endpoint->start = 0;
  const long got = secure->ops->receive(secure, endpoint->buffer, kEndpointBufferSize);
  // Unlike on a plain socket, a short receive does not mark the endpoint as drained: the bundle
  // may hold further decrypted bytes.
  if (got > 0) {
    endpoint->buffered = SInt32(got);
    NoteSocketSuccess(endpoint);
    return kSocketDone;
  }
  if (NoteSecureError(endpoint) == EAGAIN) {
    endpoint->drained = true;
    // Noted only for endpoints that asked for it, so the owner can tell later that an operation
    // had to wait.
    if (endpoint->recordWouldBlock) endpoint->wouldBlockSeen = true;
    return kSocketPending;
  }
  return kSocketFailed;
}

// Delivers what the receive buffer holds, at most wanted bytes, into buffer
// (null: dropped). Answers the count.
SInt32 TakeEndpointBuffered(TcpEndpoint* endpoint, void* buffer, SInt32 wanted) {
  // With 10 bytes buffered at start 0, a request for 4 leaves 6 at start 4. A request for 8 then
  // gets 6 and start goes back to 0, ready for the next fill.
  const SInt32 n = endpoint->buffered < wanted ? endpoint->buffered : wanted;
  // A wanted count of zero or less takes nothing and leaves the buffer as it was.
  if (n <= 0) return 0;
  if (buffer != nullptr) std::memcpy(buffer, endpoint->buffer + endpoint->start, size_t(n));
  endpoint->buffered -= n;
  endpoint->start = endpoint->buffered == 0 ? 0 : endpoint->start + n;
  return n;
}

// Receives once into the empty receive buffer: 0 bytes arrived, 1 nothing
// arrived (would block), -1 closed or failed.
int FillEndpointBuffer(TcpEndpoint* endpoint) {
  if (SecureSocket* secure = SecureSocketOf(endpoint))
    return FillSecureEndpointBuffer(endpoint, secure);
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  // The fill overwrites the buffer from its beginning, so callers come here only when buffered is
  // 0.
  endpoint->start = 0;
  const ssize_t got = SocketState().calls.recv(fd, endpoint->buffer, kEndpointBufferSize, 0);
  if (got > 0) {
    endpoint->buffered = SInt32(got);
    // A stream socket hands over all it holds: less than asked for empties it.
    if (got < kEndpointBufferSize) endpoint->drained = true;
    NoteSocketSuccess(endpoint);
    return kSocketDone;
  }
  // Zero bytes mean the peer closed its sending side. That is reported as failed, but the record's
  // last error is not changed, since no call failed.
  if (got == 0) return kSocketFailed;
  NoteSocketError(endpoint);
  if (SocketWouldBlock(errno) || errno == EINTR) {
    // After EINTR bytes may still be waiting, so only a real "would block" marks the socket as
    // empty.
    if (SocketWouldBlock(errno)) endpoint->drained = true;
    if (endpoint->recordWouldBlock) endpoint->wouldBlockSeen = true;
    return kSocketPending;
  }
  return kSocketFailed;
}

int SecureBindAndListen(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress);

// Plain endpoint operations (a bundle socket takes its own path where it
// differs).
int PlainBindAndListen(TcpEndpoint* endpoint, void*, UInt16 port, SInt32, const char*, const char*,
                       UInt32 bindAddress) {
  // Both kinds of endpoint share one operations table, so the choice between a plain and a TLS
  // listener is made here.
  if (SecureSocketOf(endpoint) != nullptr) return SecureBindAndListen(endpoint, port, bindAddress);
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return -10002;
  SocketSystemCalls& calls = SocketState().calls;
  const int on = 1;
  // Lets a restarted server take its port again while connections of the previous run are still in
  // TIME_WAIT.
  IgnoreStatus(calls.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on),
               "bind reports a port that stays taken");
  const sockaddr_in address = SocketAddressOf(bindAddress, port);
  if (calls.bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      calls.listen(fd, platform::MaximumListenBacklog()) != 0) {
    NoteSocketError(endpoint);
    return -10002;
  }
  // The port as asked for. After binding port 0 this stays 0, and EndpointLocalPort tells the port
  // the system chose.
  endpoint->port = port;
  StartEndpointWatch(endpoint);
  return kSocketDone;
}

// The key and certificate a secure listener of the protocol uses; false,
// with the reason logged, when there is no pair. The texts never reach the
// log.
bool SecureListenerCredentials(Security* security, SInt32 protocol, UInt16 port, std::string* key,
                               std::string* certificate) {
  const bool web = protocol == kTcpProtocolSecureWeb;
  const bool found = web ? security->WebListenerCredentials(key, certificate)
                         : security->ClientServerCredentials(key, certificate);
  // The web server's start says itself that a web pair is missing: nobody
  // may have asked for TLS there.
  if (!found && !web)
    platform::Logf(platform::LogLevel::kError,
                   "the TLS listener on port %u is not opened: no private key and certificate "
                   "(resources 'PKEY' and 'CERT' 485, or \"key.pem\" and \"cert.pem\" in the "
                   "structure folder)",
                   unsigned(port));
  return found;
}

// Key material is overwritten before its memory goes back.
void ForgetSecret(std::string* text) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // not read again.
  volatile char* bytes = text->data();
  for (size_t i = 0; i < text->size(); ++i) bytes[i] = 0;
  text->clear();
}

int SecureBindAndListen(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress) {
  SocketHandle* handle = endpoint->socket;
  SecureSocket* secure = handle->secureSocket;
  std::string key, certificate;
  // Fetched before the bind, so that a listener without a key pair never occupies the port.
  if (!SecureListenerCredentials(handle->security, handle->protocol, port, &key, &certificate))
    return -10002;
  int answer = kSocketDone;
  if (secure->ops->bind(secure, bindAddress, port) != 0) {
    NoteSecureError(endpoint);
    platform::Logf(platform::LogLevel::kError, "the TLS listener cannot bind port %u (errno %d)",
                   unsigned(port), int(handle->record->lastError));
    answer = -10002;
  } else if (secure->ops->listen(secure, key.c_str(), certificate.c_str(),
                                 platform::MaximumListenBacklog()) != 0) {
    NoteSecureError(endpoint);
    platform::Logf(platform::LogLevel::kError,
                   "the TLS listener on port %u is not opened: the private key or the "
                   "certificate cannot be used, or they do not belong together",
                   unsigned(port));
    answer = -10002;
  }
  // Both outcomes come through here. The failures above therefore set answer rather than return,
  // which would leave the key in memory.
  ForgetSecret(&key);
  ForgetSecret(&certificate);
  if (answer != kSocketDone) return answer;
  endpoint->port = port;
  StartEndpointWatch(endpoint);
  return kSocketDone;
}

// Fills the operations slot for which a plain endpoint has no work to do.
int PlainNothing(TcpEndpoint*) { return 0; }

// SO_REUSEADDR and bind to address:port; with a device, the socket hears
// only that interface (SO_BINDTODEVICE) and its receives carry the
// destination address (IP_PKTINFO).
int BindDatagramSocket(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress, const char* device) {
  if (SecureSocketOf(endpoint) != nullptr) return kSocketFailed;
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  SocketSystemCalls& calls = SocketState().calls;
  const int on = 1;
  IgnoreStatus(calls.setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on),
               "bind reports a port that stays taken");
  // The length counts the closing zero of the device name. IP_PKTINFO is what makes
  // EndpointReceiveDatagramTo learn a destination; on a socket bound without a device that address
  // comes back as 0.
  if (device != nullptr && (calls.setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, device,
                                             socklen_t(std::strlen(device) + 1)) != 0 ||
                            calls.setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0)) {
    NoteSocketError(endpoint);
    return kSocketFailed;
  }
  const sockaddr_in address = SocketAddressOf(bindAddress, port);
  if (calls.bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    NoteSocketError(endpoint);
    return kSocketFailed;
  }
  endpoint->port = port;
  StartEndpointWatch(endpoint);
  return kSocketDone;
}

int PlainBindDatagram(TcpEndpoint* endpoint, UInt16 port) {
  return BindDatagramSocket(endpoint, port, INADDR_ANY, nullptr);
}

// The local end of an endpoint's socket; false when it has none.
bool LocalSocketAddressOf(TcpEndpoint* endpoint, sockaddr_in* local) {
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return false;
  *local = sockaddr_in{};
  socklen_t length = sizeof *local;
  return SocketState().calls.getsockname(fd, reinterpret_cast<sockaddr*>(local), &length) == 0;
}

// Answers 0 both when the address cannot be read and when the socket is bound to all interfaces.
UInt32 PlainLocalAddress(TcpEndpoint* endpoint) {
  sockaddr_in local;
  return LocalSocketAddressOf(endpoint, &local) ? ntohl(local.sin_addr.s_addr) : 0;
}

int PlainSetOption(TcpEndpoint* endpoint, SInt32 kind, SInt32 flag) {
  const int fd = SocketDescriptorOf(endpoint);
  // A flag of 0 is answered as success without a call, so options can only be turned on this way.
  // EndpointSetNoDelay is the way to turn one off.
  if (fd < 0 || flag == 0) return 0;
  const int on = 1;
  int status = 0;
  if (kind == kEndpointOptionNoDelay)
    status = SocketState().calls.setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  else if (kind == kEndpointOptionBroadcast)
    status = SocketState().calls.setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  // A kind that matches neither option leaves status at 0 and counts as done.
  if (status != 0) NoteSocketError(endpoint);
  return status == 0 ? 0 : kSocketFailed;
}

const TcpEndpointOps kPlainEndpointOps = {PlainBindAndListen, PlainNothing, PlainBindDatagram,
                                          PlainLocalAddress, PlainSetOption};

// Transient failures of accept: nothing waits that can be taken now. Linux
// reports a connection that was reset before it was taken, and network errors
// pending on it, as failures of accept; so are a full descriptor table and
// missing memory. None of them is the listener's fault.
bool AcceptFoundNothing(int error) {
  // EndpointAccept turns these errors into kSocketDone with no endpoint, so a listener carries on
  // after, say, running out of descriptors. Errors outside the list answer -10001.
  return SocketWouldBlock(error) || error == ENOBUFS || error == EINTR || error == ECONNABORTED ||
         error == EPROTO || error == EMFILE || error == ENFILE || error == ENOMEM ||
         error == ENETDOWN || error == ENOPROTOOPT || error == EHOSTDOWN || error == ENONET ||
         error == EHOSTUNREACH || error == EOPNOTSUPP || error == ENETUNREACH;
}

}  // namespace

bool SecureWebListenerHasCredentials(Security* security) {
  std::string key, certificate;
  const bool found = security != nullptr && security->WebListenerCredentials(&key, &certificate);
  // Only the answer is wanted, so both texts are wiped at once, found or not.
  ForgetSecret(&key);
  ForgetSecret(&certificate);
  return found;
}

const TcpEndpointOps& PlainEndpointOps() { return kPlainEndpointOps; }

SocketSystemCalls& SocketCalls() { return SocketState().calls; }

// Answers null for any family but IPv4 and when memory runs out. The new endpoint has no socket
// until EndpointCreateSocket or an accept gives it one.
TcpEndpoint* NewTcpEndpoint(SInt32 family) {
  if (family != kTcpFamilyInet) return nullptr;
  auto* endpoint = new (std::nothrow) TcpEndpoint;
  if (endpoint != nullptr) endpoint->family = family;
  return endpoint;
}

void DisposeTcpEndpoint(TcpEndpoint* endpoint) {
  if (endpoint == nullptr) return;
  // Also stops the watch and removes the endpoint from the shared sets, which must happen before
  // the memory goes.
  ReleaseEndpointSocket(endpoint);
  delete endpoint;
}

int EndpointCreateSocket(TcpEndpoint* endpoint, SInt32 family, SInt32 type, SInt32 protocol,
                         Security* security) {
  if (family != kTcpFamilyInet) return -10001;
  // An endpoint can be given a new socket this way. An unsupported family has returned above, so
  // it leaves the old socket in place.
  ReleaseEndpointSocket(endpoint);
  const bool secureProtocol =
      protocol == kTcpProtocolSecureWeb || protocol == kTcpProtocolSecureClient;
  // Datagram sockets have no TLS path: asked for with a secure protocol, they are made as plain
  // UDP sockets below.
  if (secureProtocol && type != kTcpSocketDatagram) {
    if (security == nullptr) {
      platform::Log(platform::LogLevel::kWarning,
                    "a TLS socket was asked for, but the SSL bundle is not loaded");
      return -10001;
    }
    SecureSocket* made = security->MakeSecureSocket();
    if (made == nullptr) return -10001;
    // Listening is a state of a stream socket and not a type to the system, so the record says
    // stream, and accepted sockets copy that.
    const SInt32 madeType = type == kTcpSocketListen ? kTcpSocketStream : type;
    endpoint->socket = NewSecureHandle(security, made, protocol, family, madeType);
    if (endpoint->socket == nullptr) return -10001;
    if (protocol == kTcpProtocolSecureClient)
      IgnoreStatus(made->ops->setting(made, kSslSettingClientServer), "a marker only");
    // An outgoing socket gets its descriptor now (bound to any port, as its
    // connect would), so that it is watched and stepped like a plain one.
    if (type == kTcpSocketStream && made->ops->bind(made, 0, 0) != 0) {
      ReleaseEndpointSocket(endpoint);
      return -10001;
    }
    endpoint->connectStarted = false;
    endpoint->connectStart = 0;
    // A failure here answers -10002 and leaves the socket on the endpoint, with its error noted
    // for EndpointLastError.
    if (made->ops->setNonBlocking(made) != 0) {
      NoteSecureError(endpoint);
      return -10002;
    }
    return kSocketDone;
  }
  // The secure protocols are stream sockets of TCP to the system, whatever
  // number the component keeps for them.
  const bool datagram = type == kTcpSocketDatagram;
  const int fd =
      SocketState().calls.socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC,
                                 datagram ? IPPROTO_UDP : IPPROTO_TCP);
  if (fd < 0) return -10001;
  const SInt32 madeType = type == kTcpSocketListen ? kTcpSocketStream : type;
  endpoint->socket = NewPlainHandle(fd, protocol, family, madeType);
  if (endpoint->socket == nullptr) {
    // NewPlainHandle did not take the descriptor over, so it would stay open without this close.
    IgnoreStatus(SocketState().calls.close(fd), "no memory for its record");
    return -10001;
  }
  // The socket type doubles as the option kind here. A type that matches no option of
  // PlainSetOption changes nothing.
  IgnoreStatus(endpoint->ops->setOption(endpoint, type, 1), "a missing option only slows it");
  // A new socket gets the full connect timeout, whatever an earlier one on this endpoint had used
  // up.
  endpoint->connectStarted = false;
  endpoint->connectStart = 0;
  if (SocketState().calls.setNonBlocking(fd) != 0) {
    NoteSocketError(endpoint);
    return -10002;
  }
  return kSocketDone;
}

int EndpointBindAndListen(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress) {
  return endpoint->ops->bindAndListen(endpoint, nullptr, port, endpoint->family, nullptr, nullptr,
                                      bindAddress);
}

// Asks the system, so it also tells the port chosen after a bind to port 0. Answers 0 when there
// is no socket.
UInt16 EndpointLocalPort(TcpEndpoint* endpoint) {
  sockaddr_in local;
  return LocalSocketAddressOf(endpoint, &local) ? ntohs(local.sin_port) : 0;
}

int EndpointBindDatagram(TcpEndpoint* endpoint, UInt16 port) {
  return endpoint->ops->bindDatagram(endpoint, port);
}

int EndpointBindDatagramTo(TcpEndpoint* endpoint, UInt16 port, UInt32 bindAddress,
                           const char* device) {
  return BindDatagramSocket(endpoint, port, bindAddress, device);
}

namespace {

// A bundle listener's accept: the new socket is wrapped with both marks set,
// and its handshake runs inside its first receives and sends.
int SecureAccept(TcpEndpoint* listener, SecureSocket* secure, TcpEndpoint** accepted,
                 UInt32* clientAddress, UInt16* clientPort, UInt32* localAddress) {
  SecureSocket* taken = secure->ops->accept(secure);
  if (taken == nullptr) {
    const int error = NoteSecureError(listener);
    // An empty queue, unlike the other errors, means the listener's watch can be armed again at
    // once.
    if (SocketWouldBlock(error)) listener->drained = true;
    return AcceptFoundNothing(error) ? kSocketDone : -10001;
  }
  // Tells the caller that a connection left the queue, which a null *accepted alone does not show:
  // it is also null when nothing waited.
  listener->tookConnection = true;
  SocketHandle* handle = listener->socket;
  // A refusing listener still takes connections and drops them. Left in the queue, they would keep
  // the descriptor readable and the watch firing.
  if (listener->refuse) {
    handle->security->ReleaseSecureSocket(taken);
    return kSocketDone;
  }
  TcpEndpoint* made = NewTcpEndpoint(listener->family);
  // The taken socket is released exactly once: NewSecureHandle does it when it fails, and the
  // other branch does it when there is no endpoint.
  if (made != nullptr)
    made->socket = NewSecureHandle(handle->security, taken, handle->protocol,
                                   handle->record->family, handle->record->type);
  else
    handle->security->ReleaseSecureSocket(taken);
  if (made == nullptr || made->socket == nullptr) {
    delete made;
    return -10001;
  }
  // Set before the handshake has run, because receives and sends refuse an unconnected bundle
  // socket and it is they that drive the handshake.
  made->socket->connected = true;
  // Starts the clock that EndpointHandshakeOverdue reads, so a client that connects and then stays
  // silent can be found.
  made->handshakePending = true;
  made->acceptTick = TickCount();
  sockaddr_in client{};
  socklen_t length = sizeof client;
  // Called directly and not through the table, so replaced calls do not affect it. If it fails,
  // the client's address and port are reported as 0.
  if (::getpeername(SocketDescriptorOf(made), reinterpret_cast<sockaddr*>(&client), &length) != 0)
    client = sockaddr_in{};
  if (clientAddress != nullptr) *clientAddress = ntohl(client.sin_addr.s_addr);
  if (clientPort != nullptr) *clientPort = ntohs(client.sin_port);
  if (localAddress != nullptr) *localAddress = made->ops->localAddress(made);
  StartEndpointWatch(made);
  *accepted = made;
  return kSocketDone;
}

}  // namespace

int EndpointAccept(TcpEndpoint* listener, TcpEndpoint** accepted, UInt32* clientAddress,
                   UInt16* clientPort, UInt32* localAddress) {
  *accepted = nullptr;
  // Cleared on every call, so the mark always speaks of this accept and not of an earlier one.
  listener->tookConnection = false;
  if (SecureSocket* secure = SecureSocketOf(listener))
    return SecureAccept(listener, secure, accepted, clientAddress, clientPort, localAddress);
  const int fd = SocketDescriptorOf(listener);
  if (fd < 0) return -10001;
  SocketSystemCalls& calls = SocketState().calls;
  sockaddr_in client{};
  socklen_t length = sizeof client;
  const int taken = calls.accept(fd, reinterpret_cast<sockaddr*>(&client), &length);
  if (taken < 0) {
    NoteSocketError(listener);
    // With other errors, such as a full descriptor table, connections may still be waiting, so the
    // queue is not taken for empty.
    if (SocketWouldBlock(errno)) listener->drained = true;
    return AcceptFoundNothing(errno) ? kSocketDone : -10001;
  }
  listener->tookConnection = true;
  // Linux does not pass the listener's non-blocking mode on.
  const bool nonBlocking = calls.setNonBlocking(taken) == 0;
  if (listener->refuse || !nonBlocking) {
    // ReleaseDescriptor reads until nothing is left, which could hang on a blocking descriptor.
    // One that could not be made non-blocking is therefore only closed.
    if (nonBlocking)
      ReleaseDescriptor(taken);
    else
      IgnoreStatus(calls.close(taken), "refused before any byte was exchanged");
    return kSocketDone;
  }
  TcpEndpoint* made = NewTcpEndpoint(listener->family);
  SocketRecord* record = listener->socket->record;
  if (made != nullptr)
    made->socket = NewPlainHandle(taken, record->protocol, record->family, record->type);
  // Either allocation may have failed. NewPlainHandle leaves the descriptor alone on failure, so
  // it is released here in both cases, and deleting a null endpoint does nothing.
  if (made == nullptr || made->socket == nullptr) {
    delete made;
    ReleaseDescriptor(taken);
    return -10001;
  }
  if (clientAddress != nullptr) *clientAddress = ntohl(client.sin_addr.s_addr);
  if (clientPort != nullptr) *clientPort = ntohs(client.sin_port);
  if (localAddress != nullptr) *localAddress = made->ops->localAddress(made);
  StartEndpointWatch(made);
  *accepted = made;
  return kSocketDone;
}

int EndpointConnect(TcpEndpoint* endpoint, UInt32 address, UInt16 port) {
  // A bundle socket makes its descriptor at its first connect.
  const int fd = SocketDescriptorOf(endpoint);
  // A bundle socket may pass without a descriptor, as its connect below can make one. A plain
  // endpoint needs a socket already.
  if (fd < 0 && SecureSocketOf(endpoint) == nullptr) return kSocketFailed;
  const UInt32 now = TickCount();
  // Called again and again until the answer is no longer pending; only the first call starts the
  // clock. The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ticks.
  if (!endpoint->connectStarted) {
    endpoint->connectStarted = true;
    endpoint->connectStart = now;
  } else if (UInt32(now - endpoint->connectStart) > kConnectTimeoutTicks) {
    // The socket is gone after a timeout, so a further call answers kSocketFailed until
    // EndpointCreateSocket makes a new one.
    ReleaseEndpointSocket(endpoint);
    return kSocketConnectTimedOut;
  }
  int answer = kSocketFailed;
  if (SecureSocket* secure = SecureSocketOf(endpoint)) {
    // Once connected, the bundle is not asked again and repeated calls answer done.
    if (endpoint->socket->connected || secure->ops->connect(secure, address, port) == 0) {
      NoteSocketSuccess(endpoint);
      endpoint->socket->connected = true;
      answer = kSocketDone;
    } else if (NoteSecureError(endpoint) == EAGAIN) {
      answer = kSocketPending;
    }
    StartEndpointWatch(endpoint);
    // The end of a pending connect shows as write readiness, so that is asked for until the
    // connect is decided.
    SetWantWrite(endpoint, answer == kSocketPending);
    return answer;
  }
  const sockaddr_in target = SocketAddressOf(address, port);
  // Repeating connect on the same socket is how progress is learned: the system answers EALREADY
  // while it is under way and EISCONN once it stands, which counts as done below.
  if (SocketState().calls.connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) ==
      0) {
    NoteSocketSuccess(endpoint);
    answer = kSocketDone;
  } else {
    NoteSocketError(endpoint);
    const int error = errno;
    if (error == EINVAL || SocketWouldBlock(error) || error == EINPROGRESS || error == EALREADY ||
        error == EINTR)
      answer = kSocketPending;
    else if (error == EISCONN)
      answer = kSocketDone;
  }
  StartEndpointWatch(endpoint);
  SetWantWrite(endpoint, answer == kSocketPending);
  return answer;
}

// Needs the same data and count on each repeat, since sendProgress is an offset into them. For
// 1000 bytes of which 600 went out, the answer is pending; the next call sends the remaining 400
// and resets the offset.
int EndpointSendExactly(TcpEndpoint* endpoint, const void* data, SInt32 count) {
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  // Also the path for a count of 0, which is done without a system call.
  if (endpoint->sendProgress >= count) {
    endpoint->sendProgress = 0;
    SetWantWrite(endpoint, false);
    return kSocketDone;
  }
  const auto* from = static_cast<const UInt8*>(data) + endpoint->sendProgress;
  const size_t rest = size_t(count - endpoint->sendProgress);
  ssize_t sent = -1;
  bool wouldBlock = false;
  if (SecureSocket* secure = SecureSocketOf(endpoint)) {
    // The first sends of an accepted socket drive its handshake.
    if (endpoint->socket->connected) sent = secure->ops->send(secure, from, rest);
    if (sent < 0) wouldBlock = endpoint->socket->connected && NoteSecureError(endpoint) == EAGAIN;
  } else {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default. With it the call just fails with EPIPE.
    sent = SocketState().calls.send(fd, from, rest, MSG_NOSIGNAL);
    if (sent < 0) {
      NoteSocketError(endpoint);
      wouldBlock = SocketWouldBlock(errno) || errno == EINTR;
    }
  }
  int answer;
  // A send that took 0 bytes is no failure: progress stays where it was and the answer is pending.
  if (sent >= 0) {
    NoteSocketSuccess(endpoint);
    endpoint->sendProgress += SInt32(sent);
    if (endpoint->sendProgress >= count) {
      endpoint->sendProgress = 0;
      answer = kSocketDone;
    } else {
      answer = kSocketPending;
    }
  } else {
    if (wouldBlock) {
      if (endpoint->recordWouldBlock) endpoint->wouldBlockSeen = true;
      answer = kSocketPending;
    } else {
      // The message is given up, and the offset must not carry over into the next one.
      endpoint->sendProgress = 0;
      answer = kSocketFailed;
    }
  }
  SetWantWrite(endpoint, answer == kSocketPending);
  return answer;
}

// Gathers count bytes over several calls, keeping the number delivered in position. Asked for 100
// with 30 buffered, it takes those, fills once, takes perhaps 50 more and answers pending at 80;
// the next call goes on from there and must pass the same buffer and count.
int EndpointReceiveExactly(TcpEndpoint* endpoint, void* buffer, SInt32 count) {
  bool received = false;
  // Runs at most twice: take what is buffered, fill once, take again. The limit keeps one busy
  // connection from holding up the others.
  for (;;) {
    auto* into = buffer == nullptr ? nullptr : static_cast<UInt8*>(buffer) + endpoint->position;
    endpoint->position += TakeEndpointBuffered(endpoint, into, count - endpoint->position);
    if (endpoint->position >= count) {
      endpoint->position = 0;
      return kSocketDone;
    }
    // One receive per call.
    if (received) return kSocketPending;
    const int filled = FillEndpointBuffer(endpoint);
    if (filled == kSocketFailed) {
      // The bytes delivered so far are abandoned, so a later read starts at the front of its
      // buffer.
      endpoint->position = 0;
      return kSocketFailed;
    }
    if (filled == kSocketPending) return kSocketPending;
    received = true;
  }
}

int EndpointReadLine(TcpEndpoint* endpoint, void* buffer, SInt32 capacity, SInt32* count) {
  *count = 0;
  if (endpoint->buffered == 0) {
    const int filled = FillEndpointBuffer(endpoint);
    if (filled != kSocketDone) return filled;
  }
  const UInt8* bytes = endpoint->buffer + endpoint->start;
  // Without a line end the whole buffered piece is handed over, so a long line arrives in parts,
  // and only a part that ends in CR LF completes it.
  SInt32 line = endpoint->buffered;
  // Stops one short of the end because each step looks at two bytes. In "AB\r\nC" the pair is
  // found at i = 2, so the line is 4 bytes long and "C" stays buffered.
  for (SInt32 i = 0; i + 1 < endpoint->buffered; ++i) {
    if (bytes[i] == '\r' && bytes[i + 1] == '\n') {
      line = i + 2;
      break;
    }
  }
  *count = TakeEndpointBuffered(endpoint, buffer, line < capacity ? line : capacity);
  return kSocketDone;
}

int EndpointReadAvailable(TcpEndpoint* endpoint, void* buffer, SInt32 capacity, SInt32* count) {
  *count = 0;
  if (endpoint->buffered == 0) {
    const int filled = FillEndpointBuffer(endpoint);
    // Nothing to read is a normal answer here: done with a count of 0. EndpointReadLine passes
    // pending on instead.
    if (filled == kSocketPending) return kSocketDone;
    if (filled != kSocketDone) return filled;
  }
  *count = TakeEndpointBuffered(endpoint, buffer, capacity);
  return kSocketDone;
}

int EndpointSendDatagram(TcpEndpoint* endpoint, const void* data, SInt32 count, UInt32 address,
                         UInt16 port) {
  // Answers 0 as if nothing had to be sent. An endpoint set to refuse stays silent, and bundle
  // sockets carry no datagrams.
  if (endpoint->refuse || SecureSocketOf(endpoint) != nullptr) return 0;
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  const sockaddr_in to = SocketAddressOf(address, port);
  const ssize_t sent = SocketState().calls.sendto(
      fd, data, size_t(count), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent >= 0) return int(sent);
  NoteSocketError(endpoint);
  // A datagram goes out whole or not at all, so pending means the caller repeats the entire send;
  // no progress is kept.
  return SocketWouldBlock(errno) || errno == EINTR ? kSocketPending : kSocketFailed;
}

namespace {

// One datagram's message with room for one IP_PKTINFO control block: the
// source it leaves from, or the destination it came to. Not copied: the
// header points into the object.
struct PacketInfoMessage {
  PacketInfoMessage(const sockaddr_in& peer, void* bytes, SInt32 count)
      : address(peer), part{bytes, size_t(count)} {
    header.msg_name = &address;
    header.msg_namelen = sizeof address;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    // The full room is offered for receiving. The system then lowers this length to what it wrote,
    // which bounds the walk over the control blocks.
    header.msg_controllen = sizeof control;
  }
  PacketInfoMessage(const PacketInfoMessage&) = delete;
  PacketInfoMessage& operator=(const PacketInfoMessage&) = delete;

  sockaddr_in address;
  iovec part;
  // CMSG_SPACE counts the header and padding along with the data. The alignment is needed because
  // the buffer is read and written as a cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr header{};
};

}  // namespace

int EndpointSendDatagramFrom(TcpEndpoint* endpoint, const void* data, SInt32 count, UInt32 address,
                             UInt16 port, UInt32 source) {
  // A source of 0 leaves the choice of the sending address to the system, so no control block is
  // needed.
  if (source == 0) return EndpointSendDatagram(endpoint, data, count, address, port);
  if (endpoint->refuse || SecureSocketOf(endpoint) != nullptr) return 0;
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  // The cast only satisfies iovec, which has no const form; sendmsg does not write to the data.
  PacketInfoMessage message(SocketAddressOf(address, port), const_cast<void*>(data), count);
  cmsghdr* header = CMSG_FIRSTHDR(&message.header);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  // CMSG_LEN leaves out the trailing padding that CMSG_SPACE adds: this is the length of the block
  // itself, not the room it takes.
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  in_pktinfo info{};
  // On sending, ipi_spec_dst sets the source address of the packet. The interface index stays 0,
  // so routing still picks the interface.
  info.ipi_spec_dst.s_addr = htonl(source);
  std::memcpy(CMSG_DATA(header), &info, sizeof info);
  const ssize_t sent = SocketState().calls.sendmsg(fd, &message.header, MSG_NOSIGNAL);
  if (sent >= 0) return int(sent);
  NoteSocketError(endpoint);
  return SocketWouldBlock(errno) || errno == EINTR ? kSocketPending : kSocketFailed;
}

int EndpointReceiveDatagramTo(TcpEndpoint* endpoint, void* buffer, SInt32 size, UInt32* fromAddress,
                              UInt16* fromPort, UInt32* toAddress) {
  *toAddress = 0;
  if (SecureSocketOf(endpoint) != nullptr) return 0;
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  PacketInfoMessage message(sockaddr_in{}, buffer, size);
  const ssize_t got = SocketState().calls.recvmsg(fd, &message.header, 0);
  if (got < 0) {
    NoteSocketError(endpoint);
    // Only an empty queue marks the socket as drained; after an interrupted call a datagram may
    // still be waiting.
    if (SocketWouldBlock(errno)) endpoint->drained = true;
    return SocketWouldBlock(errno) || errno == EINTR ? kSocketPending : kSocketFailed;
  }
  // Other control blocks are skipped. If no IP_PKTINFO block came, *toAddress keeps the 0 stored
  // at the start.
  for (cmsghdr* header = CMSG_FIRSTHDR(&message.header); header != nullptr;
       header = CMSG_NXTHDR(&message.header, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    // Copied out because the data behind a control header need not be aligned for the structure.
    std::memcpy(&info, CMSG_DATA(header), sizeof info);
    *toAddress = ntohl(info.ipi_addr.s_addr);
  }
  if (fromAddress != nullptr) *fromAddress = ntohl(message.address.sin_addr.s_addr);
  if (fromPort != nullptr) *fromPort = ntohs(message.address.sin_port);
  // An empty datagram also answers 0. One longer than size is cut to size, and its rest is lost.
  return int(got);
}

int EndpointReceiveDatagram(TcpEndpoint* endpoint, void* buffer, SInt32 size, UInt32* fromAddress,
                            UInt16* fromPort) {
  if (SecureSocketOf(endpoint) != nullptr) return 0;
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  sockaddr_in from{};
  socklen_t length = sizeof from;
  // Takes one datagram per call. A message longer than size is cut, as UDP keeps no remainder for
  // the next read.
  const ssize_t got = SocketState().calls.recvfrom(fd, buffer, size_t(size), 0,
                                                   reinterpret_cast<sockaddr*>(&from), &length);
  if (got < 0) {
    NoteSocketError(endpoint);
    if (SocketWouldBlock(errno)) endpoint->drained = true;
    return SocketWouldBlock(errno) || errno == EINTR ? kSocketPending : kSocketFailed;
  }
  if (fromAddress != nullptr) *fromAddress = ntohl(from.sin_addr.s_addr);
  if (fromPort != nullptr) *fromPort = ntohs(from.sin_port);
  return int(got);
}

void ReleaseEndpointSocket(TcpEndpoint* endpoint) {
  if (endpoint == nullptr || endpoint->socket == nullptr) return;
  // Before the close: once the descriptor number is free, another socket may get it, and a late
  // unwatch would then hit the wrong one.
  StopEndpointWatch(endpoint);
  if (SecureSocket* secure = SecureSocketOf(endpoint)) {
    // The bundle sends its close alert when it can and closes the descriptor.
    endpoint->socket->security->ReleaseSecureSocket(secure);
  } else if (const int fd = SocketDescriptorOf(endpoint); fd >= 0) {
    ReleaseDescriptor(fd);
  }
  FreeHandle(endpoint->socket);
  // Makes a second release do nothing, and lets later operations on the endpoint fail at their
  // descriptor test.
  endpoint->socket = nullptr;
  endpoint->wantWrite = false;
}

int EndpointSetNoDelay(TcpEndpoint* endpoint, bool on) {
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return kSocketFailed;
  const int value = on ? 1 : 0;
  if (SocketState().calls.setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) != 0) {
    NoteSocketError(endpoint);
    return kSocketFailed;
  }
  return kSocketDone;
}

// Answers 0 also when there is no socket or the option cannot be read, so 0 does not prove that
// the option is off.
SInt32 EndpointNoDelay(TcpEndpoint* endpoint) {
  const int fd = SocketDescriptorOf(endpoint);
  if (fd < 0) return 0;
  int value = 0;
  socklen_t length = sizeof value;
  if (SocketState().calls.getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) != 0) return 0;
  return value != 0 ? 1 : 0;
}

int EndpointDescriptor(const TcpEndpoint* endpoint) { return SocketDescriptorOf(endpoint); }

// Reading clears the stored error, so a second call answers 0 unless another operation failed in
// between. Without a record the thread's errno is answered and left as it is.
SInt32 EndpointLastError(TcpEndpoint* endpoint) {
  if (endpoint == nullptr || endpoint->socket == nullptr || endpoint->socket->record == nullptr)
    return errno;
  const SInt32 error = endpoint->socket->record->lastError;
  endpoint->socket->record->lastError = 0;
  return error;
}

int EndpointSetVerification(TcpEndpoint* endpoint, const char* caFile, const char* hostName) {
  // Fails for plain sockets. One that is to be upgraded gets its verification settings from
  // EndpointMakeSecure, before its TLS connect.
  SecureSocket* secure = SecureSocketOf(endpoint);
  if (secure == nullptr) return kSocketFailed;
  return secure->ops->setVerification(secure, 1, caFile, hostName) == 0 ? kSocketDone
                                                                        : kSocketFailed;
}

// Turns a plain connection into a TLS one on the same descriptor. If it fails up to the wrapping,
// the endpoint stays plain and usable; if it fails later, its socket is released, so the caller
// cannot go on without encryption by mistake.
int EndpointMakeSecure(TcpEndpoint* endpoint, Security* security, const char* caFile,
                       const char* hostName) {
  if (endpoint == nullptr || endpoint->socket == nullptr || endpoint->socket->secure ||
      security == nullptr)
    return kSocketFailed;
  SocketHandle* handle = endpoint->socket;
  const int fd = handle->record->descriptor;
  SecureSocket* secure = security->WrapSocket(fd);
  if (secure == nullptr) return kSocketFailed;
  // From here on the bundle socket owns the descriptor; the watch stays on it.
  handle->record->descriptor = -1;
  handle->record->protocol = kTcpProtocolSecureWeb;
  handle->secure = true;
  handle->protocol = kTcpProtocolSecureWeb;
  handle->secureSocket = secure;
  handle->security = security;
  // StartEndpointWatch adds bundle sockets to this set but returns early for an endpoint already
  // watched, so the entry is made here. Without it, decrypted bytes waiting in the bundle could go
  // unnoticed.
  if (endpoint->watchId >= 0) SocketState().secure.insert(endpoint);
  if (secure->ops->setNonBlocking(secure) != 0 ||
      secure->ops->setVerification(secure, 1, caFile, hostName) != 0 ||
      secure->ops->connect(secure, 0, 0) != 0) {
    NoteSecureError(endpoint);
    ReleaseEndpointSocket(endpoint);
    return kSocketFailed;
  }
  handle->connected = true;
  return kSocketDone;
}

bool EndpointHandshakeOverdue(TcpEndpoint* endpoint, UInt32 limitTicks) {
  if (!endpoint->handshakePending) return false;
  SecureSocket* secure = SecureSocketOf(endpoint);
  // The mark is cleared once the handshake is done or the bundle socket is gone, so later calls
  // return at the first test.
  if (secure == nullptr || secure->ops->handshakeDone(secure) != 0) {
    endpoint->handshakePending = false;
    return false;
  }
  return UInt32(TickCount() - endpoint->acceptTick) > limitTicks;
}

bool EndpointIsSecure(const TcpEndpoint* endpoint) { return SecureSocketOf(endpoint) != nullptr; }

SInt32 EndpointSecurePending(TcpEndpoint* endpoint) {
  SecureSocket* secure = SecureSocketOf(endpoint);
  if (secure == nullptr) return 0;
  const std::size_t pending = secure->ops->pending(secure);
  // Clamped to the largest SInt32, so a huge count cannot turn negative.
  return pending > 0x7FFFFFFF ? 0x7FFFFFFF : SInt32(pending);
}

bool AnyEndpointHasSecurePending() {
  // Decrypted bytes inside the bundle cause no event on the descriptor. A true answer warns that a
  // wait could sleep although there is data to deliver.
  for (TcpEndpoint* endpoint : SocketState().secure)
    if (EndpointSecurePending(endpoint) > 0) return true;
  return false;
}

void RearmEndpointWatches() {
  if (SocketState().fired.empty()) return;
  const UInt32 now = TickCount();
  // Copied: re-arming changes the set, and may drop a watch the system
  // refuses.
  const std::set<TcpEndpoint*> fired = SocketState().fired;
  for (TcpEndpoint* endpoint : fired) {
    // Already armed again by other means, so the entry is stale.
    if (endpoint->watchArmed) {
      SocketState().fired.erase(endpoint);
      continue;
    }
    // An endpoint that may still hold unread data is armed at most once per tick. Its watch would
    // fire again at once, and the server would spin on it; it stays in the set for a later tick. A
    // drained endpoint is armed without this delay.
    if (!endpoint->drained && endpoint->rearmedThisTick && endpoint->rearmTick == now) continue;
    if (!platform::ChangeDescriptorWatch(endpoint->watchId, WatchEventsOf(endpoint))) {
      StopEndpointWatch(endpoint);
      ++SocketState().droppedWatches;
      continue;
    }
    NoteWatchArmed(endpoint);
    SocketState().fired.erase(endpoint);
    endpoint->rearmedThisTick = true;
    endpoint->rearmTick = now;
  }
}

void WatchEndpoint(TcpEndpoint* endpoint, bool wantWrite) {
  // Set before the watch starts, so a new watch asks for the right events from the beginning.
  SetWantWrite(endpoint, wantWrite);
  StartEndpointWatch(endpoint);
}

void UnwatchEndpoint(TcpEndpoint* endpoint) { StopEndpointWatch(endpoint); }

void CollectUnquietEndpointOwners(std::vector<SInt32>* owners) {
  // Endpoints without an owner are skipped. Nothing removes duplicates, so an owner with several
  // busy endpoints is listed once for each.
  for (const TcpEndpoint* endpoint : SocketState().fired)
    if (endpoint->ownerRef != 0) owners->push_back(endpoint->ownerRef);
  std::set<TcpEndpoint*>& fresh = SocketState().fresh;
  for (auto it = fresh.begin(); it != fresh.end();) {
    // Leaves the set when a full wait passed in silence, or when the watch fired, in which case
    // the loop above has dealt with it. What remains was armed too recently to be judged and is
    // reported to be on the safe side.
    if (EndpointWatchQuiet(*it) || !(*it)->watchArmed) {
      it = fresh.erase(it);
      continue;
    }
    if ((*it)->ownerRef != 0) owners->push_back((*it)->ownerRef);
    ++it;
  }
}

UInt64 DroppedEndpointWatches() { return SocketState().droppedWatches; }

bool EndpointWatchFired(const TcpEndpoint* endpoint) {
  // An endpoint that is not watched counts neither as fired nor as quiet.
  return endpoint->watchId >= 0 && !endpoint->watchArmed;
}

bool EndpointWatchQuiet(const TcpEndpoint* endpoint) {
  // The comparison is strict: a wait complete before the arming proves nothing. Armed at count 7,
  // the endpoint is quiet only from count 8 on.
  return endpoint->watchId >= 0 && endpoint->watchArmed &&
         endpoint->armedAtWait < platform::CompleteDescriptorWaits();
}

bool EndpointMayRead(TcpEndpoint* endpoint) {
  // Errs towards reading: only an empty buffer and a watch known to be quiet allow the read to be
  // skipped. A bundle socket must also hold no decrypted bytes.
  if (endpoint->buffered > 0 || !EndpointWatchQuiet(endpoint)) return true;
  return SecureSocketOf(endpoint) != nullptr && EndpointSecurePending(endpoint) > 0;
}

bool EndpointMayWrite(const TcpEndpoint* endpoint) {
  // Without a blocked write there is nothing to wait for. With one, a quiet watch shows that the
  // socket still cannot take more.
  return !endpoint->wantWrite || !EndpointWatchQuiet(endpoint);
}

SInt32 ListInterfaceAddresses(SInt32* addresses, SInt32 capacity) {
  SocketSystemCalls& calls = SocketState().calls;
  ifaddrs* list = nullptr;
  if (calls.getifaddrs(&list) != 0) return 0;
  SInt32 written = 0;
  // Stops without notice when the array is full, so an answer equal to capacity may mean that more
  // addresses exist.
  for (ifaddrs* item = list; item != nullptr && written < capacity; item = item->ifa_next) {
    if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET) continue;
    // Keeps interfaces that can multicast and leaves out loopback.
    if ((item->ifa_flags & IFF_MULTICAST) == 0 || (item->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
    addresses[written++] = SInt32(ntohl(address->sin_addr.s_addr));
  }
  calls.freeifaddrs(list);
  return written;
}

bool FindInterfaceOfAddress(UInt32 address, std::string* name, UInt32* broadcast) {
  SocketSystemCalls& calls = SocketState().calls;
  ifaddrs* list = nullptr;
  if (calls.getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* item = list; item != nullptr && !found; item = item->ifa_next) {
    if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET) continue;
    if (ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr) != address)
      continue;
    // Ends the loop after this entry, so the first interface with the address wins.
    found = true;
    *name = item->ifa_name != nullptr ? item->ifa_name : "";
    *broadcast = 0;
    const sockaddr* other = item->ifa_broadaddr;
    // The flag is needed as well as the pointer: on point-to-point links the same field holds the
    // address of the far end.
    if ((item->ifa_flags & IFF_BROADCAST) != 0 && other != nullptr && other->sa_family == AF_INET)
      *broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(other)->sin_addr.s_addr);
  }
  calls.freeifaddrs(list);
  return found;
}

UInt32 DottedAddress(const char* name) {
  if (name == nullptr || *name == '\0') return kNoAddress;
  // inet_addr would also accept hexadecimal parts such as 0x7F; the test for digits and dots keeps
  // those out. Shortened forms still pass: "10.1" becomes 10.0.0.1.
  for (const char* c = name; *c != '\0'; ++c)
    if ((*c < '0' || *c > '9') && *c != '.') return kNoAddress;
  const in_addr_t converted = inet_addr(name);
  return converted == INADDR_NONE ? kNoAddress : ntohl(converted);
}

UInt32 LookupHostAddress(const char* name) {
  // Empty names and names with a tab are turned away before the resolver, whose call may block for
  // a long time.
  if (name == nullptr || *name == '\0' || std::strchr(name, '\t') != nullptr) return kNoAddress;
  UInt32 address = kNoAddress;
  if (!SocketState().calls.lookupHost(name, &address)) return kNoAddress;
  return address;
}

int LookupWakeDescriptor() { return SocketWakeDescriptor(); }

void DrainLookupWake() {
  uint64_t count = 0;
  const int fd = SocketWakeDescriptor();
  // One read sets the counter back to zero, however many lookups have ended. Without it the
  // descriptor would stay readable and end every wait.
  if (fd >= 0) (void)!::read(fd, &count, sizeof count);
}

void FormatAddressText(UInt32 address, char* text) {
  std::snprintf(text, 16, "%u.%u.%u.%u", unsigned(address >> 24) & 0xFF,
                unsigned(address >> 16) & 0xFF, unsigned(address >> 8) & 0xFF,
                unsigned(address) & 0xFF);
}

void ResetSocketLayerForTests() {
  // Copied because StopEndpointWatch erases from the set during the loop. The watches must stop
  // before the state is replaced, or their ids would stay registered with the platform.
  const std::set<TcpEndpoint*> watched = SocketState().watched;
  for (TcpEndpoint* endpoint : watched) StopEndpointWatch(endpoint);
  // Restores the real calls and empties the sets. The wake descriptor and the orphaned lookups
  // live outside this state and are kept.
  SocketState() = SocketLayerState{};
}

}  // namespace server
