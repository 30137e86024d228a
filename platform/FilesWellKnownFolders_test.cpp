// The well-known folder lookup, in a scratch tree standing in for the root, the
// home folder and the XDG folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/EnvironmentTestSupport.h"
#include "platform/Files.h"
#include "platform/FilesTestSupport.h"

namespace {

using EnvSetting = platform::test::ScopedEnv;

// Answers false for a missing path as well as for something that isn't a folder. stat follows
// links, so a link to a folder counts as one. The mode is written only on success and keeps just
// the permission bits, so it compares directly with a value such as 0700.
bool IsFolder(const std::string& path, mode_t* mode = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (mode) *mode = st.st_mode & 07777;
  return true;
}

class WellKnownFoldersTest : public TempFolderTest {
 protected:
  void SetUp() override {
    // The base must run first: it makes dir_, which the root is built from, and it resets the file
    // hooks, which would drop a root set before it.
    TempFolderTest::SetUp();
    platform::sim::SetWellKnownFolderRoot(dir_ + "/root/");
  }
  // TempFolderTest's TearDown resets the file hooks, the root among them.

  std::string Find(SInt16 domain, OSType type, bool create, OSErr* err) {
    // Folds the two results into one: the path on success, an empty string on any error, so a test
    // that cares which error it was has to look at err as well.
    FSRef folder;
    *err = FSFindFolder(domain, type, create, &folder);
    return *err == noErr ? folder.posixPath : std::string();
  }
};

TEST_F(WellKnownFoldersTest, EachTypeAndDomainHasItsPlace) {
  // Nothing makes this folder beforehand, so creating /home/.config has to make its missing parent
  // too.
  const EnvSetting home("HOME", dir_ + "/home");
  const EnvSetting config("XDG_CONFIG_HOME", nullptr);
  const EnvSetting data("XDG_DATA_HOME", nullptr);
  struct Case {
    SInt16 domain;
    OSType type;
    const char* path;  // under the scratch folder; nullptr: fnfErr
  };
  // Order matters: the rows share one tree, and each row with a path first expects its folder to
  // be missing. A parent therefore stands before its children: /root/etc, then /root/etc/xdg, then
  // /root/etc/xdg/autostart. With autostart first, the xdg row would find its folder already made.
  const Case cases[] = {
      {kLocalDomain, kSystemFolderType, "/root/etc"},
      {kLocalDomain, kFontsFolderType, "/root/usr/share/fonts"},
      {kLocalDomain, kPreferencesFolderType, "/root/etc/xdg"},
      {kUserDomain, kPreferencesFolderType, "/home/.config"},
      {kLocalDomain, kStartupFolderType, "/root/etc/xdg/autostart"},
      {kUserDomain, kStartupFolderType, "/home/.config/autostart"},
      {kLocalDomain, kApplicationSupportFolderType, "/root/usr/local/share"},
      {kUserDomain, kApplicationSupportFolderType, "/home/.local/share"},
      {kUserDomain, kFontsFolderType, "/home/.local/share/fonts"},
      {kLocalDomain, kShutdownFolderType, nullptr},
      {kUserDomain, kShutdownFolderType, nullptr},
      {kLocalDomain, kAppleMenuFolderType, nullptr},
      {kLocalDomain, kExtensionFolderType, nullptr},
      {kLocalDomain, kControlPanelFolderType, nullptr},
      {kUserDomain, kSystemFolderType, nullptr},
      {0, kPreferencesFolderType, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path ? c.path : "none") + " " + std::to_string(c.domain));
    OSErr err = noErr;
    // Missing and not to be made: nothing is created.
    EXPECT_EQ(Find(c.domain, c.type, false, &err), "");
    EXPECT_EQ(err, fnfErr);
    const std::string made = Find(c.domain, c.type, true, &err);
    // A pair without a place answers fnfErr even when asked to create, the same error as a folder
    // that is merely missing.
    if (!c.path) {
      EXPECT_EQ(err, fnfErr);
      continue;
    }
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(made, dir_ + c.path);
    EXPECT_TRUE(IsFolder(dir_ + c.path));
    // Once there it is found without creating.
    EXPECT_EQ(Find(c.domain, c.type, false, &err), dir_ + c.path);
  }
}

TEST_F(WellKnownFoldersTest, XdgVariablesWinWhenAbsolute) {
  const EnvSetting home("HOME", dir_ + "/home");
  {
    // The settings live in a block of their own so that they end before the next case sets its own
    // values.
    const EnvSetting config("XDG_CONFIG_HOME", dir_ + "/cfg");
    const EnvSetting data("XDG_DATA_HOME", dir_ + "/data");
    OSErr err = noErr;
    EXPECT_EQ(Find(kUserDomain, kPreferencesFolderType, true, &err), dir_ + "/cfg");
    EXPECT_EQ(Find(kUserDomain, kStartupFolderType, true, &err), dir_ + "/cfg/autostart");
    EXPECT_EQ(Find(kUserDomain, kApplicationSupportFolderType, true, &err), dir_ + "/data");
  }
  {
    // A relative value is not a base folder: $HOME's default stands.
    const EnvSetting config("XDG_CONFIG_HOME", "cfg");
    OSErr err = noErr;
    EXPECT_EQ(Find(kUserDomain, kPreferencesFolderType, true, &err), dir_ + "/home/.config");
  }
  {
    const EnvSetting config("XDG_CONFIG_HOME", nullptr);
    // Hides the outer HOME for this block. With neither variable there is no base to build on, so
    // even a creating call finds no place.
    const EnvSetting noHome("HOME", nullptr);
    OSErr err = noErr;
    EXPECT_EQ(Find(kUserDomain, kPreferencesFolderType, true, &err), "");
    EXPECT_EQ(err, fnfErr);
  }
}

TEST_F(WellKnownFoldersTest, UserFoldersAreMadeForTheOwnerOnly) {
  const EnvSetting home("HOME", dir_ + "/home");
  const EnvSetting config("XDG_CONFIG_HOME", nullptr);
  OSErr err = noErr;
  ASSERT_EQ(Find(kUserDomain, kPreferencesFolderType, true, &err), dir_ + "/home/.config");
  mode_t mode = 0;
  ASSERT_TRUE(IsFolder(dir_ + "/home/.config", &mode));
  EXPECT_EQ(mode, 0700u);
  // A folder that was there keeps its mode.
  ASSERT_EQ(mkdir((dir_ + "/home/.config/autostart").c_str(), 0755), 0);
  // mkdir's mode is cut by the process's umask, chmod's is not: under a umask of 077 the folder
  // would otherwise start as 0700, and the check below could not tell a kept mode from a changed
  // one.
  ASSERT_EQ(chmod((dir_ + "/home/.config/autostart").c_str(), 0755), 0);
  ASSERT_EQ(Find(kUserDomain, kStartupFolderType, true, &err), dir_ + "/home/.config/autostart");
  ASSERT_TRUE(IsFolder(dir_ + "/home/.config/autostart", &mode));
  EXPECT_EQ(mode, 0755u);
}

TEST_F(WellKnownFoldersTest, AFileInTheFolderPlaceOrAnUnwritableParentIsAnError) {
  const EnvSetting home("HOME", dir_ + "/home");
  const EnvSetting config("XDG_CONFIG_HOME", nullptr);
  // Made by hand because no lookup has run yet, and fopen does not create parent folders.
  ASSERT_EQ(mkdir((dir_ + "/home").c_str(), 0700), 0);
  FILE* f = std::fopen((dir_ + "/home/.config").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  OSErr err = noErr;
  EXPECT_EQ(Find(kUserDomain, kPreferencesFolderType, true, &err), "");
  EXPECT_NE(err, noErr);
  // Here the plain file stands one level higher, as the parent: autostart would have to go inside
  // .config.
  EXPECT_EQ(Find(kUserDomain, kStartupFolderType, true, &err), "");
  EXPECT_NE(err, noErr);
  if (geteuid() != 0) {
    // Mode 0500 lets the owner list and enter the folder but not add to it, so etc cannot be made
    // below it.
    ASSERT_EQ(mkdir((dir_ + "/root").c_str(), 0500), 0);
    EXPECT_EQ(Find(kLocalDomain, kPreferencesFolderType, true, &err), "");
    EXPECT_NE(err, noErr);
    // A place that exists by rule but can't be made must differ from fnfErr, the answer for no
    // place at all.
    EXPECT_NE(err, fnfErr);
    // Makes the folder writable again before TearDown removes the tree. The checks above are
    // EXPECTs, so a failing one still reaches this line.
    ASSERT_EQ(chmod((dir_ + "/root").c_str(), 0700), 0);
  }
}

TEST_F(WellKnownFoldersTest, TemporaryItemsAreTheTemporaryFolderInEitherDomain) {
  FSRef temporary;
  ASSERT_EQ(FSFindTemporaryFolder(&temporary), noErr);
  // Both domains must give the very path FSFindTemporaryFolder gives, not one chosen by domain.
  for (const SInt16 domain : {kLocalDomain, kUserDomain}) {
    OSErr err = noErr;
    EXPECT_EQ(Find(domain, kTemporaryFolderType, true, &err), temporary.posixPath);
    EXPECT_EQ(err, noErr);
  }
}

}  // namespace
