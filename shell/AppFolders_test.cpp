/*
 * Runs the folder lookup against a real scratch tree, with the places pointed into it and two
 * hooks that report an open structure and data file. Most checks go through PathOf, which shortens
 * an answer to its path below the scratch folder, or "none". The tests cover finding and creating
 * each kind, following a change of database, the plug-in codes, the once-only choice of the
 * application data folder and the rule for bare names. Since that choice is remembered, tests that
 * need several choices reset the state and call SetUp again in between.
 */
#include "shell/AppFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "platform/VolumeFolderIds.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/ResetForTests.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The open structure and data file as the hooks report them.
FSRef gStructureFile;
// The hooks are plain function pointers and cannot capture the fixture, so the open files are kept
// in globals. An empty path plays the part of no open database.
FSRef gDataFile;

bool OpenStructureFile(FSRef* file) {
  if (gStructureFile.posixPath.empty()) return false;
  *file = gStructureFile;
  return true;
}

bool OpenDataFile(FSRef* file) {
  if (gDataFile.posixPath.empty()) return false;
  *file = gDataFile;
  return true;
}

// A program tree, a database folder and two Application Support folders in
// one scratch folder:
//   x/y/tree/app/q7server, x/y/tree/{Plugins/Cache, Q7 Extensions/Components,
//   UpgradeQ7Client}, db/Base.Q7S with its plug-in folders, data/Base.Q7D,
//   user/, local/.
class AppFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so that the places and hooks set below stand.
    ResetForTests();
    for (const char* dir :
         {"x/y/tree/app", "x/y/tree/Plugins/Cache", "x/y/tree/Q7 Extensions/Components",
          "x/y/tree/UpgradeQ7Client", "db/ZorO7Z", "db/WinQ7X", "db/Plugins/Cache",
          "db/Q7 Resources/Cache", "data", "user", "local"})
      fs::create_directories(folder_.Path(dir));
    AppFolderPlaces& places = CurrentAppFolderPlaces();
    // The executable, like the structure and data files below, is just a path: none of these files
    // is created, because the lookup needs their parent folders and not the files.
    places.executablePath = folder_.Path("x/y/tree/app/q7server");
    places.userSupportRoot = folder_.Path("user");
    places.localSupportRoot = folder_.Path("local");
    gStructureFile = FSRef{folder_.Path("db/Base.Q7S")};
    gDataFile = FSRef{folder_.Path("data/Base.Q7D")};
    CurrentAppFolderHooks().structureFile = OpenStructureFile;
    CurrentAppFolderHooks().dataFile = OpenDataFile;
  }
  void TearDown() override {
    platform::CloseAllResFiles();
    platform::sim::ResetFileHooks();
    platform::sim::SetDoubleByteScript(false);
    // These globals outlive the fixture and would otherwise show the next user of the hooks a
    // database in a deleted folder.
    gStructureFile = gDataFile = FSRef{};
    ResetForTests();
  }
  // Opens a resource file holding the folder-name list as the current file.
  void UseFolderNames(const std::vector<std::string>& items) {
    folder_.WriteResourceFile("names.rsrc",
                              {{'STR#', kAppFolderNamesList, test::MakeStringList(items)}});
    // Without an open list each name would fall back to its default, so a failure here must not
    // pass unseen.
    ASSERT_GT(platform::OpenResFileAtPath(folder_.Path("names.rsrc"), fsRdPerm), 0);
  }
  // Cuts off the scratch folder and the slash after it, so expectations can read "db/Plugins"; a
  // path outside the scratch folder comes back whole. "none" marks a missing folder.
  std::string PathOf(SInt32 kind, bool create) {
    const std::unique_ptr<VFolder> folder = GetAppFolder(kind, create);
    std::string posix;
    if (!folder) return "none";
    EXPECT_TRUE(folder->GetPosixPath(&posix));
    return posix.substr(0, folder_.path().size()) == folder_.path()
               ? posix.substr(folder_.path().size() + 1)
               : posix;
  }
  // The mask keeps the permission bits with the set-id and sticky bits. 0xFFFF, for a path that
  // cannot be read, lies outside the mask and so can never equal a real mode.
  static UInt16 ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? UInt16(st.st_mode & 07777) : 0xFFFF;
  }
  test::ScratchFolder folder_;
};

TEST_F(AppFoldersTest, EveryKindResolvesInTheTree) {
  // Items count from 1, so the two names are items 14 and 15. The empty items show the built-in
  // names at work. Item 16 is absent, which is why kind 26 gives "none", while "Server Files" is
  // named but does not exist inside the data folder.
  UseFolderNames(
      {"", "", "", "", "", "", "", "", "", "", "", "", "", "Server Files", "Q7 Resources"});
  struct Case {
    SInt32 kind;
    const char* path;
  };
  const Case cases[] = {
      {0, "x/y/tree/app"},
      {1, "x"},
      {2, "data"},
      {3, "db"},
      {6, "x/y/tree/Q7 Extensions"},
      {9, "db/WinQ7X"},
      {10, "db/ZorO7Z"},
      {13, "x/y/tree/Q7 Extensions/Components"},
      {16, "x/y/tree/UpgradeQ7Client"},
      {18, "db/Plugins"},
      {19, "db/Plugins"},
      {20, "db/Plugins/Cache"},
      {21, "x/y/tree/Plugins"},
      {22, "x/y/tree/Plugins"},
      {23, "x/y/tree/Plugins/Cache"},
      {24, "db/Q7 Resources"},
      {25, "db/Q7 Resources/Cache"},
      // Folders that do not exist here, and kinds with no folder.
      {15, "none"},
      {4, "none"},
      {7, "none"},
      {8, "none"},
      {11, "none"},
      {12, "none"},
      {14, "none"},
      {17, "none"},
      {26, "none"},
      {-1, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOf(c.kind, false), c.path) << "kind " << c.kind;
}

TEST_F(AppFoldersTest, ItemSixteenNamesAFolderBesideTheProgramsOwn) {
  // The sixteenth entry is the one that counts here; the empty ones hold its position.
  UseFolderNames({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "Docs"});
  EXPECT_EQ(PathOf(kAppFolderProgramTreeFiles, false), "none");
  EXPECT_EQ(PathOf(kAppFolderProgramTreeFiles, true), "x/y/tree/Docs");
  EXPECT_EQ(ModeOf(folder_.Path("x/y/tree/Docs")), 0700);
  // Asked again without create, the folder is now found, which shows that the call before really
  // made it.
  EXPECT_EQ(PathOf(kAppFolderProgramTreeFiles, false), "x/y/tree/Docs");
}

TEST_F(AppFoldersTest, CreateMakesTheMissingLevelsOwnerOnlyAndNothingForUnknownKinds) {
  // SetUp made both trees, so they are removed to leave something to create.
  fs::remove_all(folder_.Path("x/y/tree/Q7 Extensions"));
  fs::remove_all(folder_.Path("db/Plugins"));
  EXPECT_EQ(PathOf(kAppFolderExtensions, false), "none");
  // Item 5 is empty (no list at all): the extensions folder has its own name.
  EXPECT_EQ(PathOf(kAppFolderExtensions, true), "x/y/tree/Q7 Extensions");
  EXPECT_EQ(ModeOf(folder_.Path("x/y/tree/Q7 Extensions")), 0700);
  // A kind inside another asks for that one with the same flag.
  EXPECT_EQ(PathOf(kAppFolderStructurePluginCache, false), "none");
  // One call makes two levels, Plugins and then Cache, and each must have the owner-only mode.
  EXPECT_EQ(PathOf(kAppFolderStructurePluginCache, true), "db/Plugins/Cache");
  EXPECT_EQ(ModeOf(folder_.Path("db/Plugins")), 0700);
  EXPECT_EQ(ModeOf(folder_.Path("db/Plugins/Cache")), 0700);

  // Counting the entries of the whole scratch tree before and after catches a folder made anywhere
  // in it, not just at an expected place.
  const auto before = std::distance(fs::recursive_directory_iterator(folder_.path()),
                                    fs::recursive_directory_iterator());
  EXPECT_EQ(PathOf(4, true), "none");
  // Item 15 names nothing: no folder inside the structure's folder.
  EXPECT_EQ(PathOf(kAppFolderInsideStructure, true), "none");
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder_.path()),
                          fs::recursive_directory_iterator()),
            before);
}

TEST_F(AppFoldersTest, OnlyTheLastLevelIsCreated) {
  // Two levels are missing here. The parent "gone" does not exist, so even "deeper" may not be
  // made, and the plug-in folder that builds on it fails with it.
  gStructureFile = FSRef{folder_.Path("gone/deeper/Base.Q7S")};
  EXPECT_EQ(PathOf(kAppFolderStructure, true), "none");
  EXPECT_EQ(PathOf(kAppFolderStructurePlugins, true), "none");
  EXPECT_FALSE(fs::exists(folder_.Path("gone")));
}

TEST_F(AppFoldersTest, DatabaseKindsFollowTheDatabaseOpenAtTheCall) {
  EXPECT_EQ(PathOf(kAppFolderStructure, false), "db");
  fs::create_directories(folder_.Path("other"));
  // Only the globals change, with no reset in between: the new answer shows that the hooks are
  // read at each call and nothing is remembered.
  gStructureFile = FSRef{folder_.Path("other/B.Q7S")};
  gDataFile = FSRef{folder_.Path("other/B.Q7D")};
  EXPECT_EQ(PathOf(kAppFolderStructure, false), "other");
  EXPECT_EQ(PathOf(kAppFolderDataFile, false), "other");
  gStructureFile = gDataFile = FSRef{};
  // create does not help when no database is open, as there is no path to create.
  EXPECT_EQ(PathOf(kAppFolderStructure, true), "none");
  EXPECT_EQ(PathOf(kAppFolderDataFile, true), "none");
}

TEST_F(AppFoldersTest, PluginInterfaceCodesMapOntoKinds) {
  struct Case {
    SInt32 code;
    OSType signature;
    const char* path;  // null: fnfErr
  };
  const Case cases[] = {
      {0, 'MQ7X', "db/ZorO7Z"},
      {0, 'WQ7X', "db/WinQ7X"},
      {3, 0, "x/y/tree/Plugins"},
      {4, 0, "x/y/tree/UpgradeQ7Client"},
      {5, 0, "db/Plugins"},
      {6, 0, "db/Plugins/Cache"},
      {7, 0, "x/y/tree/Plugins/Cache"},
      {1, 0, nullptr},
      {2, 0, nullptr},
      {10, 0, nullptr},
  };
  for (const Case& c : cases) {
    SInt16 volume = 0;
    SInt32 dirID = 0;
    const OSErr err = GetAppFolderLocation(c.code, c.signature, &volume, &dirID);
    if (!c.path) {
      EXPECT_EQ(err, fnfErr) << "code " << c.code;
      continue;
    }
    ASSERT_EQ(err, noErr) << "code " << c.code;
    FSRef folder;
    // The ids have no fixed values to compare with, so they are turned back into a path first.
    ASSERT_EQ(FSMakeRefFromFolderID(volume, dirID, &folder), noErr);
    EXPECT_EQ(folder.posixPath, folder_.Path(c.path)) << "code " << c.code;
  }
  // Codes 8 and 9 lead into the unnamed folder inside the structure's folder.
  SInt16 volume = 0;
  SInt32 dirID = 0;
  // No name list is open in this test, so item 15 is empty and code 8 has no folder.
  EXPECT_EQ(GetAppFolderLocation(8, 0, &volume, &dirID), fnfErr);
  // The plug-in codes look folders up without create, so a removed folder is reported as missing
  // and not made again.
  fs::remove_all(folder_.Path("x/y/tree/UpgradeQ7Client"));
  EXPECT_EQ(GetAppFolderLocation(4, 0, &volume, &dirID), fnfErr);
}

// Each row sets up one state of the two domains and names the folder that must win. In the fourth
// row nothing exists and create is false, so the first two tries fail and the third makes the
// local folder.
TEST_F(AppFoldersTest, TheDataFolderIsChosenFromTheDomainsOnceARun) {
  struct Case {
    const char* name;
    bool userHas, localHas, userDenied, create;
    const char* chosen;
    bool local;
  };
  const Case cases[] = {
      {"both usable: the user's", true, true, false, false, "user/Q7", false},
      {"only the local one", false, true, false, false, "local/Q7", true},
      {"none, asked to create: the user's", false, false, false, true, "user/Q7", false},
      {"none: the local one is made", false, false, false, false, "local/Q7", true},
      {"the user's cannot be written", true, true, true, false, "local/Q7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous row's choice, which would otherwise answer for this row too. This clears
    // the places and hooks as well, so SetUp must put them back.
    ResetAppFoldersForTests();
    SetUp();
    // Earlier rows leave folders behind, some made by the lookup itself, so both are removed
    // before the row creates its own.
    fs::remove_all(folder_.Path("user/Q7"));
    fs::remove_all(folder_.Path("local/Q7"));
    if (c.userHas) fs::create_directories(folder_.Path("user/Q7"));
    if (c.localHas) fs::create_directories(folder_.Path("local/Q7"));
    // An empty reference lifts the denial left by an earlier row.
    platform::sim::DenyWriteAccessTo(c.userDenied ? FSRef{folder_.Path("user/Q7")} : FSRef{});
    EXPECT_EQ(PathOf(kAppFolderAppData, c.create), c.chosen);
    EXPECT_EQ(IsAppDataFolderLocal(), c.local);
  }
  // The choice stands for the run, whatever appears later.
  fs::create_directories(folder_.Path("user/Q7"));
  platform::sim::DenyWriteAccessTo(FSRef{});
  // The last row chose the local folder because the user's was denied. The user's folder exists
  // and is writable now, yet the first choice must still be returned.
  EXPECT_EQ(PathOf(kAppFolderAppData, false), "local/Q7");
}

TEST_F(AppFoldersTest, TheDataFolderIsMadeForTheOwnerOnlyAndTakenAsTheLastResort) {
  // Neither domain can be written: the user's is made and taken all the same,
  // and no permission is opened to make it writable.
  platform::sim::DenyWriteAccessTo(FSRef{folder_.Path("user/Q7")});
  fs::remove_all(folder_.Path("local"));
  // No folder can be made under /proc, so both local tries fail even with creation forced. That
  // leaves the fourth try, which makes the user's folder and takes it despite the denied access.
  CurrentAppFolderPlaces().localSupportRoot = "/proc/no such place";
  EXPECT_EQ(PathOf(kAppFolderAppData, false), "user/Q7");
  EXPECT_FALSE(IsAppDataFolderLocal());
  EXPECT_EQ(ModeOf(folder_.Path("user/Q7")), 0700);
}

TEST_F(AppFoldersTest, AnAliasInApplicationSupportNamesTheDataFolder) {
  UseFolderNames({"", "", "", "", "", "", "", "", "", "Server"});
  fs::create_directories(folder_.Path("elsewhere/data"));
  // The plain folder exists too, so the test shows that the link is preferred and not merely used
  // for want of something else.
  fs::create_directories(folder_.Path("user/Server"));
  ASSERT_EQ(
      FSMakeAlias(FSRef{folder_.Path("user/Server_alias")}, FSRef{folder_.Path("elsewhere/data")}),
      noErr);
  EXPECT_EQ(PathOf(kAppFolderAppData, false), "elsewhere/data");
  // An alias that leads to a file is not a folder: the named folder counts.
  ResetAppFoldersForTests();
  // The first answer is remembered, so the state must be fresh before the link is pointed
  // elsewhere.
  SetUp();
  std::filesystem::remove(folder_.Path("user/Server_alias"));
  std::FILE* f = std::fopen(folder_.Path("elsewhere/file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  ASSERT_EQ(
      FSMakeAlias(FSRef{folder_.Path("user/Server_alias")}, FSRef{folder_.Path("elsewhere/file")}),
      noErr);
  // The link still resolves, but to a file, so the lookup must fall through to the folder of the
  // plain name.
  EXPECT_EQ(PathOf(kAppFolderAppData, false), "user/Server");
}

TEST_F(AppFoldersTest, BareNamesAreLookedForInTheStructuresFolder) {
  SInt16 structureVolume = 0;
  SInt32 structureDir = 0;
  // The volume and id of db are what each relative name must give.
  ASSERT_EQ(FSGetFolderID(FSRef{folder_.Path("db")}, &structureVolume, &structureDir), noErr);
  struct Case {
    const char* name;
    bool doubleByte;
    bool structureFolder;
  };
  // "Notes:" counts as a full path because a ':' anywhere but in front is enough. In the last row
  // the scan from the end meets the ':' after "Disk" before it reaches the one inside the
  // double-byte character.
  const Case cases[] = {
      {"", false, true},
      {"Notes", false, true},
      {":Sub:Notes", false, true},
      {"Disk:Notes", false, false},
      {"Notes:", false, false},
      {"\x81:Notes", false, false},
      // In a double-byte script the ':' after a lead byte is part of the
      // character, not a separator.
      {"\x81:Notes", true, true},
      {"\x81:Disk:Notes", true, false},
  };
  for (const Case& c : cases) {
    platform::sim::SetDoubleByteScript(c.doubleByte);
    // 99 is a marker: for a full path the function must write 0 over it, not just leave the
    // outputs alone.
    SInt16 volume = 99;
    SInt32 dirID = 99;
    DefaultFolderForFileName(c.name, &volume, &dirID);
    EXPECT_EQ(volume, c.structureFolder ? structureVolume : 0) << c.name;
    EXPECT_EQ(dirID, c.structureFolder ? structureDir : 0) << c.name;
  }
  platform::sim::SetDoubleByteScript(false);
  // With no structure open even a relative name has no folder, and both outputs must be zeroed.
  gStructureFile = FSRef{};
  SInt16 volume = 99;
  SInt32 dirID = 99;
  DefaultFolderForFileName("Notes", &volume, &dirID);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(dirID, 0);
}

}  // namespace
}  // namespace shell
