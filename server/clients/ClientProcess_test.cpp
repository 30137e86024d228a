// The client process on the loopback component: the status word, the
// connection methods, the groups of client machines, and the request
// framing with its masking and body caps.
#include "server/clients/ClientProcess.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientServerState.h"

namespace server {
namespace {

TEST(XorMaskBufferTest, MasksWholeBigEndianWordsAndLeavesTheTail) {
  // Byte 0 of every word goes with the mask's most significant byte.
  UInt8 body[7] = {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77};
  XorMaskBuffer(body, 7, 0xA1B2C3D4);
  const UInt8 masked[7] = {0xB1, 0x92, 0xF3, 0x94, 0x55, 0x66, 0x77};
  EXPECT_EQ(std::vector<UInt8>(body, body + 7), std::vector<UInt8>(masked, masked + 7));
  XorMaskBuffer(body, 7, 0xA1B2C3D4);
  const UInt8 clear[7] = {0x10, 0x20, 0x30, 0x40, 0x55, 0x66, 0x77};
  EXPECT_EQ(std::vector<UInt8>(body, body + 7), std::vector<UInt8>(clear, clear + 7));

  // Under one word, and non-positive lengths, nothing changes.
  for (SInt32 length : {3, 0, -4}) {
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
std::vector<MethodCall> gMethodCalls;
SInt32 gOpenMethodResult = 0;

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
    CurrentClientServerHooks().runConnectionMethod = StandInConnectionMethod;
  }
  void TearDown() override {
    CurrentClientServerHooks() = ClientServerHooks{};
    ClientProcessFixture::TearDown();
  }
  std::vector<SInt16> Members(SInt16 group) {
    const ClientGroupEntry* entry = ClientGroupAt(group);
    return entry != nullptr ? entry->members : std::vector<SInt16>{};
  }
};

TEST_F(ClientProcessTest, AnAcceptedConnectionGetsStatusZeroAfterTheOpenMethod) {
  const SInt32 channel = ConnectClient();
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
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(channel)), 2);
  EXPECT_NE(LastClientStartTick, 0u);

  // The client closes: the close method runs once, the group goes.
  CloseLoopbackChannel(channel);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  ASSERT_EQ(gMethodCalls.size(), 2u);
  EXPECT_EQ(gMethodCalls[1].slot, kConnectionCloseMethodSlot);
  EXPECT_EQ(CountClientGroups(), 1);
  EXPECT_TRUE(ClosedByServer(channel));
}

TEST_F(ClientProcessTest, ARefusedConnectionIsClosedAfterItsPauseWithoutTheCloseMethod) {
  gOpenMethodResult = 1;
  const SInt32 channel = ConnectClient();
  std::vector<UInt8> status;
  ASSERT_TRUE(ReadRawMessage(channel, &status));
  EXPECT_EQ(status, (std::vector<UInt8>{0xFF, 0xF4}));
  EXPECT_EQ(CountClientGroups(), 1);  // it left its group at once
  const UInt32 refusedAt = ::TickCount();

  ASSERT_TRUE(StepUntil([&] { return ClosedByServer(channel); }, 1000));
  const UInt32 waited = ::TickCount() - refusedAt;
  EXPECT_GE(waited, UInt32(kRefusedConnectionPauseTicks - 2));
  EXPECT_LE(waited, UInt32(kRefusedConnectionPauseTicks + 5));
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  ASSERT_EQ(gMethodCalls.size(), 1u);  // only the open method
}

TEST_F(ClientProcessTest, GroupsFollowTheClientMachines) {
  // Full clients of one machine share one group however many connect.
  const SInt32 full = ConnectAccepted();
  std::vector<SInt32> fullChannels{full};
  for (int i = 0; i < 7; ++i) fullChannels.push_back(ConnectAccepted(MachineOf(full)));
  EXPECT_EQ(CountClientGroups(), 2);
  EXPECT_EQ(Members(2).size(), 8u);

  // An API machine's group holds six; the seventh starts a new group, the
  // eighth joins the newest.
  const SInt32 api = ConnectAccepted();
  ContextOf(api)->apiConnection = 1;
  std::vector<SInt32> apiChannels{api};
  for (int i = 0; i < 7; ++i) apiChannels.push_back(ConnectAccepted(MachineOf(api)));
  ASSERT_EQ(CountClientGroups(), 4);
  EXPECT_EQ(Members(3).size(), kApiGroupMembers);
  EXPECT_EQ(Members(4),
            (std::vector<SInt16>{ProcessOf(apiChannels[6]), ProcessOf(apiChannels[7])}));

  // The last process of the full machine ends: its group and its notices
  // go, and the later groups move down.
  ClientGroupAt(2)->notices.push_back(ClientNotice{'TEST', 1, 2, 1, 0});
  for (SInt32 channel : fullChannels) CloseLoopbackChannel(channel);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(fullChannels.back()); }));
  ASSERT_TRUE(StepUntil([&] { return CountClientGroups() == 3; }));
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(api)), 2);
  EXPECT_EQ(FindClientGroupOfProcess(ProcessOf(apiChannels[7])), 3);
  EXPECT_TRUE(ClientGroupAt(2)->notices.empty());
  EXPECT_EQ(Members(1), (std::vector<SInt16>{1, 2, 3}));
}

}  // namespace
}  // namespace server
