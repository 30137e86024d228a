// The running server's users-and-groups requests over TCP on 127.0.0.1:
// users and groups added, listed and written back through the test client,
// log-ins that follow them, who may change them, and bodies that do not
// hold what they announce, each answered in step with nothing changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "platform/Endian.h"

namespace app::user_requests_server_test {

using q7client::Bytes;

constexpr SInt16 kLists = 74, kStore = 75, kRecord = 76, kMainGroups = 77, kSecondGroups = 80,
                 kStoredList = 81, kReplaceStoredList = 82;

// Big-endian, with negative numbers in two's complement: 3 becomes 00 03 and -11 becomes FF F5.
Bytes Int16Body(SInt16 value) {
  Bytes body(2);
  platform::WriteBE16(body.data(), UInt16(value));
  return body;
}

// A new user record as a client sends it, password scrambled, then the
// target of request 75.
Bytes StoreBody(const std::string& name, const std::string& password, SInt16 target) {
  // The two extra bytes hold the target, and fields not set below stay zero.
  Bytes body(kUserRecordSize + 2, 0);
  q7client::PutFieldString(body.data() + kUserNameOffset, 32, name);
  Str255 typed{}, scrambled{};
  // Both strings start with a length byte, so a password here must not exceed 255 bytes. The + 1
  // in the second copy carries that length byte along with the scrambled text.
  typed[0] = UInt8(password.size());
  std::memcpy(typed + 1, password.data(), password.size());
  ScramblePassword(scrambled, typed);
  std::memcpy(body.data() + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
  for (int i = 0; i < 8; ++i)
    platform::WriteBE16(body.data() + kUserFirstRectOffset + 2 * i, 0xFFFF);
  // In these tests -1 adds a user to the main table, -2 adds one to the second table, and a
  // positive target names an existing user.
  platform::WriteBE16(body.data() + kUserRecordSize, UInt16(target));
  return body;
}

// 77's body with one group of the given members.
Bytes OneGroupBody(const std::string& name, const std::vector<SInt16>& members) {
  // The body is the group count, the member count, then the record, whose head repeats the member
  // count before the members themselves. For {3, -11} it starts 00 01 00 02 and ends 00 03 FF F5.
  Bytes body = Int16Body(1);
  const Bytes count = Int16Body(SInt16(members.size()));
  body.insert(body.end(), count.begin(), count.end());
  Bytes record(kGroupRecordHeadSize + 2 * members.size(), 0);
  q7client::PutFieldString(record.data(), 32, name);
  platform::WriteBE16(record.data() + kGroupCountOffset, UInt16(members.size()));
  platform::WriteBE16(record.data() + kGroupOwnerOffset, 1);
  for (size_t i = 0; i < members.size(); ++i)
    platform::WriteBE16(record.data() + kGroupMembersOffset + 2 * i, UInt16(members[i]));
  body.insert(body.end(), record.begin(), record.end());
  return body;
}

// Each test starts with a server that has no users yet, so the first log-in as Designer takes an
// empty password and the test adds the users it needs.
class UserRequestsServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness_.Start()); }
  // A test that stops the server itself sets stopped_ first, so that it is not stopped a second
  // time here.
  void TearDown() override {
    if (!stopped_) {
      EXPECT_TRUE(harness_.StopWithInterrupt());
    }
  }

  // A session logged in as `user`; *result receives the log-in's answer.
  std::unique_ptr<q7client::ClientSession> LogIn(const std::string& user,
                                                 const std::string& password, SInt16* result) {
    // Handshake comes before log-in. Login returning true means only that an answer came; the
    // verdict is in *result. A refused log-in therefore still yields an open session, which the
    // caller has to close.
    auto session = harness_.Connect();
    EXPECT_TRUE(harness_.lastConnectSucceeded());
    q7client::HandshakeAnswer answer;
    EXPECT_TRUE(session->Handshake(true, &answer));
    EXPECT_TRUE(session->Login(user, password, result));
    return session;
  }
  // Checks only that a reply came for this request. The server's error code is left in the reply,
  // because many callers expect a refusal.
  static q7client::Reply Ask(q7client::ClientSession& session, SInt16 code, const Bytes& body) {
    q7client::Reply reply;
    EXPECT_TRUE(session.Request(code, body, &reply)) << "no reply in step to " << code;
    return reply;
  }

  apptest::ServerHarness harness_;
  bool stopped_ = false;
};

TEST_F(UserRequestsServerTest, UsersAddedOverTheWireAreListedAndLogIn) {
  // Starts non-zero, so that the check for 0 passes only if the log-in stored its answer.
  SInt16 result = 1;
  auto designer = LogIn("Designer", "", &result);
  ASSERT_EQ(result, 0) << "no users yet: passwords are off";
  const q7client::Reply empty = Ask(*designer, kLists, Int16Body(2));
  // A four-byte change counter, then a six-byte head for each of the two tables, neither holding
  // an entry: 16 bytes.
  ASSERT_EQ(empty.data.size(), 4u + 6 + 6);
  // Only the difference from this starting value is checked later, so the counter may begin
  // anywhere.
  const SInt32 start = SInt32(platform::ReadBE32(empty.data.data()));

  // The first user of the main table is the Designer.
  for (const auto& [name, password] : {std::pair<std::string, std::string>{"Designer", "pw"},
                                       {"Administrator", "adm"},
                                       {"Carl", "carl"}})
    EXPECT_EQ(Ask(*designer, kStore, StoreBody(name, password, -1)).error, 0) << name;
  EXPECT_EQ(Ask(*designer, kStore, StoreBody("Sam", "sam", -2)).error, 0);
  // The members are Carl, third in the main table, and a negative number that must come back with
  // its sign.
  EXPECT_EQ(Ask(*designer, kMainGroups, OneGroupBody("Staff", {3, -11})).error, 0);

  const q7client::Reply lists = Ask(*designer, kLists, Int16Body(2));
  // Counter 4, main head 6, three users 336, two bytes ahead of the group, the group's 40, second
  // head 6 and Sam's 112: 506 bytes in all.
  ASSERT_EQ(lists.data.size(), size_t(4 + 6 + 3 * 112 + 2 + 40 + 6 + 112));
  const UInt8* data = lists.data.data();
  // Three main users, Sam and the group make five changes.
  EXPECT_EQ(SInt32(platform::ReadBE32(data)), start + 5) << "one for each change";
  // The main table's head is a tag at 4, the user count at 6 and the group count at 8, so its
  // first user record starts at 10.
  EXPECT_EQ(platform::ReadBE16(data + 4), 0xA0A0);
  EXPECT_EQ(platform::ReadBE16(data + 6), 3);
  EXPECT_EQ(platform::ReadBE16(data + 8), 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(IsPasswordPlaceholder(data + 10 + i * 112 + kUserPasswordOffset)) << i;
  // Carl's record starts at 10 + 2 * 112 = 234, and the text of his name five bytes further on.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 10 + 2 * 112 + 5), 4), "Carl");
  // 10 + 336 + 2 + 38 = 386, the last two bytes of the 40-byte group record.
  EXPECT_EQ(platform::ReadBE16(data + 10 + 3 * 112 + 2 + 38), UInt16(-11))
      << "Staff's second member";
  // The second table's head starts at 388: its user count is two bytes in, and Sam's record
  // follows the six-byte head.
  const UInt8* second = data + 10 + 3 * 112 + 2 + 40;
  EXPECT_EQ(platform::ReadBE16(second + 2), 1);
  EXPECT_TRUE(IsPasswordPlaceholder(second + 6 + kUserPasswordOffset));

  const q7client::Reply carlsRecord = Ask(*designer, kRecord, Int16Body(3));
  ASSERT_EQ(carlsRecord.data.size(), 112u);
  EXPECT_TRUE(IsPasswordPlaceholder(carlsRecord.data.data() + kUserPasswordOffset));

  // The stored list fetched and written back whole keeps every password.
  q7client::Reply stored = Ask(*designer, kStoredList, Int16Body(0));
  ASSERT_EQ(stored.error, 0);
  // Request 82 takes the list followed by a two-byte id. The zeros appended here are the same id 0
  // that request 81 was asked for.
  Bytes back = stored.data;
  back.push_back(0);
  back.push_back(0);
  EXPECT_EQ(Ask(*designer, kReplaceStoredList, back).error, 0);

  // Logging in after the list was replaced shows that the write-back kept real passwords: a wrong
  // one is still refused and Carl's own still works.
  auto wrong = LogIn("Carl", "guess", &result);
  EXPECT_EQ(result, q7client::kLoginWrongUserOrPassword);
  auto carl = LogIn("Carl", "carl", &result);
  ASSERT_EQ(result, 0);
  // A user who is not an administrator changes nothing of the users.
  EXPECT_EQ(Ask(*carl, kStore, StoreBody("Carl", "mine", 3)).error, kErrAccessRefused);
  EXPECT_EQ(Ask(*carl, kMainGroups, Int16Body(0)).error, kErrAccessRefused);
  EXPECT_EQ(Ask(*carl, kStoredList, Int16Body(0)).error, kErrAccessRefused);
  // Reading the lists stays open to him, and he gets the same bytes as the Designer.
  EXPECT_EQ(Ask(*carl, kLists, Int16Body(2)).data, Ask(*designer, kLists, Int16Body(2)).data);
  // The first Designer session logged in before any password existed; this one needs the password
  // stored since.
  auto again = LogIn("Designer", "pw", &result);
  EXPECT_EQ(result, 0);
  for (auto* session : {designer.get(), carl.get(), again.get(), wrong.get()})
    EXPECT_TRUE(session->Close());

  // The server saved them in the structure: a new run lets Carl in with his
  // password only.
  stopped_ = true;
  ASSERT_TRUE(harness_.StopWithInterrupt());
  // The second server opens the same structure with the same configuration file, so the users it
  // knows can only come from what the first run saved.
  apptest::ServerChild rerun({harness_.structure()},
                             {{"Q7SERVER_CONF", harness_.folder() + "/q7server.conf"}});
  std::string rest;
  ASSERT_TRUE(rerun.WaitForLine(apptest::kListeningLogText, &rest));
  // The port is the number that follows the listening text in the log; the conversion stops at the
  // first character that is not a digit.
  const UInt16 port = UInt16(std::strtol(rest.c_str(), nullptr, 10));
  for (const auto& [password, expected] :
       {std::pair<std::string, SInt16>{"guess", q7client::kLoginWrongUserOrPassword},
        {"carl", 0}}) {
    // Each password is tried on a new connection, so the refused attempt has no bearing on the
    // accepted one.
    q7client::SessionOptions options;
    options.timeoutMs = apptest::ServerHarness::kClientWaitMs;
    q7client::ClientSession session(options);
    ASSERT_TRUE(session.Connect("127.0.0.1", port));
    q7client::HandshakeAnswer answer;
    ASSERT_TRUE(session.Handshake(true, &answer));
    ASSERT_TRUE(session.Login("Carl", password, &result));
    EXPECT_EQ(result, expected) << password;
    EXPECT_TRUE(session.Close());
  }
  rerun.Signal(SIGINT);
  EXPECT_EQ(rerun.Exit(), 0);
}

TEST_F(UserRequestsServerTest, BodiesThatDoNotHoldTheirEntriesAreAnsweredInStep) {
  SInt16 result = 1;
  auto session = LogIn("Designer", "", &result);
  ASSERT_EQ(result, 0);
  // Gives the lists an entry, so that the snapshot taken next has contents for the cases to
  // disturb. The open session stays usable after the user is added.
  ASSERT_EQ(Ask(*session, kStore, StoreBody("Designer", "", -1)).error, 0);
  const Bytes before = Ask(*session, kLists, Int16Body(2)).data;

  // Two members are announced, four bytes, but only three of them are left.
  Bytes overrun = OneGroupBody("Staff", {1, 2});
  overrun.pop_back();
  Bytes moreAnnounced = OneGroupBody("Staff", {1});
  // Byte 1 is the low half of the group count, so 00 01 becomes 00 03 while one group follows.
  moreAnnounced[1] = 3;
  Bytes storedCut = Ask(*session, kStoredList, Int16Body(0)).data;
  // More than eight bytes guarantees that something of the list remains once five are cut off.
  ASSERT_GT(storedCut.size(), 8u);
  storedCut.resize(storedCut.size() - 5);
  // The id is put back at the end, so the list is short but the id is complete.
  storedCut.insert(storedCut.end(), {0x00, 0x00});
  Bytes storeShort = StoreBody("Eve", "eve", -1);
  storeShort.pop_back();
  struct Case {
    const char* name;
    SInt16 code;
    Bytes body;
  };
  const Case cases[] = {
      {"74 without its selector", kLists, {}},
      {"75 without all of its target", kStore, storeShort},
      {"76 without its number", kRecord, {0x00}},
      {"77 without its count", kMainGroups, {}},
      {"77 an entry that overruns the body", kMainGroups, overrun},
      {"77 a count larger than the body", kMainGroups, moreAnnounced},
      {"80 a count larger than the body", kSecondGroups, moreAnnounced},
      {"81 without its id", kStoredList, {}},
      {"82 only an id byte", kReplaceStoredList, {0x00}},
      {"82 a stored list cut short", kReplaceStoredList, storedCut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const q7client::Reply reply = Ask(*session, c.code, c.body);
    EXPECT_EQ(reply.error, -1);
    EXPECT_TRUE(reply.data.empty());
    // Asking again on the same connection also shows that the refused body left no bytes behind to
    // be taken for the next request.
    EXPECT_EQ(Ask(*session, kLists, Int16Body(2)).data, before) << "nothing changed";
  }
  EXPECT_TRUE(session->Close());
}

}  // namespace app::user_requests_server_test
