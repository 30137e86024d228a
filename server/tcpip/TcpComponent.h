// The built-in TCP/IP network component: client workstations over the
// client/server connection protocol (TcpPeer, TcpChannel), the web server's
// HTTP streams (TcpStream) and server discovery over UDP broadcast
// (DiscoveryProbe), all over the socket layer (SocketLayer.h).
//
// The host reaches it through one entry, TcpComponentEntry, with a call
// block. Nothing in it blocks: a call that cannot finish at once answers 1
// (pending) and is finished by a later idle or poll call (types 1, 5, 15).
//
// Peers, channels and streams travel in the call block's connection and node
// fields as stable 32-bit ids (TcpObjectId), never as pointers: the host keeps
// them in 32-bit fields and shows them in its logs.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/tcpip/SocketLayer.h"

namespace server {

class Security;

struct TcpPeer;
struct TcpStream;
struct DiscoveryProbe;

inline constexpr SInt32 kTcpComponentKey = 29;
inline constexpr UInt16 kTcpDefaultPort = 19813;
inline constexpr UInt16 kTcpDefaultWebPort = 80;
inline constexpr UInt16 kTcpDefaultSecureWebPort = 443;
// The host version from which calls carry the Security object in the state
// field (and receives a time-out).
inline constexpr SInt16 kTcpSecurityHostVersion = 1648;
inline constexpr SInt32 kDiscoveryPacketSize = 96;
inline constexpr SInt32 kTcpServerNameMax = 63;
inline constexpr SInt32 kTcpServiceNameMax = 31;
// The component's name, length-prefixed (answered by the initialise call).
extern const unsigned char kTcpComponentName[];

// An address made by call type 7 and released by it with 'dele'.
struct TcpAddress {
  // An IPv4 socket address in its historical layout: byte 0 unused, byte 1
  // the family (2), bytes 2-3 the port and bytes 4-7 the address, both in
  // network order.
  UInt8 socketAddress[16];
  UInt16 port;      // host order
  UInt16 protocol;  // 6 plain TCP (the outgoing stream call reads it)
};
static_assert(sizeof(TcpAddress) == 20);

// The address of a TcpAddress in host order, and a new one (null when no
// memory) for address and port with protocol 6.
UInt32 TcpAddressHostOrder(const TcpAddress& address);
TcpAddress* NewTcpAddress(UInt32 address, UInt16 port);

// A resolve call (type 7) waiting for its name: answered by an idle call
// once the lookup ends, so that no lookup holds up the server.
struct TcpPendingLookup {
  NetComponentCallBlock* block = nullptr;
  void* lookup = nullptr;  // the socket layer's token
  char whole[256] = {};    // the text as given, for discovery when the name has no address
  UInt16 port = 0;
};

// One per initialised component: made by the initialise call, released by the
// de-initialise call.
struct TcpComponentContext {
  TcpEndpoint* listener = nullptr;  // client/server listener; null while not published
  // Ours: the TLS-only client/server listener beside a plain one, on the
  // port of the secure-client-server-port setting (null while not open).
  TcpEndpoint* secureListener = nullptr;
  TcpEndpoint* discovery = nullptr;  // UDP responder; null while not published or off
  // The responder follows the listener's address (bindAddress): 0 every
  // address; else it answers from that address only the queries sent to it
  // or, when discoveryDevice is set (a socket tied to that address's
  // interface), to the interface's broadcast address discoveryBroadcast or
  // to 255.255.255.255.
  UInt32 discoveryAddress = 0;
  UInt32 discoveryBroadcast = 0;
  bool discoveryDevice = false;
  TcpEndpoint* webListener = nullptr;
  TcpEndpoint* secureWebListener = nullptr;
  UInt8 discoveryPacket[kDiscoveryPacketSize] = {};  // the last datagram read
  SInt32 discoveryPacketLength = 0;
  UInt32 discoverySourceAddress = 0;  // host order
  UInt16 discoverySourcePort = 0;
  UInt8 discoveryAnswer[kDiscoveryPacketSize] = {};  // built at publish
  TcpPeer* firstPeer = nullptr;
  TcpPeer* lastPeer = nullptr;
  // Ours: the peers of the list, and the channels clients opened that the
  // host has not taken yet (a poll looks for one only while there is one).
  SInt32 peerCount = 0;
  SInt32 newChannelCount = 0;
  // Ours: what a step of the peers visits. A pass steps the peers marked
  // for it (new ones, those a host call gave work, those with bytes still
  // to take) and those whose socket is not known quiet
  // (CollectUnquietEndpointOwners); all of them only when a timer of one is
  // due (the earliest is kept), when a peer is not watched, or when the
  // system dropped a watch. Quiet peers cost nothing.
  std::vector<SInt32> markedPeers;
  std::vector<SInt32> peersToStep;
  UInt32 nextPeerDeadline = 0;
  bool peerDeadlineSet = false;
  bool unwatchedPeers = false;
  UInt64 droppedWatchesSeen = 0;
  UInt32 peerPass = 0;
  // Address filter ('IPTa'): zero-terminated patterns, "+glob" admits,
  // "-glob" refuses; the first match decides, none refuses. No list admits.
  char** filter = nullptr;
  SInt32 filterCount = 0;
  UInt16 webPort = kTcpDefaultWebPort;
  UInt16 secureWebPort = kTcpDefaultSecureWebPort;
  UInt32 webBindAddress = 0;  // host order, 0 any
  UInt32 secureWebBindAddress = 0;
  TcpStream* firstStream = nullptr;
  TcpStream* lastStream = nullptr;
  TcpStream* firstSecureStream = nullptr;
  TcpStream* lastSecureStream = nullptr;
  char serverName[kTcpServerNameMax + 1] = {};
  char publishedService[kTcpServiceNameMax + 1] = "Q7 Server";  // 'tpub'
  char selectedService[kTcpServiceNameMax + 1] = "Q7 Server";   // 'tsel'
  char searchedService[kTcpServiceNameMax + 1] = "Q7 Server";   // 'tfin'
  bool discoveryOn = true;                                      // 'brst'
  bool noMe = true;                                             // 'noMe', without effect
  UInt16 port = kTcpDefaultPort;  // after a publish on 0, the port given
  UInt32 bindAddress = 0;         // host order, 0 any ('bind', ours)
  bool encryption = true;
  // 'time' / 3: peers accepted later keep alive every this many seconds.
  SInt16 keepaliveThird = 0;
  // Ours: the names being looked up, and the watch that wakes the server's
  // event wait when one ends (-1 while none runs).
  std::vector<TcpPendingLookup> lookups;
  int lookupWatch = -1;
};

// Component-wide state, one copy per program.
struct TcpComponentGlobals {
  SInt16 hostVersion = 0;
  bool hostMarker = false;     // initialise carried 'MMMM'
  void* security = nullptr;    // the Security object last handed over (a Security*)
  bool noDelayDefault = true;  // 'ndel' without a connection
  bool reconnect = false;      // 'reco'
};
TcpComponentGlobals& TcpGlobals();

// Limits and switches of ours, from the server's settings file (read at the
// initialise call; a key that is not set keeps the value held).
struct TcpComponentSettings {
  SInt32 maxMessageBytes = 64 * 1024 * 1024;  // tcp-max-message-bytes
  SInt32 maxChannelsPerPeer = 256;            // tcp-max-channels-per-peer
  SInt32 maxPeers = 512;                      // tcp-max-peers
  SInt32 bufferedAllowance = 64 * 1024;       // tcp-buffered-allowance
  bool mergeReopened = false;                 // tcp-merge-reopened
  UInt32 broadcastAddress = kNoAddress;       // tcp-broadcast-address (host order)
  // secure-client-server-port: a second, TLS-only client/server listener
  // (0: none).
  UInt16 secureClientServerPort = 0;
  // tls-handshake-timeout: seconds a client accepted on a TLS listener has
  // to finish its handshake before its connection is closed.
  SInt32 tlsHandshakeSeconds = 10;
  // tcp-min-keepalive-seconds: the shortest keepalive interval a client may
  // announce; a shorter one is raised to it (a peer answering keepalives
  // every tick would keep the server busy for nothing).
  SInt32 minKeepaliveSeconds = 1;
  // tls-ca-file: the CA file (PEM) that secure outgoing streams trust
  // besides the system's store (empty: the store alone).
  std::string tlsCaFile;
};
TcpComponentSettings& TcpSettings();
void LoadTcpComponentSettings();

// Stable ids of the component's objects for the call block.
enum class TcpObjectKind : UInt8 { kPeer = 1, kChannel, kStream, kProbe };
using TcpObjectId = SInt32;
// A new id (from 1, never 0) for object; 0 when no memory.
TcpObjectId RegisterTcpObject(void* object, TcpObjectKind kind);
// The object of id when it is of kind, else null.
void* FindTcpObject(TcpObjectId id, TcpObjectKind kind);
void ForgetTcpObject(TcpObjectId id);

// De-initialise leaves the listeners open (unpublish and stop web listeners
// close them): the component keeps them, unwatched, until the program ends.
void KeepTcpListenerOpen(TcpEndpoint* listener);

// Address filter: whether the patterns admit the address text.
bool TcpFilterAdmits(char* const* patterns, SInt32 count, const char* addressText);
// Glob matching of the whole text: "*" any run, "?" one character.
bool TcpGlobMatches(const char* pattern, const char* text);

// The component's one entry (a NetComponentEntryProc); depth is unused.
void TcpComponentEntry(NetComponentCallBlock* block, int32_t depth);

// Drops the component-wide state, the settings and the ids; closes the
// listeners kept open.
void ResetTcpComponentForTests();

}  // namespace server
