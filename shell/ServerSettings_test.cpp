/*
 * Runs the settings code against real files in a scratch folder, because the rules under test
 * depend on file modes, links and which folders exist. Each test starts from reset state, with the
 * environment variable removed and both application data roots pointed into the scratch folder.
 * Most tests write a file with a chosen mode, read it, then look at the values through Value.
 */
#include "shell/ServerSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/AppFolders.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

class ServerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTests();
    // A variable set on the machine running the tests would otherwise choose the file.
    unsetenv(kServerSettingsEnvironmentName);
    // Only the user root is made. The local root is just a path until a test creates it, which
    // lets a test see whether reading creates folders.
    std::filesystem::create_directories(folder_.Path("user"));
    CurrentAppFolderPlaces().userSupportRoot = folder_.Path("user");
    CurrentAppFolderPlaces().localSupportRoot = folder_.Path("local");
  }
  void TearDown() override {
    unsetenv(kServerSettingsEnvironmentName);
    ResetForTests();
  }
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = folder_.Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    // The mode is set after writing: the mode a new file gets depends on the process's umask,
    // while chmod sets it exactly. The stream is a temporary, so the file is already closed here.
    chmod(path.c_str(), mode);
    return path;
  }
  // The marker tells a key that is not set from one set to nothing.
  static std::string Value(const char* key) { return ServerSettingOr(key, "<unset>"); }
  test::ScratchFolder folder_;
};

TEST_F(ServerSettingsTest, LinesAreKeysAndValues) {
  ParseServerSettings(
      "# a comment\n"
      "\n"
      "  trusted-plugin-folder =  /opt/q7 plugins  \r\n"
      "port=8080\n"
      "expression = a=b\n"
      "no equals sign here\n"
      " = no key\n"
      "empty =\n"
      "port = 8081");
  // The blanks around the value and the carriage return are gone; the blank inside the path stays.
  EXPECT_EQ(Value("trusted-plugin-folder"), "/opt/q7 plugins");
  EXPECT_EQ(Value("port"), "8081");  // the later line wins
  EXPECT_EQ(Value("expression"), "a=b");
  EXPECT_EQ(Value("empty"), "");
  EXPECT_EQ(Value("no equals sign here"), "<unset>");
  EXPECT_EQ(Value("# a comment"), "<unset>");
  // The line " = no key" must not leave a value under the empty key.
  EXPECT_EQ(Value(""), "<unset>");
}

// Only the write bits decide: 0644 loads although everyone may read it, while 0620 and 0602 are
// each refused for a single bit.
TEST_F(ServerSettingsTest, AFileOthersMayWriteIsRefused) {
  struct Case {
    mode_t mode;
    OSErr expected;
  };
  for (const Case& c : {Case{0600, noErr}, Case{0644, noErr}, Case{0620, permErr},
                        Case{0602, permErr}, Case{0666, permErr}}) {
    // A refused read leaves the held values alone, so without this reset the port from an accepted
    // round would still be there in a refused one.
    ResetServerSettingsForTests();
    const std::string path = Write("q7.conf", "port = 1\n", c.mode);
    EXPECT_EQ(ReadServerSettingsFile(FSRef{path}), c.expected) << std::oct << c.mode;
    EXPECT_EQ(Value("port"), c.expected == noErr ? "1" : "<unset>") << std::oct << c.mode;
  }
  // A link is judged by the file it leads to.
  const std::string open = Write("open.conf", "port = 2\n", 0666);
  std::filesystem::create_symlink(open, folder_.Path("link.conf"));
  // The link leads to a file of mode 0666, so it must be refused like that file.
  EXPECT_EQ(ReadServerSettingsFile(FSRef{folder_.Path("link.conf")}), permErr);
  EXPECT_EQ(ReadServerSettingsFile(FSRef{folder_.Path("missing.conf")}), fnfErr);
}

TEST_F(ServerSettingsTest, ASecretIsUsedOnlyFromAFileItsOwnerAloneMayRead) {
  struct Case {
    mode_t mode;
    bool used;
  };
  for (const Case& c : {Case{0600, true}, Case{0400, true}, Case{0640, false}, Case{0604, false},
                        Case{0644, false}}) {
    // Clears the values and the readable mark of the round before.
    ResetServerSettingsForTests();
    const std::string path = Write("q7.conf", "pairing-key = s3cret\nempty =\n", c.mode);
    ASSERT_EQ(ReadServerSettingsFile(FSRef{path}), noErr) << std::oct << c.mode;
    // A marker rather than an empty string, to show that a refusal does not write to the value.
    std::string value = "<untouched>";
    EXPECT_EQ(GetSecretServerSetting("pairing-key", &value), c.used) << std::oct << c.mode;
    EXPECT_EQ(value, c.used ? "s3cret" : "<untouched>") << std::oct << c.mode;
    // Refused in every round, even with mode 0600: a secret set to nothing counts as not set.
    EXPECT_FALSE(GetSecretServerSetting("empty", &value));
    EXPECT_FALSE(GetSecretServerSetting("missing", &value));
    EXPECT_EQ(Value("pairing-key"), "s3cret") << "plain reads are not affected";
  }
}

TEST_F(ServerSettingsTest, TheFileIsTheNamedOneElseTheOneInTheDataFolder) {
  // With its Q7 folder in place, the user domain is the one searched for the default file.
  std::filesystem::create_directories(folder_.Path("user/Q7"));
  // No file in the data folder: no settings and no error.
  std::string used = "x";
  EXPECT_EQ(ReadServerSettings(&used), noErr);
  EXPECT_EQ(used, "");

  const std::string inData = Write("user/Q7/q7server.conf", "port = 3\n");
  EXPECT_EQ(ReadServerSettings(&used), noErr);
  EXPECT_EQ(used, inData);
  EXPECT_EQ(Value("port"), "3");

  const std::string named = Write("elsewhere.conf", "port = 4\n");
  // The file in the data folder is still there, so reading port 4 shows that the named file goes
  // before it.
  setenv(kServerSettingsEnvironmentName, named.c_str(), 1);
  EXPECT_EQ(ReadServerSettings(&used), noErr);
  EXPECT_EQ(used, named);
  EXPECT_EQ(Value("port"), "4");

  // A file named on purpose must be there.
  setenv(kServerSettingsEnvironmentName, folder_.Path("gone.conf").c_str(), 1);
  EXPECT_EQ(ReadServerSettings(&used), fnfErr);
  // The 4 read before is gone as well: a failed read leaves no settings rather than the old ones.
  EXPECT_EQ(Value("port"), "<unset>");
}

TEST_F(ServerSettingsTest, LookingForTheFileCreatesNoFolder) {
  // The user root has no Q7 folder, so the search has to move on to the local domain.
  std::filesystem::create_directories(folder_.Path("local/Q7"));
  const std::string inLocal = Write("local/Q7/q7server.conf", "port = 5\n");
  std::string used;
  EXPECT_EQ(ReadServerSettings(&used), noErr);
  EXPECT_EQ(used, inLocal);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("user/Q7")));
  // With neither domain's folder there, the read still succeeds with no settings, and it must not
  // create either folder.
  std::filesystem::remove_all(folder_.Path("local"));
  EXPECT_EQ(ReadServerSettings(&used), noErr);
  EXPECT_EQ(used, "");
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("local")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Path("user/Q7")));
}

TEST_F(ServerSettingsTest, KeysNobodyRegisteredAreReported) {
  ParseServerSettings("trusted-plugin-folder = /x\nprot = 80\nport = 80\n");
  // Registering after parsing works, because keys are compared only when the report is made. Of
  // the three keys just "prot" has no registration.
  RegisterServerSettingKey("trusted-plugin-folder", "where password plug-ins may load from");
  RegisterServerSettingKey("port", "the listening port");
  EXPECT_EQ(ReportUnknownServerSettings(), std::vector<std::string>{"prot"});
  // The unknown key is kept: a subsystem registered later still reads it.
  EXPECT_EQ(Value("prot"), "80");
}

}  // namespace
}  // namespace shell
