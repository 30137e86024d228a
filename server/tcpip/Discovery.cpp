// Server discovery of the built-in TCP/IP component.
//
// A datagram counts only when it is exactly one packet: receives ask for one
// byte more than a packet, so that a longer datagram (which the system would
// cut to fit) shows its excess and is ignored like a shorter one.
//
// The responder answers queries only: packets whose machine name is empty (a
// probe's) or a single tab (name resolution's). Answers carry a machine name,
// so a server never answers another server's answer; two servers publishing
// the same name would otherwise answer each other for ever once a forged
// query set them off.
#include "server/tcpip/Discovery.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"

namespace server {

namespace {

// 'STR ' -16413: the machine name when the system gives none.
constexpr SInt16 kMachineNameFallbackId = -16413;

struct DiscoveryProbeList {
  std::vector<DiscoveryProbe*> open;
};
DiscoveryProbeList& OpenDiscoveryProbes() {
  static DiscoveryProbeList probes;
  return probes;
}

std::string_view DiscoveryPacketField(const UInt8* packet, SInt32 offset) {
  const char* field = reinterpret_cast<const char*>(packet + offset);
  return std::string_view(field, strnlen(field, kDiscoveryFieldSize));
}

// The name as it fits a field: at most 31 bytes.
std::string_view DiscoveryFieldSized(const char* name) {
  return std::string_view(name, strnlen(name, kDiscoveryFieldSize - 1));
}

void PutDiscoveryPacketField(UInt8* packet, SInt32 offset, const char* text) {
  const std::string_view name = DiscoveryFieldSized(text ? text : "");
  std::memcpy(packet + offset, name.data(), name.size());
}

bool IsDiscoveryQuery(const UInt8* packet) {
  const std::string_view machine = DiscoveryPacketField(packet, kDiscoveryMachineField);
  return machine.empty() || machine == "\t";
}

UInt32 DiscoveryDestination() { return TcpSettings().broadcastAddress; }

// One datagram into packet (kDiscoveryPacketSize + 1 bytes): its size, or -1
// when nothing more is waiting or the receive failed. With toAddress, the
// address it was sent to as well (a socket tied to a device only).
SInt32 ReceiveDiscoveryDatagram(TcpEndpoint* endpoint, UInt8* packet, UInt32* fromAddress,
                                UInt16* fromPort, UInt32* toAddress = nullptr) {
  const int received = toAddress != nullptr
                           ? EndpointReceiveDatagramTo(endpoint, packet, kDiscoveryPacketSize + 1,
                                                       fromAddress, fromPort, toAddress)
                           : EndpointReceiveDatagram(endpoint, packet, kDiscoveryPacketSize + 1,
                                                     fromAddress, fromPort);
  if (received < 0) return -1;
  if (received == kSocketPending) {
    // 1 is also the size of a one-byte datagram: the socket's error tells.
    const SInt32 error = EndpointLastError(endpoint);
    if (error == EAGAIN || error == EWOULDBLOCK) return -1;
  }
  return received;
}

// A UDP endpoint with broadcast on, bound to port on bindAddress (0: any),
// tied to the interface `device` when one is named.
TcpEndpoint* NewDiscoveryEndpoint(UInt16 port, SInt32* error, UInt32 bindAddress = 0,
                                  const char* device = nullptr) {
  TcpEndpoint* endpoint = NewTcpEndpoint(kTcpFamilyInet);
  if (!endpoint) {
    *error = kNetErrChannelClosed;
    return nullptr;
  }
  *error = EndpointCreateSocket(endpoint, kTcpFamilyInet, kTcpSocketDatagram, kTcpProtocolDatagram);
  if (*error == 0) {
    endpoint->ops->setOption(endpoint, kEndpointOptionBroadcast, 1);
    const int bound = bindAddress == 0 && device == nullptr
                          ? EndpointBindDatagram(endpoint, port)
                          : EndpointBindDatagramTo(endpoint, port, bindAddress, device);
    if (bound != 0) *error = kNetErrConnectionFailed;
  }
  if (*error != 0) {
    DisposeTcpEndpoint(endpoint);
    return nullptr;
  }
  return endpoint;
}

DiscoveryProbe* FindDiscoveryProbe(intptr_t address) {
  if (address <= 0 || address > INT32_MAX) return nullptr;
  return static_cast<DiscoveryProbe*>(FindTcpObject(SInt32(address), TcpObjectKind::kProbe));
}

void DisposeDiscoveryProbe(DiscoveryProbe* probe) {
  std::vector<DiscoveryProbe*>& open = OpenDiscoveryProbes().open;
  std::erase(open, probe);
  if (probe->endpoint) DisposeTcpEndpoint(probe->endpoint);
  if (probe->answers) DisposePtr(reinterpret_cast<Ptr>(probe->answers));
  if (probe->ref) ForgetTcpObject(probe->ref);
  probe->~DiscoveryProbe();
  DisposePtr(reinterpret_cast<Ptr>(probe));
}

void AppendDiscoveryPString(UInt8* out, SInt32* length, std::string_view text) {
  out[(*length)++] = UInt8(text.size());
  std::memcpy(out + *length, text.data(), text.size());
  *length += SInt32(text.size());
}

// Adds one answer to the probe's list, growing it by 1,000 bytes when the
// entry would not fit; a list that cannot grow drops the entry.
void AddProbeAnswer(DiscoveryProbe* probe, const UInt8* packet, UInt32 fromAddress) {
  char addressText[16];
  FormatAddressText(fromAddress, addressText);
  const std::string_view server = DiscoveryPacketField(packet, kDiscoveryServerField);
  const std::string_view machine = DiscoveryPacketField(packet, kDiscoveryMachineField);
  const SInt32 entrySize = SInt32(3 + server.size() + machine.size() + strlen(addressText));
  if (probe->answersLength + entrySize > probe->answersCapacity) {
    const SInt32 capacity = probe->answersCapacity + kDiscoveryListGrowth;
    UInt8* grown = reinterpret_cast<UInt8*>(NewPtr(capacity));
    if (!grown) return;
    if (probe->answers) {
      std::memcpy(grown, probe->answers, size_t(probe->answersLength));
      DisposePtr(reinterpret_cast<Ptr>(probe->answers));
    }
    probe->answers = grown;
    probe->answersCapacity = capacity;
  }
  AppendDiscoveryPString(probe->answers, &probe->answersLength, server);
  AppendDiscoveryPString(probe->answers, &probe->answersLength, machine);
  AppendDiscoveryPString(probe->answers, &probe->answersLength, addressText);
  ++probe->answerCount;
}

}  // namespace

void MakeDiscoveryPacket(UInt8* packet, const char* machine, const char* service,
                         const char* server) {
  std::memset(packet, 0, kDiscoveryPacketSize);
  PutDiscoveryPacketField(packet, kDiscoveryMachineField, machine);
  PutDiscoveryPacketField(packet, kDiscoveryServiceField, service);
  PutDiscoveryPacketField(packet, kDiscoveryServerField, server);
}

void GetDiscoveryMachineName(char* name, SInt32 size) {
  if (size <= 0) return;
  std::string machine;
  if (!DiscoveryTestHooks().machineName(&machine) || machine.empty()) {
    machine.clear();
    if (Handle fallback = GetResource(MakeOSType("STR "), kMachineNameFallbackId)) {
      const UInt8* text = reinterpret_cast<const UInt8*>(*fallback);
      if (GetHandleSize(fallback) > 0 && text[0] < GetHandleSize(fallback)) {
        machine.assign(reinterpret_cast<const char*>(text + 1), text[0]);
      }
    }
  }
  const size_t kept = std::min(machine.size(), size_t(size - 1));
  std::memcpy(name, machine.data(), kept);
  name[kept] = 0;
}

void BuildTcpDiscoveryAnswer(TcpComponentContext* context) {
  char machine[256];
  GetDiscoveryMachineName(machine, sizeof(machine));
  MakeDiscoveryPacket(context->discoveryAnswer, machine, context->publishedService,
                      context->serverName);
  for (UInt8& byte : context->discoveryAnswer) {
    if (byte == '\t') byte = '_';
  }
}

// The responder of a listener on one address. A socket bound to a unicast
// address hears no broadcast, so where that address's interface has a
// broadcast address the socket takes every address of that interface alone
// and the poll keeps the queries sent to the listener's address or to a
// broadcast; an interface without broadcast (the loopback) is served by a
// socket bound to the address itself.
TcpEndpoint* NewListenerDiscoveryEndpoint(TcpComponentContext* context, SInt32* error) {
  const UInt32 address = context->bindAddress;
  char addressText[16];
  FormatAddressText(address, addressText);
  std::string device;
  UInt32 broadcast = 0;
  if (FindInterfaceOfAddress(address, &device, &broadcast) && broadcast != 0) {
    if (TcpEndpoint* endpoint = NewDiscoveryEndpoint(context->port, error, 0, device.c_str())) {
      context->discoveryDevice = true;
      context->discoveryBroadcast = broadcast;
      platform::Logf(platform::LogLevel::kInfo, "discovery answers on %s (interface %s) only",
                     addressText, device.c_str());
      return endpoint;
    }
    platform::Logf(platform::LogLevel::kWarning,
                   "discovery cannot take the broadcasts of interface %s; it answers only "
                   "queries sent to %s",
                   device.c_str(), addressText);
  }
  TcpEndpoint* endpoint = NewDiscoveryEndpoint(context->port, error, address);
  if (endpoint != nullptr)
    platform::Logf(platform::LogLevel::kInfo, "discovery answers on %s only", addressText);
  return endpoint;
}

SInt32 OpenTcpDiscoveryEndpoint(TcpComponentContext* context) {
  if (context->discovery) return 0;
  SInt32 error = 0;
  context->discoveryAddress = context->bindAddress;
  context->discoveryBroadcast = 0;
  context->discoveryDevice = false;
  TcpEndpoint* endpoint = context->bindAddress == 0 ? NewDiscoveryEndpoint(context->port, &error)
                                                    : NewListenerDiscoveryEndpoint(context, &error);
  if (!endpoint) return error;
  WatchEndpoint(endpoint, false);
  context->discovery = endpoint;
  return 0;
}

void CloseTcpDiscoveryEndpoint(TcpComponentContext* context) {
  if (context->discovery) DisposeTcpEndpoint(context->discovery);
  context->discovery = nullptr;
  context->discoveryDevice = false;
}

namespace {

// Whether a query that came to the responder's interface was sent to the
// listener's address or to a broadcast.
bool DiscoveryQueryReachesListener(const TcpComponentContext* context, UInt32 toAddress) {
  return toAddress == context->discoveryAddress ||
         (toAddress != 0 && toAddress == context->discoveryBroadcast) || toAddress == kNoAddress;
}

}  // namespace

void AnswerTcpDiscoveryQueries(TcpComponentContext* context) {
  TcpEndpoint* endpoint = context->discovery;
  if (!endpoint) return;
  // A query can name at most what fits its field: compare that much.
  const std::string_view serverName = DiscoveryFieldSized(context->serverName);
  const std::string_view service = DiscoveryFieldSized(context->publishedService);
  UInt8 packet[kDiscoveryPacketSize + 1];
  for (;;) {
    UInt32 fromAddress = 0;
    UInt16 fromPort = 0;
    UInt32 toAddress = 0;
    const SInt32 received = ReceiveDiscoveryDatagram(
        endpoint, packet, &fromAddress, &fromPort, context->discoveryDevice ? &toAddress : nullptr);
    context->discoveryPacketLength = received;
    if (received != kDiscoveryPacketSize) return;
    std::memcpy(context->discoveryPacket, packet, kDiscoveryPacketSize);
    context->discoverySourceAddress = fromAddress;
    context->discoverySourcePort = fromPort;
    const std::string_view wanted = DiscoveryPacketField(packet, kDiscoveryServerField);
    if ((context->discoveryDevice && !DiscoveryQueryReachesListener(context, toAddress)) ||
        !IsDiscoveryQuery(packet) ||
        DiscoveryPacketField(packet, kDiscoveryServiceField) != service ||
        (!wanted.empty() && wanted != serverName)) {
      continue;
    }
    // The socket layer sends nothing while the refuse mark is set.
    // The answer's source is the address the asker connects to: the
    // listener's own.
    const int sent =
        EndpointSendDatagramFrom(endpoint, context->discoveryAnswer, kDiscoveryPacketSize,
                                 fromAddress, fromPort, context->discoveryAddress);
    (void)sent;  // an answer that does not go out is not retried: the asker asks again
  }
}

SInt32 OpenTcpDiscoveryProbe(TcpComponentContext* context, NetComponentCallBlock* block) {
  block->address = 0;
  void* memory = NewPtrClear(sizeof(DiscoveryProbe));
  DiscoveryProbe* probe = memory ? new (memory) DiscoveryProbe : nullptr;
  SInt32 error = 0;
  TcpEndpoint* endpoint = probe ? NewDiscoveryEndpoint(0, &error) : nullptr;
  const TcpObjectId ref = endpoint ? RegisterTcpObject(probe, TcpObjectKind::kProbe) : 0;
  if (!ref) {
    if (endpoint) DisposeTcpEndpoint(endpoint);
    if (probe) DisposeDiscoveryProbe(probe);
    block->result = kNetErrFailed;
    return kNetErrFailed;
  }
  // Its answers wait for the host's collect: nothing to wake the server for.
  UnwatchEndpoint(endpoint);
  probe->ref = ref;
  probe->endpoint = endpoint;
  probe->searchedService = context->selectedService;
  probe->port = context->port;
  OpenDiscoveryProbes().open.push_back(probe);
  block->address = ref;
  block->result = 0;
  return 0;
}

SInt32 CloseTcpDiscoveryProbe(TcpComponentContext*, NetComponentCallBlock* block) {
  if (DiscoveryProbe* probe = FindDiscoveryProbe(block->address)) DisposeDiscoveryProbe(probe);
  block->address = 0;
  block->result = 0;
  return 0;
}

SInt32 SendTcpDiscoveryQuery(TcpComponentContext*, NetComponentCallBlock* block) {
  if (DiscoveryProbe* probe = FindDiscoveryProbe(block->address)) {
    UInt8 query[kDiscoveryPacketSize];
    MakeDiscoveryPacket(query, "", probe->searchedService, "");
    const int sent = EndpointSendDatagram(probe->endpoint, query, kDiscoveryPacketSize,
                                          DiscoveryDestination(), probe->port);
    (void)sent;  // a lost query only means fewer answers
  }
  block->result = 0;
  return 0;
}

SInt32 CollectTcpDiscoveryAnswers(TcpComponentContext*, NetComponentCallBlock* block) {
  block->data = nullptr;
  block->length = 0;
  block->result = 0;
  DiscoveryProbe* probe = FindDiscoveryProbe(block->address);
  if (!probe) return 0;
  probe->answersLength = 0;
  probe->answerCount = 0;
  const std::string_view searched = DiscoveryFieldSized(probe->searchedService);
  UInt8 packet[kDiscoveryPacketSize + 1];
  UInt32 fromAddress = 0;
  UInt16 fromPort = 0;
  for (SInt32 received; (received = ReceiveDiscoveryDatagram(probe->endpoint, packet, &fromAddress,
                                                             &fromPort)) >= 0;) {
    if (received == kDiscoveryPacketSize && !IsDiscoveryQuery(packet) &&
        DiscoveryPacketField(packet, kDiscoveryServiceField) == searched) {
      AddProbeAnswer(probe, packet, fromAddress);
    }
  }
  block->data = probe->answers;
  block->length = probe->answerCount;
  return 0;
}

TcpAddress* ResolveTcpNameByBroadcast(TcpComponentContext* context, const char* text,
                                      SInt32 length) {
  const std::string_view whole(text, size_t(length > 0 ? length : 0));
  const size_t tab = whole.find('\t');
  const std::string server(whole.substr(0, tab));
  const std::string machine(tab == std::string_view::npos ? std::string_view()
                                                          : whole.substr(tab + 1));
  SInt32 error = 0;
  TcpEndpoint* endpoint = NewDiscoveryEndpoint(0, &error);
  if (!endpoint) return nullptr;
  UInt8 query[kDiscoveryPacketSize];
  MakeDiscoveryPacket(query, "\t", context->searchedService, server.c_str());
  if (EndpointSendDatagram(endpoint, query, kDiscoveryPacketSize, DiscoveryDestination(),
                           context->port) < kDiscoveryPacketSize) {
    DisposeTcpEndpoint(endpoint);
    return nullptr;
  }
  // Busy: nothing else runs until an answer from the wanted machine, or the
  // end of the wait. Without a wanted machine the first answer cannot be
  // bettered, so it ends the wait as well.
  const std::string_view searched = DiscoveryFieldSized(context->searchedService);
  const std::string_view wantedMachine = DiscoveryFieldSized(machine.c_str());
  const UInt32 start = TickCount();
  bool taken = false;
  UInt32 takenAddress = 0;
  UInt16 takenPort = 0;
  UInt8 packet[kDiscoveryPacketSize + 1];
  while (UInt32(TickCount() - start) < kDiscoveryResolveTicks) {
    UInt32 fromAddress = 0;
    UInt16 fromPort = 0;
    if (ReceiveDiscoveryDatagram(endpoint, packet, &fromAddress, &fromPort) !=
            kDiscoveryPacketSize ||
        IsDiscoveryQuery(packet) ||
        DiscoveryPacketField(packet, kDiscoveryServiceField) != searched) {
      continue;
    }
    const bool onWantedMachine =
        DiscoveryPacketField(packet, kDiscoveryMachineField) == wantedMachine;
    if (taken && !onWantedMachine) continue;
    taken = true;
    takenAddress = fromAddress;
    takenPort = fromPort;
    if (onWantedMachine || wantedMachine.empty()) break;
  }
  DisposeTcpEndpoint(endpoint);
  if (!taken) return nullptr;
  // The answer's source is the server's responder, on its client/server
  // port number.
  TcpAddress* address = NewTcpAddress(takenAddress, takenPort);
  if (address) address->port = context->port;
  return address;
}

void ReleaseTcpDiscoveryProbes() {
  while (!OpenDiscoveryProbes().open.empty())
    DisposeDiscoveryProbe(OpenDiscoveryProbes().open.back());
}

DiscoveryHooks& DiscoveryTestHooks() {
  static DiscoveryHooks hooks;
  return hooks;
}

void ResetDiscoveryForTests() {
  ReleaseTcpDiscoveryProbes();
  DiscoveryTestHooks() = DiscoveryHooks();
}

}  // namespace server
