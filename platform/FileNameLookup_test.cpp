#include "platform/FileNameLookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/FilesTestSupport.h"

namespace {

class FileNameLookup : public TempFolderTest {
 protected:
  // Makes the items of a case inside a fresh folder; a name ending in '/'
  // is a folder.
  std::string MakeFolder(const std::string& folder, const std::vector<std::string>& items) {
    const std::string path = dir_ + "/" + folder;
    EXPECT_EQ(mkdir(path.c_str(), 0777), 0) << path;
    for (const std::string& item : items) {
      if (!item.empty() && item.back() == '/')
        EXPECT_EQ(mkdir((path + "/" + item.substr(0, item.size() - 1)).c_str(), 0777), 0) << item;
      else
        std::ofstream(path + "/" + item) << item;
    }
    return path;
  }
  std::string Colon(const std::string& relative) {
    return platform::ColonPathFromPosix(dir_) + ":" + relative;
  }
};

TEST_F(FileNameLookup, ExactFirstThenOneCaselessMatchElseAmbiguousOrAsGiven) {
  struct Case {
    std::vector<std::string> items;
    const char* wanted;
    const char* found;  // nullptr: ambiguous (dupFNErr)
  } cases[] = {
      {{"Data.txt"}, "Data.txt", "Data.txt"},
      {{"Data.txt"}, "data.TXT", "Data.txt"},
      {{"Sub/"}, "SUB", "Sub"},
      // An exact name wins over its case variants.
      {{"data.txt", "DATA.TXT"}, "data.txt", "data.txt"},
      {{"data.txt", "DATA.TXT"}, "DATA.TXT", "DATA.TXT"},
      // Two case variants and no exact name: neither is chosen.
      {{"data.txt", "DATA.TXT"}, "Data.txt", nullptr},
      {{"Data.txt"}, "Other.txt", "Other.txt"},
      {{}, "Anything", "Anything"},
      // Composition does not count: precomposed e-acute against e and an accent.
      {{"Caf\xC3\xA9"}, "CAFE\xCC\x81", "Caf\xC3\xA9"},
      // Greek with accents and a final sigma.
      {{"\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3"},
       "\xCF\x83\xCE\xAF\xCF\x83\xCF\x85\xCF\x86\xCE\xBF\xCF\x82",
       "\xCE\xA3\xCE\x8A\xCE\xA3\xCE\xA5\xCE\xA6\xCE\x9F\xCE\xA3"},
      // Simple folding only: one letter never becomes two.
      {{"Stra\xC3\x9F"
        "e"},
       "STRASSE",
       "STRASSE"},
      // A name that is not UTF-8 matches only itself.
      {{"a\xFF"}, "A\xFF", "A\xFF"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = MakeFolder("case" + std::to_string(n++), c.items);
    std::string found;
    const OSErr err = platform::LookUpName(folder, c.wanted, &found);
    if (c.found) {
      EXPECT_EQ(err, noErr) << c.wanted;
      EXPECT_EQ(found, c.found) << c.wanted;
    } else {
      EXPECT_EQ(err, dupFNErr) << c.wanted;
    }
  }
}

TEST_F(FileNameLookup, ColonPathsAndChildNamesTakeTheSpellingOnTheDisk) {
  MakeFolder("Reports", {"Q1.txt", "Old/"});
  FSRef ref;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("reports:OLD:"), &ref), noErr);
  EXPECT_EQ(ref.posixPath, dir_ + "/Reports/Old");
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("REPORTS:q1.TXT"), &ref), noErr);
  EXPECT_EQ(ref.posixPath, dir_ + "/Reports/Q1.txt");
  // A new name keeps the caller's spelling under the folder found.
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("REPORTS:New.txt"), &ref), noErr);
  EXPECT_EQ(ref.posixPath, dir_ + "/Reports/New.txt");
  // Below a folder that is not there, everything stays as given.
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("Missing:q1.TXT"), &ref), noErr);
  EXPECT_EQ(ref.posixPath, dir_ + "/Missing/q1.TXT");

  FSRef folder, child;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("Reports"), &folder), noErr);
  ASSERT_EQ(FSMakeChildRef(folder, "q1.txt", &child), noErr);
  EXPECT_EQ(child.posixPath, dir_ + "/Reports/Q1.txt");

  // Creating a name that differs only in case from an item meets that item.
  EXPECT_EQ(FSCreateFile(child, 0, 0), dupFNErr);

  MakeFolder("reports", {});
  EXPECT_EQ(FSMakeRefFromColonPath(Colon("REPORTS:Q1.txt"), &ref), dupFNErr);
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("reports"), &ref), noErr);
  EXPECT_EQ(ref.posixPath, dir_ + "/reports");
}

TEST_F(FileNameLookup, RenamingChangesTheCaseButNeverMeetsAnotherItem) {
  MakeFolder("f", {"Note.txt", "other.txt"});
  FSRef note, renamed;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon("f:Note.txt"), &note), noErr);
  ASSERT_EQ(FSRenameObject(note, "NOTE.TXT", &renamed), noErr);
  EXPECT_EQ(renamed.posixPath, dir_ + "/f/NOTE.TXT");
  struct stat st;
  EXPECT_NE(lstat((dir_ + "/f/Note.txt").c_str(), &st), 0);
  EXPECT_EQ(FSRenameObject(renamed, "OTHER.txt", nullptr), dupFNErr);
  EXPECT_EQ(lstat((dir_ + "/f/NOTE.TXT").c_str(), &st), 0);
}

}  // namespace
