/*
 * Drives the network component host with two test components and checks what reaches them, what
 * comes back and which counters change. The recorder keeps its script and its observations in one
 * global state that the fixture resets before a test; the loopback is steered through its own
 * helper calls. The fixture works with a hand-moved clock and a scheduler, so a test starts a
 * process, makes a few passes and looks at the state between them. Components are numbered from 1
 * in the order they register, so the order of the register calls decides which number a test must
 * use. A derived fixture adds a scratch program tree for loading shared objects from disk.
 */
#include "server/clients/NetComponentHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/ResetForTests.h"
#include "server/clients/SslSecurity.h"
#include "server/clients/SslSecurityTestSupport.h"
#include "shell/AppFolders.h"
#include "shell/ProcessControl.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

// A component that records what reached it and answers as the test says.
struct RecorderState {
  // Goes to the host in the answer to initialise, so it has to be set before the recorder is
  // registered.
  SInt16 key = 7;
  // Call types in order of arrival, initialise included; tests that want to see only later calls
  // clear it after registering.
  std::vector<SInt32> types;
  std::vector<SInt32> depths;
  std::string lastText;
  // Copied on entry, before the recorder writes any answer, so it shows the block as the host sent
  // it.
  NetComponentCallBlock last{};
  intptr_t resolvedAddress = 0;
  // Works once: the idle call that finds it set clears it before calling back into the host.
  bool nestOnIdle = false;
  bool silent = false;  // leaves every call's block as the host filled it
  // Time that passes inside each call, which is what the statistics then measure as its duration.
  UInt64 microsPerCall = 0;
  platform::ManualClock* clock = nullptr;
  // An outgoing stream that connects until the next idle call, and the
  // host's count of outgoing streams seen meanwhile.
  bool connectUntilIdle = false;
  // The waiting caller's own block, not a copy; it must stay alive until the next idle call writes
  // the result into it.
  NetComponentCallBlock* connecting = nullptr;
  // -1 means no sample was taken, which a count of 0 could not tell.
  SInt32 outgoingWhileConnecting = -1;
};
// Global because the entry is a plain function whose arguments carry nothing of the test's.
RecorderState gRecorder;
// Only the address matters: the host must hand it back in the blocks of later calls.
int gRecorderInstance = 0;

// Records first and answers afterwards. Initialise is answered before the silent check, so a
// silent recorder still gives the host its instance, name and key.
void RecorderEntry(NetComponentCallBlock* block, int32_t depth) {
  gRecorder.types.push_back(block->callType);
  gRecorder.depths.push_back(depth);
  gRecorder.last = *block;
  if (gRecorder.clock != nullptr) gRecorder.clock->AdvanceMicroseconds(gRecorder.microsPerCall);
  if (block->callType == kNetCallInitialise) {
    block->result = 0;
    block->instance = &gRecorderInstance;
    // The first byte, 8, is the length of "Recorder". The cast only satisfies the field's type; a
    // string literal must not be written to.
    block->name =
        const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>("\x08Recorder"));
    block->optionValue = gRecorder.key;
    return;
  }
  if (gRecorder.silent) return;
  block->result = 0;
  if (block->callType == kNetCallResolve && block->text != nullptr) {
    // Byte 0 holds the length and the characters start at byte 1. The copy stays readable after
    // the call, whatever becomes of the block's pointer.
    gRecorder.lastText.assign(reinterpret_cast<const char*>(block->text + 1), block->text[0]);
    block->address = gRecorder.resolvedAddress;
  }
  if (block->callType == kNetCallPublish && block->name != nullptr)
    gRecorder.lastText.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
  if (block->callType == kNetCallOpenStream) {
    block->connection = block->node = 41;
    if (gRecorder.connectUntilIdle) {
      // A result of 1 leaves the open unfinished: the host goes on waiting, and the idle branch
      // below ends the wait by writing 0 into the same block.
      block->result = 1;
      gRecorder.connecting = block;
    }
  }
  if (block->callType == kNetCallIdle && gRecorder.connecting != nullptr) {
    // Sampled before the result is set to 0, while the host still waits for the connect.
    gRecorder.outgoingWhileConnecting = OutgoingStreamCount();
    gRecorder.connecting->result = 0;
    gRecorder.connecting = nullptr;
  }
  if (block->callType == kNetCallStartWebListeners) block->secondResult = -10030;
  if (block->callType == kNetCallIdle && gRecorder.nestOnIdle) {
    // Cleared before the inner call; otherwise that call would nest again without end.
    gRecorder.nestOnIdle = false;
    NetComponentCallBlock inner{};
    inner.callType = kNetCallIdle;
    // The inner call names component 1, so nesting works only in tests where the recorder
    // registers first.
    CallNetComponent(&inner, 1);
  }
}

// A comparison adds 0 or 1, so the types idle, send, idle give 2 for idle.
SInt32 CountOf(SInt32 type) {
  SInt32 n = 0;
  for (SInt32 t : gRecorder.types) n += t == type;
  return n;
}

class NetHostTest : public shell::test::SchedulerFixture {
 protected:
  // The base fixture comes first because it owns the clock used below. Without Q7_RESOURCE_FILE in
  // the environment the set-up stops here with a failure.
  void SetUp() override {
    SchedulerFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    server::ResetForTests();
    gRecorder = RecorderState{};
    gRecorder.clock = &clock_;
    // Away from 0, where "the last idle call" starts.
    clock_.AdvanceMicroseconds(1000000);
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view m) { log_ += m, log_ += '\n'; });
  }
  // The sink goes first because it appends to log_, a member of this fixture; messages of the
  // reset after it no longer reach log_.
  void TearDown() override {
    platform::SetLogSink(nullptr);
    server::ResetForTests();
    SchedulerFixture::TearDown();
  }

  void RegisterLoopback() {
    // A failed ASSERT in a helper leaves only the helper; the test itself goes on.
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopbackComponentEntry, nullptr, nullptr),
              noErr);
  }
  void RegisterRecorder(SInt16 key) {
    gRecorder.key = key;
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, RecorderEntry, nullptr, nullptr), noErr);
  }
  // A process with a context of its own running body.
  SInt16 StartWithContext(std::function<void()> body) {
    // Set only while the process is created and then put back to null, so the main fiber keeps
    // running without a context.
    platform::gProcessGlobals.processContext = &context_;
    const SInt16 n = shell::NewProcessEntry(
        [this, body = std::move(body)] {
          // The number is asked for from inside the process, where "current" means the new one.
          context_.processNumber = shell::GetCurrentProcessNumber();
          body();
        },
        1, 0, 0);
    platform::gProcessGlobals.processContext = nullptr;
    return n;
  }
  // Main-loop passes with the network poll, one tick apart.
  void Pass(int times = 1) {
    for (int i = 0; i < times; ++i) {
      // Time moves before the pass, so Pass(3) runs its passes one, two and three ticks after the
      // call.
      clock_.AdvanceTicks(1);
      shell::RunMainLoopPass(1);
    }
  }

  // Reached by pointer from the process that uses it, and there is one per fixture, so a test runs
  // one such process at a time.
  shell::taskuser context_;
  std::string log_;
};

// The host learns a component's key only from the answer to initialise. A newcomer with a taken
// key has therefore been started already and must be told to deinitialise, with the instance it
// gave.
TEST_F(NetHostTest, ASecondComponentWithATakenKeyIsDeinitialisedAndDropped) {
  RegisterLoopback();
  gRecorder.key = kNetBuiltInKey;
  EXPECT_EQ(RegisterNetComponent(kNetComponentKind, RecorderEntry, nullptr, nullptr),
            kNetErrDuplicateKey);
  EXPECT_EQ(gRecorder.types, (std::vector<SInt32>{kNetCallInitialise, kNetCallDeinitialise}));
  EXPECT_EQ(gRecorder.last.instance, &gRecorderInstance);
  EXPECT_EQ(CountNetComponents(), 1);
  EXPECT_EQ(GetNetComponentName(1), "Loopback");
  EXPECT_EQ(FindNetComponentByKey(kNetBuiltInKey), 1);
  // Initialise carried the marker and the host's version word.
  RegisterRecorder(8);
  // A reference into the recorder, not a copy: another call to the component would change what it
  // shows.
  const NetComponentCallBlock& init = gRecorder.last;
  EXPECT_EQ(init.marker, kNetInitMarker);
  // The word has its top bit set, so it is compared as unsigned.
  EXPECT_EQ(UInt32(init.optionValue), 0xF0010805u);
  EXPECT_EQ(init.stateSecurity, nullptr);
}

TEST_F(NetHostTest, TheGateCallsNothingOutOfRangeAndPassesTheDepthBeforeRaisingIt) {
  RegisterRecorder(7);
  gRecorder.types.clear();
  // One component is registered, so 1 is the only number in range; 0 and -1 lie below it and 2
  // just above.
  for (SInt16 component : {SInt16(0), SInt16(-1), SInt16(2)}) {
    NetComponentCallBlock block{};
    block.callType = kNetCallIdle;
    // A start value other than 0 proves that the gate itself writes the 0.
    block.result = 5;
    CallNetComponent(&block, component);
    EXPECT_EQ(block.result, 0) << component;
  }
  EXPECT_TRUE(gRecorder.types.empty());

  gRecorder.depths.clear();
  gRecorder.nestOnIdle = true;
  NetComponentCallBlock block{};
  block.callType = kNetCallIdle;
  CallNetComponent(&block, 1);
  // The outer call is told depth 0 and the call made from inside it depth 1.
  EXPECT_EQ(gRecorder.depths, (std::vector<SInt32>{0, 1}));
  // The block started zeroed and the recorder sets the instance only on initialise, so this one
  // was filled in by the host.
  EXPECT_EQ(block.instance, &gRecorderInstance);
}

TEST_F(NetHostTest, StatisticsMoveToTheLastPeriodAfter180Ticks) {
  RegisterRecorder(7);
  gRecorder.microsPerCall = 5;
  NetComponentCallBlock block{};
  block.callType = kNetCallSend;
  CallNetComponent(&block, 1);  // off: not counted
  SetNetStatisticsEnabled(true);
  CallNetComponent(&block, 1);
  CallNetComponent(&block, 1);
  EXPECT_EQ(CurrentNetStatistics().count[kNetCallSend], 2);
  // Two counted calls of 5 microseconds each; the one made before statistics were switched on is
  // missing.
  EXPECT_EQ(CurrentNetStatistics().micros[kNetCallSend], 10);
  clock_.AdvanceTicks(180);
  CallNetComponent(&block, 1);
  EXPECT_EQ(LastNetStatistics().count[kNetCallSend], 0) << "180 ticks are not more than 180";
  // At 181 ticks the period is over. The call that finds this out still belongs to the old period:
  // 2 + 1 + 1 = 4 calls and 4 x 5 = 20 microseconds move over, and the current counts start again
  // at 0.
  clock_.AdvanceTicks(1);
  CallNetComponent(&block, 1);
  EXPECT_EQ(LastNetStatistics().count[kNetCallSend], 4);
  EXPECT_EQ(LastNetStatistics().micros[kNetCallSend], 20);
  EXPECT_EQ(CurrentNetStatistics().count[kNetCallSend], 0);
}

TEST_F(NetHostTest, StatisticsStartedAtTickZeroKeepCounting) {
  // A host that took a start tick of 0 for "no period yet" could begin again at the second call
  // and lose the first.
  platform::ManualClock fresh;  // tick 0
  platform::SetClock(&fresh);
  RegisterRecorder(7);
  SetNetStatisticsEnabled(true);
  NetComponentCallBlock block{};
  block.callType = kNetCallIdle;
  CallNetComponent(&block, 1);
  CallNetComponent(&block, 1);
  EXPECT_EQ(CurrentNetStatistics().count[kNetCallIdle], 2);
  // The local clock is about to go out of scope, so the fixture's clock has to be back before the
  // test returns.
  platform::SetClock(&clock_);
}

TEST_F(NetHostTest, IdleCallsFollowTheIdleInterval) {
  struct Case {
    SInt32 interval;
    SInt32 expectedCalls;  // of four asks, 400 µs apart
    SInt32 waitIdles;      // idle calls a pending receive makes by itself
  } cases[] = {
      {-1, 4, 0},
      {SInt32(0xFFFFFC18), 4, 0},  // -1000, sign-extended: no limit either
      {0, 4, 1},
      {1000, 2, 1},
  };
  for (const Case& c : cases) {
    server::ResetForTests();
    gRecorder.types.clear();
    RegisterRecorder(7);
    SetIdleInterval(c.interval);
    EXPECT_EQ(GetIdleInterval(), c.interval);
    // With an interval of 1000 the asks come at 0, 400, 800 and 1200 microseconds. The first
    // passes, the next two are too early and the fourth is 1200 after the first, which makes 2
    // calls.
    for (int i = 0; i < 4; ++i) {
      (void)IdleNetComponents(1);
      clock_.AdvanceMicroseconds(400);
    }
    EXPECT_EQ(CountOf(kNetCallIdle), c.expectedCalls) << c.interval;

    // A receive that stays pending, on a process: only the paced idle call.
    server::ResetForTests();
    RegisterLoopback();
    SetIdleInterval(c.interval);
    // Longer than the largest interval in the table, so pacing does not hold back the idle call of
    // the wait.
    clock_.AdvanceMicroseconds(5000);
    const SInt32 channel = OpenLoopbackChannel();
    UInt8 buffer[4];
    StartWithContext([&] { (void)ReceiveClientData(channel, buffer, 4, 1); });
    Walk(3);
    EXPECT_TRUE(LoopbackReceivePending(channel));
    EXPECT_EQ(LoopbackCallCount(kNetCallIdle), c.waitIdles) << c.interval;
    // The process is still waiting and holds references to locals of this iteration, so the
    // scheduler is cleared while they exist, then set up again for the next case.
    shell::ResetForTests();
    shell::InitScheduler();
  }
}

TEST_F(NetHostTest, AnArrivalRaisesTheActivitySlotOfTheTick) {
  RegisterLoopback();
  EXPECT_EQ(IdleNetComponents(1), 0);
  (void)OpenLoopbackChannel();
  clock_.AdvanceTicks(7);
  // Idling answers 0 while nothing is new and 2 once a channel has arrived.
  EXPECT_EQ(IdleNetComponents(1), 2);
  // The ring is indexed by tick modulo its size. The channel was opened 7 ticks earlier, so the
  // mark belongs to the tick of the idle call that saw it, not to that of the opening.
  EXPECT_EQ(shell::Scheduler().activityRing[TickCount() % shell::kActivityRingSlots], 1);
}

TEST_F(NetHostTest, APendingReceiveSleepsOnItsResultUntilTheComponentEndsIt) {
  enum Ending { kMessage, kClientCloses, kClientDrops, kLostElsewhere };
  struct Case {
    Ending ending;
    OSErr expected;
    UInt8 lost;
  } cases[] = {
      {kMessage, noErr, 0},
      {kClientCloses, kNetErrChannelClosed, 1},
      {kClientDrops, kNetErrConnectionFailed, 1},
      // The process stops waiting; the call stays with the component.
      {kLostElsewhere, kNetResultPending, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty host, a new scheduler and a new context; a connectionLost of
    // 1 left by one case would otherwise end the receive of the next.
    server::ResetForTests();
    shell::ResetForTests();
    shell::InitScheduler();
    context_ = shell::taskuser{};
    RegisterLoopback();
    InstallNetworkHost();
    const SInt32 channel = OpenLoopbackChannel();
    OSErr result = 99;
    bool ended = false;
    // Five bytes, the length of "hello", so a single message completes the receive.
    auto buffer = std::make_unique<UInt8[]>(5);
    StartWithContext([&] {
      result = ReceiveClientData(channel, buffer.get(), 5, 1);
      ended = true;
    });
    Pass(3);
    EXPECT_FALSE(ended);
    // The scheduler was just set up again, so the only process started has number 1.
    EXPECT_EQ(shell::GetProcessState(1), shell::kProcessWaitingOnCounter);
    switch (c.ending) {
      case kMessage: SendLoopbackMessage(channel, {'h', 'e', 'l', 'l', 'o'}); break;
      case kClientCloses: CloseLoopbackChannel(channel); break;
      case kClientDrops: DropLoopbackClient(LoopbackClientOf(channel)); break;
      case kLostElsewhere: context_.connectionLost = 1; break;
    }
    // Walk steps the processes without the network poll, so the component gets no idle call here;
    // Pass below adds it.
    Walk();
    // Only the component's next idle call ends the receive; a connection
    // lost elsewhere wakes the process at once.
    EXPECT_EQ(ended, c.ending == kLostElsewhere);
    Pass();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, c.expected) << c.ending;
    // An orderly close by the client marks the connection as lost just as a drop does; only a
    // completed message leaves the mark at 0.
    EXPECT_EQ(context_.connectionLost, c.lost);
    if (c.ending == kMessage) {
      EXPECT_EQ(std::memcmp(buffer.get(), "hello", 5), 0);
      EXPECT_EQ(NetBytesReceived(), 5);
    }
    if (c.ending == kLostElsewhere) {
      // The component finishes the abandoned call later, into host memory.
      SendLoopbackMessage(channel, {1, 2, 3, 4, 5});
      // These passes give the component the idle calls in which it ends the call that nobody waits
      // for any more.
      Pass(2);
      EXPECT_FALSE(LoopbackReceivePending(channel));
    }
  }
}

// A pending receive gives up as soon as connectionLost is set; a close must not, or the component
// would be left with a half-finished call. The mark is set here before the process even starts.
TEST_F(NetHostTest, ACloseWaitsForItsEndEvenOnALostConnection) {
  RegisterLoopback();
  InstallNetworkHost();
  // Deferred, the loopback leaves the close pending until an idle call, which makes the wait
  // visible.
  SetLoopbackDeferred(true);
  const SInt32 channel = OpenLoopbackChannel();
  context_.connectionLost = 1;
  OSErr result = 99;
  bool ended = false;
  StartWithContext([&] {
    result = CloseClientConnection(channel, 1);
    ended = true;
  });
  Walk(3);
  EXPECT_FALSE(ended);
  // The three walks gave the component no idle call; this pass does, and the close ends with
  // noErr.
  Pass();
  EXPECT_TRUE(ended);
  EXPECT_EQ(result, noErr);
  EXPECT_TRUE(LoopbackChannelClosedByServer(channel));
}

// The send goes to component 2, the loopback, but the recorder as component 1 is idled as well. No
// process is running that could be put to sleep, so the wait has to make the idle calls itself.
TEST_F(NetHostTest, OnTheMainFiberAWaitIdlesEveryComponent) {
  RegisterRecorder(7);
  RegisterLoopback();
  SetLoopbackDeferred(true);
  const SInt32 channel = OpenLoopbackChannel();
  const UInt8 data[3] = {1, 2, 3};
  EXPECT_EQ(SendClientData(channel, data, 3, 2), noErr);
  EXPECT_EQ(CountOf(kNetCallIdle), 1);
  EXPECT_EQ(LoopbackCallCount(kNetCallIdle), 1);
  std::vector<UInt8> reply;
  ASSERT_TRUE(ReadLoopbackReply(channel, &reply));
  EXPECT_EQ(reply, (std::vector<UInt8>{1, 2, 3}));
  EXPECT_EQ(NetBytesSent(), 3);
}

TEST_F(NetHostTest, NameResolutionDropsTheCaretAndNeedsAnAddress) {
  RegisterRecorder(7);
  gRecorder.types.clear();
  intptr_t address = 77;
  // An empty name is refused before any component is called.
  EXPECT_EQ(CallNetComponentWithName(reinterpret_cast<const unsigned char*>("\x00"), &address, 1),
            kNetErrNoAddress);
  EXPECT_TRUE(gRecorder.types.empty());

  // The length of 4 counts the caret, and the component sees only the 3 letters after it. It
  // answers result 0 with address 0, which the host turns into an error.
  EXPECT_EQ(
      CallNetComponentWithName(reinterpret_cast<const unsigned char*>("\x04^abc"), &address, 1),
      kNetErrNoAddress)
      << "result 0 without an address";
  EXPECT_EQ(gRecorder.lastText, "abc");

  gRecorder.resolvedAddress = 0x1234;
  EXPECT_EQ(
      CallNetComponentWithName(reinterpret_cast<const unsigned char*>("\x04host"), &address, 1),
      noErr);
  EXPECT_EQ(gRecorder.lastText, "host");
  EXPECT_EQ(address, 0x1234);
}

TEST_F(NetHostTest, OptionWrappersGoToTheTcpComponentWithTheirPresetsAndDefaults) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    OSErr (*call)();
    SInt32 code;
    // Where the table passes 0, the wrapper's default arrives instead: 80 for the web port, 443
    // for the secure one, 5 for the stream timeout.
    SInt32 value;  // what the component receives
  } cases[] = {
      {"port", [] { return SetNetPort(19813); }, kNetOptionPort, 19813},
      {"altp", [] { return SetWebPort(0); }, kNetOptionWebPort, 80},
      {"sslp", [] { return SetSecureWebPort(0); }, kNetOptionSecureWebPort, 443},
      {"alta", [] { return SetWebBindAddress(0x7F000001); }, kNetOptionWebAddress, 0x7F000001},
      {"altT", [] { return SetStreamTimeout(3, 0); }, kNetOptionStreamTimeout, 5},
      {"brst", [] { return SetDiscoveryEnabled(true); }, kNetOptionDiscovery, 1},
      {"reco", [] { return SetReconnectOption(true); }, kNetOptionReconnect, 1},
      {"ndel", [] { return SetNoDelayOption(3, false); }, kNetOptionNoDelay, 0},
      {"time", [] { return SetNetComponentsTimeout(60); }, kNetOptionTimeout, 60},
  };
  // These options go out with "not handled" already in the result, so a component that ignores
  // them is noticed. The others go out with noErr and then count as done.
  const std::set<SInt32> presetNotHandled = {kNetOptionWebPort, kNetOptionSecureWebPort,
                                             kNetOptionWebAddress, kNetOptionStreamTimeout,
                                             kNetOptionTimeout};

  // No component with key 29: no call, -1 (0 for the two readers).
  RegisterRecorder(7);
  gRecorder.types.clear();
  for (const Case& c : cases)
    if (c.code != kNetOptionTimeout) {
      EXPECT_EQ(c.call(), kNetErrFailed) << c.name;
    }
  EXPECT_EQ(SetAddressFilter({"+127.0.0.*"}), kNetErrFailed);
  EXPECT_EQ(SetPublishedServiceName(reinterpret_cast<const unsigned char*>("\x02Q7")),
            kNetErrFailed);
  EXPECT_EQ(GetClientIPAddress(3), 0);
  EXPECT_EQ(GetNoDelayOption(3), 0);
  EXPECT_TRUE(gRecorder.types.empty());

  // A key-29 component that leaves the block alone shows the presets.
  server::ResetForTests();
  gRecorder.silent = true;
  RegisterRecorder(kNetBuiltInKey);
  for (const Case& c : cases) {
    const OSErr result = c.call();
    EXPECT_EQ(result, presetNotHandled.count(c.code) ? OSErr(kNetErrNotHandled) : OSErr(noErr))
        << c.name;
    EXPECT_EQ(gRecorder.last.callType, kNetCallSetOption) << c.name;
    EXPECT_EQ(gRecorder.last.optionCode, c.code) << c.name;
    EXPECT_EQ(gRecorder.last.optionValue, c.value) << c.name;
  }
  // The last case of the table, the timeout, names no connection; the stream timeout below must
  // name connection 3.
  EXPECT_EQ(gRecorder.last.connection, 0);
  (void)SetStreamTimeout(3, 9);
  EXPECT_EQ(gRecorder.last.connection, 3);
  // The silent component leaves the block as it was, which reads as "no"; the question still went
  // out as an option call.
  EXPECT_FALSE(NetConnectionEncrypts(1));
  EXPECT_EQ(gRecorder.last.optionCode, kNetOptionEncrypts);
}

TEST_F(NetHostTest, AShortPartCountsItsBytesButNeverWaitsNorMarksTheConnection) {
  RegisterLoopback();
  SetNetStatisticsEnabled(true);
  const SInt32 channel = OpenLoopbackChannel();
  OSErr shortOnGone = 0, shortResult = 99, sendResult = 99;
  StartWithContext([&] {
    const UInt8 head[6] = {'h', 'e', 'a', 'd', 'e', 'r'};
    const UInt8 body[2] = {'o', 'k'};
    shortResult = SendClientDataContinued(channel, head, 6, 1);
    sendResult = SendClientData(channel, body, 2, 1);
    // No channel with this number was opened. The error comes back, but the context stays
    // unmarked, unlike after a failed receive.
    shortOnGone = SendClientDataContinued(channel + 100, head, 6, 1);
  });
  Walk();
  EXPECT_EQ(shortResult, noErr);
  EXPECT_EQ(sendResult, noErr);
  EXPECT_EQ(shortOnGone, kNetErrChannelClosed);
  EXPECT_EQ(context_.connectionLost, 0);
  // 6 + 2 = 8: the part refused for the unknown channel adds nothing.
  EXPECT_EQ(NetBytesSent(), 8);
  // The statistics leave the short part out, although its bytes are in the total above; only the
  // full send is counted.
  EXPECT_EQ(CurrentNetStatistics().count[kNetCallSendShort], 0);
  EXPECT_EQ(CurrentNetStatistics().count[kNetCallSend], 1);
  std::vector<UInt8> first, second;
  ASSERT_TRUE(ReadLoopbackReply(channel, &first));
  ASSERT_TRUE(ReadLoopbackReply(channel, &second));
  EXPECT_EQ(std::string(first.begin(), first.end()), "header");
  EXPECT_EQ(std::string(second.begin(), second.end()), "ok");
}

TEST_F(NetHostTest, TheMainLoopTakesNewChannelsFromComponentOneNewestFirst) {
  RegisterLoopback();
  InstallNetworkHost();
  const SInt32 older = OpenLoopbackChannel();
  const SInt32 newer = OpenLoopbackChannel();
  int runs = 0;
  shell::Scheduler().serverListener.process = StartCounting(&runs);
  Pass();
  // The pass hands the polled connection on to the listener.
  auto& listener = shell::Scheduler().serverListener;
  ASSERT_EQ(listener.delivered, 1);
  EXPECT_EQ(listener.deliveredConnection, newer);
  EXPECT_EQ(listener.deliveredNode, LoopbackClientOf(newer));
  // The test plays the listener taking the connection. One pass hands over one connection, so the
  // older channel has to wait for the second pass.
  listener.delivered = 0;
  Pass();
  ASSERT_EQ(listener.delivered, 1);
  EXPECT_EQ(listener.deliveredConnection, older);
  EXPECT_FALSE(AcceptNetConnection(older, LoopbackClientOf(older), 1)) << "merging is off";
}

// An SSL bundle that is only there, asking for secure client/server
// connections.
test::TestSecurity& PresentSecurity() {
  // Built on first use and kept to the end of the program, so the same valid pointer is given out
  // in each case.
  static test::TestSecurity security = [] {
    test::TestSecurity s;
    s.clientServerSecure = true;
    return s;
  }();
  return security;
}

// The caret needs three things together: the built-in key, SSL switched on and a bundle whose
// security asks for secure client/server connections. Taking away any one of them leaves the plain
// name.
TEST_F(NetHostTest, PublishingAsksTheTcpComponentForSecureConnectionsWithACaret) {
  struct Case {
    SInt16 key;
    bool sslEnabled;
    bool bundle;
    const char* sent;
  } cases[] = {
      {kNetBuiltInKey, false, false, "Base"},
      {kNetBuiltInKey, true, false, "Base"},
      {kNetBuiltInKey, false, true, "Base"},
      {kNetBuiltInKey, true, true, "^Base"},
      {7, true, true, "Base"},
  };
  for (const Case& c : cases) {
    server::ResetForTests();
    RegisterRecorder(c.key);
    SetWebSslEnabled(c.sslEnabled);
    if (c.bundle) SslBundle().security = [] { return static_cast<Security*>(&PresentSecurity()); };
    // The literal is in two parts because B is a hex digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(PublishServer(reinterpret_cast<const unsigned char*>("\x04"
                                                                   "Base"),
                            1),
              noErr);
    EXPECT_EQ(gRecorder.lastText, c.sent);
    // The bundle's object goes along whenever there is one.
    void* expected = c.bundle ? static_cast<Security*>(&PresentSecurity()) : nullptr;
    // The expected pointer went through the Security base before it became void*, because the
    // address of a base part may differ from that of the whole object.
    EXPECT_EQ(gRecorder.last.stateSecurity, expected);
    EXPECT_EQ(gRecorder.last.optionSecurity, expected);
  }
}

TEST_F(NetHostTest, WebStreamCallsNeedTheTcpComponentAndCountOutgoingStreams) {
  RegisterRecorder(7);
  // Starting at 9 shows that a refused accept sets the connection to 0 itself.
  SInt32 connection = 9, node = 9, address = 9;
  EXPECT_EQ(AcceptWebStream(&connection, &node, &address, nullptr), kNetErrFailed);
  EXPECT_EQ(connection, 0);
  EXPECT_EQ(OpenOutgoingStream(0x1234, &connection, &node, false), kNetErrFailed);
  EXPECT_EQ(MakeStreamSecure(3), kNetErrFailed);

  server::ResetForTests();
  RegisterRecorder(kNetBuiltInKey);
  SetWebComponentNumber(1);
  ASSERT_EQ(OpenOutgoingStream(0x1234, &connection, &node, true), noErr);
  EXPECT_EQ(gRecorder.last.address, 0x1234);
  EXPECT_EQ(connection, 41);
  EXPECT_EQ(OutgoingStreamCount(), 1);
  EXPECT_EQ(shell::CurrentNetworkHost().OutgoingWebConnectionCount(), 0) << "not installed";
  // Until this runs, the shell's view of the network answers 0, even though the host already
  // counts the stream.
  InstallNetworkHost();
  EXPECT_EQ(shell::CurrentNetworkHost().OutgoingWebConnectionCount(), 1);
  EXPECT_EQ(CloseStreamConnection(connection, 1), noErr);
  EXPECT_EQ(OutgoingStreamCount(), 0);

  EXPECT_EQ(StartWebListeners(reinterpret_cast<const unsigned char*>("\x04"
                                                                     "Base"),
                              1),
            noErr);
  // The start itself succeeds, while the recorder's second result of -10030 is kept apart and can
  // be asked for afterwards.
  EXPECT_EQ(LastWebListenerError(), -10030);
}

// A connect the component finishes later counts as an outgoing stream from
// the start: the main loop steps the web streams only while one is open, so
// an uncounted connect would never end.
TEST_F(NetHostTest, AnOutgoingStreamCountsWhileItConnects) {
  RegisterRecorder(kNetBuiltInKey);
  gRecorder.connectUntilIdle = true;
  SInt32 connection = 0, node = 0;
  ASSERT_EQ(OpenOutgoingStream(0x1234, &connection, &node, false), noErr);
  // Read by the recorder during the idle call, while OpenOutgoingStream was still waiting.
  EXPECT_EQ(gRecorder.outgoingWhileConnecting, 1);
  EXPECT_EQ(connection, 41);
  EXPECT_EQ(OutgoingStreamCount(), 1);
  EXPECT_EQ(CloseStreamConnection(connection, 1), noErr);
  EXPECT_EQ(OutgoingStreamCount(), 0);
  gRecorder = RecorderState{};
}

// Loading from the components folder of a scratch program tree.
class NetLoadingTest : public NetHostTest {
 protected:
  void SetUp() override {
    NetHostTest::SetUp();
    root_ = platform::test::MakeTempFolder("q7net.");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directories(root_ + "/app");
    // No file of this name is created; the path alone fixes the places. The components folder is
    // then found in root_/Q7 Extensions, beside the program's own folder.
    shell::CurrentAppFolderPlaces().executablePath = root_ + "/app/q7server";
  }
  void TearDown() override {
    shell::CurrentAppFolderPlaces() = shell::AppFolderPlaces{};
    platform::test::RemoveTempFolder(root_);
    NetHostTest::TearDown();
  }
  void InstallComponentFile(const std::string& name, const std::string& source) {
    const std::string folder = root_ + "/Q7 Extensions/Components";
    std::filesystem::create_directories(folder);
    // copy_file without options fails when the target exists, so a name can be installed again
    // only after the folder has been emptied.
    std::filesystem::copy_file(source, folder + "/" + name);
  }
  std::string root_;
};

TEST_F(NetLoadingTest, ALoadedComponentWithKey29ReplacesTheBuiltInOne) {
  InstallComponentFile("test.so", Q7_TEST_NET_COMPONENT_PATH);
  SetLoopbackKey(kNetBuiltInKey);
  EXPECT_TRUE(LoadNetComponents(LoopbackComponentEntry));
  ASSERT_EQ(CountNetComponents(), 1);
  EXPECT_EQ(GetNetComponentName(1), "Test Key 29 (Q7 Extensions)");
  EXPECT_EQ(GetNetComponentKey(1), kNetBuiltInKey);
  // The built-in entry is not even initialised: once the file is registered, the search for key 29
  // finds it and the built-in one is passed over.
  EXPECT_EQ(LoopbackCallCount(kNetCallInitialise), 0);
  EXPECT_EQ(WebComponentNumber(), 1);
  EXPECT_NE(log_.find("network component 1 registered: Test Key 29"), std::string::npos) << log_;
  // Loading again only answers.
  EXPECT_TRUE(LoadNetComponents(LoopbackComponentEntry));
  EXPECT_EQ(CountNetComponents(), 1);
  UnloadNetComponents();
  EXPECT_EQ(CountNetComponents(), 0);
}

TEST_F(NetLoadingTest, TheBuiltInComponentIsRegisteredOnlyWithoutAKey29OneAndNoneIsLogged) {
  struct Case {
    bool withFile;
    SInt16 builtInKey;
    std::vector<std::string> names;
  } cases[] = {
      {false, kNetBuiltInKey, {"Loopback"}},
      {true, 30, {"Test Key 29 (Q7 Extensions)"}},
      {false, 0, {}},
  };
  for (const Case& c : cases) {
    server::ResetForTests();
    log_.clear();
    // Removes what the case before installed; the scratch tree lasts for the whole test.
    std::filesystem::remove_all(root_ + "/Q7 Extensions");
    if (c.withFile) {
      InstallComponentFile("a.so", Q7_TEST_NET_COMPONENT_PATH);
      // Not a shared object: refused and left out.
      std::ofstream(root_ + "/Q7 Extensions/Components/b.so") << "text";
    }
    // In the second case the loopback would bring the free key 30, yet it is left out: what
    // decides is whether key 29 is served, not whether the built-in's own key is free.
    SetLoopbackKey(c.builtInKey);
    const bool any = LoadNetComponents(c.builtInKey != 0 ? LoopbackComponentEntry : nullptr);
    std::vector<std::string> names;
    for (SInt16 i = 1; i <= CountNetComponents(); ++i) names.push_back(GetNetComponentName(i));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(any, !c.names.empty());
    // This sentence comes from the string list of the resource file opened in SetUp; the fallback
    // text in LoadNetComponents is worded differently and would not match.
    const bool warned = log_.find("No network component could be loaded") != std::string::npos;
    EXPECT_EQ(warned, c.names.empty()) << log_;
  }
}

}  // namespace
}  // namespace server
