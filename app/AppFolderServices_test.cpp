// The application folders as the server wires them: kinds 2 and 3 follow the
// engine's open data file and structure, and the help layer finds its
// folders through them.
#include "app/AppFolderServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/data/DataFile.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"
#include "platform/Files.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ResetForTests.h"
#include "shell/ui/Help.h"

namespace {

class AppFolderServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::ResetForTests();
    dir_ = platform::test::MakeTempFolder("q7folders.");
    std::filesystem::create_directories(dir_ + "/tree/app");
    std::filesystem::create_directories(dir_ + "/db");
    std::filesystem::create_directories(dir_ + "/data");
    shell::CurrentAppFolderPlaces().executablePath = dir_ + "/tree/app/q7server";
    InitPseudoResources();
    app::InstallAppFolderServices();
  }
  void TearDown() override {
    app::RemoveAppFolderServices();
    SetBaseFile(nullptr);
    engine_data::DataFileForTests() = DataFileState{};
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    shell::ResetForTests();
    platform::test::RemoveTempFolder(dir_);
  }
  std::string Colon(const std::string& posix) { return platform::ColonPathFromPosix(posix) + ":"; }
  std::string dir_;
};

TEST_F(AppFolderServicesTest, DatabaseFoldersFollowTheEngineAndReachTheHelpLayer) {
  const auto help = shell::CurrentHelpHooks().appFolderPath;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help(shell::kAppFolderExecutable), Colon(dir_ + "/tree/app"));
  EXPECT_EQ(help(shell::kAppFolderStructure), "");
  EXPECT_EQ(shell::GetAppFolder(shell::kAppFolderDataFile, true), nullptr);

  const SInt16 structure =
      CreatePseudoResFile(platform::ColonPathFromPosix(dir_ + "/db/Base.Q7B"), 'Q706', 'BAS5');
  ASSERT_NE(structure, 0);
  SetBaseFile(FindPseudoResFile(structure));
  engine_data::DataFileForTests().open = true;
  engine_data::DataFileForTests().segments.resize(1);
  engine_data::DataFileForTests().segments[0].file = FSRef{dir_ + "/data/Base.Q7D"};
  EXPECT_EQ(help(shell::kAppFolderStructure), Colon(dir_ + "/db"));
  EXPECT_EQ(shell::AppFolderPath(shell::kAppFolderDataFile), Colon(dir_ + "/data"));

  // Closed again: nothing to answer, and nothing is made anywhere.
  SetBaseFile(nullptr);
  engine_data::DataFileForTests().open = false;
  EXPECT_EQ(help(shell::kAppFolderStructure), "");
  EXPECT_EQ(shell::GetAppFolder(shell::kAppFolderStructurePlugins, true), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/db/Plugins"));
}

// --- lsanweb: the structure's reference as the web lookup asks it ---
// Asked at every file the web sends, the structure's reference is what
// making it from the open colon path gives, at every step: the file there,
// gone with its name in another case beside it, back, gone altogether, and
// another structure opened.
TEST_F(AppFolderServicesTest, TheStructureReferenceIsTheOneItsPathGivesAtEveryStep) {
  const auto hook = shell::CurrentAppFolderHooks().structureFile;
  ASSERT_NE(hook, nullptr);
  const std::string exact = dir_ + "/db/Base.Q7B", twin = dir_ + "/db/base.q7b";
  const SInt16 structure = CreatePseudoResFile(platform::ColonPathFromPosix(exact), 'Q706', 'BAS5');
  ASSERT_NE(structure, 0);
  SetBaseFile(FindPseudoResFile(structure));
  const auto answered = [&](const std::string& step) {
    FSRef fresh, given;
    EXPECT_EQ(FSMakeRefFromColonPath(OpenStructurePath(), &fresh), noErr) << step;
    EXPECT_TRUE(hook(&given)) << step;
    EXPECT_EQ(given.posixPath, fresh.posixPath) << step;
    return given.posixPath;
  };
  EXPECT_EQ(answered("open"), exact);
  EXPECT_EQ(answered("asked again"), exact);
  std::filesystem::rename(exact, twin);
  EXPECT_EQ(answered("renamed to another case"), twin);
  std::ofstream(exact) << "again";
  EXPECT_EQ(answered("the exact name back"), exact);
  std::filesystem::remove(exact);
  std::filesystem::remove(twin);
  EXPECT_EQ(answered("gone"), exact);

  const std::string other = dir_ + "/data/Other.Q7B";
  const SInt16 second = CreatePseudoResFile(platform::ColonPathFromPosix(other), 'Q706', 'BAS5');
  ASSERT_NE(second, 0);
  SetBaseFile(FindPseudoResFile(second));
  EXPECT_EQ(answered("another structure"), other);
  SetBaseFile(nullptr);
  FSRef none;
  EXPECT_FALSE(hook(&none));
}
// --- end lsanweb ---

}  // namespace
