// The running q7server tells a client about itself and its database over
// TCP: the fixture's one table, its files, the date, the start-up values
// and the structure's resource counter (written to the structure's resource
// file by the time the server has quit). Bodies shorter than their layout
// and table numbers the structure does not have are answered in step with
// an error, and the connection serves its next request.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Resources.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;

Bytes InfoServerInt16(SInt16 value) {
  Bytes body(2);
  platform::WriteBE16(body.data(), UInt16(value));
  return body;
}

// Seconds since 1904 of the machine's clock (the server reads the same).
// The server reads the same clock: std::time may read a coarser one, which
// at the turn of a second still says the second before.
UInt32 InfoServerNow() {
  return UInt32(platform::SystemClock().UnixSeconds() + platform::kMacEpochOffset);
}

TEST(InfoRequestsServerTest, ServerAndDatabaseInformationOverTheTestClient) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    q7client::Reply reply;
    // Before a log-in: the compiled-code state and the start-up values,
    // which this server has none of.
    {
      auto anonymous = harness.Connect();
      ASSERT_TRUE(harness.lastConnectSucceeded()) << harness.server().output();
      ASSERT_TRUE(anonymous->Request(193, {}, &reply));
      EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 1}));
      ASSERT_TRUE(anonymous->Request(195, {}, &reply));
      EXPECT_EQ(reply.error, 0);
      EXPECT_EQ(reply.length, 0);
      ASSERT_TRUE(anonymous->Request(51, {}, &reply));
      EXPECT_TRUE(reply.refused()) << "51 needs a log-in";
      EXPECT_TRUE(anonymous->Close());
    }

    auto session = harness.ConnectAsDesigner();
    ASSERT_TRUE(session->Request(51, {}, &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 1}));
    ASSERT_TRUE(session->Request(99, {}, &reply));
    Bytes names(32, 0);
    names[0] = 6;
    std::memcpy(names.data() + 1, "People", 6);
    EXPECT_EQ(reply.data, names);
    // People: two fields, table number 1, and the flag byte of its table
    // list entry (set in the fixture) where the trigger method was.
    ASSERT_TRUE(session->Request(50, InfoServerInt16(1), &reply));
    ASSERT_EQ(reply.error, 0);
    ASSERT_GE(reply.data.size(), 30u);
    EXPECT_EQ(platform::ReadBE16(reply.data.data()), 2);
    EXPECT_EQ(platform::ReadBE16(reply.data.data() + 2), 1);
    EXPECT_EQ(platform::ReadBE16(reply.data.data() + 6), 1);

    ASSERT_TRUE(session->Request(101, {}, &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 1}));
    ASSERT_TRUE(session->Request(102, {}, &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 1})) << "this client's process alone";
    ASSERT_TRUE(session->Request(185, {}, &reply));
    EXPECT_EQ(std::string(reply.data.begin(), reply.data.end()), "Base.Q7D");
    ASSERT_TRUE(session->Request(190, {}, &reply));
    EXPECT_EQ(reply.data, Bytes{0});
    ASSERT_TRUE(session->Request(199, {}, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0) << "the fixture keeps no log";

    // 'STR#' 10135 "Folder names" of the application's resources.
    Bytes named = {'S', 'T', 'R', '#', 12};
    for (char c : std::string("Folder names")) named.push_back(UInt8(c));
    ASSERT_TRUE(session->Request(63, named, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, InfoServerInt16(10135));
    named[4] = 5;
    named.resize(10);
    ASSERT_TRUE(session->Request(63, named, &reply));
    EXPECT_EQ(reply.code(), resNotFound);
    EXPECT_EQ(reply.data, (Bytes{0xFF, 0xFF}));

    // The clock: seconds since 1904 with a body, since midnight without.
    UInt32 before = InfoServerNow();
    ASSERT_TRUE(session->Request(127, {0}, &reply));
    UInt32 after = InfoServerNow();
    ASSERT_EQ(reply.data.size(), 4u);
    const UInt32 seconds = platform::ReadBE32(reply.data.data());
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    before = InfoServerNow();
    ASSERT_TRUE(session->Request(127, {}, &reply));
    after = InfoServerNow();
    ASSERT_EQ(reply.data.size(), 4u);
    const UInt32 sinceMidnight = platform::ReadBE32(reply.data.data());
    if (before % 86400 <= after % 86400) {
      EXPECT_GE(sinceMidnight, before % 86400);
      EXPECT_LE(sinceMidnight, after % 86400);
    }
    ASSERT_TRUE(session->Request(126, {}, &reply));
    ASSERT_EQ(reply.data.size(), 6u);
    DateTimeRec today{};
    SecondsToDate(after, &today);
    EXPECT_EQ(platform::ReadBE16(reply.data.data() + 4), today.year);

    // The structure's counter is made with 0 at the first request.
    ASSERT_TRUE(session->Request(117, {}, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
    EXPECT_TRUE(session->Close());
  }
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  const SInt16 companion = platform::OpenResFileAtPath(harness.folder() + "/Base.RSR", fsRdPerm);
  ASSERT_GT(companion, 0);
  Handle counter = Get1Resource('Q7Q7', 0);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(GetHandleSize(counter), 4);
  CloseResFile(companion);
}

// Hostile rows of these requests: each answered in step with a clear error
// (-1 for a body shorter than its layout or a name longer than its body,
// -9972 for a table the structure does not have), after which the same
// connection answers the table count.
TEST(InfoRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  {
    auto session = harness.ConnectAsDesigner();
    struct Row {
      const char* name;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    constexpr SInt16 kTableOutOfRange = -9972;
    const Row rows[] = {
        {"50 without a table", 50, {}, -1},
        {"50 with half a table number", 50, {1}, -1},
        {"50 table 0", 50, InfoServerInt16(0), kTableOutOfRange},
        {"50 past the count", 50, InfoServerInt16(2), kTableOutOfRange},
        {"50 negative", 50, InfoServerInt16(-32768), kTableOutOfRange},
        {"63 without a name", 63, {'S', 'T', 'R', '#'}, -1},
        {"63 name longer than the body", 63, {'S', 'T', 'R', '#', 200, 'F', 'o'}, -1},
        {"130 with 31 bytes", 130, Bytes(31, 0xFF), -1},
        {"134 without a table", 134, {}, -1},
        {"134 past the count", 134, InfoServerInt16(2), kTableOutOfRange},
        {"134 reset of a table past the count", 134, InfoServerInt16(-2), kTableOutOfRange},
        {"134 table 0", 134, InfoServerInt16(0), kTableOutOfRange},
        {"142 without a table", 142, {0}, -1},
        {"142 past the count", 142, InfoServerInt16(32767), kTableOutOfRange},
        {"150 with 3 bytes", 150, {0, 0, 1}, -1},
        {"168 with 37 bytes", 168, Bytes(37, 0), -1},
        {"169 with only a type", 169, {'F', 'I', 'Q', '7'}, -1},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      q7client::Reply reply;
      ASSERT_TRUE(session->Request(row.code, row.body, &reply)) << harness.server().output();
      EXPECT_EQ(reply.code(), row.error);
      EXPECT_EQ(reply.length, 0);
      ASSERT_TRUE(session->Request(51, {}, &reply));
      EXPECT_EQ(reply.data, (Bytes{0, 1}));
    }
    // Well-formed bodies of the same requests are served.
    q7client::Reply reply;
    ASSERT_TRUE(session->Request(130, Bytes(32, 0), &reply));
    EXPECT_EQ(reply.error, 0);
    ASSERT_TRUE(session->Request(134, InfoServerInt16(-1), &reply));
    EXPECT_EQ(reply.error, 0);
    ASSERT_TRUE(session->Request(142, InfoServerInt16(1), &reply));
    EXPECT_EQ(reply.data, (Bytes{0, 0, 0, 0}));
    ASSERT_TRUE(session->Request(150, {0, 0, 0, 10}, &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_TRUE(session->Close());
  }
  EXPECT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
}

}  // namespace
