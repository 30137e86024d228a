// A database creation folder with the framework up, a preferences file of
// its own, and the calls a backup makes outward set for a test: a fixed
// running process, waits that return at once, and the plugin host entry;
// and the module made ready as a database's opening leaves it. Header only: it is linked into the
// test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "backup/engine/BackupModule.h"
#include "backup/engine/BackupScheduler.h"
#include "backup/engine/BackupSettings.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "plugins/host/HostEntryPoint.h"

// The application's resources (Q7_RESOURCE_FILE) open, and the module's
// settings and scheduler made, as a database's opening leaves them.
inline void OpenResourcesAndBackupModule() {
  const char* resources = std::getenv("Q7_RESOURCE_FILE");
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
  BackupModuleState& module = BackupModule();
  module.settings = std::make_unique<BackupSettings>();
  module.scheduler = std::make_unique<BackupScheduler>();
}

class BackupHostTest : public creationtest::CreationTest {
 protected:
  void SetUp() override {
    CreationTest::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
    ASSERT_EQ(platform::CreateResFileAtPath(dir_ + "/Prefs"), noErr);
    SetPreferencesFilePath(dir_ + "/Prefs");
    process_ = 2;
    YieldHooks().processNumber = RunningProcess;
    YieldHooks().delayTicks = [](UInt32) {};
    HostHooks().hostCallback = plugins::HostEntryPoint;
  }
  void TearDown() override {
    BackupSlots() = BackupModuleSlots{};
    HostHooks().hostCallback = nullptr;
    plugins::ResetHostSelectorsForTests();
    SetPreferencesFilePath("");
    TermFramework();
    CreationTest::TearDown();
  }

  // A new database "Base" in the folder, its log "Base.Q7L" selected.
  void CreateBaseWithLog() {
    CreateDatabase(Chosen("Base"));
    ASSERT_EQ(LastFileError(), noErr);
    ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  }

  static SInt16 RunningProcess() { return process_; }

  static inline SInt16 process_ = 2;
};
