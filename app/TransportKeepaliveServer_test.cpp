// The running q7server against a client that asks for keepalives every tick
// and answers each one: before and after log-in the server sends them no
// more often than its shortest allowed interval, and logs the peer once.
#include <gtest/gtest.h>

#include <string>

#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"

namespace {

using apptest::ServerHarness;

size_t KeepaliveCountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(TransportKeepaliveServer, APeerAskingEveryTickIsKeptToTheShortestInterval) {
  ServerHarness harness("tcp-min-keepalive-seconds = 2\n");
  ASSERT_TRUE(harness.Start());
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn ? "after log-in" : "before log-in");
    auto session = loggedIn ? harness.ConnectAsDesigner() : harness.Connect();
    ASSERT_TRUE(harness.lastConnectSucceeded());
    q7client::ClientConnection* connection = session->connection();
    ASSERT_NE(connection, nullptr);
    connection->AnnounceKeepalive(1);
    // A second and a half of real time, the client announcing one tick in
    // every keepalive it sends and answering every keepalive the server
    // sends: one tick would bring about ninety of them, two seconds one (the
    // first goes out at once).
    const long long end = apptest::MonotonicMilliseconds() + 1500;
    while (apptest::MonotonicMilliseconds() < end) connection->Pump(10);
    EXPECT_GE(connection->keepalivesReceived(), 1u);
    EXPECT_LE(connection->keepalivesReceived(), 2u);
    EXPECT_TRUE(session->Close());
  }
  // Once per peer, however often it asked.
  ASSERT_TRUE(harness.server().WaitFor("every 120 instead"));
  EXPECT_EQ(KeepaliveCountOf(harness.server().output(), "asked for a keepalive every 1 tick(s)"),
            2u);
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
