// Test fixture that opens the application's compiled resources (the file
// q7rez builds from resources/*.r, named by Q7_RESOURCE_FILE) as the current
// resource file, and puts the framework's state (text settings, string-list
// cache) and the international records back to their defaults around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/system/DatabaseTextSettings.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "platform/DateTimeUtils.h"
#include "platform/Resources.h"
#include "platform/Script.h"

class AppResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = ResourceFilePath();
    appResFile_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(appResFile_, 0) << "cannot open " << path << " (error " << ResError() << ")";
    Reset();
  }
  void TearDown() override {
    Reset();
    platform::CloseAllResFiles();
  }
  // Q7_RESOURCE_FILE when set (CTest sets it); otherwise the file in the
  // build tree next to the test program's folder (framework/system/..).
  static std::string ResourceFilePath() {
    if (const char* path = std::getenv("Q7_RESOURCE_FILE")) return path;
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return (exe.parent_path() / "../../resources/Q7Server.rsrc").string();
  }
  static void Reset() {
    platform::sim::ResetIntlResources();
    platform::sim::SetDoubleByteScript(false);
    framework::ResetForTests();
  }
  SInt16 appResFile_ = -1;
};
