// The q7server executable given a backup archive as its data file
// (q7server -d Base[0003].QBK Base.Q7B): it restores the archive into a
// folder of its own beside it, says where (the folder alone on its last
// line), ends with 0 and does not serve; a damaged archive is refused with
// the reason and 1, and neither the live files nor any destination change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "backup/archive/VFileFolderStream.h"
#include "backup/engine/BackupPrefsFile.h"
#include "backup/engine/BackupSettings.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/structure/PreferenceStreams.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "platform/Files.h"
#include "platform/PausePoints.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;

std::string RestoreServerBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BackupRestoreServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7bkrestore.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(false)}));
    ASSERT_TRUE(apptest::MakePeopleData(Data(), 12, Log()));
    EXPECT_TRUE(apptest::ClosePeopleData());
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  std::string Structure() const { return dir_ + "/Base.Q7B"; }
  std::string Data() const { return dir_ + "/Base.Q7D"; }
  std::string Log() const { return dir_ + "/Base.Q7L"; }
  static std::string Colon(const std::string& posix) { return platform::ColonPathFromPosix(posix); }

  // The archive of a backup of the database, as the backup labels its
  // entries, written by the archive writer.
  std::string WriteArchive() {
    const std::string archive = dir_ + "/Backups/Base[0003].QBK";
    std::filesystem::create_directories(dir_ + "/Backups");
    EXPECT_EQ(InitFramework(nullptr, 0), noErr);
    {
      VFileFolderStream pack;
      pack.SetCompression(VFileFolderStream::kCompressionFast);
      EXPECT_EQ(pack.SetArchiveFile(Colon(archive)), 0);
      EXPECT_EQ(pack.AddNamedFile(new VFile(Colon(Data())), nullptr, "Data-   1"), 0);
      EXPECT_EQ(pack.AddNamedFile(new VFile(Colon(Structure())), nullptr, "StructFile"), 0);
      EXPECT_EQ(pack.Write(), 0);
    }
    TermFramework();
    return archive;
  }

  std::string dir_;
};

TEST_F(BackupRestoreServerTest, AnArchiveGivenAsTheDataFileIsRestoredBesideItAndNotServed) {
  const std::string archive = WriteArchive();
  const std::string data = RestoreServerBytes(Data());
  const std::string structure = RestoreServerBytes(Structure());
  const std::string restored = archive + "-Restore";

  ServerChild server({"-d", archive, Structure()});
  EXPECT_EQ(server.Exit(), 0) << server.output();
  EXPECT_NE(server.output().find("was restored into " + Colon(restored) + ":"), std::string::npos)
      << server.output();
  EXPECT_TRUE(server.output().ends_with("\n" + restored + "\n"))
      << "the restored folder alone on the last line\n"
      << server.output();
  EXPECT_EQ(server.output().find("cannot be opened"), std::string::npos) << server.output();
  EXPECT_EQ(server.output().find("serving"), std::string::npos) << server.output();
  EXPECT_TRUE(RestoreServerBytes(restored + "/Base.Q7D") == data);
  EXPECT_TRUE(RestoreServerBytes(restored + "/Base.Q7B") == structure);
  EXPECT_TRUE(RestoreServerBytes(Data()) == data) << "the live data file is as it was";

  // Damaged, the archive is refused with its reason; nothing is written.
  std::filesystem::remove_all(restored);
  std::string bytes = RestoreServerBytes(archive);
  bytes[bytes.size() - 40] ^= 0x10;
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
  ServerChild refused({"-d", archive, Structure()});
  EXPECT_EQ(refused.Exit(), 1) << refused.output();
  EXPECT_NE(refused.output().find("could not be read (220)"), std::string::npos)
      << refused.output();
  EXPECT_NE(refused.output().find("The archive could not be restored."), std::string::npos)
      << refused.output();
  EXPECT_NE(refused.output().find("the archive " + archive +
                                  " was not restored: it could not be read, or its files could "
                                  "not be written (220)"),
            std::string::npos)
      << refused.output();
  EXPECT_EQ(refused.output().find("cannot be opened"), std::string::npos) << refused.output();
  EXPECT_FALSE(std::filesystem::exists(restored));
  EXPECT_TRUE(RestoreServerBytes(Data()) == data);
}

// A data file the opening does not repair, with automatic restore on: the
// server restores the last backup (an older copy of the data file), keeps
// the damaged file under a dated name, integrates the log and serves every
// record the database had. A damaged archive restores nothing: the reason
// is logged, no file is renamed or left behind, and the data file is
// refused as it would be without a backup, byte for byte as it was.
TEST_F(BackupRestoreServerTest, ADamagedDataFileIsRestoredFromTheLastBackupAndItsLogIntegrated) {
  struct Run {
    const char* what;
    bool damagedArchive;
    // A first server killed in the restore's unpacking, at its pause point.
    bool killedFirst;
  };
  for (const Run& run :
       {Run{"a whole archive", false, false}, Run{"a damaged archive", true, false},
        Run{"a whole archive after a killed restore", false, true}}) {
    SCOPED_TRACE(run.what);
    const bool damagedArchive = run.damagedArchive;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      std::filesystem::remove_all(entry.path());
    OpenTableStructures().Clear();
    ASSERT_TRUE(apptest::MakeTableStructure(Structure(), {apptest::PeopleTable(false)}));
    // The run: 12 people saved with the log, the backup taken after 5.
    std::vector<UInt8> behind;
    ASSERT_TRUE(apptest::MakePeopleData(Data(), 12, Log(), 5, &behind));
    EXPECT_TRUE(apptest::ClosePeopleData());
    std::filesystem::create_directories(dir_ + "/Set");
    std::ofstream(dir_ + "/Set/Base.Q7D", std::ios::binary)
        .write(reinterpret_cast<const char*>(behind.data()), std::streamsize(behind.size()));
    const std::string archive = dir_ + "/Backups/Base[0001].QBK";
    std::filesystem::create_directories(dir_ + "/Backups");
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    {
      VFileFolderStream pack;
      pack.SetCompression(VFileFolderStream::kCompressionFast);
      ASSERT_EQ(pack.SetArchiveFile(Colon(archive)), 0);
      ASSERT_EQ(pack.AddNamedFile(new VFile(Colon(dir_ + "/Set/Base.Q7D")), nullptr, "Data-   1"),
                0);
      ASSERT_EQ(pack.Write(), 0);
    }
    if (damagedArchive) {
      std::string bytes = RestoreServerBytes(archive);
      bytes[bytes.size() - 40] ^= 0x10;
      std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The structure names the settings, which say a set exists and restore
    // and integrate without asking.
    const SInt16 structure = OpenPseudoResFile(Colon(Structure()), false);
    ASSERT_GT(structure, 0);
    SetBaseFile(FindPseudoResFile(structure));
    {
      BackupSettings settings;
      BackupPrefsPlace place;
      place.databaseFolder = Colon(dir_) + ":";
      place.dataFilePath = Colon(Data());
      BackupPrefsFile prefs(&settings, nullptr, place);
      prefs.SetBackupDefaults(false);
      settings.CurrentBackupSet = 1;
      settings.LastBackupPath = Colon(archive);
      settings.DestinationFolder = Colon(dir_ + "/Backups") + ":";
      settings.AutomaticRestore = true;
      settings.AutomaticLogIntegration = true;
      ASSERT_EQ(prefs.WriteBackupPrefs(), 0);
    }
    SetLastBackupPath(Colon(archive));
    SetBaseFile(nullptr);
    ClosePseudoResFile(structure, true);
    TermFramework();
    // The data file left in a state the opening does not repair itself.
    std::string data = RestoreServerBytes(Data());
    data[kHdrState] = 1;
    std::ofstream(Data(), std::ios::binary | std::ios::trunc) << data;

    const auto leftStaging = [this] {
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind(".restoring", 0) == 0) return true;
      return false;
    };
    if (run.killedFirst) {
      ServerChild killed({Structure()}, {{platform::kPauseAtVariable, "unpacking"}});
      int status = 0;
      ASSERT_EQ(waitpid(killed.pid(), &status, WUNTRACED), killed.pid());
      ASSERT_TRUE(WIFSTOPPED(status)) << killed.output();
      killed.Signal(SIGKILL);
      killed.Exit();
      ASSERT_TRUE(leftStaging()) << "the kill left the restore's partial copy";
      EXPECT_TRUE(RestoreServerBytes(Data()) == data) << "and changed no live file";
    }
    {
      ServerChild server({Structure()});
      if (damagedArchive) {
        // Nothing restored: the data file is refused as the opening refuses
        // it without a backup, and stays byte for byte.
        EXPECT_EQ(server.Exit(), 1) << server.output();
        EXPECT_NE(server.output().find("could not be read (220); no file was changed"),
                  std::string::npos)
            << server.output();
        EXPECT_TRUE(RestoreServerBytes(Data()) == data);
      } else {
        ASSERT_TRUE(server.WaitFor("serving")) << server.output();
        EXPECT_NE(server.output().find("restore: the data file was restored from"),
                  std::string::npos)
            << server.output();
        if (run.killedFirst) {
          EXPECT_NE(server.output().find("the partial copy of a restore that was interrupted"),
                    std::string::npos)
              << server.output();
        }
        EXPECT_EQ(server.Stop(), 0) << server.output();
      }
    }
    bool damagedKept = false, leftBehind = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      damagedKept |= name.rfind("Base 2", 0) == 0 && entry.path().extension() == ".Q7D";
      leftBehind |= name.rfind(".restoring", 0) == 0;
    }
    EXPECT_EQ(damagedKept, !damagedArchive) << "the damaged data file is kept under a dated name";
    EXPECT_FALSE(leftBehind);
    if (damagedArchive) continue;
    ASSERT_EQ(AttachDataFile(FSRef{Data()}, false), noErr);
    OpenRecordLayer();
    EXPECT_EQ(RecordSlotCount(1), 12) << "every record the database had";
    CloseRecordLayer();
    EXPECT_EQ(CloseDataSegments(), noErr);
  }
}

}  // namespace
