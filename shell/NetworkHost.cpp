#include "shell/NetworkHost.h"

#include "platform/Clock.h"
#include "shell/Scheduler.h"

namespace shell {
namespace {
NetworkHost gNoComponents;
NetworkHost* gHost = nullptr;
}  // namespace

NetworkHost& CurrentNetworkHost() { return gHost ? *gHost : gNoComponents; }
void SetNetworkHost(NetworkHost* host) { gHost = host; }

void CountNetworkArrival() { ++Scheduler().activityRing[TickCount() % kActivityRingSlots]; }

}  // namespace shell
