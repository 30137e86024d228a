// The crash matrix of a backup: a child process creates a database, logs
// an action, and runs RunBackup ended at its n-th file write, in both crash
// modes. Whatever the point, the actions the log held before the backup are
// still somewhere whole: in the live log, or in a log archive that reads
// back whole. The log starts again only once its archive was read back, and
// no archive of a set is taken for written before it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backup/archive/VFileFolderUnStream.h"
#include "backup/engine/BackupEngine.h"
#include "backup/engine/BackupJournal.h"
#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"

namespace {

enum CrashMessageKind : SInt32 { kBackupResult = 1, kBackupWrites = 2 };
struct CrashMessage {
  SInt32 kind;
  SInt32 value;
};

class BackupCrashMatrixTest : public BackupHostTest,
                              public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    BackupHostTest::SetUp();
    // No display: the progress calls neither wait nor stop.
    BackupSlots().showProgress = [](SInt16, SInt64, SInt64) { return false; };
  }

  // The child: a database in folder, one logged action, the log's bytes as
  // the freeze will leave them kept aside in "expected.log", then the
  // backup ended at its n-th write (never for 0).
  [[noreturn]] void RunChild(int fd, const std::string& folder, SInt32 n) {
    CreateDatabase(FSRef{folder + "/Base"});
    if (LastFileError() != noErr) _exit(4);
    if (SelectNewLogFile("Base.Q7L") != noErr) _exit(5);
    if (WriteLogStructureDescription(12, {1, 2, 3, 4}) != noErr) _exit(6);
    if (ShutLogFile() != noErr || ReopenLogAfterFreeze() != noErr) _exit(7);
    std::filesystem::copy_file(folder + "/Base.Q7L", folder + "/expected.log");
    const std::string colon = platform::ColonPathFromPosix(folder) + ":";
    BackupModuleState& module = BackupModule();
    module.settings = std::make_unique<BackupSettings>();
    module.settings->DestinationFolder = colon + "Backups:";
    module.journal = std::make_unique<BackupJournal>(colon + "Backup Journal.txt");
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(n, GetParam());
    RunBackup();
    SendToParent(fd, CrashMessage{kBackupResult, module.lastResult});
    SendToParent(fd, CrashMessage{kBackupWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  ChildRun<CrashMessage> RunPoint(const std::string& folder, SInt32 n) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return RunCrashChild<CrashMessage>([&](int fd) { RunChild(fd, folder, n); });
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
  // log archive that reads back whole.
  void CheckLogKept(const std::string& folder) {
    const std::vector<UInt8> expected = Bytes(folder + "/expected.log");
    ASSERT_FALSE(expected.empty());
    for (const char* live : {"/Base.Q7L", "/Base.Q7L.old"}) {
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

INSTANTIATE_TEST_SUITE_P(Modes, BackupCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
