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

void CountNetworkArrival() {
  ++Scheduler().activityRing[TickCount() % kActivityRingSlots];
  // What arrived may be a client opening a connection, which only a poll
  // hands to the listener: the next pass polls instead of the next tick.
  Scheduler().pollDue = true;
}

}  // namespace shell
