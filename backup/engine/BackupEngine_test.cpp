#include "backup/engine/BackupEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupPathLists.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/LogFormat.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/data/txn/Transactions.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/PreferenceStreams.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/HostCallback.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ProcessServices.h"
#include "server/clients/ClientServerState.h"

namespace {

struct MethodCalls {
  SInt32 startAnswer = 0;
  std::vector<SInt32> endCodes;
  int starts = 0;
};
MethodCalls gMethods;

SInt32 RecordDatabaseMethod(SInt16 kind, const SInt32* parameter) {
  if (kind == 9) {
    ++gMethods.starts;
    return gMethods.startAnswer;
  }
  if (kind == 10 && parameter != nullptr) gMethods.endCodes.push_back(*parameter);
  return 0;
}

// What the progress display does at the n-th start (phase 0) of an archive
// operation (1 the log archive, 2 its read-back, 3 the archive, 4 its
// check), or at the end (phase 2) of that operation.
// kLogThenFail: a client logs an action while the archive is packed (the
// clients go on by then), then the archive's next write fails.
enum ScriptedAction { kNoAction, kStop, kFailIO, kDamage, kRemove, kBlockCopy, kLogThenFail };
struct ProgressScript {
  int starts = 0;
  int at = 0;
  SInt16 phase = 0;
  ScriptedAction action = kNoAction;
  std::string backups;  // the destination's POSIX path
  std::string copies;   // the POSIX path of the folder the files are copied into
  bool logged = false;  // kLogThenFail's action reached the log
  bool stopping = false;
};
ProgressScript gProgress;

// Flips a byte in the middle of every archive of that extension: an archive
// written wrong.
void DamageArchives(const std::string& extension) {
  for (const auto& e : std::filesystem::directory_iterator(gProgress.backups)) {
    if (e.path().extension() != extension) continue;
    std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
    const auto middle = std::streamoff(std::filesystem::file_size(e.path()) / 2);
    f.seekg(middle);
    const char c = char(f.get() ^ 0x40);
    f.seekp(middle);
    f.put(c);
  }
}

bool ScriptedProgress(SInt16 phase, SInt64, SInt64) {
  if (phase == 0) ++gProgress.starts;
  if (gProgress.starts != gProgress.at || phase != gProgress.phase) return gProgress.stopping;
  switch (gProgress.action) {
    case kStop: gProgress.stopping = true; break;
    case kFailIO: platform::sim::FailFileIOAfter(1, 1); break;
    case kDamage: DamageArchives(gProgress.at == 1 ? ".QBL" : ".QBK"); break;
    case kRemove:
      for (const auto& e : std::filesystem::directory_iterator(gProgress.backups))
        if (e.path().extension() == (gProgress.at == 1 ? ".QBL" : ".QBK"))
          std::filesystem::remove(e.path());
      break;
    case kBlockCopy: std::ofstream(gProgress.copies) << "a file where the folder goes"; break;
    case kLogThenFail:
      gProgress.logged = WriteLogStructureDescription(12, {9, 9, 9, 9}) == noErr &&
                         WritePendingLogActions() == noErr;
      platform::sim::FailFileIOAfter(1, 1);
      break;
    case kNoAction: break;
  }
  return gProgress.stopping;
}

class BackupEngineTest : public BackupHostTest {
 protected:
  void SetUp() override {
    BackupHostTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(CreateBaseWithLog());
    gMethods = MethodCalls{};
    gProgress = ProgressScript{};
    BackupEngineHooks().runDatabaseMethod = RecordDatabaseMethod;
    BackupSlots().showProgress = ScriptedProgress;
    folder_ = platform::ColonPathFromPosix(dir_) + ":";
    BackupModuleState& module = BackupModule();
    module.settings = std::make_unique<BackupSettings>();
    module.settings->DestinationFolder = folder_ + "Backups:";
    module.journal = std::make_unique<BackupJournal>(folder_ + "Backup Journal.txt");
    std::ofstream(dir_ + "/Base.Q7L", std::ios::app);
  }
  void TearDown() override {
    platform::sim::FailFileIOAfter(0);
    BackupModuleState& module = BackupModule();
    module.settings.reset();
    module.journal.reset();
    module.lastResult = 0;
    module.backupRunning = 0;
    module.logIntegrationCounter = 0;
    module.pendingLogFilePath.reset();
    BackupEngineHooks() = BackupEngineHookTable{};
    IgnoreError(ShutLogFile(), "the test is over");
    engine_log::ResetForTests();
    BackupHostTest::TearDown();
  }
  BackupSettings& Settings() { return *BackupModule().settings; }
  std::string BackupFile(const std::string& name) const { return dir_ + "/Backups/" + name; }
  std::vector<std::string> Backups() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(dir_ + "/Backups")) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/Backups"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The entries of an archive, as its catalog names them.
  static std::vector<std::string> Entries(const std::string& colonPath) {
    VFileFolderUnStream reader;
    EXPECT_EQ(reader.SetSourceFile(colonPath), 0);
    EXPECT_EQ(reader.Open(), 0);
    return reader.GetEntryNames();
  }
  std::string Journal() const {
    std::ifstream in(dir_ + "/Backup Journal[001].txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Gives the log an action of its own, so that its bytes tell it apart.
  static void LogSomething(UInt8 tag) {
    ASSERT_EQ(WriteLogStructureDescription(12, {tag, tag, tag, tag}), noErr);
    ASSERT_EQ(WritePendingLogActions(), noErr);
  }
  static std::vector<UInt8> LogBytes(const std::string& path) {
    return creationtest::CreatedFileBytes(path);
  }
  // The log's bytes as a closed log holds them (an open one keeps room
  // ahead of its end).
  std::vector<UInt8> SettledLogBytes() {
    EXPECT_EQ(ShutLogFile(), noErr);
    std::vector<UInt8> bytes = LogBytes(dir_ + "/Base.Q7L");
    EXPECT_EQ(ReopenLogAfterFreeze(), noErr);
    return bytes;
  }

  std::string folder_;
};

// A first backup and the one after it: the set's archive and the log
// archive under their names, the log started again at number 1, the set
// recorded in the settings, the preferences and the lists, the data file
// marked backed up, method 10 given 0 and OK 1.
TEST_F(BackupEngineTest, ASuccessfulBackupRecordsTheSetAndStartsTheLogAgain) {
  LogSomething(0x5A);
  const std::vector<UInt8> logBefore = SettledLogBytes();
  server::ServerActivityFlag = 0;
  server::ServerInfoChanged = 0;
  RunBackup();
  ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
  EXPECT_EQ(server::ServerActivityFlag, 1);
  EXPECT_EQ(server::ServerInfoChanged, 1);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(gMethods.endCodes, (std::vector<SInt32>{0}));
  EXPECT_EQ(Backups(), (std::vector<std::string>{"Base[0000].QBL", "Base[0001].QBK"}));
  EXPECT_EQ(Settings().CurrentBackupSet, 1);
  EXPECT_EQ(Settings().LastBackupPath, folder_ + "Backups:Base[0001].QBK");
  EXPECT_EQ(Settings().LastBackupLogPath, folder_ + "Backups:Base[0000].QBL");
  EXPECT_EQ(Settings().LastBackupTime % 60, 0);
  EXPECT_FALSE(Settings().LastBackupDate.IsEmpty());
  std::string lbkp;
  GetLastBackupPath(&lbkp);
  EXPECT_EQ(lbkp, Settings().LastBackupPath);
  EXPECT_EQ(ReadBackupPathList(kBackupArchivePaths),
            (std::vector<std::string>{Settings().LastBackupPath}));
  EXPECT_EQ(ReadBackupPathList(kBackupStructurePaths),
            (std::vector<std::string>{folder_ + "Base.Q7B"}));
  EXPECT_EQ(GetDataFileLogFields().backedUp, 1);
  EXPECT_EQ(GetDataFileLogFields().logNumber, 1);
  EXPECT_TRUE(LogFileIsOpen()) << "the thaw reopens the new log";
  EXPECT_NE(SettledLogBytes(), logBefore);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Base.Q7L.old"));
  EXPECT_EQ(BackupModule().backupRunning, 0);
  // The full-backup entry, with the archive's contents in verbose mode.
  EXPECT_NE(Journal().find("Base[0001].QBK"), std::string::npos) << Journal();
  EXPECT_NE(Journal().find("Base.Q7D"), std::string::npos) << Journal();

  // "None" still writes every block with its digest.
  {
    VFileFolderUnStream reader;
    ASSERT_EQ(reader.SetSourceFile(Settings().LastBackupPath), 0);
    ASSERT_EQ(reader.Open(), 0);
    EXPECT_TRUE(reader.IsCompressed());
  }
  const std::vector<std::string> entries = Entries(Settings().LastBackupPath);
  for (const char* marker : {"::Data-   1::", "::RezData::", "::StructRezFile::", "::StructFile::"})
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
      return e.find(marker) != e.npos;
    })) << marker;
  // The log archive holds the log as it was before it started again.
  {
    VFileFolderUnStream reader;
    std::string out = folder_ + "Unpacked:";
    ASSERT_EQ(reader.SetDestinationFolder(&out), 0);
    ASSERT_EQ(reader.SetSourceFile(Settings().LastBackupLogPath), 0);
    ASSERT_EQ(reader.Run(), 0);
    ASSERT_EQ(reader.GetDestinationPaths().size(), 1u);
    EXPECT_EQ(LogBytes(dir_ + "/Unpacked/Base.Q7L"), logBefore);
  }

  RunBackup();
  ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
  EXPECT_EQ(Backups(), (std::vector<std::string>{"Base[0000].QBL", "Base[0001].QBK",
                                                 "Base[0001].QBL", "Base[0002].QBK"}));
  EXPECT_EQ(ReadBackupPathList(kBackupArchivePaths).size(), 2u);
}

// Backups that never start: the start method refusing, a log integration,
// a backup already running, a destination that cannot be made. The log and
// the processes are as before, and no archive is left.
TEST_F(BackupEngineTest, RefusedBackupsLeaveNothing) {
  struct Case {
    const char* what;
    SInt32 startAnswer;
    SInt32 integrations;
    UInt8 running;
    bool blockDestination;
    SInt16 result;
    std::vector<SInt32> endCodes;
    const char* journal;
  };
  const Case cases[] = {
      {"method 9 refuses", 1, 0, 0, false, 1406, {1}, "Backup canceled by user."},
      {"an integration runs",
       0,
       1,
       0,
       false,
       1415,
       {1415},
       "Backup canceled by log file integration engine."},
      {"one runs already", 0, 0, 1, false, -1, {}, nullptr},
      {"no destination", 0, 0, 0, true, 1407, {1407}, "Destination folder can not be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gMethods = MethodCalls{};
    gMethods.startAnswer = c.startAnswer;
    BackupModule().logIntegrationCounter = c.integrations;
    BackupModule().backupRunning = c.running;
    if (c.blockDestination) std::ofstream(dir_ + "/Backups") << "a file";
    ProcessOKValue() = 7;
    RunBackup();
    EXPECT_EQ(BackupModule().lastResult, c.result);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(gMethods.endCodes, c.endCodes);
    EXPECT_EQ(Settings().CurrentBackupSet, 0);
    EXPECT_FALSE(plugins::DatabaseFrozen());
    EXPECT_TRUE(LogFileIsOpen());
    if (c.journal) {
      EXPECT_NE(Journal().find(c.journal), std::string::npos) << Journal();
    }
    EXPECT_EQ(BackupModule().backupRunning, c.running);
    BackupModule().backupRunning = 0;
    BackupModule().logIntegrationCounter = 0;
    std::filesystem::remove(dir_ + "/Backups");
    EXPECT_TRUE(Backups().empty());
  }
}

// Another process's transaction that outlasts Transaction/Timeout refuses
// the backup with 1405; a stop asked while waiting gives 1406.
TEST_F(BackupEngineTest, RunningTransactionsRefuseOrTheWaitIsStopped) {
  InstallTransactionLayer();
  process_ = 3;
  ASSERT_EQ(StartTransaction(), noErr);
  process_ = 2;
  Settings().TransactionTimeout = 2;
  RunBackup();
  EXPECT_EQ(BackupModule().lastResult, 1405);
  EXPECT_NE(Journal().find("Process with transactions are running."), std::string::npos);
  Settings().WaitForEndOfTransaction = true;
  BackupSlots().showProgress = [](SInt16, SInt64, SInt64) { return true; };
  RunBackup();
  EXPECT_EQ(BackupModule().lastResult, 1406);
  EXPECT_EQ(gMethods.endCodes, (std::vector<SInt32>{1405, 1406}));
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_TRUE(Backups().empty());
  process_ = 3;
  EXPECT_EQ(CancelTransaction(), noErr);
  process_ = 2;
  RemoveTransactionLayer();
  engine_txn::ResetForTests();
}

// A stop or a failed write at each stage: the set's archives are gone, the
// set counter is unchanged, and the log is the one that was in use, under
// its name, with its bytes and its number.
TEST_F(BackupEngineTest, AStopOrAFailurePutsTheOldLogBack) {
  struct Case {
    const char* what;
    int at;
    SInt16 phase;
    ScriptedAction action;
    SInt16 result;
  };
  const Case cases[] = {
      {"stop during the log archive", 1, 0, kStop, 1406},
      {"the log archive is written wrong", 1, 2, kDamage, 1413},
      {"stop during the archive, after the rotation", 3, 0, kStop, 1406},
      {"the archive write fails", 3, 0, kFailIO, 1409},
      {"the archive is written wrong", 3, 2, kDamage, 1411},
      // An archive gone before its check is a failure, never a skipped
      // check.
      {"the log archive is gone before it is read back", 1, 2, kRemove, 1412},
      {"the archive is gone before its check", 3, 2, kRemove, 1410},
      // Under the freeze, after the rotation: the log comes back before
      // anyone logs again.
      {"the files cannot be copied for the archive", 2, 2, kBlockCopy, 1409},
  };
  // A log number above 1 must come back exactly.
  DataFileLogFields fields = GetDataFileLogFields();
  fields.logNumber = 4;
  ASSERT_EQ(SetDataFileLogFields(fields), noErr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogSomething(UInt8(c.at));
    const std::vector<UInt8> logBefore = SettledLogBytes();
    gMethods = MethodCalls{};
    gProgress = ProgressScript{};
    gProgress.at = c.at;
    gProgress.phase = c.phase;
    gProgress.action = c.action;
    gProgress.backups = dir_ + "/Backups";
    gProgress.copies = dir_ + "/.Base backup snapshot";
    RunBackup();
    platform::sim::FailFileIOAfter(0);
    std::filesystem::remove_all(gProgress.copies);
    EXPECT_EQ(BackupModule().lastResult, c.result) << Journal();
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(gMethods.endCodes, (std::vector<SInt32>{c.result}));
    EXPECT_EQ(Settings().CurrentBackupSet, 0);
    EXPECT_EQ(Backups(), std::vector<std::string>{});
    EXPECT_TRUE(LogFileIsOpen());
    EXPECT_EQ(SettledLogBytes(), logBefore);
    EXPECT_EQ(GetDataFileLogFields().logNumber, 4);
    EXPECT_NE(
        Journal().find(c.result == 1406 ? "Backup canceled by user." : "Error during Backup."),
        std::string::npos);
  }
}

// The archive fails after the clients went on and one of them logged an
// action: the old log is not put back over it (that would lose the action);
// the log archive stays beside the failed set with the old log whole, the
// live log keeps the new action, and the next backup sets the kept archive
// aside and succeeds.
TEST_F(BackupEngineTest, AFailureAfterTheClientsLoggedKeepsTheLogArchive) {
  LogSomething(7);
  const std::vector<UInt8> logBefore = SettledLogBytes();
  gProgress.at = 3;
  gProgress.action = kLogThenFail;
  gProgress.backups = dir_ + "/Backups";
  RunBackup();
  platform::sim::FailFileIOAfter(0);
  ASSERT_TRUE(gProgress.logged);
  EXPECT_EQ(BackupModule().lastResult, 1409) << Journal();
  EXPECT_EQ(Settings().CurrentBackupSet, 0);
  EXPECT_EQ(Backups(), std::vector<std::string>{"Base[0000].QBL"});
  EXPECT_TRUE(LogFileIsOpen());
  const std::vector<UInt8> live = SettledLogBytes();
  EXPECT_NE(live, logBefore);
  const LogFileHeader header = DecodeLogFileHeader(live.data());
  EXPECT_EQ(header.FirstAction(), DecodeLogFileHeader(logBefore.data()).EndAction())
      << "the live log is the new one, going on from the archived one";
  VFileFolderUnStream reader;
  std::string out = folder_ + "unpacked:";
  ASSERT_EQ(reader.SetDestinationFolder(&out), 0);
  ASSERT_EQ(reader.SetSourceFile(folder_ + "Backups:Base[0000].QBL"), 0);
  ASSERT_EQ(reader.Run(), 0);
  std::vector<UInt8> archived = LogBytes(dir_ + "/unpacked/Base.Q7L");
  if (archived.size() > logBefore.size()) archived.resize(logBefore.size());
  EXPECT_EQ(archived, logBefore);

  gProgress = ProgressScript{};
  RunBackup();
  EXPECT_EQ(BackupModule().lastResult, 0) << Journal();
  EXPECT_EQ(Backups().size(), 3u) << "the new set, its log archive and the one set aside";
}

// Without a log in use there is no log archive; a log chosen meanwhile is
// started once the backup is over.
TEST_F(BackupEngineTest, ALogChosenWhileNoneWasInUseStartsAfterTheBackup) {
  ASSERT_EQ(CloseLogFile(), noErr);
  BackupModule().pendingLogFilePath = "Later.Q7L";
  RunBackup();
  ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
  EXPECT_EQ(Backups(), (std::vector<std::string>{"Base[0001].QBK"}));
  EXPECT_EQ(Settings().LastBackupLogPath, "");
  EXPECT_TRUE(LogFileIsOpen());
  EXPECT_EQ(GetLogFilePath(), folder_ + "Later.Q7L");
  EXPECT_FALSE(BackupModule().pendingLogFilePath.has_value());
}

// Keeping two sets: the set pushed out goes with every part and with the
// log archive saved before it. Erased after, it goes only once the new set
// was written; erased before, it goes even when the new one then fails. A
// folder in the destination stays.
TEST_F(BackupEngineTest, OnlyTheSetsToKeepStay) {
  const std::vector<std::string> pushedOut = {"Base[0001].QBK folder", "Base[0001].QBL",
                                              "Base[0002].QBK", "Base[0002].QBL", "Base[0003].QBK"};
  for (bool before : {false, true}) {
    SCOPED_TRACE(before);
    std::filesystem::remove_all(dir_ + "/Backups");
    Settings().CurrentBackupSet = 0;
    Settings().SetNumberEnable = true;
    Settings().SetNumberValue = 2;
    Settings().EraseOldBackupBefore = before;
    std::filesystem::create_directories(dir_ + "/Backups/Base[0001].QBK folder");
    for (int i = 0; i < 2; ++i) {
      RunBackup();
      ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
    }
    // The third fails as its archive is written.
    gProgress = ProgressScript{};
    gProgress.at = 3;
    gProgress.action = kFailIO;
    RunBackup();
    platform::sim::FailFileIOAfter(0);
    EXPECT_EQ(BackupModule().lastResult, 1409);
    // The failed run's own log archive went with it.
    const std::vector<std::string> expected =
        before
            ? std::vector<std::string>{"Base[0001].QBK folder", "Base[0001].QBL", "Base[0002].QBK"}
            : std::vector<std::string>{"Base[0000].QBL", "Base[0001].QBK", "Base[0001].QBK folder",
                                       "Base[0001].QBL", "Base[0002].QBK"};
    EXPECT_EQ(Backups(), expected);
    gProgress = ProgressScript{};
    RunBackup();
    ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
    EXPECT_EQ(Backups(), pushedOut);
  }
}

// What a dead run left of the set about to be written goes; a log archive
// of the name this run writes is set aside under a dated name, never
// replaced.
TEST_F(BackupEngineTest, ADeadRunsLeftoversGoAndAnOlderLogArchiveIsSetAside) {
  std::filesystem::create_directories(dir_ + "/Backups");
  std::ofstream(BackupFile("Base[0001-0002].QBK")) << "part of a dead run";
  std::ofstream(BackupFile("Base[0000].QBL")) << "an older log archive";
  // A run that then fails removes what it wrote, never the older archive.
  gProgress.at = 3;
  gProgress.action = kFailIO;
  RunBackup();
  platform::sim::FailFileIOAfter(0);
  ASSERT_EQ(BackupModule().lastResult, 1409);
  std::vector<std::string> names = Backups();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("Base[0000].QBL ", 0), 0u) << names[0];
  EXPECT_EQ(creationtest::CreatedFileBytes(dir_ + "/Backups/" + names[0]).size(), 20u);
  gProgress = ProgressScript{};
  RunBackup();
  ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
  names = Backups();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Base[0000].QBL");
  EXPECT_EQ(names[1].rfind("Base[0000].QBL ", 0), 0u) << names[1];
  EXPECT_EQ(names[2], "Base[0001].QBK");
}

// Attached files from the last to the first, "./" standing for the
// structure's folder; an archive cut into parts names its first part and
// reads back through all of them.
TEST_F(BackupEngineTest, AttachedFilesAndAnArchiveInParts) {
  std::filesystem::create_directories(dir_ + "/Extras/Inner");
  {
    std::ofstream big(dir_ + "/Extras/Inner/big.bin", std::ios::binary);
    std::string block(1 << 16, '\0');
    for (int i = 0; i < 40; ++i) {
      for (size_t j = 0; j < block.size(); ++j) block[j] = char((j * 31 + i * 7) & 0xFF);
      big << block;
    }
  }
  std::ofstream(dir_ + "/A.txt") << "first";
  std::ofstream(dir_ + "/B.txt") << "last";
  Settings().IncludesFiles = {"./A.txt", "./Extras/", "./B.txt"};
  Settings().FileSegmentationDefaultSize = 1;
  RunBackup();
  ASSERT_EQ(BackupModule().lastResult, 0) << Journal();
  EXPECT_EQ(Settings().LastBackupPath, folder_ + "Backups:Base[0001-0001].QBK");
  const std::vector<std::string> names = Backups();
  EXPECT_GE(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.rfind("Base[0001-", 0) == 0; }),
            3);
  const std::vector<std::string> entries = Entries(Settings().LastBackupPath);
  auto at = [&](const std::string& tail) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const std::string& e) {
                          return e.size() >= tail.size() &&
                                 e.compare(e.size() - tail.size(), tail.size(), tail) == 0;
                        }) -
           entries.begin();
  };
  // From the last attached path to the first; a path ending with "/" is a
  // folder whose files all go in.
  EXPECT_LT(at("B.txt"), at("Extras/Inner/big.bin"));
  EXPECT_LT(at("Extras/Inner/big.bin"), at("A.txt"));
  EXPECT_LT(at("A.txt"), SInt32(entries.size()));
}

}  // namespace

namespace {

// What the opening does about the last backup: a start with no outcome in
// the journal, or files of the set being written, mean it was interrupted;
// its partial archive goes and its log archive stays, both said in the
// journal. A whole archive the structure already names as the last backup
// stays even when the settings never counted its set.
TEST_F(BackupEngineTest, AnInterruptedBackupIsClearedAtTheNextOpening) {
  struct Case {
    const char* what;
    bool startJournaled;
    std::vector<std::string> files;  // in Backups
    bool namedAsLast;                // 'LBKP' names the first file
    std::vector<std::string> left;
    const char* entry;  // the journal's newest entry, "" for none added
  };
  const Case cases[] = {
      {"nothing was interrupted", false, {"Base[0000].QBL"}, false, {"Base[0000].QBL"}, ""},
      {"a start with nothing written", true, {}, false, {}, "*** Full Backup interrupted\r\nAt "},
      {"a partial archive and its log archive",
       true,
       {"Base[0001-0001].QBK", "Base[0001-0002].QBK", "Base[0000].QBL"},
       false,
       {"Base[0000].QBL"},
       "*** Full Backup interrupted\r\nDeleting partial archive :\r\n\tBase[0001-0001].QBK\r\n"
       "\tBase[0001-0002].QBK\r\nKeeping log backup : Base[0000].QBL\r\nAt "},
      {"a partial archive the journal did not hear of",
       false,
       {"Base[0001].QBK"},
       false,
       {},
       "*** Full Backup interrupted\r\nDeleting partial archive : Base[0001].QBK\r\nAt "},
      {"a whole archive named as the last backup",
       true,
       {"Base[0001].QBK"},
       true,
       {"Base[0001].QBK"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_ + "/Backups");
    std::filesystem::remove(dir_ + "/Backup Journal[001].txt");
    std::filesystem::create_directories(dir_ + "/Backups");
    BackupModule().journal = std::make_unique<BackupJournal>(folder_ + "Backup Journal.txt");
    for (const std::string& name : c.files) std::ofstream(BackupFile(name)) << name;
    // The copies a run killed while it packed them left beside the data
    // file go in every case: nothing reads them again.
    const std::string snapshot = dir_ + "/.Base backup snapshot";
    std::filesystem::create_directories(snapshot);
    std::ofstream(snapshot + "/1") << "a copy of the data file";
    SetLastBackupPath(c.namedAsLast ? folder_ + "Backups:" + c.files.front() : "");
    if (c.startJournaled) {
      ASSERT_EQ(BackupModule().journal->JournalBackupStarted(folder_ + "Backups:Base[0001].QBK", {},
                                                             CurrentBackupMoment()),
                0);
    }
    const std::string before = Journal();

    ClearInterruptedBackup();
    EXPECT_EQ(Backups(), c.left);
    EXPECT_FALSE(std::filesystem::exists(snapshot));
    const std::string added = Journal().substr(before.size());
    if (std::string(c.entry).empty())
      EXPECT_EQ(added, "");
    else
      EXPECT_EQ(added.rfind(c.entry, 0), 0u) << added;
    EXPECT_FALSE(BackupModule().journal->LastEntryIsBackupStart() && !c.namedAsLast);
  }
  SetLastBackupPath("");
}

}  // namespace
