// The running server answers a client over TCP through its dispatcher and
// reply sender: codes nobody serves are refused in step, request 34 checks
// the protocol and enables notices, and request 41's notice comes ahead of
// its reply.
#include <gtest/gtest.h>

#include <variant>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"

namespace {

using apptest::ServerHarness;

TEST(ClientRepliesServerTest, RefusalsTheProtocolCheckAndANoticeOverTcp) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.Connect();
    ASSERT_TRUE(harness.lastConnectSucceeded()) << harness.server().output();
    ASSERT_EQ(session->status(), 0);
    q7client::Reply reply;

    // Refused before the log-in, and the connection stays in step.
    for (const SInt16 code : {SInt16(0), SInt16(202), SInt16(-1), SInt16(32767), SInt16(2)}) {
      ASSERT_TRUE(session->Request(code, {}, &reply)) << code << harness.server().output();
      EXPECT_EQ(reply.error, 0) << code;
      EXPECT_TRUE(reply.refused()) << code;
    }

    ASSERT_TRUE(session->Request(34, {0x00, 0x00, 0x00, 0x07}, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, (q7client::Bytes{0x83, 0x00}));

    ASSERT_TRUE(session->EnableNotices(&reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);

    // 41 queues a blank notice, which its own reply carries.
    ASSERT_TRUE(session->Request(41, {1}, &reply));
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(reply.notices.size(), 1u);
    const auto* notices = std::get_if<q7client::ChangeNotices>(&reply.notices[0]);
    ASSERT_NE(notices, nullptr);
    ASSERT_EQ(notices->entries.size(), 1u);
    EXPECT_EQ(notices->entries[0], q7client::NoticeEntry{});
    EXPECT_EQ(notices->trailer.kind, 4);
    EXPECT_NE(notices->trailer.objectId, 0u);

    // Delivered once.
    ASSERT_TRUE(session->Request(0, {}, &reply));
    EXPECT_TRUE(reply.notices.empty());
    EXPECT_TRUE(reply.refused());
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
