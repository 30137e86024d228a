// The client library against the server's own client processes, dispatcher,
// reply sender and log-in requests, in one process on the virtual clock:
// each session talks over a loopback channel and its waiter steps the
// server's main loop. The two sides share no code but the constants a test
// checks, so a misreading on either side shows here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/ClientSession.h"
#include "client/SessionTestSupport.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "shell/ProcessContextTable.h"

namespace q7client {
namespace {

// Users: 1 Designer, 2 Carl, 3 Dora. Access group 1 ("API") holds Carl only.
const std::vector<userstest::User> kSessionUsers = {
    {"Designer", "pw"}, {"Carl", "carl"}, {"Dora", "dora"}};
const std::vector<userstest::Group> kSessionGroups = {{"API", {2}}};
constexpr SInt16 kSessionApiGroup = 1;

// Seed 1 draws 16807 and then 15089: 16807 x 15089 = 0x0F1DA437, ORed with
// the mask constant.
constexpr UInt32 kSeedOneMask = 0x0FBFE5F7;

// A code no request uses here, answered by a stand-in with error 4: the
// sender must shift it out of the notice kinds' way.
constexpr SInt16 kErrorFourCode = 150;
void AnswerErrorFour() { server::SendClientReply(nullptr, 0, 4); }

class SessionAgainstServerTest : public server::test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    std::vector<UInt8> prefs(78);
    prefs[66] = UInt8(UInt16(kSessionApiGroup) >> 8);
    prefs[67] = UInt8(kSessionApiGroup);
    Handle h = NewHandle(Size(prefs.size()));
    std::memcpy(*h, prefs.data(), prefs.size());
    AddPseudoResource(h, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
    UserGroupTable main, second;
    const auto a = userstest::Stream(kSessionUsers, kSessionGroups);
    const auto b = userstest::Stream({}, {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, true);
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    server::ResetClientLoginState();
    server::InstallLoginRequests();
    server::InstallNoticeRequests();
    InstallHandlers({{kErrorFourCode, AnswerErrorFour}});
    randSeed = 1;
  }
  void TearDown() override {
    shell::ResetProcessContextTable();
    DeleteSecurityManager();
    ResetUsersAndGroups();
    server::ResetClientLoginState();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  // A session on a new channel from `machine` (0: a new machine), its
  // status word read; the waiter steps the server.
  std::unique_ptr<ClientSession> Open(SInt32 machine = 0, bool api = false) {
    const SInt32 channel = ConnectClient(machine);
    auto pipe = std::make_unique<test::LoopbackPipe>(channel);
    pipes_.push_back(pipe.get());
    SessionOptions options;
    options.api = api;
    options.clientName = "Machine";
    options.processName = "Process";
    auto session = std::make_unique<ClientSession>(std::move(pipe), options);
    session->SetWaiter([this] { Pass(); });
    EXPECT_TRUE(session->ReadStatus()) << DescribeSessionError(session->lastError());
    return session;
  }

  MemoryPseudoResVolume volume_;
  std::vector<test::LoopbackPipe*> pipes_;
};

// A full client's whole course: the long handshake with its seeded mask,
// a wrong and a right password (scrambled by the library as the server
// compares them), masked requests both ways, the log-in gate, notices once
// enabled, the shifted error word, and the close.
TEST_F(SessionAgainstServerTest, AFullClientFromHandshakeToClose) {
  std::unique_ptr<ClientSession> session = Open();
  EXPECT_EQ(session->status(), kStatusAccepted);

  Reply reply;
  ASSERT_TRUE(session->Request(kRegisterClientRequest, RegisterBody("l", "n"), &reply));
  EXPECT_TRUE(reply.refused()) << "173 needs a log-in";

  HandshakeAnswer answer;
  ASSERT_TRUE(session->Handshake(true, &answer)) << DescribeSessionError(session->lastError());
  EXPECT_EQ(answer.version, kServerVersionWord);
  EXPECT_EQ(answer.versionAgain, kServerVersionWord);
  EXPECT_EQ(answer.mask, kSeedOneMask);
  EXPECT_TRUE(answer.isLong);
  EXPECT_EQ(answer.serverText, "") << "no 'STR ' 100 here";
  EXPECT_EQ(session->mask(), kSeedOneMask);

  SInt16 result = 0;
  ASSERT_TRUE(session->Login("Carl", "wrong", &result));
  EXPECT_EQ(result, kLoginWrongUserOrPassword);
  ASSERT_TRUE(session->Login("Carl", "carl", &result));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(session->loggedIn());

  // 34 with 7: the int16 -32000, masked on the way back and unmasked here.
  ASSERT_TRUE(session->Request(kProtocolCheckRequest, {0, 0, 0, 7}, &reply));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, Bytes({0x83, 0x00}));

  ASSERT_TRUE(session->Request(0, {}, &reply));
  EXPECT_TRUE(reply.refused()) << "a code without a handler";
  EXPECT_EQ(reply.error, 0);

  // 41 queues a blank notice; it waits until the group's notices are on.
  ASSERT_TRUE(session->Request(kNoticeRequest, {1}, &reply));
  EXPECT_TRUE(reply.notices.empty());
  ASSERT_TRUE(session->EnableNotices(&reply));
  EXPECT_EQ(reply.length, 0);
  ASSERT_EQ(reply.notices.size(), 1u) << "the queued notice goes out with the next reply";
  const auto* changes = std::get_if<ChangeNotices>(&reply.notices[0]);
  ASSERT_NE(changes, nullptr);
  ASSERT_EQ(changes->entries.size(), 1u);
  EXPECT_EQ(changes->entries[0], NoticeEntry{});
  EXPECT_EQ(changes->trailer.kind, kTrailerEntryKind);
  EXPECT_NE(changes->trailer.objectId, 0u) << "the server's date-time";

  // The shut-down countdown, once, ahead of the next reply.
  ContextOf(pipes_[0]->channel())->shutdownNoticePending = 1;
  ContextOf(pipes_[0]->channel())->shutdownNoticeSeconds = 45;
  ASSERT_TRUE(session->Request(kErrorFourCode, {}, &reply));
  ASSERT_EQ(reply.notices.size(), 1u);
  ASSERT_NE(std::get_if<ShutdownNotice>(&reply.notices[0]), nullptr);
  EXPECT_EQ(std::get<ShutdownNotice>(reply.notices[0]).seconds, 45);
  EXPECT_EQ(reply.error, -30004) << "error 4 is shifted out of the notice kinds";
  EXPECT_EQ(reply.code(), 4);

  ASSERT_TRUE(session->Close());
  EXPECT_TRUE(StepUntil([&] { return ClosedByServer(pipes_[0]->channel()); }));
  EXPECT_FALSE(session->Request(kNoticeRequest, {1}, &reply));
  EXPECT_EQ(session->lastError(), SessionError::kClosed);
}

// API clients send their password plain; the server's answers end the
// connection for a user outside the API group.
TEST_F(SessionAgainstServerTest, ApiClientsLogInWithThePlainPassword) {
  struct Case {
    const char* user;
    const char* password;
    SInt16 result;
    bool closed;
  };
  const Case cases[] = {
      {"Carl", "carl", 0, false},
      {"Carl", "wrong", kLoginWrongUserOrPassword, true},
      {"Dora", "dora", kLoginNotInApiGroup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    std::unique_ptr<ClientSession> session = Open(0, true);
    ASSERT_TRUE(session->Handshake(false, nullptr));
    EXPECT_NE(session->mask(), 0u);
    SInt16 result = 1;
    ASSERT_TRUE(session->Login(c.user, c.password, &result));
    EXPECT_EQ(result, c.result);
    const SInt32 channel = pipes_.back()->channel();
    EXPECT_EQ(StepUntil([&] { return ClosedByServer(channel); }, 400), c.closed);
  }
}

// The registry through the library's bodies: two machines under one name
// each fetch a posted message once, with the server's serial number at 128.
TEST_F(SessionAgainstServerTest, TheRegistryThroughTheLibrarysBodies) {
  std::unique_ptr<ClientSession> first = Open();
  std::unique_ptr<ClientSession> second = Open();
  SInt16 result = 1;
  for (ClientSession* s : {first.get(), second.get()}) {
    ASSERT_TRUE(s->Handshake(false, nullptr));
    ASSERT_TRUE(s->Login("Carl", "carl", &result));
    ASSERT_EQ(result, 0);
    Reply reply;
    ASSERT_TRUE(s->Request(kRegisterClientRequest, RegisterBody("label", "desk"), &reply));
    EXPECT_EQ(reply.data, Bytes({1}));
  }
  Reply reply;
  ASSERT_TRUE(first->Request(kListClientsRequest, {}, &reply));
  std::vector<RegisteredClient> clients;
  ASSERT_TRUE(ParseClientList(reply.data, &clients));
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].name, "desk");

  ASSERT_TRUE(first->Request(kPostMessageRequest, PostBody("desk", {0xAB, 0xCD}), &reply));
  EXPECT_EQ(reply.error, 0);
  for (ClientSession* s : {first.get(), second.get()}) {
    ASSERT_TRUE(s->Request(kFetchMessageRequest, {}, &reply));
    ASSERT_EQ(reply.data.size(), kPostBodyMinimum);
    EXPECT_EQ(reply.data[64], 0xAB);
    EXPECT_EQ(Bytes(reply.data.begin() + 128, reply.data.begin() + 132), Bytes({0, 0, 0, 1}));
    ASSERT_TRUE(s->Request(kFetchMessageRequest, {}, &reply));
    EXPECT_TRUE(reply.data.empty()) << "each machine gets it once";
  }
}

}  // namespace
}  // namespace q7client
