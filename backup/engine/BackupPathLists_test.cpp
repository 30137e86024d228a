#include "backup/engine/BackupPathLists.h"

#include <gtest/gtest.h>

#include "engine/structure/PreferenceSettingsTestSupport.h"
#include "framework/system/FrameworkGlobals.h"

using namespace prefsettingstest;

namespace {

using BackupPathListsTest = PreferenceFrameworkTest;

// Each kind keeps its own list in backup order, under its own type; a path
// of any length, an empty one included, comes back as written.
TEST_F(BackupPathListsTest, EachKindKeepsItsPathsInOrder) {
  const std::string longPath = "Disk:" + std::string(300, 'p') + ":Base[0002].QBK";
  ASSERT_EQ(AppendBackupPathList(kBackupArchivePaths, "Disk:B:Base[0001].QBK"), 0);
  ASSERT_EQ(AppendBackupPathList(kBackupDataFilePaths, "Disk:Base.Q7D"), 0);
  ASSERT_EQ(AppendBackupPathList(kBackupArchivePaths, longPath), 0);
  ASSERT_EQ(AppendBackupPathList(kBackupStructurePaths, ""), 0);
  EXPECT_EQ(ReadBackupPathList(kBackupArchivePaths),
            (std::vector<std::string>{"Disk:B:Base[0001].QBK", longPath}));
  EXPECT_EQ(ReadBackupPathList(kBackupDataFilePaths), (std::vector<std::string>{"Disk:Base.Q7D"}));
  EXPECT_EQ(ReadBackupPathList(kBackupStructurePaths), (std::vector<std::string>{""}));
  Handle h = nullptr;
  ASSERT_EQ(ReadPreferencesFileHandle('BKDP', 2, &h), noErr);
  EXPECT_NE(h, nullptr);
  DisposeHandle(h);
  EXPECT_EQ(AppendBackupPathList(3, "x"), -50);
  EXPECT_TRUE(ReadBackupPathList(3).empty());
}

// A list whose stored bytes were damaged reads as no list at all, never as
// other paths; the next append starts it again.
TEST_F(BackupPathListsTest, ADamagedListReadsAsNone) {
  ASSERT_EQ(AppendBackupPathList(kBackupArchivePaths, "Disk:B:Base[0001].QBK"), 0);
  Handle h = nullptr;
  ASSERT_EQ(ReadPreferencesFileHandle('BKBP', 2, &h), noErr);
  ASSERT_NE(h, nullptr);
  const Size size = GetHandleSize(h);
  (*h)[size - 3] ^= 0x20;
  ASSERT_EQ(WritePreferencesFileResource('BKBP', 2, *h, SInt32(size)), noErr);
  DisposeHandle(h);
  EXPECT_TRUE(ReadBackupPathList(kBackupArchivePaths).empty());
  ASSERT_EQ(AppendBackupPathList(kBackupArchivePaths, "Disk:B:Base[0002].QBK"), 0);
  EXPECT_EQ(ReadBackupPathList(kBackupArchivePaths),
            (std::vector<std::string>{"Disk:B:Base[0002].QBK"}));
}

}  // namespace
