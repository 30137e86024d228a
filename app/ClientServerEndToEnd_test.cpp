// The running q7server and the test client over 127.0.0.1: a whole session
// (greeting, channel, status word, handshake, log-in, requests with notices,
// close), two channels of one machine sharing its connection group, and the
// end of a server with no client on SIGINT.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

Bytes Int32Body(SInt32 value) {
  Bytes b(4);
  platform::WriteBE32(b.data(), UInt32(value));
  return b;
}

// The kind-3 notices a reply carried (empty when none came).
std::vector<q7client::ChangeNotices> ChangeNoticesOf(const Reply& reply) {
  std::vector<q7client::ChangeNotices> found;
  for (const q7client::Notice& n : reply.notices)
    if (const auto* changes = std::get_if<q7client::ChangeNotices>(&n)) found.push_back(*changes);
  return found;
}

// One TCP connection (one client machine) with its greeting checked.
::testing::AssertionResult ConnectMachine(q7client::ClientConnection& machine, UInt16 port) {
  if (!machine.Connect("127.0.0.1", port)) return ::testing::AssertionFailure() << "no socket";
  if (!machine.PumpUntil([&] { return machine.state() == q7client::ConnectionState::kReady; },
                         ServerHarness::kClientWaitMs))
    return ::testing::AssertionFailure() << "no greeting";
  return ::testing::AssertionSuccess();
}

// A session on a new channel of a machine, its status word read.
std::unique_ptr<ClientSession> OpenSession(q7client::ClientConnection& machine, bool api = false) {
  const UInt16 channel = machine.OpenChannel();
  if (channel == 0) return nullptr;
  q7client::SessionOptions options;
  options.api = api;
  options.timeoutMs = ServerHarness::kClientWaitMs;
  options.pumpWaitMs = 20;
  auto session = std::make_unique<ClientSession>(q7client::ChannelPipe(&machine, channel), options);
  if (!session->ReadStatus()) return nullptr;
  return session;
}

// The handshake then a log-in as the Designer (the fixture has no
// passwords, so any user is let in as user 1).
::testing::AssertionResult HandshakeAndLogIn(ClientSession& session) {
  q7client::HandshakeAnswer answer;
  if (!session.Handshake(true, &answer))
    return ::testing::AssertionFailure()
           << "handshake: " << q7client::DescribeSessionError(session.lastError());
  SInt16 result = -1;
  if (!session.Login("Designer", "", &result))
    return ::testing::AssertionFailure()
           << "log-in: " << q7client::DescribeSessionError(session.lastError());
  if (result != 0) return ::testing::AssertionFailure() << "log-in answered " << result;
  return ::testing::AssertionSuccess();
}

TEST(ClientServerEndToEnd, AFullClientSessionFromGreetingToClose) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());

  q7client::ClientConnection machine;
  ASSERT_TRUE(ConnectMachine(machine, harness.port()));
  EXPECT_EQ(machine.serverName(), "Base");
  auto session = OpenSession(machine);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->status(), q7client::kStatusAccepted);

  // The long handshake over a plain connection: both version words, a mask
  // that is never 0 on a plain peer, and the start-up values and text the
  // fixture's application does not have.
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(session->Handshake(true, &answer));
  EXPECT_TRUE(answer.isLong);
  EXPECT_EQ(answer.leading, 0);
  EXPECT_EQ(answer.version, q7client::kServerVersionWord);
  EXPECT_EQ(answer.versionAgain, q7client::kServerVersionWord);
  EXPECT_NE(answer.mask, 0u);
  EXPECT_EQ(answer.mask & q7client::kMaskConstant, q7client::kMaskConstant);
  EXPECT_EQ(answer.compiled, 0);
  EXPECT_EQ(answer.serverText, "");
  EXPECT_EQ(session->mask(), answer.mask);

  // The log-in goes masked; the database has no passwords.
  SInt16 result = -1;
  ASSERT_TRUE(session->Login("Designer", "", &result));
  EXPECT_EQ(result, 0);

  // A protocol check answers -32000 through the masked reply data.
  Reply check;
  ASSERT_TRUE(session->Request(q7client::kProtocolCheckRequest, Int32Body(7), &check));
  EXPECT_EQ(check.error, 0);
  ASSERT_EQ(check.length, 2);
  EXPECT_EQ(check.data, (Bytes{0x83, 0x00}));
  EXPECT_TRUE(check.notices.empty());

  // Notices switched on, then a notice asked for: the reply to 41 carries
  // one blank entry and the trailer, kind 4, stamped like the entry.
  Reply enabled;
  ASSERT_TRUE(session->EnableNotices(&enabled));
  EXPECT_EQ(enabled.error, 0);
  EXPECT_EQ(enabled.length, 0);
  Reply asked;
  ASSERT_TRUE(session->Request(q7client::kNoticeRequest, Bytes{1}, &asked));
  EXPECT_EQ(asked.error, 0);
  const auto changes = ChangeNoticesOf(asked);
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_EQ(changes[0].entries.size(), 1u);
  EXPECT_EQ(changes[0].entries[0].objectId, 0u);
  EXPECT_EQ(changes[0].entries[0].kind, 0);
  EXPECT_EQ(changes[0].trailer.kind, q7client::kTrailerEntryKind);
  EXPECT_EQ(changes[0].trailer.fileStamp, changes[0].entries[0].fileStamp);
  EXPECT_NE(changes[0].trailer.objectId, 0u);  // seconds since 1904

  // The notice went out once: the next reply has none.
  Reply again;
  ASSERT_TRUE(session->Request(q7client::kProtocolCheckRequest, Int32Body(7), &again));
  EXPECT_TRUE(again.notices.empty());

  // Request 1 answers, then the server closes the channel.
  ASSERT_TRUE(session->Close());
  EXPECT_TRUE(
      machine.PumpUntil([&] { return !session->pipe()->Open(); }, ServerHarness::kClientWaitMs));
  machine.Disconnect();

  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Channels of one TCP connection are one client machine: one group, whose
// notices switch on for all of its processes at once, and whose registration
// in the client registry is one. A second machine is a group of its own.
TEST(ClientServerEndToEnd, ChannelsOfOneMachineShareItsGroup) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());

  q7client::ClientConnection first, second;
  ASSERT_TRUE(ConnectMachine(first, harness.port()));
  ASSERT_TRUE(ConnectMachine(second, harness.port()));
  auto a = OpenSession(first);
  auto b = OpenSession(first);
  auto c = OpenSession(second);
  ASSERT_TRUE(a && b && c);
  for (ClientSession* s : {a.get(), b.get(), c.get()}) ASSERT_TRUE(HandshakeAndLogIn(*s));

  // Only `a` switches notices on; `b` shares its group, `c` does not.
  Reply reply;
  ASSERT_TRUE(a->EnableNotices(&reply));
  ASSERT_TRUE(b->Request(q7client::kNoticeRequest, Bytes{1}, &reply));
  EXPECT_EQ(ChangeNoticesOf(reply).size(), 1u) << "b's group has its notices on";
  ASSERT_TRUE(c->Request(q7client::kNoticeRequest, Bytes{1}, &reply));
  EXPECT_TRUE(ChangeNoticesOf(reply).empty()) << "c's group has not";

  // One registration per machine: b's own 173 changes nothing.
  ASSERT_TRUE(
      a->Request(q7client::kRegisterClientRequest, q7client::RegisterBody("a", "alpha"), &reply));
  EXPECT_EQ(reply.data, Bytes{1});
  ASSERT_TRUE(
      b->Request(q7client::kRegisterClientRequest, q7client::RegisterBody("b", "beta"), &reply));
  EXPECT_EQ(reply.error, 0);
  EXPECT_TRUE(reply.data.empty());
  ASSERT_TRUE(
      c->Request(q7client::kRegisterClientRequest, q7client::RegisterBody("c", "gamma"), &reply));
  EXPECT_EQ(reply.data, Bytes{1});
  ASSERT_TRUE(b->Request(q7client::kListClientsRequest, {}, &reply));
  std::vector<q7client::RegisteredClient> clients;
  ASSERT_TRUE(q7client::ParseClientList(reply.data, &clients));
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].name, "gamma");  // newest first
  EXPECT_EQ(clients[1].name, "alpha");

  // b unregisters its machine, which was registered by a.
  ASSERT_TRUE(b->Request(q7client::kUnregisterClientRequest, {}, &reply));
  ASSERT_TRUE(c->Request(q7client::kListClientsRequest, {}, &reply));
  ASSERT_TRUE(q7client::ParseClientList(reply.data, &clients));
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_EQ(clients[0].name, "gamma");

  first.Disconnect();
  second.Disconnect();
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// SIGINT ends a published server that no client has reached with exit 0.
TEST(ClientServerEndToEnd, AnInterruptEndsAServerWithNoClient) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// The bundled sample served as the data requests' tests use it: its users
// log in with their published passwords on both kinds of connection, and its
// three tables start empty in a data file the opening made.
TEST(ClientServerEndToEnd, TheSampleDatabaseIsServedWithItsUsers) {
  ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  for (const bool api : {false, true}) {
    SCOPED_TRACE(api ? "API" : "full");
    for (const char* user : {"Designer", "Clerk"}) {
      auto session = harness.ConnectAs(user, api);
      for (const SInt16 table : {1, 2, 3}) {
        Reply reply;
        ASSERT_TRUE(session->Request(18, Bytes{0, UInt8(table)}, &reply))
            << harness.server().output();
        EXPECT_EQ(reply.error, 0);
        EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
      }
    }
  }
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
