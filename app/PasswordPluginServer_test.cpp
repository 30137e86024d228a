// The password plug-in in the running q7server: loaded from the trusted
// folder its settings name, it binds the database at the first opening; a
// bound database without it does not open, and one lying beside the
// structure is never loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/structure/PasswordPlugin.h"
#include "engine/structure/PseudoResources.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

class PasswordPluginServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7passcode.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/trusted");
    chmod((dir_ + "/trusted").c_str(), 0755);
    std::filesystem::create_directory(dir_ + "/db");
    structure_ = dir_ + "/db/Base.Q7B";
    InitPseudoResources();
    ASSERT_TRUE(apptest::MakeNewStructure(platform::ColonPathFromPosix(structure_)));
    conf_ = dir_ + "/q7server.conf";
    WriteSettings(true);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }

  void WriteSettings(bool trusted) {
    std::ofstream(conf_) << "create-data-file = yes\n"
                         << (trusted ? "trusted-plugin-folder = " + dir_ + "/trusted\n" : "");
    chmod(conf_.c_str(), 0600);
  }
  void InstallPlugin(const std::string& folder) {
    const std::string path = dir_ + "/" + folder + "/PassCode.ppc";
    // A copy renamed into place: the one loaded before stays mapped, and
    // writing over a mapped shared object would change it under its user.
    std::filesystem::copy_file(Q7_SCRIPTED_PASSCODE_PATH, path + ".new",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(path + ".new", path);
    chmod(path.c_str(), 0755);
  }
  // The structure's binding; -1 when it has none.
  long Binding() {
    InitPseudoResources();
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure_), true);
    if (ref <= 0) return -2;
    long value = -1;
    if (Handle h = Get1PseudoResource(kPasswordPluginBindingType, kPasswordPluginBindingId))
      if (GetHandleSize(h) >= 2) value = platform::ReadBE16(*h);
    ClosePseudoResFile(ref, false);
    return value;
  }

  std::string dir_, structure_, conf_;
};

TEST_F(PasswordPluginServerTest, TheTrustedFolderBindsTheDatabaseAndABoundOneNeedsItsPlugin) {
  InstallPlugin("trusted");
  {
    apptest::ServerChild server(
        {structure_}, {{"Q7SERVER_CONF", conf_}, {"Q7_PASSCODE_SCRIPT", "1 id=0x00030011"}});
    ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  EXPECT_EQ(Binding(), 0x11);
  {
    // Only the low half of the identifier counts.
    apptest::ServerChild server(
        {structure_}, {{"Q7SERVER_CONF", conf_}, {"Q7_PASSCODE_SCRIPT", "1 id=0x7FFF0011"}});
    ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
    EXPECT_EQ(server.Stop(), 0) << server.output();
  }
  struct Case {
    const char* what;
    bool trusted;  // the settings name the trusted folder
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"another identifier", true, "1 id=0x12", "reports identifier 18"},
      {"no trusted folder", false, "1 id=0x11", "which is not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettings(c.trusted);
    apptest::ServerChild server({structure_},
                                {{"Q7SERVER_CONF", conf_}, {"Q7_PASSCODE_SCRIPT", c.script}});
    EXPECT_EQ(server.Exit(), 1) << server.output();
    EXPECT_NE(server.output().find(c.says), std::string::npos) << server.output();
    EXPECT_NE(server.output().find(std::to_string(kErrPasswordPluginRefused)), std::string::npos)
        << server.output();
  }
}

TEST_F(PasswordPluginServerTest, APluginBesideTheStructureIsNeverLoaded) {
  InstallPlugin("db");
  apptest::ServerChild server({structure_},
                              {{"Q7SERVER_CONF", conf_}, {"Q7_PASSCODE_SCRIPT", "1 id=0x11"}});
  ASSERT_TRUE(server.WaitFor("serving " + structure_)) << server.output();
  EXPECT_EQ(server.Stop(), 0) << server.output();
  EXPECT_NE(
      server.output().find(dir_ + "/db/PassCode.ppc lies beside the structure and is ignored"),
      std::string::npos)
      << server.output();
  EXPECT_EQ(Binding(), -1);
}

}  // namespace
