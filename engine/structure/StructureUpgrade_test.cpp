// The upgrade of a structure of an older format: the gate and its
// confirmation, what moves out of the structure's resource file, the cache
// settings' bounds, the menu fixes, and format 15 written only after an
// accepted upgrade.
#include "engine/structure/StructureUpgrade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/DataResources.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureKeys.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ServerSettings.h"

namespace {

using creationtest::CreatedBytes;
using platform::QuestionKind;

// An empty vector gives a handle of length 0, and the copy is skipped because there is nothing to
// read from.
Handle UpgradeHandleOf(const CreatedBytes& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The length has to fit in one byte, so the text may have at most 255 characters.
CreatedBytes PascalBytes(const std::string& text) {
  CreatedBytes b{UInt8(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// A menu of the given item texts, 86 bytes an item from offset 24.
CreatedBytes MenuImage(const std::vector<std::string>& texts) {
  // Everything but the count and the texts stays 0, so a test sets only the flag or number it is
  // about. The text of item 1 starts at 110.
  CreatedBytes b(24 + 86 * texts.size(), 0);
  platform::WriteBE16(&b[0], UInt16(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    const CreatedBytes text = PascalBytes(texts[i]);
    std::copy(text.begin(), text.end(), b.begin() + 24 + 86 * i);
  }
  return b;
}

// The length is taken from the item itself, so a stale length byte after a renumbering would show
// up in the comparison.
std::string ItemText(const CreatedBytes& menu, size_t i) {
  const UInt8* item = &menu[24 + 86 * i];
  return std::string(reinterpret_cast<const char*>(item + 1), item[0]);
}

// Each test works on a newly created database. The helpers write to its two stores, the
// structure's pseudo resources and its older resource file, so that a test can set up what an old
// version would have left.
class StructureUpgradeTest : public creationtest::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    CreateDatabase(Chosen("Old"));
    ASSERT_EQ(LastFileError(), noErr);
    ASSERT_EQ(shell::AppGlobals().databaseOpen, 1);
  }
  void TearDown() override {
    platform::sim::EndResponderScript();
    CreationTest::TearDown();
  }
  // An ASSERT in a helper ends only the helper. The test goes on, with the failure recorded.
  static void SetFormat(UInt8 format) {
    Handle prefs = GetPseudoResource('PRQ7', 0, false);
    ASSERT_NE(prefs, nullptr);
    (*prefs)[kPrFormatVersion] = char(format);
    ChangedPseudoResource(prefs);
    ASSERT_EQ(SaveStructureObject(prefs, true), noErr);
  }
  // Reads the stored image, not a handle kept by the test; at() throws if the image is too short
  // to have a format byte.
  static UInt8 Format() { return Resource('PRQ7', 0).at(kPrFormatVersion); }
  // Adds a resource to the structure's resource file.
  static void AddOldResource(ResType type, SInt16 id, const CreatedBytes& bytes) {
    AUseRsrcFile use(2);
    ASSERT_NE(use.RefNum(), -1);
    AddResource(UpgradeHandleOf(bytes), type, id, reinterpret_cast<ConstStr255Param>("\0"));
    ASSERT_EQ(ResError(), noErr);
    // Writes the new entry to the file at once, before the upgrade opens its own view of that
    // file.
    UpdateResFile(use.RefNum());
  }
  static bool OldResourceExists(ResType type, SInt16 id) {
    AUseRsrcFile use(2);
    return use.RefNum() != -1 && Get1Resource(type, id) != nullptr;
  }
  // Removing the old resource first lets a loop call this for each case without collecting several
  // resources of one id.
  static void ReplaceStructureResource(ResType type, SInt16 id, const CreatedBytes& bytes) {
    RemovePseudoResourceById(type, id, true);
    Handle h = UpgradeHandleOf(bytes);
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
    ASSERT_EQ(SaveStructureObject(h, true), noErr);
  }
};

// The cases sit on both edges of the range, 9 and 10 below, 14 and 15 above, with 0 as a value far
// outside.
TEST_F(StructureUpgradeTest, OnlyFormatsTenToFourteenAreOfferedTheUpgrade) {
  struct Case {
    UInt8 format;
    bool asks;
  } cases[] = {{9, false}, {10, true}, {14, true}, {15, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    SetFormat(c.format);
    platform::test::ScriptedResponder responder;
    // For a refused format the script stays empty, because the gate must return before its first
    // notice. Otherwise both notices come before the confirmation, in this order.
    if (c.asks) {
      responder.Expect(QuestionKind::kAlert, "STR# 400 item 12", platform::ItemAnswer(1))
          .Expect(QuestionKind::kAlert, "STR# 400 item 14", platform::ItemAnswer(1))
          .Expect(QuestionKind::kModalDialog, "ConvertConfirm", platform::ItemAnswer(1));
    }
    // The dialog is answered with item 1, so the gate's result is true exactly where questions
    // were expected.
    EXPECT_EQ(CheckStructureUpgrade(GetPseudoResource('PRQ7', 0, false), false), c.asks);
  }
}

// Nobody at the console: the daemon's policy declines unless the setting
// allows it, and a service of an application holding 'TRUC' 128 does not
// ask at all.
TEST_F(StructureUpgradeTest, TheConfirmationFollowsTheSettingOrTheServiceMode) {
  struct Case {
    const char* setting;  // null: not set
    bool service;
    bool accepted;
    // The "yes" case still asks once, since the setting changes the answer and not the asking.
    // Only the service case asks nothing.
    size_t questions;
  } cases[] = {
      {nullptr, false, false, 1},
      {"no", false, false, 1},
      {"yes", false, true, 1},
      {nullptr, true, true, 0},  // the application holds 'TRUC' 128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + (c.service ? " service" : ""));
    // Settings are global, so a value from the case before would otherwise decide the unset ones.
    shell::ResetServerSettingsForTests();
    if (c.setting) shell::SetServerSettingForTests(kUpgradeStructureSetting, c.setting);
    shell::AppGlobals().serviceMode = c.service;
    IgnoreStatus(OSStatus(platform::sim::TakeAskedQuestions().size()), "forget earlier questions");
    EXPECT_EQ(ConfirmStructureChange("Upgrade?"), c.accepted);
    EXPECT_EQ(platform::sim::TakeAskedQuestions().size(), c.questions);
  }
  // The mode is global too, and the last case leaves it on; later tests would then skip their
  // confirmations.
  shell::AppGlobals().serviceMode = 0;
}

TEST_F(StructureUpgradeTest, AnAcceptedUpgradeWritesFormatFifteenAndScramblesLargeUserLists) {
  // 40000 bytes is above the limit of 32767, so the upgrade has to scramble this list.
  CreatedBytes users(40000);
  for (size_t i = 0; i < users.size(); ++i) users[i] = UInt8(i * 7);
  CreatedBytes scrambled = users;
  // The expected bytes come from the same routine and key as the upgrade uses. The test thus
  // checks that the scrambling is applied once and saved, not how it works.
  ScrambleBytes(scrambled.data(), SInt32(scrambled.size()), structurekeys::kUsersResourceKey);
  // If the routine left the bytes alone, the comparisons below would prove nothing.
  ASSERT_NE(scrambled, users);

  struct Case {
    const char* what;
    bool accept;
    OSErr result;
    UInt8 format;
  } cases[] = {
      {"declined", false, 3, 12},
      {"accepted", true, noErr, 15},
  };
  // The accepted case comes last because the checks after the loop need a structure that has been
  // upgraded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Format and plain users are put back for each case, so neither depends on what the other
    // left.
    SetFormat(12);
    ReplaceStructureResource('PAQ7', 0, users);
    platform::test::ScriptedResponder responder;
    responder.Expect(QuestionKind::kAlert, "item 12", platform::ItemAnswer(1))
        .Expect(QuestionKind::kAlert, "item 14", platform::ItemAnswer(1))
        .Expect(QuestionKind::kModalDialog, "ConvertConfirm",
                c.accept ? platform::ItemAnswer(1) : platform::ItemAnswer(2));
    EXPECT_EQ(UpgradeStructure(false), c.result);
    EXPECT_EQ(Format(), c.format);
    EXPECT_EQ(Resource('PAQ7', 0), c.accept ? scrambled : users);
  }
  // Upgraded once: the next gate asks nothing.
  platform::test::ScriptedResponder none;
  // The result is 3 because format 15 is outside the range, not because anyone declined. The list
  // must not be scrambled a second time.
  EXPECT_EQ(UpgradeStructure(false), 3);
  EXPECT_EQ(Resource('PAQ7', 0), scrambled);
}

TEST_F(StructureUpgradeTest, TheCacheSettingsAreBroughtIntoTheirBoundsAsUnsignedNumbers) {
  struct Case {
    const char* what;
    // 64 bits hold both 3221225472 and the marker -1, which a 32-bit type could not keep apart
    // from a stored value.
    SInt64 cache, least;  // -1: not stored
    UInt32 cacheAfter, leastAfter;
  } cases[] = {
      {"defaults", -1, -1, 104857600u, 16777216u},
      {"10 MB", 10485760, 1048576, 16777216u, 4194304u},
      {"3 GB", 3221225472LL, 3221225472LL, 2097152000u, 1073741824u},
      {"inside", 50000000, 5000000, 50000000u, 5000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings step stores its results, so they must be removed before the next case; the
    // defaults case needs both to be absent.
    RemovePseudoResourceById('mem!', -2, true);
    RemovePseudoResourceById('mem!', -3, true);
    if (c.cache >= 0) {
      // The casts keep the bit pattern, so 3 GB is stored as -1073741824, the form in which the
      // upgrade meets it.
      ASSERT_EQ(WritePrefLong('mem!', -2, SInt32(UInt32(c.cache))), noErr);
    }
    if (c.least >= 0) {
      ASSERT_EQ(WritePrefLong('mem!', -3, SInt32(UInt32(c.least))), noErr);
    }
    // Calls the settings step directly, which needs no question and does not look at the format
    // number.
    ASSERT_EQ(UpgradeStructureSettings(), noErr);
    EXPECT_EQ(UInt32(ReadPrefLong('mem!', -2, 0)), c.cacheAfter);
    EXPECT_EQ(UInt32(ReadPrefLong('mem!', -3, 0)), c.leastAfter);
    EXPECT_EQ(ReadPrefLong('mem!', -8, 0), 1);
    EXPECT_EQ(ReadPrefLong('mem!', -5, 0), 134217728);
    EXPECT_EQ(ReadPrefLong('mem!', -6, 0), 50);
  }
}

TEST_F(StructureUpgradeTest, OldSettingsLeaveTheResourceFileForThePreferences) {
  // 72 bytes is the shortest record that still holds the word at offset 70.
  CreatedBytes cust(72, 0);
  for (int i = 0; i < 6; ++i) platform::WriteBE16(&cust[6 + 2 * i], UInt16(0x0100 + i));
  // These are the five words that count as the old display, so 'SHCW' has to become 0.
  const SInt16 display[] = {2, -1, -1, 1, 1};
  for (int i = 0; i < 5; ++i) platform::WriteBE16(&cust[26 + 2 * i], UInt16(display[i]));
  platform::WriteBE16(&cust[54], 130);
  // The word 0x00FF is stored as a single byte, so the preference is expected to be 0xFF alone.
  platform::WriteBE16(&cust[70], 0xFF);
  AddOldResource('CUST', 0, cust);
  AddOldResource('INT4', 0, {0, 0});
  AddOldResource('WEDD', 0, PascalBytes("secret key"));
  AddOldResource('STR ', 13000, PascalBytes("Disk:Data:Old.Q7D"));
  // A single byte other than 0, and not the first, must be enough to bring up the notice.
  AddOldResource('BBOX', 0, {0, 1, 0});

  platform::test::ScriptedResponder responder;
  responder.Expect(QuestionKind::kAlert, "STR# 1012 item 26", platform::ItemAnswer(1));
  ASSERT_EQ(UpgradeStructureSettings(), noErr);
  responder.Check();

  std::string key, path;
  ASSERT_EQ(ReadPairingKey(&key), noErr);
  EXPECT_EQ(key, "secret key");
  ASSERT_EQ(ReadStoredDataPath(&path), noErr);
  EXPECT_EQ(path, "Disk:Data:Old.Q7D");
  EXPECT_EQ(Pref('PRPG', -1), CreatedBytes{0xFF});
  EXPECT_EQ(Pref('SHCW', -1), CreatedBytes{0});  // the old display settings
  EXPECT_EQ(Pref('DICS', -1), (CreatedBytes{0, 130}));
  // The six words keep their byte order: 0x0100 to 0x0105 come out as the pairs 1,0 to 1,5.
  EXPECT_EQ(Pref('KEYS', -1), (CreatedBytes{1, 0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5}));
  EXPECT_EQ(Pref('wsla', -1), (CreatedBytes{0, 0, 0, 1}));
  EXPECT_EQ(Pref('wsla', -101), (CreatedBytes{0, 0, 0, 1}));
  EXPECT_EQ(Pref('FEc3', -1), (CreatedBytes{0, 0, 0, 1}));
  for (const auto& [type, id] : std::vector<std::pair<ResType, SInt16>>{
           {'CUST', 0}, {'INT4', 0}, {'WEDD', 0}, {'STR ', 13000}, {'BBOX', 0}}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(OldResourceExists(type, id));
  }
}

TEST_F(StructureUpgradeTest, MenuReferencesAreRenumberedAndNegativeNumbersCleared) {
  // 20 moves by one and 30 by two, while 18 is the last number left alone. The others fail for a
  // reason each: another list, no colon, and a number that is not made of digits.
  CreatedBytes menu = MenuImage({":131,20", ":131,30", ":131,18", ":132,20", "Plain", ":131,x"});
  // The negative number goes to the plain item, so its clearing cannot depend on the text being a
  // reference.
  platform::WriteBE16(&menu[24 + 86 * 4 + 74], 0xFFFE);
  ReplaceStructureResource(kMenuResourceType, 500, menu);
  UpgradeMenuItemReferences();
  const CreatedBytes after = Resource(kMenuResourceType, 500);
  const char* expected[] = {":131,21", ":131,32", ":131,18", ":132,20", "Plain", ":131,x"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ItemText(after, i), expected[i]) << i;
  EXPECT_EQ(platform::ReadBE16(&after[24 + 86 * 4 + 74]), 0);
}

TEST_F(StructureUpgradeTest, TheMenuFlagFixesRunOncePerStructure) {
  struct Case {
    const char* what;
    void (*fix)();
    UInt8 cleared;
  } cases[] = {
      {"item flags", ClearOldMenuItemFlags, 0x40},
      {"bar flags", ClearOldMenuBarFlags, 0x3E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreatedBytes menu = MenuImage({"One"});
    // With every bit set, the test sees both the bits that are cleared and those that must stay:
    // 0xFF becomes 0xBF in the first case and 0xC1 in the second.
    menu[24 + 65] = 0xFF;
    ReplaceStructureResource(kMenuResourceType, 501, menu);
    c.fix();
    EXPECT_EQ(Resource(kMenuResourceType, 501).at(24 + 65), UInt8(0xFF & ~c.cleared));
    // A new menu with all flags set shows that the marker belongs to the structure and not to the
    // menu.
    ReplaceStructureResource(kMenuResourceType, 501, menu);
    c.fix();  // done already: the flags stay
    EXPECT_EQ(Resource(kMenuResourceType, 501).at(24 + 65), 0xFF);
  }
}

TEST_F(StructureUpgradeTest, TheInfoResourceMovesOnlyForTheVersionsItWasMadeFor) {
  struct Case {
    SInt16 first1, first0;
    bool moves;
  } cases[] = {{6, 5, true}, {6, 4, false}, {5, 5, false}, {7, 5, false}};
  // Only 6 with 5 moves; each other pair has one version wrong.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first1) + "/" + std::to_string(c.first0));
    // The 9 matches none of the versions used below, so finding it afterwards proves that the
    // structure's copy was not replaced.
    ReplaceStructureResource('INQ7', 0, {0, 9});
    {
      // Each case leaves 'INQ7' 1 behind, and a refused one leaves 'INQ7' 0 as well, so both are
      // cleared before the next pair is added.
      AUseRsrcFile use(2);
      for (SInt16 id : {0, 1})
        if (Handle h = Get1Resource('INQ7', id)) RemoveResource(h);
      UpdateResFile(use.RefNum());
    }
    // The byte after the version word shows that the whole resource is carried over and not just
    // its version.
    AddOldResource('INQ7', 1, {0, UInt8(c.first1), 0xAB});
    AddOldResource('INQ7', 0, {0, UInt8(c.first0)});
    UpgradeInfoResource();
    EXPECT_EQ(Resource('INQ7', 0),
              c.moves ? (CreatedBytes{0, UInt8(c.first1), 0xAB}) : (CreatedBytes{0, 9}));
    EXPECT_EQ(OldResourceExists('INQ7', 0), !c.moves);
  }
}

TEST_F(StructureUpgradeTest, CachedLayoutsGoAndOldChoiceListsStay) {
  // Two layouts make the removal loop go round more than once.
  ReplaceStructureResource('LAYC', 1, {1, 2});
  ReplaceStructureResource('LAYC', 2, {3});
  ReplaceStructureResource('ENQ7', 1, {0, 0, 0, 0});
  MigrateChoiceListResources();
  // The list must outlast both calls: the first removes only layouts, and the second touches a
  // list only through a converter.
  ConvertOldChoiceLists();
  EXPECT_EQ(CountPseudoResources('LAYC', true), 0);
  EXPECT_EQ(Resource('ENQ7', 1), (CreatedBytes{0, 0, 0, 0}));
  // Asked before and after adding the resource, so the second answer can come only from 'MPPC'
  // 130. One byte is enough.
  EXPECT_FALSE(IsStructureCompiled());
  ReplaceStructureResource('MPPC', 130, {0});
  EXPECT_TRUE(IsStructureCompiled());
}

}  // namespace
