// The preferences file is made once, owner-only, and named by the
// application's resources; names get their extension within the limit.
#include "shell/ApplicationFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace {

class ApplicationFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("q7appfiles");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    SetPreferencesFilePath("");
    platform::CloseAllResFiles();
    std::filesystem::remove_all(folder_);
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  std::string folder_;
};

TEST_F(ApplicationFilesTest, ThePreferencesFileIsMadeOnceAndKeptOwnerOnly) {
  const std::string data = folder_ + "/Application Data";
  ASSERT_EQ(SetUpPreferencesFile(data), noErr);
  const std::string path = data + "/Q7 Server Preferences";
  EXPECT_EQ(PreferencesFilePath(), path);
  EXPECT_EQ(ModeOf(path), 0600u);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(FSRef{path}, &info), noErr);
  EXPECT_EQ(info.fileType, OSType('pref'));
  EXPECT_EQ(info.fileCreator, OSType('Q706'));

  // A setting written through it survives a second set-up, and a file made
  // world-writable by someone else is put back to owner-only.
  ASSERT_EQ(WritePreferencesFileResource('TRI2', 3, "\x00\x02", 2), noErr);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(SetUpPreferencesFile(data), noErr);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ReadPreferencesFileWord('TRI2', 3, 0), 2);
  // Writing the file again (a new copy renamed over it) keeps the mode.
  ASSERT_EQ(WritePreferencesFileResource('TRI2', 3, "\x00\x05", 2), noErr);
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(ApplicationFilesTest, MakeFileWritableByAllNeverOpensTheFileToOthers) {
  const std::string path = folder_ + "/f";
  ASSERT_EQ(FSCreateFile(FSRef{path}, 'Q706', 'TEXT'), noErr);
  for (mode_t before : {0644u, 0666u, 0400u, 0777u}) {
    ASSERT_EQ(chmod(path.c_str(), before), 0);
    ASSERT_EQ(MakeFileWritableByAll(path), noErr);
    EXPECT_EQ(ModeOf(path), 0600u) << std::oct << before;
  }
  EXPECT_NE(MakeFileWritableByAll(folder_ + "/missing"), noErr);
}

TEST_F(ApplicationFilesTest, AppendFileExtensionStopsAt251Characters) {
  struct Case {
    size_t length;
    size_t after;
  } cases[] = {{0, 4}, {10, 14}, {247, 251}, {248, 248}, {255, 255}};
  for (const Case& c : cases) {
    Str255 name;
    name[0] = UInt8(c.length);
    std::memset(name + 1, 'n', c.length);
    AppendFileExtension(name, "XML");
    EXPECT_EQ(name[0], c.after) << c.length;
    if (c.after != c.length) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1 + c.length), 4), ".XML");
    }
  }
}

}  // namespace
