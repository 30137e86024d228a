/*
 * Checks the naming functions against tables of expected names, and the functions that find,
 * delete or create files against a real temporary folder. BackupSetFilesTest makes that folder
 * before each test and keeps it in two spellings: a POSIX path, through which the tests create and
 * inspect files, and a colon path, which they hand to the functions under test. Expected lists are
 * written in byte order, so upper case comes before lower case.
 */
#include "backup/engine/BackupArchiveNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/TestTempFolder.h"

namespace {

TEST(BackupArchiveNamesTest, SetAndLogArchiveNames) {
  struct Case {
    SInt32 set, log;
    bool closedOff;
    const char* archive;
    const char* logArchive;
  };
  // The archive carries set + 1 and the log archive set itself, so set 0 gives "[0001]" and
  // "[0000]". Log number 1 disappears from the ordinary name but stays in the closed-off one, and
  // the last row shows a number growing past four digits.
  const Case cases[] = {
      {0, 1, false, "D:Base[0001].QBK", "D:Base[0000].QBL"},
      {4, 3, false, "D:Base[0005].QBK", "D:Base[0004-0003].QBL"},
      {4, 3, true, "D:Base[0005].QBK", "Base[0004-0003].Q7L"},
      {4, 1, true, "D:Base[0005].QBK", "Base[0004-0001].Q7L"},
      {9999, 12, false, "D:Base[10000].QBK", "D:Base[9999-0012].QBL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.log << " " << c.closedOff);
    EXPECT_EQ(MakeBackupArchivePath("D:", "Base.Q7D", c.set), c.archive);
    EXPECT_EQ(MakeLogArchivePath("D:", "Base.Q7D", c.set, c.log, c.closedOff), c.logArchive);
  }
  EXPECT_EQ(RemoveExtension("a.b.c"), "a.b");
  EXPECT_EQ(RemoveExtension("NoDot"), "NoDot");
  EXPECT_EQ(MakeBackupArchivePath("D:", "NoDot", 0), "D:NoDot[0001].QBK");
}

TEST(BackupArchiveNamesTest, PartNamesAndTheReaderTakingTheFirstPart) {
  struct Case {
    const char* basePath;
    const char* baseName;
    SInt32 part;
    bool nameOnly;
    const char* name;
  };
  const Case cases[] = {
      {"V:D:Name[0003]", "Name[0003]", 1, true, "Name[0003-0001].QBK"},
      {"V:D:Name[0003]", "Name[0003]", 2, false, "V:D:Name[0003-0002].QBK"},
      {"V:D:Name[0003]", "Name[0003]", 12, false, "V:D:Name[0003-0012].QBK"},
      {"V:D:Base[0004-0003]", "Base[0004-0003]", 2, false, "V:D:Base[0004-0003-0002].QBK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bases are passed by non-const reference, so each case works on its own copies.
    std::string basePath = c.basePath, baseName = c.baseName, name;
    MakeArchivePartName(basePath, baseName, ".QBK", name, c.part, c.nameOnly);
    EXPECT_EQ(name, c.name);
  }
  // Part 0: a reader opened on the first part names the later parts from the
  // set's own base; a log archive's "-0003" is its log number and stays.
  struct Strip {
    const char* given;
    const char* base;
  };
  const Strip strips[] = {
      {"V:D:Name[0003-0001]", "V:D:Name[0003]"},
      {"V:D:Base[0004-0003]", "V:D:Base[0004-0003]"},
      {"V:D:Base[0004-0003-0001]", "V:D:Base[0004-0003]"},
      {"V:D:Name[0003]", "V:D:Name[0003]"},
  };
  for (const Strip& s : strips) {
    SCOPED_TRACE(s.given);
    std::string basePath = s.given, baseName, name = std::string(s.given) + ".QBK";
    MakeArchivePartName(basePath, baseName, ".QBK", name, 0, false);
    EXPECT_EQ(basePath, s.base);
    std::string next;
    // The base stripped by the call for part 0 goes straight into the call for part 2, the order a
    // reader follows.
    MakeArchivePartName(basePath, baseName, ".QBK", next, 2, false);
    // The expected name is built without the code under test: "-0002" goes in before the last
    // character of the base, its "]".
    EXPECT_EQ(next, std::string(s.base).insert(std::string(s.base).size() - 1, "-0002") + ".QBK");
  }
}

class BackupSetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    posix_ = platform::test::MakeTempFolder("bksets");
    // A fatal failure here keeps the test body from running; with an empty path Make would write
    // to the root folder.
    ASSERT_FALSE(posix_.empty());
    // The closing colon lets a file or folder name be appended directly.
    folder_ = platform::ColonPathFromPosix(posix_) + ":";
  }
  void TearDown() override { platform::test::RemoveTempFolder(posix_); }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next call looks for it.
  void Make(const std::string& name) { std::ofstream(posix_ + "/" + name) << "x"; }
  std::vector<std::string> Left() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(posix_))
      names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string posix_, folder_;
};

// Deleting a set takes every part of its archive and the log archives saved
// with the set before it, in any case of the name; other sets, other
// databases' files of other kinds and folders stay.
TEST_F(BackupSetFilesTest, DeletingASetTakesEveryPartAndTheLogsOfTheSetBefore) {
  for (const char* name :
       {"Base[0001].QBK", "Base[0001].QBL", "Base[0002-0001].QBK", "base[0002-0002].qbk",
        "Base[0002].QBL", "Base[0001-0003].QBL", "Base[0003].QBK", "Base[0002].Q7L"})
    Make(name);
  // This folder's name fits set 2 exactly, so only the folder check spares it; Left() lists
  // folders too and must still show it.
  std::filesystem::create_directory(posix_ + "/Base[0002].QBK");
  std::vector<std::string> archives, logs;
  DeleteBackupSetFiles(folder_, "Base.Q7D", 2, &archives, &logs);
  std::sort(archives.begin(), archives.end());
  std::sort(logs.begin(), logs.end());
  EXPECT_EQ(archives, (std::vector<std::string>{"Base[0002-0001].QBK", "base[0002-0002].qbk"}));
  // Base[0002].QBL is not among these: it was saved with set 3, and goes only in the second
  // deletion below.
  EXPECT_EQ(logs, (std::vector<std::string>{"Base[0001-0003].QBL", "Base[0001].QBL"}));
  EXPECT_EQ(Left(), (std::vector<std::string>{"Base[0001].QBK", "Base[0002].Q7L", "Base[0002].QBK",
                                              "Base[0002].QBL", "Base[0003].QBK"}));
  // A missing list leaves that kind alone.
  Make("Base[0002].QBK2");
  // Set 3 has an archive, Base[0003].QBK, which must stay because its list is null, while the log
  // archive numbered 2 is deleted.
  DeleteBackupSetFiles(folder_, "Base.Q7D", 3, nullptr, &logs);
  EXPECT_TRUE(std::filesystem::exists(posix_ + "/Base[0003].QBK"));
  EXPECT_FALSE(std::filesystem::exists(posix_ + "/Base[0002].QBL"));
}

// The log archives of one set, found for a restore whatever their log
// number: whole ones and first parts, in any case; never a later part of a
// long-form name, a set-aside copy, another set's, another database's or a
// folder.
TEST_F(BackupSetFilesTest, TheLogArchivesOfASetAreFoundWhateverTheirLogNumber) {
  // Each name to be refused fails a different check: "-0004-0002" is a later part, "-00x3" has a
  // letter, "[00021]" leaves one character after the key, "MyBase" does not start with the key,
  // and the set-aside copy does not end in "].QBL".
  for (const char* name : {"Base[0002].QBL", "base[0002-0003].qbl", "Base[0002-0004-0001].QBL",
                           "Base[0002-0004-0002].QBL", "Base[0002].QBL 2026-12-20 00h10m00.QBL",
                           "Base[0001].QBL", "Base[0003].QBL", "Base[0002].QBK", "Other[0002].QBL",
                           "Base[0002-00x3].QBL", "Base[00021].QBL", "MyBase[0002].QBL"})
    Make(name);
  std::filesystem::create_directory(posix_ + "/Base[0002-0009].QBL");
  std::vector<std::string> names;
  for (const std::string& path : FindLogArchivesOfSet(folder_, "Base.Q7D", 2))
    names.push_back(path.substr(path.rfind(':') + 1));
  // "-" sorts before "]", which puts the long form ahead of "Base[0002].QBL".
  EXPECT_EQ(names, (std::vector<std::string>{"Base[0002-0004-0001].QBL", "Base[0002].QBL",
                                             "base[0002-0003].qbl"}));
  // A destination that does not exist gives an empty list, not an error.
  EXPECT_TRUE(FindLogArchivesOfSet(folder_ + "missing:", "Base.Q7D", 2).empty());
}

TEST_F(BackupSetFilesTest, TheDestinationIsMadeUnlessAFileStandsInTheWay) {
  EXPECT_EQ(CreateBackupDestinationFolder(folder_ + "a:b:c:"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(posix_ + "/a/b/c"));
  Make("file");
  // The file stands at a middle level, so the folder d below it cannot be made.
  EXPECT_EQ(CreateBackupDestinationFolder(folder_ + "file:d:"), 208);
}

}  // namespace
