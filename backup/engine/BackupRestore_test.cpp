/*
 * Runs the restore of a two-segment data file in a scratch folder against archives written by the
 * real archive writer, then compares folder contents byte for byte. The fixture opens the data
 * file and keeps its bytes; each test writes an archive, records it as the last backup, calls one
 * entry point and checks status, files and the state kept for the next opening. That state, the
 * hooks, the restart flag and the last backup path are shared by the whole process, so tests and
 * table rows set them again before use. The failing rows matter as much as the good ones: a
 * refused archive must leave the live folder exactly as it was.
 */
#include "backup/engine/BackupRestore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backup/archive/VFileFolderStream.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/RestoreTestSupport.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/ByteSwapTestSupport.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileLocation.h"
#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "engine/structure/PreferenceStreams.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ApplicationGlobals.h"

namespace {

namespace fs = std::filesystem;

// A structure open in memory (its preferences hold 'LBKP' and 'BXPP'), and
// in a scratch folder "Db" a data file of two segments, open, with an
// archive of the set written by the archive writer: each segment's entry
// labelled as a backup labels it, the structure and the preferences folder.
class BackupRestoreTest : public prefsettingstest::PreferenceSettingsTest, public ScratchFolder {
 protected:
  // The order counts: the framework and the scratch folder come first, then the folder "Db", then
  // the data file formatted into it. The segments' bytes are read last, once formatting has
  // written them.
  void SetUp() override {
    PreferenceSettingsTest::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    ASSERT_TRUE(MakeScratchFolder("q7restore."));
    // An ASSERT in a called function only leaves that function, so this wrapper is what stops the
    // set-up when loading the templates fails.
    ASSERT_NO_FATAL_FAILURE(LoadShippedByteSwapTemplates());
    fs::create_directories(Posix("Db"));
    ASSERT_EQ(FormatNewDataFile({{Ref(Colon("Db:Base.Q7D")), 0}, {Ref(Colon("Db:Base2.Q7D")), 0}},
                                2, 12345),
              noErr);
    ASSERT_EQ(DataFile().segments.size(), 2u);
    live_ = {ReadFile("Db/Base.Q7D"), ReadFile("Db/Base2.Q7D")};
    BackupRestore() = BackupRestoreState{};
  }
  void TearDown() override {
    // The segments are closed before their folder is removed further down. A successful restore in
    // place has closed them already, so the result is ignored.
    IgnoreError(CloseDataSegments(), "a test may have closed them");
    BackupRestore() = BackupRestoreState{};
    // A hook left installed, such as the progress display that cancels at once, would stop the
    // restores of later tests in the same process.
    RestoreHooks() = BackupRestoreHooks{};
    SetLastBackupPath("");
    SetBackupSettingsPath("");
    RemoveScratchFolder();
    TermFramework();
    PreferenceSettingsTest::TearDown();
  }

  // Also used for segments that do not exist yet: SetUp makes references to both files before
  // formatting creates them, with only their folder there.
  static FSRef Ref(const std::string& colon) {
    FSRef ref;
    EXPECT_EQ(FSMakeRefFromColonPath(colon, &ref), noErr);
    return ref;
  }
  static FSRef Ref(const std::string& posix, bool) {
    return Ref(platform::ColonPathFromPosix(posix));
  }

  // Writes Backups/Base[0001].QBK holding the given segments (1, 2) with the
  // texts "archived 1", "archived 2", the structure and the preferences.
  std::string WriteArchive(const std::vector<int>& segments,
                           SInt32 compression = VFileFolderStream::kCompressionFast) {
    // The files to pack are built in a folder "Set" apart from "Db", so writing an archive never
    // touches the live segments. Each call writes the same archive path again.
    fs::create_directories(Posix("Set/Preferences/Backup"));
    WriteFile("Set/Base.Q7B", "structure");
    WriteFile("Set/Preferences/Backup/Backup.xml", "archived settings");
    WriteFile("Set/Preferences/Backup/Backup_.XML", "older settings");
    VFileFolderStream pack;
    pack.SetCompression(compression);
    const std::string archive = Colon("Backups:Base[0001].QBK");
    fs::create_directories(Posix("Backups"));
    EXPECT_EQ(pack.SetArchiveFile(archive), 0);
    for (int i : segments) {
      const std::string name = "Set/Seg" + std::to_string(i);
      WriteFile(name, "archived " + std::to_string(i));
      // The label carries the segment number. The packed file is called "Seg1", not "Base.Q7D", so
      // its name cannot tell which live segment it belongs to.
      const std::string label = i == 1 ? "Data-   1" : "Data-   2";
      EXPECT_EQ(pack.AddNamedFile(new VFile(Colon("Set:Seg" + std::to_string(i))), nullptr, label),
                0);
    }
    EXPECT_EQ(pack.AddNamedFile(new VFile(Colon("Set:Base.Q7B")), nullptr, "StructFile"), 0);
    EXPECT_EQ(pack.AddFolder(Colon("Set:Preferences:")), 0);
    EXPECT_EQ(pack.Write(), 0);
    return archive;
  }
  // Names in folder "Db", sorted, with the dated suffix shown as " <when>".
  std::map<std::string, std::string> DbFolder() const {
    // The suffix depends on the moment of the restore, so the real names cannot be written into an
    // expected map. With it replaced, "Base <when>.Q7D" matches whatever the time was.
    return restoretest::FolderWithDatedNames(*this, "Db");
  }

  // Bytes of the live segments before a restore: index 0 is Base.Q7D, index 1 is Base2.Q7D. A test
  // that formats the data file again must read them again.
  std::vector<std::string> live_;
};

TEST_F(BackupRestoreTest, TheLastArchiveIsFoundFromTheStructureOrTheSettingsFile) {
  const std::string archive = WriteArchive({1, 2});
  struct Case {
    const char* what;
    std::string lastBackup;  // 'LBKP'
    std::vector<std::string> names, paths;
    bool settings;
    SInt32 status;
    std::string found;
  };
  const std::string segment = Colon("Db:Base.Q7D");
  // Names and paths are paired by index: in the second row this data file is entry 1 of the names,
  // so the archive at entry 1 of the paths is found. In the unequal row entry 0 would match, yet
  // two names against one path refuse the whole file with 208.
  const Case cases[] = {
      {"the archive the structure names", archive, {}, {}, false, 0, archive},
      {"gone: the data file's entry",
       Colon("Backups:Gone.QBK"),
       {Colon("Db:Other.Q7D"), segment},
       {"Disk:Other.QBK", archive},
       true,
       0,
       archive},
      {"no entry of this data file", "", {Colon("Db:Other.Q7D")}, {"Disk:Other.QBK"}, true, 0, ""},
      {"lists of unequal counts", "", {segment, segment}, {archive}, true, 208, ""},
      {"no settings file", "", {}, {}, false, 208, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastBackupPath(c.lastBackup);
    const std::string settings = Colon("Db:Preferences:Backup:Backup.xml");
    // Drops the settings file of the row before, so that a row without settings really has none.
    // Removing a file that is not there is no error.
    fs::remove(Posix("Db/Preferences/Backup/Backup.xml"));
    if (c.settings) {
      fs::create_directories(Posix("Db/Preferences/Backup"));
      VFile file(settings);
      VXmlPrefsFile prefs(&file, kBackupPrefsNamespace);
      // The file was removed just above, so loading must succeed with nothing on disk; the two
      // lists are then set and saved as a new file.
      ASSERT_TRUE(prefs.LoadFromFile());
      ASSERT_TRUE(prefs.SetStringArray("/PreferencesQ7/Backup/DataBase/DatabaseName", c.names));
      ASSERT_TRUE(prefs.SetStringArray("/PreferencesQ7/Backup/DataBase/LastBackupPath", c.paths));
      ASSERT_EQ(prefs.SaveToFile(), 0);
    }
    SetBackupSettingsPath(settings);
    // A value that no row expects: the rows ending in an empty path thus prove that the path is
    // cleared, on status 208 as well as on 0.
    std::string found = "unchanged";
    EXPECT_EQ(FindLastBackupArchive(&found), c.status);
    EXPECT_EQ(found, c.found);
  }
}

TEST_F(BackupRestoreTest, TheLastBackupTakesThePlaceOfTheDamagedSegmentsOnlyWhenItIsWhole) {
  struct Case {
    const char* what;
    std::vector<int> inArchive;
    bool damaged;  // a byte of the archive changed
    bool deleteDamaged;
    bool rollback;
    SInt32 status;
  };
  // Segment 2 missing gives 208 and a changed byte gives 220, so the two refusals are told apart.
  // The last row differs from the first only in having a rollback target.
  const Case cases[] = {
      {"renamed", {1, 2}, false, false, false, 0},
      {"deleted", {1, 2}, false, true, false, 0},
      {"an archive without segment 2", {1}, false, false, false, 208},
      {"a damaged archive", {1, 2}, true, false, false, 220},
      {"beside the live files for a rollback", {1, 2}, false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A restore in place closes the segments, so the next row needs a freshly formatted data file;
    // a row that left it open goes on with the same one.
    if (!DataFile().open) {
      ASSERT_EQ(FormatNewDataFile({{Ref(Colon("Db:Base.Q7D")), 0}, {Ref(Colon("Db:Base2.Q7D")), 0}},
                                  2, 12345),
                noErr);
    }
    // Clears what earlier rows left: dated copies are known by the space in their names, rollback
    // copies by their extension. The two live names have neither.
    for (const auto& entry : fs::directory_iterator(Posix("Db")))
      if (entry.path().filename().string().find(' ') != std::string::npos ||
          entry.path().extension() == ".rollback")
        fs::remove(entry.path());
    // Read again for each row, because a row before may have put "archived 1" in place of the
    // segment or had it formatted anew.
    live_ = {ReadFile("Db/Base.Q7D"), ReadFile("Db/Base2.Q7D")};
    // What a restore killed in its unpacking leaves beside the live files.
    fs::create_directories(Posix("Db/.restoring 3900000000-0/.unpacking-1"));
    WriteFile("Db/.restoring 3900000000-0/.unpacking-1/Base.Q7D", "the first bytes");
    const std::string archive = WriteArchive(c.inArchive);
    if (c.damaged) {
      std::string bytes = ReadFile("Backups/Base[0001].QBK");
      // One bit changes 40 bytes before the end and the length stays the same, so only a check of
      // the contents can notice it.
      bytes[bytes.size() - 40] ^= 0x10;
      WriteFile("Backups/Base[0001].QBK", bytes);
    }
    SetLastBackupPath(archive);
    BackupRestore() = BackupRestoreState{};
    // Any target other than 0 selects unpacking beside the live files; the number 7 itself plays
    // no part in what is checked here.
    BackupRestore().rollbackTarget = c.rollback ? 7 : 0;

    EXPECT_EQ(RestoreLastBackup(c.deleteDamaged), c.status);
    std::map<std::string, std::string> expected;
    // Refused rows and the rollback share one expectation: both live segments keep their bytes.
    // With only segment 1 in the archive, Base.Q7D must not be replaced either, or the database
    // would mix two states.
    if (c.status != 0 || c.rollback) {
      expected = {{"Base.Q7D", live_[0]}, {"Base2.Q7D", live_[1]}};
      if (c.status == 0) {
        expected["Base.Q7D.rollback"] = "archived 1";
        expected["Base2.Q7D.rollback"] = "archived 2";
        EXPECT_EQ(BackupRestore().rollbackFiles,
                  (std::vector<std::string>{Colon("Db:Base.Q7D"), Colon("Db:Base2.Q7D")}));
      }
    } else {
      expected = {{"Base.Q7D", "archived 1"}, {"Base2.Q7D", "archived 2"}};
      // With deletion the folder ends with exactly the two restored files; otherwise the former
      // bytes are still there under the dated names.
      if (!c.deleteDamaged) {
        expected["Base <when>.Q7D"] = live_[0];
        expected["Base2 <when>.Q7D"] = live_[1];
      }
    }
    EXPECT_EQ(DbFolder(), expected) << "and no folder of unpacked copies is left";
  }
}

// With both sources of the archive's path empty the search itself fails, and its 208 must come
// back before any segment is renamed.
TEST_F(BackupRestoreTest, NoArchiveOfTheLastBackupRestoresNothing) {
  SetLastBackupPath("");
  SetBackupSettingsPath("");
  EXPECT_EQ(RestoreLastBackup(false), 208);
  EXPECT_EQ(DbFolder(),
            (std::map<std::string, std::string>{{"Base.Q7D", live_[0]}, {"Base2.Q7D", live_[1]}}));
}

// A progress display that cancels at its first call.
void CancelAtOnce(SInt16, UInt32, UInt32, UInt32, UInt32, UInt8* cancel, void*) { *cancel = 1; }

// Goes through a cancel, a damaged archive and a good one in turn. The first two show what happens
// to a folder made for the restore and to one that was there before.
TEST_F(BackupRestoreTest, AManualRestoreUnpacksTheArchiveAndSetsItsBackupSettingsAside) {
  const std::string archive = WriteArchive({1, 2});
  std::string destination = DefaultRestoreFolder(archive);
  EXPECT_EQ(destination, Colon("Backups:Base[0001].QBK-Restore"));

  RestoreHooks().progress = CancelAtOnce;
  // The same destination string goes in again for the good restore below, which must still end
  // with a single ':' after two calls.
  EXPECT_EQ(RestoreArchiveIntoFolder(archive, &destination), 218);
  EXPECT_FALSE(Exists("Backups/Base[0001].QBK-Restore")) << "the folder made for it goes again";
  RestoreHooks().progress = nullptr;

  // The damage goes into a copy under another name, since the sound archive is still needed for
  // the last step.
  std::string damagedCopy = ReadFile("Backups/Base[0001].QBK");
  damagedCopy[damagedCopy.size() - 40] ^= 0x10;
  WriteFile("Backups/Damaged.QBK", damagedCopy);
  std::string other = Colon("Elsewhere");
  fs::create_directories(Posix("Elsewhere"));
  // Named like a file in the archive on purpose: a restore that wrote files before it had read the
  // archive whole would overwrite this one.
  WriteFile("Elsewhere/Seg1", "kept");
  EXPECT_EQ(RestoreArchiveIntoFolder(Colon("Backups:Damaged.QBK"), &other), 220);
  EXPECT_EQ(ReadFile("Elsewhere/Seg1"), "kept") << "a folder that was there stays as it was";

  ASSERT_EQ(RestoreArchiveIntoFolder(archive, &destination), 0);
  EXPECT_EQ(destination, Colon("Backups:Base[0001].QBK-Restore:"));
  const std::string restored = "Backups/Base[0001].QBK-Restore/";
  EXPECT_EQ(ReadFile(restored + "Base.Q7B"), "structure");
  EXPECT_EQ(ReadFile(restored + "Seg1"), "archived 1");
  EXPECT_FALSE(Exists(restored + "Preferences/Backup/Backup.xml"));
  // The archive holds both settings files. Finding "archived settings" under this name shows that
  // the restored Backup.xml was renamed over the older one, not dropped.
  EXPECT_EQ(ReadFile(restored + "Preferences/Backup/Backup_.XML"), "archived settings")
      << "the older Backup_.XML went first";
}

TEST_F(BackupRestoreTest, ARollbackAsksForTheDatabaseToBeOpenedAgainOnlyWhenItsFilesAreReady) {
  // The refused rollback runs first, then the good one. Target, restart flag and path to reopen
  // must change together: 9, 1 and the data file's path on success; 0, 0 and empty after the 208.
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "every segment in the archive" : "segment 2 missing");
    for (const auto& entry : fs::directory_iterator(Posix("Db")))
      if (entry.path().extension() == ".rollback") fs::remove(entry.path());
    SetLastBackupPath(WriteArchive(whole ? std::vector<int>{1, 2} : std::vector<int>{1}));
    BackupRestore() = BackupRestoreState{};
    shell::AppGlobals().restart = 0;
    EXPECT_EQ(StartRollback(9), whole ? 0 : 208);
    EXPECT_EQ(BackupRestore().rollbackTarget, whole ? 9u : 0u);
    EXPECT_EQ(shell::AppGlobals().restart, whole ? 1 : 0);
    EXPECT_EQ(BackupRestore().reopenDataPath, whole ? Colon("Db:Base.Q7D") : "");
    EXPECT_EQ(Exists("Db/Base2.Q7D.rollback"), whole);
    // Unlike a restore in place, a rollback does not close the segments, whether it succeeds or is
    // refused.
    EXPECT_TRUE(DataFile().open) << "the live files stay in use until the restart";
  }
  shell::AppGlobals().restart = 0;
}

// The log viewer asks for the rollback while the log is closed: the log to
// cut at the target is the one the data file names (none named: none).
TEST_F(BackupRestoreTest, WithTheLogClosedTheRollbackCutsTheLogTheDataFileNames) {
  SetLastBackupPath(WriteArchive({1, 2}));
  WriteFile("Db/Journal", "actions");
  // The unnamed case has to come first: once the log is recorded, the data file goes on naming it.
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "the data file names Db:Journal" : "the data file names no log");
    if (named) {
      ASSERT_EQ(RecordLogFileInDataFile(Ref(Colon("Db:Journal"))), noErr);
    }
    // The premise of the test: with a log open, the rollback would take that one instead of asking
    // the data file.
    ASSERT_FALSE(LogFileIsOpen());
    BackupRestore() = BackupRestoreState{};
    shell::AppGlobals().restart = 0;
    ASSERT_EQ(StartRollback(4), 0);
    EXPECT_EQ(BackupRestore().rollbackLogPath, named ? Colon("Db:Journal") : "");
  }
  IgnoreError(ForgetLogFileInDataFile(), "the scratch data file goes with the test");
  shell::AppGlobals().restart = 0;
}

// A damaged archive at the rollback's entry point, in every class of place
// the archive reader tells apart, as a backup writes it (stored blocks
// under digests): refused with the reason in the log and the alert, no
// restart asked, the target cleared, and the data folder as it was (no
// ".rollback" file, no staging folder).
TEST_F(BackupRestoreTest, ARollbackFromADamagedArchiveIsRefusedAndChangesNothing) {
  const std::string archive = WriteArchive({1, 2}, VFileFolderStream::kCompressionStored);
  const std::string sound = ReadFile("Backups/Base[0001].QBK");
  // Keeps the places below apart and inside the file: the highest fixed offset is 12 + 48 + 2 =
  // 62, while with 201 bytes the halfway byte is 100 and the one near the end 161.
  ASSERT_GT(sound.size(), 200u);
  // Works on a copy, so each row has one damaged byte and no more. XOR with a value other than
  // zero changes the byte whatever it was.
  const auto flip = [&](size_t at) {
    std::string bytes = sound;
    bytes[at] ^= 0x5A;
    return bytes;
  };
  // The offsets follow the archive's layout: a segment header of 12 bytes, then a header block of
  // 48 with its digest from byte 32, then the header stream. So 12 + 32 = 44 is the digest's first
  // byte and 62 the stream's third.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"the segment header's tag", flip(0)},
      {"the header block's tag", flip(12)},
      {"the header block's stored digest", flip(12 + 32)},
      {"the header stream's bytes", flip(12 + 48 + 2)},
      {"the data, halfway", flip(sound.size() / 2)},
      {"the last bytes", flip(sound.size() - 40)},
      {"cut short", sound.substr(0, sound.size() - 1)},
      {"cut to its segment header", sound.substr(0, 12)},
      {"empty", std::string()},
  };
  std::vector<std::string> errors;
  platform::SetLogSink([&](platform::LogLevel level, std::string_view line) {
    // The line is copied into a string, since a view need not outlive the call that passes it.
    if (level == platform::LogLevel::kError) errors.emplace_back(line);
  });
  // Taken once before the loop, so a file left behind by any row also fails the rows after it.
  const std::map<std::string, std::string> before = DbFolder();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("Backups/Base[0001].QBK", c.bytes);
    SetLastBackupPath(archive);
    BackupRestore() = BackupRestoreState{};
    shell::AppGlobals().restart = 0;
    errors.clear();
    // Throws away questions left from the row before, so that the list taken after the rollback
    // holds this row's only.
    platform::sim::TakeAskedQuestions();
    const SInt32 status = StartRollback(9);
    // The exact status may differ with the place of the damage, so only failure is required here;
    // the log line and the alert are then checked for that same number.
    EXPECT_NE(status, 0);
    EXPECT_EQ(BackupRestore().rollbackTarget, 0u);
    EXPECT_TRUE(BackupRestore().rollbackFiles.empty());
    EXPECT_TRUE(BackupRestore().reopenDataPath.empty());
    EXPECT_EQ(shell::AppGlobals().restart, 0);
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not the segments'
    // binary contents.
    EXPECT_TRUE(DbFolder() == before) << "the data folder changed";
    ASSERT_FALSE(errors.empty()) << "the reason is logged";
    EXPECT_NE(errors.back().find(std::to_string(status)), std::string::npos) << errors.back();
    // A cut archive first asks for its next part (nobody answers here).
    const std::vector<platform::Question> asked = platform::sim::TakeAskedQuestions();
    ASSERT_FALSE(asked.empty());
    // Only the last question is compared, because a request for the next part may stand before the
    // alert.
    EXPECT_EQ(asked.back().source, "STR# 3100 item 83");
    EXPECT_NE(asked.back().texts.back().find("(" + std::to_string(status) + ")"),
              std::string::npos);
  }
  platform::SetLogSink(nullptr);
  shell::AppGlobals().restart = 0;
}

}  // namespace
