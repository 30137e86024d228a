// The running server answers the opening's questions from its settings: a
// data file of an older format opens only when the settings (or a service
// of an application that allows it) accept its conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/DatabaseCreationServices.h"
#include "app/ResetForTests.h"
#include "app/ServerChildForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace {

std::vector<UInt8> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<UInt8>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class OpeningAnswersServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7answer.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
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
    shell::ShellServices& services = shell::CurrentShellServices();
    services.getPseudoResource = [](ResType type, SInt16 id) {
      return GetPseudoResource(type, id, false);
    };
    services.addPseudoResource = [](Handle block, ResType type, SInt16 id) {
      platform::gProcessGlobals.resourceError = WritePrefHandle(type, id, block, true);
      DisposeHandle(block);
    };
    services.saveStructurePreferences = TouchStructurePrefsResource;
    app::ConnectDatabaseCreation(false);
    CreationHooks().sizeCache = [] {};
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    app::ResetForTests();
    platform::SetClock(nullptr);
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }
  platform::ManualClock clock_;
  std::string dir_;
};

TEST_F(OpeningAnswersServerTest, AnOlderDataFileOpensOnlyWhenItsConversionIsAccepted) {
  CreateDatabase(FSRef{dir_ + "/Shop"});
  ASSERT_EQ(LastFileError(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  CloseCreatedDatabase();
  OpenTableStructures().Clear();
  EXPECT_EQ(SetCachePoolLimits(0), noErr);
  const std::string structure = dir_ + "/Shop.Q7B";
  const std::string data = dir_ + "/Shop.Q7D";
  const std::string settings = dir_ + "/q7server.conf";

  struct Case {
    const char* settings;
    bool service;
    bool opens;
  } cases[] = {
      {"", false, false},
      {"convert-data-file = no\n", false, false},
      {"convert-data-file = yes\n", false, true},
      {"", true, true},  // the application holds 'TRUC' 128
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.service ? "-s" : ""));
    // The data file as a format-2 file would have it.
    std::vector<UInt8> bytes = ReadAll(data);
    ASSERT_GT(bytes.size(), size_t(kDataFileHeaderSize));
    platform::WriteBE16(bytes.data() + kHdrVersion, 2);
    WriteAll(data, bytes);
    std::ofstream(settings, std::ios::trunc) << c.settings;
    chmod(settings.c_str(), 0600);

    std::vector<std::string> args{structure};
    if (c.service) args.push_back("-s");
    apptest::ServerChild server(args, {{"Q7SERVER_CONF", settings}});
    if (c.opens) {
      ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      server.Signal(SIGTERM);
      EXPECT_EQ(server.Exit(), 0) << server.output();
      EXPECT_EQ(platform::ReadBE16(ReadAll(data).data() + kHdrVersion), kDataFileVersion);
    } else {
      EXPECT_EQ(server.Exit(), 1) << server.output();
      EXPECT_NE(server.output().find("set convert-data-file = yes"), std::string::npos)
          << server.output();
      EXPECT_EQ(ReadAll(data), bytes);  // declined: the file is as it was
    }
  }
}

}  // namespace
