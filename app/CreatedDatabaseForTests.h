// A fixture for tests that make a database with CreateDatabase in a
// temporary folder, in process, and then start the real q7server on it: the
// application's resources, the byte-order templates, a cache and the
// services the start-up connects for the creation.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/DatabaseCreationServices.h"
#include "app/ResetForTests.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureObjects.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace apptest {

class CreatedDatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7created.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    // What an opening keeps of its own (the recent databases) stays in the
    // test's folder, never in the home of whoever runs the tests.
    shell::CurrentAppFolderPlaces().userSupportRoot = dir_ + "/support";
    platform::SetClock(&clock_);
    InitPseudoResources();
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string resources =
        std::string(Q7SERVER_PATH).substr(0, std::string(Q7SERVER_PATH).rfind("/app/")) +
        "/resources/Q7Server.rsrc";
    shell::AppGlobals().applicationResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(shell::AppGlobals().applicationResFile, 0) << resources;
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error),
              noErr)
        << error;
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    creationtest::ConnectCreationShellServices();
    app::ConnectDatabaseCreation(false);
    CreationHooks().sizeCache = [] {};
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    app::ResetForTests();
    shell::ResetAppFoldersForTests();
    platform::SetClock(nullptr);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  platform::ManualClock clock_;
  std::string dir_;
};

}  // namespace apptest
