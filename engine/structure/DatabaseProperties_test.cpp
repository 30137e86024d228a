// The properties dialog's computations: the time-out scale in both
// directions, the page list, the text styles resource, the choice lists and
// the dialog's answer on a server.
#include "engine/structure/DatabaseProperties.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/StringLists.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"

using namespace pseudorestest;

namespace {

TEST(TimeoutSliderTest, EachBandsFormulaAtItsEdges) {
  struct Case {
    SInt32 position;
    SInt32 value;
  };
  // Both ends of each band are listed, so a wrong comparison at a boundary shows up. The last two
  // go further: -3 is clamped to position 0, and 25 lies inside a band where the division
  // truncates.
  const Case cases[] = {{0, 1},   {9, 4},   {10, 5},  {19, 14},   {20, 15}, {29, 28},
                        {30, 30}, {39, 57}, {40, 60}, {49, 1356}, {-3, 1},  {25, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    // Starts as the opposite of the expected answer, so a call that left it unwritten would fail
    // the check below.
    bool never = true;
    EXPECT_EQ(SliderToTimeout(c.position, &never), c.value);
    EXPECT_FALSE(never);
  }
  for (SInt32 position : {50, 60}) {
    bool never = false;
    EXPECT_EQ(SliderToTimeout(position, &never), 0) << "never is stored as 0";
    EXPECT_TRUE(never);
  }
}

TEST(TimeoutSliderTest, ValuesBackToPositionsAreNotTheInverse) {
  struct Case {
    SInt32 value;
    SInt32 position;
  };
  // Values between two positions round down: 3 minutes give (30 - 10) / 4 = 5, and 59 gives (590 -
  // 300) / 30 = 9, plus 30, so 39. Beyond the scale, 100000 is held at 49 and -7 at 0, while 0
  // stands for never.
  const Case cases[] = {
      {1, 0},   {4, 7},   {5, 10},  {14, 19},   {15, 20}, {28, 28},     {29, 29}, {30, 30},
      {57, 39}, {59, 39}, {60, 40}, {1356, 49}, {3, 5},   {100000, 49}, {-7, 0},  {0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TimeoutToSlider(c.value, false), c.position);
  }
  EXPECT_EQ(TimeoutToSlider(30, true), 50);
  // 4 minutes show at 7, whose value is 3.
  EXPECT_EQ(SliderToTimeout(TimeoutToSlider(4, false), nullptr), 3);
}

TEST(PropertiesPageListTest, PartsAreTakenFromTheEndAndChildrenFollowTheirEntry) {
  // "Secret:0:p" hides a top-level entry, so "Orphan:5" must vanish rather than join "Web".
  // "Styles:-6" is top-level because its number is not positive. "Log:d:7" has its flag before the
  // number, and "Expert:0:d" takes "Tuning:9" with it when the mode is not full.
  const std::vector<std::string> items = {"General:0",  "Start-up:1", "Interface:2:d", "Hidden:3:p",
                                          "Web:0",      "Options:4",  "Secret:0:p",    "Orphan:5",
                                          "Styles:-6",  "Log:d:7",    "Ratio 3:2:8",   "Notes",
                                          "Expert:0:d", "Tuning:9"};
  const std::vector<PropertiesPage> brief = ParsePropertiesPageList(items, false);
  ASSERT_EQ(brief.size(), 4u);
  EXPECT_EQ(brief[0].name, "General");
  EXPECT_EQ(brief[0].page, 0);
  ASSERT_EQ(brief[0].children.size(), 1u) << "the :d and :p children are left out";
  EXPECT_EQ(brief[0].children[0].name, "Start-up");
  EXPECT_EQ(brief[0].children[0].page, 1);
  EXPECT_EQ(brief[1].name, "Web (Server)");
  ASSERT_EQ(brief[1].children.size(), 1u) << "the child of an entry not shown is not shown";
  EXPECT_EQ(brief[2].name, "Styles");
  EXPECT_EQ(brief[2].page, -6);
  ASSERT_EQ(brief[2].children.size(), 1u);
  EXPECT_EQ(brief[2].children[0].name, "Ratio 3:2") << "a colon inside the name stays";
  EXPECT_EQ(brief[2].children[0].page, 8);
  EXPECT_EQ(brief[3].name, "Notes") << "no number: a top-level entry of page 0";
  EXPECT_TRUE(brief[3].children.empty());

  const std::vector<PropertiesPage> full = ParsePropertiesPageList(items, true);
  // Expert is now the fifth entry and brings Tuning back. Secret and Hidden stay out, since ":p"
  // hides an item in both modes, and Orphan goes with its parent.
  ASSERT_EQ(full.size(), 5u);
  ASSERT_EQ(full[0].children.size(), 2u);
  EXPECT_EQ(full[0].children[1].name, "Interface");
  ASSERT_EQ(full[2].children.size(), 2u);
  EXPECT_EQ(full[2].children[0].name, "Log");
  EXPECT_EQ(full[2].children[0].page, 7);
  EXPECT_EQ(full[4].name, "Expert");
  ASSERT_EQ(full[4].children.size(), 1u);
  EXPECT_EQ(full[4].children[0].page, 9);
}

TEST(PropertiesPageListTest, TheApplicationsListBuildsInBothModes) {
  // The variable must name a resource file that holds the page list; without it the test fails
  // instead of being skipped.
  const char* path = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(path, nullptr);
  const SInt16 file = platform::OpenResFileAtPath(path, fsRdPerm);
  ASSERT_GT(file, 0);
  // Cleared before the lists are built and again after the file is closed, so strings kept from
  // one file are not handed out for another.
  ResetStringListCache();
  const std::vector<PropertiesPage> brief = BuildPropertiesPageList(false);
  const std::vector<PropertiesPage> full = BuildPropertiesPageList(true);
  CloseResFile(file);
  ResetStringListCache();
  auto names = [](const std::vector<PropertiesPage>& pages) {
    std::vector<std::string> out;
    for (const PropertiesPage& p : pages) out.push_back(p.name);
    return out;
  };
  EXPECT_EQ(names(brief),
            (std::vector<std::string>{"Design mode", "Access", "Memory and cache", "Client-Server",
                                      "Web (Server)", "Web services", "Styles"}));
  ASSERT_EQ(full.size(), brief.size() + 1) << "one entry of the full mode only";
  for (const std::vector<PropertiesPage>* pages : {&brief, &full})
    for (const PropertiesPage& entry : *pages) {
      SCOPED_TRACE(entry.name);
      EXPECT_LE(entry.page, 0);
      // Checked in both directions: an entry with a negative page must have no children, and one
      // with page 0 must have at least one.
      EXPECT_EQ(entry.children.empty(), entry.page < 0) << "an entry is a page or has pages";
      for (const PropertiesPage& child : entry.children) EXPECT_GT(child.page, 0);
    }
}

class StylesTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ref_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(ref_, 0);
  }
  // Returns a copy of the raw bytes. A missing resource gives an empty vector, which differs from
  // the two zero bytes of a list without styles.
  std::vector<UInt8> Stored() {
    Handle h = GetPseudoResource(kStylesType, 0, true);
    return h ? std::vector<UInt8>(*h, *h + GetHandleSize(h)) : std::vector<UInt8>{};
  }
  // Closes and opens the file again, so that what is read next comes from disk and not from
  // handles still in memory.
  void Reopen() {
    ClosePseudoResFile(ref_, false);
    ref_ = OpenPseudoResFile("Disk:Base.Q7B", false);
    ASSERT_GT(ref_, 0);
  }
  // Builds an entry by hand with its own offsets, so the tests do not rely on the code they check.
  // Nothing is cut here: the name may have at most 31 bytes and the definition 80, or they would
  // run over the next field.
  static std::vector<UInt8> EntryBytes(const std::string& name, const std::string& definition,
                                       UInt8 flag) {
    std::vector<UInt8> e(kStyleEntryBytes, 0);
    e[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), e.begin() + 1);
    e[32] = UInt8(definition.size());
    std::copy(definition.begin(), definition.end(), e.begin() + 33);
    e[113] = flag;
    return e;
  }
  SInt16 ref_ = 0;
};

// Nobody can edit the form on a server: whatever the Responder answers, the
// dialog is not accepted and 'PRQ7' 0 is left unlocked, so another process
// can still take it for editing.
TEST_F(StylesTest, ThePropertiesDialogIsNeverAcceptedAndLocksNothing) {
  AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
  for (const platform::Answer& answer : {platform::ItemAnswer(1), platform::CancelAnswer()}) {
    platform::test::ScriptedResponder responder;
    responder.Expect(platform::QuestionKind::kModalDialog, "Database Properties", answer);
    EXPECT_FALSE(ShowDatabasePropertiesDialog(12, true));
    EXPECT_EQ(FindPseudoResFile(ref_)->GetEditLockOwner('PRQ7', 0), 0);
  }
}

// The address popup: "any address" first, then the network layer's
// addresses; the current one is selected, an address the machine does not
// have selects "any address".
TEST(AddressChoiceTest, TheMachinesAddressesFollowAnyAddress) {
  // The hook is a plain function pointer, so the lambda cannot capture anything. It keeps within
  // capacity, as the hook's contract asks.
  PropertiesHooks().localAddresses = [](SInt32* addresses, SInt32 capacity) {
    // The first address is negative as a signed number, which checks that it is split as unsigned:
    // 0xC0, 0xA8, 0x01 and 0x05 become 192.168.1.5.
    const SInt32 mine[] = {SInt32(0xC0A80105), SInt32(0x0A000001)};
    const SInt32 n = std::min<SInt32>(capacity, 2);
    std::copy(mine, mine + n, addresses);
    return n;
  };
  const AddressChoiceList list = FillAddressChoiceList(0x0A000001);
  EXPECT_EQ(list.items.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(list.items.begin() + 1, list.items.end()),
            (std::vector<std::string>{"192.168.1.5", "10.0.0.1"}));
  EXPECT_EQ(list.addresses, (std::vector<UInt32>{0, 0xC0A80105, 0x0A000001}));
  EXPECT_EQ(list.selected, 3);
  EXPECT_EQ(FillAddressChoiceList(0x0A000002).selected, 1);
  // The hooks object outlives the test, so it is reset to keep these addresses out of later tests.
  PropertiesHooks() = DatabasePropertiesHooks{};
  EXPECT_EQ(FillAddressChoiceList(0).items.size(), 1u) << "without the network layer";
}

TEST_F(StylesTest, AMissingResourceIsCreatedEmptyOnDisk) {
  // Starts with an entry so the test also shows that ReadStyles empties the vector it is given.
  std::vector<DatabaseTextStyle> styles{{"stale", "", 0}};
  ASSERT_EQ(ReadStyles(&styles), noErr);
  EXPECT_TRUE(styles.empty());
  Reopen();
  EXPECT_EQ(Stored(), (std::vector<UInt8>{0, 0}));
}

TEST_F(StylesTest, WrittenEntriesAreCutToTheirFieldsAndReadBack) {
  const std::string longName(35, 'n'), longDefinition(90, 'd');
  ASSERT_EQ(WriteStyles({{"Title", "font:Times;size:18", 3}, {longName, longDefinition, 0}}),
            noErr);
  Reopen();
  std::vector<UInt8> expected{0, 2};
  for (const auto& e : {EntryBytes("Title", "font:Times;size:18", 3),
                        EntryBytes(longName.substr(0, 30), longDefinition.substr(0, 80), 0)})
    expected.insert(expected.end(), e.begin(), e.end());
  EXPECT_EQ(Stored(), expected);

  std::vector<DatabaseTextStyle> styles;
  ASSERT_EQ(ReadStyles(&styles), noErr);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].name, "Title");
  EXPECT_EQ(styles[0].definition, "font:Times;size:18");
  EXPECT_EQ(styles[0].flag, 3);
  EXPECT_EQ(styles[1].name, std::string(30, 'n'));

  // Writing no styles must shrink the resource from 2 + 2 * 114 = 230 bytes to the count alone.
  ASSERT_EQ(WriteStyles({}), noErr);
  EXPECT_EQ(Stored(), (std::vector<UInt8>{0, 0})) << "shrunk to the count";
}

TEST_F(StylesTest, ACountOrLengthByteBeyondTheResourceIsHeldToIt) {
  std::vector<UInt8> bytes{0, 9};  // claims nine entries, holds one
  std::vector<UInt8> entry = EntryBytes("x", "y", 0);
  entry[0] = 255;   // the name's length runs into the definition
  entry[32] = 200;  // the definition's runs past the entry
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  Handle h = NewHandle(Size(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<UInt8*>(*h));
  AddPseudoResource(h, kStylesType, 0);
  std::vector<DatabaseTextStyle> styles;
  ASSERT_EQ(ReadStyles(&styles), noErr);
  ASSERT_EQ(styles.size(), 1u);
  // One more than WriteStyles would store: reading accepts all 31 bytes after the length byte of
  // the 32-byte field, while writing stops at 30.
  EXPECT_EQ(styles[0].name.size(), 31u);
  EXPECT_EQ(styles[0].definition.size(), 80u);
}

// Users of both tables, deleted ones among them, and the application's
// 'STR#' 132 with its "none" item.
class UserChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("q7userchoice");
    ASSERT_FALSE(folder_.empty());
    const std::string path = folder_ + "/Texts.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    resFile_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(resFile_, 0);
    // A string list is a big-endian count followed by length-prefixed texts. Twelve fillers put
    // "(none)" at position 13, where kUserChoiceNoneItem looks.
    std::vector<UInt8> list{0, 13};
    for (int i = 1; i <= 13; ++i) {
      const std::string item = i == 13 ? "(none)" : "item";
      list.push_back(UInt8(item.size()));
      list.insert(list.end(), item.begin(), item.end());
    }
    Handle h = NewHandle(Size(list.size()));
    std::copy(list.begin(), list.end(), reinterpret_cast<UInt8*>(*h));
    AddResource(h, 'STR#', kUserChoiceTextsList, reinterpret_cast<ConstStr255Param>("\0"));
    ResetStringListCache();
    UserGroupTable main, second;
    // The octal escapes are the length bytes: \010 is 8 for Designer and \015 is 13 for
    // Administrator.
    for (const char* name : {"\010Designer", "\015Administrator", "\004Gone", "\003Ann"})
      main.users.push_back(NewUserRecord(reinterpret_cast<ConstStr255Param>(name)));
    for (const char* name : {"\003Bob", "\004Lost", "\002Cy"})
      second.users.push_back(NewUserRecord(reinterpret_cast<ConstStr255Param>(name)));
    // The records are marked deleted but stay in their tables, so Ann keeps number 4 and Cy is
    // still third in the second table.
    for (Handle deleted : {main.users[2], second.users[1]})
      platform::WriteBE32(*deleted + kUserStateOffset, UInt32(-4444));
    ReplaceUsersAndGroups(&main, &second, false);
  }
  void TearDown() override {
    ResetUsersAndGroups();
    CloseResFile(resFile_);
    ResetStringListCache();
    platform::test::RemoveTempFolder(folder_);
  }
  std::string folder_;
  SInt16 resFile_ = 0;
};

TEST_F(UserChoiceTest, LiveUsersOfBothTablesFollowTheNoneItem) {
  // -13 is the second table's third user, Cy. The deleted -12 takes no row, so Cy ends up in row
  // 6.
  const UserChoiceList list = FillUserChoiceList(-13, false);
  EXPECT_EQ(list.items,
            (std::vector<std::string>{"(none)", "Designer", "Administrator", "Ann", "Bob", "Cy"}));
  EXPECT_EQ(list.users, (std::vector<SInt16>{0, 1, 2, 4, -11, -13}));
  EXPECT_EQ(list.selected, 6);
  EXPECT_EQ(FillUserChoiceList(3, false).selected, 1) << "a deleted user is not listed";

  // Without the none row everything moves up by one, which puts Ann, user 4, in row 3.
  const UserChoiceList bare = FillUserChoiceList(4, true);
  EXPECT_EQ(bare.items.front(), "Designer");
  EXPECT_EQ(bare.selected, 3);
}

TEST_F(UserChoiceTest, ChoicesGiveBackUserNumbers) {
  struct Case {
    SInt32 choice;
    bool withoutNone;
    SInt16 user;
  };
  // Row and user number are different things: row 4 is user 4 with the none row in front, and row
  // 3 is the same user without it. Rows 0 and 7, and row 6 of the shorter list, lie outside and
  // give 0.
  const Case cases[] = {{1, false, 0}, {2, false, 1}, {4, false, 4}, {6, false, -13},
                        {7, false, 0}, {0, false, 0}, {1, true, 1},  {5, true, -13},
                        {6, true, 0},  {3, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.choice << (c.withoutNone ? " without none" : ""));
    EXPECT_EQ(ChoiceToUserNumber(c.choice, c.withoutNone), c.user);
  }
}

}  // namespace
