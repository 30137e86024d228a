// Converting structures of the previous generation in place: a file of the
// older kind (typed or not) and a current file of format 9 end with exactly
// the resources of a current structure, users readable with their
// passwords; every refusal leaves the file byte for byte as it was.
#include "engine/structure/StructureConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/structure/ConversionCheck.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/OlderStructureTestSupport.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"
#include "platform/Responder.h"
#include "shell/ServerSettings.h"

namespace {

// Named one by one: a using-directive would reach the other tests compiled
// in the same batch.
using ScBytes = olderstructure::Bytes;
using olderstructure::CommandToken;
using olderstructure::ConvertedFormList;
using olderstructure::ConvertedMenu;
using olderstructure::ConvertedPrefs;
using olderstructure::ConvertedProjectMethods;
using olderstructure::ConvertedTableNames;
using olderstructure::ConvertedTableStructure;
using olderstructure::DescribeResource;
using olderstructure::EndOfLineToken;
using olderstructure::FileImage;
using olderstructure::FullOldPrefsRecord;
using olderstructure::OlderLine;
using olderstructure::OlderUsersStream;
using olderstructure::OldFormList;
using olderstructure::OldMenu;
using olderstructure::OldMethod;
using olderstructure::OldProjectMethods;
using olderstructure::OldTable;
using olderstructure::OldTableNames;
using olderstructure::OldTableStructure;
using olderstructure::OldUser;
using olderstructure::ResourceSet;
using olderstructure::ResourcesOfCurrentFile;
using olderstructure::ScrambledWith;
using olderstructure::Situation;
using olderstructure::TableIds;
using olderstructure::TableNames;
using olderstructure::WriteFile;

// The converter below appends to this list in call order and SetUp empties it, so a test can check
// that a method was converted exactly once or, after a refusal, that none was touched.
std::vector<SInt16> sScMethodsConverted;

// The methods' converter of the language stands in here: it notes the id
// and marks the method so that the whole-file comparison sees it was
// rewritten.
OSErr ScTestConvertMethod(SInt16 id) {
  // The id is noted before the lookup, so a call for a method that does not exist still shows in
  // the list.
  sScMethodsConverted.push_back(id);
  Handle h = Get1PseudoResource('CCQ7', id);
  if (h == nullptr) return -5;
  (*h)[0] = char(0x7E);
  // The byte was changed through the handle alone; the resource has to be marked as changed for
  // the write-back to take it up.
  ChangedPseudoResource(h);
  return PseudoResError();
}

// The old images and the expected converted ones are both built from these tables. The first
// leaves its box at the default and the second gives one, so both forms pass through the
// conversion.
const std::vector<OldTable> kScTables = {
    {128, "Customers", {{"Name", 0}, {"City", 0}, {"Number", 9}}},
    {.id = 129,
     .name = "Invoices",
     .fields = {{"Customer", 9}, {"Total", 1}},
     .box = {40, 300, 140, 460}},
};
// The order matters: the tests address users by position, so Clerk is users[2] and user number 3,
// and the first user's password "plan" is the one that scrambles a typed structure.
const std::vector<OldUser> kScUsers = {
    {"Designer", "plan"}, {"Administrator", "keys"}, {"Clerk", "desk"}};
// The one method: a line with one command.
ScBytes ScMethod() { return OldMethod({OlderLine({CommandToken(12), EndOfLineToken()})}); }

// Each test writes a file built from OlderResources, converts it and compares what is read back
// with ConvertedResources. The converter hook, the server setting and the pairing services live
// outside the fixture, so SetUp puts them in place for each test.
class StructureConversionTest : public creationtest::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    sScMethodsConverted.clear();
    // From here on everything the conversion asks for is granted: a methods' converter, the
    // server's consent, the token and the Designer's rights. A refusal test takes away one of
    // these and can then attribute the refusal to it.
    CurrentConversionLanguageHooks().convertOlderMethod = ScTestConvertMethod;
    shell::SetServerSettingForTests(kConvertStructureSetting, "yes");
    StructurePairingServices().ensureToken = [] { return true; };
    StructurePairingServices().userIsDesignerOrAdmin = [] { return true; };
    // Questions left by an earlier test are thrown away, since Asked() reports whatever has
    // gathered since the last taking.
    platform::sim::TakeAskedQuestions();
    // The same file is named in two ways: path_ for the helpers that write and inspect it
    // directly, colon_ for the conversion and the opening of pseudo-resource files.
    path_ = dir_ + "/Old.Q7B";
    colon_ = platform::ColonPathFromPosix(path_);
  }
  void TearDown() override {
    CurrentConversionLanguageHooks() = {};
    shell::SetServerSettingForTests(kConvertStructureSetting, "");
    CreationTest::TearDown();
  }

  // The older structure's resources as the previous generation wrote them.
  static ResourceSet OlderResources() {
    ResourceSet r;
    r[{'PRQ7', 0}] = FullOldPrefsRecord(TableIds(kScTables));
    for (const OldTable& t : kScTables) r[{'FIQ7', t.id}] = OldTableStructure(t);
    r[{'WNQ7', 0}] = OldTableNames(TableNames(kScTables));
    // The users' stream is the same before and after the conversion; only the key it is scrambled
    // with differs between this entry and its counterpart in ConvertedResources.
    r[{'PAQ7', 0}] = ScrambledWith(OlderUsersStream(kScUsers), OlderUsersResourceScrambleKey());
    r[{'PAQ7', 1}] = {};
    r[{'CCQ7', 300}] = ScMethod();
    r[{'TPQ7', 0}] = OldProjectMethods({{"Startup", 300}});
    r[{'TFQ7', 500}] = OldFormList({{"Input", 0}}, std::nullopt, {1, 0});
    r[{'MENQ', 128}] = OldMenu("File", {"Quit"});
    // The leading 0x55 must be dropped by the conversion: the four bytes 0x55, 1, 2, 3 are
    // expected back as 1, 2, 3.
    r[{'FiQ7', 1}] = {0x55, 1, 2, 3};
    return r;
  }
  // What the conversion must make of them.
  static ResourceSet ConvertedResources() {
    // This set has to be complete, because ExpectSameResources also reports resources that are in
    // the file but not listed here.
    ResourceSet r;
    r[{'PRQ7', 0}] = ConvertedPrefs(TableIds(kScTables));
    for (const OldTable& t : kScTables) r[{'FIQ7', t.id}] = ConvertedTableStructure(t);
    r[{'WNQ7', 0}] = ConvertedTableNames(TableNames(kScTables));
    r[{'PAQ7', 0}] = ScrambledWith(OlderUsersStream(kScUsers), UsersResourceScrambleKey());
    // The empty second users' resource becomes four zero bytes under the current key, which later
    // load as a list of no users.
    r[{'PAQ7', 1}] = ScrambledWith(ScBytes(4, 0), UsersResourceScrambleKey());
    ScBytes method = ScMethod();
    // This is the mark ScTestConvertMethod leaves in the first byte; the rest of the method must
    // come through unchanged.
    method[0] = 0x7E;
    r[{'CCQ7', 300}] = method;
    r[{'TPQ7', 0}] = ConvertedProjectMethods({{"Startup", 300}});
    r[{'TFQ7', 500}] = ConvertedFormList({{"Input", 0}}, {1, 0});
    r[{'MENQ', 128}] = ConvertedMenu("File", {"Quit"});
    r[{'FiQ7', 1}] = {1, 2, 3};
    // The application's information resource comes along.
    const SInt16 saved = CurResFile();
    // The lookup goes to the application's own resource file, where the resource has id 1; in the
    // structure it is expected under id 0. When the application has none, none is expected.
    UseResFile(shell::AppGlobals().applicationResFile);
    if (Handle info = Get1Resource('INQ7', 1))
      r[{'INQ7', 0}] = ScBytes(*info, *info + GetHandleSize(info));
    // The current resource file is global state, so the one found on entry is put back before
    // anything else looks up a resource.
    UseResFile(saved);
    return r;
  }

  // The conversion of an older file also opens the resource file beside it, so one is created by
  // default; leaving it out gives the case where that opening fails.
  void WriteOlder(const ResourceSet& resources, bool withResourceFile = true) {
    WriteFile(path_, FileImage(resources, Situation::kOlderKind));
    if (withResourceFile) {
      ASSERT_EQ(platform::CreateResFileAtPath(dir_ + "/Old.RSR"), noErr);
    }
  }
  ResourceSet ReadBack() {
    // The file is opened afresh, so a comparison sees what was written to disk and not what the
    // conversion still had in memory. ResourcesOfCurrentFile then reads the file just opened.
    const SInt16 ref = OpenPseudoResFile(colon_, true);
    EXPECT_GT(ref, 0);
    ResourceSet r = ResourcesOfCurrentFile();
    if (ref > 0) ClosePseudoResFile(ref, false);
    return r;
  }
  static void ExpectSameResources(const ResourceSet& actual, const ResourceSet& expected) {
    // The first pass finds resources that are missing or differ, the second those nobody expected.
    // Comparing the two maps at once would fail without naming the resource.
    for (const auto& [key, bytes] : expected) {
      const auto it = actual.find(key);
      if (it == actual.end())
        ADD_FAILURE() << DescribeResource(key) << " is missing";
      else
        EXPECT_EQ(it->second, bytes) << DescribeResource(key);
    }
    for (const auto& [key, bytes] : actual)
      EXPECT_TRUE(expected.count(key)) << DescribeResource(key) << " is not expected";
  }
  // Taking the questions also empties the record, so each call reports only those asked since the
  // one before; an empty answer means nothing was asked in between.
  static std::vector<std::string> Asked() {
    std::vector<std::string> sources;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions())
      sources.push_back(q.source);
    return sources;
  }
  FSCatalogInfo Info() const {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(FSRef{path_}, &info), noErr);
    return info;
  }

  std::string path_, colon_;
};

using ScSources = std::vector<std::string>;

TEST_F(StructureConversionTest, AnOlderFileBecomesACurrentStructure) {
  WriteOlder(OlderResources());
  ASSERT_TRUE(IsOlderKindStructure(path_));
  EXPECT_EQ(ConvertOlderKindStructure(colon_), noErr);
  EXPECT_EQ(LastFileError(), noErr);
  EXPECT_EQ(Asked(), ScSources{"ConvertDatabase"});
  EXPECT_EQ(sScMethodsConverted, std::vector<SInt16>{300});
  EXPECT_FALSE(IsOlderKindStructure(path_));
  EXPECT_EQ(Info().fileType, OSType('BAS5'));
  EXPECT_EQ(Info().fileCreator, OSType('Q706'));
  ExpectSameResources(ReadBack(), ConvertedResources());

  // The users load from the converted file with the current key, and their
  // passwords check.
  const SInt16 ref = OpenPseudoResFile(colon_, false);
  ASSERT_GT(ref, 0);
  ResetOldStructureRule();
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  ASSERT_EQ(UsersAndGroups().main.UserCount(), 3);
  // The name is a Pascal string: its first byte is the length, so the comparison starts one byte
  // later and takes the five characters of "Clerk".
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(UserName(UsersAndGroups().main.users[2]) + 1), 5),
      "Clerk");
  EXPECT_TRUE(CheckUserPassword(3, reinterpret_cast<ConstStr255Param>("\4desk"), false));
  // "plan" is the Designer's password. Its refusal for user 3 shows that the check really compares
  // and that the passwords did not move between users.
  EXPECT_FALSE(CheckUserPassword(3, reinterpret_cast<ConstStr255Param>("\4plan"), false));
  EXPECT_EQ(UsersAndGroups().second.UserCount(), 0);
  ClosePseudoResFile(ref, false);

  // The next opening finds a current file, also in a copy that lost its
  // file type: nothing is converted again.
  const std::vector<UInt8> converted = creationtest::CreatedFileBytes(path_);
  EXPECT_EQ(CheckStructureFileKind(path_), noErr);
  WriteFile(dir_ + "/Copy.Q7B", converted);
  EXPECT_FALSE(IsOlderKindStructure(dir_ + "/Copy.Q7B"));
  EXPECT_EQ(Asked(), ScSources{});
  // Equal bytes show that checking the file's kind neither converted nor otherwise wrote to it.
  EXPECT_EQ(creationtest::CreatedFileBytes(path_), converted);
}

TEST_F(StructureConversionTest, ATypedOlderStructureIsUnscrambledWithTheFirstPassword) {
  ResourceSet older = OlderResources();
  ResourceSet expected = ConvertedResources();
  // The first user's stored password field scrambled the record's first
  // 1066 bytes.
  platform::WriteBE16(older[{'PRQ7', 0}].data() + 8, 3);  // the menu bars, plain
  // The key is not the password but its stored form: "plan" is scrambled into the field first, and
  // the field then scrambles the record.
  Str255 field{};
  ScramblePassword(field, reinterpret_cast<ConstStr255Param>("\4plan"));
  // The menu bar count was put at bytes 8 and 9 before this, so it is scrambled along with the
  // rest. Reading 3 after the conversion therefore proves that the record was unscrambled with the
  // right key.
  ScrambleBytes(older[{'PRQ7', 0}].data(), 1066, field);
  // Typed records lose bytes 10 to 13, whose byte 11 goes to 7.
  expected[{'PRQ7', 0}][7] = 0;
  WriteOlder(older);
  ASSERT_EQ(FSSetFinderInfo(FSRef{path_}, 'BAS3', 'Q7XX', 0), noErr);
  // Both globals are set to values other than the expected ones, so that true and 3 can only come
  // from this conversion.
  StructureConvertedFromTyped() = false;
  MenuBarCount() = 0;
  EXPECT_EQ(ConvertOlderKindStructure(colon_), noErr);
  EXPECT_TRUE(StructureConvertedFromTyped());
  EXPECT_EQ(MenuBarCount(), 3);
  EXPECT_EQ(Info().fileType, OSType('BAS5'));
  EXPECT_EQ(Info().fileCreator, OSType('Q706'));
  ExpectSameResources(ReadBack(), expected);
  // The flag outlives the test and would otherwise still be set for the tests that run after it.
  StructureConvertedFromTyped() = false;
}

TEST_F(StructureConversionTest, RefusalsLeaveTheFileAsItWas) {
  // Each case departs from the accepted setup in one condition, so its outcome can be put down to
  // that condition.
  struct Case {
    const char* name;
    const char* setting;
    bool withMethodConverter;
    bool withResourceFile;
    bool compiled;
    bool heldByAnotherWriter;
    // A refusal still answers 0; the reason stands in lastError, which is 4 for a refusal and the
    // file error when the resource file does not open.
    SInt16 result;
    OSErr lastError;
    // The list shows how far the conversion came. A missing methods' converter stops it before the
    // question, so nothing is asked; compiled code and a file that cannot be written are reported
    // only after the question was accepted.
    ScSources asked;
  } cases[] = {
      {"declined", "no", true, true, false, false, 0, 4, {"ConvertDatabase"}},
      {"no converter of methods", "yes", false, true, false, false, 0, 4, {}},
      {"compiled code",
       "yes",
       true,
       true,
       true,
       false,
       0,
       4,
       {"ConvertDatabase", "STR# 400 item 5"}},
      {"cannot be written",
       "yes",
       true,
       true,
       false,
       true,
       0,
       4,
       {"ConvertDatabase", "STR# 400 item 6"}},
      // The resource file's own error stops the opening; nothing is
      // converted.
      {"no resource file", "yes", true, false, false, false, 0, fnfErr, {"ConvertDatabase"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The resource file of the previous round is removed, or the case without one would still find
    // it.
    std::filesystem::remove(dir_ + "/Old.RSR");
    ResourceSet older = OlderResources();
    if (c.compiled) older[{'MPPC', 130}] = {1, 2, 3};
    WriteOlder(older, c.withResourceFile);
    // The image is taken once the older file is complete and before either call, so it must match
    // after both.
    const std::vector<UInt8> before = creationtest::CreatedFileBytes(path_);
    shell::SetServerSettingForTests(kConvertStructureSetting, c.setting);
    CurrentConversionLanguageHooks().convertOlderMethod =
        c.withMethodConverter ? ScTestConvertMethod : nullptr;
    SInt16 holder = 0;
    if (c.heldByAnotherWriter) {
      // A second fork open for writing keeps the conversion from getting the file for itself. It
      // stays open over both calls and is closed before the file is written anew.
      ASSERT_EQ(FSOpenFork(FSRef{path_}, fsRdWrPerm, &holder), noErr);
    }
    EXPECT_EQ(ConvertStructure(colon_, true), c.result);
    EXPECT_EQ(LastFileError(), c.lastError);
    // ConvertStructure answers 0 for these cases, so the wrapper must take the code from
    // LastFileError; passing on the 0 would let the opening continue with an older file.
    EXPECT_NE(ConvertOlderKindStructure(colon_), noErr);
    if (holder != 0) {
      EXPECT_EQ(FSCloseFork(holder), noErr);
    }
    // Asked once by each of the two calls.
    ScSources twice = c.asked;
    // The expected list is doubled because both calls ask: the compiled code case, with two
    // entries for a call, must show four in order.
    twice.insert(twice.end(), c.asked.begin(), c.asked.end());
    EXPECT_EQ(Asked(), twice);
    EXPECT_EQ(creationtest::CreatedFileBytes(path_), before);
    // The list is emptied only in SetUp, so this covers the rounds so far: every refusal came
    // before the first method was rewritten.
    EXPECT_TRUE(sScMethodsConverted.empty());
    EXPECT_EQ(FindPseudoResFile(CurPseudoResFile()), nullptr) << "the older file was closed";
  }
}

TEST_F(StructureConversionTest, AFileThatIsNoStructureAnswersMinusOne) {
  WriteFile(path_, ScBytes(200, 0x33));
  // With the resource file in place, the -1 can only come from the structure itself, which is 200
  // equal bytes.
  ASSERT_EQ(platform::CreateResFileAtPath(dir_ + "/Old.RSR"), noErr);
  EXPECT_EQ(ConvertStructure(colon_, true), -1);
  EXPECT_NE(LastFileError(), noErr);
  EXPECT_EQ(ConvertOlderKindStructure(colon_), -1);
}

// A current file whose preferences still say format 9: the old layouts
// inside a regular file, converted while it is the open structure.
TEST_F(StructureConversionTest, AFormatNineStructureIsConvertedInItsOpenFile) {
  ResourceSet older = OlderResources();
  ScBytes prefs = ConvertedPrefs(TableIds(kScTables));
  // Byte 4 carries the format. The expected record below differs from ConvertedPrefs only in byte
  // 3, so the conversion has to bring bytes 4, 9, 68, 69 and 73 up to their current values and
  // leave the 0x02 in byte 3 alone.
  prefs[4] = 9;
  prefs[9] = 0;
  prefs[73] = 0;
  platform::WriteBE16(prefs.data() + 68, 0);
  prefs[3] = 0x02;
  older[{'PRQ7', 0}] = prefs;
  WriteFile(path_, FileImage(older, Situation::kFormatNine));
  const SInt16 ref = OpenPseudoResFile(colon_, false);
  ASSERT_GT(ref, 0);
  // Its users read with the older key before, and with the current one
  // after.
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  ASSERT_EQ(UsersAndGroups().main.UserCount(), 3);
  EXPECT_EQ(ConvertStructure(colon_, false), 0);
  EXPECT_EQ(LastFileError(), noErr);
  EXPECT_EQ(Asked(), ScSources{"ConvertDatabase"});
  // The users are loaded a second time from the resources still open, so they are now read in the
  // form the conversion gave them.
  ASSERT_EQ(LoadUsersAndGroups(), noErr);
  EXPECT_EQ(UsersAndGroups().main.UserCount(), 3);
  EXPECT_TRUE(CheckUserPassword(2, reinterpret_cast<ConstStr255Param>("\4keys"), false));
  ClosePseudoResFile(ref, true);
  ResourceSet expected = ConvertedResources();
  // The format-9 preferences keep their own bytes; no information resource
  // comes from a resource file.
  expected[{'PRQ7', 0}][3] = 0x02;
  expected.erase({'INQ7', 0});
  ExpectSameResources(ReadBack(), expected);
}

TEST_F(StructureConversionTest, AFormatNineStructureNeedsTheDesignersAuthority) {
  struct Case {
    const char* name;
    bool token, entitled;
    ScSources asked;
  } cases[] = {{"no token", false, true, {"STR# 1012 item 22"}},
               {"neither Designer nor administrator", true, false, {"STR# 1012 item 23"}}};
  // The services are set once and read these variables at each call, so a round changes the
  // answers by assignment. Being static, they need no capture and outlive the test's body.
  static bool sToken, sEntitled;
  StructurePairingServices().ensureToken = [] { return sToken; };
  StructurePairingServices().userIsDesignerOrAdmin = [] { return sEntitled; };
  ResourceSet older = OlderResources();
  ScBytes prefs = ConvertedPrefs(TableIds(kScTables));
  prefs[4] = 9;
  older[{'PRQ7', 0}] = prefs;
  // One file serves both rounds, as a refused conversion leaves it unchanged and each round closes
  // it without writing.
  WriteFile(path_, FileImage(older, Situation::kFormatNine));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sToken = c.token;
    sEntitled = c.entitled;
    const SInt16 ref = OpenPseudoResFile(colon_, false);
    ASSERT_GT(ref, 0);
    // The conversion works in memory on the open file, so the comparison is made on the open
    // resources; a comparison of the file on disk could miss a change not yet written.
    const ResourceSet before = ResourcesOfCurrentFile();
    EXPECT_EQ(ConvertStructure(colon_, false), 0);
    EXPECT_EQ(LastFileError(), kConversionRefused);
    // Only the authority's refusal is recorded and not "ConvertDatabase", so the authority is
    // checked before consent is asked for.
    EXPECT_EQ(Asked(), c.asked);
    EXPECT_EQ(ResourcesOfCurrentFile(), before);
    ClosePseudoResFile(ref, false);
  }
}

}  // namespace
