// The registry, the gate, idle pacing and the wait procedure. The typed
// wrappers are in NetComponentCalls.cpp; loading from the components folder
// in NetComponentLoading.cpp.
#include "server/clients/NetComponentHost.h"

#include <algorithm>
#include <memory>
#include <set>

#include "platform/Clock.h"
#include "platform/CodeLibraries.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "server/clients/NetComponentHostState.h"
#include "server/clients/SslSecurity.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/NetworkHost.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/SchedulerAccounting.h"
#include "shell/TaskUser.h"

namespace server {

// Keeps a numbered registry of network components and hands call blocks to their entry procedures,
// with optional timing and paced idle calls. CallNetComponent looks a component up by number and
// passes the block to CallNetEntryDirect, while registration and unloading use the latter
// directly. A result above 0 means the call is pending, and RunNetWait then sleeps or idles the
// components until it drops. A block whose NetCallHolder ends too early stays on the abandoned
// list until an idle sweep or unloading frees it. These parts share the one NetHost() state, which
// the scheduler's network layer at the end also reaches.
static_assert(UInt32(kNetHostVersion) == shell::kApplicationVersionWord,
              "components see the application's version word");

namespace {

// Item of the folder-name list that a loaded component's name shows.
constexpr SInt16 kLoadedComponentSuffixItem = 5;
// A statistics period, in ticks.
constexpr UInt32 kStatisticsPeriodTicks = 180;

void ClearStatistics(NetCallStatistics* s) { *s = NetCallStatistics{}; }

void AddToStatistics(SInt32 type, UInt64 startMicros) {
  NetComponentHostState& st = NetHost();
  if (type < 0 || type >= kNetCallTypeCount) return;
  const UInt32 now = TickCount();
  // Periods start lazily, at the first recorded call. A new generation of the switch clears both
  // periods, so figures from before and after a toggle never mix.
  if (!st.periodStarted || st.periodGeneration != shell::TimingStatsGeneration()) {
    st.periodGeneration = shell::TimingStatsGeneration();
    ClearStatistics(&st.current);
    ClearStatistics(&st.last);
    st.periodStartTick = now;
    st.periodStarted = true;
  }
  st.current.micros[type] += SInt32(UpTime() - startMicros);
  st.current.count[type] += 1;
  // The period closes only when a call is recorded, and that call still counts in the closing
  // period. The unsigned difference survives a wrap of the tick count: start 0xFFFFFFF0 and now
  // 0x10 give 32.
  if (UInt32(now - st.periodStartTick) > kStatisticsPeriodTicks) {
    st.last = st.current;
    ClearStatistics(&st.current);
    st.periodStartTick = now;
  }
}

// Whether the running code may sleep on a word: a process running its own
// context (not the main fiber, and no context borrowed from another).
shell::taskuser* SleepingContext() {
  const SInt16 n = shell::GetCurrentProcessNumber();
  if (n == 0) return nullptr;
  shell::taskuser* ctx = shell::CurrentProcessRecord();
  // A process running on a borrowed context gets null here, so its wait idles the components
  // instead of sleeping.
  return ctx != nullptr && ctx->processNumber == n ? ctx : nullptr;
}

}  // namespace

NetComponentHostState& NetHost() {
  static NetComponentHostState state;
  return state;
}

RegisteredNetComponent* NetComponentAt(SInt16 component) {
  auto& reg = NetHost().registry;
  // Numbers start at 1, so component 1 is reg[0]. The pointer answered is good only until the
  // registry changes.
  if (component < 1 || size_t(component) > reg.size()) return nullptr;
  return &reg[size_t(component) - 1];
}

void CallNetEntryDirect(NetComponentEntryProc entry, void* instance, NetComponentCallBlock* block,
                        bool passDepth) {
  NetComponentHostState& st = NetHost();
  block->instance = instance;
  // The outermost call passes 0; a call made while that one is still running passes 1.
  const SInt32 depth = st.depth++;
  entry(block, passDepth ? depth : 0);
  --st.depth;
}

SInt16 NoteIdleOutcome(const NetComponentCallBlock& block) {
  if (block.state == kNetActivityState) {
    shell::CountNetworkArrival();
    return 2;
  }
  return block.state != kNetIdleState ? 1 : 0;
}

SInt16 IdleOneComponent(SInt16 component) {
  NetComponentCallBlock block{};
  block.callType = kNetCallIdle;
  // Presetting the idle state makes an unknown component number read as "nothing happened",
  // because the gate then leaves the state untouched.
  block.state = kNetIdleState;
  CallNetComponent(&block, component);
  return NoteIdleOutcome(block);
}

void SweepAbandonedNetCalls() {
  auto& list = NetHost().abandoned;
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& b) { return b->result <= 0; }),
             list.end());
}

NetCallHolder::NetCallHolder(SInt32 type) : call_(std::make_unique<HostNetCall>()) {
  call_->callType = type;
}

// Moving the unique_ptr leaves the block at its address, even when the list grows, so a pointer
// the component kept still reaches it.
NetCallHolder::~NetCallHolder() {
  // Still pending: the component may write the result later, so the block
  // must outlive the call.
  if (call_->result > 0) NetHost().abandoned.push_back(std::move(call_));
}

SInt32 RunNetWait(NetComponentCallBlock* block, bool stopOnLost, bool doneAtOnce) {
  NetComponentHostState& st = NetHost();
  if (!doneAtOnce && st.idleInterval >= 0 &&
      UpTime() - st.lastIdleMicros >= UInt64(st.idleInterval)) {
    // Stamped before the call, so a wait nested inside this idle call does not at once idle again.
    st.lastIdleMicros = UpTime();
    (void)IdleOneComponent(1);
  }
  while (block->result > 0) {
    if (shell::taskuser* ctx = SleepingContext()) {
      (void)shell::SetProcessWaitCounter(&block->result);
      shell::YieldProcess();
      // Tested only after a yield, so a pending call gives up the processor at least once. The
      // break leaves the result above 0, which tells the caller that the call did not finish.
      if (stopOnLost && ctx->connectionLost) break;
    } else {
      // The count is read again on each step, and the passes repeat without sleeping until an idle
      // call lets the result drop.
      for (SInt16 c = 1; c <= CountNetComponents(); ++c) (void)IdleOneComponent(c);
    }
  }
  // Withdraws the address of the result word, since the caller may free the block once this
  // returns.
  if (SleepingContext() != nullptr) (void)shell::SetProcessWaitCounter(nullptr);
  return block->result;
}

// ---- Registry ----

OSErr RegisterNetComponent(SInt16 kind, NetComponentEntryProc entry, void* library, void* handle) {
  NetComponentCallBlock block{};
  block.callType = kNetCallInitialise;
  block.marker = kNetInitMarker;
  // This field works both ways: the host's version goes in, and the component's key comes back in
  // it.
  block.optionValue = kNetHostVersion;
  block.stateSecurity = GetSslSecurity();
  CallNetEntryDirect(entry, nullptr, &block, true);
  // Any result other than 0 refuses the component, a pending one included. Neither failing return
  // unloads the library here.
  if (block.result != 0) return OSErr(block.result);

  const SInt16 key = SInt16(block.optionValue);
  // The key is known only after initialising, so a duplicate has to be de-initialised with the
  // instance it has just been given.
  if (FindNetComponentByKey(key) != 0) {
    NetComponentCallBlock bye{};
    bye.callType = kNetCallDeinitialise;
    CallNetEntryDirect(entry, block.instance, &bye, true);
    return kNetErrDuplicateKey;
  }

  RegisteredNetComponent c;
  // The name is length-prefixed: byte 0 holds the count and the text starts at byte 1. A longer
  // count is cut to the limit.
  if (block.name != nullptr)
    c.name.assign(reinterpret_cast<const char*>(block.name + 1),
                  std::min<size_t>(block.name[0], kNetComponentNameLimit));
  if (library != nullptr) {
    Str255 suffix;
    GetIndString(suffix, shell::kAppFolderNamesList, kLoadedComponentSuffixItem);
    c.name += " (" + std::string(reinterpret_cast<const char*>(suffix + 1), suffix[0]) + ")";
  }
  c.key = key;
  c.kind = kind;
  c.entry = entry;
  c.instance = block.instance;
  c.handle = handle;
  c.library = library;
  NetHost().registry.push_back(std::move(c));
  platform::Logf(platform::LogLevel::kInfo, "network component %d registered: %s (key %d)",
                 int(NetHost().registry.size()), NetHost().registry.back().name.c_str(), int(key));
  return noErr;
}

SInt16 CountNetComponents() { return SInt16(NetHost().registry.size()); }

SInt16 FindNetComponentByKey(SInt16 key) {
  const auto& reg = NetHost().registry;
  for (size_t i = 0; i < reg.size(); ++i)
    if (reg[i].key == key) return SInt16(i + 1);
  return 0;
}

SInt16 GetNetComponentKey(SInt16 component) {
  const RegisteredNetComponent* c = NetComponentAt(component);
  return c != nullptr ? c->key : 0;
}

std::string GetNetComponentName(SInt16 component) {
  const RegisteredNetComponent* c = NetComponentAt(component);
  return c != nullptr ? c->name : std::string();
}

void UnloadNetComponents() {
  NetComponentHostState& st = NetHost();
  // De-initialise in order; a component's call may not change the registry.
  std::vector<RegisteredNetComponent> registry = std::move(st.registry);
  // With the host's registry empty during the loop, a call through the gate finds no component and
  // answers 0.
  st.registry.clear();
  for (RegisteredNetComponent& c : registry) {
    NetComponentCallBlock block{};
    block.callType = kNetCallDeinitialise;
    // This has to come before the unload, because the entry's code lives in the library.
    CallNetEntryDirect(c.entry, c.instance, &block, true);
    if (c.library != nullptr && !platform::UnloadCodeLibrary(c.library))
      platform::Logf(platform::LogLevel::kWarning, "network component %s stays loaded",
                     c.name.c_str());
  }
  // Nothing can complete them now.
  st.abandoned.clear();
  st.outgoingStreams.clear();
  st.webComponent = 0;
  st.loaded = false;
}

// ---- Gate ----

void CallNetComponent(NetComponentCallBlock* block, SInt16 component) {
  // Read once, so a switch turned on during the call cannot record a time measured from a start of
  // 0.
  const bool stats = shell::TimingStatsEnabled();
  const UInt64 start = stats ? UpTime() : 0;
  RegisteredNetComponent* c = NetComponentAt(component);
  if (c == nullptr) {
    block->result = 0;
  } else {
    const NetComponentEntryProc entry = c->entry;
    CallNetEntryDirect(entry, c->instance, block, true);
  }
  if (stats) AddToStatistics(block->callType, start);
}

SInt32 WaitNetCall(NetComponentCallBlock* block, bool ignoreLost) {
  return RunNetWait(block, !ignoreLost, false);
}

// ---- Idle pacing ----

void SetIdleInterval(SInt32 micros) { NetHost().idleInterval = SInt64(micros); }

// The default of -1 is all ones in 64 bits; its low half, 0xFFFFFFFF, reads as -1 again.
SInt32 GetIdleInterval() { return SInt32(UInt32(UInt64(NetHost().idleInterval))); }

SInt16 IdleNetComponents(SInt16 component) {
  NetComponentHostState& st = NetHost();
  // Swept before the pacing test, so finished blocks are freed even when the idle call is skipped.
  SweepAbandonedNetCalls();
  const UInt64 now = UpTime();
  // One time stamp serves all components and the wait procedure. With an interval of 1000, idling
  // component 1 at 5000 makes a call for component 2 at 5400 answer 0.
  if (st.idleInterval >= 0 && now - st.lastIdleMicros < UInt64(st.idleInterval)) return 0;
  st.lastIdleMicros = now;
  return IdleOneComponent(component);
}

void MarkConnectionLost() {
  if (shell::taskuser* ctx = shell::CurrentProcessRecord()) ctx->connectionLost = 1;
}

// ---- Statistics ----

void SetNetStatisticsEnabled(bool on) {
  // The program's one switch: the dispatcher and the scheduler follow too.
  shell::SetTimingStatsEnabled(on);
  // Makes the next recorded call clear both periods; until then the getters still answer the old
  // figures.
  NetHost().periodStarted = false;
}

// These references show the live state, so later calls change what they read; copy the structure
// to keep a snapshot.
const NetCallStatistics& CurrentNetStatistics() { return NetHost().current; }
const NetCallStatistics& LastNetStatistics() { return NetHost().last; }
SInt64 NetBytesReceived() { return NetHost().bytesReceived; }
SInt64 NetBytesSent() { return NetHost().bytesSent; }

// ---- The main loop's seam ----

namespace {

// Reads a dotted IPv4 text (length-prefixed) as a host-order number; 0 when
// it is none.
SInt32 DottedAddressValue(const std::string& text) {
  UInt32 value = 0;
  int parts = 0;
  UInt32 part = 0;
  bool digit = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      part = part * 10 + UInt32(ch - '0');
      // Checking after each digit keeps the part from overflowing, however long the text is.
      if (part > 255) return 0;
      digit = true;
    } else if (ch == '.' && digit && parts < 3) {
      value = (value << 8) | part;
      ++parts;
      part = 0;
      digit = false;
    } else {
      return 0;
    }
  }
  if (parts != 3 || !digit) return 0;
  return SInt32((value << 8) | part);
}

class HostedNetworkLayer : public shell::NetworkHost {
 public:
  // The server:: prefix is needed: without it the name would find this member and call itself
  // without end.
  SInt16 CountNetComponents() override { return server::CountNetComponents(); }
  SInt16 PollNetConnections(SInt32* connection, SInt32* node, SInt16 component) override {
    return server::PollNetConnections(connection, node, component);
  }
  void IdleNetComponents(SInt16 component) override { (void)server::IdleNetComponents(component); }
  SInt16 PollWebConnection(SInt32 words[4]) override {
    std::string local;
    const OSErr err = AcceptWebStream(&words[0], &words[1], &words[2], &local);
    words[3] = DottedAddressValue(local);
    return err;
  }
  void IdleWebComponent() override { (void)PollWebStreams(); }
  SInt16 WebComponentNumber() override { return server::WebComponentNumber(); }
  SInt32 OutgoingWebConnectionCount() override { return OutgoingStreamCount(); }
};

HostedNetworkLayer gHostedNetworkLayer;

}  // namespace

void InstallNetworkHost() { shell::SetNetworkHost(&gHostedNetworkLayer); }

void RemoveNetworkHost() {
  // Clears the scheduler's layer only while it is this one, so another host installed since stays
  // in place.
  if (&shell::CurrentNetworkHost() == &gHostedNetworkLayer) shell::SetNetworkHost(nullptr);
}

void ResetNetComponentHostForTests() {
  RemoveNetworkHost();
  // Replacing the whole state also frees the abandoned blocks and resets the counters, but unloads
  // no library.
  NetHost() = NetComponentHostState{};
}

}  // namespace server
