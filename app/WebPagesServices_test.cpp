/*
 * Tests the installed services directly on the file lookup, with no server running: the fixture
 * builds a structure file and a web folder in a temporary folder, and each test then looks files
 * up or switches folders. The hooks, web folders and environment variable are process-wide, so the
 * fixture restores them after each test.
 */
#include "app/WebPagesServices.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "language/core/InlineCommands.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "server/web/pages/WebFileLookup.h"
#include "shell/AppFolders.h"
#include "shell/ServerSettings.h"

namespace app {
namespace {

// Global because the captureless lambda set as the structureFile hook cannot reach the fixture's
// members.
std::string gWebPagesStructure;

class WebPagesServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = platform::test::MakeTempFolder("q7webpagessvc");
    ASSERT_FALSE(top_.empty());
    std::filesystem::create_directories(top_ + "/Site");
    std::ofstream(top_ + "/Base.Q7B") << "structure";
    std::ofstream(top_ + "/Site/index.html") << "home";
    std::ofstream(top_ + "/Site/server-settings.txt") << "pairing-key = secret";
    gWebPagesStructure = top_ + "/Base.Q7B";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gWebPagesStructure};
      return true;
    };
    ResetWebFolders();
    InstallWebPagesServices();
    WebFolders().settings.webPath = "Site";
    ASSERT_EQ(PrepareWebRoot(true), noErr);
  }
  void TearDown() override {
    unsetenv(shell::kServerSettingsEnvironmentName);
    ResetWebFolders();
    language::InlineCommandSeams().setProcessWebFolder = nullptr;
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks();
    platform::test::RemoveTempFolder(top_);
  }
  // Only the error code matters here, so the optional results are null. The handle holds the path
  // without a terminating zero; its size is the length.
  static OSErr Find(const std::string& path) {
    Handle h = NewHandle(Size(path.size()));
    std::memcpy(*h, path.data(), path.size());
    const OSErr err = FindWebFile(h, nullptr, nullptr, nullptr, false);
    DisposeHandle(h);
    return err;
  }
  std::string top_;
};

TEST_F(WebPagesServicesTest, TheSettingsFileIsNeverServedWhateverItsName) {
  // Found while the variable is unset, so the refusal below comes from the variable, not from the
  // file's name.
  EXPECT_EQ(Find("server-settings.txt"), noErr);
  setenv(shell::kServerSettingsEnvironmentName, (top_ + "/Site/server-settings.txt").c_str(), 1);
  EXPECT_EQ(Find("server-settings.txt"), fnfErr);
  EXPECT_EQ(Find("index.html"), noErr);
}

TEST_F(WebPagesServicesTest, SetWebFolderReachesTheProcessFolder) {
  ASSERT_NE(language::InlineCommandSeams().setProcessWebFolder, nullptr);
  Handle missing = NewHandle(7);
  std::memcpy(*missing, "nowhere", 7);
  EXPECT_NE(language::InlineCommandSeams().setProcessWebFolder(missing), noErr);
  DisposeHandle(missing);
  // A null handle succeeds and leaves the process on the current web root.
  EXPECT_EQ(language::InlineCommandSeams().setProcessWebFolder(nullptr), noErr);
  EXPECT_EQ(ProcessWebFolder(), CurrentWebRoot());
}

}  // namespace
}  // namespace app
