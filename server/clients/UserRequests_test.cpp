// The users-and-groups requests served by client processes over the
// loopback component: the lists and records as they go out (placeholders in
// every password), who may change what, the numbering of added users, the
// change count, and bodies that do not hold what they announce.
#include "server/clients/UserRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "engine/structure/UsersSaving.h"
#include "platform/Memory.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientServerState.h"

// A named namespace: the test programs are built in batches of files.
namespace server::user_requests_test {

using Bytes = std::vector<UInt8>;
using test::ClientReply;
using test::PutWireInt16;
using test::WireInt16;
using test::WireInt32;

// Main table: 1 Designer, 2 Administrator, 3 Carl, 4 Dora; group Staff
// {3, 4}. Second table: -11 Sam; group Guests {-11}.
const std::vector<userstest::User> kMainUsers = {
    {"Designer", "d"}, {"Administrator", "a"}, {"Carl", "carl", 0, "Go"}, {"Dora", "dora"}};
// Members are user numbers, not list positions: main-table users count up from 1, so {3, 4} names
// Carl and Dora.
const std::vector<userstest::Group> kMainGroups = {{"Staff", {3, 4}}};
const std::vector<userstest::User> kSecondUsers = {{"Sam", "sam"}};
// Second-table users count down from -11, so the sign of a member number tells which table it
// belongs to.
const std::vector<userstest::Group> kSecondGroups = {{"Guests", {-11}}};
constexpr SInt16 kCarl = 3;
constexpr SInt16 kDora = 4;
constexpr SInt16 kAdministrator = 2;

// The length goes into one byte, so the text must stay within 255 characters for the prefix to
// match it.
Bytes Pascal(const std::string& text) {
  Bytes p(1, UInt8(text.size()));
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

// A user record as a client sends it: the password scrambled.
Bytes RecordOf(const userstest::User& user) { return userstest::UserBytes(user); }

// The same record as every password leaves the server: the placeholder.
Bytes WithPlaceholder(Bytes record) {
  // Copies exactly 16 bytes over the scrambled password and leaves the rest of the record as it
  // was. The record comes in by value, so the caller's copy keeps its real password.
  std::memcpy(record.data() + kUserPasswordOffset, kClientPasswordPlaceholder, 16);
  return record;
}

// One table as 74 sends it, built from the layout: placeholders in every
// password, the method field zero after its text.
Bytes ExpectedBlock(const std::vector<userstest::User>& users,
                    const std::vector<userstest::Group>& groups) {
  Bytes block = userstest::Stream(users, groups);
  // The records start behind a 6-byte head (tag, user count, group count, two bytes each) and
  // follow one another at a fixed size. The second user's record therefore starts at 6 + 112 =
  // 118.
  for (size_t i = 0; i < users.size(); ++i)
    std::memcpy(block.data() + 6 + i * kUserRecordSize + kUserPasswordOffset,
                kClientPasswordPlaceholder, 16);
  return block;
}

// Appending the target to the 112-byte record puts it at kStoreUserTargetOffset and gives the 114
// bytes that request 75 expects.
Bytes StoreBody(const Bytes& record, SInt16 target) {
  Bytes body = record;
  PutWireInt16(&body, target);
  return body;
}

// Serves as a selector, a user number or a table id, and with value 0 as a complete body of 77 or
// 80 that announces no groups.
Bytes Int16Body(SInt16 value) {
  Bytes body;
  PutWireInt16(&body, value);
  return body;
}

// The body of 77 or 80: the count, then each group as int16 n and record.
Bytes GroupsBody(const std::vector<userstest::Group>& groups) {
  Bytes body = Int16Body(SInt16(groups.size()));
  for (const userstest::Group& g : groups) {
    // The member count goes out twice, here as a prefix and again inside the record, and the
    // server refuses an entry whose two counts differ. A record takes 36 bytes plus 2 for each
    // member.
    PutWireInt16(&body, SInt16(g.members.size()));
    const Bytes record = userstest::GroupBytes(g);
    body.insert(body.end(), record.begin(), record.end());
  }
  return body;
}

// The tests use the same call in both directions: on a plain stream it gives the form 81 and 82
// carry, and on an answer of 81 it gives back the plain table.
Bytes Scrambled(Bytes bytes) {
  ScrambleBytes(bytes.data(), SInt32(bytes.size()), UsersResourceScrambleKey());
  return bytes;
}

// A stored table with the start-up method fields' random bytes (the save
// fills them after the text) cleared.
Bytes WithoutMethodTails(Bytes plain) {
  // Reads the user count from the plain stream's head, so the bytes must be unscrambled before
  // they come here.
  const size_t users = size_t(WireInt16(plain.data() + 2));
  for (size_t i = 0; i < users; ++i) {
    UInt8* method = plain.data() + 6 + i * kUserRecordSize + kUserMethodOffset;
    // method[0] is the text's length, so clearing starts right behind the text: for "Go" bytes 3
    // to 31 become zero. Without this a stored table could not be compared byte for byte with one
    // built by the test.
    for (int j = method[0] + 1; j < 32; ++j) method[j] = 0;
  }
  return plain;
}

// Asks the server's own password check with the typed text, so a test need not know how the stored
// record holds the password.
bool PasswordIs(SInt16 user, const std::string& typed) {
  return CheckUserPassword(user, Pascal(typed).data(), false);
}

// Gives an empty string when the number has no record, which lets a comparison fail instead of
// reading through a null handle. The stored name is a Pascal string, hence the explicit length.
std::string NameOf(SInt16 user) {
  Handle h = GetUserOrGroupRecord(user);
  if (h == nullptr) return "";
  const UInt8* name = UserName(h);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Gives each test a fresh in-memory resource file, the same two starting tables and installed
// handlers. Tests then send real requests over a connection and look both at the replies and at
// the server's global lists, which they share the process with.
class UserRequestsTest : public test::ClientProcessFixture {
 public:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    // The volume has to be in place before the resource file is created on it, and the file before
    // StartLists, which adds the 'PRQ7' resource.
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_GT(CreatePseudoResFile(":Base.Q7B", 'Q706', 'Q7BS'), 0);
    StartLists();
    // ConnectAs takes its tokens from the security manager, so the provider is installed before a
    // test body can connect.
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    TransactionGates() = TransactionGatesState{};
    InstallUserRequests();
  }
  // The lists of the start, the bit clear, the flags down.
  static void StartLists() {
    // Also called between the cases of PasswordsAndRights to undo what the last case changed. The
    // ASSERT macros here return from this function only, so after a failure the caller carries on
    // with the test marked as failed.
    SetPasswordChangeBit(false);
    UserGroupTable main, second;
    const Bytes a = userstest::Stream(kMainUsers, kMainGroups);
    const Bytes b = userstest::Stream(kSecondUsers, kSecondGroups);
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, false);
    // The flags are lowered last, so one found raised afterwards comes from what the test did and
    // not from loading the lists. The change stamp is not reset here, so tests compare it with a
    // value they read beforehand.
    UsersAndGroupsChanged = 0;
    StructureNeedsWrite = 0;
  }
  void TearDown() override {
    // Global state is undone here because the next test runs in the same process: a plug-in hook
    // or a backup hold left behind would change its answers.
    shell::ResetProcessContextTable();
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    TransactionGates() = TransactionGatesState{};
    DeleteSecurityManager();
    ResetUsersAndGroups();
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    InitPseudoResources();
    // volume_ belongs to the fixture and the resource code holds only a pointer to it, so the
    // pointer is dropped after the files are deleted and before the fixture goes away.
    SetPseudoResVolume(nullptr);
    ClientProcessFixture::TearDown();
  }

  // 'PRQ7' 0 with or without the bit that lets users change their password.
  static void SetPasswordChangeBit(bool on) {
    // The resource is made on the first call and found again on later ones, so switching the bit
    // repeatedly does not add a second 'PRQ7' 0.
    Handle prefs = GetLoadedPseudoResource('PRQ7', 0);
    if (prefs == nullptr) {
      prefs = NewHandleClear(78);
      (*prefs)[4] = 15;
      AddPseudoResource(prefs, 'PRQ7', 0);
      ASSERT_EQ(PseudoResError(), noErr);
    }
    (*prefs)[kUserPasswordChangeByte] = on ? kUserPasswordChangeBit : 0;
  }

  // A connection whose process holds the user's token (0: not logged in).
  SInt32 ConnectAs(SInt16 user) {
    // Puts the token straight into the connection's process context instead of sending a log-in
    // request. With user 0 the context is left as the connection made it.
    const SInt32 channel = ConnectAccepted();
    if (user != 0) {
      shell::taskuser* ctx = ContextOf(channel);
      EXPECT_NE(ctx, nullptr);
      // EXPECT_NE does not stop the function, so the pointer is tested again before it is used.
      if (ctx != nullptr) ctx->securityToken = SecurityManager().GetToken(user, nullptr, false);
    }
    return channel;
  }

  // The whole of both tables as 74 sends them, with the change count.
  Bytes Lists(SInt32 channel) {
    // Selector 2 puts the four-byte change count in front of the two tables. Comparing two of
    // these results therefore shows a moved count as well as a changed user or group.
    const ClientReply reply = Request(channel, kUserListsRequest, Int16Body(2));
    EXPECT_EQ(reply.error, 0);
    return reply.data;
  }
  SInt32 ChangeCount(SInt32 channel) {
    const Bytes lists = Lists(channel);
    // An answer too short to hold the count gives -1 instead of a read past its end.
    return lists.size() >= 4 ? WireInt32(lists.data()) : -1;
  }
  // What 81 answers for a table, unscrambled.
  Bytes StoredList(SInt32 channel, SInt16 id) {
    const ClientReply reply = Request(channel, kStoredUserListRequest, Int16Body(id));
    EXPECT_EQ(reply.error, 0);
    return Scrambled(reply.data);
  }

  MemoryPseudoResVolume volume_;
};

TEST_F(UserRequestsTest, ListsGoOutAsTheLayoutHasThemBeforeLogIn) {
  const SInt32 channel = ConnectAs(0);
  // Four different bytes make the byte order visible: the reply must begin 01 02 03 04, the high
  // byte first.
  UsersAndGroups().changeStamp = 0x01020304;
  const Bytes main = ExpectedBlock(kMainUsers, kMainGroups);
  const Bytes second = ExpectedBlock(kSecondUsers, kSecondGroups);
  Bytes both = {0x01, 0x02, 0x03, 0x04};
  both.insert(both.end(), main.begin(), main.end());
  both.insert(both.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    Bytes body;
    SInt16 error;
    Bytes data;
  };
  const Case cases[] = {
      {"0: the main table", Int16Body(0), 0, main},
      {"1: the second table", Int16Body(1), 0, second},
      {"2: the change count, then both", Int16Body(2), 0, both},
      {"3: no such selector", Int16Body(3), -1, {}},
      {"a body too short for the selector", {0x00}, -1, {}},
  };
  // The cases share one connection that never logged in, so the refusals at the end also go to a
  // client without a token.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClientReply reply = Request(channel, kUserListsRequest, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.data, c.data);
  }
}

TEST_F(UserRequestsTest, AddedUsersAreNumberedByTheirTableAndEachChangeCountsOnce) {
  const SInt32 channel = ConnectAs(kAdministrator);
  const SInt32 start = ChangeCount(channel);
  // The last two cases expect error 0 although nothing is stored: an unknown target shows only in
  // a change count that stays where it was.
  struct Case {
    const char* name;
    SInt16 target;
    std::string userName;
    SInt16 numberAfter;  // the user that holds the name afterwards (0: none)
    SInt32 counted;
  };
  const Case cases[] = {
      {"-1 appends to the main users", kStoreUserNewMain, "Eve", 5, 1},
      {"-2 appends a second-table user", kStoreUserNewSecond, "Finn", -12, 1},
      {"a number replaces its record", kDora, "Dorothy", kDora, 1},
      {"an unknown number changes nothing", 40, "Ghost", 0, 0},
      {"-20, no second-table user, changes nothing", -20, "Ghost", 0, 0},
  };
  // Carries the count across the cases, since each works on the lists the one before left behind.
  // Three stored records bring it to start + 3.
  SInt32 expected = start;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClientReply reply =
        Request(channel, kStoreUserRequest, StoreBody(RecordOf({c.userName, "pw"}), c.target));
    EXPECT_EQ(reply.error, 0);
    expected += c.counted;
    // Reading the count is itself a request 74, which does not move it, so the check can run after
    // every case.
    EXPECT_EQ(ChangeCount(channel), expected);
    if (c.numberAfter != 0) {
      EXPECT_EQ(NameOf(c.numberAfter), c.userName);
      EXPECT_TRUE(PasswordIs(c.numberAfter, "pw"));
    }
  }
  // The four starting users plus Eve make 5. Dorothy took over Dora's number 4 and adds none.
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 5);
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 2);
  // This is a flag and not a counter: it still reads 1 after three accepted changes.
  EXPECT_EQ(UsersAndGroupsChanged, 1);

  // Groups replaced count once each as well; 77 with no entries leaves an
  // empty main table, 80 puts its entries in the second.
  const std::vector<userstest::Group> visitors = {{"Visitors", {-11, -12}}, {"Empty", {}}};
  // Groups -11 and -12 in the second request name Sam and the Finn added above, so this part
  // depends on the cases having run.
  EXPECT_EQ(Request(channel, kReplaceMainGroupsRequest, Int16Body(0)).error, 0);
  EXPECT_EQ(Request(channel, kReplaceSecondGroupsRequest, GroupsBody(visitors)).error, 0);
  // One for each of the two requests, however many groups a request brings: the second carries two
  // and still counts once.
  EXPECT_EQ(ChangeCount(channel), expected + 2);
  EXPECT_EQ(UsersAndGroups().main.GroupCount(), 0);
  const ClientReply second = Request(channel, kUserListsRequest, Int16Body(1));
  // The groups end the block, so they are cut from its tail: a 2-byte prefix and 40-byte record
  // (36 + 2 members of 2 bytes), then a 2-byte prefix and the bare 36-byte record of the empty
  // group, 80 bytes together.
  const Bytes groupsPart(second.data.end() - std::ptrdiff_t(2 + 40 + 2 + 36), second.data.end());
  Bytes expectedGroups = {0x00, 0x02};
  const Bytes v = userstest::GroupBytes(visitors[0]), e = userstest::GroupBytes(visitors[1]);
  expectedGroups.insert(expectedGroups.end(), v.begin(), v.end());
  expectedGroups.insert(expectedGroups.end(), {0x00, 0x00});
  expectedGroups.insert(expectedGroups.end(), e.begin(), e.end());
  EXPECT_EQ(groupsPart, expectedGroups);
  // Selector 1 sends no change count in front, so offset 4 is counted from the block's own start,
  // behind the tag and the user count.
  EXPECT_EQ(WireInt16(second.data.data() + 4), 2) << "the group count of the block";
}

// Passwords never leave the server, a placeholder that comes back keeps the
// stored password, and only administrators change users and groups (a user
// may change his own password while the structure lets him).
TEST_F(UserRequestsTest, PasswordsAndRights) {
  // The body is a function because some bodies must be fetched from the server after the lists are
  // reset for their case. Requester and changeBit together decide the rights under test.
  struct Case {
    const char* name;
    SInt16 requester;
    bool changeBit;
    SInt16 code;
    std::function<Bytes(UserRequestsTest*)> body;
    SInt16 error;
    std::function<void(const ClientReply&)> check;
  };
  const auto storeCarl = [](const std::string& name, const std::string& password,
                            const std::string& method) {
    // Captures by value, because the returned function runs after the strings passed to storeCarl
    // are gone.
    return [=](UserRequestsTest*) {
      Bytes record = RecordOf({name, password, 0, method});
      // "=placeholder" is a marker for this helper and is not sent as a password: the record's
      // password field is overwritten with the placeholder bytes.
      if (password == "=placeholder") record = WithPlaceholder(record);
      return StoreBody(record, kCarl);
    };
  };
  // Used by refused cases. It checks names, passwords and group counts, so a request that was
  // refused but still partly applied would show.
  const auto unchanged = [](const ClientReply&) {
    EXPECT_EQ(NameOf(kCarl), "Carl");
    EXPECT_TRUE(PasswordIs(kCarl, "carl"));
    EXPECT_TRUE(PasswordIs(kDora, "dora"));
    EXPECT_EQ(UsersAndGroups().main.GroupCount(), 1);
    EXPECT_EQ(UsersAndGroups().second.GroupCount(), 1);
  };
  // The stored list of the main table as 81 hands it out (fetched by the
  // Administrator on a connection of its own).
  const auto storedMain = [](UserRequestsTest* t) {
    // Rights go with the connection, so the fetch uses a second one and the case's own requester
    // stays the user under test.
    const SInt32 admin = t->ConnectAs(kAdministrator);
    return t->StoredList(admin, 0);
  };
  const Case cases[] = {
      {"76 carries the placeholder", kCarl, false, kUserRecordRequest,
       [](UserRequestsTest*) { return Int16Body(kDora); }, 0,
       [](const ClientReply& reply) {
         // List positions start at 0 and user numbers at 1, so Dora, number 4, is entry 3. Carl
         // may read her record because 76 needs no administrator.
         EXPECT_EQ(reply.data, WithPlaceholder(RecordOf(kMainUsers[3])));
       }},
      {"76 for no record: no data", kCarl, false, kUserRecordRequest,
       [](UserRequestsTest*) { return Int16Body(-13); }, 0,
       [](const ClientReply& reply) { EXPECT_TRUE(reply.data.empty()); }},
      {"81 carries the placeholder in every password", kAdministrator, false,
       kStoredUserListRequest, [](UserRequestsTest*) { return Int16Body(1); }, 0,
       [](const ClientReply& reply) {
         const Bytes plain = WithoutMethodTails(Scrambled(reply.data));
         EXPECT_EQ(plain, ExpectedBlock(kSecondUsers, kSecondGroups));
         // StartLists lowered this flag, so serving 81 itself raised it.
         EXPECT_EQ(StructureNeedsWrite, 1);
       }},
      {"75 with the placeholder keeps the stored password", kAdministrator, false,
       kStoreUserRequest, storeCarl("Carl", "=placeholder", "Run"), 0,
       [](const ClientReply&) {
         EXPECT_TRUE(PasswordIs(kCarl, "carl"));
         // The method's length goes from 2 ("Go") to 3 ("Run"), which shows that the rest of the
         // record was taken although the password was kept.
         EXPECT_EQ(UserMethodName(GetUserOrGroupRecord(kCarl))[0], 3);
       }},
      {"75 from an administrator sets a new password", kAdministrator, false, kStoreUserRequest,
       storeCarl("Carl", "new", "Go"), 0,
       [](const ClientReply&) { EXPECT_TRUE(PasswordIs(kCarl, "new")); }},
      {"82 with the fetched list keeps every password", kAdministrator, false,
       kReplaceStoredUserListRequest,
       [storedMain](UserRequestsTest* t) {
         // StoredList hands back the plain table, so it is scrambled again before sending. The two
         // zero bytes that follow are the table id, 0 for the main table, and stay unscrambled.
         Bytes body = Scrambled(storedMain(t));
         body.push_back(0);
         body.push_back(0);
         return body;
       },
       0,
       [](const ClientReply&) {
         EXPECT_TRUE(PasswordIs(kCarl, "carl"));
         EXPECT_TRUE(PasswordIs(1, "d"));
         EXPECT_EQ(UsersAndGroups().main.UserCount(), 4);
       }},
      {"75 from a user for his own password, while allowed", kCarl, true, kStoreUserRequest,
       storeCarl("King Carl", "mine", "Crown"), 0,
       [](const ClientReply&) {
         EXPECT_TRUE(PasswordIs(kCarl, "mine"));
         EXPECT_EQ(NameOf(kCarl), "Carl") << "only the password is taken";
         // Still the 2 of "Go" and not the 5 of "Crown": the method sent along is dropped just as
         // the name is.
         EXPECT_EQ(UserMethodName(GetUserOrGroupRecord(kCarl))[0], 2);
       }},
      {"75 from a user for his own record, not allowed", kCarl, false, kStoreUserRequest,
       storeCarl("Carl", "mine", "Go"), kErrAccessRefused, unchanged},
      {"75 from a user for another's record", kCarl, true, kStoreUserRequest,
       [](UserRequestsTest*) {
         // The change bit is on here, so the refusal comes from the target being another user's
         // number.
         return StoreBody(RecordOf({"Dora", "hers"}), kDora);
       },
       kErrAccessRefused, unchanged},
      {"75 from a user adding one", kCarl, true, kStoreUserRequest,
       [](UserRequestsTest*) {
         return StoreBody(RecordOf({"Eve", "eve"}), kStoreUserNewMain);
       },
       kErrAccessRefused,
       [](const ClientReply&) { EXPECT_EQ(UsersAndGroups().main.UserCount(), 4); }},
      {"77 from a user", kCarl, true, kReplaceMainGroupsRequest,
       [](UserRequestsTest*) { return Int16Body(0); }, kErrAccessRefused, unchanged},
      {"80 from a user", kCarl, true, kReplaceSecondGroupsRequest,
       [](UserRequestsTest*) { return Int16Body(0); }, kErrAccessRefused, unchanged},
      {"81 from a user", kCarl, true, kStoredUserListRequest,
       [](UserRequestsTest*) { return Int16Body(0); }, kErrAccessRefused,
       [](const ClientReply& reply) { EXPECT_TRUE(reply.data.empty()); }},
      {"82 from a user", kCarl, true, kReplaceStoredUserListRequest,
       [](UserRequestsTest*) {
         // A well-formed list, so that the refusal is due to the requester's rights. Had it been
         // accepted, user 3 would be gone and the check would fail.
         Bytes body = Scrambled(userstest::Stream({{"Carl", "x"}}, {}));
         body.push_back(0);
         body.push_back(0);
         return body;
       },
       kErrAccessRefused, unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order in this loop matters: StartLists clears the change bit, so the case's bit is set
    // after it, and the body is built in between because it may fetch the fresh lists.
    StartLists();
    const Bytes body = c.body(this);
    SetPasswordChangeBit(c.changeBit);
    const SInt32 channel = ConnectAs(c.requester);
    // Taken after the body was built and the connection made, so only the request under test can
    // move the stamp.
    const SInt32 before = UsersAndGroups().changeStamp;
    const ClientReply reply = Request(channel, c.code, body);
    EXPECT_EQ(reply.error, c.error);
    c.check(reply);
    if (c.error != 0) {
      EXPECT_EQ(UsersAndGroups().changeStamp, before);
      EXPECT_EQ(UsersAndGroupsChanged, 0);
    }
  }
}

// Bodies that do not hold what they announce are answered in step with an
// error, change nothing, and the connection serves the next request.
TEST_F(UserRequestsTest, BodiesThatDoNotHoldTheirEntriesChangeNothing) {
  // The layout the edits below rely on: bytes 0-1 the group count (1), bytes 2-3 the member count
  // (2), and the 40-byte record from byte 4, 44 bytes in all.
  const Bytes visitors = GroupsBody({{"Visitors", {-11, 3}}});
  Bytes overrun = visitors;
  overrun.resize(overrun.size() - 1);
  Bytes countMismatch = visitors;
  // Byte 37 is the low byte of the count inside the record; the prefix still says 2.
  countMismatch[2 + 2 + 33] = 5;  // the record's own count says 5
  Bytes twoAnnounced = visitors;
  twoAnnounced[1] = 2;
  Bytes negativeMembers = visitors;
  // Sets the high byte of the member count, so 00 02 becomes FF 02, which reads as -254.
  negativeMembers[2] = 0xFF;
  const Bytes fetchedBody = [&] {
    // Only the stream is scrambled; the table id is appended after it in the clear.
    Bytes body = Scrambled(userstest::Stream({{"Designer", "d"}}, {{"Staff", {1}}}));
    body.insert(body.end(), {0x00, 0x00});
    return body;
  }();
  Bytes streamCut = fetchedBody;
  // The last two bytes are the table id, so the third from the end is the stream's last byte.
  streamCut.erase(streamCut.end() - 3);  // a member byte gone
  Bytes streamLonger = fetchedBody;
  // Inserted in front of the table id, so the id still reads 0 and only the stream's length is
  // wrong.
  streamLonger.insert(streamLonger.end() - 2, 0x00);
  Bytes badId = fetchedBody;
  badId.back() = 2;
  Bytes noTag = fetchedBody;
  noTag[0] ^= 0xFF;
  Bytes groupCounts = Scrambled(userstest::Stream({{"Designer", "d"}}, {{"Staff", {1}}}));
  // The head takes 6 bytes and the single user 112, so the group's prefix is at 118 and its low
  // byte at 119. The byte is altered in its scrambled form.
  groupCounts[6 + 112 + 1] ^= 0x07;  // the group's prefix count differs from its own
  groupCounts.insert(groupCounts.end(), {0x00, 0x00});

  struct Case {
    const char* name;
    SInt16 code;
    Bytes body;
    SInt16 error;
  };
  const Case cases[] = {
      {"74 empty", kUserListsRequest, {}, -1},
      {"75 record without its target", kStoreUserRequest, RecordOf({"Eve", "e"}), -1},
      {"75 empty", kStoreUserRequest, {}, -1},
      {"76 empty", kUserRecordRequest, {}, -1},
      {"77 empty", kReplaceMainGroupsRequest, {}, -1},
      {"77 entry cut short", kReplaceMainGroupsRequest, overrun, -1},
      {"77 two announced, one sent", kReplaceMainGroupsRequest, twoAnnounced, -1},
      {"77 entry whose own count differs", kReplaceMainGroupsRequest, countMismatch, -1},
      {"77 negative member count", kReplaceMainGroupsRequest, negativeMembers, -1},
      {"77 negative count", kReplaceMainGroupsRequest, Int16Body(-1), -1},
      {"80 entry cut short", kReplaceSecondGroupsRequest, overrun, -1},
      {"80 two announced, one sent", kReplaceSecondGroupsRequest, twoAnnounced, -1},
      {"81 empty", kStoredUserListRequest, {}, -1},
      {"81 no such table", kStoredUserListRequest, Int16Body(2), -1},
      {"82 one byte", kReplaceStoredUserListRequest, {0x00}, -1},
      {"82 a member cut off", kReplaceStoredUserListRequest, streamCut, -1},
      {"82 a byte after the stream", kReplaceStoredUserListRequest, streamLonger, -1},
      {"82 no such table", kReplaceStoredUserListRequest, badId, -1},
      {"82 without the tag", kReplaceStoredUserListRequest, noTag, -1},
      {"82 a group whose two counts differ", kReplaceStoredUserListRequest, groupCounts, -1},
  };
  // An administrator sends these, so a refusal for missing rights cannot stand in for the -1 of
  // the body check.
  const SInt32 channel = ConnectAs(kAdministrator);
  const Bytes before = Lists(channel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClientReply reply = Request(channel, c.code, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_TRUE(reply.data.empty());
    // The comparison includes the change count, so a refused body that still moved the count would
    // fail here.
    EXPECT_EQ(Lists(channel), before) << "nothing changed, and the connection still serves";
  }
  EXPECT_EQ(UsersAndGroupsChanged, 0);
}

TEST_F(UserRequestsTest, ChangesWaitForNoBackupHold) {
  const SInt32 channel = ConnectAs(kAdministrator);
  const Bytes before = Lists(channel);
  // This list holds Designer alone, so once accepted it drops Administrator, the requester, from
  // the main table. It is the last case, after the other changes have been answered.
  Bytes listBody = Scrambled(userstest::Stream({{"Designer", "d"}}, {}));
  listBody.insert(listBody.end(), {0x00, 0x00});
  struct Case {
    SInt16 code;
    Bytes body;
  };
  const Case cases[] = {
      {kStoreUserRequest, StoreBody(RecordOf({"Eve", "e"}), kStoreUserNewMain)},
      {kStoreUserRequest, StoreBody(RecordOf({"Carl", "c2"}), kCarl)},
      {kReplaceMainGroupsRequest, Int16Body(0)},
      {kReplaceSecondGroupsRequest, Int16Body(0)},
      {kReplaceStoredUserListRequest, listBody},
  };
  // While this is set, the changing requests answer kErrWritesHeldByBackup, but 74 still serves
  // the lists, as the comparison in the loop shows.
  TransactionGates().structureWritesHeld = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Request(channel, c.code, c.body).error, kErrWritesHeldByBackup);
    EXPECT_EQ(Lists(channel), before);
  }
  TransactionGates().structureWritesHeld = 0;
  // The same bodies go through once the hold is lifted, which proves that the hold alone caused
  // the errors above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Request(channel, c.code, c.body).error, 0);
  }
}

TEST_F(UserRequestsTest, PluginUsersNeedThePlugin) {
  const SInt32 channel = ConnectAs(kCarl);
  // Sent before the hooks are filled in, so no plug-in counts as loaded. Carl is no administrator
  // and gets this answer, not an access refusal.
  EXPECT_EQ(Request(channel, kPluginUsersRequest).error, kUsersNoPasswordPluginError);

  PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
  plugin.loaded = [] { return true; };
  plugin.entryCount = [] { return SInt16(2); };
  // Positions count from 1: with two entries, 2 is the last one. Its failure does not end the list
  // or fail the request.
  plugin.readEntry = [](SInt16 position, Str255 name, SInt16* number) -> SInt16 {
    if (position == 2) return -1;  // a failing entry reads as empty
    name[0] = 3;
    std::memcpy(name + 1, "Ann", 3);
    *number = 7;
    return 0;
  };
  const ClientReply reply = Request(channel, kPluginUsersRequest);
  EXPECT_EQ(reply.error, 0);
  // The count 2, then "Ann" with its length byte and the number 7, then the failed entry as an
  // empty name (0) and number 0. Names take only their own length, so entries differ in size.
  EXPECT_EQ(reply.data, (Bytes{0, 2, 3, 'A', 'n', 'n', 0, 7, 0, 0, 0}));
}

}  // namespace server::user_requests_test
