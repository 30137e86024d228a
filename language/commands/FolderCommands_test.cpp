/*
 * Runs the folder commands as method lines against a scratch tree in which Out holds the subfolder
 * Sub and two documents. An outcome is read from the error Run returns, the process OK value, the
 * reported string item and the variables the command writes. Values are often seeded before a run
 * with something the command must replace or keep, so a variable left alone can't pass for a
 * result. The shared SetUp builds the tree for each test, and single tests add their own folders
 * or a simulated volume.
 */
#include "language/commands/FolderCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "language/commands/FileCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using Names = std::vector<std::string>;

class FolderCommandsTest : public test::FileCommandFixture {
 protected:
  void SetUp() override {
    FileCommandFixture::SetUp();
    MakeFolder("Out/Sub");
    WriteFile("Out/a.txt", "a");
    WriteFile("Out/" + kLongName, "long");
  }
  // 44 characters: 40 times 'n' and ".txt". It starts with 'n' so that it sorts after a.txt, the
  // order the listings are expected in.
  const std::string kLongName = std::string(40, 'n') + ".txt";
};

TEST_F(FolderCommandsTest, EveryFormOfAFolderPathListsTheSameFolder) {
  // The forms are a bare name, a relative path with a leading colon, either with or without a
  // closing colon, a full colon path and a POSIX path.
  for (const std::string& path : {std::string("Out"), std::string(":Out"), std::string(":Out:"),
                                  std::string("Out:"), Colon("Out"), Colon("Out:"), Posix("Out")}) {
    SCOPED_TRACE(path);
    ProcessOKValue() = 0;
    ASSERT_EQ(Run("GET DOCUMENT LIST(" + Q(path) + ";docs)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    // Names longer than 31 characters come whole.
    EXPECT_EQ(Elements("docs"), (Names{"a.txt", kLongName}));
    ASSERT_EQ(Run("GET FOLDER LIST(" + Q(path) + ";subs)"), 0);
    EXPECT_EQ(Elements("subs"), (Names{"Sub"}));
  }
}

TEST_F(FolderCommandsTest, AListingOfNothingOrOfADocumentFailsAndKeepsTheArray) {
  struct Case {
    std::string path;
    // A path that names nothing gives fnfErr, while a.txt exists but is no folder and gives
    // dirNFErr. An unknown first part as in "Nowhere:Out" is also fnfErr here, not the nsvErr that
    // GET VOLUME ATTRIBUTES gives for "Gone".
    SInt16 error;
  } cases[] = {
      {"Missing", fnfErr},
      {":Out:Missing:", fnfErr},
      {":Out:a.txt", dirNFErr},
      {"Nowhere:Out", fnfErr},
  };
  for (const Case& c : cases) {
    for (const char* command : {"GET DOCUMENT LIST", "GET FOLDER LIST"}) {
      SCOPED_TRACE(c.path + " " + command);
      // Filled again before each run, so "kept" shows that this command left the array alone when
      // it failed.
      Put("names", language::test::MakeTextArray({"kept"}));
      ProcessOKValue() = 1;
      EXPECT_EQ(Run(std::string(command) + "(" + Q(c.path) + ";names)"), c.error);
      EXPECT_EQ(ProcessOKValue(), 0);
      EXPECT_EQ(LastReport(), "91.104");
      EXPECT_EQ(Elements("names"), (Names{"kept"}));
    }
  }
}

TEST_F(FolderCommandsTest, AVolumeIsNamedWithOrWithoutItsColon) {
  // Folders inside this one now act as mounted volumes, so Data is listed after the startup
  // volume.
  platform::sim::SetVolumesFolder(Posix("Volumes"));
  MakeFolder("Volumes/Data/Inside");
  WriteFile("Volumes/Data/top.txt", "t");

  ASSERT_EQ(Run("GET VOLUME LIST(volumes)"), 0);
  EXPECT_EQ(Elements("volumes"), (Names{"Startup", "Data"}));

  for (const char* name : {"Data", "Data:"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run("GET FOLDER LIST(" + Q(name) + ";subs)"), 0);
    EXPECT_EQ(Elements("subs"), (Names{"Inside"}));
    ASSERT_EQ(Run("GET DOCUMENT LIST(" + Q(name) + ";docs)"), 0);
    EXPECT_EQ(Elements("docs"), (Names{"top.txt"}));

    // The type of each variable steers the stored result: the two reals take the full count, the
    // longint a capped one. The -1 seeds fail the checks below if a variable is not written.
    Put("size", MakeReal(-1));
    Put("used", MakeReal(-1));
    Put("free", MakeLongint(-1));
    ProcessOKValue() = 0;
    ASSERT_EQ(Run("GET VOLUME ATTRIBUTES(" + Q(name) + ";size;used;free)"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const LangValue size = Get("size"), used = Get("used"), free = Get("free");
    ASSERT_EQ(size.type, kRealType);
    EXPECT_GT(size.real, 0);
    EXPECT_GE(used.real, 0);
    EXPECT_LE(used.real, size.real);
    // A longint takes the count capped to 32 bits.
    ASSERT_EQ(free.type, kLongintType);
    EXPECT_GT(free.longint, 0);
    // Capping can only lower the number, so the comparison holds on a disk of any size:
    // 5,000,000,000 free bytes are stored as 2,147,483,647.
    EXPECT_LE(double(free.longint), size.real - used.real);
  }

  // An unknown volume still writes its results: size goes from -1 to 0, and free loses the
  // positive count left by the loop.
  Put("size", MakeReal(-1));
  EXPECT_EQ(Run("GET VOLUME ATTRIBUTES(\"Gone\";size;used;free)"), nsvErr);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(LastReport(), "91.104");
  EXPECT_EQ(Get("size").real, 0);
  EXPECT_EQ(Get("free").longint, 0);
}

TEST_F(FolderCommandsTest, AFolderIsCreatedOnlyWhereItsParentIs) {
  struct Case {
    std::string path;
    SInt16 error;
    std::string made;  // relative to the scratch folder; "" for nothing
  } cases[] = {
      {"New", 0, "New"},
      {":Out:Deeper:", 0, "Out/Deeper"},
      {Colon("Out:" + std::string(40, 'f')), 0, "Out/" + std::string(40, 'f')},
      {":Missing:New", fnfErr, ""},
      {"Out", dupFNErr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // 5 is neither answer, so both the 1 of success and the 0 of failure must come from the
    // command.
    ProcessOKValue() = 5;
    EXPECT_EQ(Run("CREATE FOLDER(" + Q(c.path) + ")"), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
    if (c.error != 0) {
      EXPECT_EQ(LastReport(), "91.103");
    }
    if (!c.made.empty()) {
      EXPECT_TRUE(std::filesystem::is_directory(Posix(c.made)));
    }
  }
  // The failed ":Missing:New" must not have made the parent on the way.
  EXPECT_FALSE(Exists("Missing"));
}

TEST_F(FolderCommandsTest, PathTypeAnswersTheKindOrTheErrorAndLeavesOK) {
  struct Case {
    std::string path;
    // 0 for a folder, 1 for a document, or the negative file error itself when the path names
    // nothing.
    SInt32 kind;
  } cases[] = {
      {"Out", 0},      {":Out:", 0},        {":Out:a.txt", 1},          {Posix("Out/a.txt"), 1},
      {"Base.Q7S", 1}, {"Missing", fnfErr}, {":Missing:a.txt", fnfErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Put("kind", MakeLongint(99));
    // A stale error is planted so that the check below proves it is cleared, even when the answer
    // is fnfErr: that error is the function's value, not a failure.
    LastFileError() = ioErr;
    ExpectLinesLeaveOK({"kind:=PATH TYPE(" + Q(c.path) + ")"});
    const LangValue kind = Get("kind");
    // The result may arrive as a longint or a real, so both are compared as a double.
    EXPECT_EQ(kind.type == kLongintType ? double(kind.longint) : kind.real, c.kind);
    EXPECT_EQ(LastFileError(), noErr);
  }
}

TEST_F(FolderCommandsTest, DeletingAFolderNeedsAnEmptyFolder) {
  MakeFolder("Empty");
  struct Case {
    std::string path;
    // A folder with contents is refused with fBsyErr. A document's path counts as no folder at
    // all, hence fnfErr for a.txt although it exists.
    SInt16 error;
  } cases[] = {
      {":Out:", fBsyErr},
      {"Missing", fnfErr},
      {":Out:a.txt", fnfErr},
      {"Empty", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ProcessOKValue() = 5;
    EXPECT_EQ(Run("DELETE FOLDER(" + Q(c.path) + ")"), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
    if (c.error != 0) {
      EXPECT_EQ(LastReport(), "91.110");
    }
  }
  // The refused deletions must have removed nothing, neither the contents of Out nor a.txt, which
  // was named directly.
  EXPECT_EQ(Listing("Out"), (Names{"Sub", "a.txt", kLongName}));
  EXPECT_FALSE(Exists("Empty"));
}

}  // namespace
}  // namespace language::commands
