// The log-in requests and the registry requests served by client processes
// over the loopback component, on the virtual clock: the handshake's bytes
// and mask, the log-in results, the wait after repeated failures, the
// registry through its requests and bodies too short for their layouts.
#include "server/clients/ClientLogin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "platform/Clock.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientRegistry.h"
#include "server/clients/NetComponentHost.h"
#include "shell/ApplicationGlobals.h"

namespace server {
namespace {

using test::ClientReply;
using test::WireInt16;
using test::WireInt32;

// Users: 1 Designer, 2 Carl, 3 Dora. Access group 1 ("API") holds Carl only.
const std::vector<userstest::User> kUsers = {
    {"Designer", "pw"}, {"Carl", "carl"}, {"Dora", "dora"}};
const std::vector<userstest::Group> kGroups = {{"API", {2}}};
constexpr SInt16 kApiGroup = 1;

// Writes a length byte and then the characters, with no terminator. The body must already be large
// enough, and a text over 31 characters would run into the next 32-byte field.
void PutField(std::vector<UInt8>* body, size_t at, const std::string& text) {
  (*body)[at] = UInt8(text.size());
  std::memcpy(body->data() + at + 1, text.data(), text.size());
}

// The defaults let a test row name just the user and password and get a full client.
struct Login {
  std::string user;
  std::string password;
  bool api = false;
  std::string process = "Process";
};

// A log-in body as a client sends it: a full client scrambles its password,
// an API client sends it as typed.
std::vector<UInt8> LoginBody(const Login& login) {
  // The vector starts as zeros, so the unused tail of each field is 0.
  std::vector<UInt8> body(kLoginBodyBytes);
  PutField(&body, 0, "Machine");
  PutField(&body, 32, login.user);
  if (login.api) {
    PutField(&body, 64, login.password);
  } else {
    Str255 typed{}, scrambled{};
    typed[0] = UInt8(login.password.size());
    std::memcpy(typed + 1, login.password.data(), login.password.size());
    // The scrambled password is again length-prefixed, so its own length byte decides how much is
    // copied into the field.
    ScramblePassword(scrambled, typed);
    std::memcpy(body.data() + 64, scrambled, size_t(scrambled[0]) + 1);
  }
  PutField(&body, 96, login.process);
  body[kLoginApiFlagOffset] = login.api ? 1 : 0;
  return body;
}

std::vector<UInt8> HandshakeBody(bool api = false) {
  std::vector<UInt8> body(kLoginBodyBytes);
  // The constant's array has five bytes: the length 3, three characters and the terminator.
  // Leaving the terminator off copies the four bytes that the server compares.
  std::memcpy(body.data() + 32, kHandshakeUserName, sizeof kHandshakeUserName - 1);
  body[kLoginApiFlagOffset] = api ? 1 : 0;
  return body;
}

// Each test gets a structure file on a volume in memory, the three users, an empty failure table
// and registry, and a fixed random seed. Requests run through client processes stepped by the base
// fixture.
class ClientLoginTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    // The structure file must exist before the settings are stored, since SetStructureSettings
    // adds its resource as a pseudo resource.
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    SetStructureSettings(0, kApiGroup);
    SetUsers(kUsers);
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    ResetClientLoginState();
    InstallLoginRequests();
    // A fixed seed makes the first mask predictable, provided nothing else draws a random number
    // before the handshake.
    randSeed = 1;
  }
  void TearDown() override {
    // The process contexts refer to security tokens, so they go before the security manager does.
    shell::ResetProcessContextTable();
    DeleteSecurityManager();
    ResetUsersAndGroups();
    ResetClientLoginState();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    // The volume is a member of this fixture, so the global pointer to it is cleared before the
    // object is destroyed.
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  // 'PRQ7' 0 with byte 3 and the API access group.
  static void SetStructureSettings(UInt8 byte3, SInt16 apiGroup) {
    std::vector<UInt8> prefs(78);
    prefs[3] = byte3;
    // The group number is stored high byte first, as ApiAccessGroup reads it: group 1 becomes the
    // bytes 0 and 1 at 66 and 67.
    prefs[66] = UInt8(UInt16(apiGroup) >> 8);
    prefs[67] = UInt8(apiGroup);
    // Later calls within a test overwrite the loaded resource in place; the resource is added only
    // the first time.
    if (Handle old = GetLoadedPseudoResource('PRQ7', 0)) {
      SetHandleSize(old, Size(prefs.size()));
      std::memcpy(*old, prefs.data(), prefs.size());
      return;
    }
    Handle h = NewHandle(Size(prefs.size()));
    std::memcpy(*h, prefs.data(), prefs.size());
    AddPseudoResource(h, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  static void SetUsers(const std::vector<userstest::User>& users) {
    UserGroupTable main, second;
    // Users are numbered from 1 in the order of the list, which is why the group's member 2 is
    // Carl. The second table is left without users or groups.
    const auto a = userstest::Stream(users, kGroups), b = userstest::Stream({}, {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, true);
  }

  // The user of the channel's process token, 0 without one.
  SInt16 UserOf(SInt32 channel) {
    shell::taskuser* ctx = ContextOf(channel);
    // The context holds its token under a more general type, so the cast gives null both for no
    // token and for one of another class.
    auto* token = ctx != nullptr ? dynamic_cast<VSecurityToken*>(ctx->securityToken) : nullptr;
    return token != nullptr ? token->GetUserNumber() : 0;
  }
  // The handshake; the client masks from then on with the mask answered.
  UInt32 Handshake(SInt32 channel, SInt16 code = 44) {
    const ClientReply reply = Request(channel, code, HandshakeBody());
    EXPECT_EQ(reply.error, 0);
    // A reply that is too short gives 0, which callers expecting a masked connection catch with
    // their own check against 0.
    if (reply.data.size() < kHandshakeAnswerBytes) return 0;
    const UInt32 mask = UInt32(WireInt32(reply.data.data() + 10));
    // The mask is set only after the reply has been read, matching the server, which sends the
    // handshake answer unmasked and switches afterwards.
    SetChannelMask(channel, mask, false);
    return mask;
  }
  // Ticks from sending the request to its reply.
  UInt32 TimedRequest(SInt32 channel, SInt16 code, std::vector<UInt8> body, ClientReply* reply) {
    // The ticks are those of the virtual clock, so a wait of 1800 ticks is measured without the
    // test really taking that long.
    const UInt32 start = TickCount();
    *reply = Request(channel, code, std::move(body));
    return TickCount() - start;
  }

  MemoryPseudoResVolume volume_;
};

// ---- The handshake ----

// Seed 1 draws 16807 and then 15089 (16807^2 mod 2^31-1 is 0x10D63AF1):
// 16807 x 15089 = 0x0F1DA437, ORed with the protocol constant 0x05A3C1E5.
constexpr UInt8 kSeed1Mask[4] = {0x0F, 0xBF, 0xE5, 0xF7};

// The 16 bytes are two zeros, the version word twice, the mask, then 0 for the code runner and 0
// for the system script.
std::vector<UInt8> ShortAnswer(const UInt8 mask[4]) {
  return {0x00, 0x00, 0xF0,    0x01,    0x08,    0x05,    0xF0, 0x01,
          0x08, 0x05, mask[0], mask[1], mask[2], mask[3], 0x00, 0x00};
}

TEST_F(ClientLoginTest, HandshakeAnswersAreTheProtocolsBytes) {
  const std::string folder = platform::test::MakeTempFolder("q7login.");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(platform::CreateResFileAtPath(folder + "/App.rsrc"), noErr);
  const SInt16 appFile = platform::OpenResFileAtPath(folder + "/App.rsrc", fsRdWrPerm);
  ASSERT_GT(appFile, 0);
  const SInt16 savedApp = shell::AppGlobals().applicationResFile;

  std::vector<UInt8> withValues = ShortAnswer(kSeed1Mask);
  // The three values high byte first: 7, then -2 as FF FF FF FE, then 0x01020304.
  for (UInt8 b : {0x00, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04})
    withValues.push_back(b);
  const std::string text = "Sample server";
  withValues.push_back(UInt8(text.size()));
  withValues.insert(withValues.end(), text.begin(), text.end());
  // The 16 bytes, 12 of values, the length byte and 13 characters make 42; the resize adds the 18
  // zeros that fill the text field up to 60.
  withValues.resize(kLongHandshakeAnswerBytes);
  std::vector<UInt8> withoutValues = ShortAnswer(kSeed1Mask);
  withoutValues.resize(kLongHandshakeAnswerBytes);

  struct Case {
    const char* name;
    SInt16 code;
    bool resources;
    std::vector<UInt8> answer;
  };
  // The row without resources comes after one that loaded them, so it also shows that reading
  // again replaces the earlier values with zeros and an empty text.
  const Case cases[] = {
      {"44", 44, true, ShortAnswer(kSeed1Mask)},
      {"196 without the start-up resources", 196, false, withoutValues},
      {"196 with them", 196, true, withValues},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell::AppGlobals().applicationResFile = c.resources ? appFile : SInt16(0);
    if (c.resources) {
      UseResFile(appFile);
      const SInt32 values[3] = {7, -2, 0x01020304};
      for (int i = 0; i < 3; ++i) {
        // The resources stay in the file from one row to the next; if the first is there, all
        // three were added by an earlier row.
        if (Get1Resource('Q7Q7', SInt16(10 + i)) != nullptr) break;
        Handle h = NewHandle(4);
        // The bytes are written high byte first, since ReadLoginStartupValues reads the resource
        // that way whatever the machine's own order: 7 becomes 00 00 00 07.
        for (int k = 0; k < 4; ++k) (*h)[k] = char(UInt32(values[i]) >> (24 - 8 * k));
        AddResource(h, 'Q7Q7', SInt16(10 + i), reinterpret_cast<ConstStr255Param>("\0"));
      }
      if (Get1Resource('STR ', 100) == nullptr) {
        Handle h = NewHandle(Size(text.size() + 1));
        (*h)[0] = char(text.size());
        std::memcpy(*h + 1, text.data(), text.size());
        AddResource(h, 'STR ', 100, reinterpret_cast<ConstStr255Param>("\0"));
      }
    }
    // The server answers from its stored copy, so a changed application file has no effect until
    // the values are read again.
    ReadLoginStartupValues();
    // Each handshake draws two random numbers, so the seed is set back for every row to give the
    // same mask.
    randSeed = 1;
    const SInt32 channel = ConnectAccepted();
    const ClientReply reply = Request(channel, c.code, HandshakeBody());
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, c.answer);
    EXPECT_EQ(ContextOf(channel)->connectionMask, 0x0FBFE5F7u);
    EXPECT_EQ(UserOf(channel), 0) << "the handshake logs nobody in";
  }
  // The global is restored before the file is closed, so it does not keep the number of a closed
  // file.
  shell::AppGlobals().applicationResFile = savedApp;
  CloseResFile(appFile);
  EXPECT_TRUE(platform::test::RemoveTempFolder(folder));
}

TEST_F(ClientLoginTest, APlainConnectionIsMaskedAfterTheHandshakeAndASecuredOneIsNot) {
  // The plain case runs first because the test sets the encryption option and does not take it
  // back.
  for (const bool secured : {false, true}) {
    SCOPED_TRACE(secured ? "secured by the component" : "plain");
    if (secured) {
      // The loopback answers 'cryp' with 0 once it is set.
      NetComponentCallBlock block{};
      block.callType = kNetCallSetOption;
      block.optionCode = kNetOptionEncrypts;
      block.optionValue = 1;
      CallNetComponent(&block, 1);
      ASSERT_EQ(block.result, 0);
    }
    const SInt32 channel = ConnectAccepted();
    const UInt32 mask = Handshake(channel);
    // The constant ORed into a drawn mask keeps it from being 0, so 0 can come only from the
    // secured case.
    EXPECT_EQ(mask == 0, secured);
    EXPECT_EQ(ContextOf(channel)->connectionMask, mask);
    // The masked log-in reads right, and the list comes back masked: the
    // fixture unmasks it with the handshake's mask.
    ASSERT_EQ(Request(channel, 44, LoginBody({"Carl", "carl"})).error, 0);
    EXPECT_EQ(UserOf(channel), 2);
    std::vector<UInt8> registration(kRegistrationBytes);
    PutField(&registration, 32, "Desk");
    ASSERT_EQ(Request(channel, 173, registration).data, std::vector<UInt8>{1});
    // The list is a two-byte count, high byte first, followed by fixed-size entries. One entry
    // gives the bytes 0 and 1, and the name starts at offset 2.
    std::vector<UInt8> expected(2 + kRegistrationListEntryBytes);
    expected[1] = 1;
    PutField(&expected, 2, "Desk");
    EXPECT_EQ(Request(channel, 175).data, expected);
    // Taking the registration back lets the second pass find an empty registry and expect the same
    // one-entry list.
    ASSERT_EQ(Request(channel, 174).error, 0);
  }
}

// ---- Log-in results ----

TEST_F(ClientLoginTest, LogInResults) {
  struct Case {
    const char* name;
    Login login;
    UInt8 settingsByte3;
    SInt16 result;
    SInt16 user;  // the process's user afterwards, 0 none
    bool closed;  // the connection ends after the reply
    // The plug-in call byte afterwards (while the process lives): an API
    // connection's log-in clears it, unless API connections are refused.
    UInt8 pluginCallFlag;
  };
  const Case cases[] = {
      {"full client", {"Carl", "carl"}, 0, 0, 2, false, 1},
      {"full client, wrong password", {"Carl", "nope"}, 0, kWrongUserOrPassword, 0, false, 1},
      {"full client, unknown user", {"Zed", "carl"}, 0, kWrongUserOrPassword, 0, false, 1},
      {"API client in the API group", {"Carl", "carl", true}, 0, 0, 2, false, 0},
      {"API client, wrong password", {"Carl", "nope", true}, 0, kWrongUserOrPassword, 0, true, 0},
      {"API client outside the API group", {"Dora", "dora", true}, 0, kNotInApiGroup, 0, true, 0},
      {"no API connections", {"Carl", "carl", true}, 0x20, kApiConnectionsRefused, 0, false, 1},
      {"refusal leaves full clients alone", {"Carl", "carl"}, 0x20, 0, 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are read at each log-in, so changing them between rows is enough; the server
    // needs no restart.
    SetStructureSettings(c.settingsByte3, kApiGroup);
    const SInt32 channel = ConnectAccepted();
    ASSERT_EQ(ContextOf(channel)->pluginCallFlag, 1) << "a new process";
    ASSERT_NE(Handshake(channel), 0u);
    // Request 196 is used, yet the reply must have no data: the long answer belongs to the
    // handshake name, not to the request number.
    const ClientReply reply = Request(channel, 196, LoginBody(c.login));
    EXPECT_EQ(reply.error, c.result);
    EXPECT_EQ(reply.length, 0);
    EXPECT_EQ(UserOf(channel), c.user);
    // The process of a connection closed after its reply may be gone.
    if (shell::taskuser* ctx = ContextOf(channel)) {
      // The flag is 1 even where API connections are refused, because the log-in records it before
      // it looks at the settings.
      EXPECT_EQ(ctx->apiConnection, c.login.api ? 1 : 0);
      EXPECT_EQ(ctx->pluginCallFlag, c.pluginCallFlag);
    }
    // Two results close the connection: a wrong password and a missing group membership, both for
    // API clients. A refused API connection stays open, as does a full client's after a wrong
    // password.
    if (c.closed) {
      EXPECT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
      EXPECT_TRUE(ClosedByServer(channel));
    } else {
      EXPECT_EQ(Request(channel, 1).error, 0);  // still served; 1 then closes it
      EXPECT_TRUE(StepUntil([&] { return ClosedByServer(channel); }));
    }
    ResetClientLoginState();  // the failures of one row do not slow the next
    InstallLoginRequests();
  }
}

TEST_F(ClientLoginTest, WithoutPasswordsEveryLogInIsUserOneEvenTheHandshake) {
  SetUsers({{"Designer", ""}, {"Carl", "carl"}});
  for (const bool handshake : {true, false}) {
    SCOPED_TRACE(handshake ? "handshake" : "log-in");
    const SInt32 channel = ConnectAccepted();
    // No handshake came before on this channel, so its mask is still 0 and the body is sent
    // unmasked. The wrong password does not matter, because no check is made.
    const ClientReply reply =
        Request(channel, 44, handshake ? HandshakeBody(true) : LoginBody({"Carl", "wrong"}));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data.size(), handshake ? size_t(kHandshakeAnswerBytes) : 0u);
    EXPECT_EQ(UserOf(channel), 1);
    EXPECT_EQ(ContextOf(channel)->apiConnection, handshake ? 1 : 0);
    // The handshake body leaves the process name field at zeros. Since this log-in does get a
    // token, that empty name is copied into the process.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ContextOf(channel)->name + 1),
                          ContextOf(channel)->name[0]),
              handshake ? "" : "Process");
  }
}

// ---- Short bodies ----

TEST_F(ClientLoginTest, BodiesShorterThanTheirLayoutsAreRefusedAndChangeNothing) {
  const SInt32 channel = ConnectAccepted();
  ASSERT_NE(Handshake(channel), 0u);
  std::vector<UInt8> login = LoginBody({"Carl", "carl", true});
  login.pop_back();  // 128 bytes: the API flag is missing
  const ClientReply refused = Request(channel, 44, login);
  EXPECT_EQ(refused.error, kShortBodyError);
  EXPECT_EQ(refused.length, 0);
  EXPECT_EQ(UserOf(channel), 0);
  // The body asked for an API connection only through the byte that was cut off; the length test
  // comes before the process's flag is written.
  EXPECT_EQ(ContextOf(channel)->apiConnection, 0);

  ASSERT_EQ(Request(channel, 44, LoginBody({"Carl", "carl"})).error, 0);
  std::vector<UInt8> registration(kRegistrationBytes - 1);
  PutField(&registration, 32, "Desk");
  EXPECT_EQ(Request(channel, 173, registration).error, kShortBodyError);
  EXPECT_EQ(ClientRegistrationCount(), 0);
  // The added zero brings the same body to the exact minimum, so its length alone decided the
  // refusal.
  registration.push_back(0);
  ASSERT_EQ(Request(channel, 173, registration).error, 0);
  std::vector<UInt8> message(kClientMessageMinBytes - 1);
  PutField(&message, 32, "Desk");
  EXPECT_EQ(Request(channel, 176, message).error, kShortBodyError);
  // The count 0 means registered with nothing waiting, which shows that the short message was not
  // queued. A machine that is not registered gives -1, as the next test shows.
  EXPECT_EQ(ClientRegistrationWaiting(MachineOf(channel)), 0);
}

// ---- The registry through its requests ----

TEST_F(ClientLoginTest, MachinesPostToEachOtherAndAGoneGroupTakesItsRegistration) {
  SInt32 channels[2] = {};
  // Both connections register under the same name, yet each first registration is answered with 1,
  // because registrations belong to the machine.
  for (SInt32& channel : channels) {
    channel = ConnectAccepted();
    ASSERT_NE(Handshake(channel), 0u);
    ASSERT_EQ(Request(channel, 44, LoginBody({"Carl", "carl"})).error, 0);
    std::vector<UInt8> registration(kRegistrationBytes);
    PutField(&registration, 32, "Team");
    const ClientReply first = Request(channel, 173, registration);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.data, std::vector<UInt8>{1});
    const ClientReply again = Request(channel, 173, registration);
    EXPECT_EQ(again.error, 0);
    EXPECT_EQ(again.length, 0) << "a second registration answers no data";
  }
  std::vector<UInt8> message(kClientMessageMinBytes);
  PutField(&message, 32, "Team");
  PutField(&message, 64, "hello");
  const ClientReply posted = Request(channels[0], 176, message);
  EXPECT_EQ(posted.error, 0);
  EXPECT_EQ(posted.length, 0);
  // The sender is registered under the name it posted to, so it receives its own message too.
  for (SInt32 channel : channels) {
    const ClientReply fetched = Request(channel, 177);
    ASSERT_EQ(fetched.data.size(), message.size());
    // The first 128 bytes come back as they were posted; the four bytes after them are compared
    // separately because the server writes the serial number there.
    EXPECT_EQ(std::vector<UInt8>(fetched.data.begin(), fetched.data.begin() + 128),
              std::vector<UInt8>(message.begin(), message.begin() + 128));
    EXPECT_EQ(WireInt32(fetched.data.data() + 128), 1) << "the serial number";
    EXPECT_EQ(Request(channel, 177).length, 0) << "each machine gets it once";
  }

  // The second machine's group goes with its only connection.
  CloseLoopbackChannel(channels[1]);
  // The registration goes when the server notices the closed channel and the process ends, so the
  // test steps the processes until then before counting.
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channels[1]); }));
  EXPECT_EQ(ClientRegistrationCount(), 1);
  EXPECT_EQ(ClientRegistrationWaiting(MachineOf(channels[1])), -1);
}

// ---- Password guessing ----

TEST_F(ClientLoginTest, RepeatedFailuresMakeEachFurtherCheckOfTheAddressWait) {
  const SInt32 channel = ConnectAccepted();
  ASSERT_NE(Handshake(channel), 0u);
  ClientReply reply;
  // These five checks start with counts of 0 to 4, all below the limit, so none waits; the fifth
  // failure brings the count to 5.
  for (int i = 0; i < kFreePasswordChecks; ++i) {
    EXPECT_LT(TimedRequest(channel, 44, LoginBody({"Carl", "guess"}), &reply), 30u);
    EXPECT_EQ(reply.error, kWrongUserOrPassword);
  }
  // 1 s, 2 s, 4 s ... up to 30 s; the answers do not change.
  for (const UInt32 wait : {60u, 120u, 240u, 480u, 960u, 1800u, 1800u}) {
    SCOPED_TRACE(wait);
    const UInt32 took = TimedRequest(channel, 44, LoginBody({"Carl", "guess"}), &reply);
    EXPECT_GE(took, wait);
    // The margin of 30 ticks covers the time the request itself takes on the virtual clock.
    EXPECT_LT(took, wait + 30);
    EXPECT_EQ(reply.error, kWrongUserOrPassword);
  }
  // Another connection from the same address waits too, and the right
  // password is still checked after the wait.
  const SInt32 other = ConnectAccepted();
  ASSERT_NE(Handshake(other), 0u);
  // Twelve failures are on record by now. The count is kept by address and user, not by
  // connection, so a new connection gives no fresh start.
  EXPECT_GE(TimedRequest(other, 44, LoginBody({"Carl", "carl"}), &reply), 1800u);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(UserOf(other), 2);
  // The handshake checks no password and never waits.
  EXPECT_LT(TimedRequest(other, 44, HandshakeBody(), &reply), 30u);
  // An address forgets its failures after a quiet quarter of an hour.
  clock_.AdvanceTicks(kFailedCheckMemoryTicks + 1);
  const SInt32 later = ConnectAccepted();
  ASSERT_NE(Handshake(later), 0u);
  EXPECT_LT(TimedRequest(later, 44, LoginBody({"Carl", "guess"}), &reply), 30u);
}

// One user's failures slow only that user's log-ins from that address, and
// the right password, once it came through its wait, ends it.
TEST_F(ClientLoginTest, TheWaitBelongsToOneUserAndEndsWithTheRightPassword) {
  const SInt32 channel = ConnectAccepted();
  ASSERT_NE(Handshake(channel), 0u);
  ClientReply reply;
  for (int i = 0; i < kFreePasswordChecks; ++i)
    EXPECT_LT(TimedRequest(channel, 44, LoginBody({"Carl", "guess"}), &reply), 30u);
  // This is the sixth failure: it waits the first 60 ticks and raises the shared count to 6.
  EXPECT_GE(TimedRequest(channel, 44, LoginBody({"CARL", "guess"}), &reply), 60u)
      << "the name's letter case makes no other user";

  const SInt32 other = ConnectAccepted();
  ASSERT_NE(Handshake(other), 0u);
  // Dora's failures have their own record, so her first wrong password counts as 1 and the right
  // one that follows is checked at once.
  EXPECT_LT(TimedRequest(other, 44, LoginBody({"Dora", "nope"}), &reply), 30u);
  EXPECT_LT(TimedRequest(other, 44, LoginBody({"Dora", "dora"}), &reply), 30u);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(UserOf(other), 3);

  const SInt32 third = ConnectAccepted();
  ASSERT_NE(Handshake(third), 0u);
  // Six failures mean one doubling, 60 << 1 = 120 ticks. The right password waits like a wrong
  // one, and clears the record only once it has passed.
  EXPECT_GE(TimedRequest(third, 44, LoginBody({"Carl", "carl"}), &reply), 120u);
  EXPECT_EQ(reply.error, 0);
  const SInt32 fourth = ConnectAccepted();
  ASSERT_NE(Handshake(fourth), 0u);
  // With Carl's record gone, this failure counts as the first; had the count of 6 remained, the
  // check would have waited 120 ticks.
  EXPECT_LT(TimedRequest(fourth, 44, LoginBody({"Carl", "guess"}), &reply), 30u)
      << "the right password cleared Carl's failures";
  EXPECT_EQ(reply.error, kWrongUserOrPassword);
}

TEST_F(ClientLoginTest, CloseAnswersAndThenEndsTheConnection) {
  const SInt32 channel = ConnectAccepted();
  // The reply must arrive although the request ends the connection, since the handler sends it
  // before marking the connection lost.
  const ClientReply reply = Request(channel, 1);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 0);
  EXPECT_TRUE(StepUntil([&] { return ClosedByServer(channel) && ProcessEnded(channel); }));
}

}  // namespace
}  // namespace server
