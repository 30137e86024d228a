// The client process on the loopback component: the status word, the
// connection methods, the groups of client machines, and the request
// framing with its masking and body caps.
#include "server/clients/ClientProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/LineBreaks.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/RequestLogger.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ProcessTable.h"
#include "shell/QuitApplication.h"

namespace server {
namespace {

// The vector comparisons cover all seven bytes at once, so a write into the three-byte tail fails
// the test just as a wrong word does.
TEST(XorMaskBufferTest, MasksWholeBigEndianWordsAndLeavesTheTail) {
  // Byte 0 of every word goes with the mask's most significant byte.
  UInt8 body[7] = {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77};
  // As one big-endian word, 0x10203040 xor 0xA1B2C3D4 is 0xB192F394. The bytes 0x55, 0x66 and 0x77
  // do not fill a second word, so they stay as they are.
  XorMaskBuffer(body, 7, 0xA1B2C3D4);
  const UInt8 masked[7] = {0xB1, 0x92, 0xF3, 0x94, 0x55, 0x66, 0x77};
  EXPECT_EQ(std::vector<UInt8>(body, body + 7), std::vector<UInt8>(masked, masked + 7));
  // A second xor with the same mask cancels the first, so one routine serves both for masking and
  // for unmasking.
  XorMaskBuffer(body, 7, 0xA1B2C3D4);
  const UInt8 clear[7] = {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77};
  EXPECT_EQ(std::vector<UInt8>(body, body + 7), std::vector<UInt8>(clear, clear + 7));

  // Under one word, and non-positive lengths, nothing changes.
  for (SInt32 length : {3, 0, -4}) {
    // The buffer is a full word long although the lengths are not. With all mask bits set, a
    // touched byte would change visibly, 1 becoming 0xFE.
    UInt8 bytes[4] = {1, 2, 3, 4};
    XorMaskBuffer(bytes, length, 0xFFFFFFFF);
    EXPECT_EQ(std::vector<UInt8>(bytes, bytes + 4), (std::vector<UInt8>{1, 2, 3, 4})) << length;
  }
}

// What the stand-in connection methods saw.
struct MethodCall {
  SInt16 slot;
  SInt32 node;
  SInt32 connection;
  SInt32 key;
};
// Calls in the order they were made. The list is global because the hook is a free function, so
// the fixture has to empty it before each test.
std::vector<MethodCall> gMethodCalls;
SInt32 gOpenMethodResult = 0;

// Records the call and answers for it. Only the open slot gets the adjustable result, where 0 lets
// the connection in and 1 refuses it; the close slot gets 0.
SInt32 StandInConnectionMethod(SInt16 slot, SInt32 node, SInt32 connection, SInt32 key) {
  gMethodCalls.push_back({slot, node, connection, key});
  return slot == kConnectionOpenMethodSlot ? gOpenMethodResult : 0;
}

class ClientProcessTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    gMethodCalls.clear();
    gOpenMethodResult = 0;
    // The hook has to be in place before a test connects, because the open method runs while the
    // connection is being accepted.
    CurrentClientServerHooks().runConnectionMethod = StandInConnectionMethod;
  }
  void TearDown() override {
    CurrentClientServerHooks() = ClientServerHooks{};
    ClientProcessFixture::TearDown();
  }
  // Group numbers start at 1. A number with no group gives an empty list, so a wrong count shows
  // as a failed comparison and not as a null dereference.
  std::vector<SInt16> Members(SInt16 group) {
    const ClientGroupEntry* entry = ClientGroupAt(group);
    return entry != nullptr ? entry->members : std::vector<SInt16>{};
  }
};

TEST_F(ClientProcessTest, AnAcceptedConnectionGetsStatusZeroAfterTheOpenMethod) {
  const SInt32 channel = ConnectClient();
  // Starts at 1 so that the 0 expected below can only come from the status word that was read.
  SInt16 status = 1;
  ASSERT_TRUE(ReadStatus(channel, &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(gMethodCalls.size(), 1u);
  EXPECT_EQ(gMethodCalls[0].slot, kConnectionOpenMethodSlot);
  EXPECT_EQ(gMethodCalls[0].node, MachineOf(channel));
  EXPECT_EQ(gMethodCalls[0].connection, channel);
  EXPECT_EQ(gMethodCalls[0].key, kNetBuiltInKey);

  shell::taskuser* ctx = ContextOf(channel);
  ASSERT_NE(ctx, nullptr);
  EXPECT_TRUE(ctx->connectionAccepted);
  EXPECT_EQ(ctx->shownNode, MachineOf(channel));
  EXPECT_EQ(ctx->clientAddress, 0x7F000001);
  // Group 1 already holds the processes 1, 2 and 3, so the first client machine gets group 2. This
  // is also why one group is left once the client has gone.
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(channel)), 2);
  EXPECT_NE(LastClientStartTick, 0u);

  // The client closes: the close method runs once, the group goes.
  CloseLoopbackChannel(channel);
  // The process notices the closed channel only when it is given time, so the test steps until it
  // has ended before it looks at the second method call and the group count.
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  ASSERT_EQ(gMethodCalls.size(), 2u);
  EXPECT_EQ(gMethodCalls[1].slot, kConnectionCloseMethodSlot);
  EXPECT_EQ(CountClientGroups(), 1);
  EXPECT_TRUE(ClosedByServer(channel));
}

TEST_F(ClientProcessTest, ARefusedConnectionIsClosedAfterItsPauseWithoutTheCloseMethod) {
  // Has to be set before the connection is made, since the open method is asked during the accept.
  gOpenMethodResult = 1;
  const SInt32 channel = ConnectClient();
  std::vector<UInt8> status;
  // The status word is big-endian: 0xFF, 0xF4 is 0xFFF4, or -12 as a signed 16-bit value. The raw
  // read also shows that the refusal is a message of exactly two bytes.
  ASSERT_TRUE(ReadRawMessage(channel, &status));
  EXPECT_EQ(status, (std::vector<UInt8>{0xFF, 0xF4}));
  EXPECT_EQ(CountClientGroups(), 1);  // it left its group at once
  const UInt32 refusedAt = ::TickCount();

  // The pause passes in ticks while the processes are stepped, so the wait gets its own limit of
  // 1000.
  ASSERT_TRUE(StepUntil([&] { return ClosedByServer(channel); }, 1000));
  const UInt32 waited = ::TickCount() - refusedAt;
  // The clock is read after the status has arrived, so part of the pause may already be over; two
  // ticks less are accepted, and up to five more for the steps needed to see the close.
  EXPECT_GE(waited, UInt32(kRefusedConnectionPauseTicks - 2));
  EXPECT_LE(waited, UInt32(kRefusedConnectionPauseTicks + 5));
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  ASSERT_EQ(gMethodCalls.size(), 1u);  // only the open method
}

TEST_F(ClientProcessTest, GroupsFollowTheClientMachines) {
  // Full clients of one machine share one group however many connect.
  const SInt32 full = ConnectAccepted();
  std::vector<SInt32> fullChannels{full};
  // Seven more connections from the node of the first make eight processes, which is past the six
  // an API group may hold, yet they stay in group 2.
  for (int i = 0; i < 7; ++i) fullChannels.push_back(ConnectAccepted(MachineOf(full)));
  EXPECT_EQ(CountClientGroups(), 2);
  EXPECT_EQ(Members(2).size(), 8u);

  // An API machine's group holds six; the seventh starts a new group, the
  // eighth joins the newest.
  const SInt32 api = ConnectAccepted();
  // Only the first connection is marked, after it has joined group 3 and before the other seven
  // come in, so the limit has to apply to them because of the group they join.
  ContextOf(api)->apiConnection = 1;
  std::vector<SInt32> apiChannels{api};
  for (int i = 0; i < 7; ++i) apiChannels.push_back(ConnectAccepted(MachineOf(api)));
  // The core group, the full machine's group and two API groups: eight API processes split into
  // six and two.
  ASSERT_EQ(CountClientGroups(), 4);
  EXPECT_EQ(Members(3).size(), kApiGroupMembers);
  // Indexes 6 and 7 are the seventh and eighth connection. The eighth goes into group 4 with the
  // seventh, and opens no group of its own.
  EXPECT_EQ(Members(4),
            (std::vector<SInt16>{ProcessOf(apiChannels[6]), ProcessOf(apiChannels[7])}));

  // The last process of the full machine ends: its group and its notices
  // go, and the later groups move down.
  ClientGroupAt(2)->notices.push_back(ClientNotice{'TEST', 1, 2, 1, 0});
  for (SInt32 channel : fullChannels) CloseLoopbackChannel(channel);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(fullChannels.back()); }));
  // The end of the last channel's process does not say that the seven others have ended too, so
  // the group count is awaited separately.
  ASSERT_TRUE(StepUntil([&] { return CountClientGroups() == 3; }));
  // With the old group 2 gone, API group 3 becomes 2 and group 4 becomes 3. Group numbers are
  // therefore positions, and one kept across the end of a group may name another group.
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(api)), 2);
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(apiChannels[7])), 3);
  // The notice was put on the full machine's group. Finding none in the group that took over
  // number 2 shows that notices move with their group and not with the number.
  EXPECT_TRUE(ClientGroupAt(2)->notices.empty());
  EXPECT_EQ(Members(1), (std::vector<SInt16>{1, 2, 3}));
}

TEST_F(ClientProcessTest, LeavingTakesTheFirstOccurrenceAndAnEmptiedGroupGoesWithItsNotices) {
  // Stands for the leaving process in the tables, because its real number is known only after it
  // has been started. It is replaced by resolve below.
  constexpr SInt16 kSelf = -1;
  using Table = std::vector<std::vector<SInt16>>;
  struct Case {
    const char* what;
    Table before;
    Table after;
    bool removed;
  } cases[] = {
      {"one member of several", {{1, 2, 3}, {kSelf, 5}, {6}}, {{1, 2, 3}, {5}, {6}}, false},
      {"the first occurrence only",
       {{1, 2, 3}, {5, kSelf, 7, kSelf}},
       {{1, 2, 3}, {5, 7, kSelf}},
       false},
      {"the last member: later groups move down",
       {{1, 2, 3}, {kSelf}, {5}, {6}},
       {{1, 2, 3}, {5}, {6}},
       true},
      {"the last member of the last group", {{1, 2, 3}, {5}, {kSelf}}, {{1, 2, 3}, {5}}, true},
      {"in no group", {{1, 2, 3}, {5}}, {{1, 2, 3}, {5}}, false},
  };
  static const unsigned char kName[] = "\004Self";
  for (const Case& c : cases) {
    // Static because the process body is a lambda without captures, which can reach static
    // variables but not the locals of the test.
    static bool removed;
    static bool done;
    done = false;
    // The process yields before it leaves, which gives the test time to read its number and
    // install a table that contains it. Without the yield it could leave before the table is set.
    const SInt16 self = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          shell::YieldProcess();
          removed = LeaveClientGroup();
          done = true;
        },
        1, shell::GetProcessStackSize(5), kName, 0, shell::kDefaultProcessKind);
    ASSERT_GT(self, 0);
    // StartProcess answers an index for GetContextAt, while the group tables hold process numbers,
    // so the number is read from the context.
    const SInt16 number = shell::GetContextAt(self)->processNumber;
    auto resolve = [&](const Table& table) {
      Table resolved = table;
      for (auto& members : resolved)
        for (SInt16& m : members)
          if (m == kSelf) m = number;
      return resolved;
    };
    // Each group carries a notice naming its last member, to follow it.
    std::vector<ClientGroupEntry> groups;
    for (const auto& members : resolve(c.before)) {
      ClientGroupEntry group;
      group.members = members;
      // The notice names the last member because that one is the same before and after in each
      // surviving group. In {5, self, 7, self} the first self goes and the last stays, so the
      // notice still matches.
      group.notices.push_back(ClientNotice{UInt32(members.back()), 0, 0, 1, 0});
      groups.push_back(std::move(group));
    }
    SetClientGroupsForTests(std::move(groups));
    // The result of the leave is valid only once the process has set done, which it does after
    // storing removed.
    ASSERT_TRUE(StepUntil([] { return done; })) << c.what;
    EXPECT_EQ(removed, c.removed) << c.what;
    const Table expected = resolve(c.after);
    ASSERT_EQ(CountClientGroups(), SInt16(expected.size())) << c.what;
    for (SInt16 g = 1; g <= CountClientGroups(); ++g) {
      EXPECT_EQ(Members(g), expected[size_t(g - 1)]) << c.what << ", group " << g;
      ASSERT_EQ(ClientGroupAt(g)->notices.size(), 1u) << c.what;
      // When {self} goes from before {5} and {6}, group 2 must now carry the notice for 5 and
      // group 3 the one for 6. A table that moved the members but not the notices would fail here.
      EXPECT_EQ(ClientGroupAt(g)->notices[0].objectId, UInt32(expected[size_t(g - 1)].back()))
          << c.what << ", group " << g;
    }
  }
}

// What the stand-in handler saw of its request.
struct SeenRequest {
  SInt16 code = 0;
  SInt32 length = 0;
  // Kept apart from the bytes, so that a request without a body differs from one whose body is
  // empty.
  bool hasBody = false;
  std::vector<UInt8> body;
};
std::vector<SeenRequest> gSeen;

// Runs in the client's process and reads the request from that process's record, then answers with
// no data so that the waiting client gets its reply.
void RecordingHandler() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  SeenRequest seen{self->requestCode, self->requestLength, self->requestBody != nullptr, {}};
  if (self->requestBody != nullptr) {
    // The body is held through a handle, hence the second dereference. The bytes are copied
    // because the body is freed once the request is over.
    const auto* bytes = reinterpret_cast<const UInt8*>(*self->requestBody);
    seen.body.assign(bytes, bytes + self->requestLength);
  }
  gSeen.push_back(std::move(seen));
  SendClientReply(nullptr, 0, noErr);
}

// A code served before log-in, so the gate lets the stand-in through.
constexpr SInt16 kProbeCode = 24;

// Serves one probe code with the recording handler, so the tests can compare what the client sent
// with what a handler finds in its process record.
class ClientFramingTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    gSeen.clear();
    InstallHandlers({{kProbeCode, RecordingHandler}});
  }
  void TearDown() override {
    // Undoes a memory budget even when a test stops at a failed assertion before it lifts the
    // budget itself.
    platform::sim::ResetMemoryHooks();
    debugger::CurrentLineBreakHooks().dismissDebugWindow = nullptr;
    ClientProcessFixture::TearDown();
  }
};

TEST_F(ClientFramingTest, BodiesReachTheHandlerUnmaskedAndShortLengthsHaveNone) {
  struct Case {
    const char* what;
    SInt32 length;
    std::vector<UInt8> wire;  // the body message as sent
    UInt32 mask;
    std::vector<UInt8> seen;
  } cases[] = {
      {"no body", 0, {}, 0xA1B2C3D4, {}},
      {"negative length", -5, {}, 0xA1B2C3D4, {}},
      // Byte 0 of the word goes with the mask's high byte; the tail is used
      // as it came.
      {"7 bytes masked",
       7,
       {0xB1, 0x92, 0xF3, 0x94, 0x55, 0x66, 0x77},
       0xA1B2C3D4,
       {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77}},
      {"unmasked connection", 5, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    const SInt32 channel = ConnectAccepted();
    // Set after the accept and before the first header, so it applies to the whole of the request.
    SetChannelMask(channel, c.mask);
    SendHeader(channel, kProbeCode, c.length);
    // Header and body travel as separate messages. For lengths 0 and -5 no body is sent, so a
    // server that waited for one would leave ReadReply without an answer.
    if (!c.wire.empty()) SendRaw(channel, c.wire);
    test::ClientReply reply;
    ASSERT_TRUE(ReadReply(channel, &reply)) << c.what;
    EXPECT_EQ(reply.error, noErr) << c.what;
    ASSERT_EQ(gSeen.size(), 1u) << c.what;
    // The handler sees the length as sent, -5 included, so a handler has to look at the body and
    // not only at the length.
    EXPECT_EQ(gSeen[0].length, c.length) << c.what;
    EXPECT_EQ(gSeen[0].hasBody, !c.seen.empty()) << c.what;
    EXPECT_EQ(gSeen[0].body, c.seen) << c.what;
    // Between requests the context holds no body.
    ASSERT_TRUE(StepUntil([&] { return LoopbackReceivePending(channel); }));
    // A pending receive means that the process is waiting for its next header, so the clean-up
    // after the last request is already done by now.
    EXPECT_EQ(ContextOf(channel)->requestBody, nullptr) << c.what;
    EXPECT_EQ(ContextOf(channel)->requestCode, 0) << c.what;
  }
}

// After each request the process's debugger window is dismissed: in the
// client's own process, once the request has been answered and its body
// freed.
struct Dismissal {
  SInt16 process;
  // The size of gSeen at the time of the call. As the handler adds its entry while it runs, the
  // value n shows that the dismissal came after request n was handled.
  size_t requestsSeen;
  bool bodyHeld;
};
std::vector<Dismissal> gDismissals;

TEST_F(ClientFramingTest, EachRequestEndsWithTheDebuggerWindowDismissed) {
  gDismissals.clear();
  debugger::CurrentLineBreakHooks().dismissDebugWindow = [] {
    const shell::taskuser* self = shell::CurrentProcessRecord();
    gDismissals.push_back({shell::GetCurrentProcessNumber(), gSeen.size(),
                           self != nullptr && self->requestBody != nullptr});
  };
  const SInt32 channel = ConnectAccepted();
  EXPECT_TRUE(gDismissals.empty()) << "nothing before the first request";
  for (size_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    SendRequest(channel, kProbeCode, {1, 2, 3, 4});
    test::ClientReply reply;
    ASSERT_TRUE(ReadReply(channel, &reply));
    // The reply reaches the client before the request is finished on the server, so the test waits
    // for the next receive before it counts dismissals.
    ASSERT_TRUE(StepUntil([&] { return LoopbackReceivePending(channel); }));
    ASSERT_EQ(gDismissals.size(), n);
    EXPECT_EQ(gDismissals.back().process, ProcessOf(channel));
    EXPECT_EQ(gDismissals.back().requestsSeen, n) << "after the request, not before";
    EXPECT_FALSE(gDismissals.back().bodyHeld);
  }
}

TEST_F(ClientFramingTest, ABodyPastItsCapIsRefusedUnreadAndTheNextRequestIsServedInStep) {
  struct Case {
    const char* what;
    bool loggedIn;
    SInt32 loggedInCap;
    SInt32 length;
    bool shortOfMemory;
    SInt16 expected;
  } cases[] = {
      {"before log-in, at the cap", false, kDefaultLoggedInBodyCap, kDefaultPreLoginBodyCap, false,
       noErr},
      {"before log-in, past the cap", false, kDefaultLoggedInBodyCap, kDefaultPreLoginBodyCap + 1,
       false, memFullErr},
      {"logged in, past the pre-login cap", true, kDefaultLoggedInBodyCap, 10000, false, noErr},
      {"logged in, past its cap", true, 10000, 10001, false, memFullErr},
      {"no memory for the body", true, kDefaultLoggedInBodyCap, 1 << 20, true, memFullErr},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    // Set for each case, so a cap of 10000 from one case does not reach the next.
    CurrentClientBodyCaps().loggedIn = c.loggedInCap;
    const SInt32 channel = ConnectAccepted();
    if (c.loggedIn) MarkLoggedIn(channel);
    // The budget leaves 65536 bytes above what is in use now. The body of 1 << 20, or 1048576,
    // bytes is under its cap but cannot be allocated, which separates this refusal from the cap's.
    if (c.shortOfMemory) platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 65536);
    SendRequest(channel, kProbeCode, std::vector<UInt8>(size_t(c.length), 0x5A));
    test::ClientReply first;
    ASSERT_TRUE(ReadReply(channel, &first)) << c.what;
    // Has to come before the next request, whose small body needs memory too.
    platform::sim::SetMemoryBudget(-1);
    EXPECT_EQ(first.error, c.expected) << c.what;
    EXPECT_EQ(first.length, 0) << c.what;
    // A refused request does not reach the handler; the error reply comes from the framing alone.
    EXPECT_EQ(gSeen.size(), c.expected == noErr ? 1u : 0u) << c.what;

    // The next request on the same connection is read and answered.
    const test::ClientReply next = Request(channel, kProbeCode, {1, 2, 3, 4});
    // The whole refused body was sent. If its 0x5A bytes were left in the way, they would be taken
    // for the next header and this request would not be answered properly.
    EXPECT_EQ(next.error, noErr) << c.what;
    ASSERT_FALSE(gSeen.empty()) << c.what;
    EXPECT_EQ(gSeen.back().body, (std::vector<UInt8>{1, 2, 3, 4})) << c.what;
    EXPECT_FALSE(ProcessEnded(channel)) << c.what;
  }
}

TEST_F(ClientFramingTest, RawSendsGoToTheOwnConnectionExceptForAnApiClient) {
  // Starts as 1 so that the first noErr shows that the handler ran and stored its result. Static
  // because the handler is a lambda without captures.
  static SInt32 result = 1;
  InstallHandlers({{kProbeCode, [] {
                      static const UInt8 kBytes[3] = {7, 8, 9};
                      result = SendToClient(kBytes, 3);
                      SendClientReply(nullptr, 0, noErr);
                    }}});
  for (const bool api : {false, true}) {
    const SInt32 channel = ConnectAccepted();
    ContextOf(channel)->apiConnection = api ? 1 : 0;
    SendRequest(channel, kProbeCode);
    std::vector<UInt8> first;
    // The handler sends the raw bytes before its reply, so the first message the client sees tells
    // whether they came over this connection.
    ASSERT_TRUE(ReadRawMessage(channel, &first));
    EXPECT_EQ(result, noErr);
    if (api) {
      // A reply without data is its 6-byte header alone. The raw send still answers noErr,
      // although its three bytes do not appear here.
      EXPECT_EQ(first.size(), 6u) << "only the reply";
    } else {
      EXPECT_EQ(first, (std::vector<UInt8>{7, 8, 9}));
    }
  }
}

// Answers 10 bytes after 2.5 ms of work.
platform::ManualClock* gFramingClock = nullptr;
void SlowTenByteHandler() {
  // Moves the clock by hand, so the logged time comes from this work and not from the speed of the
  // machine.
  gFramingClock->AdvanceMicroseconds(2500);
  static const UInt8 kData[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  SendClientReply(kData, 10, noErr);
}

// Global because the folder hook below is a lambda without captures and cannot see the test's
// folder.
std::string gLogStructurePath;

TEST_F(ClientFramingTest, EachRequestWritesItsLineWithItsOwnBytesAndTime) {
  const std::string folder = platform::test::MakeTempFolder("q7proclog");
  ASSERT_FALSE(folder.empty());
  gLogStructurePath = folder + "/Base.Q7S";
  // The log is later read from this folder, so it is the place of the structure file that decides
  // where the log goes.
  std::ofstream(gLogStructurePath) << "structure";
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{gLogStructurePath};
    return true;
  };
  gFramingClock = &clock_;
  InstallHandlers({{kProbeCode, SlowTenByteHandler}});
  CreateRequestLogger();
  // The log has to be open before the requests come in, or they would leave no line.
  SetRequestLogParameter(1);
  ASSERT_TRUE(RequestLogIsOpen());

  const SInt32 channel = ConnectAccepted();
  const SInt16 process = ProcessOf(channel);
  Request(channel, kProbeCode, {1, 2, 3, 4, 5, 6, 7});
  // A negative length brings no body, so its line has to show 0 bytes in and not -3.
  SendHeader(channel, kProbeCode, -3);
  test::ClientReply reply;
  ASSERT_TRUE(ReadReply(channel, &reply));
  // Done before the file is opened for reading, so that the logger is finished with it.
  DeleteRequestLogger();
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};

  std::ifstream in(folder + "/Q7RequestsLog_1.txt", std::ios::binary);
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // Leaves out the heading, known by the name in its second column, and lines too short for the
    // columns compared below. The first column is not checked.
    if (fields.size() >= 8 && fields[1] != "pid") lines.push_back(fields);
  }
  platform::test::RemoveTempFolder(folder);
  // pid, uid (the node), cid, code, bytes in, bytes out (header and data),
  // milliseconds.
  const std::vector<std::string> expected = {std::to_string(process),
                                             std::to_string(MachineOf(channel)),
                                             std::to_string(channel), std::to_string(kProbeCode)};
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& fields : lines)
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 5), expected);
  // Seven bytes came in. The 6-byte reply header and 10 bytes of data make 16 out, and 2500
  // microseconds are cut to 2 milliseconds.
  EXPECT_EQ(std::vector<std::string>(lines[0].begin() + 5, lines[0].begin() + 8),
            (std::vector<std::string>{"7", "16", "2"}));
  // The second request starts its counts afresh: running totals would show 7, 32 and 5 here
  // instead of 0, 16 and 2.
  EXPECT_EQ(std::vector<std::string>(lines[1].begin() + 5, lines[1].begin() + 8),
            (std::vector<std::string>{"0", "16", "2"}));
}

// ---- The quit ----

class ClientQuitTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    // The quit changes global state, such as the restart flag the tests set, so each test begins
    // with it reset.
    shell::ResetApplicationGlobals();
    shell::ResetApplicationSteps();
  }
  void TearDown() override {
    shell::ResetApplicationSteps();
    ClientProcessFixture::TearDown();
  }
  // The quit's waits are counted in ticks: a process that ignores the end
  // request lets one pass per slice, until the quit ends it by force.
  void StartQuitTicker() {
    static const unsigned char kName[] = "\006Ticker";
    ASSERT_GT(shell::StartProcess(
                  [this] {
                    shell::ClearWaitForStart();
                    // The loop has no end of its own and does not answer the end request, so the
                    // ticker keeps the clock moving throughout the quit's waits.
                    for (;;) {
                      clock_.AdvanceTicks(1);
                      shell::YieldProcess();
                    }
                  },
                  1, 0, kName, 0, shell::kDefaultProcessKind),
              0);
  }
};

TEST_F(ClientQuitTest, TheQuitClosesEachClientConnectionBeforeItEndsTheProcess) {
  // A client process left at the quit waits in a receive: for the next
  // header (read into its stack) or for a body. Ended by force without the
  // close, the receive stays pending and the client's next bytes land in a
  // freed stack.
  struct Case {
    const char* what;
    bool loggedIn;
    bool bodyAwaited;
  };
  const Case cases[] = {
      {"before its log-in, awaiting a header", false, false},
      {"logged in, awaiting a header", true, false},
      {"logged in, awaiting a body", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A quit ends the processes of the fixture, so each case needs a fresh one; the cases share a
    // single test body.
    TearDown();
    SetUp();
    // Set after SetUp, which resets the application's steps. It joins the quit to the client
    // connections.
    shell::CurrentApplicationQueries().closeClientConnection = CloseConnectionOfProcess;
    const SInt32 channel = ConnectAccepted();
    if (c.loggedIn) MarkLoggedIn(channel);
    if (c.bodyAwaited) {
      // The header announces 8 bytes that are not sent. After the two passes the process has taken
      // the header, so the pending receive checked below is the one for the body.
      SendHeader(channel, kProbeCode, 8);
      Pass(2);
    }
    ASSERT_TRUE(LoopbackReceivePending(channel));
    // Read while the process still lives, since the check after the quit needs the number.
    const SInt16 process = ProcessOf(channel);
    StartQuitTicker();
    shell::AppGlobals().restart = 1;
    shell::QuitApplication(1);

    EXPECT_TRUE(ProcessEnded(channel));
    EXPECT_FALSE(shell::IsProcessAlive(process));
    EXPECT_TRUE(ClosedByServer(channel)) << "the connection was closed";
    EXPECT_FALSE(LoopbackReceivePending(channel)) << "nothing is owed to the freed stack";
    // What the client sends now reaches no one.
    SendHeader(channel, kProbeCode, 0);
    Pass(2);
    // If a receive were still pending, it would take this header. Nothing unread shows that the
    // client gets no answer either.
    EXPECT_FALSE(HasUnread(channel));
  }
}

TEST_F(ClientQuitTest, AProcessServingNoClientIsEndedWithoutAClose) {
  // The hook is asked for every process the quit ends by force, and closes
  // nothing for one without a connection.
  std::vector<SInt16> asked;
  // The hook has no captures, so it reaches the local list through this static pointer, which is
  // cleared again before the list goes out of scope.
  static std::vector<SInt16>* gAsked = nullptr;
  gAsked = &asked;
  shell::CurrentApplicationQueries().closeClientConnection = [](shell::taskuser* ctx) {
    gAsked->push_back(ctx->processNumber);
    // The close needs the context of a living process, so the hook has to be called before the
    // process is ended.
    EXPECT_TRUE(shell::IsProcessAlive(ctx->processNumber)) << "closed before the end";
    CloseConnectionOfProcess(ctx);
  };
  const SInt32 channel = ConnectAccepted();
  const SInt16 client = ProcessOf(channel);
  // Counted after the connection is made and before the quit, so the difference below holds just
  // the closes of the quit.
  const SInt32 closesBefore = LoopbackCallCount(kNetCallClose);
  StartQuitTicker();
  shell::AppGlobals().restart = 1;
  shell::QuitApplication(1);
  gAsked = nullptr;
  EXPECT_NE(std::find(asked.begin(), asked.end(), client), asked.end());
  // The stand-in core processes serve no client: only the client's
  // connection was closed.
  EXPECT_GE(asked.size(), 2u);
  // At least two processes were asked about but one close was made, so CloseConnectionOfProcess
  // does nothing for a process without a connection.
  EXPECT_EQ(LoopbackCallCount(kNetCallClose) - closesBefore, 1);
  EXPECT_TRUE(ClosedByServer(channel));
}

}  // namespace
}  // namespace server
