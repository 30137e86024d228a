// A copy of a database folder (cp -r) whose data file is started by name
// leads the server to the original structure, which the copied data file
// names. That structure would record the copy's data file and serve it from
// then on: the server refuses unless the operator's setting agrees, names
// both files and the setting, and changes nothing. An agreed change, and an
// opening that falls back to the default data file because the recorded one
// is gone, are said in the log with both paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/OperatorDatabaseForTests.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureDataPairing.h"

namespace {

namespace fs = std::filesystem;

class DataFileCopyServerTest : public apptest::OperatorDatabaseFixture {
 protected:
  void SetUp() override {
    OperatorDatabaseFixture::SetUp();
    if (HasFatalFailure()) return;
    // One run of the server binds the data file to its structure: the data
    // file records the structure's full path.
    ASSERT_EQ(Run({Structure("Shop")}, "", true), 0) << output_;
    // The operator's copy of the whole folder.
    fs::copy(dir_ + "/Shop", dir_ + "/Copy", fs::copy_options::recursive);
  }
  std::string Structure(const std::string& folder) const {
    return dir_ + "/" + folder + "/Shop.Q7B";
  }
  std::string Data(const std::string& folder) const { return dir_ + "/" + folder + "/Shop.Q7D"; }

  // The data file path the structure records ('DTPT' -1); empty for none.
  static std::string RecordedDataPath(const std::string& structure) {
    const SInt16 ref = OpenPseudoResFile(platform::ColonPathFromPosix(structure), true);
    if (ref <= 0) return "(the structure does not open)";
    UsePseudoResFile(ref);
    std::string path;
    IgnoreError(ReadStoredDataPath(&path), "none recorded reads as empty");
    ClosePseudoResFile(ref, false);
    return path;
  }
};

TEST_F(DataFileCopyServerTest, TheCopysDataFileOpenedByNameDoesNotRepointTheOriginal) {
  const auto original = apptest::FolderBytesOf(dir_ + "/Shop");
  const auto copy = apptest::FolderBytesOf(dir_ + "/Copy");
  const std::string recorded = RecordedDataPath(Structure("Shop"));
  EXPECT_EQ(recorded, ":Shop.Q7D");
  EXPECT_EQ(Run({Data("Copy")}, "", false), 1) << output_;
  for (const std::string& words :
       {Data("Copy"), Structure("Shop"), Data("Shop"), std::string("repoint-data-file = yes"),
        std::string("Nothing was changed")})
    EXPECT_TRUE(Said(words)) << words << "\n" << output_;
  EXPECT_FALSE(Said("serving")) << output_;
  EXPECT_EQ(RecordedDataPath(Structure("Shop")), recorded);
  EXPECT_TRUE(apptest::FolderBytesOf(dir_ + "/Shop") == original) << "the original changed";
  EXPECT_TRUE(apptest::FolderBytesOf(dir_ + "/Copy") == copy) << "the copy changed";
  // The original still serves its own data file, silently.
  EXPECT_EQ(Run({Structure("Shop")}, "", true), 0) << output_;
  EXPECT_FALSE(Said("in place of")) << output_;
  EXPECT_EQ(RecordedDataPath(Structure("Shop")), recorded);
}

TEST_F(DataFileCopyServerTest, AnAgreedRepointingAndAFallBackAreSaidWithBothPaths) {
  struct Case {
    const char* name;
    std::function<void()> before;
    std::vector<std::string> args;
    std::string settings;
    std::vector<std::string> said;
    std::string recorded;  // the data file path the original records afterwards
  };
  const Case cases[] = {
      {"the copy's data file by name, agreed to",
       [] {},
       {Data("Copy")},
       "repoint-data-file = yes\n",
       {"the data file " + Data("Copy") + " names the structure " + Structure("Shop"),
        "now records the data file " + Data("Copy") + " in place of " + Data("Shop")},
       platform::ColonPathFromPosix(Data("Copy"))},
      {"the copy gone, the original falls back to its default data file",
       [&] { fs::remove_all(dir_ + "/Copy"); },
       {Structure("Shop")},
       "",
       {"the data file " + Data("Copy") + " that the structure " + Structure("Shop") +
            " records cannot be had",
        "its default data file " + Data("Shop") + " is opened in its place"},
       ":Shop.Q7D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    EXPECT_EQ(Run(c.args, c.settings, true), 0) << output_;
    for (const std::string& words : c.said) EXPECT_TRUE(Said(words)) << words << "\n" << output_;
    EXPECT_EQ(RecordedDataPath(Structure("Shop")), c.recorded);
  }
}

}  // namespace
