// The checks a structure passes at its opening: the protected mark, the
// allowed version range, the writer's version, the confirm-before-use mark,
// the upgrade of older formats (only for someone entitled, holding a token)
// and the signature. Each refusal shows its one alert, with its text, and
// nothing else.
#include "engine/structure/DatabaseOpening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/data/DataResources.h"
#include "engine/structure/ConversionCheck.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/SortOrderSettings.h"
#include "engine/structure/StructureConversion.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/StructureUpgrade.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/TextSettings.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/FormulaFilter.h"
#include "shell/ServerSettings.h"

namespace {

using creationtest::CreatedBytes;
using platform::QuestionKind;

// The fixture's two hooks read these flags at each call, so a test can change an answer between
// two checks without installing a hook again. They outlive a test, which is why SetUp puts both
// back to true.
bool sHoldsToken = true;
bool sEntitled = true;

// Each test starts from a newly created "Checked" structure, with both services answering yes and
// no question pending. The helpers change single records of that structure, and Asked() reports
// what a check has shown.
class DatabaseOpeningTest : public creationtest::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    CreateDatabase(Chosen("Checked"));
    ASSERT_EQ(LastFileError(), noErr);
    sHoldsToken = sEntitled = true;
    StructurePairingServices().ensureToken = [] { return sHoldsToken; };
    StructurePairingServices().userIsDesignerOrAdmin = [] { return sEntitled; };
    // Drops whatever was asked up to here, so the first Asked() of a test reports what that test
    // caused.
    platform::sim::TakeAskedQuestions();
  }
  void TearDown() override {
    platform::sim::EndResponderScript();
    CreationTest::TearDown();
  }
  // Puts a resource of exactly these bytes in place of the old one and saves it. Empty bytes give
  // a resource of length zero, which is not the same as a missing one. The ASSERTs leave this
  // helper only: after a failure the calling test is marked failed but runs on.
  static void Replace(ResType type, SInt16 id, const CreatedBytes& bytes) {
    // Removing first keeps two resources of one type and id from standing side by side. The
    // resource may already be gone, as in tests that remove it before they call Replace.
    RemovePseudoResourceById(type, id, true);
    Handle h = NewHandle(Size(bytes.size()));
    // The data pointer of an empty vector may be null, and memcpy must not be given one even for
    // zero bytes.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
    ASSERT_EQ(SaveStructureObject(h, true), noErr);
  }
  // Lays the words out high byte first, as the records store them: 0x0805 becomes the bytes 08 05
  // on a machine of either byte order.
  static CreatedBytes Words(std::initializer_list<UInt16> words) {
    CreatedBytes b;
    for (UInt16 w : words) {
      b.push_back(UInt8(w >> 8));
      b.push_back(UInt8(w));
    }
    return b;
  }
  // Changes one byte and writes the whole 'PRQ7' 0 record back, so the other settings keep the
  // values they had. The offset must lie inside the record.
  static void SetPrefsByte(size_t offset, UInt8 value) {
    CreatedBytes prefs = Resource('PRQ7', 0);
    ASSERT_GT(prefs.size(), offset);
    prefs[offset] = value;
    Replace('PRQ7', 0, prefs);
  }
  // The sources of the questions asked since the last call; each asked
  // question carries the text of its string list item.
  static std::vector<std::string> Asked() {
    std::vector<std::string> sources;
    for (const platform::Question& q : platform::sim::TakeAskedQuestions()) {
      // EXPECT rather than ASSERT: a question without text fails the test, but its source is still
      // collected for the caller's comparison.
      EXPECT_FALSE(q.texts.empty() || q.texts.front().empty()) << q.source << " has no text";
      sources.push_back(q.source);
    }
    return sources;
  }
};

using Sources = std::vector<std::string>;

// Both bounds belong to the range: 0x0805 to 0x0805 passes, a range starting at 0x0806 or ending
// at 0x0804 does not. A missing range and one of two bytes, too short for two bounds, restrict
// nothing. The last case shows that a range kept in the resource file counts as well.
TEST_F(DatabaseOpeningTest, TheVersionRangeMustHoldTheApplicationsVersion) {
  struct Case {
    const char* name;
    CreatedBytes range;  // empty: no 'VEQ7' 128
    bool inResourceFile;
    OSErr expected;
  } cases[] = {
      {"none", {}, false, noErr},
      {"exactly ours", Words({0x0805, 0x0805}), false, noErr},
      {"around ours", Words({0x0800, 0x0900}), false, noErr},
      // Compared unsigned: a high bound above 0x7FFF still holds ours.
      {"up to the top", Words({0x0100, 0xFFFF}), false, noErr},
      {"from a later one", Words({0x0806, 0x0900}), false, kOpenVersionRefused},
      {"up to an earlier one", Words({0x0000, 0x0804}), false, kOpenVersionRefused},
      {"short", CreatedBytes{0x09, 0x00}, false, noErr},
      {"in the resource file", Words({0x0900, 0x0A00}), true, kOpenVersionRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both places are cleared for each case, here and in the block below, so a range that the
    // check finds can only come from the place the case names.
    RemovePseudoResourceById('VEQ7', 128, true);
    {
      // The block ends the use of the resource file before the check runs; it is needed just to
      // prepare the case.
      AUseRsrcFile use(2);
      ASSERT_NE(use.RefNum(), -1);
      // RemoveResource takes the resource out of its file but leaves the memory to the caller,
      // hence the DisposeHandle after it.
      if (Handle old = Get1Resource('VEQ7', 128)) {
        RemoveResource(old);
        DisposeHandle(old);
      }
      if (c.inResourceFile) {
        Handle h = NewHandle(Size(c.range.size()));
        std::memcpy(*h, c.range.data(), c.range.size());
        AddResource(h, 'VEQ7', 128, reinterpret_cast<ConstStr255Param>("\0"));
        ASSERT_EQ(ResError(), noErr);
      }
    }
    // An empty range writes nothing here, so "none" is tested with the resource missing and not
    // with one of length zero.
    if (!c.inResourceFile && !c.range.empty()) Replace('VEQ7', 128, c.range);
    EXPECT_EQ(CheckStructureVersionRange(), c.expected);
    // Comparing the complete list proves both halves: a refusal shows item 10 once and nothing
    // more, and an accepted range shows nothing.
    EXPECT_EQ(Asked(), c.expected == noErr ? Sources{} : Sources{"STR# 400 item 10"});
  }
}

// A 'CPRO' 0 without any content is enough for the refusal, so its presence is the mark. The
// refusal is the plain -1 and asks nothing.
TEST_F(DatabaseOpeningTest, AProtectedStructureIsRefused) {
  EXPECT_EQ(CheckStructureNotProtected(), noErr);
  Replace('CPRO', 0, {});
  EXPECT_EQ(CheckStructureNotProtected(), -1);
  EXPECT_EQ(Asked(), Sources{});
}

// 1665 is the lowest writer accepted and 1664 the highest refused; a writer of 0 passes like a
// missing one. The last case has both a refused writer and a wrong signature: it expects the
// writer's error and alert, so the writer must be checked before the signature.
TEST_F(DatabaseOpeningTest, TheWritersVersionAndTheSignatureOfACurrentStructure) {
  struct Case {
    const char* name;
    CreatedBytes writer;  // empty: no 'XXQ7' 256
    UInt16 signature;
    OSErr expected;
    Sources asked;
  } cases[] = {
      {"no writer", {}, 4444, noErr, {}},
      {"writer 0", Words({0}), 4444, noErr, {}},
      {"writer 1665", Words({1665}), 4444, noErr, {}},
      {"writer 1664", Words({1664}), 4444, kOpenRefusedReported, {"STR# 400 item 17"}},
      {"writer 1", Words({1}), 4444, kOpenRefusedReported, {"STR# 400 item 17"}},
      // Unsigned: a writer above 0x7FFF is later, not earlier.
      {"writer 0x8000", Words({0x8000}), 4444, noErr, {}},
      // The signature is the caller's to report.
      {"signature 4443", {}, 4443, kErrDamagedTableStructure, {}},
      {"refused writer first", Words({1000}), 4443, kOpenRefusedReported, {"STR# 400 item 17"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemovePseudoResourceById('XXQ7', 256, true);
    if (!c.writer.empty()) Replace('XXQ7', 256, c.writer);
    CreatedBytes prefs = Resource('PRQ7', 0);
    // Written in each case, because the record lasts from one case to the next and would otherwise
    // carry the previous signature along.
    platform::WriteBE16(&prefs[kPrSignature], c.signature);
    Replace('PRQ7', 0, prefs);
    // Starts as true, so the expectation below holds only if the check itself clears the flag,
    // also when it refuses.
    bool upgraded = true;
    EXPECT_EQ(CheckStructureFormat(&upgraded), c.expected);
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(Asked(), c.asked);
  }
}

// The byte 0x11 holds the mark, 0x10, and an unrelated bit, 0x01. Accepting must leave 0x01;
// refusing must leave 0x11, so that the next opening asks again. The question is recorded in all
// three cases, whatever the setting answers.
TEST_F(DatabaseOpeningTest, AStructureMarkedToBeConfirmedOpensOnlyWhenAccepted) {
  struct Case {
    const char* setting;  // null: unset; the daemon's policy answers
    OSErr expected;
  } cases[] = {{nullptr, kOpenRefusedReported}, {"no", kOpenRefusedReported}, {"yes", noErr}};
  const FSRef structure = Chosen("Checked.Q7B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    shell::SetServerSettingForTests(kConfirmStructureSetting, c.setting ? c.setting : "");
    // A creator that no creation would give: if it is still there after the check, the check has
    // not touched it.
    ASSERT_EQ(FSSetFinderInfo(structure, 'BAS5', 'XXXX', 0), noErr);
    // Sets the mark anew for each case, so that no case depends on what the one before it left.
    SetPrefsByte(kPrOptions3, 0x11);
    bool upgraded = false;
    EXPECT_EQ(CheckStructureFormat(&upgraded), c.expected);
    EXPECT_EQ(Asked(), Sources{"STR# 400 item 9"});
    // Accepted: the mark is gone from the saved record and the other bits
    // stay. The creator waits until the whole opening goes on
    // (TakeStructureFilesIntoUse).
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(structure, &info), noErr);
    EXPECT_EQ(Resource('PRQ7', 0).at(kPrOptions3), c.expected == noErr ? 0x01 : 0x11);
    EXPECT_EQ(info.fileCreator, OSType('XXXX'));
  }
  // Once accepted, nothing is asked again.
  bool upgraded = false;
  // Runs on what the last case left. "yes" therefore has to stay the last of the cases, since the
  // others leave the mark set.
  EXPECT_EQ(CheckStructureFormat(&upgraded), noErr);
  EXPECT_EQ(Asked(), Sources{});
}

// The format check itself supplies the missing 'Look' 128, as one byte of 5.
// EnsureOpeningDefaults, tested further down, writes 0xFF instead, so which of the two runs first
// decides the value a structure gets.
TEST_F(DatabaseOpeningTest, ACurrentStructureWithoutALookGetsTheDefaultOne) {
  RemovePseudoResourceById('Look', 128, true);
  bool upgraded = false;
  EXPECT_EQ(CheckStructureFormat(&upgraded), noErr);
  EXPECT_EQ(Resource('Look', 128), CreatedBytes{5});
}

// An upgrade ends at format 15, and a refusal must leave the format byte as it was. The declined
// case expects the same three questions as the accepted one. A missing token refuses before any
// question and in silence, while a missing entitlement shows its own alert.
TEST_F(DatabaseOpeningTest, OlderFormatsAreUpgradedOnlyBySomeoneEntitledWithAToken) {
  struct Case {
    const char* name;
    UInt8 format;
    bool token;
    bool entitled;
    const char* upgradeSetting;
    OSErr expected;
    UInt8 formatAfter;
    Sources asked;
  } cases[] = {
      {"format 12, accepted",
       12,
       true,
       true,
       "yes",
       noErr,
       15,
       {"STR# 400 item 12", "STR# 400 item 14", "ConvertConfirm"}},
      {"format 10, declined",
       10,
       true,
       true,
       "no",
       kOpenRefusedReported,
       10,
       {"STR# 400 item 12", "STR# 400 item 14", "ConvertConfirm"}},
      {"no token", 14, false, true, "yes", kOpenRefusedReported, 14, {}},
      {"neither Designer nor administrator",
       13,
       true,
       false,
       "yes",
       kOpenRefusedReported,
       13,
       {"STR# 1012 item 23"}},
      // Not one the upgrade takes: refused without a word.
      {"format 7", 7, true, true, "yes", kOpenRefusedReported, 7, {}},
      {"format 16", 16, true, true, "yes", kOpenRefusedReported, 16, {}},
      // Format 9 goes to the conversion, which refuses (logged) while no
      // converter of methods is installed.
      {"format 9", 9, true, true, "yes", kOpenRefusedReported, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case leaves 15 in the record, so each case writes its own format first.
    SetPrefsByte(kPrFormatVersion, c.format);
    sHoldsToken = c.token;
    sEntitled = c.entitled;
    shell::SetServerSettingForTests(kUpgradeStructureSetting, c.upgradeSetting);
    bool upgraded = false;
    EXPECT_EQ(CheckStructureFormat(&upgraded), c.expected);
    // The flag reports an upgrade that was carried out: it is true just for the cases that end
    // with noErr.
    EXPECT_EQ(upgraded, c.expected == noErr);
    EXPECT_EQ(Resource('PRQ7', 0).at(kPrFormatVersion), c.formatAfter);
    EXPECT_EQ(Asked(), c.asked);
  }
  // An upgraded structure is current: the next check upgrades nothing.
  SetPrefsByte(kPrFormatVersion, 12);
  shell::SetServerSettingForTests(kUpgradeStructureSetting, "yes");
  bool upgraded = false;
  ASSERT_EQ(CheckStructureFormat(&upgraded), noErr);
  // Throws away the questions of the upgrade, so the empty list expected at the end concerns the
  // second check alone.
  Asked();
  EXPECT_EQ(CheckStructureFormat(&upgraded), noErr);
  EXPECT_FALSE(upgraded);
  EXPECT_EQ(Asked(), Sources{});
}

// What the opening adds to a structure that lacks it, and what it leaves.
TEST_F(DatabaseOpeningTest, TheOpeningCompletesTheRecordsAStructureLacks) {
  // Ten method ids of 0xFFFF, the value that stands for an id not given.
  const CreatedBytes none(20, 0xFF);
  // The table of method ids is filled up to ten entries of two bytes and keeps the whole ones it
  // had: 13 bytes hold six ids, and the odd byte 0x33 is dropped. A choice list table of 9 bytes
  // is replaced by 50 zero bytes, while one of 10 bytes stays as it is.
  struct Case {
    const char* name;
    ResType type;
    SInt16 id;
    CreatedBytes before;  // empty with `remove`: missing
    bool remove;
    CreatedBytes after;
  } cases[] = {
      {"no method ids", 'DBPR', 0, {}, true, none},
      {"six method ids", 'DBPR', 0, Words({1, 2, 3, 4, 5, 6}), false,
       Words({1, 2, 3, 4, 5, 6, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
      // A cut entry is no method.
      {"six and a half",
       'DBPR',
       0,
       {0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0x33},
       false,
       Words({7, 8, 9, 10, 11, 12, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
      {"ten method ids", 'DBPR', 0, Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), false,
       Words({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"no choice lists", 'LEQ7', 0, {}, true, CreatedBytes(50, 0)},
      {"a short choice list table", 'LEQ7', 0, CreatedBytes(9, 7), false, CreatedBytes(50, 0)},
      {"a choice list table", 'LEQ7', 0, CreatedBytes(10, 7), false, CreatedBytes(10, 7)},
      {"no look", 'Look', 128, {}, true, CreatedBytes{0xFF}},
      {"a look", 'Look', 128, CreatedBytes{3}, false, CreatedBytes{3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Missing and empty are different states, and `before` is empty for a missing record; the flag
    // says which of the two is meant.
    if (c.remove)
      RemovePseudoResourceById(c.type, c.id, true);
    else
      Replace(c.type, c.id, c.before);
    EnsureOpeningDefaults();
    EXPECT_EQ(Resource(c.type, c.id), c.after);
  }
}

// The records made at the creation serve as the expected bytes, so the opening has to write the
// same defaults as the creation does.
TEST_F(DatabaseOpeningTest, MissingSchedulerAndFontSettingsAreWritten) {
  const CreatedBytes scheduler = Resource('schd', 2);
  const CreatedBytes fonts = Resource('xfon', 0);
  // Makes sure there is something to compare: with empty originals, the comparisons at the end
  // could hold without any settings having been written.
  ASSERT_EQ(scheduler.size(), 26u);
  ASSERT_FALSE(fonts.empty());
  RemovePseudoResourceById('schd', 2, true);
  RemovePseudoResourceById('xfon', 0, true);
  EnsureOpeningDefaults();
  EXPECT_EQ(Resource('schd', 2), scheduler);
  EXPECT_EQ(Resource('xfon', 0), fonts);
}

// Step 19: a current structure opens only for a process holding a token;
// the refusal is silent (the log says why).
TEST_F(DatabaseOpeningTest, ACurrentStructureOpensOnlyForAProcessHoldingAToken) {
  for (const bool token : {true, false}) {
    SCOPED_TRACE(token);
    // The installed hook reads the flag when it is called, so changing it here is enough.
    // Everything else about the structure stays the same between the two rounds.
    sHoldsToken = token;
    bool upgraded = false;
    EXPECT_EQ(CheckStructureFormat(&upgraded), token ? OSErr(noErr) : OSErr(kOpenRefusedReported));
    EXPECT_EQ(Asked(), Sources{});
  }
}

// A header and a type list as a structure file holds them: `types` types of
// `entries` entries of `entryBytes` each; the length stored in the header is
// the walk's with `storedEntryBytes`.
CreatedBytes StructureFileImage(UInt32 tag, SInt16 types, SInt16 entries, size_t entryBytes,
                                size_t storedEntryBytes) {
  // The type list begins at byte 64, behind the header fields filled in below; the bytes between
  // them stay zero.
  constexpr size_t kListAt = 64;
  // A list is a 2-byte count, then for each type 6 bytes and its entries. Two types of three
  // entries take 2 + 2 * (6 + 48) = 110 bytes with 16-byte entries, and 2 + 2 * (6 + 60) = 134
  // with 20-byte ones.
  const size_t walked = 2 + size_t(types) * (6 + size_t(entries) * entryBytes);
  const size_t stored = 2 + size_t(types) * (6 + size_t(entries) * storedEntryBytes);
  // Room for the longer of the two lengths and 64 bytes more, so the length stored in the header
  // does not reach past the end of the image even when it disagrees with the list.
  CreatedBytes b(kListAt + std::max(walked, stored) + 64, 0);
  // The header is the tag at 0, the length of the whole image at 4, the position of the list at 8,
  // zero at 12 and the length of the list at 16, all high byte first.
  platform::WriteBE32(&b[0], tag);
  platform::WriteBE32(&b[4], UInt32(b.size()));
  platform::WriteBE32(&b[8], kListAt);
  platform::WriteBE32(&b[12], 0);
  platform::WriteBE32(&b[16], UInt32(stored));
  size_t at = kListAt;
  platform::WriteBE16(&b[at], UInt16(types));
  at += 2;
  // Each type is its entry count, its four-character type and then its entries, which stay zero:
  // these tests depend on their size and not on their content.
  for (SInt16 t = 0; t < types; ++t) {
    platform::WriteBE16(&b[at], UInt16(entries));
    platform::WriteBE32(&b[at + 2], 'TYP0' + UInt32(t));
    at += 6 + size_t(entries) * entryBytes;
  }
  return b;
}

// With the tag 'DDUU', the older kind is the one whose list comes to the stored length when walked
// with 16-byte entries. One type of two entries gives 40 bytes at 16 and 48 at 20; stored as if
// with 17 it is 42, which fits neither. Two types without entries give 14 at any entry size, so
// the structure counts as current.
TEST_F(DatabaseOpeningTest, TheOlderKindIsToldByTheSizeOfItsTypeEntries) {
  struct Case {
    const char* name;
    CreatedBytes bytes;
    bool older;
  } cases[] = {
      {"DDUU, 16-byte entries", StructureFileImage('DDUU', 2, 3, 16, 16), true},
      {"DDUU, 20-byte entries", StructureFileImage('DDUU', 2, 3, 20, 20), false},
      {"DDUX, 16-byte entries", StructureFileImage('DDUX', 2, 3, 16, 16), false},
      // A list of empty types walks whole both ways: nothing tells it older.
      {"DDUU, no entries", StructureFileImage('DDUU', 2, 0, 16, 16), false},
      {"DDUU, a length that fits neither", StructureFileImage('DDUU', 1, 2, 16, 17), false},
      {"the tag of a foreign file", StructureFileImage('UUDD', 1, 2, 16, 16), false},
      {"shorter than a header", CreatedBytes{'D', 'D', 'U', 'U'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/Kind.Q7B";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // check opens the file by its path. Truncating removes the image of the case before.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
    EXPECT_EQ(IsOlderKindStructure(path), c.older);
  }
  // A structure the regular writer made is current, whatever its tag says.
  const std::string made = dir_ + "/Checked.Q7B";
  // The check reads the file on disk, so changes still held in memory are written out first.
  UpdatePseudoResFile(CurPseudoResFile());
  EXPECT_FALSE(IsOlderKindStructure(made));
  // A file that does not exist is not reported as older; this check leaves the missing file for
  // others to report.
  EXPECT_FALSE(IsOlderKindStructure(dir_ + "/Missing.Q7B"));
}

TEST_F(DatabaseOpeningTest, AnOlderKindOfStructureGoesToItsConversion) {
  const std::string path = dir_ + "/Old.Q7B";
  const CreatedBytes older = StructureFileImage('DDUU', 1, 1, 16, 16);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(older.data()), std::streamsize(older.size()));
  // No conversion yet: refused as a version this server cannot open.
  EXPECT_EQ(CheckStructureFileKind(path), kOpenVersionRefused);
  // Static, because the hook outlives the statement that installs it and its lambda uses them
  // without a capture.
  static std::string sConverted;
  static OSErr sAnswer;
  // Stands in for the conversion: it notes the path it was given, which must be in colon form
  // although the check takes a POSIX path, and returns the answer chosen by the loop below.
  CurrentOpeningStepHooks().convertStructure = [](const std::string& colonPath) {
    sConverted = colonPath;
    return sAnswer;
  };
  // The conversion's answer has to reach the caller unchanged, an I/O error as well as a refusal.
  for (const OSErr answer : {OSErr(noErr), OSErr(kOpenVersionRefused), OSErr(ioErr)}) {
    sAnswer = answer;
    sConverted.clear();
    EXPECT_EQ(CheckStructureFileKind(path), answer);
    EXPECT_EQ(sConverted, platform::ColonPathFromPosix(path));
  }
  // A current file is not converted.
  sConverted.clear();
  EXPECT_EQ(CheckStructureFileKind(dir_ + "/Checked.Q7B"), noErr);
  EXPECT_EQ(sConverted, "");
}

// Opening the resource file also puts it in use as file 2, which AUseRsrcFile confirms by giving
// back the same reference. When the file is missing the error is fnfErr and no alert is shown.
TEST_F(DatabaseOpeningTest, TheStructureDoesNotOpenWithoutItsResourceFile) {
  const std::string structure = dir_ + "/Checked.Q7B";
  SInt16 ref = 0;
  ASSERT_EQ(OpenStructureResourceFile(structure, &ref), noErr);
  EXPECT_GT(ref, 0);
  {
    AUseRsrcFile use(2);
    EXPECT_EQ(use.RefNum(), ref);
  }
  // Set to 0 so that the -1 expected below must have been written by the failing call.
  ref = 0;
  EXPECT_EQ(OpenStructureResourceFile(dir_ + "/Other.Q7B", &ref), fnfErr);
  EXPECT_EQ(ref, -1);
  EXPECT_EQ(Asked(), Sources{});
}

// 'cmps' -1 holds the mode the indexes were built with and 'cmps' -2 the one wanted.
// PrepareDataFileOpening compares the two, and RecordComparisonMode makes the wanted mode the
// built one. With no built mode and 126 wanted a rebuild is due; afterwards 'cmps' -1 holds 126
// and the next opening finds no change.
TEST_F(DatabaseOpeningTest, TheComparisonModesDecideTheRebuildAndAreRecordedAfterIt) {
  struct Case {
    const char* name;
    SInt32 built;   // -99: no 'cmps' -1
    SInt32 wanted;  // -99: no 'cmps' -2
    bool changed;
  } cases[] = {
      {"none stored", -99, -99, false},
      {"the same", 128, 128, false},
      {"another wanted", 0, 130, true},
      {"wanted, never built", -99, 126, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both records are removed before either is written, so that -99 leaves a record truly missing
    // and not holding the value of the case before.
    for (const auto& [id, value] : {std::pair<SInt16, SInt32>{-1, c.built}, {-2, c.wanted}}) {
      RemovePseudoResourceById('cmps', id, true);
      if (value != -99) {
        ASSERT_EQ(WritePrefLong('cmps', id, value), noErr);
      }
    }
    PrepareDataFileOpening();
    EXPECT_EQ(ComparisonModeChanged(), c.changed);
    RecordComparisonMode();
    // The default of -99 tells a record that was not written from one holding 0, the mode recorded
    // when none is wanted.
    EXPECT_EQ(ReadPrefLong('cmps', -1, -99), c.wanted == -99 ? 0 : c.wanted);
    EXPECT_FALSE(ComparisonModeChanged());
    // The next opening finds nothing to rebuild.
    PrepareDataFileOpening();
    EXPECT_FALSE(ComparisonModeChanged());
  }
}

TEST_F(DatabaseOpeningTest, TheRunSettingsAreReadWithTheirDefaults) {
  // What the hook received last. The lambda captures nothing, so it can reach these only because
  // they are static.
  static bool sReconnect, sPublish;
  static UInt16 sPort;
  CurrentOpeningStepHooks().setBuiltInComponentOptions = [](bool reconnect, bool publish,
                                                            UInt16 port) {
    sReconnect = reconnect;
    sPublish = publish;
    sPort = port;
  };
  // Clears the stored settings, so the first read shows the defaults and not what the creation
  // wrote.
  for (const ResType type :
       {'dusr', 'umod', 'creg', 'AUre', 'FEc3', 'FEsu', 'afgn', 'tmpm', 'tmpf', 'PUBL', 'SEpo'})
    RemovePseudoResourceById(type, -1, true);
  ReadDatabaseRunSettings();
  // Taken once and used again after the second read: RunSettings() has to go on answering the same
  // object, updated in place.
  const DatabaseRunSettings& s = RunSettings();
  EXPECT_EQ(s.defaultUser, 0);
  EXPECT_EQ(s.userMode, 0);
  EXPECT_EQ(s.clientRegistration, 0);
  EXPECT_FALSE(s.autoReconnect);
  EXPECT_EQ(s.runtimeOption, 2);
  EXPECT_FALSE(s.useTemporaryFolder);
  EXPECT_EQ(shell::FormulaSettings().allowEverything, 0);
  EXPECT_EQ(shell::FormulaSettings().allowEverythingToAdmins, 0);
  EXPECT_EQ(s.port, 19813);
  EXPECT_EQ(s.defaultFolder, dir_);
  EXPECT_FALSE(s.defaultFolderFromSetting);
  // Reading the settings also hands three of them to the built-in components. By default these are
  // no reconnection, publishing on and port 19813.
  EXPECT_EQ((std::tuple{sReconnect, sPublish, sPort}), (std::tuple{false, true, UInt16(19813)}));

  // Chosen so that every setting asserted after the second read differs from its default: the port
  // goes from 19813 to 20001, the runtime option from 2 to 0. A setting that was not read again
  // would show.
  const std::pair<ResType, SInt32> stored[] = {
      {'dusr', 3}, {'umod', 1}, {'creg', 1}, {'AUre', 1},     {'FEc3', 1},
      {'FEsu', 7}, {'afgn', 0}, {'PUBL', 0}, {'SEpo', 20001},
  };
  for (const auto& [type, value] : stored) ASSERT_EQ(WritePrefLong(type, -1, value), noErr);
  ReadDatabaseRunSettings();
  EXPECT_EQ(s.defaultUser, 3);
  EXPECT_EQ(s.userMode, 1);
  EXPECT_EQ(s.clientRegistration, 1);
  EXPECT_TRUE(s.autoReconnect);
  EXPECT_EQ(s.runtimeOption, 0);
  EXPECT_EQ(shell::FormulaSettings().allowEverything, 1);
  EXPECT_EQ(shell::FormulaSettings().allowEverythingToAdmins, 1);
  EXPECT_EQ(s.port, 20001);
  EXPECT_EQ((std::tuple{sReconnect, sPublish, sPort}), (std::tuple{true, false, UInt16(20001)}));
}

// The setting moves the folder only when 'tmpm' is on and the path has more than one character;
// otherwise the default stays dir_. The new folder need not exist. Colon paths and POSIX paths are
// both taken, and a trailing slash is dropped: "/posix/" gives "/posix".
TEST_F(DatabaseOpeningTest, TheTemporaryFolderSettingMovesTheDefaultFolder) {
  const std::string colonDir = platform::ColonPathFromPosix(dir_);
  struct Case {
    const char* name;
    SInt32 use;          // 'tmpm'
    std::string path;    // 'tmpf'
    std::string folder;  // expected, relative to dir_ ("" for dir_ itself)
  } cases[] = {
      {"not used", 0, colonDir + ":tmp", ""},
      {"used", 1, colonDir + ":tmp", "/tmp"},
      {"used, a folder not made yet", 1, colonDir + ":later:on", "/later/on"},
      {"used, one character", 1, ":", ""},
      {"used, empty", 1, "", ""},
      {"used, a POSIX path", 1, dir_ + "/posix/", "/posix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(WritePrefLong('tmpm', -1, c.use), noErr);
    // A Pascal string made by hand: the length in byte 0, the characters after it. The length byte
    // counts to 255, so the test folder's path has to leave room for the longest suffix.
    Str255 text{};
    text[0] = UInt8(c.path.size());
    std::memcpy(text + 1, c.path.data(), c.path.size());
    ASSERT_EQ(WritePrefString('tmpf', -1, text), noErr);
    ReadDatabaseRunSettings();
    EXPECT_EQ(RunSettings().defaultFolder, dir_ + c.folder);
    EXPECT_EQ(RunSettings().defaultFolderFromSetting, !c.folder.empty());
    // The stored text is kept as it was given, even when the setting is off or the path is
    // unusable.
    EXPECT_EQ(RunSettings().temporaryFolder, c.path);
  }
}

// The item numbers do not follow the results: 1 shows item 4, 2 shows item 5 and 3 shows item 3.
// The result itself goes back to the caller unchanged.
TEST_F(DatabaseOpeningTest, RefusedModulesShowTheirAlert) {
  static SInt16 sResult;
  CurrentOpeningStepHooks().loadModules = [] { return sResult; };
  const std::pair<SInt16, Sources> cases[] = {
      {0, {}}, {1, {"STR# 444 item 4"}}, {2, {"STR# 444 item 5"}}, {3, {"STR# 444 item 3"}}};
  for (const auto& [result, asked] : cases) {
    SCOPED_TRACE(result);
    sResult = result;
    EXPECT_EQ(LoadStructureModules(), result);
    EXPECT_EQ(Asked(), asked);
  }
  // Without a hook there is nothing to load, which counts as success. Clearing it also takes away
  // a pointer to this test's lambda.
  CurrentOpeningStepHooks().loadModules = nullptr;
  EXPECT_EQ(LoadStructureModules(), 0);
}

// Before the data file's index keys are checked, the structure's own sort
// order is the one in force and the program's sorted lists follow it; the
// comparison mode in force is the structure's 'DICS', whatever the order.
TEST_F(DatabaseOpeningTest, TheStructuresSortOrderIsSelectedBeforeTheDataFile) {
  static int sResorts;
  // Set here as well as by its definition, since a static local is initialised once per process
  // and a repeated test would go on counting.
  sResorts = 0;
  SortOrderSettingsHooks().resortLists = [] { ++sResorts; };
  for (const SInt16 code : {SInt16(0), kDefaultSortOrderCode}) {
    for (const SInt16 mode : {SInt16(0), SInt16(130)}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(mode));
      ASSERT_EQ(WritePrefWord('TRI2', -3, code), noErr);
      ASSERT_EQ(WritePrefWord('DICS', -1, mode), noErr);
      SelectSortOrder(false);
      // Zeroed after SelectSortOrder, so a re-sort caused by that call is not counted and the 1
      // expected below belongs to PrepareDataFileOpening.
      sResorts = 0;
      PrepareDataFileOpening();
      EXPECT_EQ(SortOrderSettings().currentSide, 1);
      // Despite its name, this field must hold the mode from 'DICS' and not the order's code from
      // 'TRI2'. The two loops pair both codes with both modes to keep them apart.
      EXPECT_EQ(TextSettings().database.sortOrderCode, mode);
      EXPECT_EQ(sResorts, 1);
    }
  }
}

// The application's date range setting ('SHDT' 1 of the preferences, which
// an upgraded structure may just have written) is in force before the data
// file opens: dates go through the 32-bit calls when it is set.
TEST_F(DatabaseOpeningTest, TheDateRangeSettingIsInForceBeforeTheDataFile) {
  // The setting lives in the application's preferences, so the test points them at a file of its
  // own in a temporary folder.
  const std::string folder = platform::test::MakeTempFolder("q7daterange");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(platform::CreateResFileAtPath(folder + "/Prefs"), noErr);
  SetPreferencesFilePath(folder + "/Prefs");
  for (const SInt16 stored : {SInt16(1), SInt16(0)}) {
    SCOPED_TRACE(stored);
    // Starts from the opposite of what is stored: with 1 stored it is false. The expectation can
    // then hold only if the opening has set it.
    TextSettings().database.shortDateRange = stored == 0;
    ASSERT_EQ(WritePrefWord('SHDT', 1, stored), noErr);
    PrepareDataFileOpening();
    EXPECT_EQ(TextSettings().database.shortDateRange, stored != 0);
  }
  // The path is cleared before the folder goes, so the preferences do not point at a removed file.
  SetPreferencesFilePath("");
  EXPECT_TRUE(platform::test::RemoveTempFolder(folder));
}

// Format 9 is converted in the open structure when the settings agree, and
// the opening goes on with the current format; declined, nothing changes.
TEST_F(DatabaseOpeningTest, AFormatNineStructureIsConvertedWhenTheSettingsAgree) {
  // Lets every method pass as converted. Without a converter a format 9 structure is refused
  // before the settings are asked, as the test of the older formats shows.
  CurrentConversionLanguageHooks().convertOlderMethod = [](SInt16) { return OSErr(noErr); };
  struct Case {
    const char* setting;
    OSErr expected;
    UInt8 formatAfter;
  } cases[] = {{"no", kOpenRefusedReported, 9}, {"yes", noErr, 15}};
  const FSRef structure = Chosen("Checked.Q7B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SetPrefsByte(kPrFormatVersion, 9);
    ASSERT_EQ(FSSetFinderInfo(structure, 'BAS5', 'XXXX', 0), noErr);
    shell::SetServerSettingForTests(kConvertStructureSetting, c.setting);
    // A conversion is not reported as an upgrade: the flag must end as false although the format
    // goes from 9 to 15.
    bool upgraded = true;
    EXPECT_EQ(CheckStructureFormat(&upgraded), c.expected);
    EXPECT_FALSE(upgraded);
    EXPECT_EQ(Resource('PRQ7', 0).at(kPrFormatVersion), c.formatAfter);
    // The fixture's tables and users are of the current layouts, which the
    // check of an older structure reports: accepted, the confirmation of
    // those problems is asked too.
    const Sources asked = c.expected == noErr ? Sources{"ConvertDatabase", "ConvertConfirm"}
                                              : Sources{"ConvertDatabase"};
    EXPECT_EQ(Asked(), asked);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(structure, &info), noErr);
    // The conversion sets the file's creator itself, while a declined one leaves it. This differs
    // from the confirm-before-use mark, where the creator waits.
    EXPECT_EQ(info.fileCreator, c.expected == noErr ? OSType('Q706') : OSType('XXXX'));
    if (c.expected == noErr) {
      EXPECT_EQ(Resource('PRQ7', 0).at(kPrFormEventOption), 1);
    }
  }
  // These hooks and the setting are global. Left in place, they would let the format 9 case of
  // another test succeed where it expects a refusal.
  CurrentConversionLanguageHooks() = {};
  shell::SetServerSettingForTests(kConvertStructureSetting, "");
}

// A format-9 structure that cannot be written is not converted: error 5,
// its alert, and nothing written.
TEST_F(DatabaseOpeningTest, AFormatNineStructureThatCannotBeWrittenIsRefused) {
  // With a converter installed and the setting at "yes", the read-only file is the one obstacle
  // left between the structure and its conversion.
  CurrentConversionLanguageHooks().convertOlderMethod = [](SInt16) { return OSErr(noErr); };
  shell::SetServerSettingForTests(kConvertStructureSetting, "yes");
  SetPrefsByte(kPrFormatVersion, 9);
  CPseudoResFile* writable = GetBaseFile();
  const SInt16 current = CurPseudoResFile();
  // Opens the same file a second time, read-only, and makes that copy the base file, so the check
  // meets a structure it cannot write while the fixture's own remains open.
  const SInt16 readOnly =
      OpenPseudoResFile(platform::ColonPathFromPosix(dir_ + "/Checked.Q7B"), true);
  ASSERT_GT(readOnly, 0);
  SetBaseFile(FindPseudoResFile(readOnly));
  // Taken after the format byte was set to 9, so the comparison at the end covers just what the
  // check does.
  const CreatedBytes before = creationtest::CreatedFileBytes(dir_ + "/Checked.Q7B");
  bool upgraded = false;
  EXPECT_EQ(CheckStructureFormat(&upgraded), kOpenCannotConvert);
  EXPECT_EQ(Asked(), Sources{"STR# 400 item 3"});
  EXPECT_EQ(Resource('PRQ7', 0).at(kPrFormatVersion), 9);
  ClosePseudoResFile(readOnly, false);
  // The base file and the current file are put back before the test ends, since the fixture's
  // teardown still works with the structure it created.
  SetBaseFile(writable);
  UsePseudoResFile(current);
  // Compares the whole file byte for byte, which would also reveal a write outside the 'PRQ7'
  // record.
  EXPECT_EQ(creationtest::CreatedFileBytes(dir_ + "/Checked.Q7B"), before);
  CurrentConversionLanguageHooks() = {};
  shell::SetServerSettingForTests(kConvertStructureSetting, "");
}

}  // namespace
