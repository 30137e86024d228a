// The users-and-groups commands over real lists saved into a structure held
// in memory: listing, reading and writing users and groups, deleting,
// membership through nested groups, log-in and its throttle, plug-in access
// groups, and the dispatcher's user questions.
#include "language/commands/UserCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "engine/structure/UsersSaving.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangArrays.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorReporting.h"

namespace language::commands::test {
namespace {

// Builds a length-prefixed string. The length is cast to one byte, so a text over 255 characters
// would carry a wrong length. Callers pass data() of the temporary, which lives only to the end of
// that statement, so the pointer must not be kept.
std::vector<UInt8> UcPascal(const std::string& text) {
  std::vector<UInt8> p(1, UInt8(text.size()));
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

// Stores the password in scrambled form, as the record holds it, so that a later log-in with the
// plain text can match. Only the length byte and the characters in use are copied out of the
// 256-byte buffer.
Handle UcUser(const std::string& name, const std::string& password) {
  Handle user = NewUserRecord(UcPascal(name).data());
  Str255 scrambled;
  ScramblePassword(scrambled, UcPascal(password).data());
  std::memcpy(*user + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
  return user;
}

// Grows the new record by two bytes for each member, then writes the count and the ids big-endian.
// The pointer is taken after SetHandleSize because resizing can move the block. Two members, for
// example, add four bytes to the head.
Handle UcGroup(const std::string& name, const std::vector<SInt16>& members) {
  Handle group = NewGroupRecord(UcPascal(name).data(), 1);
  SetHandleSize(group, kGroupRecordHeadSize + 2 * Size(members.size()));
  auto* bytes = reinterpret_cast<UInt8*>(*group);
  platform::WriteBE16(bytes + kGroupCountOffset, UInt16(members.size()));
  for (size_t i = 0; i < members.size(); ++i)
    platform::WriteBE16(bytes + kGroupMembersOffset + 2 * i, UInt16(members[i]));
  return group;
}

// A missing group gives an empty list just as a group without members does, so an expected empty
// result does not prove that the group exists.
std::vector<SInt16> UcMembers(SInt16 group) {
  std::vector<SInt16> members;
  Handle record = GetUserOrGroupRecordHigh(group);
  for (SInt16 i = 0; record != nullptr && i < GroupMemberCount(record); ++i)
    members.push_back(GroupMember(record, i));
  return members;
}

// Elements are read from 1 to count; element 0 is left out, so a stray value there would go
// unnoticed.
std::vector<std::string> UcTexts(const LangValue& array) {
  std::vector<std::string> texts;
  for (SInt32 i = 1; i <= array.array.count; ++i)
    texts.push_back(language::test::ElementText(array, i));
  return texts;
}

// Reading through the real accessor lets one helper serve arrays of longints and of reals. Ids are
// whole numbers, so the cast back loses nothing.
std::vector<SInt32> UcNumbers(const LangValue& array) {
  std::vector<SInt32> numbers;
  for (SInt32 i = 1; i <= array.array.count; ++i)
    numbers.push_back(SInt32(GetArrayElementAsReal(&array, i)));
  return numbers;
}

// A number a command answered: a longint, or a real.
SInt32 UcNumber(const LangValue& v) { return v.type == kLongintType ? v.longint : SInt32(v.real); }

// Filled by RecordSleep in place of a real wait. It outlives a single test, so SetUp clears it.
std::vector<SInt32> gSleeps;
void RecordSleep(SInt32 ticks) { gSleeps.push_back(ticks); }

bool PluginLoaded() { return true; }

// Kept as a number because the tests paste it into command text with std::to_string, which gives
// 808465209. It must stay equal to kFirstFixedPluginCode.
constexpr SInt32 kFirstFixedCode = 0x30303339;  // '0039'

// Main table: Designer, Administrator, Ann, Bob; groups A {B}, B {Ann},
// C {D} and D {C} (a cycle). Second: Carl; group Guests {Carl}.
class UserCommandsTest : public PackCommandFixture {
 protected:
  // The order matters: the volume must be in place before the structure file is created on it, and
  // that file must be the base file before the lists are filled.
  void SetUp() override {
    PackCommandFixture::SetUp();
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    base_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(base_, 0);
    SetBaseFile(FindPseudoResFile(base_));
    // MakeStartingFile in the crash fixture adds the same resource to its file on the disk, so a
    // change here belongs there too.
    Handle prefs = NewHandleClear(256);
    (*prefs)[4] = 15;
    AddPseudoResource(prefs, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
    ResetUsersAndGroups();
    UsersAndGroupsState& state = UsersAndGroups();
    // The position in this list becomes the id: Designer 1, Administrator 2, Ann 3, Bob 4. The
    // tests use these numbers directly, so new users can only go at the end.
    for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
             {"Designer", "d"}, {"Administrator", "a"}, {"Ann", "x"}, {"Bob", "y"}})
      state.main.users.push_back(UcUser(name, password));
    // Groups name their members by id, and ids come from position: A is 15001 and holds 15002,
    // which is B. C (15003) and D (15004) name each other, which makes the cycle for the
    // membership test.
    state.main.groups = {UcGroup("A", {15002}), UcGroup("B", {3}), UcGroup("C", {15004}),
                         UcGroup("D", {15003})};
    // The first user of the second table gets -11 and its first group -15001, so Guests lists Carl
    // as -11.
    state.second.users = {UcUser("Carl", "z")};
    state.second.groups = {UcGroup("Guests", {-11})};
    SecurityManager().InstallProviderObject(new VSecurityProvider_Q7(false));
    gSleeps.clear();
    LoginThrottleSleeper() = &RecordSleep;
  }
  // The hooks, services, clock and volume are process-wide and two of them point into this
  // fixture, so they are taken out before its members are destroyed. The log-out comes before the
  // security manager itself is deleted.
  void TearDown() override {
    SecurityManager().Logout();
    DeleteSecurityManager();
    CurrentPasswordPluginHooks() = PasswordPluginHooks{};
    CurrentUsersAndGroupsServices() = UsersAndGroupsServices{};
    ResetUsersAndGroups();
    // The base file pointer is dropped before the files go. The loop below ends only because
    // deleting a file also takes it off the manager's list.
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_base::ResetForTests();
    engine_structure::ResetForTests();
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    PackCommandFixture::TearDown();
  }

  // Gets a token for the user, makes it current and then releases the reference taken here. A
  // failed assertion leaves only this helper, so the calling test runs on with the old user.
  void LogInAs(SInt16 user, const std::string& password) {
    VSecurityToken* token = SecurityManager().GetToken(user, UcPascal(password).data(), false);
    ASSERT_NE(token, nullptr);
    ASSERT_TRUE(SecurityManager().SetCurrentToken(token));
    token->Release();
  }

  // The lists as they come back from the structure file on the volume,
  // closed without writing: what a power cut right after the command leaves.
  void ReloadFromStructure() {
    // The base file pointer is cleared before the file behind it is closed and set again once the
    // file is reopened. In between, no list may be saved.
    SetBaseFile(nullptr);
    ClosePseudoResFile(base_, false);
    base_ = OpenPseudoResFile("Disk:Base.Q7B", false);
    ASSERT_GT(base_, 0);
    SetBaseFile(FindPseudoResFile(base_));
    // Emptying the lists first means that what the test then sees can only have come from the
    // file.
    ResetUsersAndGroups();
    ASSERT_EQ(LoadUsersAndGroups(), noErr);
  }

  // Time moves only through AdvanceTicks, which makes the throttle's 600-tick limit testable to
  // the tick.
  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
  SInt16 base_ = 0;
};

TEST_F(UserCommandsTest, ListsGiveEveryEntryOfBothTablesWithItsId) {
  // The array starts with two elements, so the exact five names expected below show that the old
  // content is replaced and not added to.
  Put("stale", language::test::MakeTextArray({"old", "older"}));
  ASSERT_EQ(Run("GET USER LIST(stale;ids)"), 0);
  EXPECT_EQ(UcTexts(Get("stale")),
            (std::vector<std::string>{"Designer", "Administrator", "Ann", "Bob", "Carl"}));
  // The ids run on by table: four main users give 1 to 4, then the second table starts at -11. The
  // two arrays must stay in step, element for element.
  EXPECT_EQ(UcNumbers(Get("ids")), (std::vector<SInt32>{1, 2, 3, 4, -11}));
  ASSERT_EQ(Run("GET GROUP LIST(groups;gids)"), 0);
  EXPECT_EQ(UcTexts(Get("groups")), (std::vector<std::string>{"A", "B", "C", "D", "Guests"}));
  EXPECT_EQ(UcNumbers(Get("gids")), (std::vector<SInt32>{15001, 15002, 15003, 15004, -15001}));

  // Under a password plug-in the lists are the plug-in's: both arrays are
  // emptied, old elements included.
  CurrentPasswordPluginHooks().loaded = &PluginLoaded;
  // The loaded hook set above stays in force for the rest of the test; TearDown puts the default
  // hooks back.
  ASSERT_EQ(Run("GET USER LIST(stale;ids)"), 0);
  EXPECT_EQ(Get("stale").type, kTextArrayType);
  EXPECT_EQ(Get("stale").array.count, 0);
  EXPECT_EQ(Get("ids").array.count, 0);
}

// Covers users of both tables, then the ids that must be refused.
TEST_F(UserCommandsTest, ReadingAUserNeverGivesOutThePassword) {
  ASSERT_EQ(Run("GET USER PROPERTIES(3;name;method;password;logins;last;groups;number)"), 0);
  EXPECT_EQ(language::test::TextOf(Get("name")), "Ann");
  EXPECT_EQ(language::test::TextOf(Get("password")), "");
  // Only B is listed, although Ann also belongs to A through B: the command gives the groups that
  // name the user directly.
  EXPECT_EQ(UcNumbers(Get("groups")), (std::vector<SInt32>{15002}));
  ASSERT_EQ(Run("GET USER PROPERTIES(-11;name;method;password;logins;last;groups)"), 0);
  EXPECT_EQ(UcNumbers(Get("groups")), (std::vector<SInt32>{-15001}));

  // An unknown or deleted id empties every output and reports -9979.
  ASSERT_EQ(Run("DELETE USER(4)"), 0);
  // Three ways for an id to be wrong: 9 lies past the four main users, 4 has just been deleted,
  // and 15001 is a group and not a user.
  for (const char* line : {"GET USER PROPERTIES(9;name;method;password;logins;last;groups)",
                           "GET USER PROPERTIES(4;name;method;password;logins;last;groups)",
                           "GET USER PROPERTIES(15001;name;method;password;logins;last;groups)"}) {
    SCOPED_TRACE(line);
    // The text is put back before each line, so an output left alone would show as "kept?" and an
    // earlier emptying cannot hide it.
    Put("name", language::test::MakeText("kept?"));
    EXPECT_EQ(Run(line), kErrUnknownUserOrGroup);
    EXPECT_EQ(language::test::TextOf(Get("name")), "");
    EXPECT_EQ(Get("groups").array.count, 0);
  }
}

// The cases run in order over the same lists, so a case sees what the successful ones before it
// changed. Adding or moving one can shift the ids that later ones expect.
TEST_F(UserCommandsTest, WritingAUserChecksWhoAsksAndWhatIsAsked) {
  struct Case {
    const char* what;
    SInt16 asUser;  // 0: the server's own process (the Designer)
    const char* line;
    SInt16 error;
    SInt32 result;
  };
  // An id of -1 asks for a new main user and -2 for a new one in the second table. With Carl at
  // -11 the next there is -12; with four main users the next is 5. Id 8 stays unknown because only
  // those two are added.
  const Case cases[] = {
      {"a new user of the second table", 0,
       "r:=SET USER PROPERTIES(-2;\"Eve\";\"\";\"e\";0;!00/00/00!)", 0, -12},
      {"a new user of the main table", 0,
       "r:=SET USER PROPERTIES(-1;\"Fay\";\"\";\"e\";0;!00/00/00!)", 0, 5},
      {"a user changing another", 4, "r:=SET USER PROPERTIES(3;\"Ann\";\"\";\"e\";0;!00/00/00!)",
       kErrUserChangeRefused, 0},
      {"a user adding one", 4, "r:=SET USER PROPERTIES(-1;\"Eve\";\"\";\"e\";0;!00/00/00!)",
       kErrUserChangeRefused, 0},
      {"the administrator changing the Designer", 2,
       "r:=SET USER PROPERTIES(1;\"Designer\";\"\";\"e\";0;!00/00/00!)", kErrUserChangeRefused, 0},
      {"a user changing themselves", 4,
       "r:=SET USER PROPERTIES(4;\"Bobby\";\"\";\"e\";0;!00/00/00!)", 0, 4},
      {"a live user's name", 0, "r:=SET USER PROPERTIES(4;\"Ann\";\"\";\"e\";0;!00/00/00!)",
       kErrUnknownUserOrGroup, 0},
      {"a new user with a live user's name", 0,
       "r:=SET USER PROPERTIES(-1;\"Carl\";\"\";\"e\";0;!00/00/00!)", kErrUnknownUserOrGroup, 0},
      {"an unknown user", 0, "r:=SET USER PROPERTIES(8;\"Zed\";\"\";\"e\";0;!00/00/00!)",
       kErrUnknownUserOrGroup, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The passwords are the fixture's. The case in which Bob changes himself also sets his
    // password to "e", so a case placed after it could no longer log in as user 4 with "y".
    if (c.asUser != 0) LogInAs(c.asUser, c.asUser == 2 ? "a" : "y");
    const SInt32 stamp = UsersAndGroups().changeStamp;
    // 77 is none of the expected results, so a command that succeeded without assigning would be
    // noticed.
    Put("r", language::test::MakeLongint(77));
    EXPECT_EQ(Run(c.line), c.error);
    // A refusal stops the line before the assignment.
    if (c.error == 0) {
      EXPECT_EQ(UcNumber(Get("r")), c.result);
    }
    // A change moves the stamp once; a refusal not at all.
    EXPECT_EQ(UsersAndGroups().changeStamp, stamp + (c.error == 0 ? 1 : 0));
    // Each case starts with nobody logged in, which is what asUser 0 relies on to act as the
    // Designer.
    SecurityManager().Logout();
  }
}

TEST_F(UserCommandsTest, AWrittenUserIsInTheStructureWithItsPasswordAndGroups) {
  // Ann keeps her password through the asterisk and leaves every group for
  // A and Guests; Bob gets a new password, cut to 15 characters.
  Put("g", language::test::MakeLongintArray({15001, -15001, 15099}));
  // Group 15099 in g does not exist and is passed over, while 15001 and -15001 take effect. Since
  // Ann was only in B, the command has to remove her there as well as add her to the others.
  ASSERT_EQ(Run("r:=SET USER PROPERTIES(3;\"Anna\";\"Start\";*;5;!03/04/2020!;g;42)"), 0);
  EXPECT_EQ(UcNumber(Get("r")), 3);
  ASSERT_EQ(Run("r:=SET USER PROPERTIES(4;\"Bob\";\"\";\"0123456789abcdefgh\";0;!00/00/00!)"), 0);
  // From here on the checks read what was written to the structure, not what the commands left in
  // memory.
  ReloadFromStructure();
  Handle ann = GetUserOrGroupRecord(3);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(language::test::Str(UserName(ann)), "Anna");
  EXPECT_EQ(language::test::Str(UserMethodName(ann)), "Start");
  EXPECT_EQ(UserLoginCount(ann), 5);
  EXPECT_EQ(UserDefaultOwner(ann), 42);
  // The asterisk kept the stored password, so the old "x" still matches after the rename and the
  // reload.
  EXPECT_TRUE(CheckUserPassword(3, UcPascal("x").data(), false));
  // The password given had 18 characters; the first 15, up to "e", are what the record keeps.
  EXPECT_TRUE(CheckUserPassword(4, UcPascal("0123456789abcde").data(), false));
  // Ann is added after the member that was already there. B has lost its only member but stays as
  // an empty group, and Guests of the second table accepts a user of the main one.
  EXPECT_EQ(UcMembers(15001), (std::vector<SInt16>{15002, 3}));
  EXPECT_EQ(UcMembers(15002), (std::vector<SInt16>{}));
  EXPECT_EQ(UcMembers(-15001), (std::vector<SInt16>{-11, 3}));

  // An empty groups array takes the user out of every group.
  Put("none", language::test::MakeLongintArray({}));
  ASSERT_EQ(Run("r:=SET USER PROPERTIES(3;\"Anna\";\"\";*;5;!03/04/2020!;none)"), 0);
  ReloadFromStructure();
  EXPECT_EQ(UcMembers(15001), (std::vector<SInt16>{15002}));
  EXPECT_EQ(UcMembers(-15001), (std::vector<SInt16>{-11}));
}

// Runs from writing groups, through a reload, to reading one back and being refused.
TEST_F(UserCommandsTest, GroupsKeepOnlyMembersThatExist) {
  // User 5 is past the four main users and group -15009 is not there, so both are dropped. The two
  // that remain, 15001 and 3, keep the order they were given in.
  Put("m", language::test::MakeLongintArray({5, 15001, 3, -15009}));
  ASSERT_EQ(Run("r:=SET GROUP PROPERTIES(15002;\"B2\";4;m)"), 0);
  EXPECT_EQ(UcNumber(Get("r")), 15002);
  // -2 asks for a new group of the second table. Guests is -15001, so this one becomes -15002. The
  // members array may be left out.
  ASSERT_EQ(Run("r:=SET GROUP PROPERTIES(-2;\"Visitors\";1)"), 0);
  EXPECT_EQ(UcNumber(Get("r")), -15002);
  ReloadFromStructure();
  EXPECT_EQ(UcMembers(15002), (std::vector<SInt16>{15001, 3}));
  EXPECT_EQ(GroupOwner(GetUserOrGroupRecordHigh(15002)), 4);
  ASSERT_EQ(Run("GET GROUP PROPERTIES(15002;name;owner;members)"), 0);
  EXPECT_EQ(language::test::TextOf(Get("name")), "B2");
  EXPECT_EQ(UcNumbers(Get("members")), (std::vector<SInt32>{15001, 3}));

  // Bob owns no group and is no administrator.
  LogInAs(4, "y");
  EXPECT_EQ(Run("r:=SET GROUP PROPERTIES(15001;\"A\";4)"), kErrUserChangeRefused);
  EXPECT_EQ(Run("GET GROUP PROPERTIES(15077;name;owner;members)"), kErrUnknownUserOrGroup);
}

// The refusal holds even with nobody logged in, where the process otherwise acts as the Designer.
TEST_F(UserCommandsTest, DeletingRefusesTheDesignerAndTheAdministrator) {
  for (const char* line : {"DELETE USER(1)", "DELETE USER(2)"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), kErrUserChangeRefused);
  }
  // Taken after the two refusals, so the difference of one below belongs to the deletion of Bob
  // alone.
  const SInt32 stamp = UsersAndGroups().changeStamp;
  ASSERT_EQ(Run("DELETE USER(4)"), 0);
  EXPECT_EQ(UsersAndGroups().changeStamp, stamp + 1);
  EXPECT_TRUE(IsUserOrGroupDeleted(4));
}

// Ann is in A only because B, which names her, is a member of A. Asking for her in C leads to D
// and back to C, so the search must notice a group it has already visited. Unknown users and
// groups answer false without an error.
TEST_F(UserCommandsTest, MembershipFollowsNestedGroupsAndStopsAtCycles) {
  const struct {
    const char* user;
    const char* group;
    bool member;
  } cases[] = {
      {"Ann", "B", true},        {"Ann", "A", true},       {"Bob", "A", false},
      {"Ann", "C", false},       {"Carl", "Guests", true}, {"Nobody", "A", false},
      {"Ann", "Nowhere", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " in " + c.group);
    ASSERT_EQ(Run(std::string("b:=USER IN GROUP(\"") + c.user + "\";\"" + c.group + "\")"), 0);
    EXPECT_EQ(Get("b").boolean != 0, c.member);
  }
}

// The steps share one failure count and one clock, so the order of the lines and the ticks between
// them are part of the test.
TEST_F(UserCommandsTest, LogInChangesTheUserAndThrottlesRepeatedFailures) {
  ASSERT_EQ(Run("CHANGE CURRENT USER(\"Ann\";\"x\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(GetCurrentUserID(), 3);
  ASSERT_EQ(Run("CHANGE CURRENT USER(4;\"y\")"), 0);
  EXPECT_EQ(GetCurrentUserID(), 4);

  // A failure leaves its code and the user as it was.
  EXPECT_EQ(Run("CHANGE CURRENT USER(\"Ann\";\"wrong\")"), kErrUserLoginFailed);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(GetCurrentUserID(), 4);
  // Two more failures within 600 ticks, one a wrong password answered
  // false: the third sleeps 600 ticks.
  clock_.AdvanceTicks(100);
  ASSERT_EQ(Run("b:=IS VALID PASSWORD(3;\"wrong\")"), 0);
  EXPECT_FALSE(Get("b").boolean);
  EXPECT_TRUE(gSleeps.empty());
  // The first failure came at tick 0 and the second at 100; this brings the clock to 600. The
  // third is thus exactly 600 ticks after the first, which still counts as within the limit.
  clock_.AdvanceTicks(500);
  EXPECT_EQ(Run("CHANGE CURRENT USER(\"Ann\";\"wrong\")"), kErrUserLoginFailed);
  EXPECT_EQ(gSleeps, (std::vector<SInt32>{600}));

  // After a pause longer than 600 ticks the third failure does not sleep.
  for (const UInt32 pause : {301u, 300u, 0u}) {
    (void)Run("b:=IS VALID PASSWORD(3;\"wrong\")");
    clock_.AdvanceTicks(pause);
  }
  EXPECT_EQ(gSleeps.size(), 1u);

  // A process without a user interface never sleeps.
  process_.inFormDialog = 1;
  // The clock stands still for these three failures, so with a user interface they would be
  // throttled.
  for (int i = 0; i < 3; ++i) (void)Run("b:=IS VALID PASSWORD(3;\"wrong\")");
  EXPECT_EQ(gSleeps.size(), 1u);
  process_.inFormDialog = 0;

  // A right password is no failure; in a web process nothing changes.
  ASSERT_EQ(Run("b:=IS VALID PASSWORD(3;\"x\")"), 0);
  EXPECT_TRUE(Get("b").boolean);
  process_.webProcess = 1;
  // The command reports no error in a web process; only OK 0 shows that the log-in was not carried
  // out.
  ASSERT_EQ(Run("CHANGE CURRENT USER(\"Ann\";\"x\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(GetCurrentUserID(), 4);
  process_.webProcess = 0;
}

// Follows one table entry and one fixed code through reading, setting, clearing and refusal.
TEST_F(UserCommandsTest, PluginAccessGroupsLiveInTheirResources) {
  PluginAccessEntry first;
  first.code = 1234;
  first.accessResource = 5000;
  // An arbitrary starting value that lets the test see whether setting a fixed code's group
  // touches this entry.
  first.accessGroup = 7;
  // The first byte is the length, and four bytes are copied without a terminator. The escape ends
  // at P because P is no hex digit; a name starting with A to F would be read into it.
  std::memcpy(first.name, "\x03Pix", 4);
  PluginAccessTable().push_back(first);

  ASSERT_EQ(Run("PLUGIN ACCESS(1234)"), 0);
  // No access resource 5000 has been written yet. That reads as no group, an empty name with OK 1,
  // and not as a failure.
  ASSERT_EQ(Run("t:=PLUGIN ACCESS(1234)"), 0);
  EXPECT_EQ(language::test::TextOf(Get("t")), "");
  EXPECT_EQ(ProcessOKValue(), 1);

  // A fixed code writes its resource alone, never the table's first entry.
  ASSERT_EQ(Run("SET PLUGIN ACCESS(" + std::to_string(kFirstFixedCode) + ";\"B\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  Handle fixed = GetPseudoResource(kPluginAccessResType, kFirstFixedAccessResource, false);
  ASSERT_NE(fixed, nullptr);
  // B is the second group of the main table, so the resource holds 2 in four big-endian bytes.
  EXPECT_EQ(SInt32(platform::ReadBE32(*fixed)), 2);
  EXPECT_EQ(PluginAccessTable()[0].accessGroup, 7);
  ASSERT_EQ(Run("t:=PLUGIN ACCESS(" + std::to_string(kFirstFixedCode) + ")"), 0);
  EXPECT_EQ(language::test::TextOf(Get("t")), "B");

  // A second-table group: the resource holds -k, the entry count + k + 1.
  ASSERT_EQ(Run("SET PLUGIN ACCESS(1234;\"Guests\")"), 0);
  EXPECT_EQ(SInt32(platform::ReadBE32(*GetPseudoResource('grac', 5000, false))), -1);
  // Guests is group 1 of the second table and the main table has four groups, hence 4 + 1 + 1 = 6
  // in memory against -1 in the resource.
  EXPECT_EQ(PluginAccessTable()[0].accessGroup, 4 + 1 + 1);
  ASSERT_EQ(Run("t:=PLUGIN ACCESS(1234)"), 0);
  EXPECT_EQ(language::test::TextOf(Get("t")), "Guests");
  // Clearing clears the entry's group too.
  ASSERT_EQ(Run("SET PLUGIN ACCESS(1234;\"\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(SInt32(platform::ReadBE32(*GetPseudoResource('grac', 5000, false))), 0);
  EXPECT_EQ(PluginAccessTable()[0].accessGroup, 0);

  // An unknown group or plug-in changes nothing.
  for (const char* line : {"SET PLUGIN ACCESS(1234;\"Nowhere\")", "SET PLUGIN ACCESS(99;\"A\")",
                           "t:=PLUGIN ACCESS(99)"}) {
    SCOPED_TRACE(line);
    // These lines raise no error; the refusal shows in OK alone.
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
  }

  ASSERT_EQ(Run("GET PLUGIN LIST(codes;names)"), 0);
  // The fixed code used above does not appear: the list is made from the plug-in table's entries.
  EXPECT_EQ(UcNumbers(Get("codes")), (std::vector<SInt32>{1234}));
  EXPECT_EQ(UcTexts(Get("names")), (std::vector<std::string>{"Pix"}));
}

// Checks the answers that come through the seams of InstallUserInlineSeams, then the export and
// import.
TEST_F(UserCommandsTest, TheDispatchersUserQuestions) {
  ASSERT_EQ(Run("t:=CURRENT USER"), 0);
  // With nobody logged in, the process counts as the Designer.
  EXPECT_EQ(language::test::TextOf(Get("t")), "Designer");
  LogInAs(-11, "z");
  ASSERT_EQ(Run("t:=CURRENT USER"), 0);
  EXPECT_EQ(language::test::TextOf(Get("t")), "Carl");

  // The run settings outlive the test, so the value is set back to 0 a few lines below.
  RunSettings().defaultUser = 4;
  ASSERT_EQ(Run("n:=DEFAULT USER"), 0);
  EXPECT_EQ(UcNumber(Get("n")), 4);
  RunSettings().defaultUser = 0;

  // An id that was not in the lists at any time, such as 9, is answered as deleted.
  for (const auto& [id, deleted] : std::vector<std::pair<int, bool>>{{3, false}, {9, true}}) {
    ASSERT_EQ(Run("b:=IS USER DELETED(" + std::to_string(id) + ")"), 0);
    EXPECT_EQ(Get("b").boolean != 0, deleted) << id;
  }

  // An administrator exports the users and groups and imports them back.
  SecurityManager().Logout();
  // The log-out above makes the process the Designer again, which gives it the administrator's
  // right to export.
  ASSERT_EQ(Run("EXPORT USERS AND GROUPS(blob)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(Get("blob").type, kBlobType);
  ASSERT_EQ(Run("IMPORT USERS AND GROUPS(blob)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(language::test::Str(UserName(GetUserOrGroupRecord(-11))), "Carl");

  // Carl is no administrator: neither export nor import.
  LogInAs(-11, "z");
  EXPECT_EQ(Run("EXPORT USERS AND GROUPS(blob)"), kErrAdministratorRequired);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Run("IMPORT USERS AND GROUPS(blob)"), kErrAdministratorRequired);
}

// A user change at every crash point: a child opens a structure file on the
// disk holding the fixture's lists, renames Ann and moves her from B to A,
// and is ended at its n-th write. The parent reopens the file and finds the
// lists as they were or as changed, whole, and changed when the child saw
// the command end.
class UserCommandsCrashTest : public UserCommandsTest {
 protected:
  // The base class first builds the lists in memory. The memory volume is then taken away so that
  // the structure files made later are real ones on the disk, and the starting lists are copied
  // because Verify overwrites the live ones.
  void SetUp() override {
    UserCommandsTest::SetUp();
    SetBaseFile(nullptr);
    ClosePseudoResFile(base_, false);
    base_ = 0;
    SetPseudoResVolume(nullptr);
    dir_ = platform::test::MakeTempFolder("q7users.");
    ASSERT_FALSE(dir_.empty());
    path_ = platform::ColonPathFromPosix(dir_ + "/Base.Q7S");
    const UsersAndGroupsState& state = UsersAndGroups();
    ASSERT_EQ(CopyUserGroupTable(state.main, &startMain_), noErr);
    ASSERT_EQ(CopyUserGroupTable(state.second, &startSecond_), noErr);
  }
  // The file hooks are reset first, so the clean-up is not counted or cut off. The folder goes
  // last, after the base class has dropped the files still open.
  void TearDown() override {
    platform::sim::ResetFileHooks();
    FreeUserGroupTable(&startMain_);
    FreeUserGroupTable(&startSecond_);
    UserCommandsTest::TearDown();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // The file with the starting lists, closed.
  bool MakeStartingFile() {
    // An ended child can leave its half-written ".saving" file behind; both names are removed so
    // that every run starts from the same state.
    for (const char* name : {"/Base.Q7S", "/Base.Q7S.saving"}) std::remove((dir_ + name).c_str());
    const SInt16 ref = CreatePseudoResFile(path_, 'Q706', 'BAS5');
    if (ref == 0) return false;
    SetBaseFile(FindPseudoResFile(ref));
    Handle prefs = NewHandleClear(256);
    (*prefs)[4] = 15;
    AddPseudoResource(prefs, 'PRQ7', 0);
    const bool saved = PseudoResError() == noErr && SaveUsersAndGroups() == noErr;
    SetBaseFile(nullptr);
    ClosePseudoResFile(ref, true);
    return saved && PseudoResError() == noErr;
  }

  // Runs in the child and leaves through _exit, so neither the fixture's clean-up nor the test
  // framework runs there. The codes 4, 5 and 6 tell which step failed: making the file, opening it
  // or the command.
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, CrashMode mode) {
    if (!MakeStartingFile()) _exit(4);
    base_ = OpenPseudoResFile(path_, false);
    if (base_ == 0) _exit(5);
    SetBaseFile(FindPseudoResFile(base_));
    // Resetting here starts the write count at the command, so crash point 1 is its first write
    // and not one made while preparing the file. With 0 no crash is set and the run only counts.
    platform::sim::ResetFileHooks();
    if (crashAfterWrites > 0)
      platform::sim::EndProcessAfterWrites(crashAfterWrites, mode, UInt32(crashAfterWrites));
    Put("g", language::test::MakeLongintArray({15001}));
    if (Run("r:=SET USER PROPERTIES(3;\"Anna\";\"\";*;0;!00/00/00!;g)") != 0) _exit(6);
    // Sent only once the command has returned. From then on the parent insists on finding the
    // change in the file.
    SendToParent(fd, DurableMessage{kChildDurable, 1});
    SendToParent(fd, DurableMessage{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  DurableOutcome RunCase(SInt32 crashAfterWrites, CrashMode mode) {
    const ChildRun<DurableMessage> run =
        RunCrashChild<DurableMessage>([&](int fd) { RunChild(fd, crashAfterWrites, mode); });
    return CollectDurableOutcome(run);
  }

  // Reopens the file: 0 for the lists as they started, 1 as changed, -1
  // for anything else. The starting lists are put back afterwards.
  int Verify(const DurableOutcome& out) {
    // Only two outcomes are accepted, and name and both groups must agree: "Anna" with the old
    // memberships is neither state and gives -1.
    base_ = OpenPseudoResFile(path_, false);
    EXPECT_NE(base_, 0) << "the file does not open: " << PseudoResError();
    if (base_ == 0) return -1;
    SetBaseFile(FindPseudoResFile(base_));
    ResetUsersAndGroups();
    EXPECT_EQ(LoadUsersAndGroups(), noErr);
    Handle ann = GetUserOrGroupRecord(3);
    const std::string name = ann != nullptr ? language::test::Str(UserName(ann)) : "";
    int state = -1;
    if (name == "Ann" && UcMembers(15001) == std::vector<SInt16>{15002} &&
        UcMembers(15002) == std::vector<SInt16>{3})
      state = 0;
    if (name == "Anna" && UcMembers(15001) == (std::vector<SInt16>{15002, 3}) &&
        UcMembers(15002).empty())
      state = 1;
    EXPECT_NE(state, -1) << "the lists are of neither state";
    // If the child reported the end, only state 1 will do. If it did not, state 1 is still
    // accepted, because the file may have been complete before the message could be sent.
    EXPECT_GE(state, out.lastDurable) << "a change the child saw end is missing";
    SetBaseFile(nullptr);
    ClosePseudoResFile(base_, false);
    base_ = 0;
    // The live lists now hold what the file gave. The next child inherits this process's memory
    // and saves them as its starting lists, so they are put back, from fresh copies so that the
    // saved originals survive for further rounds.
    UserGroupTable main;
    UserGroupTable second;
    EXPECT_EQ(CopyUserGroupTable(startMain_, &main), noErr);
    EXPECT_EQ(CopyUserGroupTable(startSecond_, &second), noErr);
    ReplaceUsersAndGroups(&main, &second, false);
    return state;
  }

  std::string dir_;
  std::string path_;
  UserGroupTable startMain_;
  UserGroupTable startSecond_;
};

TEST_F(UserCommandsCrashTest, AUserChangeIsWholeAtEveryCrashPoint) {
  // The run without a crash proves that the change succeeds and gives the number of writes, which
  // bounds the crash points tried below.
  const DurableOutcome full = RunCase(0, CrashMode::kProcessDeath);
  ASSERT_TRUE(full.exitedNormally);
  ASSERT_EQ(full.lastDurable, 1);
  ASSERT_GT(full.totalWrites, 0);
  EXPECT_EQ(Verify(full), 1);
  for (const CrashMode mode : kCrashModes) {
    SCOPED_TRACE(CrashModeName(mode));
    (void)CrashAtEveryWrite("user change", mode, full.totalWrites,
                            [&](SInt32 n) { return Verify(RunCase(n, mode)); });
  }
}

}  // namespace
}  // namespace language::commands::test
