// The running q7server shutting down under a connected test client: the
// quit signal gives the client a minute, which the client hears with its
// next reply, and new clients are turned away; when the client leaves, the
// server does not wait out the minute.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"

namespace {

using apptest::ServerHarness;
using q7client::Reply;

// The seconds of each shut-down notice a reply carried.
std::vector<SInt32> ShutdownSecondsOf(const Reply& reply) {
  std::vector<SInt32> seconds;
  for (const q7client::Notice& n : reply.notices)
    if (const auto* notice = std::get_if<q7client::ShutdownNotice>(&n))
      seconds.push_back(notice->seconds);
  return seconds;
}

// A running server with one test client connected and past its handshake.
class ServerShutdownServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.Start());
    session_ = harness_.Connect();
    ASSERT_TRUE(harness_.lastConnectSucceeded()) << DescribeSessionError(session_->lastError());
    q7client::HandshakeAnswer handshake;
    ASSERT_TRUE(session_->Handshake(true, &handshake));
  }

  ServerHarness harness_;
  std::unique_ptr<q7client::ClientSession> session_;
};

TEST_F(ServerShutdownServer, AnInterruptGivesAConnectedClientItsMinuteAndEndsWhenItLeaves) {
  harness_.server().Signal(SIGINT);
  // The countdown's first figures come once the client processes were told;
  // on a loaded machine the first line may already be a second into the
  // minute.
  ASSERT_TRUE(harness_.server().WaitFor(" s: 1 client(s)"));

  // The built-in component takes no new client meanwhile.
  auto late = harness_.Connect();
  EXPECT_FALSE(harness_.lastConnectSucceeded());

  Reply reply;
  ASSERT_TRUE(session_->EnableNotices(&reply));
  const std::vector<SInt32> told = ShutdownSecondsOf(reply);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_GT(told[0], 0);
  EXPECT_LE(told[0], 60);
  // Told once: the next reply comes without it.
  ASSERT_TRUE(session_->EnableNotices(&reply));
  EXPECT_TRUE(ShutdownSecondsOf(reply).empty());

  ASSERT_TRUE(session_->Close());
  // Well inside the minute: the server goes as soon as its last client has.
  EXPECT_EQ(harness_.server().Exit(20000), 0);
}

// A second quit signal while the minute runs leaves its end where it was:
// the server says how much of it is left rather than starting it again.
TEST_F(ServerShutdownServer, ASecondSignalKeepsTheEndOfTheMinute) {
  harness_.server().Signal(SIGTERM);
  const size_t first = harness_.server().WaitForFrom(0, " s: 1 client(s)");
  ASSERT_NE(first, std::string::npos);
  // The countdown's next refresh comes five seconds on.
  ASSERT_NE(harness_.server().WaitForFrom(first + 1, " s: 1 client(s)", 20000), std::string::npos);
  harness_.server().Signal(SIGTERM);
  std::string rest;
  ASSERT_TRUE(harness_.server().WaitForLine("it keeps its end in ", &rest));
  const long left = std::strtol(rest.c_str(), nullptr, 10);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 56) << "five seconds of the minute are gone";
  EXPECT_EQ(harness_.server().output().find("it now ends in"), std::string::npos);

  ASSERT_TRUE(session_->Close());
  EXPECT_EQ(harness_.server().Exit(20000), 0);
}

}  // namespace
