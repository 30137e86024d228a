// The administration requests served by client processes over the loopback
// component, on the virtual clock: what each answers, who may ask, the
// names they take, the backup wait and the parameters they reach.
#include "server/clients/AdminRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VStream.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Script.h"
#include "platform/TestTempFolder.h"
#include "server/clients/BackupSeam.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientLogin.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/LoopbackComponent.h"
#include "shell/AppFolders.h"
#include "shell/ProcessContextTable.h"
#include "shell/ServerSettings.h"

namespace server {
namespace {

using test::ClientReply;
using test::PutWireInt16;
using test::PutWireInt32;
using test::WireInt32;

// Users: 1 Designer, 2 Carl (an administrator), 3 Dora. Group 1 holds Carl.
const std::vector<userstest::User> kAdminUsers = {
    {"Designer", "pw"}, {"Carl", "carl"}, {"Dora", "dora"}, {"Ezra", "abcdefghijklmno"}};
// The member list holds user numbers counted from 1, so {2} is Carl and Dora and Ezra belong to no
// group.
const std::vector<userstest::Group> kAdminGroups = {{"Design", {2}}};
constexpr SInt16 kDesignGroup = 1;

// The structureFile hook below captures nothing, so it reads the path from here and not from the
// fixture's folder_.
std::string gAdminStructurePath;

// A length-prefixed text in a field of `field` bytes, at the end of body.
void PutAdminText(std::vector<UInt8>* body, const std::string& text, size_t field) {
  // The field starts zeroed, so the bytes after a short text are zeros. It must have room for at
  // least the length byte.
  std::vector<UInt8> bytes(field, 0);
  // The length byte holds the whole text's size even when the characters are cut to fit: 20
  // characters in a 16-byte field send the length 20 and 15 characters.
  bytes[0] = UInt8(text.size());
  std::memcpy(bytes.data() + 1, text.data(), std::min(text.size(), field - 1));
  body->insert(body->end(), bytes.begin(), bytes.end());
}

// Builds the 12-byte body of request 172. A set byte of 1 changes the parameter to value, 0 only
// reads it; the value is sent in both cases, since a body without all its bytes is refused as
// short.
std::vector<UInt8> AdminParameterBody(UInt8 set, SInt16 table, SInt32 selector, SInt32 value) {
  std::vector<UInt8> body = {set, 0};
  PutWireInt16(&body, table);
  PutWireInt32(&body, selector);
  PutWireInt32(&body, value);
  return body;
}

// What the stand-in backup module saw and answers.
struct AdminFakeBackup {
  // Counts the calls of requestBackupNow, so a test can tell a request that started a backup from
  // one that only waited or took an earlier result.
  int requests = 0;
  bool pending = false;
  bool running = false;
  SInt16 result = 0;
  std::optional<UInt32> endTick;  // when the last backup ended
};
AdminFakeBackup gAdminBackup;

// Runs every request against an in-memory structure with known users. The state it sets up is
// global to the process, so SetUp starts from defaults and TearDown puts them back, or one test's
// hooks and settings would reach the next.
class AdminRequestsTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    // The volume has to be in place before the structure file is created on it, and the file has
    // to exist before SetDesignGroup adds its resource.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    SetDesignGroup(kDesignGroup);
    UserGroupTable main, second;
    const auto a = userstest::Stream(kAdminUsers, kAdminGroups), b = userstest::Stream({}, {});
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    // Two tables are read from bytes and then installed together; the second one holds no users
    // and no groups.
    ReplaceUsersAndGroups(&main, &second, true);
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    ResetClientLoginState();
    engine_cache::ResetForTests();
    TransactionGates() = TransactionGatesState{};
    Backup() = BackupHooks{};
    CurrentAdminRequestHooks() = AdminRequestHooks{};
    gAdminBackup = AdminFakeBackup{};
    // Settings are cleared before they are loaded, so each test starts with the default backup
    // interval of 60 seconds.
    shell::ResetServerSettingsForTests();
    LoadAdminRequestSettings();
    InstallNoticeRequests();
    InstallAdminRequests();
  }
  void TearDown() override {
    shell::ResetProcessContextTable();
    DeleteSecurityManager();
    ResetUsersAndGroups();
    ResetClientLoginState();
    engine_cache::ResetForTests();
    TransactionGates() = TransactionGatesState{};
    Backup() = BackupHooks{};
    CurrentAdminRequestHooks() = AdminRequestHooks{};
    // Clearing the settings is not enough: the requests keep what they last read, so loading again
    // is what drops a test's interval of 5 or 0 seconds.
    shell::ResetServerSettingsForTests();
    LoadAdminRequestSettings();
    ParameterHooks() = DatabaseParameterHooks{};
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::sim::SetDoubleByteScript(false);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    // volume_ is a member of the fixture and dies with it, so the global pointer must be cleared
    // here, after the files on the volume are deleted.
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  // 'PRQ7' 0 with the design access group at 48.
  static void SetDesignGroup(SInt32 group) {
    std::vector<UInt8> prefs(78, 0);
    userstest::Put32(prefs, 48, group);
    Handle h = NewHandle(Size(prefs.size()));
    std::memcpy(*h, prefs.data(), prefs.size());
    AddPseudoResource(h, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  // A connection whose process holds the token of `user` (0: none).
  SInt32 ConnectAs(SInt16 user) {
    const SInt32 channel = ConnectAccepted();
    // The token goes straight into the process record, so no log-in request is sent. With user 0
    // nothing is set, and the connection stands for a client that has not logged in.
    if (user != 0) {
      shell::taskuser* ctx = ContextOf(channel);
      // An EXPECT and a separate null test are used because ASSERT macros return without a value,
      // which a function returning a channel cannot do.
      EXPECT_NE(ctx, nullptr);
      if (ctx != nullptr) ctx->securityToken = new VSecurityToken_Q7(user, nullptr);
    }
    return channel;
  }

  // Installs the stand-in backup module.
  static void InstallFakeBackup(bool withPending = true) {
    BackupHooks& hooks = Backup();
    hooks.requestBackupNow = [] {
      ++gAdminBackup.requests;
      gAdminBackup.pending = true;
    };
    if (withPending) hooks.requestPending = [] { return gAdminBackup.pending; };
    hooks.backupRunning = [] { return gAdminBackup.running; };
    hooks.lastResult = [] { return gAdminBackup.result; };
    hooks.clearResult = [] { gAdminBackup.result = 0; };
    // Without an end tick the answer is false and *ticks is left as it was, so the caller may read
    // *ticks only after true.
    hooks.lastBackupEnd = [](UInt32* ticks) {
      if (gAdminBackup.endTick) *ticks = *gAdminBackup.endTick;
      return gAdminBackup.endTick.has_value();
    };
  }

  MemoryPseudoResVolume volume_;
};

// ---- 38 ----

TEST_F(AdminRequestsTest, FlushRequestAsksTheFlushProcessUnlessRecordWritesAreHeld) {
  static int wakes;
  // The counter is static so that the lambda can reach it without a capture; it therefore keeps
  // its value if the test is repeated in one process and must be set back.
  wakes = 0;
  FlushHooks().wakeFlushProcess = [] { ++wakes; };
  const SInt32 channel = ConnectAs(1);
  struct Case {
    UInt8 held;
    UInt8 pendingAfter;
    int wakesAfter;
  } const cases[] = {{1, 0, 0}, {0, 1, 1}};
  // The order matters, because the pending flag and the wake count carry over. The held case runs
  // first and must leave both at 0; the second then raises each to 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.held));
    TransactionGates().recordWritesHeld = c.held;
    const ClientReply reply = Request(channel, 38);
    // The answer is the same whether or not a flush was asked for, so a client cannot learn from
    // it that held record writes stopped its request.
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    EXPECT_EQ(FlushState().pending, c.pendingAfter);
    EXPECT_EQ(wakes, c.wakesAfter);
  }
}

// ---- 72, 73, 78 ----

std::vector<UInt8> AdminPasswordBody(const std::string& text, SInt16 user) {
  // The body is 18 bytes: a length byte, 15 characters and the user number in two bytes.
  std::vector<UInt8> body;
  PutAdminText(&body, text, 16);
  PutWireInt16(&body, user);
  return body;
}

std::string AdminScrambledText(const std::string& typed) {
  Str255 in{}, out{};
  in[0] = UInt8(typed.size());
  std::memcpy(in + 1, typed.data(), typed.size());
  ScramblePassword(out, in);
  // The text is built from the length byte, not as a C string, because a scrambled password may
  // contain a zero byte.
  return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

TEST_F(AdminRequestsTest, PasswordQuestionsAnswerOneOrNoData) {
  // No token is set: 72 and 73 have to answer a client that has not logged in yet.
  const SInt32 channel = ConnectAs(0);
  ClientReply reply = Request(channel, 72);
  EXPECT_EQ(reply.data, (std::vector<UInt8>{0, 1})) << "the Designer has a password";

  struct Case {
    const char* what;
    std::string text;
    SInt16 user;
    bool matches;
  } const cases[] = {
      {"typed", "carl", 2, true},
      {"scrambled as a full client sends it", AdminScrambledText("carl"), 2, true},
      {"another user's password", "dora", 2, false},
      {"no such user", "carl", 40, false},
      {"only the first 15 characters count", "abcdefghijklmnoXYZ", 4, true},
      {"a different 15th character", "abcdefghijklmnX", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> body;
    // A length past the field keeps the field's 15 characters.
    body.push_back(UInt8(c.text.size()));
    // For "abcdefghijklmnoXYZ" the length byte says 18, but only the 15 characters up to 'o' are
    // sent. Those are Ezra's whole password, so the check passes.
    for (size_t i = 0; i < 15; ++i) body.push_back(i < c.text.size() ? UInt8(c.text[i]) : 0);
    PutWireInt16(&body, c.user);
    reply = Request(channel, 73, body);
    EXPECT_EQ(reply.error, 0);
    // A match is the two bytes 0, 1; a wrong password and an unknown user both give error 0 and no
    // data, so the answer does not tell a client which user numbers exist.
    EXPECT_EQ(reply.data, (c.matches ? std::vector<UInt8>{0, 1} : std::vector<UInt8>{}));
  }
}

// Checks of 73 wait after repeated failures as a log-in does, under their
// own count: they are not failed log-ins.
TEST_F(AdminRequestsTest, PasswordChecksWaitAfterRepeatedFailures) {
  const SInt32 channel = ConnectAs(0);
  // Exactly the free number of failures is used up here, which brings the count to the point where
  // the following check has to wait.
  for (int i = 0; i < kFreePasswordChecks; ++i)
    EXPECT_TRUE(Request(channel, 73, AdminPasswordBody("guess", 2)).data.empty());
  ASSERT_NE(ContextOf(channel), nullptr);
  // The count lives in the process record of the connection, so it lasts from one request to the
  // next.
  EXPECT_EQ(ContextOf(channel)->failedLogins, kFreePasswordChecks);
  // The next check waits first, as a log-in would; a pass clears the count.
  const UInt32 start = TickCount();
  EXPECT_EQ(Request(channel, 73, AdminPasswordBody("carl", 2)).data, (std::vector<UInt8>{0, 1}));
  // The check that waits carries the right password, so the wait follows from the earlier failures
  // and not from this check's own result.
  EXPECT_GE(TickCount() - start, UInt32(kFirstPasswordWaitTicks));
  EXPECT_EQ(ContextOf(channel)->failedLogins, 0);
}

// This test has no fixture because CutPasswordText needs no server. It therefore has to switch the
// double-byte script off again itself at the end.
TEST(AdminPasswordTextTest, ACutNeverEndsInsideADoubleByteCharacter) {
  struct Case {
    bool doubleByte;
    std::vector<UInt8> text;
    size_t kept;
  } const cases[] = {
      {false, std::vector<UInt8>(20, 'a'), 15},
      {false, std::vector<UInt8>(9, 'a'), 9},
      // Fourteen single bytes, then a double-byte character across the cut.
      {true,
       [] {
         // The text is 16 bytes long. A cut at 15 would keep 0x82 without its second byte 0xA0, so
         // the cut moves back to 14.
         std::vector<UInt8> t(14, 'a');
         t.push_back(0x82);
         t.push_back(0xA0);
         return t;
       }(),
       14},
      // Thirteen single bytes and a whole double-byte character fit.
      {true,
       [] {
         // The pair fills bytes 14 and 15, so the cut at 15 falls just behind it and drops only
         // the 'b'.
         std::vector<UInt8> t(13, 'a');
         t.push_back(0x82);
         t.push_back(0xA0);
         t.push_back('b');
         return t;
       }(),
       15},
  };
  for (const Case& c : cases) {
    // The script is set for every case, since the same bytes are cut differently when 0x82 does
    // not start a double-byte character.
    platform::sim::SetDoubleByteScript(c.doubleByte);
    Str255 text{}, out{};
    text[0] = UInt8(c.text.size());
    std::memcpy(text + 1, c.text.data(), c.text.size());
    CutPasswordText(text, kCheckedPasswordCharacters, out);
    EXPECT_EQ(out[0], c.kept);
    // What is kept must be the unchanged beginning of the text, not merely the right number of
    // bytes.
    EXPECT_EQ(std::memcmp(out + 1, text + 1, out[0]), 0);
  }
  platform::sim::SetDoubleByteScript(false);
}

TEST_F(AdminRequestsTest, ChangeCountIsAnsweredAsFourBytes) {
  const SInt32 channel = ConnectAs(0);
  // Four different bytes make the order visible: the count is answered with its high byte first.
  UsersAndGroups().changeStamp = 0x01020304;
  EXPECT_EQ(Request(channel, 78).data, (std::vector<UInt8>{1, 2, 3, 4}));
}

// ---- 111 ----

TEST_F(AdminRequestsTest, LogFileRequestNeedsAnAdministratorAndAPlainName) {
  const SInt32 admin = ConnectAs(2);
  const SInt32 other = ConnectAs(3);
  struct Case {
    SInt32 channel;
    // A std::string can carry a zero byte inside the name. That case gives the length 3
    // explicitly, because as a C string "a\0b" would end after the 'a'.
    std::string name;
    SInt16 error;
  } const cases[] = {
      {other, "", kErrAccessRefused},
      {other, "new.Q7L", kErrAccessRefused},
      {admin, "a:b", bdNamErr},
      {admin, "../x", bdNamErr},
      {admin, "sub/new.Q7L", bdNamErr},
      {admin, ".", bdNamErr},
      {admin, "..", bdNamErr},
      {admin, std::string("a\0b", 3), bdNamErr},
      {admin, "", noErr},  // no log open: closing it is done at once
  };
  // Dora's empty name is refused while Carl's is accepted, so access is judged as well as the
  // name. The names with a colon, a slash or only dots fail even for an administrator, as they
  // could lead out of the folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This body is just the length byte and that many characters, with no padding to a fixed field
    // as in 73, 133 and 170.
    std::vector<UInt8> body = {UInt8(c.name.size())};
    body.insert(body.end(), c.name.begin(), c.name.end());
    const ClientReply reply = Request(c.channel, 111, body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.length, 0);
  }
  // A length past the body is a short body.
  EXPECT_EQ(Request(admin, 111, {5, 'a'}).error, kShortBodyError);
}

// ---- 112, 113 ----

TEST_F(AdminRequestsTest, BackupRequestsWithoutAModuleOrWhileShuttingDownStartNothing) {
  static bool shuttingDown;
  shuttingDown = false;
  CurrentAdminRequestHooks().serverShuttingDown = [] { return shuttingDown; };
  const SInt32 channel = ConnectAs(1);
  // The shut-down outranks the missing module: with no module and a shut-down under way the answer
  // is kServerShuttingDownError.
  struct Case {
    bool module;
    bool shutting;
    SInt16 error;
  } const cases[] = {
      {false, false, kNoBackupModuleError},
      {false, true, kServerShuttingDownError},
      {true, true, kServerShuttingDownError},
  };
  for (const Case& c : cases) {
    // All hooks are cleared for each case, so the module is there only in the case that installs
    // it.
    Backup() = BackupHooks{};
    if (c.module) InstallFakeBackup();
    shuttingDown = c.shutting;
    for (const SInt16 code : {112, 113}) {
      SCOPED_TRACE(code);
      EXPECT_EQ(Request(channel, code).error, c.error);
    }
  }
  EXPECT_EQ(gAdminBackup.requests, 0);
}

TEST_F(AdminRequestsTest, BackupRequestWaitsForTheRunAndAnswersMinusItsResult) {
  // endTick stays empty in this whole test, so the second request below starts a backup of its own
  // and is not answered with the first one's result by the interval rule.
  InstallFakeBackup();
  gAdminBackup.result = 99;  // a result of an earlier run is cleared
  const SInt32 channel = ConnectAs(1);
  // The request is sent without reading its reply, because the reply comes only when the backup is
  // over and the test itself has to end that backup.
  SendRequest(channel, 112);
  ASSERT_TRUE(StepUntil([] { return gAdminBackup.requests == 1; }));
  EXPECT_EQ(gAdminBackup.result, 0);
  EXPECT_EQ(FlushState().pending, 1) << "the flush process starts the backup";
  ClientReply reply;
  EXPECT_FALSE(ReadReply(channel, &reply, 20)) << "answered before the backup ran";
  // From here the test plays the module: the backup goes from asked for to running to ended, and
  // the reply must stay out at each stage before the last.
  gAdminBackup.pending = false;
  gAdminBackup.running = true;
  EXPECT_FALSE(ReadReply(channel, &reply, 20)) << "answered while the backup runs";
  // Record writes still held after the run keep it waiting too.
  gAdminBackup.running = false;
  gAdminBackup.result = 1404;
  TransactionGates().recordWritesHeld = 1;
  EXPECT_FALSE(ReadReply(channel, &reply, 20)) << "answered while record writes are held";
  TransactionGates().recordWritesHeld = 0;
  ASSERT_TRUE(ReadReply(channel, &reply));
  // The module's result is sent with its sign changed, so 1404 arrives as -1404 and a result of 0
  // stays 0.
  EXPECT_EQ(reply.error, -1404);
  EXPECT_EQ(reply.length, 0);

  // A request the scheduler dropped without running it ends the wait.
  SendRequest(channel, 113);
  ASSERT_TRUE(StepUntil([] { return gAdminBackup.requests == 2; }));
  gAdminBackup.pending = false;
  ASSERT_TRUE(ReadReply(channel, &reply));
  // The 1404 of the first run was cleared when this backup was asked for. Since nothing ran
  // afterwards, the result is still 0 and the client sees no error.
  EXPECT_EQ(reply.error, 0);
}

// Who may ask: the Designer and an administrator are served; anyone else
// is refused with -9991 before anything is asked of the backup module, and
// the first refusal of each connection is logged.
TEST_F(AdminRequestsTest, OnlyTheDesignerAndAdministratorsStartABackup) {
  // The module is installed so that the refusal can come only from who is asking, not from a
  // missing module.
  InstallFakeBackup();
  std::vector<std::string> log;
  platform::SetLogSink(
      [&log](platform::LogLevel, std::string_view text) { log.emplace_back(text); });
  const SInt32 dora = ConnectAs(3);
  // Three refusals on one connection add one log line. The single request from Dora's other
  // connection adds the second, which makes the 2 counted below.
  for (const SInt16 code : {112, 113, 112}) {
    SCOPED_TRACE(code);
    const ClientReply reply = Request(dora, code);
    EXPECT_EQ(reply.error, kErrAccessRefused);
    EXPECT_EQ(reply.length, 0);
  }
  EXPECT_EQ(Request(ConnectAs(3), 112).error, kErrAccessRefused) << "another connection";
  // The sink refers to the local log, so it is taken out before the checks: a failed assertion
  // later on could otherwise leave it pointing at a dead vector.
  platform::SetLogSink(nullptr);
  EXPECT_EQ(gAdminBackup.requests, 0);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.find("may not start a backup") != std::string::npos;
                          }),
            2)
      << "one line per connection";

  for (const SInt16 user : {1, 2}) {
    SCOPED_TRACE(user);
    // The counter goes on over both users, so each round compares with its value at the start. No
    // end tick is set, so Carl's request is not answered from the Designer's backup.
    const int before = gAdminBackup.requests;
    const SInt32 channel = ConnectAs(user);
    SendRequest(channel, 112);
    ASSERT_TRUE(StepUntil([&] { return gAdminBackup.requests == before + 1; }));
    gAdminBackup.pending = false;
    ClientReply reply;
    ASSERT_TRUE(ReadReply(channel, &reply));
    EXPECT_EQ(reply.error, 0);
  }
}

// A request while a backup is asked for or runs waits for that one and
// answers its result; one within the setting's seconds of the last end
// answers its result at once; neither asks for another. Past the interval,
// or with the setting at 0, a request starts a backup again.
TEST_F(AdminRequestsTest, ABackupUnderWayOrJustEndedAnswersARequestWithoutAnother) {
  InstallFakeBackup();
  const SInt32 channel = ConnectAs(2);
  ClientReply reply;
  // In the second round endTick still holds the recent end from the first one, and yet the request
  // has to wait: a backup asked for or running is looked at before the interval.
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "running" : "asked for");
    gAdminBackup.running = running;
    gAdminBackup.pending = !running;
    // The -1 differs from the 1409 set at the end, so the expected -1409 proves that the result is
    // read after the wait and not when the request arrives.
    gAdminBackup.result = -1;
    SendRequest(channel, 112);
    EXPECT_FALSE(ReadReply(channel, &reply, 20)) << "answered before that backup ended";
    gAdminBackup.running = gAdminBackup.pending = false;
    gAdminBackup.result = 1409;
    gAdminBackup.endTick = TickCount();
    ASSERT_TRUE(ReadReply(channel, &reply));
    EXPECT_EQ(reply.error, -1409);
  }
  EXPECT_EQ(gAdminBackup.requests, 0);

  // The request is served a few passes (ticks) after it is sent: a second
  // short of the interval is within it.
  struct Case {
    const char* setting;  // null: not set
    // Ticks are sixtieths of a second, so 59 * 60 is 3540 ticks, one second short of the default
    // interval of 60 seconds.
    UInt32 ticksSinceEnd;
    bool starts;
  } const cases[] = {
      {nullptr, 0, false},      {nullptr, 59 * 60, false}, {nullptr, 60 * 60, true},
      {"5", 4 * 60, false},     {"5", 5 * 60, true},       {"0", 0, true},
      {"soon", 59 * 60, false}, {"-1", 59 * 60, false},    {"86401", 59 * 60, false},
  };
  // The last three settings are no number, below 0 and one above the longest interval of 86400.
  // With each of them a request 59 seconds after the end still gets the old result, so a bad value
  // does not switch the interval off.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "default") + ", " +
                 std::to_string(c.ticksSinceEnd));
    shell::ResetServerSettingsForTests();
    if (c.setting != nullptr) shell::SetServerSettingForTests(kBackupMinIntervalSetting, c.setting);
    // The interval is read when the settings are loaded, so a changed setting has no effect until
    // this call.
    LoadAdminRequestSettings();
    const int before = gAdminBackup.requests;
    gAdminBackup.result = 1409;
    // If the virtual clock is still below ticksSinceEnd, this unsigned subtraction wraps round;
    // the unsigned difference between the clock and endTick still comes out as ticksSinceEnd.
    gAdminBackup.endTick = TickCount() - c.ticksSinceEnd;
    SendRequest(channel, 112);
    if (c.starts) {
      ASSERT_TRUE(StepUntil([&] { return gAdminBackup.requests == before + 1; }));
      EXPECT_EQ(gAdminBackup.result, 0) << "a new backup's result";
      // Dropping the request without a run ends the wait. The result was cleared at the start, so
      // the client gets 0 where a request inside the interval gets -1409.
      gAdminBackup.pending = false;
    }
    ASSERT_TRUE(ReadReply(channel, &reply));
    EXPECT_EQ(reply.error, c.starts ? 0 : -1409);
    EXPECT_EQ(gAdminBackup.requests, before + (c.starts ? 1 : 0));
  }
}

// ---- 133 ----

class AdminFileProbeTest : public AdminRequestsTest {
 protected:
  void SetUp() override {
    AdminRequestsTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7probe");
    ASSERT_FALSE(folder_.empty());
    gAdminStructurePath = folder_ + "/Base.Q7S";
    std::ofstream(gAdminStructurePath) << "structure";
    // The probe looks for names beside the structure file, so pointing this hook at the temporary
    // folder makes that folder the one searched.
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gAdminStructurePath};
      return true;
    };
  }
  void TearDown() override {
    // The folder goes first; the base class then clears the structureFile hook, which still names
    // a file in it.
    platform::test::RemoveTempFolder(folder_);
    AdminRequestsTest::TearDown();
  }
  // The body is 42 bytes: a 34-byte name field with its length byte, then the type and the creator
  // with four bytes each.
  static std::vector<UInt8> ProbeBody(const std::string& name) {
    std::vector<UInt8> body;
    PutAdminText(&body, name, 34);
    PutWireInt32(&body, SInt32('TEXT'));
    PutWireInt32(&body, SInt32('Q7SV'));
    return body;
  }
  bool Exists(const std::string& name) const { return std::ifstream(folder_ + "/" + name).good(); }
  std::string folder_;
};

TEST_F(AdminFileProbeTest, ProbeAnswersWhetherANameIsTakenAndLeavesNoFile) {
  std::ofstream(folder_ + "/Taken.txt") << "kept";
  // Dora is an ordinary user: unlike the log file request, the probe needs no administrator.
  const SInt32 channel = ConnectAs(3);
  struct Case {
    // An empty name is an error here, although 111 takes it as the order to close the log.
    std::string name;
    SInt16 error;
  } const cases[] = {
      {"Taken.txt", kFileNameTaken},
      {"Free.txt", noErr},
      {"../Free.txt", bdNamErr},
      {"a:b", bdNamErr},
      {"..", bdNamErr},
      {".", bdNamErr},
      {"", bdNamErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClientReply reply = Request(channel, 133, ProbeBody(c.name));
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.length, 0);
  }
  // The name was reported as free, so this shows that the probe leaves nothing behind under a name
  // it found free.
  EXPECT_FALSE(Exists("Free.txt"));
  std::ifstream in(folder_ + "/Taken.txt");
  std::string kept;
  in >> kept;
  // The old content shows that a taken file was neither emptied nor replaced by the probe.
  EXPECT_EQ(kept, "kept");
  // The type and creator are part of the layout: without them the body is
  // short.
  std::vector<UInt8> shortBody = ProbeBody("Free.txt");
  // Forty bytes hold the name, the type and half of the creator, so the body is two bytes short.
  shortBody.resize(40);
  EXPECT_EQ(Request(channel, 133, shortBody).error, kShortBodyError);
}

// ---- 170 ----

std::vector<UInt8> AdminResourceNameBody(ResType type, SInt16 id, const std::string& name) {
  std::vector<UInt8> body;
  PutWireInt32(&body, SInt32(type));
  PutWireInt16(&body, id);
  PutAdminText(&body, name, 32);
  return body;
}

std::string AdminResourceName(ResType type, SInt16 id) {
  // The buffer starts zeroed, so if the call writes nothing the length byte is 0 and the result is
  // an empty name.
  unsigned char name[32] = {0};
  GetPseudoResourceName(type, id, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

TEST_F(AdminRequestsTest, RenamingNeedsDesignAccessAndTellsTheOtherMachines) {
  Handle h = NewHandle(4);
  AddPseudoResource(h, 'TEST', 5);
  ASSERT_EQ(PseudoResError(), noErr);
  // This is Carl, not the user called Designer: his access comes from belonging to the design
  // group.
  const SInt32 designer = ConnectAs(2);
  const SInt32 other = ConnectAs(3);
  const SInt32 loggedOut = ConnectAs(0);
  for (const SInt32 channel : {designer, other, loggedOut})
    ASSERT_EQ(Request(channel, 34, {0xFF, 0xFF, 0xEE, 0xA4}).error, 0);  // -4444

  // Without a log-in the reply has the length -1, whereas the logged-in Dora gets
  // kErrAccessRefused as the error; a client sees two different kinds of refusal.
  EXPECT_EQ(Request(loggedOut, 170, AdminResourceNameBody('TEST', 5, "Stolen")).length, -1)
      << "refused before a log-in";
  EXPECT_EQ(Request(other, 170, AdminResourceNameBody('TEST', 5, "Stolen")).error,
            kErrAccessRefused);
  // Checked after both refusals, so neither of them changed the name.
  EXPECT_EQ(AdminResourceName('TEST', 5), "");

  const ClientReply renamed = Request(designer, 170, AdminResourceNameBody('TEST', 5, "Orders"));
  EXPECT_EQ(renamed.error, 0);
  EXPECT_TRUE(renamed.notices.empty()) << "the caller made the change";
  EXPECT_EQ(AdminResourceName('TEST', 5), "Orders");
  // Notices travel with the reply to a client's next request, so each of the other connections has
  // to send something, here 41, before it can see the change. The connection without a log-in gets
  // its notice too.
  for (const SInt32 channel : {other, loggedOut}) {
    const ClientReply reply = Request(channel, 41);
    ASSERT_EQ(reply.notices.size(), 1u);
    const std::vector<UInt8>& entry = reply.notices[0].data;
    // The reads below touch the first six bytes of the entry, so its size has to be checked first.
    ASSERT_GE(entry.size(), 12u);
    // The notice names the resource 'NAM#' 128, not the renamed 'TEST' 5.
    EXPECT_EQ(UInt32(WireInt32(entry.data())), UInt32('NAM#'));
    EXPECT_EQ(test::WireInt16(entry.data() + 4), 128);
  }
  // A resource that does not exist answers the structure layer's error.
  EXPECT_NE(Request(designer, 170, AdminResourceNameBody('TEST', 6, "None")).error, 0);
}

// ---- 172 ----

struct AdminFakeParameters {
  SInt32 debugLevel = 0;
  // Starts at -1 so that the value before the first change is easy to recognise: it is answered as
  // four 0xFF bytes.
  SInt32 idle = -1;
};
AdminFakeParameters gAdminParameters;

TEST_F(AdminRequestsTest, ParametersAnswerTheValueBeforeTheChangeOrTheError) {
  gAdminParameters = AdminFakeParameters{};
  DatabaseParameterHooks& hooks = ParameterHooks();
  hooks.debugLogIsOpen = [] { return gAdminParameters.debugLevel != 0; };
  hooks.openDebugLog = [](SInt32 level) { gAdminParameters.debugLevel = level; };
  hooks.closeDebugLog = [] { gAdminParameters.debugLevel = 0; };
  hooks.getIdleInterval = [] { return gAdminParameters.idle; };
  hooks.setIdleInterval = [](SInt32 micros) { gAdminParameters.idle = micros; };
  const SInt32 channel = ConnectAs(1);
  // The cases build on one another and must stay in this order. The idle interval set to 5000, for
  // example, is what the next case reads back as 0x1388, the bytes 0, 0, 0x13, 0x88.
  struct Case {
    const char* what;
    std::vector<UInt8> body;
    SInt16 error;
    std::vector<UInt8> data;
  } const cases[] = {
      {"debug log on", AdminParameterBody(1, 0, 34, 2), 0, {0, 0, 0, 0}},
      {"debug log read", AdminParameterBody(0, 0, 34, 0), 0, {0, 0, 0, 1}},
      {"debug log off", AdminParameterBody(1, 0, 34, 0), 0, {0, 0, 0, 0}},
      {"idle interval set", AdminParameterBody(1, 0, 38, 5000), 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"idle interval read", AdminParameterBody(0, 0, 38, 0), 0, {0, 0, 0x13, 0x88}},
      {"an unknown selector", AdminParameterBody(1, 0, 9999, 1), kUnknownParameterError, {}},
      {"a table selector with table 0", AdminParameterBody(1, 0, 1, 10), kErrTableOutOfRange, {}},
      {"a table past the count", AdminParameterBody(0, 3, 31, 0), kErrTableOutOfRange, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientReply reply = Request(channel, 172, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.data, c.data);
  }
  EXPECT_EQ(gAdminParameters.debugLevel, 0);
  EXPECT_EQ(gAdminParameters.idle, 5000);
  // One byte of the value is missing. The body would otherwise open the debug log at level 2, so a
  // level still at 0 shows that the length is checked before anything is changed.
  std::vector<UInt8> shortBody = AdminParameterBody(1, 0, 34, 2);
  shortBody.pop_back();
  EXPECT_EQ(Request(channel, 172, shortBody).error, kShortBodyError);
  EXPECT_EQ(gAdminParameters.debugLevel, 0) << "a short body changes nothing";
}

// The receive time-out a negative selector 14 sets reached no read: every
// receive passed 0, the component's own.
TEST_F(AdminRequestsTest, ANegativeTimeOutGoesWithTheProcesssNextReadOnly) {
  // The hook hands out the address of a field in the running process's own record, so a time-out
  // set by one client's request reaches only the process that serves that client. Outside a
  // process it answers false.
  ParameterHooks().processFields = [](ProcessParameterFields* out) {
    shell::taskuser* self = shell::CurrentProcessRecord();
    if (self == nullptr) return false;
    out->nextReadTimeout = &self->nextReadTimeout;
    return true;
  };
  const SInt32 channel = ConnectAs(1);
  // The answer is the time-out before the change, 0. The value -30 is stored as a time-out of 30.
  EXPECT_EQ(Request(channel, 172, AdminParameterBody(1, 0, 14, -30)).data,
            (std::vector<UInt8>{0, 0, 0, 0}));
  // The header of the next request is read with the time-out ...
  ASSERT_TRUE(StepUntil([&] { return LoopbackReceivePending(channel); }));
  // The time-out can be seen only once the server has started its next read, which is why the test
  // first steps until a receive is pending.
  EXPECT_EQ(LoopbackLastReceiveTimeout(channel), 30);
  // ... and the reads after it with the component's own again.
  EXPECT_EQ(Request(channel, 78).error, 0);
  ASSERT_TRUE(StepUntil([&] { return LoopbackReceivePending(channel); }));
  EXPECT_EQ(LoopbackLastReceiveTimeout(channel), 0);
}

// ---- 179, 180, 182 ----

TEST_F(AdminRequestsTest, PasswordPluginRequestsWithoutThePluginAnswerMinusFive) {
  const SInt32 channel = ConnectAs(1);
  // Requests 180 and 182 need two bytes, and a shorter body is refused as such even without the
  // plug-in. Request 179 has no shortest length: an empty body gets the same -5 as a filled one.
  struct Case {
    SInt16 code;
    std::vector<UInt8> body;
    SInt16 error;
  } const cases[] = {
      {179, {1, 2, 3}, kPasswordPluginAnswerError},
      {179, {}, kPasswordPluginAnswerError},
      {180, {0, 1}, kPasswordPluginAnswerError},
      {182, {0, 1}, kPasswordPluginAnswerError},
      {180, {0}, kShortBodyError},
      {182, {}, kShortBodyError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ClientReply reply = Request(channel, c.code, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.length, 0);
  }
}

// ---- 198 ----

TEST_F(AdminRequestsTest, BackupStateIsLittleEndianWhateverTheHost) {
  // The stream takes its block from the framework.
  ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  // The destructor ends the framework on every way out of the test, also when an ASSERT returns
  // early.
  struct FrameworkEnd {
    ~FrameworkEnd() { TermFramework(); }
  } frameworkEnd;
  const SInt32 channel = ConnectAs(1);
  ClientReply reply = Request(channel, 198);
  EXPECT_EQ(reply.error, kNoBackupModuleError);
  EXPECT_EQ(reply.length, 0);

  InstallFakeBackup();
  // The settings and the state go into one stream in this order, 6 bytes and then 5, and the reply
  // is the 11 bytes together.
  Backup().writeSettings = [](VStream* stream) {
    stream->PutLong(0x01020304);
    stream->PutWord(0x0506);
    return OSErr(stream->GetError());
  };
  Backup().writeState = [](VStream* stream) {
    stream->PutByte(7);
    stream->PutLong(-2);
    return OSErr(stream->GetError());
  };
  reply = Request(channel, 198);
  EXPECT_EQ(reply.error, 0);
  // Each number has its low byte first: 0x01020304 gives 4, 3, 2, 1, then 0x0506 gives 6, 5, and
  // -2 gives 0xFE and three 0xFF. The count answered by 78 has the opposite order.
  EXPECT_EQ(reply.data, (std::vector<UInt8>{4, 3, 2, 1, 6, 5, 7, 0xFE, 0xFF, 0xFF, 0xFF}));

  // A writer's failure is answered without data.
  Backup().writeState = [](VStream*) { return OSErr(ioErr); };
  reply = Request(channel, 198);
  EXPECT_EQ(reply.error, ioErr);
  // The settings writer still succeeds before the state writer fails, so the 6 bytes already
  // written have to be dropped and not sent as half an answer.
  EXPECT_EQ(reply.length, 0);

  // 197 answers the settings record alone, never the objects of 198.
  reply = Request(channel, 197);
  // The two writers of 198 are still installed here, so the refusal shows that 197 depends on its
  // own hook, writeSettingsRecord, alone.
  EXPECT_EQ(reply.error, kNoBackupModuleError);
  Backup().writeSettingsRecord = [](VStream* stream) {
    stream->PutWord(0x0102);
    stream->PutByte(9);
    return OSErr(stream->GetError());
  };
  reply = Request(channel, 197);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, (std::vector<UInt8>{2, 1, 9}));
}

}  // namespace
}  // namespace server
