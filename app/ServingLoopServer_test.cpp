// The running server's main loop between requests, counted from the outside:
// a logged-in client sends request 51 five times a second, and the server's
// system calls over that second (strace on every thread) show it asleep in
// its event wait between the replies, not polling its sockets in a loop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/ServerHarnessForTests.h"
#include "app/SyscallCountsForTests.h"
#include "client/ClientSession.h"

namespace {

using apptest::ServerHarness;

// After a request the network counts as active for 20 ticks, and while no
// process has anything to do the loop sleeps to the next tick: about one
// wait a tick, fewer once the timeouts grow. A loop that passes again at once
// makes thousands a second (hundreds even under strace).
TEST(ServingLoopServerTest, BetweenRequestsTheServerSleepsInItsEventWait) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto session = harness.ConnectAsDesigner();
  apptest::SyscallCount count;
  ASSERT_TRUE(count.Start(harness.server().pid()))
      << "strace cannot trace the server (scripts/install-deps installs it)";
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < 5; ++k) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(200 * k));
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(51, {}, &reply));
    EXPECT_EQ(reply.error, 0);
  }
  std::this_thread::sleep_until(start + std::chrono::seconds(1));
  ASSERT_TRUE(count.Stop());
  // 60 ticks: a pass or two a tick, a few more calls per request (its
  // wake, its reply), each pass stepping the connection and the listener.
  EXPECT_LE(count.Calls("epoll_wait"), 200);
  EXPECT_LE(count.Calls("recvfrom"), 400);
  EXPECT_LE(count.Calls("accept4"), 200);
  EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
