#include "shell/NetworkHost.h"

#include "platform/Clock.h"

namespace shell {
namespace {
NetworkHost gNoComponents;
NetworkHost* gHost = nullptr;
}  // namespace

NetworkHost& CurrentNetworkHost() { return gHost ? *gHost : gNoComponents; }
void SetNetworkHost(NetworkHost* host) { gHost = host; }

void CountNetworkArrival() { ++ActivityRing[TickCount() % kActivityRingSlots]; }

}  // namespace shell
