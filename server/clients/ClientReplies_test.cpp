// The reply sender on client processes of the loopback component: the
// reply's framing and masking, the messages that go ahead of it (change
// notices, the shut-down countdown, pending data) and requests 34 and 41.
// Expected bytes are written out by hand.
#include "server/clients/ClientReplies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/RequestDispatcher.h"

namespace server {
namespace {

using Bytes = std::vector<UInt8>;

// Request 61 runs whatever the test puts here, in the client's process.
std::function<void()> gStandIn;
void RunStandIn() { gStandIn(); }

constexpr SInt16 kStandInCode = 61;

class ClientReplyTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    InstallNoticeRequests();
    InstallHandlers({{kStandInCode, RunStandIn}});
    gStandIn = [] { SendClientReply(nullptr, 0, noErr); };
  }
  void TearDown() override {
    gStandIn = nullptr;
    ClientProcessFixture::TearDown();
  }

  // Sends a request and answers every byte the server sent for it, as it
  // sent them, once `expected` bytes have come and nothing more follows.
  Bytes RawAnswer(SInt32 channel, SInt16 code, size_t expected, Bytes body = {}) {
    SendRequest(channel, code, std::move(body));
    Bytes all;
    Bytes message;
    while (all.size() < expected && ReadRawMessage(channel, &message))
      all.insert(all.end(), message.begin(), message.end());
    Pass(5);
    while (HasUnread(channel) && ReadRawMessage(channel, &message))
      all.insert(all.end(), message.begin(), message.end());
    return all;
  }
  SInt16 GroupOf(SInt32 channel) { return FindClientGroupOfProcess(ProcessOf(channel)); }
  ClientGroupEntry& Group(SInt32 channel) { return *ClientGroupAt(GroupOf(channel)); }
  void EnableNotices(SInt32 channel) {
    const test::ClientReply reply = Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4});  // -4444
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
  }
};

TEST_F(ClientReplyTest, ReplyFramingAndErrorWords) {
  struct Case {
    const char* name;
    const void* data;
    SInt32 length;
    SInt16 error;
    Bytes expected;
  };
  // Never read: a reply with no data must not touch its pointer.
  const void* unreadable = reinterpret_cast<const void*>(std::uintptr_t(1));
  const Case cases[] = {
      {"empty", unreadable, 0, 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"refused", unreadable, -1, 0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"error -1", nullptr, 0, -1, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      // The notice kinds never appear as an error word.
      {"error 3", nullptr, 0, 3, {0x8A, 0xCD, 0x00, 0x00, 0x00, 0x00}},
      {"error 4", nullptr, -1, 4, {0x8A, 0xCC, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"error 5", nullptr, 0, 5, {0x8A, 0xCB, 0x00, 0x00, 0x00, 0x00}},
      {"error 6", nullptr, 0, 6, {0x00, 0x06, 0x00, 0x00, 0x00, 0x00}},
  };
  const SInt32 channel = ConnectAccepted();
  for (const Case& c : cases) {
    gStandIn = [&c] { SendClientReply(c.data, c.length, c.error); };
    EXPECT_EQ(RawAnswer(channel, kStandInCode, c.expected.size()), c.expected) << c.name;
  }
}

TEST_F(ClientReplyTest, ReplyDataIsMaskedOnTheWireAndTheCallersBufferComesBack) {
  const SInt32 channel = ConnectAccepted();
  UInt8 data[7] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
  gStandIn = [&data] { SendClientReply(data, sizeof data, noErr); };
  struct Case {
    UInt32 mask;
    Bytes expected;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}},
      // Byte 0 of the word with the mask's high byte; the last 3 bytes clear.
      {0x11223344, {0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x50, 0x60, 0x70, 0x00, 'E', 'F', 'G'}},
  };
  for (const Case& c : cases) {
    SetChannelMask(channel, c.mask);
    EXPECT_EQ(RawAnswer(channel, kStandInCode, c.expected.size()), c.expected) << c.mask;
    EXPECT_EQ(Bytes(data, data + 7), (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G'})) << c.mask;
  }
}

TEST_F(ClientReplyTest, NoticesWaitForRequest34AndGoOutOnceWithTheirTrailer) {
  const SInt32 channel = ConnectAccepted();
  const SInt16 group = GroupOf(channel);
  ASSERT_GE(group, 2);
  QueueClientNotice(group, 'FIQ7', 5, 0xA1B2C3D4, 1);
  QueueClientNotice(group, 'FIQ7', 5, 0xA1B2C3D4, 1);  // the same: kept once
  QueueClientNotice(group, 'PRQ7', 0, 0x01020304, 2);

  // Not enabled yet: the reply goes alone and the notices stay queued.
  EXPECT_EQ(RawAnswer(channel, kStandInCode, 6), Bytes(6, 0));
  EXPECT_EQ(Group(channel).notices.size(), 2u);

  // Request 34 with -4444 enables them; its own reply carries them.
  UInt32 before = 0;
  ::GetDateTime(&before);
  const Bytes answer = RawAnswer(channel, 34, 6 + 36 + 6, {0xFF, 0xFF, 0xEE, 0xA4});
  UInt32 after = 0;
  ::GetDateTime(&after);
  ASSERT_EQ(answer.size(), 48u);
  const UInt32 seconds = platform::ReadBE32(&answer[6 + 24]);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
  const Bytes expected = {
      0x00, 0x03, 0x00, 0x00, 0x00, 0x24,  // kind 3, 12 x (2 + 1) bytes
      'F', 'I', 'Q', '7', 0x00, 0x05, 0xA1, 0xB2, 0xC3, 0xD4, 0x01, 0x00,  //
      'P', 'R', 'Q', '7', 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x02, 0x00,  //
      // Trailer: the seconds, the first entry's stamp, kind 4.
      UInt8(seconds >> 24), UInt8(seconds >> 16), UInt8(seconds >> 8), UInt8(seconds), 0x00, 0x00,
      0xA1, 0xB2, 0xC3, 0xD4, 0x04, 0x00,  //
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // the reply to 34
  };
  EXPECT_EQ(answer, expected);

  // Delivered once.
  EXPECT_EQ(RawAnswer(channel, kStandInCode, 6), Bytes(6, 0));
}

TEST_F(ClientReplyTest, ProtocolCheckAndNoticeRequest) {
  const SInt32 channel = ConnectAccepted();
  // 34 with any other value answers -32000.
  EXPECT_EQ(RawAnswer(channel, 34, 8, {0x00, 0x00, 0x00, 0x07}),
            (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x83, 0x00}));
  // A body too short for its int32 changes nothing.
  EXPECT_EQ(RawAnswer(channel, 34, 6, {0xFF, 0xFF}), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Group(channel).noticesEnabled, 0);
  EnableNotices(channel);

  // 41 with an empty body queues nothing.
  EXPECT_EQ(RawAnswer(channel, 41, 6), Bytes(6, 0));

  // With a body, one blank notice; its reply carries it with the trailer.
  const Bytes answer = RawAnswer(channel, 41, 6 + 24 + 6, {1});
  ASSERT_EQ(answer.size(), 36u);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 18),
            (Bytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(answer[6 + 12 + 10], 4);  // the trailer's kind

  // With a notice already queued, 41 adds none.
  QueueClientNotice(GroupOf(channel), 'WNQ7', 0, 7, 1);
  const Bytes one = RawAnswer(channel, 41, 6 + 24 + 6, {1});
  ASSERT_EQ(one.size(), 36u);
  EXPECT_EQ(platform::ReadBE32(&one[2]), 24u);
  EXPECT_EQ(platform::ReadBE32(&one[6]), UInt32('WNQ7'));
}

TEST_F(ClientReplyTest, TheShutDownCountdownReachesEachMachineOnce) {
  const SInt32 first = ConnectAccepted();
  const SInt32 second = ConnectAccepted(MachineOf(first));
  const SInt32 elsewhere = ConnectAccepted();
  ASSERT_EQ(GroupOf(first), GroupOf(second));
  for (const SInt32 channel : {first, second, elsewhere}) {
    ContextOf(channel)->shutdownNoticePending = 1;
    ContextOf(channel)->shutdownNoticeSeconds = 45;
  }
  const Bytes countdown = {0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(RawAnswer(first, kStandInCode, 12), countdown);
  EXPECT_EQ(ContextOf(second)->shutdownNoticePending, 0);
  EXPECT_EQ(RawAnswer(second, kStandInCode, 6), Bytes(6, 0));
  // Another machine still gets its own.
  EXPECT_EQ(RawAnswer(elsewhere, kStandInCode, 12), countdown);

  // -1 says the shut-down was cancelled.
  ContextOf(first)->shutdownNoticePending = 1;
  ContextOf(first)->shutdownNoticeSeconds = -1;
  EXPECT_EQ(RawAnswer(first, kStandInCode, 12),
            (Bytes{0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ClientReplyTest, PendingDataGoesAheadOfTheReplyAndApiConnectionsGetNoneOfIt) {
  struct Case {
    bool api;
    Bytes expected;
  };
  Bytes record(kPendingRecordBytes, 0x5A);
  Bytes withData = {0x00, 0x04, 0x00, 0x00, 0x00, 0x0A};  // the countdown first
  withData.insert(withData.end(), {0x00, 0x03, 0x00, 0x00, 0x00, 0x18});
  withData.insert(withData.end(), {'L', 'i', 's', 't', 0x00, 0x09, 0, 0, 0, 0, 0x01, 0x00});
  const size_t trailerAt = withData.size();
  withData.resize(withData.size() + 12);  // the trailer, compared apart
  withData.insert(withData.end(), {0x00, 0x05, 0x00, 0x00, 0x00, 0x32});
  withData.insert(withData.end(), record.begin(), record.end());
  withData.insert(withData.end(), 6, 0x00);
  const Case cases[] = {{false, withData}, {true, Bytes(6, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.api ? "API" : "full");
    const SInt32 channel = ConnectAccepted();
    ContextOf(channel)->apiConnection = c.api;
    ContextOf(channel)->shutdownNoticePending = 1;
    ContextOf(channel)->shutdownNoticeSeconds = 10;
    Group(channel).noticesEnabled = 1;
    QueueClientNotice(GroupOf(channel), 'List', 9, 0, 1);
    Group(channel).pendingData = record;

    Bytes answer = RawAnswer(channel, kStandInCode, c.expected.size());
    if (!c.api && answer.size() == c.expected.size())
      std::fill(answer.begin() + std::ptrdiff_t(trailerAt),
                answer.begin() + std::ptrdiff_t(trailerAt + 12), 0);
    EXPECT_EQ(answer, c.expected);
    // Either way the group holds nothing more: an API connection's notices
    // and data are dropped.
    EXPECT_TRUE(Group(channel).notices.empty());
    EXPECT_TRUE(Group(channel).pendingData.empty());
  }
}

TEST_F(ClientReplyTest, AProcessWithoutAGroupRepliesAlone) {
  const SInt32 channel = ConnectAccepted();
  Group(channel).noticesEnabled = 1;
  QueueClientNotice(GroupOf(channel), 'FIQ7', 1, 0, 1);
  ContextOf(channel)->shutdownNoticePending = 1;
  gStandIn = [] {
    EXPECT_TRUE(LeaveClientGroup());
    SendClientReply(nullptr, 0, noErr);
  };
  EXPECT_EQ(RawAnswer(channel, kStandInCode, 6), Bytes(6, 0));
}

TEST_F(ClientReplyTest, QueueingFollowsTheGroupsWishesAndTheStructureFile) {
  const SInt32 channel = ConnectAccepted();
  const SInt16 client = GroupOf(channel);
  // No structure is open: its reference is -1 and its stamp 0.
  ASSERT_EQ(StructureFileRef(), -1);
  ASSERT_EQ(CurrentStructureFileStamp(), 0u);
  struct Case {
    const char* name;
    SInt16 group;
    SInt32 fileRef;
    UInt8 kind;
    bool queued;
  };
  const Case cases[] = {
      {"client group", 0, -1, 1, true},
      {"another file", 0, 12, 1, false},
      {"kind 5 of another file", 0, 12, 5, true},
      {"the server's own group", 1, -1, 1, false},
      {"kind 5 for the server's own group", 1, -1, 5, true},
      {"no such group", 9, -1, 5, false},
  };
  for (const Case& c : cases) {
    const SInt16 group = c.group == 0 ? client : c.group;
    if (ClientGroupEntry* entry = ClientGroupAt(group)) entry->notices.clear();
    NotifyClientGroup(group, 'TFQ7', 3, c.fileRef, c.kind);
    const ClientGroupEntry* entry = ClientGroupAt(group);
    const size_t queued = entry != nullptr ? entry->notices.size() : 0;
    EXPECT_EQ(queued, c.queued ? 1u : 0u) << c.name;
  }
}

TEST_F(ClientReplyTest, IndexChangesNotifyEveryClientGroupAndOnlyLiveClientGroupsCount) {
  EXPECT_EQ(CountConnectedClientGroups(), 1);
  const SInt32 a = ConnectAccepted();
  const SInt32 b = ConnectAccepted();
  ConnectAccepted(MachineOf(a));  // same group as a
  EXPECT_EQ(CountConnectedClientGroups(), 3);

  NotifyTableStructureChanged(4);
  for (const SInt32 channel : {a, b}) {
    ASSERT_EQ(Group(channel).notices.size(), 1u);
    const ClientNotice& notice = Group(channel).notices.front();
    EXPECT_EQ(notice.objectId, UInt32('FIQ7'));
    EXPECT_EQ(notice.secondId, 4);
    EXPECT_EQ(notice.kind, 1);
  }
  EXPECT_TRUE(ClientGroupAt(1)->notices.empty());
  // Any structure resource the same way: a saved choice list.
  NotifyStructureResourceChanged('List', 9);
  for (const SInt32 channel : {a, b}) {
    ASSERT_EQ(Group(channel).notices.size(), 2u);
    const ClientNotice& notice = Group(channel).notices.back();
    EXPECT_EQ(notice.objectId, UInt32('List'));
    EXPECT_EQ(notice.secondId, 9);
    EXPECT_EQ(notice.kind, 1);
  }
  EXPECT_TRUE(ClientGroupAt(1)->notices.empty());

  // A background process heading a group, or a process that has ended,
  // is no client.
  ContextOf(b)->kind = shell::kBackgroundProcessKind;
  EXPECT_EQ(CountConnectedClientGroups(), 2);
  SInt16& head = Group(a).members.front();
  const SInt16 saved = head;
  head = 999;
  EXPECT_EQ(CountConnectedClientGroups(), 1);
  head = saved;
}

// Notices and resource requests name the structure file by its stamp: the
// same file gives the same stamp whatever object holds it, in any run.
TEST(StructureFileStampTest, TheStampNamesTheFileNotTheObjectHoldingIt) {
  InitPseudoResources();
  {
    CPseudoResFile base(":Disk:Sales:Sales.Q7B", true);
    CPseudoResFile reopened(":Disk:Sales:Sales.Q7B", true);
    CPseudoResFile other(":Disk:Stock:Stock.Q7B", true);
    SetBaseFile(&base);
    const UInt32 stamp = CurrentStructureFileStamp();
    EXPECT_NE(stamp, 0u);
    EXPECT_EQ(StructureFileRef(), base.RefNum());
    SetBaseFile(&reopened);
    EXPECT_EQ(CurrentStructureFileStamp(), stamp);
    SetBaseFile(&other);
    EXPECT_NE(CurrentStructureFileStamp(), stamp);
    SetBaseFile(nullptr);
  }
  EXPECT_EQ(CurrentStructureFileStamp(), 0u);
  EXPECT_EQ(StructureFileRef(), -1);
  InitPseudoResources();
}

}  // namespace
}  // namespace server
