// The running server's administration requests over TCP on 127.0.0.1: what
// an administrator gets from them, what a log-in and a plain name guard, the
// notice a structure resource's new name sends the other machines, and
// bodies that do not hold their layouts answered in step.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace app {
namespace {

using q7client::Bytes;
using q7client::Reply;

// Request 78 takes no body and answers four bytes, so the tests also send it as a harmless
// follow-up: its reply shows whether the connection is still in step and brings along the notices
// waiting for that session.
constexpr SInt16 kUsersChangeCountRequest = 78;

// Lays text out as a length byte, the characters, then zeros up to exactly `field` bytes. `field`
// must be at least 1, since the length byte is written even for an empty text. "New.Q7L" in 8
// bytes gives 7 and its seven characters with no padding. A longer text is cut to the field while
// the length byte still counts all of it, so choose `field` to fit when a valid body is wanted.
Bytes AdminText(const std::string& text, size_t field) {
  Bytes bytes(field, 0);
  bytes[0] = UInt8(text.size());
  for (size_t i = 0; i < text.size() && i + 1 < field; ++i) bytes[i + 1] = UInt8(text[i]);
  return bytes;
}

// Appends the low `bytes` bytes of the value, highest first, whatever the byte order of the
// machine running the test. With 4 bytes the shifts run 24, 16, 8, 0, so 5000 becomes 00 00 13 88.
void AdminAppendBE(Bytes* body, UInt32 value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) body->push_back(UInt8(value >> shift));
}

// The whole body is 12 bytes: the set flag (0 reads, 1 writes), a zero byte, then table, selector
// and value. The casts to unsigned keep the bit pattern of negative arguments.
Bytes AdminParamBody(UInt8 set, SInt16 table, SInt32 selector, SInt32 value) {
  Bytes body = {set, 0};
  AdminAppendBE(&body, UInt16(table), 2);
  AdminAppendBE(&body, UInt32(selector), 4);
  AdminAppendBE(&body, UInt32(value), 4);
  return body;
}

// A 34-byte name field and two four-character codes make 42 bytes, which is why a body of 41
// serves below as one cut short.
Bytes AdminProbeBody(const std::string& name) {
  Bytes body = AdminText(name, 34);
  AdminAppendBE(&body, 'TEXT', 4);
  AdminAppendBE(&body, 'Q7SV', 4);
  return body;
}

// Type, id and a 32-byte name field make 38 bytes. The length byte leaves room for 31 characters
// of name.
Bytes AdminRenameBody(UInt32 type, SInt16 id, const std::string& name) {
  Bytes body;
  AdminAppendBE(&body, type, 4);
  AdminAppendBE(&body, UInt16(id), 2);
  const Bytes text = AdminText(name, 32);
  body.insert(body.end(), text.begin(), text.end());
  return body;
}

// Any failure of stat counts as absent, and a folder counts as present, so this tells only whether
// something answers to the path.
bool AdminFileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The checks are EXPECTs because a function returning a value cannot use ASSERT; after a failure
// the session is still returned and the caller runs on. `result` starts at 1 so that a log-in
// which never fills it in fails the comparison with 0.
std::unique_ptr<q7client::ClientSession> AdminLoggedIn(apptest::ServerHarness& harness) {
  auto session = harness.Connect();
  EXPECT_TRUE(harness.lastConnectSucceeded());
  q7client::HandshakeAnswer answer;
  EXPECT_TRUE(session->Handshake(true, &answer));
  // The fixture has no passwords: any log-in is the Designer's.
  SInt16 result = 1;
  EXPECT_TRUE(session->Login("Designer", "", &result));
  EXPECT_EQ(result, 0);
  return session;
}

TEST(AdminRequestsServerTest, AnAdministratorFlushesSwitchesTheLogAndProbesNames) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto admin = AdminLoggedIn(harness);
  // The order of the rows matters. Setting the idle interval answers the value held before, FF FF
  // FF FF for no limit, and the row after it reads back the 5000 just set, 00 00 13 88. Likewise
  // the empty name for 111 comes after New.Q7L has been opened, and that file is still expected on
  // disk afterwards.
  apptest::ExpectAnswers(
      admin.get(),
      {
          {"flush now", 38, {}, 0, {}},
          {"no passwords in use", 72, {}, 0, {}},
          {"no change of the users yet", kUsersChangeCountRequest, {}, 0, {0, 0, 0, 0}},
          {"the client/server time-out, 2 minutes by default",
           172,
           AdminParamBody(0, 0, 13, 0),
           0,
           {0, 0, 0, 2}},
          // The network components' idle interval: no limit until it is set.
          {"the idle interval set",
           172,
           AdminParamBody(1, 0, 38, 5000),
           0,
           {0xFF, 0xFF, 0xFF, 0xFF}},
          {"the idle interval read", 172, AdminParamBody(0, 0, 38, 0), 0, {0, 0, 0x13, 0x88}},
          {"a backup with the default settings", 112, {}, 0, {}},
          {"the same asked by the other code", 113, {}, 0, {}},
          {"no password plug-in", 180, {0, 1}, -5, {}},
          {"the data file's name is taken", 133, AdminProbeBody("Base.Q7D"), -1, {}},
          {"a free name", 133, AdminProbeBody("Free.txt"), 0, {}},
          {"a new log file", 111, AdminText("New.Q7L", 8), 0, {}},
          {"no log file", 111, AdminText("", 1), 0, {}},
      });
  EXPECT_FALSE(AdminFileExists(harness.folder() + "/Free.txt")) << "the probe leaves nothing";
  EXPECT_TRUE(AdminFileExists(harness.folder() + "/New.Q7L"));

  EXPECT_TRUE(admin->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

TEST(AdminRequestsServerTest, ANewResourceNameNeedsALogInAndReachesTheOtherMachines) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto stranger = harness.Connect();
  ASSERT_TRUE(harness.lastConnectSucceeded());
  // Without passwords even the handshake logs in: a peer that has not sent
  // it holds no log-in.
  Reply reply;
  // A refusal is still a reply, so the request itself must succeed and only the reply's state
  // tells that it was turned down.
  ASSERT_TRUE(stranger->Request(170, AdminRenameBody('PRQ7', 0, "Renamed"), &reply));
  EXPECT_TRUE(reply.refused()) << "renaming needs a log-in";
  ASSERT_TRUE(stranger->Request(111, AdminText("", 1), &reply));
  EXPECT_TRUE(reply.refused()) << "the log file needs a log-in";

  auto designer = AdminLoggedIn(harness);
  auto other = AdminLoggedIn(harness);
  // Notices have to be enabled before the rename is sent, or this session would have no claim to
  // hear of it.
  ASSERT_TRUE(other->EnableNotices(&reply));
  ASSERT_TRUE(designer->Request(170, AdminRenameBody('PRQ7', 0, "Renamed"), &reply));
  EXPECT_EQ(reply.code(), 0);

  // The notice is picked up from the reply to an unrelated request, so the second session has to
  // ask something after the rename.
  ASSERT_TRUE(other->Request(kUsersChangeCountRequest, {}, &reply));
  bool named = false;
  for (const q7client::Notice& notice : reply.notices)
    if (const auto* changes = std::get_if<q7client::ChangeNotices>(&notice))
      for (const q7client::NoticeEntry& entry : changes->entries)
        named = named || (entry.objectId == 'NAM#' && entry.secondId == 128 && entry.kind == 1);
  EXPECT_TRUE(named) << "the other machine hears of the new name";

  for (auto* session : {stranger.get(), designer.get(), other.get()}) EXPECT_TRUE(session->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// With the external password plug-in loaded, 179 hands the client's bytes to
// it and answers its reply; 180 and 182 answer what it says.
TEST(AdminRequestsServerTest, PasswordPluginQuestionsReachThePlugin) {
  const std::string trusted = platform::test::MakeTempFolder("q7admintrust.");
  ASSERT_FALSE(trusted.empty());
  // The mode is set outright on the folder and on the copied plug-in, since copy_file carries over
  // the source's permissions: only the owner may write, everyone may read and enter or run.
  chmod(trusted.c_str(), 0755);
  std::filesystem::copy_file(Q7_SCRIPTED_PASSCODE_PATH, trusted + "/PassCode.ppc");
  chmod((trusted + "/PassCode.ppc").c_str(), 0755);
  // The server inherits the plug-in's script. Without passwords the log-in
  // is user 1's.
  setenv("Q7_PASSCODE_SCRIPT", "1 id=0x11;8 reply=echo;4 first=1 second=5;7 first=9", 1);
  {
    // The inner block ends the harness before the script variable and the plug-in's folder are
    // taken away.
    apptest::ServerHarness harness("trusted-plugin-folder = " + trusted + "\n");
    ASSERT_TRUE(harness.Start());
    auto admin = AdminLoggedIn(harness);
    // The bodies of 180 and 182 are two-byte numbers, high byte first. The accepted ones, 5 and 9,
    // are those the script names; their neighbours 6 and 8 get -5, the same code 180 gives when no
    // plug-in is loaded.
    apptest::ExpectAnswers(admin.get(), {
                                            {"a message answered by the plug-in",
                                             179,
                                             {'p', 'i', 'n', 'g'},
                                             0,
                                             {'p', 'i', 'n', 'g'}},
                                            {"an empty message", 179, {}, -5, {}},
                                            {"a member", 180, {0, 5}, 0, {}},
                                            {"not a member", 180, {0, 6}, -5, {}},
                                            {"all rights", 182, {0, 9}, 0, {}},
                                            {"not all rights", 182, {0, 8}, -5, {}},
                                        });
    EXPECT_TRUE(admin->Close());
    EXPECT_TRUE(harness.StopWithInterrupt());
  }
  // The environment belongs to the whole test process, so a server started by a later test would
  // otherwise inherit the script.
  unsetenv("Q7_PASSCODE_SCRIPT");
  platform::test::RemoveTempFolder(trusted);
}

// Bodies that do not hold their layouts, bad names and bad tables: each is
// answered in step with a clear error, changes nothing, and the connection
// goes on.
TEST(AdminRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  auto admin = AdminLoggedIn(harness);
  // `error` is the code the reply must carry. Several bodies stop one byte short of their layout:
  // 41 of 42 for 133, 37 of 38 for 170, 11 of 12 for 172. The path cases are well formed, 16
  // characters in a 20-byte field for "../Elsewhere.Q7L", so their -37 comes from the name and not
  // from the length.
  struct Case {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
  } const cases[] = {
      {"73 without the user number", 73, Bytes(17, 0), -1},
      {"73 with nothing", 73, {}, -1},
      {"111 with a length past the body", 111, {20, 'a', 'b'}, -1},
      {"111 with a path", 111, AdminText("../Elsewhere.Q7L", 20), -37},
      {"111 with a colon path", 111, AdminText("Startup:tmp:x", 20), -37},
      {"133 without the creator", 133, Bytes(41, 0), -1},
      {"133 with a path", 133, AdminProbeBody("../Free.txt"), -37},
      {"170 without the whole name", 170, Bytes(37, 0), -1},
      {"172 without the whole value", 172, Bytes(11, 0), -1},
      {"172 with a table past the count", 172, AdminParamBody(1, 99, 1, 5), -9972},
      {"172 with table 0 for a table selector", 172, AdminParamBody(0, 0, 31, 0), -9972},
      {"172 with an unknown selector", 172, AdminParamBody(1, 0, 12345, 0), 48},
      {"180 with one byte", 180, {1}, -1},
      {"182 with nothing", 182, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply reply;
    ASSERT_TRUE(admin->Request(c.code, c.body, &reply));
    EXPECT_EQ(reply.code(), c.error);
    EXPECT_TRUE(reply.data.empty());
    // Had the server read too much or too little of the bad body, this request would be misread;
    // four bytes of answer show that it was taken from its true start.
    ASSERT_TRUE(admin->Request(kUsersChangeCountRequest, {}, &reply)) << "out of step";
    EXPECT_EQ(reply.data.size(), 4u);
  }
  // Both names began with "../", so a file made from them would lie one level above the served
  // folder.
  EXPECT_FALSE(AdminFileExists(harness.folder() + "/../Elsewhere.Q7L"));
  EXPECT_FALSE(AdminFileExists(harness.folder() + "/../Free.txt"));
  EXPECT_TRUE(admin->Close());
  EXPECT_TRUE(harness.StopWithInterrupt());
}

}  // namespace
}  // namespace app
