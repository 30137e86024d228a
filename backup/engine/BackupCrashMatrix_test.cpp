// The crash matrix of a backup: a child process creates a database, logs
// actions, and runs RunBackup ended at its n-th file write, in both crash
// modes. Whatever the point, the actions the log held before the backup are
// still somewhere whole: in the live log, or in a log archive that reads
// back whole. The log starts again only once its archive was read back, and
// no archive of a set is taken for written before it is.
//
// The same ended at each step that changes a file or a folder or makes one
// durable (a rename and the folder's sync included), of the backup and of
// the log's rotation alone (StartNewLogFile) and of a switch to a new log
// beside the old one (SwitchToNewLogFile), each followed by the opening as
// the server runs it: it always finds a log to go on with (the one it had,
// the new one, or the one a rotation cut short had set aside, taken back),
// the log holds the actions or a new log continues where they end (after a
// switch, the old log still holds them whole), and the next rotation
// succeeds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupEngine.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/LogRotation.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/data/txn/LogOpening.h"
#include "engine/data/txn/LogSelectors.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"

namespace {

enum CrashMessageKind : SInt32 {
  kBackupResult = 1,
  kBackupWrites = 2,  // or the steps, when the end is counted in changes
  // The opening's child: the data file's opening with the log's check, the
  // set-aside log taken back (1) or not (0), the log opened, the next
  // rotation.
  kOpeningChecked = 3,
  kTakenBack = 4,
  kLogOpened = 5,
  kRotatedAgain = 6,
};
struct CrashMessage {
  SInt32 kind;
  SInt32 value;
};

// What the child runs, and how its end is counted.
// kNamedStart: the host's call for a new log given a name (124);
// kChosenFile: a new log at a file the caller made, while one is in use
// (SelectNewLogFile, as the language's change of log file gives it).
enum class Workload { kBackup, kRotation, kSwitch, kNamedStart, kChosenFile };
enum class Steps { kWrites, kChanges };

// The report of the opening's check, for the hook's plain function.
LogOpeningReport gChecked;

class BackupCrashMatrixTest : public BackupHostTest,
                              public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    BackupHostTest::SetUp();
    // No display: the progress calls neither wait nor stop.
    BackupSlots().showProgress = [](SInt16, SInt64, SInt64) { return false; };
  }

  // The child: a database in folder, logged actions (a description and a
  // transaction's start and cancellation, which the data file's log fields
  // then name), the log's bytes as the freeze will leave them kept aside in
  // "expected.log", then the backup (or the rotation alone) ended at its
  // n-th write or step (never for 0).
  [[noreturn]] void RunChild(int fd, const std::string& folder, SInt32 n,
                             Workload workload = Workload::kBackup, Steps steps = Steps::kWrites) {
    CreateDatabase(FSRef{folder + "/Base"});
    if (LastFileError() != noErr) _exit(4);
    if (SelectNewLogFile("Base.Q7L") != noErr) _exit(5);
    if (WriteLogStructureDescription(12, {1, 2, 3, 4}) != noErr) _exit(6);
    {
      EngineStep step;
      if (LogTransactionAction(kLogTransactionStart, 2, EncodeTransactionPayload(2)) != noErr ||
          AppendCancelAction(2) != noErr || NoteLogPositionInDataFile() != noErr)
        _exit(8);
    }
    if (ShutLogFile() != noErr || ReopenLogAfterFreeze() != noErr) _exit(7);
    std::filesystem::copy_file(folder + "/Base.Q7L", folder + "/expected.log");
    const std::string colon = platform::ColonPathFromPosix(folder) + ":";
    BackupModuleState& module = BackupModule();
    module.settings = std::make_unique<BackupSettings>();
    module.settings->DestinationFolder = colon + "Backups:";
    module.journal = std::make_unique<BackupJournal>(colon + "Backup Journal.txt");
    platform::sim::ResetFileHooks();
    if (steps == Steps::kWrites)
      EndChildAfterWrites(n, GetParam());
    else
      EndChildAfterChanges(n, GetParam());
    SInt32 result = 0;
    if (workload == Workload::kBackup) {
      RunBackup();
      result = module.lastResult;
    } else if (workload == Workload::kRotation) {
      result = StartNewLogFile();
    } else if (workload == Workload::kSwitch) {
      result = SwitchToNewLogFile(FSRef{folder + "/Base 1.Q7L"});
    } else if (workload == Workload::kNamedStart) {
      HostParamBlock block;
      block.text[0] = 10;
      std::memcpy(block.text + 1, "Base 1.Q7L", 10);
      if (!ServeLogFileSelector(kHostSelStartNewLogFile, &block)) _exit(12);
      result = block.error;
    } else {
      const FSRef file{folder + "/Base 1.Q7L"};
      result = SelectNewLogFile(kLogLocationFromPath, &file);
    }
    SendToParent(fd, CrashMessage{kBackupResult, result});
    SendToParent(fd, CrashMessage{kBackupWrites, SInt32(steps == Steps::kWrites
                                                            ? platform::sim::FileWriteCalls()
                                                            : platform::sim::FileChangeCalls())});
    _exit(0);
  }

  ChildRun<CrashMessage> RunPoint(const std::string& folder, SInt32 n,
                                  Workload workload = Workload::kBackup,
                                  Steps steps = Steps::kWrites) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return RunCrashChild<CrashMessage>([&](int fd) { RunChild(fd, folder, n, workload, steps); });
  }

  // The opening's child, on what a crash left: the data file opened as the
  // server opens it (the log checked before anything is written, then the
  // journal's replay), a log a rotation set aside taken back, the log
  // opened; the log then kept as it stands in "opened.log", and a new log
  // started as the next backup starts one.
  [[noreturn]] static void RunOpeningChild(int fd, const std::string& folder) {
    platform::sim::ResetFileHooks();
    OpeningHooks().checkBeforeWriting = [] { return CheckLogBeforeOpening(&gChecked); };
    bool rebuild = false;
    SInt16 interrupted = 0;
    OSErr err = OpenDataFile(FSRef{folder + "/Base.Q7D"}, false, &rebuild, &interrupted);
    SendToParent(fd, CrashMessage{kOpeningChecked, err});
    if (err != noErr) _exit(0);
    bool taken = false;
    err = TakeBackRotatedLog(&taken);
    SendToParent(fd, CrashMessage{kTakenBack, err != noErr ? SInt32(err) : SInt32(taken)});
    LogOpeningReport report;
    err = OpenLogAtOpening(&report);
    SendToParent(fd, CrashMessage{kLogOpened, err});
    if (err != noErr || !LogFileIsOpen()) _exit(0);
    FSRef log;
    if (!GetLogFileRef(&log) || ShutLogFile() != noErr) _exit(9);
    std::filesystem::copy_file(log.posixPath, folder + "/opened.log");
    if (OpenNamedLogFile(log) != noErr) _exit(10);
    SendToParent(fd, CrashMessage{kRotatedAgain, StartNewLogFile()});
    if (ShutLogFile() != noErr) _exit(11);
    _exit(0);
  }

  // Runs the opening on what the crash left; the actions the log held
  // before are in the log it opened, or that log is a new one that goes on
  // from where they end and (after a backup) a log archive holds them whole.
  void CrashAtEveryStepThenOpen(Workload workload, const char* matrix);
  void CheckOpening(const std::string& folder, Workload workload) {
    const ChildRun<CrashMessage> run =
        RunCrashChild<CrashMessage>([&](int fd) { RunOpeningChild(fd, folder); });
    ASSERT_TRUE(run.exitedNormally);
    std::map<SInt32, SInt32> said;
    for (const CrashMessage& m : run.messages) said[m.kind] = m.value;
    ASSERT_EQ(said.count(kOpeningChecked), 1u);
    ASSERT_EQ(said[kOpeningChecked], noErr) << "the opening refused the files";
    ASSERT_EQ(said.count(kLogOpened), 1u);
    ASSERT_EQ(said[kLogOpened], noErr) << "the opening found no log to go on with";
    ASSERT_EQ(said.count(kRotatedAgain), 1u);
    EXPECT_EQ(said[kRotatedAgain], noErr) << "the next new log could not be started";
    EXPECT_FALSE(std::filesystem::exists(folder + "/Base.Q7L.old"));
    const std::vector<UInt8> expected = Bytes(folder + "/expected.log");
    std::vector<UInt8> opened = Bytes(folder + "/opened.log");
    ASSERT_GE(opened.size(), size_t(kLogHeaderSize));
    if (opened.size() > expected.size()) opened.resize(expected.size());
    if (opened == expected) return;
    const LogFileHeader was = DecodeLogFileHeader(expected.data());
    const LogFileHeader now = DecodeLogFileHeader(Bytes(folder + "/opened.log").data());
    EXPECT_EQ(now.FirstAction(), was.EndAction()) << "the log opened is neither the old one nor "
                                                     "a new one that goes on from it";
    EXPECT_EQ(now.DataFileMark(), was.DataFileMark());
    if (workload == Workload::kBackup) CheckLogKept(folder, false);
    if (workload != Workload::kBackup && workload != Workload::kRotation) CheckLogKept(folder);
  }

  static std::vector<UInt8> Bytes(const std::string& path) {
    return creationtest::CreatedFileBytes(path);
  }

  // The log archive's log, unpacked into a folder of its own; empty when
  // it does not read back whole.
  static std::vector<UInt8> ArchivedLog(const std::string& folder, const std::string& archive) {
    VFileFolderUnStream reader;
    std::string out = platform::ColonPathFromPosix(folder) + ":unpacked:";
    if (reader.SetDestinationFolder(&out) != 0) return {};
    if (reader.SetSourceFile(platform::ColonPathFromPosix(archive)) != 0) return {};
    if (reader.Run() != 0) return {};
    return Bytes(folder + "/unpacked/Base.Q7L");
  }

  // The logged actions are in the live log (or its renamed copy), or in a
  // log archive that reads back whole (only there, without inLiveLog).
  void CheckLogKept(const std::string& folder, bool inLiveLog = true) {
    const std::vector<UInt8> expected = Bytes(folder + "/expected.log");
    ASSERT_FALSE(expected.empty());
    for (const char* live : inLiveLog ? std::vector<const char*>{"/Base.Q7L", "/Base.Q7L.old"}
                                      : std::vector<const char*>{}) {
      std::vector<UInt8> bytes = Bytes(folder + live);
      // An open log keeps room after its last action.
      if (bytes.size() > expected.size()) bytes.resize(expected.size());
      if (bytes == expected) return;
    }
    if (std::filesystem::exists(folder + "/Backups"))
      for (const auto& e : std::filesystem::directory_iterator(folder + "/Backups"))
        if (e.path().extension() == ".QBL" && ArchivedLog(folder, e.path().string()) == expected)
          return;
    ADD_FAILURE() << "the logged actions are nowhere whole";
  }
};

TEST_P(BackupCrashMatrixTest, TheLoggedActionsSurviveACrashAtEveryWrite) {
  const std::string folder = dir_ + "/db";
  const ChildRun<CrashMessage> whole = RunPoint(folder, 0);
  ASSERT_TRUE(whole.exitedNormally);
  ASSERT_EQ(whole.messages.size(), 2u);
  ASSERT_EQ(whole.messages[0].value, 0) << "the backup without a crash succeeds";
  const SInt32 writes = whole.messages[1].value;
  ASSERT_GT(writes, 0);
  CrashAtEveryWrite("backup", GetParam(), writes, [&](SInt32 n) {
    const ChildRun<CrashMessage> run = RunPoint(folder, n);
    EXPECT_FALSE(run.exitedNormally) << "the child was to end at write " << n;
    CheckLogKept(folder);
    return 0;
  });
}

// Every step of the log's rotation: whatever it left, the opening goes on
// with a log that holds the actions, or with the new log that continues
// them, and the next rotation succeeds.
// Runs the workload whole, counting its steps, then ends a child at each
// step of it in turn; after each, the opening goes on (CheckOpening).
void BackupCrashMatrixTest::CrashAtEveryStepThenOpen(Workload workload, const char* matrix) {
  const std::string folder = dir_ + "/db";
  const ChildRun<CrashMessage> whole = RunPoint(folder, 0, workload, Steps::kChanges);
  ASSERT_TRUE(whole.exitedNormally);
  ASSERT_EQ(whole.messages.size(), 2u);
  ASSERT_EQ(whole.messages[0].value, 0) << "the workload without a crash succeeds";
  const SInt32 steps = whole.messages[1].value;
  ASSERT_GT(steps, 0);
  ASSERT_NO_FATAL_FAILURE(CheckOpening(folder, workload));
  CrashAtEveryWrite(matrix, GetParam(), steps, [&](SInt32 n) {
    const ChildRun<CrashMessage> run = RunPoint(folder, n, workload, Steps::kChanges);
    EXPECT_FALSE(run.exitedNormally) << "the child was to end at step " << n;
    CheckOpening(folder, workload);
    return 0;
  });
}

TEST_P(BackupCrashMatrixTest, TheOpeningGoesOnWithTheLogAtEveryStepOfANewLogsStart) {
  CrashAtEveryStepThenOpen(Workload::kRotation, "of a new log's start");
}

TEST_P(BackupCrashMatrixTest, TheOpeningGoesOnWithTheLogAtEveryStepOfASwitchToANewLog) {
  CrashAtEveryStepThenOpen(Workload::kSwitch, "of a switch to a new log");
}

// A new log named by the host's caller, and one at a file given while a
// log is in use: each takes over from the log in use as a switch does.
TEST_P(BackupCrashMatrixTest, TheOpeningGoesOnWithTheLogAtEveryStepOfANewLogGivenAName) {
  CrashAtEveryStepThenOpen(Workload::kNamedStart, "of a new log given a name");
}

TEST_P(BackupCrashMatrixTest, TheOpeningGoesOnWithTheLogAtEveryStepOfANewLogAtAChosenFile) {
  CrashAtEveryStepThenOpen(Workload::kChosenFile, "of a new log at a chosen file");
}

// Every step of a backup, the log's rotation among them, followed by the
// opening.
TEST_P(BackupCrashMatrixTest, TheOpeningGoesOnWithTheLogAtEveryStepOfABackup) {
  CrashAtEveryStepThenOpen(Workload::kBackup, "backup, every step");
}

INSTANTIATE_TEST_SUITE_P(Modes, BackupCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
