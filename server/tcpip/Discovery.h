// Server discovery of the built-in TCP/IP component, over UDP broadcast.
//
// Every datagram is one 96-byte packet of three 32-byte fields, each a
// zero-terminated string that ends inside its field: the machine name
// (a single tab in a query sent by name resolution, empty in a probe's
// query), the service name (published in an answer, searched in a query)
// and the server name (the published one in an answer; in a query the
// server wanted, or empty for any). Datagrams of any other size are ignored.
//
// Three users:
// - the responder of a published server (discovery on, 'brst'): a UDP
//   endpoint on the client/server port number that each poll (call type 5)
//   drains, answering every query for its published service name that names
//   no server or this one, on the addresses the client/server listener
//   takes and from the listener's address. Its answer is built at publish, so a name change
//   shows at the next publish. The refuse mark (call type 32) silences it.
// - the probe of the host's server search (call types 27 to 30): sends one
//   query for the selected service name ('tsel') and collects the answers
//   into a list of (server name, machine name, address text) entries.
// - broadcast name resolution, the last resort of call type 7: one query for
//   the searched service name ('tfin'), then up to 120 ticks of waiting for
//   answers without yielding (the whole cooperative server waits with it),
//   preferring the named machine.
//
// Queries go to the broadcast destination, 255.255.255.255 unless the
// settings name another (tests point it at 127.0.0.1 so nothing leaves the
// machine).
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/tcpip/SocketLayer.h"
#include "server/tcpip/TcpComponent.h"

namespace server {

// Offsets of the fields of a discovery packet, and their size.
inline constexpr SInt32 kDiscoveryMachineField = 0;
inline constexpr SInt32 kDiscoveryServiceField = 32;
inline constexpr SInt32 kDiscoveryServerField = 64;
inline constexpr SInt32 kDiscoveryFieldSize = 32;
// How long broadcast resolution waits for answers.
inline constexpr UInt32 kDiscoveryResolveTicks = 120;
// The answer list grows by this many bytes at a time.
inline constexpr SInt32 kDiscoveryListGrowth = 1000;

struct DiscoveryProbe {
  // Entries one after the other, each three length-prefixed strings: the
  // server name, the machine name and the answering address as text.
  UInt8* answers = nullptr;
  SInt32 answersCapacity = 0;
  SInt32 answersLength = 0;
  SInt32 answerCount = 0;
  TcpEndpoint* endpoint = nullptr;  // its UDP socket
  // The component's 'tsel' field, by reference.
  const char* searchedService = nullptr;
  UInt16 port = 0;  // the 'port' option when the probe was opened
  // Ours: the id the host knows the probe by (the address field).
  TcpObjectId ref = 0;
};

// Builds a 96-byte packet from three names (each cut to 31 bytes). Tabs are
// kept: a query of name resolution carries one.
void MakeDiscoveryPacket(UInt8* packet, const char* machine, const char* service,
                         const char* server);

// The machine name that answers carry: the system's host name, else the
// application's 'STR ' -16413. At most size - 1 bytes and a 0.
void GetDiscoveryMachineName(char* name, SInt32 size);

// The host name the discovery answer carries. Tests only: tests replace it. Empty: the system's
// host name.
struct DiscoveryHooks {
  // Replaces the system's host name (tests); false: none.
  bool (*machineName)(std::string* out) = nullptr;
};
DiscoveryHooks& DiscoveryTestHooks();

// --- Responder (publish, unpublish, poll) ---

// Publish, discovery on: the context's answer from the machine name, the
// published service name and the server name, every tab made "_".
void BuildTcpDiscoveryAnswer(TcpComponentContext* context);
// Publish, discovery on: a UDP endpoint on the context's port, watched in
// the event wait, when none exists. It follows the listener's address
// (bindAddress): every address when the listener takes every address, else
// that address alone (with its interface's broadcasts, when it has any), so
// that no answer names an address where no listener waits. 0; -10001 no
// socket; -10002 bind failed (nothing is kept then).
SInt32 OpenTcpDiscoveryEndpoint(TcpComponentContext* context);
// Unpublish: releases the responder's endpoint.
void CloseTcpDiscoveryEndpoint(TcpComponentContext* context);
// Poll (call type 5): answers every waiting query (nothing is sent while the
// endpoint's refuse mark is set). Stops at the first receive that is not a
// whole 96-byte datagram.
void AnswerTcpDiscoveryQueries(TcpComponentContext* context);

// --- Probe (call types 27 to 30) ---

// Open probe (27): 0 with address = the probe's id; -1 when no memory or no
// socket.
SInt32 OpenTcpDiscoveryProbe(TcpComponentContext* context, NetComponentCallBlock* block);
// Close probe (28): address = the probe. 0 (an unknown probe is ignored).
SInt32 CloseTcpDiscoveryProbe(TcpComponentContext* context, NetComponentCallBlock* block);
// Send query (29): address = the probe. 0, whatever the send did.
SInt32 SendTcpDiscoveryQuery(TcpComponentContext* context, NetComponentCallBlock* block);
// Collect answers (30): address = the probe. 0 with data = the answer list
// (valid until the next collect or close) and length = its entries.
SInt32 CollectTcpDiscoveryAnswers(TcpComponentContext* context, NetComponentCallBlock* block);

// --- Broadcast resolution (call type 7) ---

// Resolves text (length bytes: "server" or "server<tab>machine") by one
// query and up to 120 ticks of answers: a new TcpAddress of the first
// answering server (family 2, the 'port' option, protocol 6), replaced by
// the one on the named machine as soon as it answers. Null when nothing
// answered, or no socket or memory. The caller releases the address.
TcpAddress* ResolveTcpNameByBroadcast(TcpComponentContext* context, const char* text,
                                      SInt32 length);

// De-initialise: closes the probes still open.
void ReleaseTcpDiscoveryProbes();

// Closes every probe and drops the hooks.
void ResetDiscoveryForTests();

}  // namespace server
