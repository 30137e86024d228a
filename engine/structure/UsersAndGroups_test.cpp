// Users and groups as stored: the stream reader (both forms, both byte
// orders, damaged streams), loading 'PAQ7' 0 and 1 with the scrambling rules
// of old and converted structures, and the byte-order walk of 'PAQ7'.
#include "engine/structure/UsersAndGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/ResourceByteOrder.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/UsersAndGroupsTestSupport.h"

using namespace pseudorestest;
using namespace userstest;

namespace {

// Reads a length-prefixed string: the count is in byte 0 and the text starts at byte 1, so p must
// point at a field whose length byte stays inside it.
std::string Text(const UInt8* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Collects the names in list order, so one comparison shows both which users were loaded and that
// their order was kept.
std::vector<std::string> Names(const std::vector<Handle>& users) {
  std::vector<std::string> out;
  for (Handle h : users) out.push_back(Text(UserName(h)));
  return out;
}

// Copies the whole block by its handle size, so comparing two results catches a record of the
// wrong length as well as a wrong byte.
std::vector<UInt8> HandleBytes(Handle h) { return std::vector<UInt8>(*h, *h + GetHandleSize(h)); }

// A little-endian copy of a stream, converted by the independent layout.
std::vector<UInt8> Foreign(const std::vector<UInt8>& big, const std::vector<User>& users,
                           const std::vector<Group>& groups, bool oldForm) {
  // Swaps just the numbers; names, passwords and method names are byte text and stay as they are.
  // The member counts come from groups, not from the bytes, so users and groups must be the lists
  // from which big was built.
  std::vector<UInt8> b = big;
  auto s16 = [&](size_t at) { std::swap(b[at], b[at + 1]); };
  auto s32 = [&](size_t at) {
    std::swap(b[at], b[at + 3]);
    std::swap(b[at + 1], b[at + 2]);
  };
  size_t pos = 0;
  // The older form has no tag. Both bytes of the tag 0xA0A0 are equal, so swapping changes nothing
  // and it can be recognised in either order.
  if (!oldForm) s16(pos), pos += 2;
  s16(pos), s16(pos + 2), pos += 4;
  for (size_t i = 0; i < users.size(); ++i) {
    s32(pos);
    // Twelve shorts start at the tail: eight rectangle coordinates, the log-in count, then day,
    // month and year. They take 24 bytes, so the 32-bit owner follows at tail + 24 and the record
    // ends at 84 + 28 = 112, or 68 + 28 = 96 in the older form.
    const size_t tail = pos + (oldForm ? 68 : 84);
    for (int w = 0; w < 12; ++w) s16(tail + 2 * size_t(w));
    s32(tail + 24);
    pos += oldForm ? 96 : 112;
  }
  for (const Group& g : groups) {
    // The member count is there twice, as the 2-byte prefix and at +32 of the record, and both
    // must be swapped, as must the owner at +34 and the members from +36. Staff with two members
    // takes 2 + 36 + 4 = 42 bytes.
    s16(pos);
    s16(pos + 2 + 32);
    s16(pos + 2 + 34);
    for (size_t m = 0; m < g.members.size(); ++m) s16(pos + 2 + 36 + 2 * m);
    pos += 2 + 36 + 2 * g.members.size();
  }
  return b;
}

// One plain user, one with an empty password and method name, and one deleted user whose
// 19-character method name fits the current field but not the 16-byte one of the older form. The
// order matters: tests count on Designer being user 1 and Ann user 3.
const std::vector<User> kUsers = {
    {"Designer", "pw", 0, "Startup", 7, 15001},
    {"Administrator", "", 0, "", 0, 1},
    {"Ann", "secret", kDeletedUserState, "AVeryLongMethodName"},
};
// Staff lists user 3 and the second group, numbered 15002, so the members include a group number
// as well as user numbers.
const std::vector<Group> kGroups = {{"Staff", {3, 15002}}, {"Inner", {1}}};

// Reads streams straight from bytes into table_, with no resource file. The table owns the handles
// that a successful read leaves, and TearDown frees them even when an assertion has ended the test
// early.
class UsersStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShippedByteSwapTemplates();
    InstallHandleBufferTemplateReader();
  }
  void TearDown() override {
    FreeUserGroupTable(&table_);
    // The hooks are shared by the process, so the reader installed in SetUp must not stay for
    // tests that run later.
    CurrentHandleBufferHooks() = HandleBufferHooks{};
  }
  UserGroupTable table_;
};

TEST_F(UsersStreamTest, BothFormsInBothOrdersReadAsTheCurrentRecords) {
  // The older form's method name field holds at most 15 characters.
  std::vector<User> oldUsers = kUsers;
  // The records read are compared with UserBytes in the current form, built from the full method
  // name. A name cut to 15 characters on storing could not match it.
  oldUsers[2].method = "FifteenCharsAbc";
  for (bool oldForm : {false, true}) {
    const std::vector<User>& users = oldForm ? oldUsers : kUsers;
    const std::vector<UInt8> big = Stream(users, kGroups, oldForm);
    for (bool swapped : {false, true}) {
      const std::vector<UInt8> bytes = swapped ? Foreign(big, users, kGroups, oldForm) : big;
      SCOPED_TRACE(std::string(oldForm ? "old" : "current") + (swapped ? " foreign" : ""));
      // table_ is not emptied between the four reads, so the counts checked below also show that a
      // read replaces the earlier content instead of adding to it.
      ASSERT_EQ(ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), swapped, &table_),
                noErr);
      ASSERT_EQ(table_.UserCount(), 3);
      ASSERT_EQ(table_.GroupCount(), 2);
      // The expected record is in the current big-endian form whatever the input was: a 96-byte
      // record has to come back as 112 bytes, with its tail moved from 68 to 84, and a foreign one
      // with its numbers swapped back.
      for (size_t i = 0; i < users.size(); ++i)
        EXPECT_EQ(HandleBytes(table_.users[i]), UserBytes(users[i])) << i;
      EXPECT_EQ(HandleBytes(table_.groups[0]), GroupBytes(kGroups[0]));
      EXPECT_EQ(HandleBytes(table_.groups[1]), GroupBytes(kGroups[1]));
      EXPECT_EQ(Text(UserMethodName(table_.users[2])), users[2].method);
    }
  }
}

TEST_F(UsersStreamTest, DamagedStreamsAreRefusedAndLeaveNothing) {
  std::vector<Group> disagreeing = kGroups;
  disagreeing[0].countAt32 = 40;  // +32 claims more members than the prefix
  std::vector<UInt8> negative = Stream(kUsers, kGroups);
  negative[5] = 0xFF, negative[4] = 0xFF;  // group count -1
  // The counts stay correct here, but the last member of Inner loses one of its two bytes.
  std::vector<UInt8> truncated = Stream(kUsers, kGroups);
  truncated.resize(truncated.size() - 1);
  // The head gets a group count of 1 and the prefix announces 0x7FFF, or 32,767, members. Such a
  // record needs 36 + 65,534 bytes where 36 follow, so the read has to fail on the missing bytes.
  std::vector<UInt8> hugeGroup = Stream(kUsers, {});
  hugeGroup[5] = 1;
  hugeGroup.insert(hugeGroup.end(), {0x7F, 0xFF});
  hugeGroup.resize(hugeGroup.size() + 36, 0);
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    OSErr err;
  } cases[] = {
      {"counts that differ", Stream(kUsers, disagreeing), kErrDamagedUsersStream},
      {"negative group count", negative, kErrDamagedUsersStream},
      {"one byte short", truncated, kHandleBufferReadPastEnd},
      {"a group larger than the stream", hugeGroup, kHandleBufferReadPastEnd},
      {"no head", {0xA0}, kHandleBufferReadPastEnd},
  };
  for (const Case& c : cases) {
    // The cases separate two errors: contradictory or negative counts are damage, while counts
    // that ask for more than the stream holds run past the end.
    EXPECT_EQ(ReadUsersAndGroupsBytes(c.bytes.data(), SInt32(c.bytes.size()), false, &table_),
              c.err)
        << c.what;
    EXPECT_TRUE(table_.users.empty() && table_.groups.empty()) << c.what;
  }
  // An empty table is a 6-byte stream.
  const std::vector<UInt8> empty = Stream({}, {});
  EXPECT_EQ(empty.size(), 6u);
  EXPECT_EQ(ReadUsersAndGroupsBytes(empty.data(), 6, false, &table_), noErr);
}

// Every cut of a stream and seeded changes of its counts: the reader reads
// what holds together or leaves nothing, and never reads beyond the bytes
// (the sanitizer build watches the reads).
TEST_F(UsersStreamTest, CutAndChangedStreamsAreReadSafely) {
  for (bool oldForm : {false, true}) {
    const std::vector<UInt8> whole = Stream(kUsers, kGroups, oldForm);
    // Cuts run from 0 bytes to one byte short, and none may read, because the counts still ask for
    // the whole. With swapped set, the user count 3 becomes 0x0300, or 768, which asks for even
    // more.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      for (bool swapped : {false, true}) {
        EXPECT_NE(ReadUsersAndGroupsBytes(whole.data(), SInt32(cut), swapped, &table_), noErr)
            << cut;
        EXPECT_TRUE(table_.users.empty() && table_.groups.empty());
      }
    }
    // The counts sit at fixed places: the head, and each group's prefix and
    // own count.
    const size_t head = oldForm ? 4 : 6;
    // Users have a fixed size, so the first group's prefix follows them directly: at 6 + 3 * 112 =
    // 342 in the current form, at 4 + 3 * 96 = 292 in the older one.
    const size_t groupsAt = head + kUsers.size() * (oldForm ? 96 : 112);
    const size_t counts[] = {head - 4, head - 2, groupsAt, groupsAt + 2 + 32,
                             groupsAt + 2 + 34 + 4};
    // A fixed start value makes the 400 changes the same on each run, so a failure can be
    // repeated. Bits 8 and up choose the place and the upper 16 bits give the new value; the
    // unsigned product simply wraps.
    UInt32 seed = 12345;
    for (int round = 0; round < 400; ++round) {
      std::vector<UInt8> bytes = whole;
      seed = seed * 1103515245 + 12345;
      const size_t at = counts[(seed >> 8) % 5];
      const UInt16 value = UInt16(seed >> 16);
      bytes[at] = UInt8(value >> 8);
      bytes[at + 1] = UInt8(value);
      for (bool swapped : {false, true}) {
        // Both outcomes are allowed, since a changed value may still make sense. A refusal has to
        // leave both lists empty.
        if (ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), swapped, &table_) !=
            noErr) {
          EXPECT_TRUE(table_.users.empty() && table_.groups.empty());
          continue;
        }
        // After an accepted read, each group's block must be as long as its own count says, for
        // example 36 + 2 * 2 = 40 bytes for two members. Code that walks the members relies on
        // that count, so a mismatch would send it past the block.
        for (Handle group : table_.groups)
          EXPECT_EQ(GetHandleSize(group), kGroupRecordHeadSize + 2 * GroupMemberCount(group));
      }
    }
  }
}

// A damaged list, a client's bytes or an import may carry length bytes
// larger than their fields: they are cut to the field, so no reader of a
// name, password or method name goes past the record.
TEST_F(UsersStreamTest, LengthBytesNeverReachPastTheirFields) {
  for (bool oldForm : {false, true}) {
    SCOPED_TRACE(oldForm ? "older form" : "current form");
    std::vector<UInt8> bytes = Stream({{"Ann", "pw", 0, "Start"}}, {{"Staff", {1}}}, oldForm);
    // The first user follows the head directly, and the group record starts after the users and
    // its own 2-byte prefix.
    const size_t user = oldForm ? 4 : 6;
    const size_t group = user + (oldForm ? 96 : 112) + 2;
    bytes[user + kUserNameOffset] = 200;
    bytes[user + kUserPasswordOffset] = 100;
    bytes[user + kUserMethodOffset] = 255;
    bytes[group + kGroupNameOffset] = 250;
    // Oversized length bytes are cut down rather than refused, so the read has to succeed.
    ASSERT_EQ(ReadUsersAndGroupsBytes(bytes.data(), SInt32(bytes.size()), false, &table_), noErr);
    ASSERT_EQ(table_.users.size(), 1u);
    EXPECT_EQ(UserName(table_.users[0])[0], kUserNameMax);
    EXPECT_EQ(UserPassword(table_.users[0])[0], kUserPasswordMax);
    // The method field takes 16 bytes in the older form, one of them the length, so 255 comes down
    // to 15 there even though the record in memory has the wider field.
    EXPECT_EQ(UserMethodName(table_.users[0])[0], oldForm ? 15 : kUserNameMax);
    ASSERT_EQ(table_.groups.size(), 1u);
    EXPECT_EQ(GroupName(table_.groups[0])[0], kUserNameMax);
    FreeUserGroupTable(&table_);
  }
}

TEST_F(UsersStreamTest, ThePaq7WalkConvertsBothFormsAndStopsAtDamage) {
  for (bool oldForm : {false, true}) {
    const std::vector<UInt8> big = Stream(kUsers, kGroups, oldForm);
    const std::vector<UInt8> little = Foreign(big, kUsers, kGroups, oldForm);
    // The resource is scrambled as one run over numbers and text alike, so the walk must
    // unscramble, swap and scramble again. Comparing with the independently swapped and scrambled
    // copy checks all three steps, and converting back must give the starting bytes.
    const std::vector<UInt8> storedBig = Scrambled(big, structurekeys::kUsersResourceKey);
    std::vector<UInt8> data = storedBig;
    ASSERT_TRUE(ConvertResourceToFile(true, 'PAQ7', SInt32(data.size()), data.data()));
    EXPECT_FALSE(ConversionOverrun());
    EXPECT_EQ(data, Scrambled(little, structurekeys::kUsersResourceKey));
    ASSERT_TRUE(ConvertResourceFromFile(true, 'PAQ7', SInt32(data.size()), data.data()));
    EXPECT_FALSE(ConversionOverrun());
    EXPECT_EQ(data, storedBig);
  }
  // Bytes left over, and a group whose two counts differ, raise the flag.
  std::vector<UInt8> extra = Stream(kUsers, kGroups);
  extra.push_back(0);
  std::vector<Group> disagreeing = kGroups;
  disagreeing[1].countAt32 = 3;
  for (std::vector<UInt8> bytes : {extra, Stream(kUsers, disagreeing)}) {
    bytes = Scrambled(bytes, structurekeys::kUsersResourceKey);
    // The return value is not looked at here: the damage shows through ConversionOverrun.
    ConvertResourceFromFile(true, 'PAQ7', SInt32(bytes.size()), bytes.data());
    EXPECT_TRUE(ConversionOverrun());
  }
  // Shorter than a head: left alone.
  std::vector<UInt8> tiny = {1, 2, 3, 4, 5};
  ConvertResourceFromFile(true, 'PAQ7', 5, tiny.data());
  EXPECT_EQ(tiny, (std::vector<UInt8>{1, 2, 3, 4, 5}));
}

// Loads the tables from a pseudo resource file, with the preferences resource supplying the
// version that decides how 'PAQ7' is scrambled. The loaded lists, the abort mark and the error
// hook outlive a test, so SetUp and TearDown both set them.
class UsersLoadingTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    LoadShippedByteSwapTemplates();
    ResetUsersAndGroups();
    OpeningAbortMark() = false;
    reported_.clear();
    // The lambda captures nothing and so reaches reported_ as a static member, which SetUp empties
    // because it outlives each test.
    ErrorMessageHooks().showErrorMessage = [](SInt16 kind, SInt16 code) {
      reported_.push_back({kind, code});
    };
    ref_ = CreatePseudoResFile("Disk:Users", 'Q706', 'BAS5');
    ASSERT_NE(ref_, 0);
  }
  void TearDown() override {
    ResetUsersAndGroups();
    OpeningAbortMark() = false;
    ErrorMessageHooks() = EngineErrorHooks{};
    PseudoResTest::TearDown();
  }
  // Adds a resource or replaces the one with the same type and id, so a test can change a table
  // between two loads.
  void Put(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    // A removed resource's handle is the caller's.
    if (Handle old = Get1PseudoResource(type, id)) {
      RemovePseudoResource(old);
      DisposeHandle(old);
    }
    AddPseudoResource(NewHandleWith(bytes), type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Byte 4 of the preferences holds the version that the scrambling rules look at; the other bytes
  // can stay zero for these tests.
  void PutVersion(UInt8 version) {
    std::vector<UInt8> prefs(78, 0);
    prefs[4] = version;
    Put('PRQ7', 0, prefs);
  }
  // A second table large enough to pass the 32,767-byte line.
  static std::vector<User> ManyUsers() {
    std::vector<User> users;
    // 300 records of 112 bytes and the 6-byte head make 33,606 bytes.
    for (int i = 0; i < 300; ++i) users.push_back({"U" + std::to_string(i), "p"});
    return users;
  }

  SInt16 ref_ = 0;
  static std::vector<std::pair<SInt16, SInt16>> reported_;
};
std::vector<std::pair<SInt16, SInt16>> UsersLoadingTest::reported_;

TEST_F(UsersLoadingTest, BothTablesLoadWithTheirNumbering) {
  PutVersion(15);
  Put('PAQ7', 0, Scrambled(Stream(kUsers, kGroups), structurekeys::kUsersResourceKey));
  Put('PAQ7', 1,
      Scrambled(Stream({{"Web"}, {"Guest"}}, {{"Remote", {-12}}}),
                structurekeys::kUsersResourceKey));
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(Names(UsersAndGroups().main.users),
            (std::vector<std::string>{"Designer", "Administrator", "Ann"}));
  // Users of the second table count down from -11, so Web is -11 and Guest is -12, while main
  // users count up from 1. The numbers just outside, -13, 0 and 4, must give null rather than a
  // neighbouring record.
  EXPECT_EQ(Text(UserName(GetUserOrGroupRecord(-12))), "Guest");
  EXPECT_EQ(Text(UserName(GetUserOrGroupRecord(1))), "Designer");
  EXPECT_EQ(GetUserOrGroupRecord(-13), nullptr);
  EXPECT_EQ(GetUserOrGroupRecord(0), nullptr);
  EXPECT_EQ(GetUserOrGroupRecord(4), nullptr);
  // Group numbers start at 15001 in the main table and at -15001 in the second, so 15002 is the
  // main table's second group.
  EXPECT_EQ(Text(GroupName(GetUserOrGroupRecordHigh(15002))), "Inner");
  EXPECT_EQ(Text(GroupName(GetUserOrGroupRecordHigh(-15001))), "Remote");
  EXPECT_EQ(GetUserOrGroupRecordHigh(-15002), nullptr);
  EXPECT_EQ(GetUserOrGroupRecordHigh(15003), nullptr);
  struct {
    // A number without a record counts as deleted, as 0, 4 and -10 show; -10 lies just above the
    // first user of the second table. Number 3 has a record, but its state is the deleted one.
    SInt16 number;
    bool deleted;
  } deletedCases[] = {{1, false}, {3, true}, {-11, false}, {0, true}, {-10, true}, {4, true}};
  for (auto c : deletedCases) EXPECT_EQ(IsUserOrGroupDeleted(c.number), c.deleted) << c.number;
  EXPECT_TRUE(reported_.empty());
}

// A structure of the foreign order: both tables, in both stream forms, load
// as their native copies do.
TEST_F(UsersLoadingTest, AForeignStructureLoadsTheSameUsersAndGroups) {
  const std::vector<User> second = {{"Web", "w"}, {"Guest"}};
  const std::vector<Group> secondGroups = {{"Remote", {-12, -11}}};
  std::vector<User> oldUsers = kUsers;
  oldUsers[2].method = "Short";
  // Only the main table changes form; the second stays in the current one, so the form has to be
  // recognised for each resource by itself.
  for (bool oldForm : {false, true}) {
    SCOPED_TRACE(oldForm ? "older form" : "current form");
    const std::vector<User>& users = oldForm ? oldUsers : kUsers;
    std::vector<UInt8> prefs(78, 0);
    prefs[4] = 15;
    ImgOptions le;
    le.littleEndian = true;
    const std::string path = oldForm ? "Disk:ForeignOld" : "Disk:Foreign";
    volume_.SetContents(
        path,
        BuildImage(
            {{'PRQ7', {{0, prefs}}},
             {'PAQ7',
              {{0, Scrambled(Foreign(Stream(users, kGroups, oldForm), users, kGroups, oldForm),
                             structurekeys::kUsersResourceKey)},
               {1, Scrambled(Foreign(Stream(second, secondGroups), second, secondGroups, false),
                             structurekeys::kUsersResourceKey)}}}},
            le));
    const SInt16 ref = OpenPseudoResFile(path, false);
    ASSERT_NE(ref, 0) << PseudoResError();
    // The scrambling rule is remembered once decided, so each newly opened structure needs this
    // reset before its load.
    ResetOldStructureRule();
    ASSERT_EQ(LoadUsersAndGroups(), noErr);
    ASSERT_EQ(UsersAndGroups().main.UserCount(), 3);
    for (size_t i = 0; i < users.size(); ++i)
      EXPECT_EQ(HandleBytes(UsersAndGroups().main.users[i]), UserBytes(users[i])) << i;
    EXPECT_EQ(HandleBytes(UsersAndGroups().main.groups[0]), GroupBytes(kGroups[0]));
    EXPECT_EQ(HandleBytes(UsersAndGroups().second.users[0]), UserBytes(second[0]));
    EXPECT_EQ(HandleBytes(UsersAndGroups().second.groups[0]), GroupBytes(secondGroups[0]));
    ClosePseudoResFile(ref, false);
  }
}

// A foreign structure's users resource is converted as the file reads it,
// so the walk must unscramble it by the rules of that structure's version
// (its preferences are loaded with it): the older key of format 9, a large
// content stored plain by an old structure, the resource key otherwise.
TEST_F(UsersLoadingTest, AForeignStructureOfEachVersionLoadsItsUsers) {
  // 300 users put the content above the size from which an old structure stores it plain. The
  // second table stays at 6 bytes and is scrambled in all three cases.
  const std::vector<User> many = ManyUsers();
  struct Case {
    const char* what;
    UInt8 version;
    const std::vector<User>* users;
    bool scrambled;
    const UInt8* key;
  } cases[] = {
      {"format 9: the older key", 9, &kUsers, true, structurekeys::kOlderUsersResourceKey},
      {"old: a large content is plain", 14, &many, false, nullptr},
      {"current: a large content is scrambled", 15, &many, true, structurekeys::kUsersResourceKey},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> prefs(78, 0);
    prefs[4] = c.version;
    const std::vector<UInt8> foreign = Foreign(Stream(*c.users, {}), *c.users, {}, false);
    const std::vector<UInt8> empty = Foreign(Stream({}, {}), {}, {}, false);
    ImgOptions le;
    le.littleEndian = true;
    const std::string path = "Disk:ForeignVersion" + std::to_string(++n);
    volume_.SetContents(
        path,
        BuildImage({{'PRQ7', {{0, prefs}}},
                    {'PAQ7',
                     {{0, c.scrambled ? Scrambled(foreign, c.key) : foreign},
                      {1, Scrambled(empty, c.version == 9 ? structurekeys::kOlderUsersResourceKey
                                                          : structurekeys::kUsersResourceKey)}}}},
                   le));
    const SInt16 ref = OpenPseudoResFile(path, false);
    ASSERT_NE(ref, 0) << PseudoResError();
    // The structure's preferences stay loaded while it is open.
    ASSERT_NE(Get1PseudoResource('PRQ7', 0), nullptr);
    ResetOldStructureRule();
    ASSERT_EQ(LoadUsersAndGroups(), noErr);
    ASSERT_EQ(size_t(UsersAndGroups().main.UserCount()), c.users->size());
    for (size_t i = 0; i < c.users->size(); ++i)
      EXPECT_EQ(HandleBytes(UsersAndGroups().main.users[i]), UserBytes((*c.users)[i])) << i;
    EXPECT_FALSE(ConversionOverrun());
    ClosePseudoResFile(ref, false);
  }
}

TEST_F(UsersLoadingTest, AnUnreadableTableKeepsTheOldListsAndReports) {
  PutVersion(15);
  Put('PAQ7', 0, Scrambled(Stream(kUsers, kGroups), structurekeys::kUsersResourceKey));
  Put('PAQ7', 1, Scrambled(Stream({}, {}), structurekeys::kUsersResourceKey));
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  std::vector<Group> disagreeing = kGroups;
  // The prefix says 2 members and the record says 9. Table 0 still reads, yet the load must fail
  // as a whole: the second list stays at 0 users, so "X" was not taken.
  disagreeing[0].countAt32 = 9;
  Put('PAQ7', 1, Scrambled(Stream({{"X"}}, disagreeing), structurekeys::kUsersResourceKey));
  EXPECT_EQ(LoadUsersAndGroups(), kErrDamagedUsersStream);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 3);
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 0);
  EXPECT_TRUE(OpeningAbortMark());
  EXPECT_TRUE(UsersAndGroups().unreadable);
  EXPECT_EQ(reported_, (std::vector<std::pair<SInt16, SInt16>>{{7, kErrDamagedUsersStream}}));
  // A missing table is unreadable too.
  RemovePseudoResourceById('PAQ7', 1, true);
  EXPECT_NE(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 3);
}

TEST_F(UsersLoadingTest, OldAndConvertedStructuresFollowTheirScramblingRules) {
  const std::vector<UInt8> big = Stream(ManyUsers(), {});
  // Guards the cases below: if 300 users ever fitted under the limit, the plain and the scrambled
  // rule could no longer be told apart.
  ASSERT_GT(big.size(), size_t(kLargestScrambledOldContent));
  const std::vector<UInt8> small = Stream(kUsers, kGroups, true);
  struct Case {
    const char* what;
    UInt8 version;
    std::vector<UInt8> main, second;
    SInt16 mainUsers, secondUsers;
  } cases[] = {
      {"old: a large content is plain", 14, Scrambled(small, structurekeys::kUsersResourceKey), big,
       3, 300},
      {"format 9: the older key at any size, and 0 bytes is empty",
       9,
       Scrambled(big, structurekeys::kOlderUsersResourceKey),
       {},
       300,
       0},
      {"current: a large content is scrambled", 15,
       Scrambled(big, structurekeys::kUsersResourceKey),
       Scrambled(small, structurekeys::kUsersResourceKey), 300, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, the first case's version would settle the rule for the other two.
    ResetOldStructureRule();
    PutVersion(c.version);
    Put('PAQ7', 0, c.main);
    Put('PAQ7', 1, c.second);
    ASSERT_EQ(LoadUsersAndGroups(), noErr);
    EXPECT_EQ(UsersAndGroups().main.UserCount(), c.mainUsers);
    EXPECT_EQ(UsersAndGroups().second.UserCount(), c.secondUsers);
  }
  // The rule is decided once per run: without the reset, version 15 does
  // not change how an old structure's large content is read.
  ResetOldStructureRule();
  PutVersion(14);
  Put('PAQ7', 0, big);
  Put('PAQ7', 1, Scrambled(Stream({}, {}), structurekeys::kUsersResourceKey));
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  PutVersion(15);
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 300);
}

}  // namespace
