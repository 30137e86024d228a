// Test support: a folder of its own with the application's resources open,
// the engine ready for a data file and the services the start-up connects,
// in which a test creates a database (CreateDatabase) and reads it back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Clock.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ResetForTests.h"
#include "shell/ShellServices.h"

namespace creationtest {

using CreatedBytes = std::vector<UInt8>;

// A file that cannot be opened gives an empty vector, just like an empty file; use Exists to tell
// them apart.
inline CreatedBytes CreatedFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return CreatedBytes(std::istreambuf_iterator<char>(in), {});
}

// The shell services the start-up connects for a creation: the structure's
// pseudo resources read and added, its preferences saved.
inline void ConnectCreationShellServices() {
  shell::ShellServices& services = shell::CurrentShellServices();
  services.getPseudoResource = [](ResType type, SInt16 id) {
    return GetPseudoResource(type, id, false);
  };
  services.addPseudoResource = [](Handle block, ResType type, SInt16 id) {
    // The service returns nothing, so its error goes into the process-wide resource error, where
    // the caller looks for it.
    platform::gProcessGlobals.resourceError = WritePrefHandle(type, id, block, true);
    // The service takes over the block: callers must neither use nor dispose of it after the call.
    DisposeHandle(block);
  };
  services.saveStructurePreferences = TouchStructurePrefsResource;
}

// Needs the environment variables Q7_RESOURCE_FILE and Q7_SOURCE_DIR. If one is missing, SetUp
// fails, the test body is skipped and TearDown still runs.
class CreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7create.");
    ASSERT_FALSE(dir_.empty());
    platform::SetClock(&clock_);
    // A fixed seed, together with the manual clock, keeps runs repeatable.
    randSeed = 1;
    InitPseudoResources();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(resources, nullptr);
    ASSERT_NE(source, nullptr);
    shell::AppGlobals().applicationResFile = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(shell::AppGlobals().applicationResFile, 0);
    std::string error;
    ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}, &error),
              noErr)
        << error;
    ASSERT_EQ(SetCachePoolLimits(1 << 20), noErr);
    ConnectCreationShellServices();
    OpeningHooks().chooseNewDataFile = ChooseProposedDataFile;
    StructureTableCreationServices().defaultNamePrefix = DefaultTableNamePrefix;
    // An empty function rather than null, because CreateDatabase calls the hook unchecked. The
    // pool limit set above thus stays in force.
    CreationHooks().sizeCache = [] {};
  }
  // Order matters: data segments and structure are closed before the cache pool shrinks to 0, and
  // the folder is removed only once its files are closed. The clock is detached because clock_
  // dies with the fixture.
  void TearDown() override {
    IgnoreError(CloseDataSegments(), "the test is over");
    CloseCreatedDatabase();
    OpenTableStructures().Clear();
    platform::CloseAllResFiles();
    EXPECT_EQ(SetCachePoolLimits(0), noErr);
    engine_structure::ResetForTests();
    engine_base::ResetForTests();
    shell::ResetForTests();
    platform::SetClock(nullptr);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  // Gives the path as chosen, not as created: Chosen("a") leads CreateDatabase to make "a.Q7B",
  // the name to pass to Exists.
  FSRef Chosen(const std::string& name) const { return FSRef{dir_ + "/" + name}; }
  // Copies the bytes and does not dispose of the handle, unlike Pref, which owns the one it reads.
  // A missing resource and an empty one, such as 'WNQ7' 0, both give an empty vector.
  static CreatedBytes Resource(ResType type, SInt16 id) {
    Handle h = GetPseudoResource(type, id, false);
    return h ? CreatedBytes(*h, *h + GetHandleSize(h)) : CreatedBytes{};
  }
  static CreatedBytes Pref(ResType type, SInt16 id) {
    Handle h = nullptr;
    if (ReadPrefHandle(type, id, &h, true) != noErr || !h) return {};
    CreatedBytes b(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return b;
  }
  // True for folders as well as files; any failure of stat counts as absent.
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat((dir_ + "/" + name).c_str(), &st) == 0;
  }
  platform::ManualClock clock_;
  std::string dir_;
};

}  // namespace creationtest
