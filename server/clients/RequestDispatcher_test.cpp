// The dispatcher on client processes of the loopback component: the codes
// nobody serves, the log-in gate, the statistics and the wait while another
// process holds the server exclusively.
#include "server/clients/RequestDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/base/EngineYield.h"
#include "engine/data/txn/Transactions.h"
#include "framework/core/IRefCountable.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/NetComponentHost.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

// A stand-in handler: answers its own code as an int16, so a test sees
// which handler ran.
void AnswerOwnCode() {
  UInt8 answer[2];
  platform::WriteBE16(answer, UInt16(shell::CurrentProcessRecord()->requestCode));
  SendClientReply(answer, sizeof answer, noErr);
}

class TestSecurityToken : public IRefCountable {};

class RequestDispatcherTest : public test::ClientProcessFixture {
 protected:
  void TearDown() override {
    TransactionGates().exclusiveProcess = 0;
    YieldHooks().processNumber = nullptr;
    shell::ResetServerSettingsForTests();
    ClientProcessFixture::TearDown();
  }
  // The process holds a token, as after a log-in; the context releases it
  // when the process ends.
  void LogIn(SInt32 channel) {
    shell::taskuser* ctx = ContextOf(channel);
    ASSERT_NE(ctx, nullptr);
    ctx->securityToken = new TestSecurityToken;
  }
  static bool Served(const test::ClientReply& reply, SInt16 code) {
    return reply.error == 0 && reply.length == 2 && reply.data.size() == 2 &&
           SInt16(platform::ReadBE16(reply.data.data())) == code;
  }
  static bool Refused(const test::ClientReply& reply) {
    return reply.error == 0 && reply.length == -1 && reply.data.empty() && reply.notices.empty();
  }
};

TEST_F(RequestDispatcherTest, CodesWithoutAHandlerAreRefusedLoggedInOrNot) {
  InstallHandlers({{2, AnswerOwnCode}, {61, AnswerOwnCode}, {201, AnswerOwnCode}});
  const SInt32 channel = ConnectAccepted();
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "logged in" : "logged out");
    if (loggedIn) LogIn(channel);
    for (const SInt16 code : {SInt16(0), SInt16(202), SInt16(-1), SInt16(32767), SInt16(200)})
      EXPECT_TRUE(Refused(Request(channel, code))) << "code " << code;
    // Before the log-in 2 needs a token; 61 is served either way.
    EXPECT_EQ(Served(Request(channel, 2), 2), loggedIn);
    EXPECT_TRUE(Refused(Request(channel, 2)) != loggedIn);
    EXPECT_TRUE(Served(Request(channel, 61), 61));
    EXPECT_TRUE(Served(Request(channel, 201), 201));
  }
  // The connection stayed in step through all of it.
  EXPECT_FALSE(ClosedByServer(channel));
  EXPECT_FALSE(HasUnread(channel));
}

TEST_F(RequestDispatcherTest, ThePreLoginGateKeepsEditingLocksAndRenamesForLoggedInClients) {
  struct Case {
    SInt16 code;
    bool open;    // served before a log-in by default
    bool closed;  // served before a log-in with closed-pre-login
  };
  const Case cases[] = {
      {24, true, false},   {121, true, false}, {143, true, false}, {42, false, false},
      {170, false, false}, {44, true, true},   {34, true, true},
  };
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed pre-login" : "default");
    shell::ResetServerSettingsForTests();
    if (closed) shell::SetServerSettingForTests(kClosedPreLoginSetting, "yes");
    LoadRequestDispatcherSettings();
    for (const Case& c : cases) SetClientRequestHandler(c.code, AnswerOwnCode);
    const SInt32 channel = ConnectAccepted();
    for (const Case& c : cases) {
      const test::ClientReply reply = Request(channel, c.code);
      const bool served = closed ? c.closed : c.open;
      EXPECT_TRUE(served ? Served(reply, c.code) : Refused(reply)) << "code " << c.code;
    }
    // After the log-in every one of them is served.
    LogIn(channel);
    for (const Case& c : cases)
      EXPECT_TRUE(Served(Request(channel, c.code), c.code)) << "code " << c.code;
  }
}

TEST_F(RequestDispatcherTest, TheStatisticsSwitchKeepsOrStartsPeriods) {
  const SInt32 channel = ConnectAccepted();
  RequestStatistics& stats = CurrentRequestStatistics();

  // Off: only the total moves.
  const UInt64 totalBefore = stats.totalRequests;
  Request(channel, 0);
  Request(channel, 0);
  EXPECT_EQ(stats.totalRequests, totalBefore + 2);
  EXPECT_EQ(ContextOf(channel)->requestCount, 2u);
  EXPECT_EQ(stats.periodRequests, 0);
  EXPECT_EQ(stats.lastPeriodRequests, 0);

  // On (the program's one switch): a period starts at the next request,
  // with the host's byte counts as they are then, the request's header
  // already in.
  shell::SetTimingStatsEnabled(true);
  Request(channel, 0);
  Request(channel, 0);
  EXPECT_EQ(stats.periodRequests, 2);
  EXPECT_EQ(stats.lastPeriodRequests, 0);

  // Past 180 ticks the next request closes the period: it counts in it,
  // along with its header, but not its reply, which leaves afterwards.
  clock_.AdvanceTicks(kRequestStatisticsPeriodTicks + 1);
  Request(channel, 0);
  EXPECT_EQ(stats.lastPeriodRequests, 3);
  EXPECT_EQ(stats.periodRequests, 0);
  EXPECT_EQ(stats.lastPeriodBytesReceived, 2 * 6);
  EXPECT_EQ(stats.lastPeriodBytesSent, 2 * 6);
  EXPECT_EQ(stats.totalRequests, totalBefore + 5);

  // Off and on again: the next period starts afresh at the next request.
  shell::SetTimingStatsEnabled(false);
  Request(channel, 0);
  EXPECT_EQ(stats.periodRequests, 0);
  shell::SetTimingStatsEnabled(true);
  Request(channel, 0);
  EXPECT_EQ(stats.periodRequests, 1);
  EXPECT_EQ(stats.lastPeriodRequests, 3);
}

TEST_F(RequestDispatcherTest, OneSwitchServesTheDispatcherTheNetworkAndTheScheduler) {
  EXPECT_FALSE(shell::TimingStatsEnabled());
  SetNetStatisticsEnabled(true);
  EXPECT_TRUE(shell::TimingStatsEnabled());
  EXPECT_TRUE(shell::SchedulerAccountingOn());
  shell::SetSchedulerAccounting(false);
  EXPECT_FALSE(shell::TimingStatsEnabled());
  const SInt32 channel = ConnectAccepted();
  Request(channel, 0);
  EXPECT_EQ(CurrentRequestStatistics().periodRequests, 0);
}

TEST_F(RequestDispatcherTest, RequestsWaitWhileAnotherProcessHoldsTheServerExclusively) {
  YieldHooks().processNumber = shell::GetCurrentProcessNumber;
  InstallHandlers({{61, AnswerOwnCode}});
  const SInt32 holder = ConnectAccepted();
  const SInt32 other = ConnectAccepted();

  // Another process holds it: even a pre-login code waits, uncounted.
  TransactionGates().exclusiveProcess = ProcessOf(holder);
  const UInt64 total = CurrentRequestStatistics().totalRequests;
  SendRequest(other, 61);
  Pass(50);
  EXPECT_FALSE(HasUnread(other));
  EXPECT_EQ(CurrentRequestStatistics().totalRequests, total);

  // The holder's own requests pass meanwhile.
  EXPECT_TRUE(Served(Request(holder, 61), 61));

  // Released: the waiting request is served.
  TransactionGates().exclusiveProcess = 0;
  test::ClientReply reply;
  ASSERT_TRUE(ReadReply(other, &reply));
  EXPECT_TRUE(Served(reply, 61));
}

TEST_F(RequestDispatcherTest, AShortBodyIsRefusedWithTheReadersCode) {
  InstallHandlers({{61, [] {
                      RequestBodyReader body;
                      SInt32 value = 0;
                      if (!body.ReadInt32(&value)) return RefuseShortBody();
                      AnswerOwnCode();
                    }}});
  const SInt32 channel = ConnectAccepted();
  for (const std::vector<UInt8>& body : {std::vector<UInt8>{}, std::vector<UInt8>{1, 2, 3}}) {
    const test::ClientReply reply = Request(channel, 61, body);
    EXPECT_EQ(reply.error, kShortBodyError) << body.size() << " bytes";
    EXPECT_EQ(reply.length, 0);
  }
  EXPECT_TRUE(Served(Request(channel, 61, {0, 0, 0, 7}), 61));
}

}  // namespace
}  // namespace server
