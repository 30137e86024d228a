// Structure and data pairing: the keys on both sides, who may pair a data
// file that has none, old data files that keep their key in the companion
// resource file, the XML preferences inside the data file, and the stored
// data path relative to the structure.
#include "engine/structure/StructureDataPairing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/DataResources.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Resources.h"

namespace {

// Joins DataFileTest's data file with a structure held in volume_. SetUp makes that structure the
// base file and records every alert, so a test can check both the answer and what the user was
// told.
class PairingTest : public DataFileTest {
 protected:
  void SetUp() override {
    current_ = this;
    DataFileTest::SetUp();
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    structure_ = CreatePseudoResFile("Disk:Bases:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
    // The default hooks refuse a token, authority, confirmation and a typed key, so a test has to
    // grant each answer it relies on. Only the alert is replaced, and it goes through current_
    // because a lambda with a capture does not convert to a plain function pointer.
    StructurePairingServices() = PairingServices{};
    StructurePairingServices().alert = [](SInt16 list, SInt16 item) {
      current_->alerts_.push_back({list, item});
    };
  }
  void TearDown() override {
    StructurePairingServices() = PairingServices{};
    engine_structure::ResetForTests();
    // The base file is cleared before the loop deletes the files, or it would be left pointing at
    // a deleted one. The loop ends only because deleting a file also takes it out of AllFiles.
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    // volume_ and clock_ are members of the fixture, so the global pointers to them must be
    // cleared before it is destroyed.
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    DataFileTest::TearDown();
  }
  // Makes later reads come from what was written to the file, not from state kept in memory.
  // AttachDataFile does not judge the pairing keys, so this also works after a refused check. A
  // failed ASSERT here leaves only this method; the calling test runs on.
  void Reopen() {
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  }

  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
  SInt16 structure_ = 0;
  std::vector<std::pair<SInt16, SInt16>> alerts_;
  // The test running, for the hooks (plain functions).
  static inline PairingTest* current_ = nullptr;
};

TEST_F(PairingTest, KeysDecideWhoOpensTheDataFile) {
  struct Case {
    const char* what;
    const char* structureKey;
    const char* dataKey;
    bool token, admin, confirm;
    const char* typed;  // null: the dialog is cancelled
    bool passes;
    OSErr code;
    std::pair<SInt16, SInt16> alert;  // {0, 0}: none
    const char* dataKeyAfter;
  };
  // From "no token" to "wrong key typed", each row turns one answer against pairing and leaves the
  // others in favour, so the code and alert show which step refused. The row "different keys"
  // grants everything and is still refused: no answer overrides a key that differs. Typing "k" for
  // "K" fails, so case counts.
  const Case cases[] = {
      {"no key either side", "", "", false, false, false, nullptr, true, 0, {0, 0}, ""},
      {"key only in the data file", "", "K", true, true, true, "K", false, 125, {169, 1}, "K"},
      {"same keys", "K", "K", false, false, false, nullptr, true, 0, {0, 0}, "K"},
      {"different keys", "K", "J", true, true, true, "K", false, 125, {169, 1}, "J"},
      {"no token", "K", "", false, true, true, "K", false, 3, {1012, 22}, ""},
      {"neither Designer nor administrator",
       "K",
       "",
       true,
       false,
       true,
       "K",
       false,
       3,
       {1012, 23},
       ""},
      {"pairing not confirmed", "K", "", true, true, false, "K", false, 125, {169, 1}, ""},
      {"dialog cancelled", "K", "", true, true, true, nullptr, false, 125, {169, 1}, ""},
      {"wrong key typed", "K", "", true, true, true, "k", false, 125, {169, 1}, ""},
      {"key typed", "K", "", true, true, true, "K", true, 0, {0, 0}, "K"},
  };
  // The case running, for the hooks (plain functions).
  static const Case* running;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running = &c;
    // Each row needs a newly formatted data file, or a key stored by an earlier row would still be
    // there. The structure is shared by all rows.
    ASSERT_EQ(FormatOne(), noErr);
    alerts_.clear();
    // An empty key is written too: it replaces the previous row's key and then reads as missing.
    // On the data file's side, no key means that none is ever set.
    ASSERT_EQ(WritePairingKey(c.structureKey), noErr);
    if (*c.dataKey) {
      ASSERT_EQ(SetDataPairingKey(c.dataKey), noErr);
    }
    PairingServices& s = StructurePairingServices();
    s.ensureToken = [] { return running->token; };
    s.userIsDesignerOrAdmin = [] { return running->admin; };
    s.confirmPairing = [] { return running->confirm; };
    s.askDataKey = [](const std::string& structureKey,
                      const std::string& dataKey) -> std::optional<std::string> {
      // These checks run only in rows that reach the dialog, which happens only while the data
      // file has no key. They must be EXPECT: ASSERT returns void and would not compile in a
      // function that returns a value.
      EXPECT_EQ(structureKey, running->structureKey);
      EXPECT_EQ(dataKey, "");
      if (!running->typed) return std::nullopt;
      return std::string(running->typed);
    };
    // A value that no row expects, so a row that passes proves that the check itself set the error
    // to 0.
    LastFileError() = -1;
    EXPECT_EQ(CheckStructureDataPairing(false, Ref("Base.Q7D")), c.passes);
    EXPECT_EQ(LastFileError(), c.code);
    if (c.alert.first) {
      EXPECT_EQ(alerts_, (std::vector<std::pair<SInt16, SInt16>>{c.alert}));
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    // Reading the key after a reopening shows what the check stored. In the row "key typed" the
    // data file began without a key and now holds "K"; in the refused rows it is unchanged.
    Reopen();
    std::string after;
    IgnoreError(GetDataPairingKey(&after), "a data file without a key reads as empty");
    EXPECT_EQ(after, c.dataKeyAfter);
    ASSERT_EQ(CloseDataSegments(), noErr);
  }
}

TEST_F(PairingTest, HeadlessServerNeverPairsAKeylessDataFile) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(WritePairingKey("secret"), noErr);
  // Also drops the fixture's recording alert, leaving the services as they are when nothing fills
  // them.
  StructurePairingServices() = PairingServices{};
  EXPECT_FALSE(CheckStructureDataPairing(false, Ref("Base.Q7D")));
  // The code is 3 and not 125 because the default ensureToken already answers no, as in the row
  // "no token" above; the later questions are not what refuses here.
  EXPECT_EQ(LastFileError(), 3);
  std::string key;
  // The refusal must not leave the structure's key behind in the data file.
  EXPECT_EQ(GetDataPairingKey(&key), -1);
}

TEST_F(PairingTest, OldDataFilesKeepTheirKeyInTheCompanion) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(WritePairingKey("K"), noErr);
  const SInt16 res = CreateDataResFile(Ref("Base.Q7D"));
  ASSERT_NE(res, -1);
  // The key is stored as a Pascal string: a length byte of 1, then the character. AddResource
  // hands the handle over to the resource file, so the test does not dispose of it.
  Handle h = NewHandle(2);
  (*h)[0] = 1;
  (*h)[1] = 'K';
  // AddResource adds to the current resource file, so the companion has to be made current first.
  UseResFile(res);
  AddResource(h, 'WEDD', 0, nullptr);
  UpdateResFile(res);
  CloseResFile(res);

  EXPECT_TRUE(CheckStructureDataPairing(true, Ref("Base.Q7D")));
  ASSERT_EQ(WritePairingKey("J"), noErr);
  EXPECT_FALSE(CheckStructureDataPairing(true, Ref("Base.Q7D")));
  EXPECT_EQ(LastFileError(), 125);

  // Once converted, the key moves into the data file's preferences.
  ASSERT_EQ(RecordStructureDataPairing(Ref("Base.Q7D")), noErr);
  std::string key;
  // The structure's key is "J" by now, so reading "K" proves that the key came from the companion
  // and was not copied from the structure.
  ASSERT_EQ(GetDataPairingKey(&key), noErr);
  EXPECT_EQ(key, "K");
  const SInt16 again = OpenDataResFile(Ref("Base.Q7D"), fsRdPerm);
  ASSERT_NE(again, -1);
  // Get1Resource searches only the current file. Finding nothing there shows that the key was
  // moved, not copied.
  UseResFile(again);
  EXPECT_EQ(Get1Resource('WEDD', 0), nullptr);
  CloseResFile(again);
}

TEST_F(PairingTest, OpeningRefusesADataFileOfAnotherStructure) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(SetDataPairingKey("other"), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(WritePairingKey("mine"), noErr);
  OpeningHooks() = DataFileOpeningHooks{};
  bool rebuild = false;
  SInt16 index = 0;
  EXPECT_EQ(OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index), 125);
  // A refused opening must not leave the data file attached.
  EXPECT_FALSE(DataFile().open);
  // With the same key it opens and records the structure's path.
  ASSERT_EQ(WritePairingKey("other"), noErr);
  ASSERT_EQ(OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index), noErr);
  // Nothing here calls RecordStructurePath, so the path can only have been stored by the opening
  // itself.
  std::string path;
  ASSERT_EQ(GetStructurePath(&path), noErr);
  EXPECT_EQ(path, "Disk:Bases:Base.Q7B");
}

TEST_F(PairingTest, PreferencesSurviveRewritesAndDamage) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(SetDataPairingKey("K"), noErr);
  // The header holds the address of the preferences text as a big-endian number, with -1 when
  // there is none.
  const SInt32 first = SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsAddress));
  ASSERT_NE(first, -1);
  // A longer text moves to new space; the old space is free again.
  const std::string longPath = "Disk:" + std::string(300, 'p') + ":Base.Q7B";
  ASSERT_EQ(SetStructurePath(longPath), noErr);
  const SInt32 moved = SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsAddress));
  EXPECT_NE(moved, first);
  Reopen();
  std::string key, path;
  // The key and the path share one text, so the rewrite that stored the longer path had to carry
  // the key along.
  ASSERT_EQ(GetDataPairingKey(&key), noErr);
  EXPECT_EQ(key, "K");
  ASSERT_EQ(GetStructurePath(&path), noErr);
  EXPECT_EQ(path, longPath);

  // A text that does not parse is discarded and its space freed.
  const SInt32 length = SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsLength));
  std::vector<UInt8> junk(size_t(length), '<');
  ASSERT_EQ(WriteDataAt(moved, junk.data(), length), noErr);
  Reopen();
  EXPECT_EQ(GetDataPairingKey(&key), -1);
  EXPECT_EQ(SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsAddress)), -1);
  ASSERT_EQ(SetDataPairingKey("again"), noErr);
  Reopen();
  ASSERT_EQ(GetDataPairingKey(&key), noErr);
  EXPECT_EQ(key, "again");

  // A length beyond the segment is never read: the object is disabled.
  platform::WriteBE32(engine_data::DataFileForTests().header + kHdrPrefsLength, 0x7FFFFFF0);
  // The length was changed only in memory; unless the header is written, the reopening would read
  // the old one.
  ASSERT_EQ(WriteDataFileHeader(), noErr);
  Reopen();
  EXPECT_EQ(GetDataPairingKey(&key), -1);
  EXPECT_EQ(DataFilePrefs()->GetState(), VPrefsXMLData::kReadFailed);
  // Unlike a text that does not parse, which is dropped so that a new key can be stored, a failed
  // read also refuses writing.
  EXPECT_EQ(SetDataPairingKey("x"), -1);
}

TEST_F(PairingTest, StoredDataPathFollowsTheStructureFolder) {
  struct Case {
    const char* structure;
    const char* data;
    const char* stored;
  };
  // The last row shares the characters "Disk:Bases" with the structure's folder but lies outside
  // it, so the comparison has to take in the colon that ends the folder name.
  const Case cases[] = {
      {"Disk:Bases:Base.Q7B", "Disk:Bases:Base.Q7D", ":Base.Q7D"},
      {"Disk:Bases:Base.Q7B", "Disk:Bases:Data:Base.Q7D", ":Data:Base.Q7D"},
      {"Disk:Bases:Base.Q7B", "Disk:Other:Base.Q7D", "Disk:Other:Base.Q7D"},
      {"Disk:Bases:Base.Q7B", "Disk:BasesToo:Base.Q7D", "Disk:BasesToo:Base.Q7D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(DataPathForStructure(c.structure, c.data), c.stored);
    // The way back must give the original path for both forms: a relative one is joined to the
    // folder, a full one comes back unchanged.
    EXPECT_EQ(ResolveStoredDataPath(c.structure, c.stored), c.data);
  }
  // A relative path follows a structure that has moved to another folder. One that begins with a
  // backslash is resolved in the same way, its backslashes becoming colons.
  EXPECT_EQ(ResolveStoredDataPath("Disk:Moved:Base.Q7B", ":Base.Q7D"), "Disk:Moved:Base.Q7D");
  EXPECT_EQ(ResolveStoredDataPath("Disk:B:Base.Q7B", "\\Data\\Base.Q7D"), "Disk:B:Data:Base.Q7D");

  std::string path;
  EXPECT_EQ(ReadStoredDataPath(&path), -1);
  // The accented letter is one UTF-16 unit, so the path counts 1 + 7 + 1 + 8 = 17 characters, or
  // 34 bytes.
  ASSERT_EQ(WriteStoredDataPath(":Données:Base.Q7D"), noErr);
  // Stored as UTF-16, two bytes a character.
  EXPECT_EQ(GetPseudoResourceSize('DTPT', -1), 2 * 17);
  ASSERT_EQ(ReadStoredDataPath(&path), noErr);
  EXPECT_EQ(path, ":Données:Base.Q7D");
}

}  // namespace

namespace {

// Without pairing keys, the identity binds a structure and its data files:
// the first opening that passes records it on both sides (a structure that
// has none adopts the data file's), and a data file of another structure's
// identity is refused before anything is written to it.
TEST_F(PairingTest, WithoutKeysTheRecordedIdentityDecides) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  OpeningHooks() = DataFileOpeningHooks{};
  // Builds a Pascal string, the length byte first and the characters after it, so an identity may
  // have at most 255 characters.
  const auto setStructureIdentity = [](const std::string& id) {
    Str255 s = {UInt8(id.size())};
    std::memcpy(s + 1, id.data(), id.size());
    ASSERT_EQ(WritePrefString('STID', -1, s), noErr);
  };
  bool rebuild = false;
  SInt16 index = 0;
  ASSERT_EQ(OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index), noErr);
  std::string mine;
  ASSERT_EQ(ReadStructureIdentity(&mine), noErr);
  EXPECT_EQ(mine.size(), 16u);
  EXPECT_EQ(DataFileStructureIdentity(), mine);
  ASSERT_EQ(CloseDataSegments(), noErr);

  // The rows run in order on one data file, which keeps the identity `mine` throughout. The last
  // row depends on this: the structure can adopt `mine` only if the refused opening before it left
  // the data file alone.
  struct Case {
    const char* what;
    std::string structureIdentity;  // empty: the structure has none
    OSErr expected;
    std::string identityAfter;  // the structure's afterwards
  } cases[] = {
      {"the same identity", mine, noErr, mine},
      {"another structure's identity", "0123456789ABCDEF", kOpenRefused, "0123456789ABCDEF"},
      {"a structure without one adopts the data file's", "", noErr, mine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.structureIdentity.empty())
      RemovePseudoResourceById('STID', -1, true);
    else
      setStructureIdentity(c.structureIdentity);
    // Taken while the data file is closed, so that after a refusal the whole file can be compared
    // byte for byte. An opening that succeeds may write, so it is not compared.
    const std::vector<UInt8> before = FileBytes("Base.Q7D");
    EXPECT_EQ(OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &index), c.expected);
    EXPECT_EQ(DataFile().open, c.expected == noErr);
    std::string after;
    IgnoreError(ReadStructureIdentity(&after), "compared below");
    EXPECT_EQ(after, c.identityAfter);
    if (c.expected != noErr) {
      EXPECT_EQ(FileBytes("Base.Q7D"), before);
    }
    // The next row reads the file's bytes and opens it again, so it must start from a closed data
    // file.
    if (DataFile().open) {
      ASSERT_EQ(CloseDataSegments(), noErr);
    }
  }
}

}  // namespace
