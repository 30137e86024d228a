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

#include "app/CreatedDatabaseForTests.h"
#include "app/DatabaseCreationServices.h"
#include "app/ResetForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/DataFile.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ShellServices.h"

namespace {

// Checks from outside the process that the settings reach the conversion question. The fixture
// makes one database, which this process closes so that child servers can open it. For each case
// the test stamps the data file's version word back to 2, writes a settings file, starts a server
// on the structure and judges it by its exit code, its output and the bytes left on disk. The
// cases share one data file and run in order, so the stamping has to come before each start.
std::vector<UInt8> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<UInt8>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<UInt8>& bytes) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a server is started on it.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class OpeningAnswersServerTest : public apptest::CreatedDatabaseFixture {};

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
    // Only the version word changes. An accepted case leaves kDataFileVersion here, so without
    // this write the service case, which follows the "yes" case, would open a current file and
    // prove nothing.
    platform::WriteBE16(bytes.data() + kHdrVersion, 2);
    WriteAll(data, bytes);
    std::ofstream(settings, std::ios::trunc) << c.settings;
    chmod(settings.c_str(), 0600);

    std::vector<std::string> args{structure};
    // With empty settings, -s alone makes the difference: the first case is refused and the last
    // one converts format 2 without asking.
    if (c.service) args.push_back("-s");
    apptest::ServerChild server(args, {{"Q7SERVER_CONF", settings}});
    if (c.opens) {
      ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
      server.Signal(SIGTERM);
      EXPECT_EQ(server.Exit(), 0) << server.output();
      // Read after the server has exited, so this is the version it left on disk.
      EXPECT_EQ(platform::ReadBE16(ReadAll(data).data() + kHdrVersion), kDataFileVersion);
    } else {
      EXPECT_EQ(server.Exit(), 1) << server.output();
      EXPECT_NE(server.output().find("set convert-data-file = yes"), std::string::npos)
          << server.output();
      // The comparison is with the stamped bytes, so the version word must still be 2.
      EXPECT_EQ(ReadAll(data), bytes);  // declined: the file is as it was
    }
  }
}

}  // namespace
