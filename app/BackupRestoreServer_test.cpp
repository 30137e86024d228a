// The q7server executable given a backup archive as its data file
// (q7server -d Base[0003].QBK Base.Q7B): it restores the archive into a
// folder of its own beside it, says where, and does not serve; a damaged
// archive is refused with the reason, and neither the live files nor any
// destination change.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ServerFixturesForTests.h"
#include "backup/archive/VFileFolderStream.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VFile.h"
#include "platform/Files.h"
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
  static std::string Colon(const std::string& posix) {
    return platform::ColonPathFromPosix(posix);
  }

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
  EXPECT_EQ(server.Exit(), 1) << server.output();
  EXPECT_NE(server.output().find("was restored into " + Colon(restored) + ":"), std::string::npos)
      << server.output();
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
  EXPECT_FALSE(std::filesystem::exists(restored));
  EXPECT_TRUE(RestoreServerBytes(Data()) == data);
}

}  // namespace
