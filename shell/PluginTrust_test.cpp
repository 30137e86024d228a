/*
 * Builds small file trees with chosen permission bits and symbolic links in a temporary folder and
 * asks the plug-in check about them. The fixture collects log lines, so a refusal is tested by its
 * reason as well as its answer. The settings that name the folder and admit database plug-ins are
 * tested through values set for the test.
 */
#include "shell/PluginTrust.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/TestTempFolder.h"
#include "shell/ResetForTests.h"
#include "shell/ServerSettings.h"

namespace shell {
namespace {

class PluginTrustTest : public ::testing::Test {
 public:
  void SetUp() override {
    ResetForTests();
    root_ = platform::test::MakeTempFolder("trust");
    ASSERT_FALSE(root_.empty());
    // Set explicitly, so that the enclosing folder gives no cause for refusal.
    chmod(root_.c_str(), 0700);
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it is removed before the fixture goes.
    platform::SetLogSink(nullptr);
    platform::test::RemoveTempFolder(root_);
    ResetForTests();
  }
  std::string Folder(const std::string& name, mode_t mode) {
    const std::string path = root_ + "/" + name;
    std::filesystem::create_directories(path);
    // The mode of a new folder is cut by the process's umask, so chmod sets it exactly. It also
    // changes a folder that already exists, which the loop over "t" relies on.
    chmod(path.c_str(), mode);
    return path;
  }
  std::string File(const std::string& path, mode_t mode) {
    std::ofstream(path) << "code";
    chmod(path.c_str(), mode);
    return path;
  }
  std::string root_;
  std::vector<std::string> lines_;
};

// Each case builds a bundle-like tree under a 0700 folder and asks about it.
TEST_F(PluginTrustTest, AnItemIsTrustedOnlyWhenItsOwnerAloneMayWriteItAndNoLinkLeadsOut) {
  struct Case {
    const char* what;
    void (*build)(PluginTrustTest&, const std::string& bundle);
    bool trusted;
    const char* reason;
  };
  // 0775 lets the group write and 0757 lets others write, while 0755 allows neither. In both
  // refused modes the writable item lies below the bundle, so these cases depend on the whole tree
  // being checked.
  const Case cases[] = {
      {"owner only", [](PluginTrustTest& t, const std::string& b) { t.File(b + "/x.so", 0755); },
       true, ""},
      {"a file inside its group may write",
       [](PluginTrustTest& t, const std::string& b) { t.File(b + "/x.so", 0775); }, false,
       "may be written by group or others"},
      {"a folder inside others may write",
       [](PluginTrustTest& t, const std::string&) { t.Folder("Plugins/b.bundle/Contents", 0757); },
       false, "may be written by group or others"},
      {"a link leading out of the folder",
       [](PluginTrustTest& t, const std::string& b) {
         // Its mode alone would pass, so the refusal can come only from where the link leads.
         const std::string outside = t.File(t.root_ + "/outside.so", 0755);
         ASSERT_EQ(symlink(outside.c_str(), (b + "/x.so").c_str()), 0);
       },
       false, "symbolic link leading out"},
      {"a link staying inside the folder",
       [](PluginTrustTest& t, const std::string& b) {
         t.File(b + "/real.so", 0755);
         ASSERT_EQ(symlink((b + "/real.so").c_str(), (b + "/x.so").c_str()), 0);
       },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the earlier tree, whose files or links would otherwise decide the
    // answer or make symlink fail.
    platform::test::RemoveTempFolder(root_ + "/Plugins");
    std::filesystem::remove(root_ + "/outside.so");
    const std::string plugins = Folder("Plugins", 0700);
    const std::string bundle = plugins + "/b.bundle";
    std::filesystem::create_directories(bundle);
    chmod(bundle.c_str(), 0755);
    c.build(*this, bundle);
    lines_.clear();
    EXPECT_EQ(IsTrustedPluginItem(FSRef{bundle}, FSRef{plugins}, true, "plug-in"), c.trusted);
    if (!c.trusted) {
      // One refusal gives exactly one line, even though the check walks a whole tree.
      ASSERT_EQ(lines_.size(), 1u);
      EXPECT_NE(lines_[0].find("plug-in " + bundle + " is refused"), std::string::npos)
          << lines_[0];
      EXPECT_NE(lines_[0].find(c.reason), std::string::npos) << lines_[0];
    } else {
      EXPECT_TRUE(lines_.empty());
    }
  }
}

TEST_F(PluginTrustTest, TheTrustedFolderSettingNamesAnAbsoluteTrustedFolder) {
  const struct {
    const char* what;
    std::string setting;
    mode_t mode;
    bool served;
  } cases[] = {
      {"owner only", root_ + "/t", 0700, true},
      {"group may write", root_ + "/t", 0770, false},
      {"a relative path", "t", 0700, false},
      {"not set", "", 0700, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same folder is reused with a new mode, so the first two cases differ in the group's
    // rights alone.
    Folder("t", c.mode);
    SetServerSettingForTests(kTrustedPluginFolderSetting, c.setting);
    EXPECT_EQ(TrustedPluginFolder().posixPath.empty(), !c.served);
  }
}

TEST_F(PluginTrustTest, TheFoldersBesideTheStructureNeedTheSetting) {
  // With nothing set the answer is no: the folders beside the structure have to be allowed
  // explicitly.
  EXPECT_FALSE(DatabasePluginsAllowed());
  SetServerSettingForTests(kDatabasePluginsSetting, "no");
  EXPECT_FALSE(DatabasePluginsAllowed());
  SetServerSettingForTests(kDatabasePluginsSetting, "yes");
  EXPECT_TRUE(DatabasePluginsAllowed());
}

}  // namespace
}  // namespace shell
