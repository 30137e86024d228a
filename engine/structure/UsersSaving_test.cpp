// Saving the users and groups, and the forms in which they leave the server
// and come back: the stored 'PAQ7' bytes, the clients' stream, the requests
// that fetch and write back the stored bytes or one record, the export and
// the import.
#include "engine/structure/UsersSaving.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructureLoading.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorReporting.h"

using namespace pseudorestest;

// A named namespace: the test programs are built in batches of files.
namespace users_saving_test {

using Bytes = std::vector<UInt8>;

// Holds one text for each error dialog requested since it was last cleared. SetUp empties it, and
// the test of failing saves empties it before each attempt so that it can count the messages of
// that attempt alone.
std::vector<std::string> gShownErrors;

// Stands in for the real dialog: it keeps only the third line of the request, so a request must
// carry at least three, and answers with a default answer.
shell::ErrorDialogAnswer RecordErrorDialog(const shell::ErrorDialogRequest& request) {
  gShownErrors.push_back(request.lines[2]);
  return {};
}

// Builds a length-prefixed string without a terminator: "Go" becomes the bytes 2, 'G', 'o'. The
// length is cut to one byte, so texts must stay within 255 characters.
Bytes Pascal(const std::string& text) {
  Bytes p(1, UInt8(text.size()));
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

// Builds a live user record by writing straight into its fields, without the checks a client's
// record goes through. The password is stored scrambled, as the log-in check expects it.
Handle MakeUser(const std::string& name, const std::string& password,
                const std::string& method = "") {
  Handle user = NewUserRecord(Pascal(name).data());
  Str255 scrambled;
  ScramblePassword(scrambled, Pascal(password).data());
  // Only the length byte and the text are copied. The field is 16 bytes, so a test password may
  // have at most 15 characters.
  std::memcpy(*user + kUserPasswordOffset, scrambled, size_t(scrambled[0]) + 1);
  const Bytes m = Pascal(method);
  std::memcpy(*user + kUserMethodOffset, m.data(), m.size());
  return user;
}

// Builds a group record whose member list follows a fixed head. Member numbers are signed and
// stored as big-endian 16-bit values, so -11 is written as 0xFFF5.
Handle MakeGroup(const std::string& name, const std::vector<SInt16>& members) {
  Handle group = NewGroupRecord(Pascal(name).data(), 1);
  // The record must grow before the members are written: four members need 8 bytes more than the
  // head. Resizing may move the block, which is why the handle is dereferenced anew in each write
  // below.
  SetHandleSize(group, kGroupRecordHeadSize + 2 * Size(members.size()));
  platform::WriteBE16(reinterpret_cast<UInt8*>(*group) + kGroupCountOffset, UInt16(members.size()));
  for (size_t i = 0; i < members.size(); ++i)
    platform::WriteBE16(reinterpret_cast<UInt8*>(*group) + kGroupMembersOffset + 2 * i,
                        UInt16(members[i]));
  return group;
}

// Copies the content, so the result stays valid when the handle later moves or is disposed of. A
// null handle gives no bytes, which makes a missing resource compare as empty.
Bytes HandleBytes(Handle h) {
  if (h == nullptr) return {};
  return Bytes(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// Works in both directions: the tests also call it on plain streams to get the scrambled form a
// client or an import would deliver. The argument is a copy, so the caller's bytes stay as they
// were.
Bytes Unscrambled(Bytes bytes) {
  ScrambleBytes(bytes.data(), SInt32(bytes.size()), UsersResourceScrambleKey());
  return bytes;
}

// An unscrambled stored stream with the start-up method fields' random bytes
// cleared, so two saves of the same lists compare equal.
Bytes WithoutMethodTails(Bytes plain) {
  // The stream head is 6 bytes: a two-byte mark, the user count at offset 2 and the group count at
  // offset 4. The user records follow directly, so record i starts at 6 + i * kUserRecordSize.
  const size_t users = size_t(platform::ReadBE16(plain.data() + 2));
  for (size_t i = 0; i < users; ++i) {
    UInt8* method = plain.data() + 6 + i * kUserRecordSize + kUserMethodOffset;
    // Random bytes are expected only up to byte 15 of the field. For "Go" bytes 3 to 15 are
    // cleared; for a name of 15 characters or more the loop does not run and the text stays whole.
    for (int j = method[0] + 1; j < 16; ++j) method[j] = 0;
  }
  return plain;
}

std::vector<SInt16> Members(Handle group) {
  std::vector<SInt16> members;
  for (SInt16 i = 0; i < GroupMemberCount(group); ++i) members.push_back(GroupMember(group, i));
  return members;
}

std::string NameOf(const UInt8* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Gives each test an empty, open base file as the current one, empty lists and a recorder in place
// of the error dialog. The lists, the dialog hook and the base file are shared by the whole
// process, so both SetUp and TearDown reset what they touch.
class UsersSavingTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ResetUsersAndGroups();
    gShownErrors.clear();
    shell::CurrentErrorReportingServices().runErrorDialog = RecordErrorDialog;
    shell::ErrorReports().errorDialogsOn = 1;
    base_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(base_, 0);
    // The current base file is held by pointer, not by reference number, so a test that closes and
    // reopens the file has to set it again.
    SetBaseFile(FindPseudoResFile(base_));
    Handle prefs = NewHandleClear(256);
    (*prefs)[4] = 15;  // the current structure format
    AddPseudoResource(prefs, 'PRQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Runs even when a failed ASSERT leaves a test early. The memory hooks are reset first so that
  // the rest of the clean-up does not run with allocations still set to fail.
  void TearDown() override {
    platform::sim::ResetMemoryHooks();
    shell::CurrentErrorReportingServices().runErrorDialog = nullptr;
    shell::ErrorReports().errorDialogsOn = 0;
    ResetUsersAndGroups();
    SetBaseFile(nullptr);
    PseudoResTest::TearDown();
  }
  // Main: Designer, Administrator, Ann (long start-up method), Bob; groups
  // Staff {3, -11, -12, 15002} and Admins {2, -15001, -15002}. Second:
  // Carl, Dora; groups Guests {-11}, Visitors {-12}.
  void FillLists() {
    // Main users are numbered from 1, so Ann is 3 and Bob is 4. Second-table users count down from
    // -11 and second-table groups from -15001, so Carl is -11, Dora is -12 and Visitors is -15002.
    UserGroupTable main, second;
    main.users = {MakeUser("Designer", "d"), MakeUser("Administrator", "a"),
                  MakeUser("Ann", "ann pass", "StartUpMethodOfAnn1234"), MakeUser("Bob", "", "Go")};
    main.groups = {MakeGroup("Staff", {3, -11, -12, 15002}),
                   MakeGroup("Admins", {2, -15001, -15002})};
    second.users = {MakeUser("Carl", "carl"), MakeUser("Dora", "dora")};
    second.groups = {MakeGroup("Guests", {-11}), MakeGroup("Visitors", {-12})};
    ReplaceUsersAndGroups(&main, &second, false);
  }
  // Id 0 is the main table and id 1 the second. The bytes are still scrambled, and empty when
  // there is no such resource.
  Bytes Stored(SInt16 id) { return HandleBytes(GetPseudoResource('PAQ7', id, false)); }
  // The stream SaveUsersAndGroups must store for table, drawing the method
  // fields' random bytes from randSeed as the save does.
  static Bytes ExpectedStream(const UserGroupTable& table) {
    // Each count is written as a zero byte and a low byte, which holds for fewer than 256 users or
    // groups.
    Bytes out{0xA0, 0xA0, 0, UInt8(table.users.size()), 0, UInt8(table.groups.size())};
    for (Handle user : table.users) {
      Bytes record(reinterpret_cast<UInt8*>(*user), reinterpret_cast<UInt8*>(*user) + 112);
      // One random number is drawn for each byte after the method name up to byte 15, user by
      // user. For the main table of FillLists that is 15 + 15 + 0 + 13 = 43 draws; one draw more
      // or less would shift all later bytes.
      for (SInt32 i = record[kUserMethodOffset] + 1; i < 16; ++i)
        record[kUserMethodOffset + i] = UInt8(Random() & 0xFF);
      out.insert(out.end(), record.begin(), record.end());
    }
    // In the stream each group record is preceded by its member count as two bytes, although the
    // record holds that count too. A reader needs it first to know how long the record is.
    for (Handle group : table.groups) {
      const Bytes g = HandleBytes(group);
      out.push_back(0);
      out.push_back(UInt8(GroupMemberCount(group)));
      out.insert(out.end(), g.begin(), g.end());
    }
    return out;
  }
  // Reference number of the open base file; 0 means that creating or opening it failed. It is
  // replaced at each reopening.
  SInt16 base_ = 0;
};

// An empty table is still stored: a head with the mark and two zero counts, not a missing or empty
// resource.
TEST_F(UsersSavingTest, EmptyListsSaveAsTwoSixByteStreams) {
  ASSERT_EQ(SaveUsersAndGroups(), noErr);
  const Bytes empty{0xA0, 0xA0, 0, 0, 0, 0};
  EXPECT_EQ(Unscrambled(Stored(0)), empty);
  EXPECT_EQ(Unscrambled(Stored(1)), empty);
  EXPECT_NE(Stored(0), empty);  // stored scrambled
}

TEST_F(UsersSavingTest, SavedStreamsAreTheWholeListsScrambledAndLoadBack) {
  FillLists();
  randSeed = 1234;
  ASSERT_EQ(SaveUsersAndGroups(), noErr);
  // Setting the seed back makes the expected streams draw the same random bytes as the save did.
  // The main table must be built before the second here, because the save draws for them in that
  // order.
  randSeed = 1234;
  EXPECT_EQ(Unscrambled(Stored(0)), ExpectedStream(UsersAndGroups().main));
  EXPECT_EQ(Unscrambled(Stored(1)), ExpectedStream(UsersAndGroups().second));

  // A method name longer than 15 characters is kept whole; a short one gets
  // random bytes after its text, which readers ignore.
  const Bytes main = Unscrambled(Stored(0));
  // Ann is the third user, so two records precede hers.
  const UInt8* ann = main.data() + 6 + 2 * kUserRecordSize;
  EXPECT_EQ(NameOf(ann + kUserMethodOffset), "StartUpMethodOfAnn1234");

  // Closing the file and emptying the lists makes sure that everything checked below was read back
  // from the file and not left over in memory.
  ClosePseudoResFile(base_, true);
  ResetUsersAndGroups();
  base_ = OpenPseudoResFile("Disk:Base.Q7B", false);
  ASSERT_NE(base_, 0);
  SetBaseFile(FindPseudoResFile(base_));
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  const UsersAndGroupsState& state = UsersAndGroups();
  ASSERT_EQ(state.main.UserCount(), 4);
  ASSERT_EQ(state.second.UserCount(), 2);
  EXPECT_EQ(NameOf(UserMethodName(state.main.users[3])), "Go");
  // MakeUser stored the scrambled form; here the password is given as typed, so the check has to
  // scramble it before comparing.
  EXPECT_TRUE(CheckUserPassword(3, Pascal("ann pass").data(), false));
  EXPECT_TRUE(CheckUserPassword(-12, Pascal("dora").data(), false));
  EXPECT_EQ(Members(state.main.groups[0]), (std::vector<SInt16>{3, -11, -12, 15002}));
  EXPECT_EQ(Members(state.second.groups[1]), (std::vector<SInt16>{-12}));
}

// A save that runs out of memory at any allocation leaves each stored
// resource either as it was or as a whole new copy, and says so.
TEST_F(UsersSavingTest, AFailedRebuildKeepsTheStoredCopyAndSaysSo) {
  FillLists();
  ASSERT_EQ(SaveUsersAndGroups(), noErr);
  ClosePseudoResFile(base_, true);
  // An ASSERT inside a lambda leaves only the lambda, not the test, so a failed opening is
  // reported but the test body runs on.
  const auto reopen = [this] {
    base_ = OpenPseudoResFile("Disk:Base.Q7B", false);
    ASSERT_NE(base_, 0);
    SetBaseFile(FindPseudoResFile(base_));
  };
  reopen();
  // The old state: four users and two groups in the main table, two of each in the second.
  const Bytes before[2] = {Unscrambled(Stored(0)), Unscrambled(Stored(1))};
  // Both tables change, so an old copy can be told from a new one by its counts: the main table
  // now has five users and the second three groups.
  UsersAndGroups().main.users.push_back(MakeUser("Eve", "eve"));
  UsersAndGroups().second.groups.push_back(MakeGroup("More", {-11, -12}));

  bool failedOnce = false, sawMessage = false;
  // Each round lets a later allocation fail, until a save meets no failure and ends the loop. The
  // bound keeps the test finite if no save ever succeeds.
  for (SInt32 n = 1; n < 200; ++n) {
    SCOPED_TRACE(n);
    gShownErrors.clear();
    // Every growth allocates, so each piece of the rebuild can fail.
    platform::sim::SetMoveOnResize(true);
    platform::sim::FailAllocationAfter(n);
    const OSErr err = SaveUsersAndGroups();
    // The hooks go off before the file is closed and reopened, so that only the save itself meets
    // the failure.
    platform::sim::ResetMemoryHooks();
    ClosePseudoResFile(base_, true);
    reopen();
    for (SInt16 id = 0; id < 2; ++id) {
      const Bytes now = Unscrambled(Stored(id));
      const size_t users = id == 0 ? 5 : 2;
      const size_t groups = 2 + id;
      // A new copy is recognised by its counts, since each save draws fresh random bytes and
      // cannot be compared byte for byte. One resource may already be new while the other is old,
      // also from an earlier round. The size test guards the indexing.
      const bool whole = now.size() > 6 && now[3] == users && now[5] == groups;
      EXPECT_TRUE(now == before[id] || whole) << "resource " << id;
    }
    if (err == noErr) {
      EXPECT_TRUE(gShownErrors.empty());
      break;
    }
    failedOnce = true;
    // A rebuild that fails says so; a failure of the storage itself is
    // answered to the caller.
    EXPECT_LE(gShownErrors.size(), 1u);
    // Not every failing round has to show a message, so the flag gathers over the rounds and at
    // least one message is required at the end.
    sawMessage = sawMessage || !gShownErrors.empty();
  }
  // Without this the test would also pass if the simulated failure never took effect and the first
  // save succeeded.
  EXPECT_TRUE(failedOnce);
  EXPECT_TRUE(sawMessage);
  // The last save went through: both are new.
  EXPECT_EQ(Unscrambled(Stored(0))[3], 5);
  EXPECT_EQ(Unscrambled(Stored(1))[5], 3);
}

TEST_F(UsersSavingTest, ClientsReceiveThePlaceholderAndNoMethodTail) {
  FillLists();
  // A record that has been saved carries random bytes after its method name.
  std::memset(*UsersAndGroups().main.users[3] + kUserMethodOffset + 3, 0x5A, 29);
  HandleBuffer buffer;
  // The second argument 0 asks for a buffer that does not swap; the test for foreign clients
  // passes 1.
  ASSERT_EQ(InitHandleBuffer(&buffer, 0, 1), noErr);
  ASSERT_EQ(WriteUsersAndGroupsStream(&buffer, UsersAndGroups().main), noErr);
  const Bytes sent(LockBufferData(&buffer), LockBufferData(&buffer) + GetBufferLength(&buffer));
  DisposeHandleBuffer(&buffer);
  ASSERT_GE(sent.size(), size_t(6 + 4 * kUserRecordSize));
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{0xA0, 0xA0, 0, 4, 0, 2}));
  for (int i = 0; i < 4; ++i) {
    const UInt8* record = sent.data() + 6 + i * kUserRecordSize;
    EXPECT_TRUE(IsPasswordPlaceholder(record + kUserPasswordOffset)) << i;
    const UInt8* method = record + kUserMethodOffset;
    // Here the whole 32-byte field is checked, not just the first 16 bytes: the 0x5A bytes put at
    // 3 to 31 of Bob's field must all arrive as zero, and so must bytes 23 to 31 after Ann's
    // 22-character name.
    for (int j = method[0] + 1; j < 32; ++j) EXPECT_EQ(method[j], 0) << i << " byte " << j;
  }
  EXPECT_EQ(NameOf(sent.data() + 6 + 2 * kUserRecordSize + kUserMethodOffset),
            "StartUpMethodOfAnn1234");
  // The groups follow as stored.
  const UInt8* group = sent.data() + 6 + 4 * kUserRecordSize;
  EXPECT_EQ(platform::ReadBE16(group), 4);
  EXPECT_EQ(NameOf(group + 2), "Staff");
  // The lists themselves keep their passwords.
  EXPECT_TRUE(CheckUserPassword(3, Pascal("ann pass").data(), false));
}

// A client of the foreign byte order gets the stream converted by the
// record templates: read back through a swapping buffer it gives the lists,
// with the placeholder for every password.
TEST_F(UsersSavingTest, AForeignClientGetsTheStreamInItsOrder) {
  const char* source = std::getenv("Q7_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  FSRef templates;
  ASSERT_EQ(FSMakeRefFromColonPath(
                platform::ColonPathFromPosix(std::string(source) + "/resources/ByteSwap.txt"),
                &templates),
            noErr);
  ASSERT_EQ(LoadByteSwapTemplates(templates), noErr);
  // The reader has to be in place before anything is written to the swapping buffer, since the
  // records are converted through the templates loaded above.
  InstallHandleBufferTemplateReader();
  FillLists();
  HandleBuffer buffer;
  ASSERT_EQ(InitHandleBuffer(&buffer, 1, 1), noErr);
  ASSERT_EQ(WriteUsersAndGroupsStream(&buffer, UsersAndGroups().second), noErr);
  const UInt8* sent = LockBufferData(&buffer);
  // A count of 2 arrives as 2, 0 instead of 0, 2. The mark looks the same in either order because
  // its two bytes are equal.
  EXPECT_EQ(Bytes(sent, sent + 6), (Bytes{0xA0, 0xA0, 2, 0, 2, 0}));
  // Counts are reversed; texts keep their bytes.
  EXPECT_EQ(NameOf(sent + 6 + kUserNameOffset), "Carl");

  HandleBuffer in;
  // The handle passes from the writing buffer to the reading one, so only the latter is disposed
  // of, and the pointer into the old buffer must not be used from here on.
  AttachHandleBuffer(&in, 1, TrimBufferHandle(&buffer));
  UserGroupTable table;
  ASSERT_EQ(ReadUsersAndGroupsStream(&in, &table), noErr);
  DisposeHandleBuffer(&in);
  ASSERT_EQ(table.UserCount(), 2);
  EXPECT_EQ(NameOf(UserName(table.users[1])), "Dora");
  EXPECT_TRUE(IsPasswordPlaceholder(UserPassword(table.users[0])));
  ASSERT_EQ(table.GroupCount(), 2);
  EXPECT_EQ(Members(table.groups[1]), (std::vector<SInt16>{-12}));
  // This table was read into a local and never became part of the current lists, so the test has
  // to free its records itself.
  FreeUserGroupTable(&table);
  // The hooks serve the whole process; the default ones are put back so that later tests do not
  // run with this template reader.
  CurrentHandleBufferHooks() = HandleBufferHooks{};
}

TEST_F(UsersSavingTest, StoredBytesGoOutWithPlaceholdersAndComeBackWithStoredPasswords) {
  FillLists();
  ASSERT_EQ(SaveUsersAndGroups(), noErr);
  Handle fetched = nullptr;
  ASSERT_EQ(ClientUsersResourceBytes(0, &fetched), noErr);
  Bytes plain = Unscrambled(HandleBytes(fetched));
  DisposeHandle(fetched);
  const Bytes stored = Unscrambled(Stored(0));
  ASSERT_EQ(plain.size(), stored.size());
  for (int i = 0; i < 4; ++i) {
    UInt8* record = plain.data() + 6 + i * kUserRecordSize;
    EXPECT_TRUE(IsPasswordPlaceholder(record + kUserPasswordOffset)) << i;
    // Apart from the passwords the bytes are the stored ones.
    std::memcpy(record + kUserPasswordOffset, stored.data() + 6 + i * kUserRecordSize + 36, 16);
  }
  // With the passwords put back the match is exact, random method bytes included, so fetching
  // alters nothing but the password fields.
  EXPECT_EQ(plain, stored);

  // Sent back as fetched, with Bob's password changed: the others keep theirs.
  ASSERT_EQ(ClientUsersResourceBytes(0, &fetched), noErr);
  plain = Unscrambled(HandleBytes(fetched));
  DisposeHandle(fetched);
  Str255 bobs;
  ScramblePassword(bobs, Pascal("new bob").data());
  // Only 8 bytes are overwritten, so digits of the placeholder remain behind the new password. The
  // field is still no placeholder, because its length byte is now 7 and not 15.
  std::memcpy(plain.data() + 6 + 3 * kUserRecordSize + kUserPasswordOffset, bobs, bobs[0] + 1);
  Bytes back = Unscrambled(plain);
  const SInt32 stamp = UsersAndGroups().changeStamp;
  ASSERT_EQ(StoreClientUsersBytes(0, back.data(), SInt32(back.size())), noErr);
  EXPECT_TRUE(CheckUserPassword(3, Pascal("ann pass").data(), false));
  EXPECT_TRUE(CheckUserPassword(4, Pascal("new bob").data(), false));
  EXPECT_FALSE(CheckUserPassword(4, kClientPasswordPlaceholder, true));
  // Storing id 0 must leave the second table as it is.
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 2);
  EXPECT_GT(UsersAndGroups().changeStamp, stamp);

  // A user added by the client with the placeholder: the list is refused.
  Bytes grown(plain.begin(), plain.begin() + 6 + 4 * kUserRecordSize);
  grown.insert(grown.end(), plain.begin() + 6, plain.begin() + 6 + kUserRecordSize);
  std::memcpy(grown.data() + 6 + 4 * kUserRecordSize + kUserPasswordOffset,
              kClientPasswordPlaceholder, 16);
  grown.insert(grown.end(), plain.begin() + 6 + 4 * kUserRecordSize, plain.end());
  // The count has to match the added record. Otherwise the stream would fail to read and the
  // refusal of the placeholder would not be reached.
  grown[3] = 5;
  back = Unscrambled(grown);
  EXPECT_EQ(StoreClientUsersBytes(0, back.data(), SInt32(back.size())), -1);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 4);

  // Bytes that do not read change nothing.
  Bytes damaged = Unscrambled(Bytes{0xA0, 0xA0, 0, 9, 0, 0});
  EXPECT_NE(StoreClientUsersBytes(0, damaged.data(), SInt32(damaged.size())), noErr);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 4);
}

TEST_F(UsersSavingTest, OneRecordFromAClientFollowsWhoAsks) {
  // One request with its expected outcome. Targets 1 to 4 are the main users of FillLists, -1 and
  // -2 add a user to the main or second table, and 9 names nobody. The counts and Ann's fields are
  // checked after refusals too, to show that nothing changed.
  struct Case {
    const char* what;
    SInt16 requester;
    bool admin;
    SInt16 target;
    bool newPassword;  // else the placeholder
    const char* name;  // the name sent; null: the one of the record sent
    OSErr result;
    const char* ann;  // Ann's password afterwards
    const char* annName;
    SInt16 mainUsers;
    SInt16 secondUsers;
  };
  // A name is compared as log-in compares it (letter case folded), with
  // both tables and only live users taken into account.
  const Case cases[] = {
      {"Ann changes her password", 3, false, 3, true, nullptr, noErr, "changed", "Ann", 4, 2},
      {"Ann sends her record back as fetched", 3, false, 3, false, nullptr, noErr, "ann pass",
       "Ann", 4, 2},
      {"Ann changes Bob's password", 3, false, 4, true, nullptr, kErrAccessRefused, "ann pass",
       "Ann", 4, 2},
      {"Ann renames Bob", 3, false, 4, false, "Xob", kErrAccessRefused, "ann pass", "Ann", 4, 2},
      {"Ann adds a user", 3, false, -1, true, "Eve", kErrAccessRefused, "ann pass", "Ann", 4, 2},
      {"nobody changes Ann", -1, false, 3, true, nullptr, kErrAccessRefused, "ann pass", "Ann", 4,
       2},
      {"an administrator changes Ann's password", 2, true, 3, true, nullptr, noErr, "changed",
       "Ann", 4, 2},
      {"an administrator adds a user", 2, true, -1, true, "Eve", noErr, "ann pass", "Ann", 5, 2},
      {"an administrator adds a second-table user", 2, true, -2, true, "Eve", noErr, "ann pass",
       "Ann", 4, 3},
      {"a new user with the placeholder", 2, true, -1, false, "Eve", -1, "ann pass", "Ann", 4, 2},
      {"a number without a record", 2, true, 9, true, nullptr, kErrNoSuchUser, "ann pass", "Ann", 4,
       2},
      {"Ann renames herself", 3, false, 3, false, "Anna", noErr, "ann pass", "Anna", 4, 2},
      {"Ann writes her name in capitals", 3, false, 3, false, "ANN", noErr, "ann pass", "ANN", 4,
       2},
      {"Ann takes Bob's name", 3, false, 3, true, "Bob", kErrUserNameTaken, "ann pass", "Ann", 4,
       2},
      {"Ann takes a second-table user's name", 3, false, 3, false, "dora", kErrUserNameTaken,
       "ann pass", "Ann", 4, 2},
      {"an administrator adds a second Bob", 2, true, -1, true, "BOB", kErrUserNameTaken,
       "ann pass", "Ann", 4, 2},
      {"an administrator adds a second-table Ann", 2, true, -2, true, "Ann", kErrUserNameTaken,
       "ann pass", "Ann", 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lists are rebuilt for each case, so no case depends on what an earlier one changed.
    ResetUsersAndGroups();
    FillLists();
    // The client sends the target's own record where the target is a main user, and otherwise
    // Bob's as a pattern. A case that adds a user must therefore give a name, or it would collide
    // with Bob's.
    const SInt16 source = c.target >= 1 && c.target <= 4 ? c.target : 4;
    UInt8 record[kUserRecordSize];
    std::memcpy(record, *UsersAndGroups().main.users[size_t(source - 1)], kUserRecordSize);
    std::memcpy(record + kUserPasswordOffset, kClientPasswordPlaceholder, 16);
    if (c.newPassword) {
      Str255 scrambled;
      ScramblePassword(scrambled, Pascal("changed").data());
      // The field is cleared first so that no placeholder digits stay behind the shorter new
      // password.
      std::memset(record + kUserPasswordOffset, 0, 16);
      std::memcpy(record + kUserPasswordOffset, scrambled, scrambled[0] + 1);
    }
    if (c.name) {
      const Bytes name = Pascal(c.name);
      std::memset(record + kUserNameOffset, 0, 32);
      std::memcpy(record + kUserNameOffset, name.data(), name.size());
    }
    EXPECT_EQ(StoreUserRecordFor(c.requester, c.admin, c.target, record), c.result);
    EXPECT_TRUE(CheckUserPassword(3, Pascal(c.ann).data(), false));
    EXPECT_EQ(NameOf(UserName(UsersAndGroups().main.users[2])), c.annName);
    EXPECT_EQ(UsersAndGroups().main.UserCount(), c.mainUsers);
    EXPECT_EQ(UsersAndGroups().second.UserCount(), c.secondUsers);
    // No case may alter Bob, and the placeholder must not be accepted as his scrambled password.
    EXPECT_EQ(NameOf(UserName(UsersAndGroups().main.users[3])), "Bob");
    EXPECT_FALSE(CheckUserPassword(4, kClientPasswordPlaceholder, true));
  }
}

// Lists written before names were checked, or sent whole by a client, may
// already hold two users of one name: each of them can still be changed
// and deleted. A deleted user's name is free again.
TEST_F(UsersSavingTest, UsersWhoAlreadyShareANameCanStillBeChangedAndDeleted) {
  FillLists();
  // Writes the duplicate name directly into Dora's record, since the checked way would refuse it.
  // Four bytes are the length 3 and "Bob"; the last letter of "Dora" stays behind but lies outside
  // the length.
  std::memcpy(*UsersAndGroups().second.users[1] + kUserNameOffset, Pascal("Bob").data(), 4);
  UInt8 record[kUserRecordSize];
  const auto fetch = [&record](Handle user) {
    std::memcpy(record, *user, kUserRecordSize);
    std::memcpy(record + kUserPasswordOffset, kClientPasswordPlaceholder, 16);
  };
  fetch(UsersAndGroups().second.users[1]);
  // The name is in use by another live user, yet the record passes, because names are compared
  // with other users only when a user is new or the name changes.
  EXPECT_EQ(StoreUserRecordFor(-12, false, -12, record), noErr) << "sent back as fetched";
  // Deleting is an ordinary record update that sets the state field. The record stays in the list,
  // so the numbers of the other users do not shift.
  platform::WriteBE32(record + kUserStateOffset, UInt32(kDeletedUserState));
  EXPECT_EQ(StoreUserRecordFor(2, true, -12, record), noErr) << "deleted";
  EXPECT_TRUE(UserIsDeleted(UsersAndGroups().second.users[1]));

  fetch(UsersAndGroups().second.users[0]);
  platform::WriteBE32(record + kUserStateOffset, UInt32(kDeletedUserState));
  ASSERT_EQ(StoreUserRecordFor(2, true, -11, record), noErr);
  fetch(UsersAndGroups().main.users[2]);
  // Five bytes cover the length and "Carl", and the new length hides whatever followed the old
  // name.
  std::memcpy(record + kUserNameOffset, Pascal("Carl").data(), 5);
  EXPECT_EQ(StoreUserRecordFor(3, false, 3, record), noErr) << "the deleted Carl's name";
  EXPECT_EQ(NameOf(UserName(UsersAndGroups().main.users[2])), "Carl");
}

TEST_F(UsersSavingTest, ExportAndImportIntoTheSameDatabaseChangeNothing) {
  FillLists();
  // An empty handle is enough, as the export resizes it to fit.
  Handle blob = NewHandle(0);
  ASSERT_EQ(ExportUsersAndGroups(blob), noErr);
  // The stored bytes of the second table, saved once more since.
  EXPECT_EQ(WithoutMethodTails(Unscrambled(HandleBytes(blob))),
            WithoutMethodTails(Unscrambled(Stored(1))));
  // Taken after the export, which saves the lists itself, so the comparison below shows only what
  // the import did.
  const Bytes mainBefore = Unscrambled(Stored(0));
  ASSERT_EQ(ImportUsersAndGroups(blob), noErr);
  DisposeHandle(blob);
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 2);
  EXPECT_EQ(UsersAndGroups().second.GroupCount(), 2);
  EXPECT_EQ(Members(UsersAndGroups().main.groups[0]), (std::vector<SInt16>{3, -11, -12, 15002}));
  EXPECT_EQ(Members(UsersAndGroups().main.groups[1]), (std::vector<SInt16>{2, -15001, -15002}));
  EXPECT_TRUE(CheckUserPassword(-11, Pascal("carl").data(), false));
  // The import saves again and so draws new random bytes, which have to be left out of the
  // comparison.
  EXPECT_EQ(WithoutMethodTails(Unscrambled(Stored(0))), WithoutMethodTails(mainBefore));
}

TEST_F(UsersSavingTest, ImportingFewerSecondUsersCleansTheMainGroups) {
  FillLists();
  // An export of a second table with one user and one group.
  UserGroupTable main, second;
  ASSERT_EQ(CopyUserGroupTable(UsersAndGroups().main, &main), noErr);
  second.users = {MakeUser("Zed", "zed")};
  second.groups = {MakeGroup("Only", {-11})};
  // Replacing the lists drops the two-user second table, so a copy is kept to put back before the
  // import.
  UserGroupTable saved;
  ASSERT_EQ(CopyUserGroupTable(UsersAndGroups().second, &saved), noErr);
  ReplaceUsersAndGroups(&main, &second, false);
  Handle blob = NewHandle(0);
  ASSERT_EQ(ExportUsersAndGroups(blob), noErr);
  // Back to two second users and groups, then the import.
  ASSERT_EQ(CopyUserGroupTable(UsersAndGroups().main, &main), noErr);
  ReplaceUsersAndGroups(&main, &saved, false);
  ASSERT_EQ(ImportUsersAndGroups(blob), noErr);
  DisposeHandle(blob);
  EXPECT_EQ(NameOf(UserName(UsersAndGroups().second.users[0])), "Zed");
  // With one second user and one second group left, -12 and -15002 no longer name anybody and go.
  // -11 and -15001 stay, as do the main table's own numbers 3, 15002 and 2.
  EXPECT_EQ(Members(UsersAndGroups().main.groups[0]), (std::vector<SInt16>{3, -11, 15002}));
  EXPECT_EQ(Members(UsersAndGroups().main.groups[1]), (std::vector<SInt16>{2, -15001}));
  // Saved so: a reload gives the same.
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(Members(UsersAndGroups().main.groups[0]), (std::vector<SInt16>{3, -11, 15002}));
}

TEST_F(UsersSavingTest, UnreadableImportsLeaveTheSecondTable) {
  FillLists();
  ASSERT_EQ(SaveUsersAndGroups(), noErr);
  const Bytes before = Unscrambled(Stored(1));
  Handle blob = NewHandle(6);
  // Seven users are announced in a stream that ends after its head.
  const Bytes junk = Unscrambled(Bytes{0xA0, 0xA0, 0, 7, 0, 0});
  std::memcpy(*blob, junk.data(), 6);
  EXPECT_NE(ImportUsersAndGroups(blob), noErr);
  DisposeHandle(blob);
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 2);
  // The failed reading must not leave its marks behind: the lists in memory are still good and are
  // saved back over the junk.
  EXPECT_FALSE(UsersAndGroups().unreadable);
  EXPECT_FALSE(OpeningAbortMark());
  // Only the sizes are compared, since the save that restores the table draws new random bytes.
  // The reload below shows that the content reads again.
  EXPECT_EQ(Unscrambled(Stored(1)).size(), before.size());
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(NameOf(UserName(UsersAndGroups().second.users[1])), "Dora");
}

TEST_F(UsersSavingTest, FilesGoThroughTheFileDialogs) {
  FillLists();
  // Headless, the dialogs cancel and nothing happens.
  EXPECT_EQ(ExportUsersAndGroups(nullptr), userCanceledErr);
  EXPECT_EQ(ImportUsersAndGroups(nullptr), userCanceledErr);

  const std::string dir = platform::test::MakeTempFolder("q7users.");
  const std::string colon = platform::ColonPathFromPosix(dir);
  {
    // The scripted answer holds only inside this block; the import further down sets up its own.
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "",
                  platform::Answer{noErr, 0, colon + ":Users.q7ug"});
    ASSERT_EQ(ExportUsersAndGroups(nullptr), noErr);
  }
  const std::string file = dir + "/Users.q7ug";
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(FSRef{file}, &info), noErr);
  EXPECT_EQ(info.fileType, kUsersExportFileType);
  EXPECT_EQ(info.fileCreator, kUsersExportFileCreator);
  Bytes content(size_t(st.st_size));
  FILE* f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(content.data(), 1, content.size(), f), content.size());
  std::fclose(f);
  EXPECT_EQ(WithoutMethodTails(Unscrambled(content)), WithoutMethodTails(Unscrambled(Stored(1))));

  // Exists only in memory, not in the exported file, so a count of two afterwards shows that the
  // import replaced the table and did not add to it.
  UsersAndGroups().second.users.push_back(MakeUser("Extra", "x"));
  {
    platform::test::ScriptedResponder script;
    script.Expect(platform::QuestionKind::kFileDialog, "",
                  platform::Answer{noErr, 0, colon + ":Users.q7ug"});
    ASSERT_EQ(ImportUsersAndGroups(nullptr), noErr);
  }
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 2);
  platform::test::RemoveTempFolder(dir);
}

}  // namespace users_saving_test
