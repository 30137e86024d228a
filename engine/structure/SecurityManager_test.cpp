// The security manager and its tokens, run in real processes of the
// scheduler: reference counts, who a process is with and without a token,
// group membership through nested groups, deleting users, passwords and
// log-ins.
#include "engine/structure/SecurityManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

using namespace userstest;

namespace {

// Tokens that count themselves, so a test sees one leak or die early.
int gLiveTokens = 0;
// The live count rises in the constructor and falls in the destructor, so it follows object
// lifetime and not reference counts: a token whose last reference is never released stays counted
// until TearDown checks for zero.
class CountingToken : public VSecurityToken_Q7 {
 public:
  CountingToken(SInt16 user, VSecurityProvider* provider) : VSecurityToken_Q7(user, provider) {
    ++gLiveTokens;
  }
  ~CountingToken() override { --gLiveTokens; }
};
// Hands out counted tokens in place of the built-in ones. It passes false to the base constructor
// because true would mean a new database and empty the users-and-groups lists.
class CountingProvider : public VSecurityProvider_Q7 {
 public:
  CountingProvider() : VSecurityProvider_Q7(false) {}
  VSecurityToken* NewToken(SInt16 user, ConstStr255Param password, bool scrambled) override {
    auto* token = new CountingToken(user, this);
    // A null password skips the check, which is how the tests get a token for any user. On a
    // mismatch the token's one reference is released here, so a failed log-in leaves the live
    // count where it was.
    if (password && !token->CheckPassword(password, scrambled)) {
      token->Release();
      return nullptr;
    }
    return token;
  }
};

// Builds a Pascal string, a length byte followed by the text: "pw" becomes 2, 'p', 'w'. The text
// must fit the 255 characters a Str255 can hold.
struct P {
  Str255 s;
  explicit P(const std::string& text) {
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  // The result points into this object, so a temporary such as P("wrong") is valid only until the
  // end of the full expression that contains the call.
  operator ConstStr255Param() const { return s; }
};

// Users: 1 Designer "pw", 2 Administrator, 3 Carl, 4 Dora, 5 Eve, 6 "Ann"
// deleted, 7 "Ann" live, 8 Bob; second table -11 Web, -12 Guest.
// Groups: 15001 lists itself and Eve; 15002 and 15003 list each other and
// 15003 holds Carl; 15004 -> 15005 -> 15006 -> Dora; 15007 holds -12.
// Second groups: -15001 holds Carl.
const std::vector<User> kMain = {
    {"Designer", "pw"},
    {"Administrator", "admin", 0, "", 0, 7},
    {"Carl", "abcdefghijklmno", 0, "", 0, 15003},
    {"Dora", "dora"},
    {"Eve", ""},
    {"Ann", "old", kDeletedUserState},
    {"Ann", "new"},
    {"Bob", "bob"},
};
// A group's place in the list gives its number: the first entry is 15001, which membership
// questions call access group 1, and the seventh is 15007, access group 7. Members mix user
// numbers (5), groups (15003) and users of the second table (-12).
const std::vector<Group> kMainGroups = {
    {"Self", {15001, 5}}, {"Ping", {15003}}, {"Pong", {15002, 3}}, {"L1", {15005}},
    {"L2", {15006}},      {"L3", {4}},       {"Remote", {-12}},
};

// Gives each test its own manager, counting provider and freshly loaded lists, and offers Run and
// Hold to act inside real processes. The questions about the current user depend on which process
// is running, so most tests ask them from there.
class SecurityTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    gLiveTokens = 0;
    ResetUsersAndGroups();
    // The manager takes over the provider's creation reference, so there is no Release here.
    SecurityManager().InstallProviderObject(new CountingProvider);
    SetLists(kMain, kMainGroups, {{"Web"}, {"Guest"}}, {{"Far", {3}}});
    // With this flag at 0 the main fiber counts as an administrator even without a token, which
    // would hide wrong answers in the administrator checks.
    shell::AppGlobals().databaseOpen = 1;
  }
  // The live count is read only after the process contexts and the manager are gone, because both
  // can hold token references. Checking earlier would report tokens that are merely still cached.
  void TearDown() override {
    shell::ResetProcessContextTable();
    DeleteSecurityManager();
    EXPECT_EQ(gLiveTokens, 0) << "a token leaked";
    ResetUsersAndGroups();
    shell::AppGlobals().databaseOpen = 0;
    SchedulerFixture::TearDown();
  }
  // Loads the lists by writing them to bytes and reading them back through the real reader, so
  // tests start from tables in the form the program itself loads. A failed ASSERT leaves only this
  // helper, with the old lists still in place, and the calling test goes on.
  static void SetLists(const std::vector<User>& users, const std::vector<Group>& groups,
                       const std::vector<User>& second, const std::vector<Group>& secondGroups) {
    UserGroupTable main, other;
    const auto a = Stream(users, groups), b = Stream(second, secondGroups);
    ASSERT_EQ(ReadUsersAndGroupsBytes(a.data(), SInt32(a.size()), false, &main), noErr);
    ASSERT_EQ(ReadUsersAndGroupsBytes(b.data(), SInt32(b.size()), false, &other), noErr);
    ReplaceUsersAndGroups(&main, &other, true);
  }
  // Runs body in a new process (with the given client number and web flag)
  // until it returns; the process then ends as every process does.
  SInt16 Run(std::function<void()> body, SInt16 clientNumber = 0, UInt8 web = 0) {
    // The process body below captures nothing, so its arguments travel through statics. That
    // allows one Run at a time; a Run started inside a body would overwrite the values of the
    // outer one.
    static std::function<void()> sBody;
    static bool sDone;
    static SInt16 sClient;
    static UInt8 sWeb;
    sBody = std::move(body);
    sDone = false;
    sClient = clientNumber;
    sWeb = web;
    const P name("test");
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          // The client number and the web flag must be set before the body runs, since they decide
          // whether a process without a token is nobody or gets the server's fallbacks.
          shell::CurrentProcessRecord()->clientNumber = sClient;
          shell::CurrentProcessRecord()->webProcess = sWeb;
          sBody();
          sDone = true;
        },
        1, 0, name, 0, shell::kDefaultProcessKind);
    EXPECT_GT(slot, 0);
    // The limit turns a body that keeps yielding without finishing into a failed expectation
    // instead of an endless loop.
    for (int pass = 0; pass < 1000 && !sDone; ++pass) Walk();
    EXPECT_TRUE(sDone);
    // sDone is set while the process still exists. These extra passes let it end and give back its
    // token, so callers can check reference counts right after Run.
    Walk(3);
    return slot;
  }
  // A process that takes a token of user and then waits until released.
  SInt16 Hold(SInt16 user, bool* release) {
    // Statics again carry the arguments into the capture-free process body. The caller must set
    // *release and walk the scheduler before its flag goes out of scope, because the waiting
    // process keeps reading it.
    static SInt16 sUser;
    static bool* sRelease;
    static bool sReady;
    sUser = user;
    sRelease = release;
    sReady = false;
    const P name("holder");
    const SInt16 slot = shell::StartProcess(
        [] {
          shell::ClearWaitForStart();
          VSecurityToken* token = SecurityManager().GetToken(sUser, nullptr, false);
          EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
          // Gives back the reference from GetToken. SetCurrentToken took its own, so a newly
          // cached token is left with two: the cache's and the process's.
          token->Release();
          sReady = true;
          // A local copy of the pointer, because another Hold would overwrite sRelease while this
          // process is still waiting on its own flag.
          bool* release = sRelease;
          while (!*release) shell::YieldProcess();
        },
        1, 0, name, 0, shell::kDefaultProcessKind);
    for (int pass = 0; pass < 1000 && !sReady; ++pass) Walk();
    EXPECT_TRUE(sReady);
    return slot;
  }
  static SInt16 CountOf(VSecurityToken* token) { return SInt16(token->GetRefCount()); }
};

TEST_F(SecurityTest, EveryReferenceIsGivenBackAndNoTokenDiesEarly) {
  VSecurityToken* token = SecurityManager().GetToken(3, nullptr, false);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(CountOf(token), 2);  // the cache's and ours
  // The same object comes back from the cache, with one more reference for the caller. The Release
  // below returns that extra one, taking the count from 3 to 2.
  EXPECT_EQ(SecurityManager().GetToken(3, nullptr, false), token);
  EXPECT_EQ(CountOf(token), 3);
  token->Release();
  // A wrong password against the cached token: none, and it stays cached.
  EXPECT_EQ(SecurityManager().GetToken(3, P("wrong"), false), nullptr);
  EXPECT_EQ(CountOf(token), 2);

  // Follows both tokens through a process. User 3's token goes 2, 3 when made current, 2 when
  // replaced, and 3 again at the end of the body. User 4's token ends at 1, held by the cache
  // alone after Logout.
  Run([token] {
    EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
    EXPECT_EQ(CountOf(token), 3);
    EXPECT_EQ(GetCurrentUserID(), 3);
    // A second token replaces the first, which gets its reference back.
    VSecurityToken* other = SecurityManager().GetToken(4, nullptr, false);
    EXPECT_TRUE(SecurityManager().SetCurrentToken(other));
    other->Release();
    EXPECT_EQ(CountOf(token), 2);
    EXPECT_EQ(CountOf(other), 2);
    // Null is refused without touching the current token, so the process goes on as user 4.
    EXPECT_FALSE(SecurityManager().SetCurrentToken(nullptr));
    EXPECT_EQ(GetCurrentUserID(), 4);
    SecurityManager().Logout();
    EXPECT_EQ(CountOf(other), 1);
    // Made current again on purpose and not logged out, so that the end of the process has a
    // reference to release.
    EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
  });
  // The end of the process released its token.
  EXPECT_EQ(CountOf(token), 2);
  token->Release();
  // Users 3 and 4 are now held by the cache alone. Uninstalling the provider empties the cache,
  // and both tokens die.
  EXPECT_EQ(gLiveTokens, 2);
  SecurityManager().UninstallSecurityProvider();
  EXPECT_EQ(gLiveTokens, 0);
}

TEST_F(SecurityTest, AProcessStartedByATokenHolderHoldsItTooAndADeletionDropsTheCachedToken) {
  bool release = false;
  const SInt16 slot = Hold(7, &release);
  VSecurityToken* held = static_cast<VSecurityToken*>(shell::GetContextAt(slot)->securityToken);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(CountOf(held), 2);  // cache and process
  // The Designer deletes user 7: the cache lets go, the process still holds.
  Run([] {
    // No token for user 1 is cached yet, so the password is checked by the provider's NewToken.
    // The Designer's token must be made current before DeleteUser, which judges the rights of the
    // running process's user.
    VSecurityToken* designer = SecurityManager().GetToken(1, P("pw"), false);
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(SecurityManager().SetCurrentToken(designer));
    designer->Release();
    EXPECT_EQ(SecurityManager().DeleteUser(7), noErr);
  });
  // Deleting the user took away the cache's reference only, so the count falls from 2 to 1 and the
  // holder's pointer stays valid.
  EXPECT_EQ(CountOf(held), 1);
  EXPECT_TRUE(IsUserOrGroupDeleted(7));
  // The holder has the last reference, so user 7's token dies when that process ends during the
  // walk. The pointer held must not be used after this.
  release = true;
  Walk(5);
  EXPECT_EQ(gLiveTokens, 1) << "only the Designer's cached token is left";
}

TEST_F(SecurityTest, WhoAProcessIsWithAndWithoutAToken) {
  // What a process sees about itself. group0 is true in every row, since group 0 takes in
  // everybody. group7 is true for user 1, who belongs to any group, and for Guest, listed in
  // 15007. owner is the last value of the user's row in kMain: 15003 for Carl, 7 for the
  // Administrator.
  struct Answers {
    SInt16 user;
    bool designer, admin, group0, group7;
    SInt32 owner;
  };
  struct Case {
    const char* what;
    SInt16 token;  // 0: none
    SInt16 client;
    UInt8 web;
    Answers expect;
  } cases[] = {
      // The server's own processes without a token: user 1 and the
      // Designer, yet an administrator only through process 1's token (this
      // process is process 1, and holds none).
      {"server process", 0, 0, 0, {1, true, false, true, true, 0}},
      {"client process", 0, 5, 0, {-1, false, false, true, false, 0}},
      {"web process", 0, 0, 1, {-1, false, false, true, false, 0}},
      {"client holding Carl", 3, 5, 0, {3, false, false, true, false, 15003}},
      {"administrator", 2, 0, 0, {2, false, true, true, false, 7}},
      {"guest of the second table", -12, 0, 0, {-12, false, false, true, true, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static const Case* sCase;
    static Answers sGot;
    sCase = &c;
    Run(
        [] {
          if (sCase->token != 0) {
            VSecurityToken* token = SecurityManager().GetToken(sCase->token, nullptr, false);
            EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
            token->Release();
          }
          // The answers are collected inside the process, because they depend on its token, client
          // number and web flag. They are compared after it has ended.
          sGot = {GetCurrentUserID(),           CurrentUserIsDesigner(),
                  CurrentUserIsAdmin(),         CurrentUserBelongsToGroup(0),
                  CurrentUserBelongsToGroup(7), SecurityManager().GetCurrentDefaultOwner()};
        },
        c.client, c.web);
    EXPECT_EQ(sGot.user, c.expect.user);
    EXPECT_EQ(sGot.designer, c.expect.designer);
    EXPECT_EQ(sGot.admin, c.expect.admin);
    EXPECT_EQ(sGot.group0, c.expect.group0);
    EXPECT_EQ(sGot.group7, c.expect.group7);
    EXPECT_EQ(sGot.owner, c.expect.owner);
  }
}

TEST_F(SecurityTest, TheMainFiberAnswersForProcessOneAndPasswordsOffMakesTheDesigner) {
  // No process at all: user 1, an administrator only while no database is
  // open.
  EXPECT_EQ(GetCurrentUserID(), 1);
  EXPECT_FALSE(CurrentUserIsAdmin());
  shell::AppGlobals().databaseOpen = 0;
  EXPECT_TRUE(CurrentUserIsAdmin());
  shell::AppGlobals().databaseOpen = 1;
  bool release = false;
  // Walk returns to the main fiber with the holder still waiting, so the questions below are asked
  // outside any process and answered from process 1's token.
  Hold(4, &release);  // process 1, Dora
  EXPECT_EQ(GetCurrentUserID(), 4);
  EXPECT_FALSE(CurrentUserIsAdmin());
  EXPECT_TRUE(CurrentUserBelongsToGroup(4));  // through three levels
  EXPECT_FALSE(CurrentUserBelongsToGroup(1));
  // Without a Designer password nobody needs one: user 1 and administrator.
  std::vector<User> open = kMain;
  // An empty Designer password switches passwords off for everyone. That outranks Dora's token,
  // which process 1 still holds: the answer changes from user 4 to user 1.
  open[0].password = "";
  SetLists(open, kMainGroups, {}, {});
  EXPECT_TRUE(PasswordsOff());
  EXPECT_EQ(GetCurrentUserID(), 1);
  EXPECT_TRUE(CurrentUserIsAdmin());
  SetLists({}, {}, {}, {});
  EXPECT_TRUE(PasswordsOff());
  // The holder reads this local flag, so it has to finish before the test returns.
  release = true;
  Walk(5);
}

TEST_F(SecurityTest, AnotherProcessIsAskedThroughItsOwnToken) {
  bool release = false;
  const SInt16 dora = Hold(4, &release);
  // The slot number of a process that has already ended, since Run returns only after the extra
  // passes.
  const SInt16 ended = Run([] {});
  EXPECT_TRUE(ProcessUserBelongsToGroup(4, dora));
  EXPECT_FALSE(ProcessUserBelongsToGroup(1, dora));
  // Group 0 is asked on purpose: it takes in everybody, so false can only mean that the slot has
  // no live process to answer for.
  EXPECT_FALSE(ProcessUserBelongsToGroup(0, ended)) << "an ended process";
  EXPECT_FALSE(ProcessUserBelongsToGroup(0, 40)) << "no such process";
  release = true;
  Walk(5);
}

TEST_F(SecurityTest, MembershipWalksNestedGroupsOnceAndEndsCycles) {
  // Expected memberships, with those gained through nesting. Carl is listed in 15003, and 15002
  // lists 15003, so he is in 2 and 3; -1 comes from the second table's own group. As 15002 and
  // 15003 list each other, the walk must not enter a group twice or it would not end.
  struct Case {
    SInt16 user;
    std::vector<SInt16> memberOf;  // access-group numbers, of 1..7 and -1
  } cases[] = {
      {3, {2, 3, -1}},  // Pong holds Carl; Ping holds Pong
      {4, {4, 5, 6}},   // three levels
      {5, {1}},         // a group that lists itself
      {-12, {7}},      {8, {}},
  };
  for (const Case& c : cases) {
    VSecurityToken* token = SecurityManager().GetToken(c.user, nullptr, false);
    // 8 and -2 lie just past the seven main groups and the one second group, so they must be false
    // for these users.
    for (SInt16 group : {1, 2, 3, 4, 5, 6, 7, 8, -1, -2}) {
      const bool expected =
          std::find(c.memberOf.begin(), c.memberOf.end(), group) != c.memberOf.end();
      EXPECT_EQ(token->BelongsToGroup(group), expected) << c.user << " in " << group;
    }
    EXPECT_TRUE(token->BelongsToGroup(0));
    token->Release();
  }
  for (SInt16 user : {0, 1}) {
    // Tokens on the stack are not reference counted and must not be released. A null provider is
    // enough here, as these answers come from the user number and the lists.
    VSecurityToken_Q7 token(user, nullptr);
    EXPECT_TRUE(token.BelongsToGroup(99)) << "a group that does not exist";
    EXPECT_TRUE(token.BelongsToGroup(-99));
    EXPECT_TRUE(token.IsDesigner());
  }
  // Administrators are 0, 1 and 2. Neither nobody (-1) nor a user of the second table (-11) is
  // one.
  struct {
    SInt16 user;
    bool admin;
  } admins[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}, {-11, false}};
  for (auto a : admins) EXPECT_EQ(VSecurityToken_Q7(a.user, nullptr).IsAdministrator(), a.admin);
}

TEST_F(SecurityTest, AGroupAddedLaterCountsOnlyOnceTheStampMoves) {
  VSecurityToken* token = SecurityManager().GetToken(8, nullptr, false);
  // This first question builds the membership record, which covers the seven main groups and
  // carries the current change stamp.
  EXPECT_FALSE(token->BelongsToGroup(1));
  // A new group listing Bob, added without a replacement by a client.
  Handle group = NewGroupRecord(P("New"), 1);
  // Makes room for one two-byte member number. The two writes that follow set the low bytes, at
  // offset + 1, of the member count (1) and of the member itself (8, Bob).
  SetHandleSize(group, kGroupRecordHeadSize + 2);
  (*group)[kGroupCountOffset + 1] = 1;
  (*group)[kGroupMembersOffset + 1] = 8;
  // Pushed straight into the list as the eighth main group, so the stamp stays put and the token
  // keeps its old record. Raising the stamp below makes the next BelongsToGroup rebuild it.
  UsersAndGroups().main.groups.push_back(group);
  EXPECT_FALSE(token->BelongsToGroup(8)) << "beyond the groups covered";
  ++UsersAndGroups().changeStamp;
  EXPECT_TRUE(token->BelongsToGroup(8));
  token->Release();
}

TEST_F(SecurityTest, OnlyAdministratorsDeleteAndTheAdministratorOnlySecondTableUsers) {
  // The Administrator (2) may delete -11 but not main-table user 3, the Designer (1) may delete
  // from both tables, and Carl (3) may delete nobody. 40 and -13 lie past the ends of the two
  // tables, so even the Designer gets "no such user".
  struct Case {
    SInt16 by, target;
    OSErr result;
  } cases[] = {
      {2, 3, kErrAccessRefused}, {2, -11, noErr},           {1, 4, noErr},
      {1, -12, noErr},           {3, 5, kErrAccessRefused}, {1, 40, kErrNoSuchUser},
      {1, -13, kErrNoSuchUser},
  };
  for (const Case& c : cases) {
    static const Case* sCase;
    static OSErr sResult;
    sCase = &c;
    // Reloaded for each case so that a user deleted by an earlier one is live again.
    SetLists(kMain, kMainGroups, {{"Web"}, {"Guest"}}, {});
    Run([] {
      VSecurityToken* token = SecurityManager().GetToken(sCase->by, nullptr, false);
      EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
      token->Release();
      sResult = SecurityManager().DeleteUser(sCase->target);
    });
    EXPECT_EQ(sResult, c.result) << c.by << " deletes " << c.target;
    Handle target = GetUserOrGroupRecord(c.target);
    // 40 and -13 have no record to look at. For the others the deleted mark must agree with the
    // result, so a refused deletion must leave the user live.
    if (target) {
      EXPECT_EQ(UserIsDeleted(target), c.result == noErr);
    }
  }
}

TEST_F(SecurityTest, NamesAreFoundAndKeptUniqueByTheDatabaseComparison) {
  SInt16 number = 0;
  EXPECT_TRUE(SecurityManager().FindByName(P("Ann"), &number));
  EXPECT_EQ(number, 7) << "the deleted Ann is skipped";
  EXPECT_TRUE(SecurityManager().FindByName(P("Guest"), &number));
  EXPECT_EQ(number, -12);
  // A failed search also overwrites the number, with -1, so the -12 found before does not linger.
  EXPECT_FALSE(SecurityManager().FindByName(P("Nobody"), &number));
  EXPECT_EQ(number, -1);
  // The sort order folds case: "bob" is Bob, for the log-in and for the
  // uniqueness test alike.
  EXPECT_TRUE(SecurityManager().FindByName(P("bob"), &number));
  EXPECT_EQ(number, 8);
  // The second argument is the user to leave out of the comparison: 0 leaves out none, while 8
  // below lets Bob keep his own name.
  EXPECT_FALSE(IsUserNameFree(P("bob"), 0));
  // The wildcard of text comparisons means nothing in a name.
  EXPECT_FALSE(SecurityManager().FindByName(P("@"), &number));
  EXPECT_FALSE(SecurityManager().FindByName(P("B@"), &number));
  EXPECT_TRUE(IsUserNameFree(P("D@"), 0));
  EXPECT_FALSE(IsUserNameFree(P("Bob"), 0));
  EXPECT_TRUE(IsUserNameFree(P("Bob"), 8)) << "its own name";
  EXPECT_FALSE(IsUserNameFree(P("Guest"), 0));
  EXPECT_TRUE(IsUserNameFree(P("Nobody"), 0));

  VSecurityToken* token = SecurityManager().Authenticate(P("Dora"), P("dora"), false);
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(token->GetUserNumber(), 4);
  token->Release();
  EXPECT_EQ(SecurityManager().Authenticate(P("Dora"), P("wrong"), false), nullptr);
  // An empty password does not help an unknown name: the name lookup has to succeed first.
  EXPECT_EQ(SecurityManager().Authenticate(P("Nobody"), P(""), false), nullptr);
}

TEST_F(SecurityTest, PasswordChecksCutTheirInputAsTheirCallersExpect) {
  Str255 scrambled;
  ScramblePassword(scrambled, P("dora"));
  // Sets the client check beside the token check. They differ in one row: "abcdefghijklmnoXYZ" has
  // 18 characters, and cut to 15 it equals Carl's password, so CheckUserPassword accepts it while
  // the token's check refuses it uncut.
  struct Case {
    const char* what;
    SInt16 user;
    std::string password;
    bool scrambledFlag;
    bool clientCheck, tokenCheck;
  } cases[] = {
      {"right", 4, "dora", false, true, true},
      {"wrong", 4, "Dora", false, false, false},
      {"the stored form, said so", 4, std::string((char*)scrambled + 1, scrambled[0]), true, true,
       true},
      {"the stored form as typed text", 4, std::string((char*)scrambled + 1, scrambled[0]), false,
       false, false},
      {"typed text said to be scrambled", 4, "dora", true, false, false},
      {"longer than 15: the client check cuts", 3, "abcdefghijklmnoXYZ", false, true, false},
      {"a deleted user", 6, "old", false, false, false},
      {"no such user", 40, "", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckUserPassword(c.user, P(c.password), c.scrambledFlag), c.clientCheck) << c.what;
    VSecurityToken_Q7 token(c.user, nullptr);
    EXPECT_EQ(token.CheckPassword(P(c.password), c.scrambledFlag), c.tokenCheck) << c.what;
  }
  VSecurityToken_Q7 dora(4, nullptr);
  EXPECT_TRUE(dora.CheckPassword(nullptr, false)) << "no password given";
  // Tests the limit from both sides: 16 characters are refused and the old password still works,
  // while 15 are stored.
  EXPECT_FALSE(dora.SetPassword(P("sixteen-letters!")));
  EXPECT_TRUE(dora.CheckPassword(P("dora"), false)) << "nothing stored";
  EXPECT_TRUE(dora.SetPassword(P("fifteen-letters")));
  EXPECT_TRUE(dora.CheckPassword(P("fifteen-letters"), false));
  // Stored scrambled, never as the text.
  EXPECT_NE(std::memcmp(UserPassword(GetUserOrGroupRecord(4)) + 1, "fifteen-letters", 15), 0);
}

TEST_F(SecurityTest, ALogInCountsAndDatesTheRecordWithoutSaving) {
  static int saves;
  saves = 0;
  // Replaces the save service with a counter, since a log-in must change the record in memory
  // without writing the lists. The services are set back to their defaults at the end so later
  // tests do not count here.
  CurrentUsersAndGroupsServices().saveUsersAndGroups = [] {
    ++saves;
    return OSErr(noErr);
  };
  Handle dora = GetUserOrGroupRecord(4);
  (*dora)[kUserLoginCountOffset] = 0xFF;  // -1: the next log-in wraps to 0
  (*dora)[kUserLoginCountOffset + 1] = 0xFF;
  // Forty days in microseconds is 3,456,000,000,000, far beyond 32 bits, hence the 64-bit first
  // factor.
  clock_.AdvanceMicroseconds(UInt64(86400) * 40 * 1000000);
  Run([] {
    VSecurityToken* token = SecurityManager().GetToken(4, nullptr, false);
    EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
    token->Release();
  });
  UInt32 now = 0;
  GetDateTime(&now);
  DateTimeRec today{};
  SecondsToDate(now, &today);
  // Taken from the handle only after the process has run, because a handle's block may move and
  // leave an earlier pointer stale.
  const UInt8* record = reinterpret_cast<const UInt8*>(*dora);
  EXPECT_EQ(UserLoginCount(dora), 0);
  // The log-in date is three big-endian 16-bit values in a row: day, month, year.
  EXPECT_EQ(platform::ReadBE16(record + kUserLoginDateOffset), today.day);
  EXPECT_EQ(platform::ReadBE16(record + kUserLoginDateOffset + 2), today.month);
  EXPECT_EQ(platform::ReadBE16(record + kUserLoginDateOffset + 4), today.year);
  EXPECT_EQ(saves, 0);
  CurrentUsersAndGroupsServices() = UsersAndGroupsServices{};
}

TEST_F(SecurityTest, TheGroupChoiceListNumbersMainThenSecondGroups) {
  std::vector<std::string> items;
  BuildGroupChoiceList(&items);
  ASSERT_EQ(items.size(), 1u + 7 + 1);
  EXPECT_EQ(items[1], "Self");
  EXPECT_EQ(items[8], "Far");
  // Positions count from 1 and the first entry stands for group 0. Position 2 is therefore
  // items[1], group 1; position 8 is group 7; position 9 is the first second group, -1.
  struct {
    SInt16 position, number;
  } cases[] = {{1, 0}, {2, 1}, {8, 7}, {9, -1}};
  for (auto c : cases) {
    EXPECT_EQ(ChoiceToGroupNumber(c.position), c.number);
    EXPECT_EQ(GroupNumberToChoice(c.number), c.position);
  }
  // A number with no entry falls back to position 1, the entry for group 0.
  EXPECT_EQ(GroupNumberToChoice(8), 1) << "an unknown number";
  EXPECT_EQ(GroupNumberToChoice(-2), 1);
  std::vector<UserChoice> users;
  CollectLiveUsers(&users);
  // Eight main users less the deleted Ann, plus two of the second table. Skipping user 6 moves the
  // live Ann, user 7, to index 5.
  ASSERT_EQ(users.size(), 9u);  // the deleted Ann left out
  EXPECT_EQ(users[5].name, "Ann");
  EXPECT_EQ(users[5].number, 7);
  EXPECT_EQ(users[8].number, -12);
}

}  // namespace

namespace {

// With a password plug-in loaded, membership and the group list are its
// answers; deleted tests answer false for every number.
class PluginAnswersTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    PasswordPluginHooks& plugin = CurrentPasswordPluginHooks();
    plugin.loaded = [] { return true; };
    // The plug-in answers 0 for yes and anything else here for no, so only user 2 has all rights.
    // The membership answer below works the same way: 0 only for user 3 in group 40.
    plugin.allRights = [](SInt16 user) { return SInt16(user == 2 ? 0 : 1); };
    plugin.membership = [](SInt16 user, SInt16 group) {
      asked.push_back({user, group});
      return SInt16(user == 3 && group == 40 ? 0 : 1);
    };
    plugin.entryCount = [] { return SInt16(2); };
    // Entry 1 is "Sales" with number 40. Entry 2 reports failure, to show how the list treats an
    // entry it cannot read.
    plugin.readEntry = [](SInt16 position, Str255 name, SInt16* number) {
      if (position == 2) return SInt16(-1);
      name[0] = 5;
      std::memcpy(name + 1, "Sales", 5);
      *number = 40;
      return SInt16(0);
    };
    asked.clear();
  }
  void TearDown() override {
    // The hooks are program-wide, so they are cleared before the base TearDown; otherwise later
    // tests would still get the plug-in's answers.
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    SecurityTest::TearDown();
  }
  // Each membership question the plug-in received, in order. It is static because the hooks are
  // lambdas without captures.
  static std::vector<std::pair<SInt16, SInt16>> asked;
};
std::vector<std::pair<SInt16, SInt16>> PluginAnswersTest::asked;

TEST_F(PluginAnswersTest, MembershipAndTheGroupListComeFromThePlugin) {
  struct Case {
    SInt16 user, group;
    bool member;
    bool asksMembership;
  } cases[] = {
      {3, 0, true, false},   // everybody, without asking
      {2, 99, true, false},  // all rights
      {3, 40, true, true},  {3, 41, false, true},
      {1, 40, false, true},  // the Designer is asked like anybody
  };
  for (const Case& c : cases) {
    static const Case* sCase;
    static bool sMember;
    sCase = &c;
    asked.clear();
    Run([] {
      VSecurityToken* token = SecurityManager().GetToken(sCase->user, nullptr, false);
      EXPECT_TRUE(SecurityManager().SetCurrentToken(token));
      token->Release();
      sMember = CurrentUserBelongsToGroup(sCase->group);
    });
    EXPECT_EQ(sMember, c.member) << c.user << " in " << c.group;
    // Shows which questions reach the plug-in: group 0 and a user with all rights are settled
    // before membership is asked, so the log stays empty for them.
    EXPECT_EQ(asked.size(), c.asksMembership ? 1u : 0u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], std::make_pair(c.user, c.group));
    }
  }
  // User 6 is marked deleted in the lists, yet the answer is false while a plug-in is loaded.
  for (SInt16 number : {3, 6, 40, 0, -13}) EXPECT_FALSE(IsUserOrGroupDeleted(number)) << number;

  std::vector<std::string> items;
  BuildGroupChoiceList(&items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1], "Sales");
  EXPECT_EQ(items[2], "") << "an entry the plug-in cannot read";
  EXPECT_EQ(ChoiceToGroupNumber(2), 40);
  // The unreadable entry keeps its place with an empty name, so the positions still match the
  // plug-in's entries, and choosing it gives group 0.
  EXPECT_EQ(ChoiceToGroupNumber(3), 0);
  EXPECT_EQ(GroupNumberToChoice(40), 2);
  EXPECT_EQ(GroupNumberToChoice(7), 1);
}

}  // namespace
