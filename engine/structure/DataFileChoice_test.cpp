// Choosing the data file at opening: the stored path, the default name, the
// question and its headless answer, creation, backups picked by mistake, and
// the files a restore kept aside put back.
#include "engine/structure/DataFileChoice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureDataPairing.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"

namespace {

// Gives each test a structure held in a memory volume and data files in a real folder. The
// services and hooks take plain functions, so tests exchange values with them through static
// members.
class DataFileChoiceTest : public DataFileTest {
 protected:
  void SetUp() override {
    current_ = this;
    // The static members outlive a test, so each one starts by clearing what the last one left.
    asked_ = false;
    pick_.clear();
    restored_.clear();
    DataFileTest::SetUp();
    platform::SetClock(&clock_);
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    structurePath_ = platform::ColonPathFromPosix(dir_ + "/Base.Q7B");
    const SInt16 structure = CreatePseudoResFile(structurePath_, 'Q706', 'BAS5');
    ASSERT_NE(structure, 0);
    SetBaseFile(FindPseudoResFile(structure));
    // The services are shared by the whole process; fresh ones mean no option key, no named file
    // and nobody to answer.
    DataFileChoiceServices() = ChoiceServices{};
    engine_structure::ResetForTests();
    // When the opening creates a data file, this makes New.Q7D its only segment. The lambda cannot
    // capture the test, so it goes through current_.
    OpeningHooks().chooseNewDataFile = [](std::vector<NewSegmentSpec>* segments) {
      segments->push_back({current_->Ref("New.Q7D"), 0});
      return OSErr(noErr);
    };
  }
  void TearDown() override {
    // Drops this test's lambdas before the objects they use are gone.
    DataFileChoiceServices() = ChoiceServices{};
    engine_structure::ResetForTests();
    // Cleared before the loop deletes the structure, so that the base file is never a deleted
    // object.
    SetBaseFile(nullptr);
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    // Detached only once the structure files that live on it are deleted.
    SetPseudoResVolume(nullptr);
    platform::SetClock(nullptr);
    DataFileTest::TearDown();
  }
  // Formats a real data file and closes it again, since the choice under test has to do the
  // opening itself.
  void MakeDataFile(const std::string& name) {
    ASSERT_EQ(FormatOne(name), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
  }
  // For files whose content only has to be recognised after a rename or copy; they are not valid
  // data files.
  void Make(const std::string& name, const std::vector<UInt8>& bytes) {
    ASSERT_EQ(FSCreateFile(Ref(name), 'Q706', 'TEXT'), noErr);
    PutFileBytes(name, bytes);
  }
  // Runs the choice with Base.Q7D as the default name, so a test that makes that file gives the
  // structure a default data file.
  [[nodiscard]] OSErr Choose(bool* created = nullptr) {
    bool rebuild = false, isNew = false;
    SInt16 index = 0;
    const OSErr err = ChooseAndOpenDataFile(&rebuild, &index, "Base.Q7D", &isNew);
    if (created) *created = isNew;
    return err;
  }
  // Empty when no data file is open, which lets a case expect "" for nothing opened.
  std::string OpenName() {
    return DataFile().open ? FSRefGetName(DataFile().segments[0].file) : std::string();
  }
  std::string Stored() {
    std::string path;
    EXPECT_EQ(ReadStoredDataPath(&path), noErr);
    return path;
  }

  platform::ManualClock clock_;
  MemoryPseudoResVolume volume_;
  std::string structurePath_;
  // Static, because the hooks have no test object to call Ref on.
  static FSRef RefOf(const std::string& name) { return current_->Ref(name); }

  // The test running, for the hooks (plain functions), and what they saw.
  static inline DataFileChoiceTest* current_ = nullptr;
  static inline bool asked_ = false;
  static inline std::string pick_;
  static inline std::vector<std::string> restored_;
};

// Goes through the order of preference without a named file: the stored path, then the default
// name, then the question. Every case uses the same structure, so each one has to undo what it
// left behind.
TEST_F(DataFileChoiceTest, StoredPathThenDefaultName) {
  struct Case {
    const char* what;
    const char* stored;  // null: none
    std::vector<const char*> files;
    const char* opened;  // null: nothing opened
    OSErr result;
    bool asked;
  };
  const Case cases[] = {
      {"stored path", ":Other.Q7D", {"Other.Q7D", "Base.Q7D"}, "Other.Q7D", noErr, false},
      {"stored path missing: default", ":Gone.Q7D", {"Base.Q7D"}, "Base.Q7D", noErr, false},
      {"stored path names the structure", ":Base.Q7B", {"Base.Q7D"}, "Base.Q7D", noErr, false},
      {"no stored path: default", nullptr, {"Base.Q7D"}, "Base.Q7D", noErr, false},
      {"nothing to open: asked, nobody answers", nullptr, {}, nullptr, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : c.files) {
      MakeDataFile(f);
    }
    // Drops the path recorded by the case before, so a case with a null stored path really has
    // none.
    RemovePseudoResourceById('DTPT', -1, true);
    if (c.stored) {
      ASSERT_EQ(WriteStoredDataPath(c.stored), noErr);
    }
    asked_ = false;
    // Cancels and notes the call, so a case sees both that the question came and that nothing was
    // opened after it.
    DataFileChoiceServices().askForDataFile = [](FSRef*) {
      asked_ = true;
      return kDataFileCancelled;
    };
    EXPECT_EQ(Choose(), c.result);
    EXPECT_EQ(asked_, c.asked);
    EXPECT_EQ(OpenName(), c.opened ? c.opened : "");
    if (c.opened) {
      // The path of the file actually opened is recorded: after ":Gone.Q7D" fell back to the
      // default, ":Base.Q7D" is stored.
      EXPECT_EQ(Stored(), std::string(":") + c.opened);
    }
    EXPECT_EQ(CloseDataSegments(), noErr);
    // Each data file goes with its journal: the next case's file of the
    // same name is another data file, which a journal left behind would
    // stop from opening.
    for (const char* f : c.files) {
      IgnoreError(FSDeleteObject(Ref(f)), "the file may well not be there");
      FSRef journal;
      // The journal's name is worked out from the data file's, whether or not that file still
      // exists.
      ASSERT_EQ(JournalFileFor(Ref(f), &journal), noErr);
      IgnoreError(FSDeleteObject(journal), "the file may well not be there");
    }
    IgnoreError(FSDeleteObject(Ref("Base.Q7R")), "the file may well not be there");
    IgnoreError(FSDeleteObject(Ref("Other.Q7R")), "the file may well not be there");
  }
}

// A data file named at start-up in place of the structure's own one, which
// exists, opens only with the answer's leave, asked once (before the first
// write); the same file reached otherwise, or a structure without a data
// file of its own, asks nothing.
TEST_F(DataFileChoiceTest, ANamedDataFileTakesTheOwnOnesPlaceOnlyWhenAgreed) {
  // Having no one to answer differs from a no: the first leaves the service empty, the second
  // installs one that declines. Both refuse the opening.
  enum Answer { kNoOneAnswers, kNo, kYes };
  struct Case {
    const char* what;
    std::vector<const char*> files;  // data files made
    // Shows that files are compared on disk: Alias.Q7D has another name but is the same file, so
    // no question comes.
    const char* link;                // a link to Base.Q7D (null: none)
    const char* named;
    Answer answer;
    // False when no one can answer, since the count rises only inside the installed service.
    bool asked;
    OSErr result;
    const char* stored;  // the data path stored afterwards (null: none)
  };
  const Case cases[] = {
      {"the structure's own one",
       {"Base.Q7D"},
       nullptr,
       "Base.Q7D",
       kNo,
       false,
       noErr,
       ":Base.Q7D"},
      {"the own one through a link",
       {"Base.Q7D"},
       "Alias.Q7D",
       "Alias.Q7D",
       kNo,
       false,
       noErr,
       ":Alias.Q7D"},
      {"no own one", {"Copy.Q7D"}, nullptr, "Copy.Q7D", kNo, false, noErr, ":Copy.Q7D"},
      {"another one, declined",
       {"Base.Q7D", "Copy.Q7D"},
       nullptr,
       "Copy.Q7D",
       kNo,
       true,
       kOpenRefused,
       nullptr},
      {"another one, no one to answer",
       {"Base.Q7D", "Copy.Q7D"},
       nullptr,
       "Copy.Q7D",
       kNoOneAnswers,
       false,
       kOpenRefused,
       nullptr},
      {"another one, agreed",
       {"Base.Q7D", "Copy.Q7D"},
       nullptr,
       "Copy.Q7D",
       kYes,
       true,
       noErr,
       ":Copy.Q7D"},
  };
  // Static, so that the lambda without captures can reach them.
  static Answer answer = kNo;
  static SInt32 asked = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : c.files) MakeDataFile(f);
    if (c.link) {
      ASSERT_EQ(symlink((dir_ + "/Base.Q7D").c_str(), (dir_ + "/" + c.link).c_str()), 0);
    }
    // Without a stored path the default, Base.Q7D, counts as the structure's own data file.
    RemovePseudoResourceById('DTPT', -1, true);
    answer = c.answer;
    asked = 0;
    DataFileChoiceServices().confirmRepointing = nullptr;
    if (c.answer != kNoOneAnswers)
      DataFileChoiceServices().confirmRepointing = [](const FSRef&, const FSRef& recorded) {
        ++asked;
        // The second argument has to be the file that would be replaced, not the named one.
        EXPECT_EQ(FSRefGetName(recorded), "Base.Q7D");
        return answer == kYes;
      };
    // Taken before the opening, to prove below that a refusal comes before the first write to the
    // file.
    const std::vector<UInt8> before = FileBytes(c.named);
    DataFileChoiceServices().namedDataFile = Ref(c.named);
    EXPECT_EQ(Choose(), c.result);
    // Exactly one question, even if the opening runs its last check more than once.
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(DataFile().open, c.result == noErr);
    std::string stored;
    // A refused opening records nothing, so reading the path answers -1 and the string stays
    // empty.
    EXPECT_EQ(ReadStoredDataPath(&stored), c.stored ? OSErr(noErr) : OSErr(-1));
    EXPECT_EQ(stored, c.stored ? c.stored : "");
    if (c.result != noErr) {
      EXPECT_EQ(FileBytes(c.named), before) << "the refused file changed";
    }
    if (DataFile().open) {
      EXPECT_EQ(CloseDataSegments(), noErr);
    }
    std::vector<const char*> made = c.files;
    // The link is an entry of its own in the folder, so deleting Base.Q7D does not remove it.
    if (c.link) made.push_back(c.link);
    for (const char* f : made) {
      FSRef journal;
      if (JournalFileFor(Ref(f), &journal) == noErr)
        IgnoreError(FSDeleteObject(journal), "the file may well not be there");
      IgnoreError(FSDeleteObject(Ref(f)), "the file may well not be there");
    }
    for (const char* r : {"Base.Q7R", "Copy.Q7R", "Alias.Q7R"})
      IgnoreError(FSDeleteObject(Ref(r)), "the file may well not be there");
  }
}

TEST_F(DataFileChoiceTest, HeadlessServerCreatesNothingUnasked) {
  // No path is stored, Base.Q7D does not exist and the services are the defaults, so the question
  // is answered with cancel, which is 1.
  EXPECT_EQ(Choose(), 1);
  EXPECT_FALSE(DataFile().open);
  // New.Q7D is what the creating hook would have made, so its absence shows that creation was
  // never started.
  EXPECT_NE(FSRefExists(Ref("New.Q7D")), noErr);
}

TEST_F(DataFileChoiceTest, OptionKeyAsksAndCreates) {
  // This file could be opened without asking; only the option key brings the question.
  MakeDataFile("Base.Q7D");
  ASSERT_EQ(WritePairingKey("K"), noErr);
  DataFileChoiceServices().optionKeyDown = [] { return true; };
  DataFileChoiceServices().askForDataFile = [](FSRef*) { return kDataFileCreate; };
  bool created = false;
  ASSERT_EQ(Choose(&created), noErr);
  EXPECT_TRUE(created);
  // Base.Q7D was opened first, then closed when the answer asked for a new file.
  EXPECT_EQ(OpenName(), "New.Q7D");
  EXPECT_EQ(Stored(), ":New.Q7D");
  std::string path, key;
  // The new data file also records which structure it belongs to.
  ASSERT_EQ(GetStructurePath(&path), noErr);
  EXPECT_EQ(path, structurePath_);
  // The new data file carries the structure's key from the start.
  ASSERT_EQ(GetDataPairingKey(&key), noErr);
  EXPECT_EQ(key, "K");
}

TEST_F(DataFileChoiceTest, PickedFilesOpenOrStartARestore) {
  // There is no Base.Q7D here, so the default fails and the question comes without the option key.
  MakeDataFile("Picked.Q7D");
  DataFileChoiceServices().restoreFromBackup = [](const FSRef& f) {
    restored_.push_back(FSRefGetName(f));
  };
  pick_ = "Picked.Q7D";
  DataFileChoiceServices().askForDataFile = [](FSRef* f) {
    *f = RefOf(pick_);
    return kDataFileOpenChosen;
  };
  ASSERT_EQ(Choose(), noErr);
  EXPECT_EQ(OpenName(), "Picked.Q7D");
  EXPECT_EQ(CloseDataSegments(), noErr);

  // The stored path now names Picked.Q7D: the option key brings the question back.
  DataFileChoiceServices().optionKeyDown = [] { return true; };
  // One name in capitals and one in small letters, as the extension is compared without regard to
  // case.
  for (const char* backup : {"Base[0003].QBK", "Journal.qbl"}) {
    SCOPED_TRACE(backup);
    ASSERT_EQ(FSCreateFile(Ref(backup), 'Q706', 'Q7BK'), noErr);
    pick_ = backup;
    // The 3 says that the opening gave way to a restore; Picked.Q7D, opened first under the option
    // key, must be closed again.
    EXPECT_EQ(Choose(), 3);
    EXPECT_FALSE(DataFile().open);
  }
  EXPECT_EQ(restored_, (std::vector<std::string>{"Base[0003].QBK", "Journal.qbl"}));

  // Named at start-up, an archive is restored too, and nothing is opened.
  DataFileChoiceServices().optionKeyDown = [] { return false; };
  restored_.clear();
  // A named archive goes to the restore before any candidate is tried, so the Picked.Q7D still
  // recorded stays closed.
  DataFileChoiceServices().namedDataFile = RefOf("Base[0003].QBK");
  EXPECT_EQ(Choose(), 3);
  EXPECT_FALSE(DataFile().open);
  EXPECT_EQ(restored_, (std::vector<std::string>{"Base[0003].QBK"}));
}

TEST_F(DataFileChoiceTest, RestoredFilesAreRolledBack) {
  EXPECT_EQ(RollbackSuffix(0), " 1904-01-01 00h00m00");
  // 3,000,000,000 seconds are 34,722 days and 19,200 seconds. The days lead from 1904-01-01 to
  // 1999-01-24 and the rest is 5 hours 20 minutes.
  EXPECT_EQ(RollbackSuffix(3'000'000'000u), " 1999-01-24 05h20m00");

  Make("Base.Q7D", {1, 1});
  Make("Base.Q7D.rollback", {2, 2});
  Make("Lone.Q7S", {3});
  Make("Log.journal", {4});
  DataFileChoiceServices().restoredFiles = [] {
    // One file with a copy kept aside, one without and one that does not exist, to cover each way
    // through the loop.
    return std::vector<FSRef>{RefOf("Base.Q7D"), RefOf("Lone.Q7S"), RefOf("Missing.Q7S")};
  };
  DataFileChoiceServices().currentLogFile = [] {
    return std::optional<FSRef>(RefOf("Log.journal"));
  };
  RollBackRestoredFiles(0);
  EXPECT_EQ(FileBytes("Base 1904-01-01 00h00m00.Q7D"), (std::vector<UInt8>{1, 1}));
  EXPECT_EQ(FileBytes("Base.Q7D"), (std::vector<UInt8>{2, 2}));
  EXPECT_NE(FSRefExists(Ref("Base.Q7D.rollback")), noErr);
  // Without a ".rollback" copy the file keeps both its name and its bytes.
  EXPECT_EQ(FileBytes("Lone.Q7S"), (std::vector<UInt8>{3}));
  // The log is copied even though no restore identifier is set; with the default of 0 it is not
  // cut.
  EXPECT_EQ(FileBytes("Log 1904-01-01 00h00m00.journal"), (std::vector<UInt8>{4}));
}

// The log is copied once, replacing an older copy of that name, and cut
// after the rollback's target before the first file moves.
TEST_F(DataFileChoiceTest, ARollbackKeepsTheWholeLogBesideItAndCutsIt) {
  ASSERT_EQ(FormatOne("Base.Q7D"), noErr);
  ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
  // Three logged actions, so a cut after the second has something to remove.
  for (SInt32 record = 0; record < 3; ++record)
    ASSERT_EQ(LogRecordOperation(kLogOperationNew, "abc", 3, 1, record), noErr);
  // The log and the data file are closed first, because the rollback copies, cuts and renames them
  // on disk.
  ASSERT_EQ(ShutLogFile(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::vector<UInt8> whole = FileBytes("Base.Q7L");
  Make("Base.Q7D.rollback", {2, 2});
  // A second file with a copy makes the loop run twice, which would show a log handled once per
  // file.
  Make("Second.Q7S", {5});
  Make("Second.Q7S.rollback", {6});
  Make("Base 1904-01-01 00h00m00.Q7L", {9});  // an older copy of that name
  DataFileChoiceServices().restoredFiles = [] {
    return std::vector<FSRef>{RefOf("Base.Q7D"), RefOf("Second.Q7S")};
  };
  DataFileChoiceServices().currentLogFile = [] { return std::optional<FSRef>(RefOf("Base.Q7L")); };
  // The action to go back to: the first two stay in the log and the third goes.
  DataFileChoiceServices().restoreIdentifier = [] { return SInt64(2); };
  RollBackRestoredFiles(0);
  // Holds only if the copy was made before the cut and just once: a second copy, made for
  // Second.Q7S, would contain the shortened log.
  EXPECT_EQ(FileBytes("Base 1904-01-01 00h00m00.Q7L"), whole);
  LogFileReader cut(Ref("Base.Q7L"));
  ASSERT_EQ(cut.Open(), 0);
  // The header and the actions actually parsed have to agree on 2, so the cut updated both.
  EXPECT_EQ(cut.GetFileHeader().EndAction(), 2u);
  EXPECT_EQ(cut.Parse(false), 0);
  EXPECT_EQ(cut.GetActionsParsed(), 2u);
  EXPECT_EQ(FileBytes("Base.Q7D"), (std::vector<UInt8>{2, 2}));
  EXPECT_EQ(FileBytes("Second.Q7S"), (std::vector<UInt8>{6}));
  EXPECT_EQ(FileBytes("Second 1904-01-01 00h00m00.Q7S"), (std::vector<UInt8>{5}));
}

}  // namespace
