// The host's program-wide state and the pieces its two source files share.
// Only the host's own files include this header.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"

namespace server {

// One registered component (numbered from 1 by its place in the registry).
struct RegisteredNetComponent {
  std::string name;  // from initialise; a loaded one's with the folder suffix
  SInt16 key = 0;    // the protocol it serves (29: TCP/IP)
  SInt16 kind = kNetComponentKind;
  NetComponentEntryProc entry = nullptr;
  void* instance = nullptr;
  void* handle = nullptr;   // a handle the component owns (none so far)
  void* library = nullptr;  // the shared object, null for the built-in one
};

// A call that may wait: its block and the text it sends, kept together in
// host memory so that both outlive a caller that stops waiting.
struct HostNetCall : NetComponentCallBlock {
  unsigned char textStore[256] = {};
};
struct NetComponentHostState {
  bool loaded = false;
  std::vector<RegisteredNetComponent> registry;
  // Component calls in progress (a waiting process lets the main loop call
  // in again).
  SInt32 depth = 0;
  // Microseconds between rate-limited idle calls; negative: no limit.
  SInt64 idleInterval = -1;
  UInt64 lastIdleMicros = 0;
  NetCallStatistics current;
  NetCallStatistics last;
  UInt32 periodStartTick = 0;
  bool periodStarted = false;  // the tick count may well be 0 at the start
  // The statistics switch's generation the periods belong to.
  UInt32 periodGeneration = 0;
  SInt16 webComponent = 0;
  SInt32 webListenerError = 0;
  std::set<SInt32> outgoingStreams;
  SInt64 bytesReceived = 0;
  SInt64 bytesSent = 0;
  // Blocks of calls whose caller stopped waiting while they were pending.
  std::vector<std::unique_ptr<HostNetCall>> abandoned;
};
NetComponentHostState& NetHost();

RegisteredNetComponent* NetComponentAt(SInt16 component);
// Calls an entry with the instance filled in, raising the nesting depth
// around the call; the entry gets the depth before it was raised, or 0.
void CallNetEntryDirect(NetComponentEntryProc entry, void* instance, NetComponentCallBlock* block,
                        bool passDepth);
// 2 for an arrival (counted in the activity ring), 1 for other activity, 0.
SInt16 NoteIdleOutcome(const NetComponentCallBlock& block);

// Owns a call's block for a wrapper. When the wrapper ends (also when its
// process is ended by force) while the call is still pending, the block
// goes to the host's abandoned list instead, until the component ends it.
class NetCallHolder {
 public:
  explicit NetCallHolder(SInt32 type);
  ~NetCallHolder();
  NetCallHolder(const NetCallHolder&) = delete;
  NetCallHolder& operator=(const NetCallHolder&) = delete;
  HostNetCall* operator->() const { return call_.get(); }
  HostNetCall* get() const { return call_.get(); }

 private:
  std::unique_ptr<HostNetCall> call_;
};
// The wait procedure; `doneAtOnce` skips the paced idle call.
SInt32 RunNetWait(NetComponentCallBlock* block, bool stopOnLost, bool doneAtOnce);

}  // namespace server
