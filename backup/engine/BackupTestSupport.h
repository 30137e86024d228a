// A database creation folder with the framework up, a preferences file of
// its own, and the calls a backup makes outward set for a test: a fixed
// running process, waits that return at once, and the plugin host entry.
// Header only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include "backup/engine/BackupModule.h"
#include "engine/data/base/EngineYield.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Files.h"
#include "plugins/host/HostEntryPoint.h"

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

  static SInt16 RunningProcess() { return process_; }

  static inline SInt16 process_ = 2;
};
