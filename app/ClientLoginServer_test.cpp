// The running server's log-in and registry requests, over TCP on
// 127.0.0.1: a plain connection gets a mask from the handshake and is masked
// from then on, and two client machines message each other through the
// registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace app {
namespace {

TEST(ClientLoginServerTest, PlainConnectionsAreMaskedAndMachinesMessageEachOther) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  std::unique_ptr<q7client::ClientSession> machines[2];
  for (auto& machine : machines) {
    machine = harness.Connect();
    ASSERT_TRUE(harness.lastConnectSucceeded());
    q7client::HandshakeAnswer answer;
    ASSERT_TRUE(machine->Handshake(true, &answer));
    EXPECT_EQ(answer.version, q7client::kServerVersionWord);
    EXPECT_NE(answer.mask, 0u) << "a plain TCP peer is masked";
    // The fixture has no passwords: any log-in is the Designer's.
    SInt16 result = 1;
    ASSERT_TRUE(machine->Login("Designer", "", &result));
    EXPECT_EQ(result, 0);
    q7client::Reply reply;
    ASSERT_TRUE(machine->Request(q7client::kRegisterClientRequest,
                                 q7client::RegisterBody("desk", "Team"), &reply));
    EXPECT_EQ(reply.data, q7client::Bytes{1});
  }

  q7client::Reply reply;
  ASSERT_TRUE(machines[0]->Request(q7client::kListClientsRequest, {}, &reply));
  std::vector<q7client::RegisteredClient> list;
  ASSERT_TRUE(q7client::ParseClientList(reply.data, &list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Team");

  const q7client::Bytes payload = {'h', 'e', 'l', 'l', 'o', ' ', 't', 'e', 'a', 'm'};
  const q7client::Bytes message = q7client::PostBody("Team", payload);
  ASSERT_TRUE(machines[0]->Request(q7client::kPostMessageRequest, message, &reply));
  EXPECT_EQ(reply.error, 0);
  for (auto& machine : machines) {
    ASSERT_TRUE(machine->Request(q7client::kFetchMessageRequest, {}, &reply));
    ASSERT_EQ(reply.data.size(), message.size());
    EXPECT_TRUE(std::equal(message.begin(), message.begin() + 128, reply.data.begin()));
    EXPECT_EQ(platform::ReadBE32(reply.data.data() + 128), 1u) << "the serial number";
    ASSERT_TRUE(machine->Request(q7client::kFetchMessageRequest, {}, &reply));
    EXPECT_EQ(reply.length, 0) << "each machine gets the message once";
  }

  for (auto& machine : machines) EXPECT_TRUE(machine->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Wrong passwords for the Clerk and random checks of request 73 from
// 127.0.0.1 leave the Administrator's log-in from that address unhindered:
// the wait belongs to the user who failed.
TEST(ClientLoginServerTest, OneUsersWrongPasswordsDoNotHoldUpAnother) {
  apptest::ServerHarness harness("", apptest::HarnessDatabase::kSample);
  ASSERT_TRUE(harness.Start());
  for (int i = 0; i < 6; ++i) {
    auto session = harness.Connect();
    q7client::HandshakeAnswer answer;
    ASSERT_TRUE(session->Handshake(true, &answer));
    SInt16 result = 0;
    ASSERT_TRUE(session->Login("Clerk", "wrong", &result));
    EXPECT_EQ(result, q7client::kLoginWrongUserOrPassword);
  }
  auto guest = harness.ConnectAs("Guest");
  UInt32 seed = 7;
  for (int i = 0; i < 10; ++i) {
    q7client::Bytes body(18);
    for (UInt8& b : body) b = UInt8((seed = seed * 1103515245 + 12345) >> 16);
    q7client::Reply reply;
    ASSERT_TRUE(guest->Request(73, body, &reply));
  }

  const long long start = apptest::MonotonicMilliseconds();
  auto administrator = harness.ConnectAs("Administrator");
  // The address's sixteen failures would have made it wait 30 s; a second
  // is room enough for a loaded machine.
  EXPECT_LT(apptest::MonotonicMilliseconds() - start, 1000);
  EXPECT_TRUE(administrator->Close());
  EXPECT_TRUE(guest->Close());
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
}  // namespace app
