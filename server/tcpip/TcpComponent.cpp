/*
 * Serves a host's network calls over TCP/IP: one entry point takes a call block, switches on its
 * call type and leaves the outcome in the block's result. Initialise comes first and puts a
 * context into the block; later calls must bring it back, since listeners, address filter, ports
 * and unfinished name lookups live there. Publish opens the listeners, poll takes clients from
 * them and steps the peers, and idle answers resolve calls whose lookup has ended. The host
 * version, the security pointer and the no-delay default live outside the context, in
 * TcpGlobals().
 */
#include "server/tcpip/TcpComponent.h"

#include <sys/epoll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/Events.h"
#include "platform/Log.h"
#include "server/clients/SslSecurity.h"
#include "server/tcpip/Discovery.h"
#include "server/tcpip/TcpPeers.h"
#include "server/tcpip/TcpStreams.h"

namespace server {
namespace {

// A length byte counts to 255 at most, so a buffer of this size plus one holds a whole
// length-prefixed text and its zero.
constexpr int kTcpResolveTextMax = 255;
// The most connections one poll takes off a listener's backlog: enough for
// any storm the backlog can hold, and a bound on one poll's time.
constexpr int kTcpAcceptsPerPoll = 4096;

SInt16 TcpHostVersion() { return TcpGlobals().hostVersion; }

// With a host version below kTcpSecurityHostVersion the block's pointer is ignored and the stored
// one stays. Otherwise even a null is stored, and a publish that follows then has no bundle to
// open a TLS listener with.
void TakeTcpSecurity(void* security) {
  if (TcpHostVersion() >= kTcpSecurityHostVersion) TcpGlobals().security = security;
}

// Copies a length-prefixed string into a zero-terminated field of
// capacity - 1 characters at most.
void CopyTcpPascalToField(const unsigned char* pascal, char* field, size_t capacity) {
  // A null string counts as an empty one, so the field is still terminated.
  size_t n = pascal == nullptr ? 0 : pascal[0];
  // Longer text is cut without an error: with a capacity of 16 and a length byte of 20, 15
  // characters are copied and the zero goes to field[15].
  if (n > capacity - 1) n = capacity - 1;
  if (n > 0) std::memcpy(field, pascal + 1, n);
  field[n] = '\0';
}

// The output gets a length byte and the characters, without a closing zero, so the caller's buffer
// needs strlen(field) + 1 bytes. A null buffer is skipped.
void WriteTcpFieldAsPascal(const char* field, unsigned char* out) {
  if (out == nullptr) return;
  const size_t n = std::strlen(field);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, field, n);
}

// Clearing the pointer and the count makes a second release harmless, which matters because both
// replacing the list and de-initialising come through here.
void ReleaseTcpFilter(TcpComponentContext* context) {
  for (SInt32 i = 0; i < context->filterCount; ++i) std::free(context->filter[i]);
  std::free(context->filter);
  context->filter = nullptr;
  context->filterCount = 0;
}

// 'IPTa': data holds count pointers to zero-terminated patterns; 0 removes
// the list.
SInt32 ReplaceTcpFilter(TcpComponentContext* context, void* data, SInt32 count) {
  // The old list goes before the new one is built, so after a failed allocation the context has no
  // filter at all, not the previous one.
  ReleaseTcpFilter(context);
  if (count <= 0 || data == nullptr) return kNetResultDone;
  auto* const* patterns = static_cast<char* const*>(data);
  auto** copies = static_cast<char**>(std::calloc(size_t(count), sizeof(char*)));
  if (copies == nullptr) return kNetErrFailed;
  context->filter = copies;
  for (SInt32 i = 0; i < count; ++i) {
    // A null entry becomes an empty copy, so the stored list holds no null pointers.
    copies[i] = strdup(patterns[i] == nullptr ? "" : patterns[i]);
    if (copies[i] == nullptr) {
      ReleaseTcpFilter(context);
      return kNetErrFailed;
    }
    // The count grows with each finished copy, so a release halfway frees just what exists: if the
    // third of five copies fails, filterCount is 2 and entries 0 and 1 are freed along with the
    // array.
    context->filterCount = i + 1;
  }
  return kNetResultDone;
}

// Takes the address of the field so that it is cleared together with the endpoint. The rest of the
// code reads a null field as "not open", and a stale pointer would be polled or released again.
void ReleaseTcpEndpointField(TcpEndpoint** endpoint) {
  DisposeTcpEndpoint(*endpoint);
  *endpoint = nullptr;
}

// The TLS-only listener beside a plain one (secure-client-server-port).
// When it cannot be opened the log says why and the plain listener serves
// alone.
void OpenTcpSecureListener(TcpComponentContext* context, Security* security) {
  const UInt16 port = TcpSettings().secureClientServerPort;
  // Port 0 means no TLS listener is wanted, and one that is already open is kept.
  if (port == 0 || context->secureListener != nullptr) return;
  if (security == nullptr) {
    platform::Logf(platform::LogLevel::kError,
                   "the TLS listener on port %u is not opened: the SSL bundle is not loaded",
                   unsigned(port));
    return;
  }
  context->secureListener = NewTcpEndpoint();
  // Each later step runs only while result is still done, so a failure anywhere reaches the single
  // exit below, which logs it and releases whatever was made.
  SInt32 result = context->secureListener == nullptr ? kNetErrChannelClosed : kNetResultDone;
  if (result == kNetResultDone)
    result = EndpointCreateSocket(context->secureListener, kTcpFamilyInet, kTcpSocketListen,
                                  kTcpProtocolSecureClient, security);
  if (result == kNetResultDone)
    result = EndpointBindAndListen(context->secureListener, port, context->bindAddress);
  if (result != kNetResultDone) {
    platform::Logf(platform::LogLevel::kError,
                   "the TLS listener on port %u is not opened (error %d); plain clients are "
                   "still served on port %u",
                   unsigned(port), int(result), unsigned(context->port));
    ReleaseTcpEndpointField(&context->secureListener);
    return;
  }
  platform::Logf(platform::LogLevel::kInfo, "TLS clients are served on port %u",
                 unsigned(EndpointLocalPort(context->secureListener)));
}

SInt32 PublishTcpServer(TcpComponentContext* context, NetComponentCallBlock* block) {
  TakeTcpSecurity(block->stateSecurity);
  // Publishing again while the listener is open succeeds without reopening it or taking the new
  // server name; only the security pointer has been refreshed by then.
  if (context->listener != nullptr) return kNetResultDone;
  CopyTcpPascalToField(block->name, context->serverName, sizeof context->serverName);
  if (context->discoveryOn) BuildTcpDiscoveryAnswer(context);

  auto* security = static_cast<Security*>(TcpGlobals().security);
  // When the bundle asks for secure client connections, the main listener itself speaks TLS and no
  // second one is opened. Otherwise the main listener is plain and the TLS-only one may join it
  // below.
  const SInt32 protocol = security != nullptr && security->ClientServerConnectionsSecure()
                              ? kTcpProtocolSecureClient
                              : kTcpProtocolPlain;
  SInt32 result = kNetResultDone;
  context->listener = NewTcpEndpoint();
  if (context->listener == nullptr) {
    result = kNetErrChannelClosed;
  } else {
    result = EndpointCreateSocket(context->listener, kTcpFamilyInet, kTcpSocketListen, protocol,
                                  security);
    if (result == kNetResultDone)
      result = EndpointBindAndListen(context->listener, context->port, context->bindAddress);
    // Port 0 takes a free port: from here on it is the component's port, so
    // discovery answers it and the host can report it.
    if (result == kNetResultDone && context->port == 0)
      context->port = EndpointLocalPort(context->listener);
  }
  if (result == kNetResultDone && context->discoveryOn && context->discovery == nullptr)
    result = OpenTcpDiscoveryEndpoint(context);
  // Publishing needs both the listener and, if switched on, the discovery socket. If either fails
  // both are closed, so the listener field is null again and a later publish can start afresh.
  if (result != kNetResultDone) {
    platform::Logf(platform::LogLevel::kError,
                   "The TCP/IP component cannot listen on port %u (error %d)",
                   unsigned(context->port), int(result));
    ReleaseTcpEndpointField(&context->listener);
    CloseTcpDiscoveryEndpoint(context);
  } else if (protocol == kTcpProtocolPlain) {
    OpenTcpSecureListener(context, security);
  }
  return result;
}

// Accepts one client on a listener: 0 done (*more false when nothing was
// waiting), or -10001 when accepting failed and the listener is gone.
SInt32 AcceptTcpClient(TcpComponentContext* context, NetComponentCallBlock* block,
                       TcpEndpoint** listener, bool* more) {
  *more = false;
  TcpEndpoint* accepted = nullptr;
  UInt32 clientAddress = 0;
  UInt16 clientPort = 0;
  const int taken = EndpointAccept(*listener, &accepted, &clientAddress, &clientPort, nullptr);
  if (taken != kSocketDone) {
    // The port and errno are read from the listener, so this has to come before the release.
    platform::Logf(platform::LogLevel::kError,
                   "The TCP/IP component stops listening on port %u: accepting failed (errno %d)",
                   unsigned((*listener)->port), int(EndpointLastError(*listener)));
    ReleaseTcpEndpointField(listener);
    return kNetErrChannelClosed;
  }
  *more = (*listener)->tookConnection;
  // tookConnection and accepted are separate answers: if the flag is set but no endpoint came out,
  // this returns done with *more true, and the caller goes on to the next waiting connection.
  if (accepted == nullptr) return kNetResultDone;
  char text[16];
  FormatAddressText(clientAddress, text);
  if (!TcpFilterAdmits(context->filter, context->filterCount, text)) {
    platform::Logf(platform::LogLevel::kInfo, "The address filter refuses the client %s", text);
    RefuseTcpClient(accepted);
    // A refused client is no failure of the listener. Returning done with *more already set lets
    // the clients behind it be accepted in the same poll.
    return kNetResultDone;
  }
  if (TcpGlobals().noDelayDefault)
    IgnoreStatus(accepted->ops->setOption(accepted, kEndpointOptionNoDelay, 1),
                 "without it replies only leave later");
  return AcceptTcpPeer(context, block, accepted, clientAddress, clientPort);
}

// Takes every connection waiting on a listener, up to kTcpAcceptsPerPoll: a
// storm of clients connecting at once is greeted in one poll instead of one
// client per main-loop pass, while the kernel's backlog would overflow.
// Past the peer cap each one is refused (AcceptTcpPeer). The address and
// port in the block are those of the last client admitted.
SInt32 AcceptTcpClients(TcpComponentContext* context, NetComponentCallBlock* block,
                        TcpEndpoint** listener) {
  bool more = true;
  for (int n = 0; more && n < kTcpAcceptsPerPoll && *listener != nullptr; ++n) {
    const SInt32 accepted = AcceptTcpClient(context, block, listener, &more);
    // Any other result ends the round at once, and connections not yet taken stay in the backlog.
    // After a failed accept the listener field is already null.
    if (accepted != kNetResultDone) return accepted;
  }
  return kNetResultDone;
}

// A listener (or the discovery socket) whose watch showed nothing since the
// last wait has nothing waiting: it is not asked.
SInt32 PollTcpComponent(TcpComponentContext* context, NetComponentCallBlock* block) {
  // This length value turns the poll into a merge request, and none of the listener, discovery or
  // peer work below is done for it.
  if (block->length == kNetMergeLength) return MergeTcpPeer(context, block);
  if (context->listener != nullptr) {
    // Cleared even when the watch is quiet, so that no number left from an earlier call is taken
    // for a new client.
    block->connection = 0;
    block->node = 0;
    if (EndpointMayRead(context->listener)) {
      const SInt32 accepted = AcceptTcpClients(context, block, &context->listener);
      // A failure here ends the poll before the TLS listener, discovery and the peers get their
      // turn. If the listener was released, the next poll skips this branch and serves them again.
      if (accepted != kNetResultDone) return accepted;
    }
  }
  // The TLS listener failing leaves the plain one serving.
  if (context->secureListener != nullptr) {
    block->connection = 0;
    block->node = 0;
    if (EndpointMayRead(context->secureListener))
      IgnoreStatus(AcceptTcpClients(context, block, &context->secureListener),
                   "its failure is logged and the listener closed");
  }
  if (context->discovery != nullptr && EndpointMayRead(context->discovery))
    AnswerTcpDiscoveryQueries(context);
  // The peers move first, so the hand-over works on their state as of this poll, and its result
  // becomes the result of the poll.
  StepTcpPeers(context, block);
  return HandOverTcpChannel(context, block);
}

// The address of a name once known: a new TcpAddress, or, when the name has
// none and discovery is on, what a broadcast query finds.
SInt32 AnswerTcpResolve(TcpComponentContext* context, NetComponentCallBlock* block, UInt32 address,
                        UInt16 port, const char* whole) {
  TcpAddress* made = nullptr;
  if (address != kNoAddress)
    made = NewTcpAddress(address, port);
  else if (context->discoveryOn)
    made = ResolveTcpNameByBroadcast(context, whole, SInt32(std::strlen(whole)));
  // Reached when neither way gave an address, and also when NewTcpAddress returned nothing.
  if (made == nullptr) return kNetErrNoAddress;
  // The object travels to the host as an integer and is the host's to give back: a resolve call
  // with kNetOptionRelease deletes it.
  block->address = reinterpret_cast<intptr_t>(made);
  return kNetResultDone;
}

void WatchTcpLookups(TcpComponentContext* context) {
  // A lookupWatch of -1 means no watch, so one watch serves however many lookups are waiting.
  // Without a wake descriptor none is set, and a lookup's end is noticed just when StepTcpLookups
  // next runs.
  if (context->lookupWatch >= 0 || LookupWakeDescriptor() < 0) return;
  // The callback only empties the wake descriptor. The answers themselves are given by
  // StepTcpLookups, so no result is written from inside the event wait.
  context->lookupWatch = platform::WatchDescriptor(LookupWakeDescriptor(), EPOLLIN,
                                                   [](int, UInt32) { DrainLookupWake(); });
}

// Idle call: answers the resolve calls whose lookup has ended.
void StepTcpLookups(TcpComponentContext* context) {
  // The predicate does the work as well as the choosing: returning true means the call was
  // answered and its entry may go.
  std::erase_if(context->lookups, [context](TcpPendingLookup& pending) {
    UInt32 address = kNoAddress;
    const int state = SocketCalls().checkLookup(pending.lookup, &address);
    // A positive state is a lookup still running, 0 one that ended, and a negative one a failure.
    if (state > 0) return false;
    SocketCalls().endLookup(pending.lookup);
    // A failure and an address of 0 both become "no address", which gives AnswerTcpResolve the
    // chance to ask by broadcast when discovery is on.
    if (state < 0 || address == 0) address = kNoAddress;
    // This writes into the block of the earlier resolve call, not that of the current one, so the
    // host must keep a pending block alive until its result changes.
    pending.block->result =
        AnswerTcpResolve(context, pending.block, address, pending.port, pending.whole);
    return true;
  });
  // The watch lasts only as long as lookups are waiting; WatchTcpLookups sets it again for the
  // next one.
  if (context->lookups.empty() && context->lookupWatch >= 0) {
    platform::UnwatchDescriptor(context->lookupWatch);
    context->lookupWatch = -1;
  }
}

// De-initialise: the calls still waiting for a name get none.
void ReleaseTcpLookups(TcpComponentContext* context) {
  for (TcpPendingLookup& pending : context->lookups) {
    // Each lookup is ended before the list is cleared, because the list entry holds its handle.
    SocketCalls().endLookup(pending.lookup);
    pending.block->result = kNetErrNoAddress;
  }
  context->lookups.clear();
  if (context->lookupWatch >= 0) platform::UnwatchDescriptor(context->lookupWatch);
  context->lookupWatch = -1;
}

// Resolve (call type 7): "name", "name:port" or "name,port". A numeric
// address answers at once; a name is looked up without waiting: the call
// stays pending (1) and an idle call answers it.
SInt32 ResolveTcpAddress(TcpComponentContext* context, NetComponentCallBlock* block) {
  // The same call type also frees an address made earlier. Zeroing the field makes a repeated
  // release of the same block harmless, as deleting null does nothing.
  if (block->optionCode == kNetOptionRelease) {
    delete reinterpret_cast<TcpAddress*>(block->address);
    block->address = 0;
    return kNetResultDone;
  }
  char whole[kTcpResolveTextMax + 1];
  CopyTcpPascalToField(block->text, whole, sizeof whole);
  char name[kTcpResolveTextMax + 1];
  // Two copies are needed: name is cut at the separator for the lookup, while whole keeps the full
  // text for the discovery query.
  std::memcpy(name, whole, sizeof name);
  UInt16 port = context->port;
  // The comma is tried first, so "a:b,1500" gives the name "a:b" and port 1500. Without a
  // separator the component's own port is used.
  char* separator = std::strchr(name, ',');
  if (separator == nullptr) separator = std::strchr(name, ':');
  if (separator != nullptr) {
    *separator = '\0';
    UInt32 digits = 0;
    // Reading stops at the first character that is no digit, and the value is kept to 16 bits:
    // "host:80x" gives 80, "host:70000" gives 4464 (70000 - 65536), and "host:" gives 0, not the
    // component's port.
    for (const char* c = separator + 1; *c >= '0' && *c <= '9'; ++c)
      digits = (digits * 10 + UInt32(*c - '0')) & 0xFFFF;
    port = UInt16(digits);
  }
  const UInt32 address = DottedAddress(name);
  // A text that reads as address 0 is not taken as an answer and goes on as a name.
  if (address != kNoAddress && address != 0)
    return AnswerTcpResolve(context, block, address, port, whole);
  // Names holding a tab are discovery's "server<tab>machine" texts.
  void* lookup = name[0] != '\0' && std::strchr(name, '\t') == nullptr
                     ? SocketCalls().beginLookup(name)
                     : nullptr;
  // Covers an empty name, a name with a tab and a lookup that could not be started; only discovery
  // can still find an address for these.
  if (lookup == nullptr) return AnswerTcpResolve(context, block, kNoAddress, port, whole);
  TcpPendingLookup pending;
  pending.block = block;
  pending.lookup = lookup;
  // whole is a local array and the entry outlives this call, so the text has to be copied.
  std::memcpy(pending.whole, whole, sizeof pending.whole);
  pending.port = port;
  context->lookups.push_back(pending);
  WatchTcpLookups(context);
  // A lookup that ends at once (an answer the resolver had) is answered now.
  StepTcpLookups(context);
  // The step above may have removed entries, of this call or of others, so the block is searched
  // for instead of trusting a position. If it is gone, its result already holds the answer and is
  // returned as it is.
  const bool waiting =
      std::any_of(context->lookups.begin(), context->lookups.end(),
                  [block](const TcpPendingLookup& pending) { return pending.block == block; });
  return waiting ? kNetResultPending : block->result;
}

SInt32 SetTcpOption(TcpComponentContext* context, NetComponentCallBlock* block) {
  const SInt32 value = block->optionValue;
  switch (block->optionCode) {
    // Only stored: an open listener stays where it is, and the value counts at the next publish
    // that opens one. ResolveTcpAddress uses it from now on as the default port.
    case kNetOptionPort: context->port = UInt16(value); return kNetResultDone;
    case kNetOptionBindAddress: context->bindAddress = UInt32(value); return kNetResultDone;
    case kNetOptionWebPort: context->webPort = UInt16(value); return kNetResultDone;
    case kNetOptionSecureWebPort: context->secureWebPort = UInt16(value); return kNetResultDone;
    case kNetOptionWebAddress:
      // One option sets the address for both the plain and the secure web listener.
      context->webBindAddress = UInt32(value);
      context->secureWebBindAddress = UInt32(value);
      return kNetResultDone;
    case kNetOptionStreamTimeout: return SetTcpStreamTimeout(context, block);
    case kNetOptionTimeout: {
      // Kept as a third, limited to 0 through 32767, so reading it back can give less: 100 is
      // stored as 33 and read as 99, and no reading exceeds 98301.
      const SInt32 third = value / 3;
      context->keepaliveThird = SInt16(third > 0x7FFF ? 0x7FFF : (third < 0 ? 0 : third));
      return kNetResultDone;
    }
    // Only the low byte counts. An open discovery socket is not touched here; publishing opens one
    // when it opens the listener.
    case kNetOptionDiscovery: context->discoveryOn = UInt8(value) != 0; return kNetResultDone;
    // Accepted without effect, so a host that sets them gets no error.
    case kNetOptionEncrypts:
    case kNetOptionNoMe: return kNetResultDone;
    case kNetOptionNoDelay:
      // With a connection the option changes that channel alone, and an unknown one still reports
      // done. With connection 0 it sets the default that AcceptTcpClient applies to clients
      // admitted later.
      if (block->connection != 0) {
        TcpEndpoint* endpoint = TcpChannelEndpoint(context, SInt32(block->connection));
        if (endpoint != nullptr)
          IgnoreStatus(EndpointSetNoDelay(endpoint, value != 0), "the socket may be closing");
      } else {
        TcpGlobals().noDelayDefault = value != 0;
      }
      return kNetResultDone;
    case kNetOptionReconnect: TcpGlobals().reconnect = value != 0; return kNetResultDone;
    case kNetOptionPublished:
      // The text is length-prefixed and cut to the field; null data empties it.
      CopyTcpPascalToField(static_cast<const unsigned char*>(block->data),
                           context->publishedService, sizeof context->publishedService);
      return kNetResultDone;
    case kNetOptionSelected:
      CopyTcpPascalToField(static_cast<const unsigned char*>(block->data), context->selectedService,
                           sizeof context->selectedService);
      return kNetResultDone;
    case kNetOptionSearched:
      CopyTcpPascalToField(static_cast<const unsigned char*>(block->data), context->searchedService,
                           sizeof context->searchedService);
      return kNetResultDone;
    // Here length is the number of patterns, not a size in bytes.
    case kNetOptionAddressFilter: return ReplaceTcpFilter(context, block->data, block->length);
    default: return kNetErrUnknownOption;
  }
}

SInt32 GetTcpOption(TcpComponentContext* context, NetComponentCallBlock* block) {
  switch (block->optionCode) {
    case kNetOptionPort: block->optionValue = context->port; return kNetResultDone;
    case kNetOptionBindAddress:
      block->optionValue = SInt32(context->bindAddress);
      return kNetResultDone;
    case kNetOptionWebPort: block->optionValue = context->webPort; return kNetResultDone;
    case kNetOptionSecureWebPort:
      block->optionValue = context->secureWebPort;
      return kNetResultDone;
    case kNetOptionTimeout:
      // Gives the stored third times three, so the rounding and limits applied on setting show.
      block->optionValue = SInt32(context->keepaliveThird) * 3;
      return kNetResultDone;
    case kNetOptionEncrypts: {
      // Done only for a peer the component secured itself; a plain peer, or
      // no connection, gets the handshake's mask instead.
      TcpEndpoint* endpoint =
          block->connection != 0 ? TcpChannelEndpoint(context, SInt32(block->connection)) : nullptr;
      if (endpoint == nullptr || endpoint->socket == nullptr || !endpoint->socket->secure)
        return kNetErrFailed;
      block->optionValue = 1;
      return kNetResultDone;
    }
    case kNetOptionNoDelay:
      if (block->connection != 0) {
        TcpEndpoint* endpoint = TcpChannelEndpoint(context, SInt32(block->connection));
        // A connection that is not known reads as 0 and is not an error.
        block->optionValue = endpoint == nullptr ? 0 : EndpointNoDelay(endpoint);
      } else {
        block->optionValue = TcpGlobals().noDelayDefault ? 1 : 0;
      }
      return kNetResultDone;
    case kNetOptionPublished:
      WriteTcpFieldAsPascal(context->publishedService, static_cast<unsigned char*>(block->data));
      return kNetResultDone;
    case kNetOptionSelected:
      WriteTcpFieldAsPascal(context->selectedService, static_cast<unsigned char*>(block->data));
      return kNetResultDone;
    case kNetOptionSearched:
      WriteTcpFieldAsPascal(context->searchedService, static_cast<unsigned char*>(block->data));
      return kNetResultDone;
    case kNetOptionClientAddress:
      // Without a connection the call succeeds and leaves the block's address fields as they were.
      if (block->connection == 0) return kNetResultDone;
      return GetTcpClientAddress(context, block);
    default:
      // 'alta', 'altT', 'brst', 'reco', 'IPTa', 'noMe' and unknown
      // codes cannot be read back.
      return kNetErrUnknownOption;
  }
}

void InitialiseTcpComponent(NetComponentCallBlock* block) {
  TcpComponentGlobals& globals = TcpGlobals();
  // Must be set before TakeTcpSecurity, which compares this version. It also has to be read early
  // because optionValue is overwritten with the component key below.
  globals.hostVersion = SInt16(block->optionValue & 0xFFFF);
  globals.hostMarker = block->marker == kNetInitMarker;
  TakeTcpSecurity(block->stateSecurity);
  // The non-throwing form returns null when memory runs out, so the host gets an error result
  // instead of an exception.
  auto* context = new (std::nothrow) TcpComponentContext;
  if (context == nullptr) {
    block->result = kNetErrFailed;
    return;
  }
  LoadTcpComponentSettings();
  // The host has to pass this pointer back in each later call; TcpComponentEntry drops calls other
  // than initialise that come without it.
  block->instance = context;
  block->optionCode = kNetNewContextCode;
  // The cast only fits the field's type. The name is constant data and must not be written through
  // the block.
  block->name = const_cast<unsigned char*>(kTcpComponentName);
  block->optionValue = kTcpComponentKey;
}

// Releases the filter, the peers and the streams, then the context. The
// listeners stay open until unpublish and stop web listeners close them;
// the component keeps them so that they are not lost.
void DeinitialiseTcpComponent(TcpComponentContext* context, NetComponentCallBlock* block) {
  // Comes before the context is deleted, as the lookups and their watch number are stored in it
  // and pending blocks still need a result.
  ReleaseTcpLookups(context);
  ReleaseTcpFilter(context);
  ReleaseTcpPeers(context);
  ReleaseTcpStreams(context);
  ReleaseTcpDiscoveryProbes();
  // The context's pointers disappear with the delete below, so the open listeners are handed over
  // first.
  for (TcpEndpoint* listener : {context->listener, context->secureListener, context->discovery,
                                context->webListener, context->secureWebListener})
    if (listener != nullptr) KeepTcpListenerOpen(listener);
  delete context;
  // With the instance null, a late call on this block returns at the entry instead of using the
  // deleted context.
  block->instance = nullptr;
}

}  // namespace

void TcpComponentEntry(NetComponentCallBlock* block, int32_t) {
  // Calls turned away here or by the instance check below return with the block's result
  // unchanged.
  if (block == nullptr || block->callType < 0 || block->callType >= kNetCallTypeCount) return;
  auto* context = static_cast<TcpComponentContext*>(block->instance);
  if (context == nullptr && block->callType != kNetCallInitialise) return;
  // Preset so that cases which write no result of their own, such as unpublish and shutdown,
  // report done.
  block->result = kNetResultDone;
  switch (block->callType) {
    case kNetCallInitialise: InitialiseTcpComponent(block); return;
    case kNetCallIdle:
      // Answers go into the blocks of the waiting resolve calls, not into this idle block.
      if (!context->lookups.empty()) StepTcpLookups(context);
      StepTcpPeers(context, block);
      if (TcpGlobals().security != nullptr) IdleTcpSecureStreams(context, block);
      // Decrypted bytes waiting inside a TLS socket leave its descriptor
      // quiet: reporting activity keeps the event wait from sleeping on them.
      if (AnyEndpointHasSecurePending()) block->state = kNetActivityState;
      // Done after the endpoints have been served, here as in both poll calls, so that the watches
      // are set again for the next wait.
      RearmEndpointWatches();
      // Idle reports pending every time, overwriting whatever the steps above left in result.
      block->result = kNetResultPending;
      return;
    case kNetCallDeinitialise: DeinitialiseTcpComponent(context, block); return;
    case kNetCallPublish: block->result = PublishTcpServer(context, block); return;
    case kNetCallUnpublish:
      // Stops new clients and discovery only: this case does not touch the connected peers, the
      // streams or the web listeners.
      ReleaseTcpEndpointField(&context->listener);
      ReleaseTcpEndpointField(&context->secureListener);
      CloseTcpDiscoveryEndpoint(context);
      return;
    case kNetCallPoll:
      block->result = PollTcpComponent(context, block);
      RearmEndpointWatches();
      return;
    case kNetCallResolve: block->result = ResolveTcpAddress(context, block); return;
    case kNetCallClose: block->result = CloseTcpChannel(context, block); return;
    case kNetCallReceive: block->result = ReceiveTcpMessage(context, block); return;
    case kNetCallSend: block->result = SendTcpMessage(context, block); return;
    case kNetCallSetOption: block->result = SetTcpOption(context, block); return;
    case kNetCallGetOption: block->result = GetTcpOption(context, block); return;
    case kNetCallAcceptStream: block->result = AcceptTcpStream(context, block); return;
    case kNetCallPollStreams:
      block->result = PollTcpStreams(context, block);
      RearmEndpointWatches();
      return;
    case kNetCallCloseStream: block->result = CloseTcpStream(context, block); return;
    case kNetCallReadStream: block->result = ReadTcpStream(context, block); return;
    case kNetCallWriteStream: block->result = WriteTcpStream(context, block); return;
    case kNetCallStartWebListeners: block->result = StartTcpWebListeners(context, block); return;
    case kNetCallStopWebListeners: block->result = StopTcpWebListeners(context, block); return;
    case kNetCallSendShort: block->result = QueueTcpShortMessage(context, block); return;
    case kNetCallStreamSecurity: block->result = GetTcpStreamSecurity(context, block); return;
    case kNetCallListInterfaces:
      // The answer comes back in marker while result stays done; without a data buffer it is 0.
      block->marker =
          block->data == nullptr
              ? 0
              : ListInterfaceAddresses(static_cast<SInt32*>(block->data), block->length);
      return;
    case kNetCallOpenProbe: block->result = OpenTcpDiscoveryProbe(context, block); return;
    case kNetCallCloseProbe: block->result = CloseTcpDiscoveryProbe(context, block); return;
    case kNetCallSendQuery: block->result = SendTcpDiscoveryQuery(context, block); return;
    case kNetCallCollectAnswers: block->result = CollectTcpDiscoveryAnswers(context, block); return;
    case kNetCallShutdown:
      // Sets or lifts refusal without closing anything: a non-zero optionValue marks the open
      // endpoints as refusing, and 0 lets them accept again. The web listeners are not included.
      for (TcpEndpoint* endpoint : {context->listener, context->secureListener, context->discovery})
        if (endpoint != nullptr) endpoint->refuse = block->optionValue != 0;
      return;
    case kNetCallOpenStream: block->result = OpenTcpOutgoingStream(context, block); return;
    case kNetCallMakeSecure: block->result = MakeTcpStreamSecure(context, block); return;
    // These two do nothing but still report done, unlike the unsupported types below.
    case kNetCallUnused20:
    case kNetCallUnused26: return;
    default:
      // 6, 8 and 19 serve a client host, which this program never is; 31
      // has no details to give.
      block->result = kNetErrFailed;
      return;
  }
}

}  // namespace server
